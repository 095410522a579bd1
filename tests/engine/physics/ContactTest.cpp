/*
 * Checks which contact reports colliders and bodies get and how bodies rest, pass through or push
 * each other. A test builds its scene with the fixture's helpers, adds a Recorder to the objects
 * it watches, runs a number of 0.02 s steps and compares the recorded events with an exact list,
 * so a repeated or stray report fails too. The Recorder logs a contact's start and end but not its
 * duration, and it keeps the Collision of each, which lets the tests look at normals, speeds and
 * contact points.
 */
#include "PhysicsFixture.h"

namespace physicstest {
namespace {

using engine::Vec3;
using Events = std::vector<std::string>;

class ContactTest : public PhysicsFixture {};

TEST_F(ContactTest, FallingBallLandsOnAStaticBoxAndRestsThere) {
  engine::BoxCollider* ground = floor();
  // Both objects get a Recorder because the two sides of one contact are compared below.
  auto* groundLog = ground->gameObject().addComponent<Recorder>();
  engine::Rigidbody* b = ball("Ball", {0, 3, 0}, 0.5f);
  auto* ballLog = b->gameObject().addComponent<Recorder>();

  steps(150);  // 3 s: a 2.5 m drop takes 0.71 s
  EXPECT_NEAR(b->position().y, 0.5f, 0.02f);
  EXPECT_NEAR(glm::length(b->velocity()), 0.0f, 0.05f);
  ASSERT_EQ(ballLog->events, (Events{"collisionEnter:Floor"}));
  ASSERT_EQ(groundLog->events, (Events{"collisionEnter:Ball"}));

  // The Recorder adds to `events` and `collisions` together for contacts, so index 0 is the
  // collisionEnter checked above.
  const engine::Collision& hit = ballLog->collisions[0];
  EXPECT_EQ(hit.collider, ground);
  EXPECT_EQ(hit.thisCollider, b->getComponent<engine::Collider>());
  EXPECT_EQ(hit.rigidbody, nullptr);  // the floor is static
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
  EXPECT_NEAR(hit.relativeVelocity.y, -std::sqrt(2 * 9.81f * 2.5f), 0.3f);  // fell into it at ~7 m/s
  ASSERT_FALSE(hit.contacts.empty());
  EXPECT_NEAR(hit.contacts[0].point.y, 0.0f, 0.15f);  // within the step's penetration of 7 m/s * 0.02 s
  EXPECT_NEAR(hit.contacts[0].normal.y, 1.0f, 1e-3f);
  const engine::Collision& seen = groundLog->collisions[0];
  EXPECT_NEAR(seen.normal.y, -1.0f, 1e-3f);  // from the floor's side the ball pushes down
  EXPECT_EQ(seen.rigidbody, b);
  // Each side sees the other's motion relative to itself, so the two velocities are opposite, as
  // the normals are.
  EXPECT_NEAR(seen.relativeVelocity.y, -hit.relativeVelocity.y, 1e-4f);
}

TEST_F(ContactTest, BoxesStackAndLeaveWhenLifted) {
  floor();
  auto* lower = box("Lower", {0, 0.5f, 0}, {1, 1, 1});
  // box() alone makes a static collider, and adding a Rigidbody is what lets it fall.
  lower->gameObject().addComponent<engine::Rigidbody>();
  auto* upper = box("Upper", {0, 2.0f, 0}, {1, 1, 1});
  auto* upperBody = upper->gameObject().addComponent<engine::Rigidbody>();
  auto* upperLog = upper->gameObject().addComponent<Recorder>();
  steps(150);
  // Lower's top is at y = 1 and half of Upper's height is 0.5, so Upper comes to rest at 1.5 after
  // falling 0.5 m.
  EXPECT_NEAR(upperBody->position().y, 1.5f, 0.03f);
  EXPECT_EQ(upperLog->events, (Events{"collisionEnter:Lower"}));

  upperBody->setPosition({0, 6, 0});  // lifted away by game code
  // One step is enough for the exit to be reported after the jump.
  steps(1);
  EXPECT_EQ(upperLog->events, (Events{"collisionEnter:Lower", "collisionExit:Lower"}));
  // The exit report still names the other object but carries no contact points, so a handler must
  // not read contacts[0] without a check.
  EXPECT_TRUE(upperLog->collisions.back().contacts.empty());
}

TEST_F(ContactTest, RestingContactDoesNotFlickerWhileTheBodySleeps) {
  floor();
  engine::Rigidbody* b = ball("Ball", {0, 0.6f, 0});
  auto* log = b->gameObject().addComponent<Recorder>();
  steps(300);  // long enough to fall asleep
  EXPECT_TRUE(b->isSleeping());
  // A single enter and no exit: falling asleep must not look like the end of the contact, nor a
  // later step like a new one.
  EXPECT_EQ(log->events, (Events{"collisionEnter:Floor"}));
}

TEST_F(ContactTest, IgnoredPairsPassThroughEachOther) {
  engine::BoxCollider* ground = floor();
  engine::Rigidbody* falling = ball("Falling", {0, 1, 0});
  engine::Rigidbody* left = ball("Left", {-3, 5, 5});
  engine::Rigidbody* right = ball("Right", {3, 5, 5});
  // Without gravity the two keep their height and meet head on. Their surfaces would touch after 5
  // m / 6 m/s = 0.83 s, well within the 2 s run.
  for (auto* b : {left, right}) b->setUseGravity(false);
  left->setVelocity({3, 0, 0});
  right->setVelocity({-3, 0, 0});
  auto* fallingLog = falling->gameObject().addComponent<Recorder>();
  physics.ignoreCollision(*falling->getComponent<engine::Collider>(), *ground);
  physics.ignoreCollision(*left->getComponent<engine::Collider>(), *right->getComponent<engine::Collider>());
  // Asked with the colliders in the opposite order to the call that ignored them, since the pair
  // has no order.
  EXPECT_TRUE(physics.isCollisionIgnored(*ground, *falling->getComponent<engine::Collider>()));

  steps(100);  // 2 s
  EXPECT_LT(falling->position().y, -5.0f);
  EXPECT_TRUE(fallingLog->events.empty());
  // From -3 at 3 m/s for 2 s gives 3, so neither ball lost speed where they crossed.
  EXPECT_NEAR(left->position().x, 3.0f, 0.05f);  // straight through each other
  EXPECT_NEAR(right->position().x, -3.0f, 0.05f);
}

TEST_F(ContactTest, IgnoringATouchingPairReportsItsExitAndLetsGo) {
  engine::BoxCollider* ground = floor();
  // The centre is one radius above the floor's top, so the ball starts out just touching.
  engine::Rigidbody* b = ball("Ball", {0, 0.5f, 0});
  auto* log = b->gameObject().addComponent<Recorder>();
  steps(20);
  ASSERT_EQ(log->events, (Events{"collisionEnter:Floor"}));
  physics.ignoreCollision(*b->getComponent<engine::Collider>(), *ground);
  steps(1);
  EXPECT_EQ(log->events, (Events{"collisionEnter:Floor", "collisionExit:Floor"}));
  // In 0.6 s of free fall the ball drops about 1.8 m, which takes its centre below the floor's
  // top.
  steps(30);
  EXPECT_LT(b->position().y, 0.0f);

  physics.ignoreCollision(*b->getComponent<engine::Collider>(), *ground, false);
  // Collisions are back on, but the ball has sunk into or past the floor, so it is put above it
  // again and its fall speed cleared to land from rest.
  b->setPosition({0, 2, 0});
  b->setVelocity({0, 0, 0});
  steps(100);
  EXPECT_NEAR(b->position().y, 0.5f, 0.02f);  // collides again
}

TEST_F(ContactTest, KinematicBodiesReportOnlyAgainstDynamicOnes) {
  engine::BoxCollider* wall = box("Wall", {0, 0, 0}, {1, 4, 4});
  auto* wallLog = wall->gameObject().addComponent<Recorder>();
  // The pusher spans x = -1.1 to -0.1 and the wall begins at -0.5, a 0.4 m overlap. It still
  // brings no report, as neither side is dynamic.
  engine::BoxCollider* pusher = box("Pusher", {-0.6f, 0, 0}, {1, 1, 1});  // overlaps the wall
  auto* pusherBody = pusher->gameObject().addComponent<engine::Rigidbody>();
  pusherBody->setIsKinematic(true);
  auto* pusherLog = pusher->gameObject().addComponent<Recorder>();
  steps(10);
  EXPECT_TRUE(wallLog->events.empty());
  EXPECT_TRUE(pusherLog->events.empty());

  engine::Rigidbody* target = ball("Target", {-3, 0, 0}, 0.4f);
  target->setUseGravity(false);
  // Jumps clear of the wall, and one step passes before the driven motion begins. The face is then
  // at x = -4.5, 1.1 m from the ball.
  pusherBody->setPosition({-5, 0, 0});
  steps(1);
  for (int i = 0; i < 25; ++i) {
    // movePosition carries the body there over the step, so 0.06 m in 0.02 s pushes like 3 m/s.
    // The gap closes after about 18 of the 25 steps.
    pusherBody->movePosition(pusherBody->position() + Vec3(0.06f, 0, 0));  // 3 m/s
    steps(1);
  }
  ASSERT_FALSE(pusherLog->events.empty());
  EXPECT_EQ(pusherLog->events[0], "collisionEnter:Target");
  EXPECT_GT(target->velocity().x, 1.0f);  // pushed along
}

TEST_F(ContactTest, EveryColliderOfACompoundBodyReportsToTheBody) {
  floor();
  engine::GameObject* bar = object("Bar", {0, 2, 0});
  auto* body = bar->addComponent<engine::Rigidbody>();
  auto* log = bar->addComponent<Recorder>();
  // The ends are children of the bar and have no Rigidbody of their own, so they act as parts of
  // the bar's body and report to its Recorder.
  auto* leftEnd = box("LeftEnd", {-1, 2, 0}, {0.5f, 0.5f, 0.5f}, bar);
  auto* rightEnd = box("RightEnd", {1, 2, 0}, {0.5f, 0.5f, 0.5f}, bar);
  steps(150);
  EXPECT_NEAR(body->position().y, 0.25f, 0.03f);
  // One enter for each collider that touches, not one for the body, which is why the same text
  // appears twice.
  ASSERT_EQ(log->events, (Events{"collisionEnter:Floor", "collisionEnter:Floor"}));
  std::vector<engine::Collider*> own{log->collisions[0].thisCollider, log->collisions[1].thisCollider};
  // Which end reports first is not part of the test, so both lists are sorted by address before
  // they are compared.
  std::sort(own.begin(), own.end());
  std::vector<engine::Collider*> ends{leftEnd, rightEnd};
  std::sort(ends.begin(), ends.end());
  EXPECT_EQ(own, ends);
}

}  // namespace
}  // namespace physicstest
