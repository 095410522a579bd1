// A moving scene object's pose stream: the copies on other phones stand exactly where the owner's
// object stands, in position and rotation.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "platform/realtime/NetworkView.h"
#include "support/TownHarness.h"

// These are bare phones without a town, so the component types are registered by hand. Both phones
// need the Barrier template, because the copy is built on bob's own device.
TEST(ZelvanNetworkObjectInteractionTest, CopiesTakeTheOwnersPoseWithoutSmoothing) {
  townsupport::registerTownComponents();
  realtimetest::RoomsHarness h;
  auto& alice = h.addPhone("alice");
  auto& bob = h.addPhone("bob");
  for (auto* p : {&alice, &bob})
    p->device->scenes().registerTemplate("Barrier", nlohmann::json::parse(R"({"name": "Barrier",
        "components": [{"type": "NetworkView"}, {"type": "ZelvanNetworkObjectInteraction"}]})"));
  h.createRoom(alice, "Gate");
  h.joinRoom(bob, "Gate");
  engine::GameObject* own = alice.rt().instantiate("Barrier", {10, 0, 5}, engine::identityQuat());
  ASSERT_TRUE(h.until([&] { return bob.device->world().find("Barrier") != nullptr; }));
  engine::GameObject* copy = bob.device->world().find("Barrier");

  const engine::Vec3 to{12.5f, 1.25f, -3};
  const engine::Quat turned = engine::fromEuler({0, 90, 0});
  own->transform().setPositionAndRotation(to, turned);
  // Exact equality is deliberate: a smoothed copy would pass through positions in between. The
  // target differs from the spawn point (10, 0, 5), so a match proves that an update arrived.
  ASSERT_TRUE(h.until([&] { return copy->transform().position() == to; }));
  const engine::Quat q = copy->transform().rotation();
  // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1; abs
  // accepts both.
  EXPECT_NEAR(std::abs(glm::dot(q, turned)), 1.0f, 1e-5f);
}
