// A collider told to ignore another passes through it; any other pair still collides.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"
#include "support/DeviceFixture.h"
#include "support/TownHarness.h"

class IgnoreColliderTest : public ::testing::Test, public testsupport::DeviceFixture {
 protected:
  IgnoreColliderTest() {
    townsupport::registerTownComponents();
    engine::Physics::of(*device);
    device->scenes().build(nlohmann::json::parse(
        R"({"name": "Floor", "position": [0, -0.5, 0], "scale": [20, 1, 20], "components": [{"type": "BoxCollider"}]})"));
  }
  // A box dropped from 2 m, ignoring the collider named `ignoring` (none: ""); its height after 2 s.
  float dropBox(const std::string& ignoring) {
    nlohmann::json box = nlohmann::json::parse(
        R"({"name": "Crate", "components": [{"type": "Rigidbody", "mass": 10}, {"type": "BoxCollider"}]})");
    box["position"] = {-6 + 4 * drops++, 2, 0};  // apart from the crates dropped before
    if (!ignoring.empty()) box["components"].push_back({{"type", "IgnoreCollider"}, {"otherCollider", ignoring}});
    engine::GameObject* crate = device->scenes().build(box);
    device->run(2);
    return crate->transform().position().y;
  }
  int drops = 0;
};

TEST_F(IgnoreColliderTest, TheIgnoredPairPassesThroughAndOthersStillCollide) {
  EXPECT_NEAR(dropBox(""), 0.5f, 0.05f) << "rests on the floor";
  EXPECT_LT(dropBox("Floor"), -5) << "falls through the floor it ignores";
  EXPECT_NEAR(dropBox("NoSuchThing"), 0.5f, 0.05f) << "an unknown other collider changes nothing";
}
