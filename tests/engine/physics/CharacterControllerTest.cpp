/*
 * Drives a capsule character through small scenes and checks where it ends up, what it reports
 * touching and whether it counts as grounded. A test builds static boxes with the fixture's
 * helpers, places a capsule with avatar() and moves it with walk(), which steps the device and
 * then calls simpleMove once per frame. Gravity takes effect through those simpleMove calls, so
 * even standing still needs a walk at zero speed. Most expected positions include skinWidth, the
 * gap the controller keeps between its capsule and a surface.
 */
#include <cmath>
#include <set>

#include "PhysicsFixture.h"

namespace physicstest {
namespace {

using engine::CharacterController;
using engine::Vec3;

class CharacterControllerTest : public PhysicsFixture {
 protected:
  // An avatar-sized capsule (1.8 m tall, 0.3 m radius) with its feet at `feet`.
  CharacterController* avatar(const Vec3& feet) {
    engine::GameObject* go = object("Avatar", feet);
    go->setTag("character");
    auto* cc = go->addComponent<CharacterController>();
    cc->setHeight(1.8f);
    cc->setRadius(0.3f);
    // Half the height of 1.8 puts the capsule's bottom at the object's origin, which is why feet()
    // can read the transform's y directly.
    cc->setCenter({0, 0.9f, 0});
    return cc;
  }
  // Frames of 1/60 s with one simpleMove each, as the avatar's per-frame code does.
  void walk(CharacterController* cc, const Vec3& speed, float seconds) {
    // Adding 0.5 rounds to the nearest frame count, so a product that lands just below a whole
    // number doesn't lose a frame: 0.5 s gives int(30.5) = 30.
    for (int i = 0; i < int(seconds * 60 + 0.5f); ++i) {
      device.step(1.0f / 60);
      cc->simpleMove(speed);
    }
  }
  float feet(CharacterController* cc) { return cc->transform().position().y; }
};

TEST_F(CharacterControllerTest, StandsOnTheFloorWithoutSinking) {
  floor();
  CharacterController* cc = avatar({0, 0.01f, 0});
  float lowest = 1e9f;
  for (int i = 0; i < 600; ++i) {  // 10 s standing still
    device.step(1.0f / 60);
    cc->simpleMove({0, 0, 0});
    // The minimum over all frames catches a brief dip into the floor that the final position would
    // hide.
    lowest = std::min(lowest, feet(cc));
    ASSERT_TRUE(cc->isGrounded()) << "frame " << i;
  }
  EXPECT_GE(lowest, 0.0f);
  EXPECT_LE(feet(cc), cc->skinWidth() + 1e-3f);
  EXPECT_NEAR(glm::length(cc->velocity()), 0.0f, 0.01f);
}

TEST_F(CharacterControllerTest, FallsOntoAThinFloorFromHighUpAndStands) {
  box("Plank", {0, -0.05f, 0}, {10, 0.1f, 10});
  CharacterController* cc = avatar({0, 40, 0});
  // Half a second of falling reaches about 4.9 m/s after 1.2 m, so the capsule is still far above
  // the plank.
  walk(cc, {0, 0, 0}, 0.5f);
  EXPECT_FALSE(cc->isGrounded());
  EXPECT_LT(cc->velocity().y, -3.0f);
  // The plank is 0.1 m thick, less than one frame's travel, so testing just the end position of
  // each move could skip it. The fall takes about 2.9 s, well inside the 4.5 s walked in all.
  walk(cc, {0, 0, 0}, 4);  // lands at ~28 m/s, 0.47 m per frame
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_NEAR(feet(cc), cc->skinWidth(), 2e-3f);
  EXPECT_EQ(cc->lastHit().collider.get()->gameObject().name(), "Plank");
}

TEST_F(CharacterControllerTest, SlidesAlongAWall) {
  floor();
  box("Wall", {2.5f, 1, 0}, {1, 2, 20});  // its face is at x = 2
  CharacterController* cc = avatar({0, 0, 0});
  // Gets to about x = 1, short of the wall, which the 0.3 m radius meets at x = 1.7. The callback
  // set next therefore sees the wall's first touch.
  walk(cc, {2, 0, 2}, 0.5f);
  std::set<std::string> touched;
  cc->onControllerColliderHit = [&](const engine::ControllerColliderHit& hit) { touched.insert(hit.collider->gameObject().name()); };
  walk(cc, {2, 0, 2}, 1.5f);  // diagonally into the wall
  const Vec3 p = cc->transform().position();
  EXPECT_NEAR(p.x, 2 - 0.3f - cc->skinWidth(), 0.01f);  // stopped by the wall
  EXPECT_GT(p.z, 3.5f);                                 // kept going along it
  EXPECT_TRUE(cc->collisionFlags() & engine::CollisionSides);
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_EQ(touched, (std::set<std::string>{"Floor", "Wall"}));
  // velocity() tells the movement achieved, not the speed asked for: x was asked for 2 m/s but the
  // wall holds it at 0.
  EXPECT_NEAR(cc->velocity().z, 2.0f, 0.05f);
  EXPECT_NEAR(cc->velocity().x, 0.0f, 0.05f);
}

TEST_F(CharacterControllerTest, ClimbsStepsAndSlopesWithinItsLimits) {
  struct Case {
    const char* name;
    float stepHeight;  // a ledge ahead, or 0
    float slope;       // degrees of a ramp ahead, or 0
    bool climbs;
  };
  const Case cases[] = {
      {"low step", 0.2f, 0, true},
      {"step taller than stepOffset", 0.5f, 0, false},
      {"gentle ramp", 0, 30, true},
      {"ramp steeper than slopeLimit", 0, 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case builds its scene in an emptied world, so pointers from the case before must not be
    // used past this point.
    device.world().clear();
    steps(1);
    floor();
    if (c.stepHeight > 0) {
      // The box is 6 m deep and centred at z = 5, so its near face stands at z = 2 and its top at
      // stepHeight.
      box("Ahead", {0, c.stepHeight / 2, 5}, {4, c.stepHeight, 6});
    } else {
      // A ramp rising along +z from z = 2, turned about x.
      const float len = 6;
      const float a = glm::radians(c.slope);
      // The centre lies half the length up the slope from z = 2, and 0.05 is half the thickness,
      // which brings the top near floor level at the lower end. For 30 degrees that is y = 1.5 -
      // 0.05 and z = 2 + 2.6.
      engine::BoxCollider* ramp = box("Ahead", {0, std::sin(a) * len / 2 - 0.05f, 2 + std::cos(a) * len / 2}, {4, 0.1f, len});
      // The angle is negative because a positive turn about x would lower the +z end.
      ramp->transform().setRotation(engine::angleAxis(-c.slope, {1, 0, 0}));
    }
    CharacterController* cc = avatar({0, 0, 0});
    // Unhindered this covers 4.5 m, enough to pass z = 3.5 when climbing, while a blocked capsule
    // stays short of z = 2.
    walk(cc, {0, 0, 1.5f}, 3);
    const Vec3 p = cc->transform().position();
    if (c.climbs) {
      EXPECT_GT(p.z, 3.5f);
      EXPECT_GT(p.y, 0.15f);
      EXPECT_TRUE(cc->isGrounded());
    } else {
      EXPECT_LT(p.z, 2.0f);
      EXPECT_LT(p.y, 0.1f);
    }
  }
}

TEST_F(CharacterControllerTest, WalkingDownARampStaysGrounded) {
  floor();
  const float a = glm::radians(20.0f);
  engine::BoxCollider* ramp = box("Ramp", {0, std::sin(a) * 4 - 0.05f, 4 * std::cos(a)}, {4, 0.1f, 8});
  ramp->transform().setRotation(engine::angleAxis(-20, {1, 0, 0}));
  // Starts close to the upper end, a little under 0.2 m above the surface, and the walk after it
  // lets the capsule settle.
  CharacterController* cc = avatar({0, 2.0f * std::sin(a) * 4, 4 * std::cos(a) * 2 - 0.5f});
  walk(cc, {0, 0, 0}, 0.5f);
  ASSERT_TRUE(cc->isGrounded());
  for (int i = 0; i < 90; ++i) {  // 1.5 s down the ramp towards -z
    device.step(1.0f / 60);
    // Each frame goes 0.033 m forward while the ramp drops 0.012 m, so the capsule must follow the
    // surface down every frame to stay grounded. The 3 m walked leave it on the ramp.
    cc->simpleMove({0, 0, -2});
    EXPECT_TRUE(cc->isGrounded()) << "frame " << i;
  }
}

TEST_F(CharacterControllerTest, ReportsWhatItTouchesWithItsTag) {
  floor()->gameObject().setTag("Terrain");
  CharacterController* cc = avatar({0, 0.5f, 0});
  std::vector<std::string> touched;
  cc->onControllerColliderHit = [&](const engine::ControllerColliderHit& hit) {
    touched.push_back(hit.collider->tag());
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
  };
  walk(cc, {0, 0, 0}, 1);
  ASSERT_FALSE(touched.empty());
  EXPECT_EQ(touched.back(), "Terrain");
  EXPECT_TRUE(cc->lastHit().collider->compareTag("Terrain"));
  EXPECT_NEAR(cc->lastHit().point.y, 0.0f, 1e-3f);
}

TEST_F(CharacterControllerTest, JumpsUpAndHitsTheCeiling) {
  floor();
  box("Ceiling", {0, 2.5f, 0}, {4, 0.2f, 4});  // underside at 2.4 m
  CharacterController* cc = avatar({0, 0, 0});
  walk(cc, {0, 0, 0}, 0.2f);
  // move() takes a displacement in metres, not a speed. Headroom is 2.4 - 1.8 = 0.6 m, so the 2 m
  // asked for are cut short at the ceiling.
  const uint32_t flags = cc->move({0, 2, 0});
  EXPECT_TRUE(flags & engine::CollisionAbove);
  EXPECT_FALSE(cc->isGrounded());
  EXPECT_NEAR(feet(cc) + 1.8f, 2.4f - cc->skinWidth(), 2e-3f);
}

TEST_F(CharacterControllerTest, DisabledControllerNeitherMovesNorCollides) {
  floor();
  CharacterController* cc = avatar({0, 0, 0});
  walk(cc, {0, 0, 0}, 0.2f);
  cc->setEnabled(false);
  EXPECT_EQ(cc->move({5, 0, 0}), engine::CollisionNone);
  EXPECT_NEAR(cc->transform().position().x, 0.0f, 1e-6f);
  EXPECT_TRUE(physics.overlapSphere({0, 1, 0}, 0.2f).empty());
  engine::Rigidbody* b = ball("Ball", {0, 3, 0}, 0.2f);
  // One second is enough for the 2.8 m drop, which takes about 0.76 s. A capsule still in place
  // would hold the ball up near its 1.8 m top.
  steps(50);
  EXPECT_LT(b->position().y, 0.5f);  // fell through where the capsule was
  cc->setEnabled(true);
  // The one hit is the capsule: the ball lies on the floor below y = 0.4 and the query sphere
  // reaches down to 0.8.
  EXPECT_EQ(physics.overlapSphere({0, 1, 0}, 0.2f).size(), 1u);
}

TEST_F(CharacterControllerTest, StepsOutOfSomethingThatMovedIntoIt) {
  floor();
  CharacterController* cc = avatar({0, 0, 0});
  walk(cc, {0, 0, 0}, 0.1f);
  box("Crate", {0.5f, 1, 0}, {1, 2, 1});  // its face at x = 0, through the capsule
  walk(cc, {0, 0, 0}, 0.1f);
  // The walk asks for no speed, so this shift comes from the controller pushing itself out of the
  // overlap, a full radius away from the face.
  EXPECT_LT(cc->transform().position().x, -0.3f + 1e-3f);
  EXPECT_TRUE(cc->isGrounded());
}

TEST_F(CharacterControllerTest, TeleportIsTakenByTheNextMove) {
  floor();
  box("Platform", {20, 2.5f, 0}, {4, 1, 4});  // top at 3
  CharacterController* cc = avatar({0, 0, 0});
  walk(cc, {0, 0, 0}, 0.2f);
  // Writes the transform directly, 0.2 m above the platform. The next move must start from here
  // and not from where the last one ended.
  cc->transform().setPosition({20, 3.2f, 0});
  walk(cc, {0, 0, 0}, 0.5f);
  EXPECT_NEAR(feet(cc), 3 + cc->skinWidth(), 2e-3f);
  EXPECT_EQ(cc->lastHit().collider->gameObject().name(), "Platform");
}

}  // namespace
}  // namespace physicstest
