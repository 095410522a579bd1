// What a player sees: scenes drawn into a real window on a virtual display (Xvfb) and read back
// pixel by pixel. Each case starts its own Xvfb; without one the cases skip.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Gui.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/TextMesh.h"
#include "engine/render/Texture.h"
#include "engine/render/TrailRenderer.h"
#include "support/TestSupport.h"
#include "support/XvfbDisplay.h"

using namespace engine;

namespace {
using Pixel = std::array<uint8_t, 4>;
bool near(Pixel p, int r, int g, int b, int tolerance = 6) {
  return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}
std::string show(Pixel p) {
  return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ")";
}
}  // namespace

class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY(display.ok(), "no virtual display: " << display.error());
    testdisplay::keepGraphicsLibrariesLoaded();
    display.use();
    DeviceOptions o;
    o.dataDir = dir.path();
    o.headless = false;
    o.manualClock = true;
    o.screen.width = 640;
    o.screen.height = 360;
    device = std::make_unique<Device>(std::move(o));
    render = &RenderSystem::of(*device);
    REQUIRE_DISPLAY(render->hasWindow(), "no window could open on " << display.name());
    render->setCaptureFrames(true);

    auto* go = device->world().createObject("Main Camera");
    go->setTag("MainCamera");
    go->transform().setPosition({0, 0, -5});
    camera = go->addComponent<Camera>();
    camera->backgroundColor = {1, 0, 0, 1};
  }
  void TearDown() override {
    if (device) device->shutdown();
  }

  MeshRenderer* box(Color color, bool lit = false) {
    auto* go = device->world().createObject("box");
    go->transform().setLocalScale({2, 2, 2});
    auto* r = go->addComponent<MeshRenderer>();
    r->mesh = Mesh::box();
    r->material->color = color;
    r->material->lit = lit;
    return r;
  }
  // Looking straight down at a lit white floor under a sun that shines down at 45 degrees
  // towards +x (a shadow falls to the right of what casts it).
  GameObject* litFloorUnderTheSun() {
    camera->transform().setPosition({0, 12, 0});
    camera->transform().setEulerAngles({90, 0, 0});
    camera->backgroundColor = {0, 0, 0, 1};
    auto* floor = device->world().createObject("floor");
    floor->transform().setLocalScale({3, 1, 3});
    auto* f = floor->addComponent<MeshRenderer>();
    f->mesh = Mesh::plane();
    f->material->color = {1, 1, 1, 1};
    auto* sunObject = device->world().createObject("sun");
    sunObject->transform().setEulerAngles({45, 90, 0});
    sunObject->addComponent<Light>();
    return floor;
  }
  // A 3 x 0.2 x 3 m white slab over the lit floor, and the floor's colour in the sun (drawn
  // before the slab is there).
  MeshRenderer* slabOverTheLitFloor(Pixel& open) {
    litFloorUnderTheSun();
    MeshRenderer* slab = box({1, 1, 1, 1}, true);
    slab->gameObject().transform().setLocalScale({3, 0.2f, 3});
    slab->gameObject().setActive(false);
    draw();
    open = centre();
    slab->gameObject().setActive(true);
    return slab;
  }
  // Pixels of the upper half much darker than `open` (the floor in the sun) but not black.
  int darkPixels(const Bitmap& shot, const Pixel& open) {
    int dark = 0;
    for (int y = 0; y < 360; ++y)
      for (int x = 0; x < 640; ++x) dark += shot.pixel(x, y)[0] < open[0] - 60 && shot.pixel(x, y)[0] > 20;
    return dark;
  }
  // A canvas of the window's size, with the GUI that draws it.
  GameObject* canvas() {
    GuiSystem::of(*device);
    auto* go = device->world().createObject("Canvas");
    go->addComponent<RectTransform>();
    go->addComponent<Canvas>()->referenceResolution = {640, 360};
    return go;
  }
  const Bitmap& draw() {
    device->step(1.0f / 60);
    return render->lastFrame();
  }
  Pixel centre() { return render->lastFrame().pixel(320, 180); }

  testdisplay::XvfbDisplay display;
  testsupport::TempDir dir;
  std::unique_ptr<Device> device;
  RenderSystem* render = nullptr;
  Camera* camera = nullptr;
};

TEST_F(ScreenshotTest, AKnownSceneDrawsItsColoursWhereTheyBelong) {
  box({0, 1, 0, 1});
  const Bitmap& shot = draw();
  ASSERT_EQ(shot.width, 640);
  ASSERT_EQ(shot.height, 360);
  EXPECT_TRUE(near(centre(), 0, 255, 0)) << show(centre());
  EXPECT_TRUE(near(shot.pixel(5, 5), 255, 0, 0)) << "background in the top left corner";
  EXPECT_TRUE(near(shot.pixel(634, 354), 255, 0, 0));

  // The PNG holds the same picture.
  ASSERT_TRUE(render->saveLastFrame(dir / "shot.png"));
  const Bitmap back = Bitmap::loadPng(dir / "shot.png");
  ASSERT_EQ(back.width, 640);
  EXPECT_EQ(back.pixel(320, 180), shot.pixel(320, 180));
  EXPECT_EQ(back.pixel(5, 5), shot.pixel(5, 5));
}

TEST_F(ScreenshotTest, ClosedMeshesShowTheirNearFacesMirroredOrNotMergedOrAlone) {
  // A box with its near face (towards the camera) green and the rest blue: were the wrong faces
  // culled, the far face's inside would show blue.
  auto twoColours = Mesh::box();
  for (Vertex& v : twoColours->vertices) v.color = v.normal.z < -0.5f ? Vec4(0, 1, 0, 1) : Vec4(0, 0, 1, 1);
  Bitmap white(1, 1);
  white.setPixel(0, 0, {1, 1, 1, 1});
  auto texture = std::make_shared<Texture>(white, "white");
  MeshRenderer* r = box({1, 1, 1, 1});
  r->mesh = twoColours;
  const struct {
    const char* what;
    Vec3 scale;
    bool textured;  // drawn on its own rather than merged with the other small parts
  } cases[] = {{"merged", {2, 2, 2}, false},
               {"merged, mirrored", {-2, 2, 2}, false},
               {"alone", {2, 2, 2}, true},
               {"alone, mirrored", {2, -2, 2}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    r->gameObject().transform().setLocalScale(c.scale);
    r->material->texture = c.textured ? texture : nullptr;
    draw();
    EXPECT_TRUE(near(centre(), 0, 255, 0)) << show(centre());
  }
  // Seen from inside (as the sky is), a mesh that is not closed shows its far face.
  twoColours->closed = false;
  twoColours->changed();
  r->material->texture = nullptr;
  r->gameObject().transform().setLocalScale({20, 20, 20});
  draw();
  EXPECT_TRUE(near(centre(), 0, 0, 255)) << show(centre());
}

TEST_F(ScreenshotTest, CamerasDrawOnlyTheirLayersWithinTheirCullDistances) {
  MeshRenderer* r = box({0, 1, 0, 1});
  r->gameObject().setLayer(9);
  struct Case {
    const char* what;
    uint32_t mask;
    float cullDistance;  // for layer 9; the box is 5 units away
    bool visible;
  };
  const Case cases[] = {
      {"everything", 0xffffffffu, 0, true},
      {"without layer 9", ~(1u << 9), 0, false},
      {"only layer 9", 1u << 9, 0, true},
      {"layer 9 cut at 3 units", 0xffffffffu, 3, false},
      {"layer 9 cut at 2200 units", 0xffffffffu, 2200, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    camera->cullingMask = c.mask;
    camera->layerCullDistances[9] = c.cullDistance;
    draw();
    EXPECT_EQ(near(centre(), 0, 255, 0), c.visible) << show(centre());
  }
}

TEST_F(ScreenshotTest, ALightSwitchedOffAroundOneCameraLeavesItUnlit) {
  box({1, 1, 1, 1}, true);
  auto* sunObject = device->world().createObject("Directional light");
  sunObject->transform().setEulerAngles({0, 0, 0});  // shining along +z, straight at the box's face
  Light* sun = sunObject->addComponent<Light>();
  draw();
  const Pixel lit = centre();
  EXPECT_GT(lit[0], 240) << show(lit);

  camera->onPreCull.addListener([&](Camera&) { sun->setEnabled(false); });
  camera->onPostRender.addListener([&](Camera&) { sun->setEnabled(true); });
  draw();
  const Pixel dark = centre();
  const Color ambient = render->ambientLight;
  EXPECT_TRUE(near(dark, static_cast<int>(ambient.r * 255), static_cast<int>(ambient.g * 255),
                   static_cast<int>(ambient.b * 255), 3))
      << show(dark);
  EXPECT_TRUE(sun->enabled()) << "on again after the camera drew";
}

TEST_F(ScreenshotTest, CamerasFillTheirViewportsInDepthOrder) {
  camera->rect = {0, 0, 0.5f, 1};
  camera->backgroundColor = {0, 0, 1, 1};
  auto* second = device->world().createObject("second")->addComponent<Camera>();
  second->transform().setPosition({0, 0, -5});
  second->rect = {0.5f, 0, 0.5f, 1};
  second->backgroundColor = {1, 1, 0, 1};
  second->depth = 1;
  auto* overlay = device->world().createObject("overlay")->addComponent<Camera>();
  overlay->rect = {0, 0, 1, 0.5f};  // the lower half, drawn last
  overlay->backgroundColor = {1, 1, 1, 1};
  overlay->depth = 2;
  const Bitmap& shot = draw();
  EXPECT_TRUE(near(shot.pixel(100, 60), 0, 0, 255)) << show(shot.pixel(100, 60));
  EXPECT_TRUE(near(shot.pixel(540, 60), 255, 255, 0)) << show(shot.pixel(540, 60));
  EXPECT_TRUE(near(shot.pixel(100, 300), 255, 255, 255)) << "the lower half is the last camera's";

  overlay->setEnabled(false);
  draw();
  EXPECT_TRUE(near(render->lastFrame().pixel(100, 300), 0, 0, 255)) << "a disabled camera draws nothing";
}

TEST_F(ScreenshotTest, TheGuiDrawsOverTheWorldAndFadesWithItsGroup) {
  box({0, 1, 0, 1});
  GameObject* canvasObject = canvas();
  auto* panel = device->world().createObject("Panel", canvasObject);
  auto* rt = panel->addComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
  rt->sizeDelta = {100, 100};
  auto* image = panel->addComponent<Image>();
  image->color = {0, 0, 1, 1};
  auto* group = panel->addComponent<CanvasGroup>();
  draw();
  EXPECT_TRUE(near(centre(), 0, 0, 255)) << show(centre());
  EXPECT_TRUE(near(render->lastFrame().pixel(320, 120), 0, 255, 0)) << "the world around the panel";

  group->alpha = 0.5f;
  draw();
  EXPECT_TRUE(near(centre(), 0, 128, 128, 8)) << show(centre());
  group->alpha = 0;
  draw();
  EXPECT_TRUE(near(centre(), 0, 255, 0)) << show(centre());

  // A filled image shows only its left part.
  group->alpha = 1;
  image->type = Image::Type::Filled;
  image->fillAmount = 0.25f;
  const Bitmap& shot = draw();
  EXPECT_TRUE(near(shot.pixel(275, 180), 0, 0, 255)) << show(shot.pixel(275, 180));
  EXPECT_TRUE(near(shot.pixel(340, 180), 0, 255, 0)) << show(shot.pixel(340, 180));
}

// A settings window as the game draws it with the immediate-mode GUI.
struct SettingsWindow : Component {
  ENGINE_COMPONENT(SettingsWindow)
  std::shared_ptr<GuiSkin> skin = std::make_shared<GuiSkin>();
  float grip = 0.5f;
  bool sound = true;
  void onGUI() override {
    GUI::setSkin(skin);
    GUI::box({160, 40, 320, 280}, "Settings");
    GUI::label({180, 80, 280, 30}, "50 Front");
    grip = GUI::horizontalSlider({180, 120, 280, 24}, grip, 0.25f, 1.0f);
    GUI::button({180, 170, 130, 40}, "Camera");
    sound = GUI::toggle({330, 170, 130, 40}, sound, "Sound");
    GUI::textField({180, 230, 280, 36}, "Zelvan", 20);
  }
};

TEST_F(ScreenshotTest, ImmediateModeControlsDrawInTheWindow) {
  camera->backgroundColor = {0, 0, 0, 1};
  GuiSystem::of(*device);
  auto* window = device->world().createObject("settings")->addComponent<SettingsWindow>();
  window->skin->box.background = {0, 0, 0.5f, 1};
  window->skin->button.background = {0.5f, 0, 0, 1};
  window->skin->button.hoverBackground = window->skin->button.activeBackground = {0.5f, 0, 0, 1};
  draw();
  const Bitmap& shot = draw();
  if (std::getenv("BRAKORA_KEEP_TEMP")) shot.savePng(dir / "settings.png");
  EXPECT_TRUE(near(shot.pixel(165, 300), 0, 0, 128)) << "box " << show(shot.pixel(165, 300));
  EXPECT_TRUE(near(shot.pixel(185, 205), 128, 0, 0)) << "button " << show(shot.pixel(185, 205));
  EXPECT_TRUE(near(shot.pixel(100, 100), 0, 0, 0)) << "outside the window";
  int titlePixels = 0, labelPixels = 0;
  for (int y = 40; y < 70; ++y)
    for (int x = 260; x < 380; ++x) titlePixels += shot.pixel(x, y)[0] > 150;
  for (int y = 80; y < 110; ++y)
    for (int x = 180; x < 300; ++x) labelPixels += shot.pixel(x, y)[0] > 150;
  EXPECT_GT(titlePixels, 40) << "the box's title";
  EXPECT_GT(labelPixels, 40) << "the label";
}

TEST_F(ScreenshotTest, TexturesAreUprightOnMeshesAndInTheGui) {
  // A 2 x 2 picture: red, green on top; blue, white below.
  Bitmap picture(2, 2);
  picture.setPixel(0, 0, {1, 0, 0, 1});
  picture.setPixel(1, 0, {0, 1, 0, 1});
  picture.setPixel(0, 1, {0, 0, 1, 1});
  picture.setPixel(1, 1, {1, 1, 1, 1});
  auto texture = std::make_shared<Texture>(picture, "quadrants");
  camera->backgroundColor = {0, 0, 0, 1};
  MeshRenderer* r = box({1, 1, 1, 1});  // its front face spans about ±78 pixels around the centre
  r->material->texture = texture;
  struct Quadrant {
    int dx, dy;  // pixels from the centre, y down
    int r, g, b;
  };
  const Quadrant quadrants[] = {{-39, -39, 255, 0, 0}, {39, -39, 0, 255, 0}, {-39, 39, 0, 0, 255}, {39, 39, 255, 255, 255}};
  const Bitmap& world = draw();
  for (const Quadrant& q : quadrants)
    EXPECT_TRUE(near(world.pixel(320 + q.dx, 180 + q.dy), q.r, q.g, q.b, 10))
        << "mesh at " << q.dx << "," << q.dy << ": " << show(world.pixel(320 + q.dx, 180 + q.dy));

  r->gameObject().setActive(false);
  GameObject* canvasObject = canvas();
  auto* panel = device->world().createObject("Picture", canvasObject);
  panel->addComponent<RectTransform>()->sizeDelta = {156, 156};
  panel->addComponent<Image>()->sprite = texture;
  const Bitmap& gui = draw();
  for (const Quadrant& q : quadrants)
    EXPECT_TRUE(near(gui.pixel(320 + q.dx, 180 + q.dy), q.r, q.g, q.b, 10))
        << "GUI at " << q.dx << "," << q.dy << ": " << show(gui.pixel(320 + q.dx, 180 + q.dy));
}

TEST_F(ScreenshotTest, ParticlesAndTrailsShowUp) {
  camera->backgroundColor = {0, 0, 0, 1};
  auto* smoke = device->world().createObject("smoke");
  smoke->transform().setPosition({-1.5f, -0.5f, 0});
  smoke->transform().setEulerAngles({-90, 0, 0});  // emitting upwards
  auto* p = smoke->addComponent<ParticleSystem>();
  p->rateOverTime = 60;
  p->material->color = {1, 1, 1, 1};
  auto* wheel = device->world().createObject("wheel");
  auto* trail = wheel->addComponent<TrailRenderer>();
  trail->time = 2;
  trail->startWidth = trail->endWidth = 0.4f;
  trail->material->color = {0, 1, 0, 1};
  for (int i = 0; i <= 30; ++i) {  // the wheel runs from x = 0.5 to 2.5 along y = 0
    wheel->transform().setPosition({0.5f + i / 15.0f, 0, 0});
    draw();
  }
  const Bitmap& shot = render->lastFrame();
  int smokePixels = 0, trailPixels = 0;
  for (int y = 0; y < 360; ++y)
    for (int x = 0; x < 640; ++x) {
      const auto px = shot.pixel(x, y);
      smokePixels += x < 320 && px[0] > 40 && px[0] == px[2];
      trailPixels += x > 320 && px[1] > 100 && px[0] < 40;
    }
  EXPECT_GT(smokePixels, 500) << "a plume on the left";
  EXPECT_GT(trailPixels, 2000) << "a green ribbon on the right";
  // Along the ribbon's middle row, and not far above it.
  EXPECT_GT(shot.pixel(470, 180)[1], 100) << show(shot.pixel(470, 180));
  EXPECT_LT(shot.pixel(470, 120)[1], 40) << show(shot.pixel(470, 120));
}

TEST_F(ScreenshotTest, TextInTheWorldReadsFromTheFront) {
  GuiSystem::of(*device);  // the font comes with the GUI
  camera->backgroundColor = {0, 0, 0, 1};
  auto* go = device->world().createObject("label");
  auto* text = go->addComponent<TextMesh>();
  text->text = "L";  // a letter whose stem is on the left and whose foot points right
  text->characterSize = 3;
  text->color = {1, 1, 1, 1};
  draw();
  draw();  // the font's texture is on the GPU from the GUI's first frame
  const Bitmap& shot = render->lastFrame();
  // Count lit pixels left and right of the letter's middle, in its upper part (the stem only).
  int left = 0, right = 0, lowRight = 0;
  for (int y = 100; y < 260; ++y)
    for (int x = 200; x < 440; ++x) {
      if (shot.pixel(x, y)[0] < 128) continue;
      (x < 320 ? left : right) += y < 200;
      lowRight += y >= 200 && x > 320;
    }
  EXPECT_GT(left + right, 0) << "the letter is drawn";
  EXPECT_GT(left, right) << "its stem on the left, not mirrored";
  EXPECT_GT(lowRight, 0) << "its foot to the right at the bottom";
}

namespace {
// The bounding boxes of the separate blots of lit pixels in a picture (8-connected), larger first.
struct Blot {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, pixels = 0;
  float centreX() const { return (x0 + x1) * 0.5f; }
};
std::vector<Blot> blots(const Bitmap& shot, int threshold = 128) {
  std::vector<char> seen(static_cast<size_t>(shot.width) * shot.height, 0);
  std::vector<Blot> out;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      if (seen[static_cast<size_t>(y) * shot.width + x] || shot.pixel(x, y)[0] < threshold) continue;
      Blot b;
      std::vector<std::pair<int, int>> stack{{x, y}};
      seen[static_cast<size_t>(y) * shot.width + x] = 1;
      while (!stack.empty()) {
        auto [px, py] = stack.back();
        stack.pop_back();
        b.x0 = std::min(b.x0, px), b.x1 = std::max(b.x1, px), b.y0 = std::min(b.y0, py), b.y1 = std::max(b.y1, py);
        ++b.pixels;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = px + dx, ny = py + dy;
            if (nx < 0 || ny < 0 || nx >= shot.width || ny >= shot.height) continue;
            char& s = seen[static_cast<size_t>(ny) * shot.width + nx];
            if (s || shot.pixel(nx, ny)[0] < threshold) continue;
            s = 1;
            stack.push_back({nx, ny});
          }
      }
      if (b.pixels > 20) out.push_back(b);  // specks of anti-aliasing are no blots
    }
  std::sort(out.begin(), out.end(), [](const Blot& a, const Blot& b) { return a.pixels > b.pixels; });
  return out;
}
}  // namespace

TEST_F(ScreenshotTest, AnArabicMarkIsDrawnOverItsOwnLetterInTheGuiAndInTheWorld) {
  // Dal with a damma, in display form (the mark after its letter): two blots, the letter and
  // its mark, with the mark above the letter and over its middle.
  const std::string dalWithDamma = "\uFEA9\u064F";
  camera->backgroundColor = {0, 0, 0, 1};
  GameObject* canvasObject = canvas();
  auto* label = device->world().createObject("Label", canvasObject);
  label->addComponent<RectTransform>()->sizeDelta = {400, 300};
  auto* guiText = label->addComponent<Text>();
  guiText->fontSize = 160;
  guiText->alignment = TextAnchor::MiddleCenter;
  guiText->color = {1, 1, 1, 1};
  auto* worldText = device->world().createObject("sign")->addComponent<TextMesh>();
  worldText->characterSize = 4;
  worldText->color = {1, 1, 1, 1};

  struct Case {
    const char* what;
    bool gui;
  };
  for (const Case c : {Case{"GUI", true}, Case{"3-D text", false}}) {
    SCOPED_TRACE(c.what);
    guiText->text = c.gui ? dalWithDamma : "";
    worldText->text = c.gui ? "" : dalWithDamma;
    draw();
    const Bitmap& shot = draw();
    if (std::getenv("BRAKORA_KEEP_TEMP")) shot.savePng(dir / (std::string(c.what) + " mark.png"));
    const std::vector<Blot> found = blots(shot);
    ASSERT_EQ(found.size(), 2u) << "the letter and its mark";
    const Blot& letter = found[0];
    const Blot& mark = found[1];
    EXPECT_LT(mark.y1, letter.y0) << "the mark above the letter";
    EXPECT_GE(mark.centreX(), letter.x0) << "over the letter, not beside it";
    EXPECT_LE(mark.centreX(), letter.x1) << "over the letter, not beside it";
  }
}

TEST_F(ScreenshotTest, TheSunCastsShadowsThatTheSwitchesTurnOffAndTheDrawDistanceHidesFarThings) {
  // Looking straight down at a lit white floor; a slab floats over it, the sun shines down at
  // 45 degrees towards +x, so the slab's shadow falls on the floor beside it (to the right).
  GameObject* floor = litFloorUnderTheSun();
  MeshRenderer* slab = box({1, 1, 1, 1}, true);
  slab->gameObject().transform().setPosition({1.5f, 1.5f, 0});
  slab->gameObject().transform().setLocalScale({3, 0.2f, 3});
  const Pixel open = [&] {
    draw();
    return render->lastFrame().pixel(150, 180);  // the floor left of the slab, in the sun
  }();
  struct Case {
    const char* what;
    bool shadows;
  };
  int darkWithShadows = 0, darkWithout = 0;
  for (const Case c : {Case{"shadows on", true}, Case{"shadows off", false}}) {
    SCOPED_TRACE(c.what);
    render->shadows = c.shadows;
    const Bitmap& shot = draw();
    if (std::getenv("BRAKORA_KEEP_TEMP")) shot.savePng(dir / (std::string(c.what) + ".png"));
    (c.shadows ? darkWithShadows : darkWithout) = darkPixels(shot, open);
  }
  EXPECT_GT(darkWithShadows, 800) << "a shadow on the floor beside the slab";
  EXPECT_LT(darkWithout, 50) << "no shadow with the switch off";

  // A draw distance shorter than the floor's distance hides it.
  render->drawDistance = 9;
  floor->transform().setPosition({0, 4, 0});
  const Bitmap& near = draw();
  EXPECT_TRUE(near.pixel(320, 180)[0] > 100) << "the floor within the distance";
  slab->setEnabled(false);
  floor->transform().setPosition({0, -40, 0});  // 52 m off: beyond the distance even to its edge
  EXPECT_TRUE(draw().pixel(320, 180)[0] < 20) << "the floor beyond the distance";
}

TEST_F(ScreenshotTest, PartsBelowTheSmallestCasterCastOnlyWhenTheyAlwaysCast) {
  // A board of 0.4 x 0.4 m over the floor: too small to cast by itself (a lamp or a mirror), but
  // a person's limb is as small and is marked to cast.
  litFloorUnderTheSun();
  MeshRenderer* board = box({1, 1, 1, 1}, true);
  board->gameObject().transform().setPosition({0, 1, 0});
  board->gameObject().transform().setLocalScale({0.4f, 0.05f, 0.4f});
  board->gameObject().setActive(false);
  draw();
  const Pixel open = render->lastFrame().pixel(320, 180);
  board->gameObject().setActive(true);
  EXPECT_LT(darkPixels(draw(), open), 10) << "a small part casts no shadow";
  board->alwaysCastsShadow = true;
  const int dark = darkPixels(draw(), open);
  EXPECT_GT(dark, 40) << "unless it always casts";
}

TEST_F(ScreenshotTest, KeptShadowsOfStillCastersFollowThemWhenTheyMoveOrGo) {
  // The slab of the shadow test held still long enough for its shadow to be kept, then moved to
  // the left, switched off, and last lifted out of the camera's view (its shadow still falls
  // into it). The shadow lies 1.5 m right of the slab (its height); 26 px a metre.
  Pixel open;
  MeshRenderer* slab = slabOverTheLitFloor(open);
  Transform& t = slab->gameObject().transform();
  // Dark pixels left and right of the middle.
  auto darkHalves = [&](const Bitmap& shot) {
    std::pair<int, int> n{0, 0};
    for (int y = 0; y < 360; ++y)
      for (int x = 0; x < 640; ++x)
        if (shot.pixel(x, y)[0] < open[0] - 60 && shot.pixel(x, y)[0] > 20) (x < 320 ? n.first : n.second)++;
    return n;
  };
  struct Case {
    const char* what;
    Vec3 slabAt;
    bool on;
    bool left, right;  ///< where a shadow lies
  };
  for (const Case& c : {Case{"right of the middle", {3, 1.5f, 0}, true, false, true},
                        Case{"moved to the left", {-6, 1.5f, 0}, true, true, false},
                        Case{"switched off", {-6, 1.5f, 0}, false, false, false},
                        Case{"above the camera's view, left", {-14, 10, 0}, true, true, false}}) {
    SCOPED_TRACE(c.what);
    t.setPosition(c.slabAt);
    slab->setEnabled(c.on);
    for (int frame = 0; frame < 45; ++frame) {  // the first frame after the change, and a kept one
      const auto [left, right] = darkHalves(draw());
      if (frame != 0 && frame != 44) continue;
      SCOPED_TRACE(frame);
      if (c.left) EXPECT_GT(left, 800);
      else EXPECT_LT(left, 50);
      if (c.right) EXPECT_GT(right, 800);
      else EXPECT_LT(right, 50);
    }
  }
}

TEST_F(ScreenshotTest, AKeptShadowFollowsACasterCreepingByLessThanAShadowTexelEachFrame) {
  // A car rolling to a stop moves a few millimetres a frame: no single step counts as a move, but
  // the steps add up, and its shadow must not stay where it was kept. The slab creeps 1.2 m to the
  // left (31 px at 26 px a metre) by 8 mm a frame.
  Pixel open;
  Transform& t = slabOverTheLitFloor(open)->gameObject().transform();
  // The mean column of the shadow's pixels (the dark ones of the upper half).
  auto shadowColumn = [&](const Bitmap& shot) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < 180; ++y)
      for (int x = 0; x < 640; ++x)
        if (shot.pixel(x, y)[0] < open[0] - 60 && shot.pixel(x, y)[0] > 20) sum += x, ++n;
    return n > 800 ? sum / n : -1.0;
  };
  t.setPosition({3, 1.5f, 0});
  for (int frame = 0; frame < 40; ++frame) draw();  // kept by now
  const double before = shadowColumn(draw());
  ASSERT_GT(before, 0) << "no shadow";
  for (int frame = 0; frame < 150; ++frame) {
    t.setPosition(t.position() - Vec3(0.008f, 0, 0));
    draw();
  }
  for (int frame = 0; frame < 40; ++frame) draw();
  EXPECT_NEAR(before - shadowColumn(draw()), 31, 6);
}

TEST_F(ScreenshotTest, MotionBlurLeavesAFaintTrailOfWhatMovedAndOffLeavesNone) {
  // A white box jumps from the left of the picture to the right; with blur on, the place it
  // left still shows it faintly, fading frame by frame; the GUI on top stays sharp.
  camera->backgroundColor = {0, 0, 0, 1};
  MeshRenderer* b = box({1, 1, 1, 1});
  auto place = [&](float x) { b->transform().setPosition({x, 0, 0}); };
  for (const bool blur : {true, false}) {
    SCOPED_TRACE(blur ? "blur on" : "blur off");
    render->motionBlur = blur;
    place(-2.5f);
    for (int i = 0; i < 10; ++i) draw();  // the box stands still: its picture is steady
    EXPECT_GT(draw().pixel(170, 180)[0], 240) << "the box on the left";
    place(2.5f);
    const int after = draw().pixel(170, 180)[0];
    const int later = (draw(), draw(), draw().pixel(170, 180)[0]);
    if (blur) {
      EXPECT_GT(after, 60) << "a trail where the box was";
      EXPECT_LT(after, 200);
      EXPECT_LT(later, after) << "fading";
    } else {
      EXPECT_LT(after, 10) << "nothing left behind";
    }
    EXPECT_GT(render->lastFrame().pixel(470, 180)[0], 150) << "the box on the right";
  }
}
