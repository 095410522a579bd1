#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <cmath>
#include <map>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL.h>
#include <glm/gtc/matrix_transform.hpp>
#include <spdlog/spdlog.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Frustum.h"
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

// The world's shaders come in variants (LIT, TEXTURED, SHADOWS defined 0 or 1), so that no pixel
// pays for what its surface does not use: the software renderer runs both sides of a branch.
const char* kVertexShader = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
uniform mat4 uShadowMatrix;
// Only what the variant's pixels use is passed on: the software renderer sets up and
// interpolates every output for every triangle and pixel.
#if LIT
out vec3 vWorld;
out vec3 vNormal;
#endif
#if SHADOWS
out vec4 vShadow;
#endif
#if TEXTURED
out vec2 vUv;
#endif
out vec4 vColor;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
#if LIT
  vWorld = world.xyz;
  vNormal = uNormalMatrix * aNormal;
#endif
#if SHADOWS
  vShadow = uShadowMatrix * world;
#endif
#if TEXTURED
  vUv = aUv;
#endif
  vColor = aColor;
  gl_Position = uViewProj * world;
}
)";

const char* kFragmentShader = R"(
#if LIT
in vec3 vWorld;
in vec3 vNormal;
#endif
#if SHADOWS
in vec4 vShadow;
#endif
#if TEXTURED
in vec2 vUv;
#endif
in vec4 vColor;
out vec4 fragColor;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform vec3 uAmbient;
uniform int uSun;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform int uPointCount;
uniform vec3 uPointPos[8];
uniform vec3 uPointColor[8];
uniform float uPointRange[8];
uniform mediump sampler2DShadow uShadowMap;
#if SHADOWS
// 1 in the sun, 0 in the shadow map's shadow (the compare filters linearly, so edges are soft
// over a texel); outside the map: sun.
float sunlight() {
  vec4 p = vShadow;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  return texture(uShadowMap, p.xyz);
}
#endif
void main() {
  vec4 base = uColor * vColor;
#if TEXTURED
  base *= texture(uTexture, vUv);
#endif
  vec3 rgb = base.rgb;
#if LIT
  vec3 n = normalize(vNormal);
  vec3 light = uAmbient;
  if (uSun == 1) {
    float facing = max(dot(n, uSunDir), 0.0);
#if SHADOWS
    if (facing > 0.0) facing *= sunlight();
#endif
    light += uSunColor * facing;
  }
  for (int i = 0; i < 8; i++) {
    if (i >= uPointCount) break;
    vec3 d = uPointPos[i] - vWorld;
    float dist = length(d);
    float fade = clamp(1.0 - dist / uPointRange[i], 0.0, 1.0);
    light += uPointColor[i] * fade * max(dot(n, d / max(dist, 0.0001)), 0.0);
  }
  rgb *= light;
#endif
  fragColor = vec4(rgb, base.a);
}
)";

// The shadow map's depth pass: positions only, seen from the sun.
const char* kShadowVertexShader = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * uModel * vec4(aPosition, 1.0); }
)";
const char* kShadowFragmentShader = R"(
void main() {}
)";

// Motion blur: the last picture laid over the new one (a share of it stays, frame after frame),
// so that what moves fast leaves a short trail behind it.
const char* kBlurVertexShader = R"(
out vec2 vUv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";
const char* kBlurFragmentShader = R"(
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uFrame;
uniform float uKeep;
void main() { fragColor = vec4(texture(uFrame, vUv).rgb, uKeep); }
)";
constexpr float kMotionBlurKeep = 0.45f;  // of the last picture in the new one

constexpr int kMaxPointLights = 8;
constexpr int kShadowMapSize = 1024;   // texels each way
constexpr float kShadowReach = 80;      // m of ground the map covers, ahead of the camera
constexpr float kSmallestCaster = 0.3f; // m: smaller parts (lamps, mirrors, fingers) cast none
constexpr int64_t kUnusedFrames = 120;  // GPU copies unused this long are freed
// The shadow map's square moves in steps of this many texels, so the still casters' depth drawn
// into it keeps for a while.
constexpr int kShadowStepTexels = 64;
constexpr int64_t kStillFrames = 30;  // a caster unmoved this long counts as still
// What counts as unmoved: a parked car rocks on its springs by fractions of a millimetre each
// step, and a shadow map texel is 8 cm. Within these of where it was when it last moved, a caster
// keeps the shadow it cast then.
constexpr float kStillMetres = 0.01f;  // of its transforms' translation
constexpr float kStillTurn = 0.002f;   // of their rotation and scale (2 mm at a metre)
// Solid parts with at most this many vertices are merged, moved into the world, into one mesh
// each frame (a draw call costs far more than moving a few hundred vertices).
constexpr size_t kMergedVertices = 1024;

// FNV-1a over raw bytes: what a caster draws this frame, to tell whether it moved.
uint64_t hashBytes(uint64_t h, const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}
constexpr uint64_t kHashStart = 14695981039346656037ull;

}  // namespace

struct RenderSystem::Gl {
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    uint64_t version = 0;
    GLsizei count = 0;
    int64_t lastUsed = 0;
  };
  struct GpuTexture {
    GLuint name = 0;
    uint64_t version = 0;
    int64_t lastUsed = 0;
  };
  // A variant of the world's shaders and its uniforms.
  struct Program {
    GLuint id = 0;
    GLint uModel = -1, uViewProj = -1, uNormalMatrix = -1, uColor = -1, uTexture = -1, uAmbient = -1, uSun = -1,
          uSunDir = -1, uSunColor = -1, uPointCount = -1, uPointPos = -1, uPointColor = -1, uPointRange = -1,
          uShadowMatrix = -1, uShadowMap = -1;
    uint64_t scene = 0;     ///< the camera and lights its uniforms hold (RenderSystem::scene_)
    uint32_t lights = ~0u;  ///< the point lights they hold (a mask of the camera's)
  };
  Program programs[8];  ///< by variant: lit + 2 textured + 4 shadows
  Program* current = nullptr;  ///< in use
  GLuint shadowProgram = 0;
  // Two shadow maps, drawn in turns: the software renderer may still be reading last frame's
  // while this frame's is drawn.
  GLuint shadowFbo[2] = {}, shadowMap[2] = {};
  // The still casters' depth, drawn again only when they or the square change; each frame it is
  // copied into the shadow map before the moving casters are drawn.
  GLuint stillFbo = 0, stillMap = 0;
  uint64_t stillKey = 0;  ///< what the still map holds (0 = nothing yet)
  // This frame's merged solid parts: unlit, lit, and each of them again for closed parts (which
  // are drawn with their back faces culled).
  Mesh merged[4];
  Mesh mergedCasters, mergedStillCasters;
  int cull = 0;  ///< back faces culled: 0 no, 1 counter-clockwise ones front, 2 clockwise ones

  Gl() {
    merged[2].closed = merged[3].closed = true;
  }
  GLuint blurProgram = 0, blurTexture = 0, blurVao = 0;
  GLint bFrame = -1, bKeep = -1;
  int blurWidth = 0, blurHeight = 0;  ///< px of the kept picture; 0 = none kept
  GLint sModel = -1, sViewProj = -1;
  std::map<uint64_t, GpuMesh> meshes;
  std::map<uint64_t, GpuTexture> textures;
  int64_t frame = 0;

  // Logs the info log of a shader or program whose status query says it failed.
  template <class Status, class InfoLog>
  static bool check(GLuint object, GLenum status, Status getStatus, InfoLog getLog, const char* what,
                    spdlog::logger& log) {
    GLint ok = 0;
    getStatus(object, status, &ok);
    if (ok) return true;
    char info[1024];
    getLog(object, sizeof info, nullptr, info);
    log.error("shader {} failed: {}", what, info);
    return false;
  }

  static GLuint compile(GLenum kind, const std::string& source, spdlog::logger& log) {
    GLuint s = glCreateShader(kind);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    check(s, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, "compile", log);
    return s;
  }

  // A program from a vertex and a fragment shader's sources (0 when it does not link).
  static GLuint link(const std::string& header, const char* vertex, const char* fragment, spdlog::logger& log) {
    GLuint vs = compile(GL_VERTEX_SHADER, header + vertex, log);
    GLuint fs = compile(GL_FRAGMENT_SHADER, header + "precision mediump float;\n" + fragment, log);
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    if (check(p, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, "link", log)) return p;
    glDeleteProgram(p);
    return 0;
  }

  bool init(const std::string& header, spdlog::logger& log) {
    for (int variant = 0; variant < 8; ++variant) {
      const bool lit = variant & 1, shadows = variant & 4;
      if (shadows && !lit) continue;  // an unlit surface shows no shadow
      const std::string defines = "#define LIT " + std::to_string(lit) + "\n#define TEXTURED " +
                                  std::to_string((variant & 2) != 0) + "\n#define SHADOWS " + std::to_string(shadows) + "\n";
      Program& p = programs[variant];
      p.id = link(header + defines, kVertexShader, kFragmentShader, log);
      if (!p.id) return false;
      auto u = [&](const char* name) { return glGetUniformLocation(p.id, name); };
      p.uModel = u("uModel"), p.uViewProj = u("uViewProj"), p.uNormalMatrix = u("uNormalMatrix"), p.uColor = u("uColor");
      p.uTexture = u("uTexture"), p.uAmbient = u("uAmbient"), p.uSun = u("uSun"), p.uSunDir = u("uSunDir");
      p.uSunColor = u("uSunColor"), p.uPointCount = u("uPointCount"), p.uPointPos = u("uPointPos[0]");
      p.uPointColor = u("uPointColor[0]"), p.uPointRange = u("uPointRange[0]");
      p.uShadowMatrix = u("uShadowMatrix"), p.uShadowMap = u("uShadowMap");
    }
    blurProgram = link(header, kBlurVertexShader, kBlurFragmentShader, log);
    if (blurProgram) {
      bFrame = glGetUniformLocation(blurProgram, "uFrame");
      bKeep = glGetUniformLocation(blurProgram, "uKeep");
      glGenVertexArrays(1, &blurVao);
      glGenTextures(1, &blurTexture);
    } else {
      log.warn("Motion blur cannot be drawn here; the picture stays sharp");
    }
    return initShadows(header, log);
  }

  // The sun's shadow map: a depth texture that compares and the program that fills it.
  bool initShadows(const std::string& header, spdlog::logger& log) {
    shadowProgram = link(header, kShadowVertexShader, kShadowFragmentShader, log);
    if (!shadowProgram) return false;
    sModel = glGetUniformLocation(shadowProgram, "uModel");
    sViewProj = glGetUniformLocation(shadowProgram, "uViewProj");
    const bool complete = depthTarget(shadowMap[0], shadowFbo[0]) && depthTarget(shadowMap[1], shadowFbo[1]) &&
                          depthTarget(stillMap, stillFbo);
    if (!complete) log.warn("The shadow map cannot be drawn into; the sun casts no shadows");
    shadowsWork = complete;
    return true;
  }
  bool shadowsWork = false;

  // A shadow-map-sized depth texture that compares, and a framebuffer drawing into it.
  static bool depthTarget(GLuint& map, GLuint& fbo) {
    glGenTextures(1, &map);
    glBindTexture(GL_TEXTURE_2D, map);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map, 0);
    glDrawBuffers(0, nullptr);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return complete;
  }

  GpuMesh& upload(const Mesh& mesh) {
    GpuMesh& g = meshes[mesh.id()];
    g.lastUsed = frame;
    if (g.vao && g.version == mesh.version()) return g;
    if (!g.vao) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(1, &g.vbo);
      glGenBuffers(1, &g.ibo);
      glBindVertexArray(g.vao);
      glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
      const auto stride = static_cast<GLsizei>(sizeof(Vertex));
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, position)));
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, normal)));
      glEnableVertexAttribArray(2);
      glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
      glEnableVertexAttribArray(3);
      glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
    } else {
      glBindVertexArray(g.vao);
      glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(Vertex)), mesh.vertices.data(),
                 GL_DYNAMIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_DYNAMIC_DRAW);
    g.count = static_cast<GLsizei>(mesh.indices.size());
    g.version = mesh.version();
    return g;
  }

  GLuint texture(const Texture& tex) {
    GpuTexture& g = textures[tex.id()];
    g.lastUsed = frame;
    if (g.name && g.version == tex.version()) return g.name;
    if (!g.name) glGenTextures(1, &g.name);
    glBindTexture(GL_TEXTURE_2D, g.name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);  // far ground stays calm
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const Bitmap& img = tex.bitmap();
    if (img.empty()) {
      const uint8_t white[4] = {255, 255, 255, 255};
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    } else {
      // Rows go up bottom first, so texture coordinate (0, 0) is the picture's bottom left, as
      // meshes are made.
      std::vector<uint8_t> rows(img.rgba.size());
      const size_t row = static_cast<size_t>(img.width) * 4;
      for (int y = 0; y < img.height; ++y)
        std::copy_n(img.rgba.begin() + static_cast<std::ptrdiff_t>(y * row), row,
                    rows.begin() + static_cast<std::ptrdiff_t>((img.height - 1 - y) * row));
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    }
    glGenerateMipmap(GL_TEXTURE_2D);
    g.version = tex.version();
    return g.name;
  }

  static void free(GpuMesh& g) {
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ibo);
  }
  static void free(GpuTexture& g) { glDeleteTextures(1, &g.name); }

  // Frees the GPU copies unused for a while (or all of them).
  template <class Map>
  void sweep(Map& map, bool all) {
    for (auto it = map.begin(); it != map.end();) {
      if (all || frame - it->second.lastUsed > kUnusedFrames) {
        free(it->second);
        it = map.erase(it);
      } else {
        ++it;
      }
    }
  }

  void collectGarbage() {
    sweep(meshes, false);
    sweep(textures, false);
  }

  void release() {
    sweep(meshes, true);
    sweep(textures, true);
    for (Program& p : programs) {
      if (p.id) glDeleteProgram(p.id);
      p = Program{};
    }
    if (shadowProgram) glDeleteProgram(shadowProgram);
    for (int i = 0; i < 2; ++i) {
      if (shadowFbo[i]) glDeleteFramebuffers(1, &shadowFbo[i]);
      if (shadowMap[i]) glDeleteTextures(1, &shadowMap[i]);
      shadowFbo[i] = shadowMap[i] = 0;
    }
    if (stillFbo) glDeleteFramebuffers(1, &stillFbo);
    if (stillMap) glDeleteTextures(1, &stillMap);
    if (blurProgram) glDeleteProgram(blurProgram);
    if (blurTexture) glDeleteTextures(1, &blurTexture);
    if (blurVao) glDeleteVertexArrays(1, &blurVao);
    shadowProgram = stillFbo = stillMap = blurProgram = blurTexture = blurVao = 0;
  }
};

RenderSystem::RenderSystem(Device& device) : device_(device) {
  if (!device.headless()) openWindow();
}

RenderSystem::~RenderSystem() { closeWindow(); }

RenderSystem& RenderSystem::of(Device& device) {
  if (auto* r = device.subsystem<RenderSystem>()) return *r;
  return device.addSubsystem(std::make_unique<RenderSystem>(device));
}

const char* RenderSystem::glslVersion() const { return "#version 330 core\n"; }

void RenderSystem::openWindow() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    device_.log().warn("No window: the video system did not start ({}); drawing nothing", SDL_GetError());
    return;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  const auto& s = device_.screen();
  // Without high-DPI drawing a window point is a pixel, so touches, the GUI and the picture share
  // one coordinate space.
  window_ = SDL_CreateWindow("Brakora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, s.width, s.height,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
  if (!window_) {
    device_.log().warn("No window: {}; drawing nothing", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    device_.log().warn("No OpenGL 3.3 context: {}; drawing nothing", SDL_GetError());
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return;
  }
  SDL_GL_MakeCurrent(window_, context_);
  SDL_GL_SetSwapInterval(0);  // the frame loop paces itself
  gl_ = std::make_unique<Gl>();
  if (!gl_->init(glslVersion(), device_.log())) {
    closeWindow();
    return;
  }
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  ScreenSize screen = device_.screen();
  screen.width = w;
  screen.height = h;
  device_.setScreen(screen);
  device_.log().info("Window {}x{}, OpenGL {}", w, h, reinterpret_cast<const char*>(glGetString(GL_VERSION)));
}

bool RenderSystem::setFullscreen(bool on) {
  if (!window_) return false;
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    device_.log().warn("Window: full screen {} failed: {}", on ? "on" : "off", SDL_GetError());
    return false;
  }
  device_.log().info("Window: full screen {}", on ? "on" : "off");
  return true;
}

bool RenderSystem::fullscreen() const {
  return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void RenderSystem::closeWindow() {
  if (!window_) return;
  present();  // the last frame is shown before the window goes
  SDL_GL_MakeCurrent(window_, context_);
  if (gl_) gl_->release();
  gl_.reset();
  if (context_) SDL_GL_DeleteContext(context_);
  SDL_DestroyWindow(window_);
  context_ = nullptr;
  window_ = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // the last user frees SDL's own state
}

uintptr_t RenderSystem::textureHandle(const Texture& texture) {
  if (!gl_) return 0;
  return gl_->texture(texture);
}

// One frame: the window's size and a cleared picture, then every enabled camera in depth order.
// The CPU work of the shadow pass and the first camera (gathering, merging) comes before the last
// frame is shown, so that the wait for its pixels overlaps it; the GL work follows.
void RenderSystem::render(Device& device) {
  drawCalls_ = 0;
  if (!window_ || !gl_) return;
  const auto [w, h] = startFrame(device);
  World& world = device.world();
  const bool sunShadows = prepareShadows(world);
  const std::vector<Camera*> cameras = camerasInDepthOrder(world);
  DrawList list;
  // A camera's pre-cull hook, its lights and what it sees, merged; false when the hook leaves it
  // off.
  auto prepare = [&](Camera* cam) {
    Ref<Camera> alive(cam);
    cam->onPreCull.invoke(*cam);
    if (!alive || !cam->isActiveAndEnabled()) return false;
    lightPass(world);
    list.queue = queueRenderers(world, *cam);
    list.mirroredView = glm::determinant(glm::mat3(cam->viewMatrix())) < 0;
    mergeQueue(list);
    return true;
  };
  size_t next = 0;
  Camera* first = nullptr;
  while (next < cameras.size() && !first) {
    Camera* cam = cameras[next++];
    if (prepare(cam)) first = cam;
  }

  // The shadow map is drawn before the last frame is shown: it goes to a framebuffer of its own,
  // and the pixel threads take it up as soon as they finish that frame.
  glDisable(GL_CULL_FACE);  // the GUI may have left it otherwise
  glFrontFace(GL_CCW);
  gl_->cull = 0;
  if (sunShadows) drawShadows();
  present();
  glViewport(0, 0, w, h);
  sunShadows_ = sunShadows;
  gl_->current = nullptr;  // the shadow pass and the GUI use programs of their own
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, sunShadows ? shadowTexture_ : 0);
  glActiveTexture(GL_TEXTURE0);
  bool cleared = false;
  auto draw = [&](Camera* cam) {
    Ref<Camera> alive(cam);
    const bool clearsAll = cam->clearFlags == ClearFlags::SolidColor && cam->rect.x <= 0 && cam->rect.y <= 0 &&
                           cam->rect.x + cam->rect.width >= 1 && cam->rect.y + cam->rect.height >= 1;
    if (!cleared && !clearsAll) clearFrame(w, h);
    cleared = true;
    clearViewport(*cam, w, h);
    drawQueue(list);
    if (alive) cam->onPostRender.invoke(*cam);
  };
  if (first) draw(first);
  while (next < cameras.size()) {
    Camera* cam = cameras[next++];
    if (prepare(cam)) draw(cam);
  }
  if (!cleared) clearFrame(w, h);
  glViewport(0, 0, w, h);
  glDisable(GL_CULL_FACE);
  gl_->cull = 0;
  motionBlurPass(w, h);
  glUseProgram(0);
  gl_->collectGarbage();
}

// Motion blur pass, over the world and below the GUI: the kept picture laid over the new one,
// and the result kept for the next frame. Off, or on a new window size, nothing is kept.
void RenderSystem::motionBlurPass(int w, int h) {
  Gl& gl = *gl_;
  if (!motionBlur || !gl.blurProgram) {
    gl.blurWidth = gl.blurHeight = 0;
    return;
  }
  glBindTexture(GL_TEXTURE_2D, gl.blurTexture);
  if (gl.blurWidth == w && gl.blurHeight == h) {
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(gl.blurProgram);
    glUniform1i(gl.bFrame, 0);
    glUniform1f(gl.bKeep, kMotionBlurKeep);
    glBindVertexArray(gl.blurVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++drawCalls_;
    glBindVertexArray(0);
    glDisable(GL_BLEND);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.blurWidth = w;
    gl.blurHeight = h;
  }
  glReadBuffer(GL_BACK);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
  glBindTexture(GL_TEXTURE_2D, 0);
}

// Shadow pass: the depth of the lit, solid draw items round the main camera, seen from the first
// enabled sun, into the shadow map (none when shadows are off, without a sun or main camera).
// Casters outside the map's box are skipped. Those unmoved for a while (the town, parked cars)
// are drawn into a map of their own only when that set or the map's square changes; each frame
// that map is copied and the moving casters are drawn over the copy. This part gathers and merges
// the casters (no GL); drawShadows draws them.
bool RenderSystem::prepareShadows(World& world) {
  if (!shadows || !gl_->shadowsWork) return false;
  const Light* sun = Light::sun(world);
  Camera* cam = Camera::main(world);
  if (!sun || !cam || !cam->isActiveAndEnabled()) return false;
  const Vec3 towardsSun = -sun->transform().forward();
  if (towardsSun.y < 0.05f) return false;  // a sun at or below the horizon casts none
  // The covered square: the ground ahead of the camera, its middle moved in steps of whole
  // texels so the shadows' edges stand still while the camera moves.
  Vec3 ahead = cam->transform().forward();
  ahead.y = 0;
  ahead = glm::length(ahead) > 1e-3f ? glm::normalize(ahead) : Vec3(0, 0, 1);
  Vec3 centre = cam->transform().position() + ahead * (kShadowReach * 0.35f);
  centre.y = 0;
  const Vec3 up = std::abs(towardsSun.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  const Mat4 axes = glm::lookAt(Vec3(0), -towardsSun, up);  // world to the sun's axes
  const float half = kShadowReach * 0.5f, step = kShadowStepTexels * kShadowReach / kShadowMapSize;
  Vec3 middle = Vec3(axes * Vec4(centre, 1));
  middle = glm::round(middle / step) * step;
  // The sun's eye 300 m from the square's middle, towards the sun.
  const Mat4 view = glm::translate(Mat4(1.0f), -(middle + Vec3(0, 0, 300))) * axes;
  const Mat4 proj = glm::ortho(-half, half, -half, half, 150.0f, 450.0f);  // 300 m ± 150 m from the sun's eye
  const Mat4 lightViewProj = proj * view;
  // Clip space to texture space: [-1, 1] to [0, 1], less a depth bias of about 0.2 m against
  // surfaces shadowing themselves.
  const Mat4 bias = glm::translate(Mat4(1.0f), Vec3(0.5f, 0.5f, 0.5f - 0.0006f)) * glm::scale(Mat4(1.0f), Vec3(0.5f));
  shadowMatrix_ = bias * lightViewProj;

  // The casters in the map's box, still ones apart from moving ones.
  const Frustum box(lightViewProj);
  const int64_t frame = gl_->frame;
  std::vector<DrawItem> items, still, moving;
  DrawContext ctx{*cam, cam->transform().position(), cam->transform().right(), cam->transform().up(),
                  cam->transform().forward(), items};
  uint64_t stillKey = hashBytes(kHashStart, &lightViewProj[0][0], sizeof lightViewProj);
  for (Renderer* r : Renderer::all(world)) {
    if (!r->enabled() || !r->material || !r->material->lit || r->material->transparent()) continue;
    if (!cam->drawsLayer(r->gameObject().layer())) continue;
    const float radius = r->castRadius();
    if (radius < kSmallestCaster && !r->alwaysCastsShadow) continue;
    if (!box.intersectsSphere(r->drawPosition(), radius)) continue;
    items.clear();
    r->collect(ctx);
    CasterState& state = casters_[r->instanceId()];
    if (!state.holds(items) || state.seen != frame - 1) {
      state.keep(items);
      state.since = frame;
    }
    state.seen = frame;
    const bool isStill = frame - state.since >= kStillFrames;
    if (isStill) {
      const uint64_t id[2] = {r->instanceId(), state.hash};
      stillKey = hashBytes(stillKey, id, sizeof id);
    }
    // The level of detail its texels call for, and never the finest: a shadow shows no face.
    const int level = radius > 0 ? std::max(1, Mesh::levelForPixels(radius * kShadowMapSize / kShadowReach)) : 1;
    const size_t first = items.size();
    for (size_t i = 0; i < first; ++i) {
      DrawItem& item = items[i];
      if (item.mesh) item.mesh = &item.mesh->level(level);
      if (item.glTexture || !item.mesh || (item.material && (item.material->transparent() || !item.material->lit)))
        continue;
      (isStill ? still : moving).push_back(item);
    }
  }
  if (frame % kUnusedFrames == 0)
    std::erase_if(casters_, [&](const auto& c) { return frame - c.second.seen > kUnusedFrames; });
  if (stillKey == 0) stillKey = 1;  // 0 means nothing drawn yet
  ShadowWork& work = shadowWork_;
  work.lightViewProj = lightViewProj;
  work.still = std::move(still);
  work.moving = std::move(moving);
  work.stillKey = stillKey;
  work.redrawStill = gl_->stillKey != stillKey;
  if (work.redrawStill) mergeCasters(work.still, gl_->mergedStillCasters);
  mergeCasters(work.moving, gl_->mergedCasters);
  return true;
}

// The shadow map drawn from what prepareShadows gathered.
void RenderSystem::drawShadows() {
  const ShadowWork& work = shadowWork_;
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 2.0f);  // slopes away from the sun shadow themselves less
  glUseProgram(gl_->shadowProgram);
  glUniformMatrix4fv(gl_->sViewProj, 1, GL_FALSE, &work.lightViewProj[0][0]);
  glViewport(0, 0, kShadowMapSize, kShadowMapSize);
  if (work.redrawStill) {
    glBindFramebuffer(GL_FRAMEBUFFER, gl_->stillFbo);
    glClear(GL_DEPTH_BUFFER_BIT);
    drawCasters(work.still, gl_->mergedStillCasters);
    gl_->stillKey = work.stillKey;
  }
  if (work.moving.empty()) {
    shadowTexture_ = gl_->stillMap;
  } else {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl_->stillFbo);
    const int turn = static_cast<int>(gl_->frame & 1);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl_->shadowFbo[turn]);
    glBlitFramebuffer(0, 0, kShadowMapSize, kShadowMapSize, 0, 0, kShadowMapSize, kShadowMapSize,
                      GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, gl_->shadowFbo[turn]);
    drawCasters(work.moving, gl_->mergedCasters);
    shadowTexture_ = gl_->shadowMap[turn];
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindVertexArray(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glFlush();  // the software renderer's threads fill the map while the camera's pass is issued
}

// The small casters merged into one mesh in world space (the rest are drawn one by one).
void RenderSystem::mergeCasters(const std::vector<DrawItem>& items, Mesh& merged) {
  merged.clear();
  for (const DrawItem& item : items)
    if (item.mesh->vertices.size() <= kMergedVertices) merged.append(*item.mesh, item.model, Vec4(1), false);
}

// The casters' depth: the merged small ones (mergeCasters) in one call, the rest one by one. No
// faces are culled: where a closed part's outline meets the sun, its back faces fill texels its
// front faces miss, and the shadows' edges would step differently.
void RenderSystem::drawCasters(const std::vector<DrawItem>& items, Mesh& merged) {
  auto draw = [&](const Mesh& mesh, const Mat4& model) {
    glUniformMatrix4fv(gl_->sModel, 1, GL_FALSE, &model[0][0]);
    Gl::GpuMesh& g = gl_->upload(mesh);
    glBindVertexArray(g.vao);
    glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
    ++drawCalls_;
  };
  for (const DrawItem& item : items)
    if (item.mesh->vertices.size() > kMergedVertices) draw(*item.mesh, item.model);
  if (!merged.indices.empty()) draw(merged, Mat4(1.0f));
}

// Back faces culled for a closed mesh, none for any other. A closed mesh's outer faces wind
// counter-clockwise by the right-hand rule; on the screen they do so too unless either the model or
// the view mirrors (a camera's view does: its z axis looks forward), and clockwise when one does.
void RenderSystem::cullBackFaces(const Mesh& mesh, const Mat4& model) {
  const bool mirrored = (glm::determinant(glm::mat3(model)) < 0) != mirroredView_;
  const int want = !mesh.closed ? 0 : mirrored ? 2 : 1;
  if (want == gl_->cull) return;
  if (want == 0) {
    glDisable(GL_CULL_FACE);
  } else {
    if (gl_->cull == 0) glEnable(GL_CULL_FACE);
    glFrontFace(want == 2 ? GL_CW : GL_CCW);
  }
  gl_->cull = want;
}

bool RenderSystem::CasterState::holds(const std::vector<DrawItem>& items) const {
  if (items.size() != models.size()) return false;
  for (size_t i = 0; i < items.size(); ++i) {
    const Mesh* mesh = items[i].mesh;
    if (meshes[i] != std::pair<uint64_t, uint64_t>(mesh ? mesh->id() : 0, mesh ? mesh->version() : 0)) return false;
    const Mat4& a = items[i].model;
    const Mat4& b = models[i];
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 3; ++r)
        if (std::abs(a[c][r] - b[c][r]) > (c == 3 ? kStillMetres : kStillTurn)) return false;
  }
  return true;
}

void RenderSystem::CasterState::keep(const std::vector<DrawItem>& items) {
  meshes.clear();
  models.clear();
  hash = kHashStart;
  for (const DrawItem& item : items) {
    meshes.emplace_back(item.mesh ? item.mesh->id() : 0, item.mesh ? item.mesh->version() : 0);
    models.push_back(item.model);
    hash = hashBytes(hash, &item.model[0][0], sizeof item.model);
    hash = hashBytes(hash, &meshes.back(), sizeof meshes.back());
  }
}

// Frame setup pass: makes the context current and follows the window's size.
std::pair<int, int> RenderSystem::startFrame(Device& device) {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  // A new size brings new buffers: the waiting frame is shown before they are made.
  if (w != device.screen().width || h != device.screen().height) present();
  SDL_GL_MakeCurrent(window_, context_);
  ++gl_->frame;
  if (w != device.screen().width || h != device.screen().height) {
    ScreenSize s = device.screen();
    s.width = w;
    s.height = h;
    device.setScreen(s);
  }
  glViewport(0, 0, w, h);
  return {w, h};
}

// The whole picture cleared to black: before the first camera, unless that camera clears all of
// it to its own colour anyway (the software renderer pays for each cleared pixel).
void RenderSystem::clearFrame(int w, int h) {
  glViewport(0, 0, w, h);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glClearDepth(1.0);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Camera gathering pass: the enabled cameras, lower depths first (equal depths keep their order).
std::vector<Camera*> RenderSystem::camerasInDepthOrder(World& world) {
  std::vector<Camera*> cameras;
  for (Camera* c : Camera::all(world))
    if (c->enabled()) cameras.push_back(c);
  std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return cameras;
}

// Viewport pass: sets the camera's viewport and clears it as the camera asks.
void RenderSystem::clearViewport(const Camera& cam, int w, int h) {
  const GLint vx = static_cast<GLint>(cam.rect.x * w), vy = static_cast<GLint>(cam.rect.y * h);
  const GLsizei vw = static_cast<GLsizei>(cam.rect.width * w), vh = static_cast<GLsizei>(cam.rect.height * h);
  glViewport(vx, vy, vw, vh);
  glEnable(GL_SCISSOR_TEST);
  glScissor(vx, vy, vw, vh);
  if (cam.clearFlags == ClearFlags::SolidColor) {
    const Color& bg = cam.backgroundColor;
    glClearColor(bg.r, bg.g, bg.b, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else if (cam.clearFlags == ClearFlags::Depth) {
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  glDisable(GL_SCISSOR_TEST);
}

// Light pass: the ambient light, the first enabled sun and up to eight point lights as they are
// now (after the camera's pre-cull hook), into the shader's uniforms (the point lights each draw
// call, only those that reach what it draws).
void RenderSystem::lightPass(World& world) {
  const Light* sun = nullptr;
  pointLights_.clear();
  for (Light* l : Light::all(world)) {
    if (!l->enabled()) continue;
    if (l->type == LightType::Directional && !sun) {
      sun = l;
    } else if (l->type == LightType::Point && static_cast<int>(pointLights_.size()) < kMaxPointLights) {
      const auto& c = l->color;
      const float k = l->intensity;
      pointLights_.push_back({l->transform().position(), Vec3(c.r * k, c.g * k, c.b * k), l->range});
    }
  }
  sunOn_ = sun != nullptr;
  if (sun) {
    sunDirection_ = -sun->transform().forward();
    sunColour_ = Vec3(sun->color.r, sun->color.g, sun->color.b) * sun->intensity;
  }
  ++scene_;
}

// Switches to the shader variant for a surface, bringing its uniforms up to this camera's view
// and lights when it last drew for another.
void RenderSystem::useProgram(bool lit, bool textured) {
  Gl::Program& p = gl_->programs[(lit ? 1 : 0) + (textured ? 2 : 0) + (lit && sunShadows_ ? 4 : 0)];
  if (gl_->current != &p) {
    glUseProgram(p.id);
    gl_->current = &p;
  }
  if (p.scene != scene_) {
    p.scene = scene_;
    p.lights = ~0u;
    glUniformMatrix4fv(p.uViewProj, 1, GL_FALSE, &viewProj_[0][0]);
    glUniformMatrix4fv(p.uShadowMatrix, 1, GL_FALSE, &shadowMatrix_[0][0]);
    glUniform1i(p.uShadowMap, 1);
    glUniform1i(p.uTexture, 0);
    glUniform3f(p.uAmbient, ambientLight.r, ambientLight.g, ambientLight.b);
    glUniform1i(p.uSun, sunOn_ ? 1 : 0);
    glUniform3f(p.uSunDir, sunDirection_.x, sunDirection_.y, sunDirection_.z);
    glUniform3f(p.uSunColor, sunColour_.x, sunColour_.y, sunColour_.z);
  }
}

// The point lights whose range reaches into a bounding sphere (all for an unknown one): a light
// adds nothing beyond its range, so the others need not be summed for its pixels.
uint32_t RenderSystem::lightsReaching(const Vec3& centre, float radius) const {
  uint32_t mask = 0;
  for (size_t i = 0; i < pointLights_.size(); ++i)
    if (radius <= 0 || glm::distance(centre, pointLights_[i].position) < pointLights_[i].range + radius)
      mask |= 1u << i;
  return mask;
}

void RenderSystem::useLights(uint32_t mask) {
  Gl::Program& p = *gl_->current;
  if (mask == p.lights) return;
  p.lights = mask;
  GLint n = 0;
  for (size_t i = 0; i < pointLights_.size(); ++i) {
    if (!(mask >> i & 1u)) continue;
    const PointLight& l = pointLights_[i];
    glUniform3f(p.uPointPos + n, l.position.x, l.position.y, l.position.z);
    glUniform3f(p.uPointColor + n, l.colour.x, l.colour.y, l.colour.z);
    glUniform1f(p.uPointRange + n, l.range);
    ++n;
  }
  glUniform1i(p.uPointCount, n);
}

// Gathering pass: the draw items of the renderers the camera sees (a renderer whose bounding
// sphere lies outside the camera's frustum is skipped), opaque ones first with the sky after the
// rest, then the see-through ones from far to near; sets the camera's view-projection.
std::vector<RenderSystem::Queued> RenderSystem::queueRenderers(World& world, const Camera& cam) {
  const Mat4 viewProj = cam.viewProjection();
  viewProj_ = viewProj;
  ++scene_;
  const Frustum frustum(viewProj);
  // Pixels a world unit covers at unit distance (perspective) or anywhere (orthographic).
  const float pixelsPerUnit = cam.orthographic ? cam.pixelHeight() / (2 * cam.orthographicSize)
                                               : cam.pixelHeight() / (2 * std::tan(glm::radians(cam.fieldOfView) * 0.5f));
  const Vec3 camPos = cam.transform().position();
  const Vec3 camFwd = cam.transform().forward();
  std::vector<Queued> queue;
  std::vector<DrawItem> items;
  DrawContext ctx{cam, camPos, cam.transform().right(), cam.transform().up(), camFwd, items};
  for (Renderer* r : Renderer::all(world)) {
    if (!r->enabled() || !cam.drawsLayer(r->gameObject().layer())) continue;
    const Vec3 at = r->drawPosition();
    const float radius = r->castRadius();
    const float distance = glm::dot(at - camPos, camFwd);
    const float limit = cam.layerCullDistances[static_cast<size_t>(r->gameObject().layer() & 31)];
    if (limit > 0 && glm::distance(at, camPos) > limit) continue;
    // The draw distance counts to the nearest part a renderer may reach: the middle of the town's
    // ground (or of a large batch) lies far off while the camera stands on it. An orthographic
    // camera (the map's, high above the town) shows all it frames, whatever the distance.
    if (drawDistance > 0 && !cam.orthographic && glm::distance(at, camPos) - radius > drawDistance) continue;
    if (radius > 0 && !frustum.intersectsSphere(at, radius)) continue;
    items.clear();
    r->collect(ctx);
    const float pixels =
        radius * pixelsPerUnit / (cam.orthographic ? 1 : std::max(glm::distance(at, camPos) - radius, cam.nearClipPlane));
    const int level = radius > 0 ? Mesh::levelForPixels(pixels) : 0;
    for (DrawItem& item : items) {
      if (item.mesh) item.mesh = &item.mesh->level(level);
      queue.push_back({item, distance, item.glTexture != 0 || (item.material && item.material->transparent()),
                       r->drawnBehindEverything(), at, radius});
    }
  }
  std::stable_sort(queue.begin(), queue.end(), [](const Queued& a, const Queued& b) {
    if (a.transparent != b.transparent) return !a.transparent;
    if (a.transparent) return a.distance > b.distance;
    return !a.background && b.background;
  });
  return queue;
}

// Merging pass. The small solid parts in plain colours (the people, the cars' parts) are merged,
// moved into the world and coloured per vertex, into one mesh for the unlit and one for the lit
// ones; the other items are listed to be drawn one by one.
void RenderSystem::mergeQueue(DrawList& list) {
  Mesh* merged = gl_->merged;
  for (int i = 0; i < 4; ++i) merged[i].clear();
  list.mergedLights = 0;
  list.rest.clear();
  list.rest.reserve(list.queue.size());
  for (const Queued& q : list.queue) {
    const Material* m = q.item.material;
    if (!q.transparent && m && !m->texture && !q.background && q.item.mesh->vertices.size() <= kMergedVertices) {
      merged[(m->lit ? 1 : 0) + (q.item.mesh->closed ? 2 : 0)].append(*q.item.mesh, q.item.model, m->color.vec(), false);
      if (m->lit) list.mergedLights |= lightsReaching(q.centre, q.radius);
    } else {
      list.rest.push_back(&q);
    }
  }
}

// Drawing pass. The merged meshes first, so what stands near hides the town's pixels before they
// are shaded; the other items follow one draw call each, the see-through ones blended over the rest.
void RenderSystem::drawQueue(const DrawList& list) {
  mirroredView_ = list.mirroredView;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  Mesh* merged = gl_->merged;
  static const Material unlitWhite{.lit = false}, litWhite{};
  for (int i = 0; i < 4; ++i)
    if (!merged[i].indices.empty())
      drawItem({&merged[i], Mat4(1.0f), i & 1 ? &litWhite : &unlitWhite}, list.mergedLights);
  // Handed to the software renderer's pixel threads now, so they shade the people and cars while
  // this thread works through the other items' vertices (handing over more often cost more than
  // it won).
  glFlush();
  bool blending = false;
  for (const Queued* q : list.rest) {
    const Material* m = q->item.material;
    if (q->transparent != blending) {
      blending = q->transparent;
      if (blending) {
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
      } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
      }
    }
    if (blending) glBlendFunc(GL_SRC_ALPHA, m && m->additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    drawItem(q->item, m && m->lit ? lightsReaching(q->centre, q->radius) : 0);
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

// One draw call: the item's model, material and texture and the point lights of `lights`.
void RenderSystem::drawItem(const DrawItem& item, uint32_t lights) {
  const Material* m = item.material;
  GLuint tex = 0;
  if (item.glTexture) tex = static_cast<GLuint>(item.glTexture);
  else if (m && m->texture) tex = gl_->texture(*m->texture);
  const bool lit = m && m->lit;
  useProgram(lit, tex != 0);
  const Gl::Program& p = *gl_->current;
  glUniformMatrix4fv(p.uModel, 1, GL_FALSE, &item.model[0][0]);
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(item.model)));
  glUniformMatrix3fv(p.uNormalMatrix, 1, GL_FALSE, &normalMatrix[0][0]);
  const Color c = m ? m->color : Color{};
  glUniform4f(p.uColor, c.r, c.g, c.b, c.a);
  if (tex) glBindTexture(GL_TEXTURE_2D, tex);
  if (lit) useLights(lights);
  cullBackFaces(*item.mesh, item.model);
  Gl::GpuMesh& g = gl_->upload(*item.mesh);
  glBindVertexArray(g.vao);
  glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
  ++drawCalls_;
}

void RenderSystem::endFrame(Device&) {
  if (!window_ || !gl_) return;
  SDL_GL_MakeCurrent(window_, context_);
  if (capture_) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    Bitmap img;
    img.width = w;
    img.height = h;
    img.rgba.resize(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    // GL's rows start at the bottom; images start at the top.
    const size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h / 2; ++y)
      std::swap_ranges(img.rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
                       img.rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                       img.rgba.begin() + static_cast<std::ptrdiff_t>((h - 1 - y) * row));
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    lastFrame_ = std::move(img);
  }
  // Handed to the pixel threads; shown when the next frame's drawing starts (present).
  glFlush();
  presentPending_ = true;
  ++framesDrawn_;
}

void RenderSystem::present() {
  if (!presentPending_ || !window_) return;
  presentPending_ = false;
  SDL_GL_MakeCurrent(window_, context_);
  SDL_GL_SwapWindow(window_);
}

bool RenderSystem::saveLastFrame(const std::filesystem::path& png, std::string* error) const {
  if (lastFrame_.empty()) {
    if (error) *error = "no frame was drawn";
    return false;
  }
  return lastFrame_.savePng(png, error);
}

void RenderSystem::shutdown(Device&) {
  if (window_) SDL_GL_MakeCurrent(window_, context_);
  onShutdown.invoke();
  onShutdown.removeAllListeners();
  closeWindow();
}

}  // namespace engine
