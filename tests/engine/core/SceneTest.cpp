// Scenes and templates from descriptions, persistent objects, and two roots switched on and off.
#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "support/DeviceFixture.h"

namespace {

using engine::Component;
using engine::GameObject;

// Reads one setting and notes the order of its awake calls across a whole built tree.
struct Marker : Component {
  ENGINE_COMPONENT(Marker)
  std::string label;
  int awakeOrder = -1;
  bool sawSibling = false;
  // One counter is shared by all markers of the process, so SetUp sets it back to 0 before each
  // test.
  static inline int counter = 0;
  // at() throws when "label" is missing. The second bad description below relies on that to get an
  // error from inside a child's settings.
  void configure(const nlohmann::json& j) override { label = j.at("label").get<std::string>(); }
  void awake() override {
    awakeOrder = counter++;
    // Every component of the tree exists when the first awake runs.
    sawSibling = gameObject().root()->findInDescendants("leaf") != nullptr;
  }
};

class SceneTest : public ::testing::Test, public testsupport::DeviceFixture {
 protected:
  void SetUp() override {
    // A description names its components by type string, so Marker has to be registered before a
    // test builds one.
    engine::ComponentTypes::add<Marker>();
    Marker::counter = 0;
  }
};

TEST_F(SceneTest, TemplatesBuildWholeTreesAndAwakeRunsAfterTheTreeExists) {
  device->scenes().registerTemplate("Car", nlohmann::json::parse(R"({
    "name": "Car", "tag": "iamacar",
    "components": [{"type": "Marker", "label": "body"}],
    "children": [
      {"name": "Seats", "children": [{"name": "leaf", "position": [0, 1, 2],
        "components": [{"type": "Marker", "label": "seat"}]}]},
      {"name": "Lights", "active": false}
    ]})"));
  GameObject* car = device->scenes().instantiate("Car", {5, 0, 0}, engine::fromEuler({0, 90, 0}));
  EXPECT_EQ(car->tag(), "iamacar");
  EXPECT_TRUE(car->activeInHierarchy());
  // find on an object takes a path and reaches switched-off children too, unlike world().find in
  // the last test.
  EXPECT_FALSE(car->find("Lights")->activeSelf());
  auto* seat = car->find("Seats/leaf")->getComponent<Marker>();
  ASSERT_NE(seat, nullptr);
  EXPECT_EQ(seat->label, "seat");
  EXPECT_TRUE(seat->sawSibling);
  // The body marker sits on the root, above the leaf in the tree, so this would fail if awake ran
  // while the tree was still being built.
  EXPECT_TRUE(car->getComponent<Marker>()->sawSibling);
  // The leaf is at (0, 1, 2) inside the car. A turn of 90 degrees about y carries its z of 2 onto
  // x, and the car stands at x = 5, so 5 + 2 = 7.
  EXPECT_NEAR(car->find("Seats/leaf")->transform().position().x, 7, 1e-4);
}

TEST_F(SceneTest, BadDescriptionsAreClearErrorsAndLeaveNothingBehind) {
  struct Row {
    const char* description;
    const char* expected;
  };
  // The second row names Marker without its label, and the expected text is the path of objects
  // down to the failing settings.
  const Row rows[] = {
      {R"({"name": "X", "components": [{"type": "NoSuchThing"}]})", "unknown component type 'NoSuchThing'"},
      {R"({"name": "X", "children": [{"name": "Y", "components": [{"type": "Marker"}]}]})", "X > Y > settings of Marker"},
      {R"({"name": "X", "position": [1, 2]})", "three numbers"},
      {R"({"template": "Missing"})", "no template named 'Missing'"},
  };
  for (const auto& row : rows) {
    const size_t before = world().objectCount();
    try {
      device->scenes().build(nlohmann::json::parse(row.description));
      // This records a failure without leaving the test, so the remaining rows still run.
      ADD_FAILURE() << "no error for " << row.description;
    } catch (const engine::SceneError& e) {
      EXPECT_NE(std::string(e.what()).find(row.expected), std::string::npos) << e.what();
    }
    // The count is compared after a whole frame, so it describes the world once that frame has
    // done its work.
    device->step(0.02f);
    EXPECT_EQ(world().objectCount(), before);
  }
}

TEST_F(SceneTest, LoadingASceneKeepsOnlyPersistentObjectsAndRootsSwitch) {
  GameObject* keep = world().createObject("KeepAlive");
  keep->dontDestroyOnLoad();
  world().createObject("Temporary");
  // Registering only stores the builder under its name. Menu and Town do not exist until the scene
  // is loaded.
  device->scenes().registerScene("Main", [](engine::Device& d) {
    auto& w = d.world();
    w.createObject("Menu");
    w.createObject("Town")->setActive(false);
  });
  device->scenes().loadScene("Main");
  device->step(0.02f);
  EXPECT_NE(world().find("KeepAlive"), nullptr);
  EXPECT_EQ(world().find("Temporary"), nullptr);
  // A fatal check, because menu is dereferenced further down.
  ASSERT_NE(world().find("Menu"), nullptr);
  EXPECT_EQ(world().find("Town"), nullptr) << "find sees active objects only";

  // The two roots: one on, one off.
  GameObject* menu = world().find("Menu");
  GameObject* town = nullptr;
  // Town is switched off, so it has to be picked out of the list of roots, which holds inactive
  // objects as well.
  for (GameObject* r : world().roots())
    if (r->name() == "Town") town = r;
  ASSERT_NE(town, nullptr);
  menu->setActive(false);
  town->setActive(true);
  EXPECT_EQ(world().find("Menu"), nullptr);
  EXPECT_EQ(world().find("Town"), town);

  // An unknown name does not throw here. The failure arrives with the next frame, as isDone
  // together with a text in error.
  auto load = device->scenes().loadSceneAsync("Nowhere");
  EXPECT_FALSE(load->isDone);
  engine::LogCapture capture(device->log());
  device->step(0.02f);
  EXPECT_TRUE(load->isDone);
  EXPECT_NE(load->error.find("no scene named 'Nowhere'"), std::string::npos);
}

}  // namespace
