#pragma once
// The device's window and its drawing. With a window (DeviceOptions::headless false and a display
// at hand) it opens an SDL2 window with an OpenGL 3.3 core context and, each frame, draws every
// enabled camera in depth order: the renderers on the camera's layers, opaque ones first, then the
// see-through ones from far to near, lit by the first enabled directional light and up to eight
// point lights. The GUI draws on top before the frame is shown. A headless device (or one whose
// window cannot open) makes no window and no GL calls; components still simulate.
//
// A drawn frame is handed to the software renderer's pixel threads at the end of the frame and
// shown (the buffers swapped) at the start of the next frame's drawing, once that frame's CPU
// work (the game's own frame, gathering what the cameras see, merging the small parts) is done:
// showing waits for the pixels, and this way the wait overlaps work that needs no GL. Every frame
// is still drawn whole and shown once, in order; a frame loop that sleeps calls Device::idle(),
// which shows the waiting frame at once, and so does shutting down.
//
// The shaders are written in the common part of GLSL 330 core and GLSL 300 es.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <unordered_map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Device.h"
#include "engine/render/Renderer.h"
#include "engine/render/Signal.h"
#include "engine/render/Texture.h"

struct SDL_Window;

namespace engine {

class Camera;
class World;

class RenderSystem : public Subsystem {
 public:
  explicit RenderSystem(Device& device);
  ~RenderSystem() override;

  // The device's renderer; added on first use (opening the window when the device has one).
  static RenderSystem& of(Device& device);

  bool hasWindow() const { return window_ != nullptr; }
  // The window over the whole screen (the desktop's size) or back in its frame; the picture and
  // the screen size follow from the next frame on. False without a window.
  bool setFullscreen(bool on);
  bool fullscreen() const;
  SDL_Window* window() const { return window_; }
  void* glContext() const { return context_; }
  const char* glslVersion() const;  ///< the "#version" line for this context's shaders

  Color ambientLight = {0.35f, 0.37f, 0.42f, 1};
  // The picture-quality level the game's settings choose (0 lowest). Kept for the game to set and
  // read; the switches below are what the drawing follows.
  int qualityLevel = 5;
  // Quality switches: the sun's shadows, and how far the world is drawn (world units from the
  // camera; 0 = every camera's own far plane).
  bool shadows = true;
  float drawDistance = 0;
  // More quality switches: the share of every emitter's particles that is made (0..1, of its rate
  // and its most), and motion blur (the last picture stays faintly in the new one).
  float particleShare = 1;
  bool motionBlur = false;

  // Keeps a copy of every drawn frame (read back before it is shown), for screenshots.
  void setCaptureFrames(bool capture) { capture_ = capture; }
  const Bitmap& lastFrame() const { return lastFrame_; }
  bool saveLastFrame(const std::filesystem::path& png, std::string* error = nullptr) const;

  // The GL name of a texture (uploaded or updated on first use); 0 without a window. Texture
  // coordinate (0, 0) is the picture's bottom left.
  uintptr_t textureHandle(const Texture& texture);

  int64_t framesDrawn() const { return framesDrawn_; }
  int drawCallsLastFrame() const { return drawCalls_; }

  // Raised at shutdown while the GL context still exists (the GUI frees its GL objects here).
  Signal<> onShutdown;

  void render(Device&) override;
  void endFrame(Device&) override;
  void idle(Device&) override { present(); }
  void shutdown(Device&) override;

  // Shows the frame drawn last, if it is not shown yet (waits for its pixels).
  void present();

 private:
  struct Gl;
  struct Queued {
    DrawItem item;
    float distance;  ///< along the camera's forward axis (world units)
    bool transparent;
    bool background;  ///< drawn after every other solid thing (the sky)
    Vec3 centre;      ///< of the renderer's bounding sphere (world)
    float radius;     ///< of the sphere; 0 = unknown
  };
  struct PointLight {
    Vec3 position, colour;
    float range;
  };
  // What the shadow pass remembers of a caster: its draw items as they were when it last moved
  // (meshes and transforms, and a hash of them) and since when it has stayed within a hair of that.
  struct CasterState {
    std::vector<std::pair<uint64_t, uint64_t>> meshes;  ///< ids and versions
    std::vector<Mat4> models;
    uint64_t hash = 0;
    int64_t since = 0, seen = 0;  ///< frames
    // Whether `items` draw the kept meshes where the kept transforms put them, give or take
    // what no shadow shows.
    bool holds(const std::vector<DrawItem>& items) const;
    void keep(const std::vector<DrawItem>& items);
  };
  // A camera's solid small parts merged into two meshes (unlit and lit) and the items drawn one
  // by one after them.
  struct DrawList {
    std::vector<Queued> queue;
    std::vector<const Queued*> rest;  ///< into queue
    uint32_t mergedLights = 0;         ///< the point lights reaching the merged lit parts
    bool mirroredView = false;         ///< the camera's view turns windings round on the screen
  };
  // The shadow map's casters this frame (gathered and merged before the GL work).
  struct ShadowWork {
    Mat4 lightViewProj{1.0f};
    std::vector<DrawItem> still, moving;
    uint64_t stillKey = 0;
    bool redrawStill = false;
  };
  std::pair<int, int> startFrame(Device& device);
  void clearFrame(int w, int h);
  bool prepareShadows(World& world);
  void drawShadows();
  void mergeCasters(const std::vector<DrawItem>& items, Mesh& merged);
  void drawCasters(const std::vector<DrawItem>& items, Mesh& merged);
  void cullBackFaces(const Mesh& mesh, const Mat4& model);
  static std::vector<Camera*> camerasInDepthOrder(World& world);
  void clearViewport(const Camera& cam, int w, int h);
  void lightPass(World& world);
  uint32_t lightsReaching(const Vec3& centre, float radius) const;
  void useProgram(bool lit, bool textured);
  void useLights(uint32_t mask);
  std::vector<Queued> queueRenderers(World& world, const Camera& cam);
  void mergeQueue(DrawList& list);
  void drawQueue(const DrawList& list);
  void drawItem(const DrawItem& item, uint32_t lights);
  void motionBlurPass(int w, int h);
  void openWindow();
  void closeWindow();
  Device& device_;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  std::unique_ptr<Gl> gl_;
  bool capture_ = false;
  bool presentPending_ = false;  ///< a frame is drawn and handed over but not shown yet
  Bitmap lastFrame_;
  ShadowWork shadowWork_;
  int64_t framesDrawn_ = 0;
  int drawCalls_ = 0;
  Mat4 shadowMatrix_{1.0f};  // world to the shadow map's texture space (and depth)
  unsigned shadowTexture_ = 0;  // the GL depth map the lit surfaces sample this frame
  std::unordered_map<uint64_t, CasterState> casters_;  // by the renderer's instance id
  std::vector<PointLight> pointLights_;  // this camera's
  // What the world's shaders draw with: this camera's view and lights (scene_ counts their changes).
  Mat4 viewProj_{1.0f};
  bool mirroredView_ = false;  ///< what is drawn now is seen through a mirroring view (cullBackFaces)
  bool sunOn_ = false, sunShadows_ = false;
  Vec3 sunDirection_{0, 1, 0}, sunColour_{0};  ///< towards the sun; its colour times its intensity
  uint64_t scene_ = 0;
};

// Registers the render component types (Camera, Light, MeshRenderer, ParticleSystem,
// TrailRenderer, TextMesh, StaticBatch, SkyDome) for content descriptions.
void registerRenderComponents();

}  // namespace engine
