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
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

const char* kVertexShader = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
uniform mat4 uShadowMatrix;
out vec3 vWorld;
out vec4 vShadow;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vShadow = uShadowMatrix * world;
  vNormal = uNormalMatrix * aNormal;
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProj * world;
}
)";

const char* kFragmentShader = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vShadow;
out vec4 fragColor;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform int uLit;
uniform vec3 uAmbient;
uniform int uSun;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform int uPointCount;
uniform vec3 uPointPos[8];
uniform vec3 uPointColor[8];
uniform float uPointRange[8];
uniform int uShadows;
uniform mediump sampler2DShadow uShadowMap;
// 1 in the sun, 0 in the shadow map's shadow (the compare filters linearly, so edges are soft
// over a texel); outside the map: sun.
float sunlight() {
  vec4 p = vShadow;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  return texture(uShadowMap, p.xyz);
}
void main() {
  vec4 base = texture(uTexture, vUv) * uColor * vColor;
  vec3 rgb = base.rgb;
  if (uLit == 1) {
    vec3 n = normalize(vNormal);
    vec3 light = uAmbient;
    if (uSun == 1) {
      float facing = max(dot(n, uSunDir), 0.0);
      if (uShadows == 1 && facing > 0.0) facing *= sunlight();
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
  }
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
  GLuint program = 0, shadowProgram = 0, shadowFbo = 0, shadowMap = 0;
  GLuint blurProgram = 0, blurTexture = 0, blurVao = 0;
  GLint bFrame = -1, bKeep = -1;
  int blurWidth = 0, blurHeight = 0;  ///< px of the kept picture; 0 = none kept
  GLint sModel = -1, sViewProj = -1, uShadows = -1, uShadowMatrix = -1, uShadowMap = -1;
  GLint uModel = -1, uViewProj = -1, uNormalMatrix = -1, uColor = -1, uTexture = -1, uLit = -1, uAmbient = -1, uSun = -1,
        uSunDir = -1, uSunColor = -1, uPointCount = -1, uPointPos = -1, uPointColor = -1, uPointRange = -1;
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
    program = link(header, kVertexShader, kFragmentShader, log);
    if (!program) return false;
    auto u = [&](const char* name) { return glGetUniformLocation(program, name); };
    uModel = u("uModel"), uViewProj = u("uViewProj"), uNormalMatrix = u("uNormalMatrix"), uColor = u("uColor");
    uTexture = u("uTexture"), uLit = u("uLit"), uAmbient = u("uAmbient"), uSun = u("uSun"), uSunDir = u("uSunDir");
    uSunColor = u("uSunColor"), uPointCount = u("uPointCount"), uPointPos = u("uPointPos[0]");
    uPointColor = u("uPointColor[0]"), uPointRange = u("uPointRange[0]");
    uShadows = u("uShadows"), uShadowMatrix = u("uShadowMatrix"), uShadowMap = u("uShadowMap");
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
    glGenTextures(1, &shadowMap);
    glBindTexture(GL_TEXTURE_2D, shadowMap);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap, 0);
    glDrawBuffers(0, nullptr);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (!complete) log.warn("The shadow map cannot be drawn into; the sun casts no shadows");
    shadowsWork = complete;
    return true;
  }
  bool shadowsWork = false;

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
    if (program) glDeleteProgram(program);
    if (shadowProgram) glDeleteProgram(shadowProgram);
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (shadowMap) glDeleteTextures(1, &shadowMap);
    if (blurProgram) glDeleteProgram(blurProgram);
    if (blurTexture) glDeleteTextures(1, &blurTexture);
    if (blurVao) glDeleteVertexArrays(1, &blurVao);
    program = shadowProgram = shadowFbo = shadowMap = blurProgram = blurTexture = blurVao = 0;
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
void RenderSystem::render(Device& device) {
  drawCalls_ = 0;
  if (!window_ || !gl_) return;
  const auto [w, h] = startFrame(device);
  const bool sunShadows = shadowPass(device.world());
  glViewport(0, 0, w, h);
  glUseProgram(gl_->program);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, sunShadows ? gl_->shadowMap : 0);
  glUniform1i(gl_->uShadowMap, 1);
  glUniform1i(gl_->uShadows, sunShadows ? 1 : 0);
  glUniformMatrix4fv(gl_->uShadowMatrix, 1, GL_FALSE, &shadowMatrix_[0][0]);
  glActiveTexture(GL_TEXTURE0);
  glUniform1i(gl_->uTexture, 0);
  glDisable(GL_CULL_FACE);
  for (Camera* cam : camerasInDepthOrder(device.world())) {
    Ref<Camera> alive(cam);
    cam->onPreCull.invoke(*cam);
    if (!alive || !cam->isActiveAndEnabled()) continue;
    clearViewport(*cam, w, h);
    lightPass(device.world());
    drawQueue(queueRenderers(device.world(), *cam));
    if (alive) cam->onPostRender.invoke(*cam);
  }
  glViewport(0, 0, w, h);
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
bool RenderSystem::shadowPass(World& world) {
  if (!shadows || !gl_->shadowsWork) return false;
  const Light* sun = nullptr;
  for (Light* l : world.findObjectsOfType<Light>())
    if (l->enabled() && l->type == LightType::Directional) {
      sun = l;
      break;
    }
  Camera* cam = Camera::main(world);
  if (!sun || !cam || !cam->isActiveAndEnabled()) return false;
  const Vec3 towardsSun = -sun->transform().forward();
  if (towardsSun.y < 0.05f) return false;  // a sun at or below the horizon casts none
  // The covered square: the ground ahead of the camera, snapped to whole texels so the shadows'
  // edges stand still while the camera moves.
  Vec3 ahead = cam->transform().forward();
  ahead.y = 0;
  ahead = glm::length(ahead) > 1e-3f ? glm::normalize(ahead) : Vec3(0, 0, 1);
  Vec3 centre = cam->transform().position() + ahead * (kShadowReach * 0.35f);
  centre.y = 0;
  const Vec3 up = std::abs(towardsSun.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  Mat4 view = glm::lookAt(centre + towardsSun * 300.0f, centre, up);
  const float half = kShadowReach * 0.5f, texel = kShadowReach / kShadowMapSize;
  Vec4 origin = view * Vec4(0, 0, 0, 1);
  view = glm::translate(Mat4(1.0f), Vec3(std::round(origin.x / texel) * texel - origin.x,
                                         std::round(origin.y / texel) * texel - origin.y, 0)) *
         view;
  const Mat4 proj = glm::ortho(-half, half, -half, half, 150.0f, 450.0f);  // 300 m ± 150 m from the sun's eye
  const Mat4 lightViewProj = proj * view;
  // Clip space to texture space: [-1, 1] to [0, 1], less a depth bias of about 0.2 m against
  // surfaces shadowing themselves.
  const Mat4 bias = glm::translate(Mat4(1.0f), Vec3(0.5f, 0.5f, 0.5f - 0.0006f)) * glm::scale(Mat4(1.0f), Vec3(0.5f));
  shadowMatrix_ = bias * lightViewProj;

  glBindFramebuffer(GL_FRAMEBUFFER, gl_->shadowFbo);
  glViewport(0, 0, kShadowMapSize, kShadowMapSize);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 2.0f);  // slopes away from the sun shadow themselves less
  glUseProgram(gl_->shadowProgram);
  glUniformMatrix4fv(gl_->sViewProj, 1, GL_FALSE, &lightViewProj[0][0]);
  std::vector<DrawItem> items;
  DrawContext ctx{*cam, cam->transform().position(), cam->transform().right(), cam->transform().up(),
                  cam->transform().forward(), items};
  const float reach = half * 1.5f;
  for (Renderer* r : world.findObjectsOfType<Renderer>()) {
    if (!r->enabled() || !r->material || !r->material->lit || r->material->transparent()) continue;
    if (!cam->drawsLayer(r->gameObject().layer())) continue;
    const Vec3 at = r->drawPosition();
    const float radius = r->castRadius();
    if (radius < kSmallestCaster && !r->alwaysCastsShadow) continue;
    if (glm::distance(Vec2(at.x, at.z), Vec2(centre.x, centre.z)) > reach + radius) continue;
    items.clear();
    r->collect(ctx);
    for (const DrawItem& item : items) {
      if (item.glTexture || !item.mesh || (item.material && (item.material->transparent() || !item.material->lit)))
        continue;
      glUniformMatrix4fv(gl_->sModel, 1, GL_FALSE, &item.model[0][0]);
      Gl::GpuMesh& g = gl_->upload(*item.mesh);
      glBindVertexArray(g.vao);
      glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
      ++drawCalls_;
    }
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindVertexArray(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

// Frame setup pass: makes the context current, follows the window's size and clears the picture.
std::pair<int, int> RenderSystem::startFrame(Device& device) {
  SDL_GL_MakeCurrent(window_, context_);
  ++gl_->frame;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  if (w != device.screen().width || h != device.screen().height) {
    ScreenSize s = device.screen();
    s.width = w;
    s.height = h;
    device.setScreen(s);
  }
  glViewport(0, 0, w, h);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glClearDepth(1.0);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return {w, h};
}

// Camera gathering pass: the enabled cameras, lower depths first (equal depths keep their order).
std::vector<Camera*> RenderSystem::camerasInDepthOrder(World& world) {
  std::vector<Camera*> cameras;
  for (Camera* c : world.findObjectsOfType<Camera>())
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
// now (after the camera's pre-cull hook), into the shader's uniforms.
void RenderSystem::lightPass(World& world) {
  const Light* sun = nullptr;
  std::vector<const Light*> points;
  for (Light* l : world.findObjectsOfType<Light>()) {
    if (!l->enabled()) continue;
    if (l->type == LightType::Directional && !sun) sun = l;
    else if (l->type == LightType::Point && static_cast<int>(points.size()) < kMaxPointLights) points.push_back(l);
  }
  glUniform3f(gl_->uAmbient, ambientLight.r, ambientLight.g, ambientLight.b);
  glUniform1i(gl_->uSun, sun ? 1 : 0);
  if (sun) {
    const Vec3 toLight = -sun->transform().forward();
    glUniform3f(gl_->uSunDir, toLight.x, toLight.y, toLight.z);
    glUniform3f(gl_->uSunColor, sun->color.r * sun->intensity, sun->color.g * sun->intensity,
                sun->color.b * sun->intensity);
  }
  glUniform1i(gl_->uPointCount, static_cast<GLint>(points.size()));
  for (size_t i = 0; i < points.size(); ++i) {
    const Vec3 p = points[i]->transform().position();
    const auto& c = points[i]->color;
    const float k = points[i]->intensity;
    glUniform3f(gl_->uPointPos + static_cast<GLint>(i), p.x, p.y, p.z);
    glUniform3f(gl_->uPointColor + static_cast<GLint>(i), c.r * k, c.g * k, c.b * k);
    glUniform1f(gl_->uPointRange + static_cast<GLint>(i), points[i]->range);
  }
}

// Gathering pass: the draw items of the renderers the camera sees, opaque ones first, then the
// see-through ones from far to near; sets the camera's view-projection.
std::vector<RenderSystem::Queued> RenderSystem::queueRenderers(World& world, const Camera& cam) {
  const Mat4 viewProj = cam.viewProjection();
  glUniformMatrix4fv(gl_->uViewProj, 1, GL_FALSE, &viewProj[0][0]);
  const Vec3 camPos = cam.transform().position();
  const Vec3 camFwd = cam.transform().forward();
  std::vector<Queued> queue;
  std::vector<DrawItem> items;
  DrawContext ctx{cam, camPos, cam.transform().right(), cam.transform().up(), camFwd, items};
  for (Renderer* r : world.findObjectsOfType<Renderer>()) {
    if (!r->enabled() || !cam.drawsLayer(r->gameObject().layer())) continue;
    const Vec3 at = r->drawPosition();
    const float distance = glm::dot(at - camPos, camFwd);
    const float limit = cam.layerCullDistances[static_cast<size_t>(r->gameObject().layer() & 31)];
    if (limit > 0 && glm::distance(at, camPos) > limit) continue;
    // The draw distance counts to the nearest part a renderer may reach: the middle of the town's
    // ground (or of a large batch) lies far off while the camera stands on it. An orthographic
    // camera (the map's, high above the town) shows all it frames, whatever the distance.
    if (drawDistance > 0 && !cam.orthographic && glm::distance(at, camPos) - r->castRadius() > drawDistance)
      continue;
    items.clear();
    r->collect(ctx);
    for (const DrawItem& item : items)
      queue.push_back({item, distance, item.glTexture != 0 || (item.material && item.material->transparent())});
  }
  std::stable_sort(queue.begin(), queue.end(), [](const Queued& a, const Queued& b) {
    if (a.transparent != b.transparent) return !a.transparent;
    return a.transparent && a.distance > b.distance;
  });
  return queue;
}

// Drawing pass: one draw call per queued item, blending the see-through ones over the rest.
void RenderSystem::drawQueue(const std::vector<Queued>& queue) {
  const GLuint white = gl_->texture(*Texture::white());
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  for (const Queued& q : queue) {
    const Material* m = q.item.material;
    if (q.transparent) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, m && m->additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
    } else {
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
    }
    glUniformMatrix4fv(gl_->uModel, 1, GL_FALSE, &q.item.model[0][0]);
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(q.item.model)));
    glUniformMatrix3fv(gl_->uNormalMatrix, 1, GL_FALSE, &normalMatrix[0][0]);
    const Color c = m ? m->color : Color{};
    glUniform4f(gl_->uColor, c.r, c.g, c.b, c.a);
    glUniform1i(gl_->uLit, m && m->lit ? 1 : 0);
    GLuint tex = white;
    if (q.item.glTexture) tex = static_cast<GLuint>(q.item.glTexture);
    else if (m && m->texture) tex = gl_->texture(*m->texture);
    glBindTexture(GL_TEXTURE_2D, tex);
    Gl::GpuMesh& g = gl_->upload(*q.item.mesh);
    glBindVertexArray(g.vao);
    glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
    ++drawCalls_;
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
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
  SDL_GL_SwapWindow(window_);
  ++framesDrawn_;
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
