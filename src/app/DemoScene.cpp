/*
 * Fills the device's world with a small fixed scene: a camera, a light, a checked ground with a
 * few coloured solids, a sign in the world and a GUI panel with two lines of text.
 * buildDemoScene() does it in one pass, using shape() for the solids and line() for the panel
 * texts. Both helpers answer what they made, so the caller can add to it, as with the ground's
 * texture and the red box's Spinner. Nothing already in the world is removed.
 */
#include "app/DemoScene.h"


#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextMesh.h"
#include "engine/render/Texture.h"
#include "platform/text/ArabicShaper.h"

namespace app {

namespace {

// Turns its object about the vertical axis.
class Spinner : public engine::Component {
  ENGINE_COMPONENT(Spinner)
 public:
  float degreesPerSecond = 30;
  // Scaled by the frame time, so the speed does not depend on the frame rate: at 30 degrees per
  // second a full turn takes 12 seconds.
  void update() override { transform().rotate({0, degreesPerSecond * device().time().deltaTime(), 0}); }
};

// The position is the object's origin, so the caller has to raise a solid for it to stand on the
// ground.
engine::GameObject* shape(engine::World& world, const char* name, const char* mesh, engine::Vec3 at,
                          engine::Vec3 scale, engine::Color color) {
  auto* go = world.createObject(name);
  go->transform().setLocalPosition(at);
  go->transform().setLocalScale(scale);
  auto* r = go->addComponent<engine::MeshRenderer>();
  r->mesh = engine::Mesh::primitive(mesh);
  r->material->color = color;
  return go;
}

engine::Text* line(engine::GameObject* panel, const char* name, const std::string& text, float y, bool bold) {
  auto* go = panel->world().createObject(name, panel);
  auto* rt = go->addComponent<engine::RectTransform>();
  // Anchored to both top corners of the panel, so the width follows it: -40 on a 760 wide panel
  // leaves 720. With the pivot on the top edge, y is the line's top and goes negative downwards.
  rt->anchorMin = {0, 1};
  rt->anchorMax = {1, 1};
  rt->pivot = {0.5f, 1};
  rt->sizeDelta = {-40, 48};
  rt->anchoredPosition = {0, y};
  auto* t = go->addComponent<engine::Text>();
  t->text = text;
  t->fontSize = 34;
  t->bold = bold;
  t->alignment = engine::TextAnchor::MiddleCenter;
  return t;
}

}  // namespace

void buildDemoScene(engine::Device& device) {
  using engine::Color;
  engine::World& world = device.world();

  auto* camera = world.createObject("Main Camera");
  camera->setTag("MainCamera");
  camera->transform().setPosition({0, 5, -11});
  // Must follow setPosition(), since the direction is worked out from where the camera stands.
  camera->transform().lookAt({0, 0.8f, 0});
  camera->addComponent<engine::Camera>()->backgroundColor = Color::rgb(120, 170, 220);

  auto* sun = world.createObject("Directional light");
  sun->transform().setEulerAngles({50, 30, 0});
  sun->addComponent<engine::Light>()->color = Color::rgb(255, 244, 224);

  // A checked ground, so distance and the tilt of the view read at a glance.
  engine::Bitmap checks(256, 256);
  // Squares of 32 pixels, eight to a side. Pixel (40, 10) gives 1 + 0, which is odd, so it takes
  // the first, lighter colour.
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      checks.setPixel(x, y, ((x / 32 + y / 32) % 2) ? Color::rgb(104, 122, 100) : Color::rgb(88, 104, 86));
  shape(world, "Ground", "plane", {0, 0, 0}, {3, 1, 3}, Color::rgb(255, 255, 255))
      ->getComponent<engine::MeshRenderer>()
      ->material->texture = std::make_shared<engine::Texture>(std::move(checks), "ground");
  // For the boxes and the ball, y is half the height scale, which rests a centred unit mesh on the
  // ground: 1.5 gives 0.75.
  shape(world, "Red box", "box", {-3, 0.75f, 1}, {1.5f, 1.5f, 1.5f}, Color::rgb(210, 60, 50))
      ->addComponent<Spinner>();
  shape(world, "Yellow box", "box", {0, 0.5f, 2.5f}, {3, 1, 1}, Color::rgb(235, 190, 40));
  shape(world, "Blue box", "box", {3, 1, 0.5f}, {1, 2, 1}, Color::rgb(50, 100, 210));
  // Here y equals the full height scale, which suits a cylinder two units tall.
  shape(world, "Pillar", "cylinder", {-1.2f, 0.6f, -1.5f}, {0.6f, 0.6f, 0.6f}, Color::rgb(230, 230, 235));
  shape(world, "Ball", "sphere", {1.4f, 0.5f, -1.8f}, {1, 1, 1}, Color::rgb(60, 180, 90));

  auto* sign = world.createObject("Sign");
  // Straight above the yellow box, with the same x and z.
  sign->transform().setPosition({0, 2.6f, 2.5f});
  auto* signText = sign->addComponent<engine::TextMesh>();
  signText->text = "Brakora";
  signText->characterSize = 0.8f;
  signText->color = Color::rgb(255, 255, 255);
  signText->bold = true;

  // The GUI panel, on a 1280 x 720 reference screen, across the top.
  auto* canvas = world.createObject("Canvas");
  canvas->addComponent<engine::RectTransform>();
  canvas->addComponent<engine::Canvas>();
  auto* panel = world.createObject("Panel", canvas);
  auto* rt = panel->addComponent<engine::RectTransform>();
  // Both anchors are one point, so sizeDelta is the panel's real size rather than a difference
  // from its parent's.
  rt->anchorMin = rt->anchorMax = {0.5f, 1};
  rt->pivot = {0.5f, 1};
  rt->sizeDelta = {760, 140};
  rt->anchoredPosition = {0, -24};
  panel->addComponent<engine::CanvasGroup>();
  panel->addComponent<engine::Image>()->color = {0.05f, 0.06f, 0.1f, 0.78f};
  // The lines are 48 high, so this one spans 14 to 62 below the panel's top and the next 74 to
  // 122, inside its 140. A further line needs a taller panel.
  line(panel, "English", "Welcome to Brakora", -14, false);
  // The GUI draws text as given, so the Arabic line goes through the shaper first.
  line(panel, "Arabic", platform::text::ArabicShaper::fix("\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645"), -74, true);
}

}  // namespace app
