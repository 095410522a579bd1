#include <BulletCollision/CollisionShapes/btCollisionShape.h>

#include <cmath>

#include "PhysicsFixture.h"

namespace physicstest {
namespace {

using engine::Vec3;
using Events = std::vector<std::string>;

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A spring under a corner of a body, made the way the car's wheels are: a collider without a
// shape on a child of the body that acts once per step before the simulation, casting a ray down
// past its own body and pushing the body up at the ray's origin.
class HoverWheel : public engine::Collider, public engine::PhysicsStepListener {
  ENGINE_COMPONENT(HoverWheel)
 public:
  static constexpr float kRest = 1.0f;         ///< spring length at rest (m)
  static constexpr float kStiffness = 30000;   ///< N/m
  static constexpr float kDamping = 4000;      ///< N s/m
  std::string ground;                          ///< tag of what the ray met last

  void onEnable() override {
    Collider::onEnable();
    engine::Physics::of(device()).addStepListener(this);
  }
  void onDisable() override {
    engine::Physics::of(device()).removeStepListener(this);
    Collider::onDisable();
  }
  void beforeSimulation(float) override {
    engine::Rigidbody* body = attachedRigidbody();
    const Vec3 origin = transform().position();
    auto hit = engine::Physics::of(device()).raycast(
        origin, {0, -1, 0}, kRest, {engine::kAllLayers, engine::QueryTriggers::Ignore, body});
    if (!hit) return;
    ground = hit->collider->tag();
    const float squeeze = kRest - hit->distance;
    const float speed = body->getPointVelocity(origin).y;
    body->addForceAtPosition({0, kStiffness * squeeze - kDamping * speed, 0}, origin);
  }

 protected:
  std::unique_ptr<btCollisionShape> makeShape(const Vec3&) const override { return nullptr; }
};

// Writes down where in a step each hook runs.
class StepLog : public engine::Component, public engine::PhysicsStepListener {
  ENGINE_COMPONENT(StepLog)
 public:
  std::vector<std::string> order;
  engine::Rigidbody* body = nullptr;
  bool teleport = false;
  Vec3 seenInStep{0};

  void fixedUpdate() override {
    order.push_back("fixedUpdate");
    if (teleport) body->transform().setPosition({0, 0.5f, 0});
    teleport = false;
  }
  void beforeSimulation(float stepSeconds) override {
    order.push_back("beforeSimulation");
    EXPECT_EQ(stepSeconds, 0.02f);
    seenInStep = body->worldCenterOfMass();
  }
  void onCollisionEnter(const engine::Collision&) override { order.push_back("collisionEnter"); }
};

class PhysicsStepTest : public PhysicsFixture {};

TEST_F(PhysicsStepTest, ListenersRunAfterFixedUpdateAndBeforeTheContactsOfTheStep) {
  floor();
  engine::Rigidbody* b = ball("Ball", {0, 5, 0});
  auto* log = b->gameObject().addComponent<StepLog>();
  log->body = b;
  physics.addStepListener(log);
  steps(1);
  EXPECT_EQ(log->order, (Events{"fixedUpdate", "beforeSimulation"}));
  log->order.clear();
  log->teleport = true;  // put onto the floor by game code in this step
  steps(1);
  EXPECT_EQ(log->order, (Events{"fixedUpdate", "beforeSimulation", "collisionEnter"}));
  EXPECT_NEAR(log->seenInStep.y, 0.5f, 1e-5f);  // the listener saw the teleport
  physics.removeStepListener(log);
  log->order.clear();
  steps(2);
  EXPECT_EQ(log->order, (Events{"fixedUpdate", "fixedUpdate"}));
}

TEST_F(PhysicsStepTest, WheelsActingInTheStepHoldABodyUp) {
  floor()->gameObject().setTag("Terrain");
  engine::GameObject* car = object("Car", {0, 1, 0});
  auto* body = car->addComponent<engine::Rigidbody>();
  body->setMass(1000);
  box("Hull", {0, 1, 0}, {2, 0.5f, 4}, car);
  std::vector<HoverWheel*> wheels;
  for (Vec3 corner : {Vec3(-0.9f, 1, -1.8f), Vec3(0.9f, 1, -1.8f), Vec3(-0.9f, 1, 1.8f), Vec3(0.9f, 1, 1.8f)})
    wheels.push_back(object("Wheel", corner, car)->addComponent<HoverWheel>());
  for (HoverWheel* w : wheels) EXPECT_EQ(w->attachedRigidbody(), body);

  steps(250);  // 5 s to settle
  const float squeeze = 1000 * 9.81f / (4 * HoverWheel::kStiffness);
  EXPECT_NEAR(body->position().y, HoverWheel::kRest - squeeze, 0.01f);
  EXPECT_NEAR(glm::length(body->velocity()), 0.0f, 0.01f);
  EXPECT_NEAR(body->transform().up().y, 1.0f, 1e-3f);
  for (HoverWheel* w : wheels) EXPECT_EQ(w->ground, "Terrain");

  for (HoverWheel* w : wheels) w->setEnabled(false);
  steps(100);
  EXPECT_NEAR(body->position().y, 0.25f, 0.03f);  // the hull rests on the floor
}

TEST_F(PhysicsStepTest, SwitchingKinematicReportsTheContactsAgain) {
  floor();
  engine::BoxCollider* crate = box("Crate", {0, 0.5f, 0}, {1, 1, 1});
  auto* b = crate->gameObject().addComponent<engine::Rigidbody>();
  auto* log = crate->gameObject().addComponent<Recorder>();
  steps(10);
  ASSERT_EQ(log->events, (Events{"collisionEnter:Floor"}));
  b->setIsKinematic(true);
  EXPECT_EQ(log->events, (Events{"collisionEnter:Floor", "collisionExit:Floor"}));
  steps(5);  // kinematic against static: no contact
  b->setIsKinematic(false);
  steps(1);
  EXPECT_EQ(log->events, (Events{"collisionEnter:Floor", "collisionExit:Floor", "collisionEnter:Floor"}));
}

TEST_F(PhysicsStepTest, ValuesThatAreNotNumbersAreRefused) {
  floor();
  engine::Rigidbody* b = ball("Ball", {0, 0.5f, 0});
  steps(5);
  const float nan = std::nanf("");
  b->setVelocity({nan, 0, 0});
  b->addForce({0, nan, 0});
  b->addForceAtPosition({1, 0, 0}, {nan, 0, 0});
  b->setPosition({0, nan, 0});
  b->transform().setPosition({nan, 1, 0});  // game code wrote a broken pose
  steps(5);
  b->transform().setPosition({0, 0.5f, 0});
  steps(5);
  EXPECT_TRUE(finite(b->velocity()));
  EXPECT_NEAR(b->position().y, 0.5f, 0.02f);
  EXPECT_TRUE(physics.raycast({0, 5, 0}, {0, -1, 0}).has_value());
  EXPECT_FALSE(physics.raycast({nan, 5, 0}, {0, -1, 0}).has_value());
  EXPECT_TRUE(physics.overlapSphere({0, nan, 0}, 1).empty());
}

TEST_F(PhysicsStepTest, EachDeviceHasAWorldOfItsOwn) {
  testsupport::TempDir otherDir;
  engine::Device other(engine::DeviceOptions{.name = "other", .dataDir = otherDir.path(), .manualClock = true});
  engine::Physics& otherPhysics = engine::Physics::of(other);
  EXPECT_NE(&otherPhysics, &physics);
  EXPECT_EQ(&engine::Physics::of(other), &otherPhysics);
  floor();
  engine::GameObject* go = other.world().createObject("Ball");
  go->transform().setPosition({0, 5, 0});
  go->addComponent<engine::SphereCollider>();
  go->addComponent<engine::Rigidbody>();
  for (int i = 0; i < 100; ++i) other.step(0.02f);
  EXPECT_LT(go->transform().position().y, -10.0f);  // no floor in that world
  EXPECT_EQ(physics.overlapSphere({0, 0, 0}, 100).size(), 1u);  // only this device's floor
  EXPECT_FALSE(otherPhysics.raycast({0, 50, 0}, {0, -1, 0}, 60).has_value());
}

}  // namespace
}  // namespace physicstest
