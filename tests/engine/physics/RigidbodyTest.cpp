/*
 * Drives single bodies through 0.02 s steps and checks their motion against hand-worked mechanics:
 * gravity, drag, force modes, torque, teleports, kinematic targets, mass properties, sleep, and
 * joining or leaving a body. A test sets up a body, changes it through the Rigidbody or its
 * transform, runs steps and reads the result back. Forces and moved transforms show after a step,
 * while impulses and velocity changes show at once, so the order of calls and steps is part of
 * what is tested.
 */
#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "PhysicsFixture.h"
#include "engine/core/Scene.h"

namespace physicstest {
namespace {

using engine::ForceMode;
using engine::Vec3;

class RigidbodyTest : public PhysicsFixture {
 protected:
  // A 2 kg weightless ball far from everything.
  engine::Rigidbody* floating(const Vec3& at = {0, 10, 0}) {
    engine::Rigidbody* b = ball("Floating", at);
    // The expected values of the force tests rest on this mass: 10 N give 5 m/s², and an impulse
    // of 2 N s gives 1 m/s.
    b->setMass(2);
    b->setUseGravity(false);
    return b;
  }
};

TEST_F(RigidbodyTest, FallsUnderGravity) {
  engine::Rigidbody* b = ball("Ball", {0, 100, 0});
  steps(50);  // 1 s
  EXPECT_NEAR(b->velocity().y, -9.81f, 0.01f);
  // The tolerance leaves room for the step error. Adding gravity to the velocity before moving, 50
  // times, drops the ball 9.81 * 0.0004 * 1275 = 5.0 m instead of the 4.9 m of the formula.
  EXPECT_NEAR(b->transform().position().y, 100 - 0.5f * 9.81f, 0.15f);
  EXPECT_EQ(physics.gravity(), Vec3(0, -9.81f, 0));
}

TEST_F(RigidbodyTest, WithoutGravityItKeepsItsVelocity) {
  engine::Rigidbody* b = floating();
  b->setVelocity({1, 2, 3});
  steps(50);
  EXPECT_NEAR(glm::length(b->velocity() - Vec3(1, 2, 3)), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::length(b->position() - Vec3(1, 12, 3)), 0.0f, 1e-3f);
}

TEST_F(RigidbodyTest, DragShrinksTheVelocityByItsShareOfEachStep) {
  engine::Rigidbody* b = floating();
  b->setDrag(2);  // 4 % of the velocity per 0.02 s step
  b->setAngularDrag(5);
  b->setVelocity({10, 0, 0});
  b->setAngularVelocity({0, 4, 0});
  steps(25);
  // The factor is 1 - drag * step, applied once per step: 0.96^25 leaves 3.60 m/s. An exponential
  // decay would leave 3.68, which the tolerance tells apart.
  EXPECT_NEAR(b->velocity().x, 10 * std::pow(1 - 2 * 0.02f, 25.0f), 1e-3f);
  EXPECT_NEAR(b->angularVelocity().y, 4 * std::pow(1 - 5 * 0.02f, 25.0f), 1e-3f);
}

TEST_F(RigidbodyTest, ForceModesChangeTheVelocityAsTheirUnitsSay) {
  struct Case {
    ForceMode mode;
    float expected;  // m/s after one 0.02 s step, for 10 units on 2 kg
    bool atOnce;     // the velocity changes before the step
  };
  // Force divides by the mass and multiplies by the step (0.1 m/s), Acceleration only multiplies
  // by the step (0.2), Impulse only divides by the mass (5), and VelocityChange does neither (10).
  const Case cases[] = {
      {ForceMode::Force, 10 / 2.0f * 0.02f, false},
      {ForceMode::Acceleration, 10 * 0.02f, false},
      {ForceMode::Impulse, 10 / 2.0f, true},
      {ForceMode::VelocityChange, 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    engine::Rigidbody* b = floating();
    b->addForce({10, 0, 0}, c.mode);
    // Force and Acceleration are held back until the step, so the velocity still reads 0 here.
    EXPECT_NEAR(b->velocity().x, c.atOnce ? c.expected : 0.0f, 1e-5f);
    steps(1);
    EXPECT_NEAR(b->velocity().x, c.expected, 1e-5f);
    steps(1);  // forces last one step only
    EXPECT_NEAR(b->velocity().x, c.expected, 1e-5f);
    b->addRelativeForce({0, 0, 10}, c.mode);  // local axes: the ball is not turned, so +z
    steps(1);
    EXPECT_NEAR(b->velocity().z, c.expected, 1e-5f);
    // The next case puts its ball at the same point. This one has to be gone by then, or the
    // overlap would push both and spoil the velocities.
    engine::destroy(&b->gameObject());
    steps(1);
  }
}

TEST_F(RigidbodyTest, ForceOffTheCentreTurnsTheBody) {
  engine::Rigidbody* b = floating();
  const Vec3 top = b->worldCenterOfMass() + Vec3(0, 0.5f, 0);
  b->addForceAtPosition({2, 0, 0}, top, ForceMode::Impulse);  // a push to +x at the top
  EXPECT_NEAR(b->velocity().x, 1.0f, 1e-5f);
  EXPECT_LT(b->angularVelocity().z, -0.1f);  // tips over towards +x: clockwise seen from +z
  // The spin adds to the centre's speed at the top and takes the same amount away at the bottom,
  // so the mean of the two is the 1 m/s of the centre.
  const Vec3 topSpeed = b->getPointVelocity(top);
  const Vec3 bottomSpeed = b->getPointVelocity(b->worldCenterOfMass() - Vec3(0, 0.5f, 0));
  EXPECT_GT(topSpeed.x, 1.0f);
  EXPECT_LT(bottomSpeed.x, 1.0f);
  EXPECT_NEAR((topSpeed.x + bottomSpeed.x) / 2, 1.0f, 1e-4f);

  b->setConstraints(engine::RigidbodyConstraints::FreezeRotation);
  // Clears the spin left by the first push, so that anything seen afterwards was added despite the
  // freeze.
  b->setAngularVelocity({0, 0, 0});
  b->addForceAtPosition({2, 0, 0}, top, ForceMode::Impulse);
  EXPECT_NEAR(glm::length(b->angularVelocity()), 0.0f, 1e-6f);
  // A velocity change does not pass through the inertia, so the freeze has to hold on this path
  // too.
  b->addTorque({0, 5, 0}, ForceMode::VelocityChange);
  EXPECT_NEAR(glm::length(b->angularVelocity()), 0.0f, 1e-6f);
}

TEST_F(RigidbodyTest, TorqueAccelerationIgnoresTheInertia) {
  engine::Rigidbody* b = floating();
  b->addTorque({0, 3, 0}, ForceMode::VelocityChange);
  EXPECT_NEAR(b->angularVelocity().y, 3.0f, 1e-4f);
  b->setAngularVelocity({0, 0, 0});
  b->addTorque({0, 3, 0}, ForceMode::Acceleration);
  steps(1);
  EXPECT_NEAR(b->angularVelocity().y, 3 * 0.02f, 1e-4f);
}

TEST_F(RigidbodyTest, TeleportThroughTheTransformKeepsTheVelocity) {
  engine::Rigidbody* b = floating();
  b->setVelocity({3, 0, 0});
  steps(5);
  b->transform().setPosition({50, 0, 0});
  steps(1);
  // The step goes on from the new place with the old velocity: 50 + 3 * 0.02 = 50.06. The
  // simulated pose must not overwrite what was written to the transform.
  EXPECT_NEAR(b->transform().position().x, 50 + 3 * 0.02f, 1e-4f);
  EXPECT_NEAR(b->transform().position().y, 0.0f, 1e-5f);
  EXPECT_NEAR(b->velocity().x, 3.0f, 1e-5f);
  b->transform().setRotation(engine::angleAxis(90, {0, 1, 0}));
  steps(1);
  EXPECT_NEAR(glm::dot(b->transform().rotation(), engine::angleAxis(90, {0, 1, 0})), 1.0f, 1e-4f);
}

TEST_F(RigidbodyTest, KinematicBodyTakesItsTransformAndMovesToItsTarget) {
  auto* c = box("Lift", {0, 0, 0}, {2, 0.2f, 2});
  auto* b = c->gameObject().addComponent<engine::Rigidbody>();
  b->setIsKinematic(true);
  steps(10);
  EXPECT_EQ(b->position(), Vec3(0, 0, 0));  // no gravity for a kinematic body
  b->transform().setPosition({0, 3, 0});
  steps(1);
  EXPECT_NEAR(glm::length(b->velocity()), 0.0f, 1e-4f);  // a teleport carries no speed
  EXPECT_NEAR(physics.raycast({0, 10, 0}, {0, -1, 0})->point.y, 3.1f, 1e-3f);

  // Unlike a write to the transform, a target is reached by moving, so the body gets a velocity: 1
  // m in 0.02 s is 50 m/s, and 30 degrees are about 26.2 rad/s.
  b->movePosition({0, 4, 0});
  b->moveRotation(engine::angleAxis(30, {0, 1, 0}));
  steps(1);
  EXPECT_NEAR(b->transform().position().y, 4.0f, 1e-5f);
  EXPECT_NEAR(b->velocity().y, 1.0f / 0.02f, 0.01f);
  EXPECT_NEAR(b->angularVelocity().y, glm::radians(30.0f) / 0.02f, 0.01f);
  b->setVelocity({5, 0, 0});  // ignored: game code moves a kinematic body
  EXPECT_NEAR(b->velocity().x, 0.0f, 1e-5f);
}

TEST_F(RigidbodyTest, SwitchingKinematicOffLetsItFall) {
  floor();
  auto* c = box("Crate", {0, 3, 0}, {1, 1, 1});
  auto* b = c->gameObject().addComponent<engine::Rigidbody>();
  b->setIsKinematic(true);
  steps(20);
  EXPECT_EQ(b->position().y, 3.0f);
  b->setIsKinematic(false);
  // Falling 2.5 m takes about 0.7 s. The 3 s given here leave time to come to rest on half the
  // crate's height.
  steps(150);
  EXPECT_NEAR(b->position().y, 0.5f, 0.03f);
}

TEST_F(RigidbodyTest, CenterOfMassAndInertiaComeFromTheColliders) {
  engine::GameObject* dumbbell = object("Dumbbell", {0, 10, 0});
  auto* b = dumbbell->addComponent<engine::Rigidbody>();
  b->setMass(4);
  b->setUseGravity(false);
  box("Small", {0, 10, 0}, {1, 1, 1}, dumbbell);
  box("Large", {3, 10, 0}, {2, 1, 1}, dumbbell);  // twice the volume: twice the mass
  // The masses are 4/3 and 8/3 kg, so the centre is at (8/3 * 3) / 4 = 2 along x.
  EXPECT_NEAR(glm::length(b->centerOfMass() - Vec3(2, 0, 0)), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::length(b->worldCenterOfMass() - Vec3(2, 10, 0)), 0.0f, 1e-4f);
  // About the bar's axis: the boxes' own moments; across it: the parallel-axis terms dominate.
  const Vec3 moments = b->inertiaTensor();
  // Sorting keeps the check free of which axis holds which moment. The smallest is the one about
  // the bar, about 0.67, where both boxes lie on the axis and add no offset term.
  std::vector<float> sorted{moments.x, moments.y, moments.z};
  std::sort(sorted.begin(), sorted.end());
  const float alongBar = (4 / 3.0f) * (1 + 1) / 12 + (8 / 3.0f) * (1 + 1) / 12;
  EXPECT_NEAR(sorted[0], alongBar, 1e-3f);

  b->setCenterOfMass({0, -1, 0});
  EXPECT_NEAR(glm::length(b->worldCenterOfMass() - Vec3(0, 9, 0)), 0.0f, 1e-4f);
  b->setMass(8);
  // Twice the mass gives twice the moments, about 1.33. The centre set by hand adds no offset term
  // to them.
  EXPECT_NEAR(std::min({b->inertiaTensor().x, b->inertiaTensor().y, b->inertiaTensor().z}), 2 * alongBar, 1e-3f);
  steps(5);
  EXPECT_NEAR(glm::length(b->position() - Vec3(0, 10, 0)), 0.0f, 1e-4f);  // moving the centre moves nothing
}

TEST_F(RigidbodyTest, SleepsAtRestAndWakesForAForce) {
  floor();
  engine::Rigidbody* b = ball("Ball", {0, 0.5f, 0});
  steps(200);
  EXPECT_TRUE(b->isSleeping());
  // The force wakes the ball before any step has run.
  b->addForce({0, 0, 100});
  EXPECT_FALSE(b->isSleeping());
  steps(5);
  EXPECT_GT(b->velocity().z, 0.1f);
  b->sleep();
  EXPECT_TRUE(b->isSleeping());
  // Sleeping drops the speed the ball had just gained, so it does not roll on when it wakes.
  EXPECT_EQ(b->velocity(), Vec3(0));
  steps(5);
  EXPECT_TRUE(b->isSleeping());
}

TEST_F(RigidbodyTest, AddingAndRemovingABodyMovesItsCollidersInAndOut) {
  floor();
  engine::BoxCollider* crate = box("Crate", {0, 3, 0}, {1, 1, 1});
  steps(10);
  EXPECT_EQ(crate->attachedRigidbody(), nullptr);
  EXPECT_EQ(crate->transform().position().y, 3.0f);  // static: it stays

  auto* b = crate->gameObject().addComponent<engine::Rigidbody>();
  // The collider joins the new body at once, without a step.
  EXPECT_EQ(crate->attachedRigidbody(), b);
  steps(150);
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.03f);
  // Static colliders are not counted: the floor and the crate alone make 0.
  EXPECT_EQ(physics.bodyCount(), 1u);

  engine::destroy(b);
  steps(1);
  // With the body gone the crate has to stay where it is put, and its top at 3.5 has to be found
  // there.
  crate->transform().setPosition({0, 3, 0});
  steps(5);
  EXPECT_EQ(crate->attachedRigidbody(), nullptr);
  EXPECT_EQ(physics.bodyCount(), 0u);
  EXPECT_EQ(crate->transform().position().y, 3.0f);
  EXPECT_NEAR(physics.raycast({0, 10, 0}, {0, -1, 0})->point.y, 3.5f, 1e-3f);
}

TEST_F(RigidbodyTest, BuiltFromADescription) {
  // Comes before instantiate, which has to find the component types named in the description.
  engine::Physics::registerComponentTypes();
  floor();
  device.scenes().registerTemplate("Crate", nlohmann::json::parse(R"({
    "name": "Crate", "tag": "iamacar",
    "components": [ { "type": "Rigidbody", "mass": 3, "drag": 0.5 },
                    { "type": "BoxCollider", "size": [1, 2, 1], "center": [0, 1, 0] } ] })"));
  engine::GameObject* crate = device.scenes().instantiate("Crate", {0, 4, 0}, engine::identityQuat());
  auto* b = crate->getComponent<engine::Rigidbody>();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->mass(), 3.0f);
  EXPECT_EQ(b->drag(), 0.5f);
  steps(200);
  // The box reaches from 0 to 2 above the object's origin, so standing on the floor puts the
  // origin itself at y = 0.
  EXPECT_NEAR(crate->transform().position().y, 0.0f, 0.03f);  // its box stands on the floor
  // The small sphere lies inside the crate and 0.9 m above the floor, so the first entry can only
  // be the crate.
  EXPECT_EQ(physics.overlapSphere({0, 1, 0}, 0.1f).front()->tag(), "iamacar");

  engine::GameObject* bad = device.world().createObject("Bad");
  auto* c = bad->addComponent<engine::BoxCollider>();
  // A size needs three numbers.
  EXPECT_THROW(c->configure(nlohmann::json::parse(R"({"size": [1, 2]})")), engine::SceneError);
}

}  // namespace
}  // namespace physicstest
