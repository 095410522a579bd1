/*
 * Places boxes and spheres at known coordinates and asks the physics world about them with
 * raycast, raycastAll and overlapSphere, then compares names, distances and order with values
 * worked out by hand. Most tests run no step, because a new collider can be queried at once. A
 * collider that has been moved needs syncTransforms or a step first. Box distances are measured to
 * the near face, so a unit box centred at 5 is met at 4.5.
 */
#include "PhysicsFixture.h"

namespace physicstest {
namespace {

using engine::QueryFilter;
using engine::QueryTriggers;
using engine::Vec3;

// Keeps the order of the input, so comparing the result with a list checks the order of a query as
// well as its content.
std::vector<std::string> names(const std::vector<engine::Collider*>& colliders) {
  std::vector<std::string> out;
  for (auto* c : colliders) out.push_back(c->gameObject().name());
  return out;
}

class QueryTest : public PhysicsFixture {
 protected:
  // Along +z from the origin: a trigger at 2, a box at 5 on layer 0, a box at 10 on layer 3.
  void lineOfBoxes() {
    // Unit boxes put the near faces at z = 1.5, 4.5 and 9.5, the distances the ray tests expect.
    box("Trigger", {0, 0, 2}, {1, 1, 1})->setIsTrigger(true);
    box("Near", {0, 0, 5}, {1, 1, 1});
    box("Far", {0, 0, 10}, {1, 1, 1})->gameObject().setLayer(3);
  }
};

// The order must not depend on distance: Fourth lies nearest to the centre yet is listed last.
// FarAway begins at x = 9.5, well outside the radius of 3.
TEST_F(QueryTest, OverlapSphereListsCollidersInCreationOrder) {
  // Made in this order, placed in another, and one of them in and out of the world.
  sphere("First", {2, 0, 0}, 0.5f);
  box("Second", {-1, 0, 1}, {1, 1, 1});
  engine::SphereCollider* third = sphere("Third", {0, 0, -2.5f}, 0.5f);
  box("Fourth", {0, 1, 0}, {0.2f, 0.2f, 0.2f});
  box("FarAway", {10, 0, 0}, {1, 1, 1});
  const std::vector<std::string> expected{"First", "Second", "Third", "Fourth"};
  EXPECT_EQ(names(physics.overlapSphere({0, 0, 0}, 3)), expected);
  // Leaving and re-entering the world must not move Third to the end of the list. Its place comes
  // from its creation, not from its latest entry.
  third->setEnabled(false);
  third->setEnabled(true);
  steps(5);
  EXPECT_EQ(names(physics.overlapSphere({0, 0, 0}, 3)), expected);
}

TEST_F(QueryTest, OverlapSphereFiltersByLayerTriggerAndBody) {
  box("Ground", {0, -0.5f, 0}, {10, 1, 10});
  engine::BoxCollider* zone = box("Zone", {1, 0.5f, 0}, {1, 1, 1});
  zone->setIsTrigger(true);
  box("Hidden", {-1, 0.5f, 0}, {1, 1, 1})->gameObject().setLayer(5);
  engine::GameObject* car = object("Car", {0, 0.5f, 1});
  auto* carBody = car->addComponent<engine::Rigidbody>();
  carBody->setIsKinematic(true);
  // Hull and Roof carry no body of their own. They belong to the Rigidbody on their parent, so
  // passing carBody in the filter drops both.
  box("Hull", {0, 0.5f, 1}, {1, 1, 1}, car);
  box("Roof", {0, 1.2f, 1}, {1, 0.2f, 1}, car);
  box("Distant", {0, 0.5f, 4.1f}, {1, 1, 1});  // its near face is 3.6 m away

  struct Case {
    const char* name;
    QueryFilter filter;
    std::vector<std::string> expected;
  };
  // A filter holds the layer mask, the trigger rule and a body to leave out. Each row after the
  // first changes one of them, and the names stay in creation order whatever is removed.
  const Case cases[] = {
      {"everything", {}, {"Ground", "Zone", "Hidden", "Hull", "Roof"}},
      {"without triggers", {engine::kAllLayers, QueryTriggers::Ignore, nullptr}, {"Ground", "Hidden", "Hull", "Roof"}},
      {"without layer 5", {~engine::layerBit(5), QueryTriggers::Include, nullptr}, {"Ground", "Zone", "Hull", "Roof"}},
      {"only layer 5", {engine::layerBit(5), QueryTriggers::Include, nullptr}, {"Hidden"}},
      {"without the car", {engine::kAllLayers, QueryTriggers::Include, carBody}, {"Ground", "Zone", "Hidden"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(names(physics.overlapSphere({0, 0.5f, 0}, 3, c.filter)), c.expected);
  }
}

TEST_F(QueryTest, OverlapSphereFindsWhatTouchesItAndNotWhatIsNear) {
  box("Touching", {2.5f, 0, 0}, {1, 1, 1});  // near face at x = 2.0
  box("Near", {0, 0, 2.52f}, {1, 1, 1});     // near face 2 cm beyond the sphere
  EXPECT_EQ(names(physics.overlapSphere({0, 0, 0}, 2.0f)), std::vector<std::string>{"Touching"});
  // A negative radius gives an empty list rather than an error.
  EXPECT_TRUE(physics.overlapSphere({0, 0, 0}, -1).empty());
}

TEST_F(QueryTest, RaycastHitsTheFirstColliderTheFilterLets) {
  lineOfBoxes();
  struct Case {
    const char* name;
    Vec3 direction;
    float maxDistance;
    uint32_t mask;
    QueryTriggers triggers;
    const char* expected;  // null: a miss
    float distance;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const uint32_t all = engine::kAllLayers;
  // Directions are normalised before use: with {0, 0, 7} the distance is still 4.5 m, not 4.5 / 7.
  // The lengths 4.4 and 4.6 lie on either side of Near's face at 4.5. A zero direction is a miss
  // even with an infinite length.
  const Case cases[] = {
      {"triggers count by default", {0, 0, 1}, inf, all, QueryTriggers::Include, "Trigger", 1.5f},
      {"past the trigger", {0, 0, 1}, inf, all, QueryTriggers::Ignore, "Near", 4.5f},
      {"direction need not be unit", {0, 0, 7}, inf, all, QueryTriggers::Ignore, "Near", 4.5f},
      {"past layer 0", {0, 0, 1}, inf, engine::layerBit(3), QueryTriggers::Ignore, "Far", 9.5f},
      {"too short", {0, 0, 1}, 4.4f, all, QueryTriggers::Ignore, nullptr, 0},
      {"just long enough", {0, 0, 1}, 4.6f, all, QueryTriggers::Ignore, "Near", 4.5f},
      {"the other way", {0, 0, -1}, inf, all, QueryTriggers::Include, nullptr, 0},
      {"no direction", {0, 0, 0}, inf, all, QueryTriggers::Include, nullptr, 0},
      {"layer with nothing", {0, 0, 1}, inf, engine::layerBit(7), QueryTriggers::Include, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto hit = physics.raycast({0, 0, 0}, c.direction, c.maxDistance, c.mask, c.triggers);
    // Misses are settled here, since the lines below read the hit.
    if (!c.expected) {
      EXPECT_FALSE(hit.has_value());
      continue;
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->gameObject().name(), c.expected);
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
    // The ray starts at the origin and runs along z, so the z of the point equals the distance.
    // The normal points back towards the ray.
    EXPECT_NEAR(hit->point.z, c.distance, 1e-3f);
    EXPECT_NEAR(hit->normal.z, -1.0f, 1e-4f);
  }
}

TEST_F(QueryTest, RaycastAllListsEveryHitNearestFirst) {
  lineOfBoxes();
  auto hits = physics.raycastAll({0, 0, 0}, {0, 0, 1});
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].gameObject().name(), "Trigger");
  EXPECT_EQ(hits[1].gameObject().name(), "Near");
  EXPECT_EQ(hits[2].gameObject().name(), "Far");
  EXPECT_NEAR(hits[2].distance, 9.5f, 1e-3f);
  // Six metres reach Near at 4.5 but not Far at 9.5, and Trigger is filtered out, which leaves one
  // hit.
  EXPECT_EQ(physics.raycastAll({0, 0, 0}, {0, 0, 1}, 6, {engine::kAllLayers, QueryTriggers::Ignore, nullptr}).size(), 1u);
}

TEST_F(QueryTest, RayStartingInsideAColliderHitsWhatLiesBeyond) {
  lineOfBoxes();
  // The origin is the centre of Near, which is not reported from the inside.
  auto hit = physics.raycast({0, 0, 5}, {0, 0, 1}, 100, engine::kAllLayers, QueryTriggers::Ignore);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->gameObject().name(), "Far");
}

TEST_F(QueryTest, RaycastFindsTheChildColliderOfABodyAndSkipsAnIgnoredBody) {
  floor();
  engine::GameObject* car = object("Car", {0, 1, 0});
  auto* body = car->addComponent<engine::Rigidbody>();
  box("Hull", {0, 1, 0}, {2, 0.5f, 4}, car);
  // Positions are world coordinates even with a parent: the top of the cabin is at 1.5 + 0.25 =
  // 1.75, so a ray from y = 5 travels 3.25 m.
  box("Cabin", {0, 1.5f, -0.5f}, {2, 0.5f, 2}, car);
  auto hit = physics.raycast({0, 5, -0.5f}, {0, -1, 0});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->gameObject().name(), "Cabin");
  EXPECT_EQ(hit->rigidbody(), body);
  EXPECT_NEAR(hit->distance, 3.25f, 1e-3f);
  // A wheel's ray from inside its own car down to the road.
  auto road = physics.raycast({1, 1, 1.5f}, {0, -1, 0}, 5, {engine::kAllLayers, QueryTriggers::Ignore, body});
  // The ray starts on the hull's side face at x = 1. Leaving out the body makes the floor at y = 0
  // the first hit, 1 m down. The floor is static, so its hit has no rigidbody.
  ASSERT_TRUE(road.has_value());
  EXPECT_EQ(road->gameObject().name(), "Floor");
  EXPECT_EQ(road->rigidbody(), nullptr);
  EXPECT_NEAR(road->distance, 1.0f, 1e-3f);
}

TEST_F(QueryTest, QueriesSeeNewCollidersAtOnceAndMovedOnesAfterASync) {
  engine::BoxCollider* crate = box("Crate", {0, 0, 5}, {1, 1, 1});
  EXPECT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}).has_value());  // no step needed
  crate->transform().setPosition({0, 0, 8});
  // Until a sync the query still answers for the old place, z = 5. Code that moves an object and
  // queries it in the same step has to call syncTransforms in between.
  EXPECT_NEAR(physics.raycast({0, 0, 0}, {0, 0, 1})->distance, 4.5f, 1e-3f);  // not taken yet
  physics.syncTransforms();
  EXPECT_NEAR(physics.raycast({0, 0, 0}, {0, 0, 1})->distance, 7.5f, 1e-3f);
  crate->transform().setPosition({0, 0, 3});
  steps(1);  // every step takes moved objects
  EXPECT_NEAR(physics.raycast({0, 0, 0}, {0, 0, 1})->distance, 2.5f, 1e-3f);
  // Disabling acts at once, without a sync or a step.
  crate->setEnabled(false);
  EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 1}).has_value());
}

// A collider follows every way its world pose can change: through any ancestor, by a local or a
// world write, by a turn, and when it is moved to another parent.
TEST_F(QueryTest, ACollidersWorldPoseFollowsItsAncestorsEveryStep) {
  engine::GameObject* shop = object("Shop", {0, 0, 0});
  engine::GameObject* counter = object("Counter", {0, 0, 0}, shop);
  box("Till", {0, 0, 5}, {1, 1, 1}, counter);
  // The step comes before the ray because it is what carries the changed poses into the physics
  // world. A miss is returned as -1, which no real distance can equal.
  auto distance = [&] {
    steps(1);
    auto hit = physics.raycast({0, 0, 0}, {0, 0, 1});
    return hit ? hit->distance : -1.0f;
  };
  EXPECT_NEAR(distance(), 4.5f, 1e-3f);
  shop->transform().setLocalPosition({0, 0, 2});
  EXPECT_NEAR(distance(), 6.5f, 1e-3f);
  // The shop stands at z = 2, so this write gives the counter a local z of 2. The till keeps its
  // local 5 and ends at 9, with its face at 8.5.
  counter->transform().setPosition({0, 0, 4});  // world write on the middle object
  EXPECT_NEAR(distance(), 8.5f, 1e-3f);
  // The turn is about the shop at z = 2: the till was 7 m ahead of it and is now 7 m behind, at z
  // = -5.
  shop->transform().setLocalEulerAngles({0, 180, 0});  // the till now lies behind the origin
  EXPECT_EQ(distance(), -1.0f);
  shop->transform().rotate({0, 180, 0});
  EXPECT_NEAR(distance(), 8.5f, 1e-3f);
  engine::GameObject* stall = object("Stall", {0, 0, -3});
  counter->setParent(stall, false);  // keeps its local pose (z 2) under the new parent
  // The counter lands at -3 + 2 = -1 and the till at 4, so its face is at 3.5.
  EXPECT_NEAR(distance(), 3.5f, 1e-3f);
}

}  // namespace
}  // namespace physicstest
