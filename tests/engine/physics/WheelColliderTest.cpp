// The wheel: its friction curve, the suspension holding a body, the signs of the slips while
// driving, braking and sliding sideways, the brake that locks, steering, and a kinematic body
// that is only looked at.
#include <algorithm>
#include <cmath>
#include <vector>

#include "PhysicsFixture.h"
#include "engine/physics/WheelCollider.h"

namespace physicstest {
namespace {

using engine::WheelCollider;
using engine::WheelFrictionCurve;
using engine::WheelHit;

// Each test gets a newly built car that has not settled yet, so tests that depend on the
// suspension run some steps first and only then set torque, velocity or steering. The outcome is
// read from the wheels' ground hits and rpm and from the body's motion. A step is 0.02 s, so
// steps(50) is one second.
class WheelColliderTest : public PhysicsFixture {
 protected:
  static constexpr float kMass = 1200;
  engine::Rigidbody* body = nullptr;
  WheelCollider* wheels[4] = {};  // FL, FR, RL, RR

  // A 1200 kg car on four wheels over a 200 m floor, wheels' mounts 0.5 m above the floor.
  void SetUp() override {
    // The box is 1 m thick and centred at y = -0.5, which puts the road surface at y = 0. The tag
    // is read back through the ground hit in the suspension test.
    box("Floor", {0, -0.5f, 0}, {400, 1, 400})->gameObject().setTag("Road");
    engine::GameObject* car = object("Car", {0, 0.5f, 0});
    body = car->addComponent<engine::Rigidbody>();
    body->setMass(kMass);
    // Puts the centre of mass at the car's origin, midway between the four mounts and level with
    // them. The equal quarters in staticLoad() depend on this symmetry.
    body->setCenterOfMass({0, 0, 0});
    box("Hull", {0, 0.8f, 0}, {1.8f, 0.5f, 4}, car);
    const Vec3 corners[4] = {{-0.8f, 0.5f, 1.3f}, {0.8f, 0.5f, 1.3f}, {-0.8f, 0.5f, -1.3f}, {0.8f, 0.5f, -1.3f}};
    for (int i = 0; i < 4; ++i) {
      wheels[i] = object("Wheel", corners[i], car)->addComponent<WheelCollider>();
      // Radius and suspension travel add up to a reach of 0.6 m below the mount. With mounts at
      // 0.5 m the springs start squeezed by 0.1 m, so the wheels touch the road from the
      // beginning.
      wheels[i]->radius = 0.3f;
      wheels[i]->suspensionDistance = 0.3f;
    }
  }
  // Newtons on one wheel: 1200 * 9.81 / 4 = 2943. True only at rest on level ground, once the
  // bouncing has died out.
  float staticLoad() const { return kMass * 9.81f / 4; }
};

TEST_F(WheelColliderTest, TheFrictionCurveRisesToTheExtremumEasesToTheAsymptoteAndStaysFlat) {
  // In order: extremum slip 2 and value 1, asymptote slip 3 and value 0.5, stiffness 1.
  const WheelFrictionCurve c{2, 1, 3, 0.5f, 1};
  struct Case {
    float slip, value;
  } cases[] = {
      {0, 0},          {1, 0.875f},  // 1 - (1 - 1/2)^3
      {-1, 0.875f},    {2, 1},       // the extremum, either sign
      {2.5f, 0.75f},   {3, 0.5f},    // half way down the smoothstep, then the asymptote
      {10, 0.5f},
  };
  for (const Case& k : cases) EXPECT_NEAR(c.evaluate(k.slip), k.value, 1e-5f) << "slip " << k.slip;
  // The rise is 1 - (1 - s/2)^3, whose derivative 1.5 * (1 - s/2)^2 gives 1.5 at slip 0 and 0 at
  // slip 2. The smoothstep after it also starts and ends flat, so the slope has no jump at either
  // joint.
  EXPECT_NEAR(c.slope(0), 1.5f, 1e-5f) << "3 * value / slip at the start";
  EXPECT_NEAR(c.slope(2), 0, 1e-5f);
  EXPECT_LT(c.slope(2.5f), 0);
  EXPECT_NEAR(c.slope(3), 0, 1e-5f);
  WheelFrictionCurve stiff = c;
  // Stiffness scales the values and leaves the slips alone: the extremum stays at slip 2 but drops
  // from 1 to 0.5.
  stiff.stiffness = 0.5f;
  EXPECT_NEAR(stiff.evaluate(2), 0.5f, 1e-6f);
  EXPECT_NEAR(stiff.peak(), 0.5f, 1e-6f);
  // Smooth at the joints: values from both sides meet.
  EXPECT_NEAR(c.evaluate(1.9999f), c.evaluate(2.0001f), 1e-3f);
  EXPECT_NEAR(c.evaluate(2.9999f), c.evaluate(3.0001f), 1e-3f);
}

TEST_F(WheelColliderTest, WheelsAddNeitherMassNorInertiaToTheBody) {
  // The hull alone: a 1.8 x 0.5 x 4 m box of the body's whole mass.
  const Vec3 expected{kMass * (0.25f + 16) / 12, kMass * (3.24f + 16) / 12, kMass * (3.24f + 0.25f) / 12};
  const Vec3 moments = body->inertiaTensor();
  // About 1625, 1924 and 349 kg m². Both lists are sorted so that the order of the principal axes
  // does not matter. The moments are about the hull's own centre: moving them to the centre of
  // mass 0.3 m below would add 1200 * 0.3² = 108 to two of them, far outside the tolerance.
  std::vector<float> got{moments.x, moments.y, moments.z}, want{expected.x, expected.y, expected.z};
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], want[i] * 1e-3f);
  EXPECT_FLOAT_EQ(body->mass(), kMass);
}

TEST_F(WheelColliderTest, TheSuspensionCarriesTheBodyAtItsRestCompression) {
  steps(200);
  // At rest the spring alone carries the load, so the squeeze is force divided by spring rate.
  const float compression = staticLoad() / wheels[0]->suspensionSpring;
  for (WheelCollider* w : wheels) {
    WheelHit hit;
    ASSERT_TRUE(w->getGroundHit(hit));
    EXPECT_EQ(hit.collider->tag(), "Road");
    EXPECT_NEAR(hit.force, staticLoad(), staticLoad() * 0.02f);
    EXPECT_NEAR(w->extension(), w->suspensionDistance - compression, 0.01f);
    EXPECT_NEAR(hit.forwardSlip, 0, 0.01f);
    EXPECT_NEAR(hit.sidewaysSlip, 0, 0.01f);
  }
  // The mount rides at rest height: ray length minus the squeeze.
  EXPECT_NEAR(body->position().y, 0.3f + 0.3f - compression, 0.01f);
  EXPECT_LT(glm::length(body->velocity()), 0.01f);
}

TEST_F(WheelColliderTest, ADrivingWheelSlipsBackwardsAndABrakedWheelForwards) {
  steps(50);
  // 600 Nm at a radius of 0.3 m is 2000 N per wheel, so two wheels can give 1200 kg about 3.3 m/s
  // in the second that follows.
  for (WheelCollider* w : {wheels[0], wheels[1]}) w->motorTorque = 600;
  steps(50);
  WheelHit hit;
  ASSERT_TRUE(wheels[0]->getGroundHit(hit));
  EXPECT_LT(hit.forwardSlip, 0) << "the tyre's surface runs backwards over the ground";
  EXPECT_GT(wheels[0]->rpm(), 0);
  EXPECT_GT(body->velocity().z, 1.0f) << "the car goes forward (+z)";
  WheelHit rear;
  ASSERT_TRUE(wheels[2]->getGroundHit(rear));
  EXPECT_NEAR(rear.forwardSlip, 0, 0.02f) << "a free wheel rolls with the ground";
  EXPECT_GT(wheels[2]->rpm(), 0);

  for (WheelCollider* w : {wheels[0], wheels[1]}) w->motorTorque = 0;
  // The brake torque is far beyond what stopping the wheel needs, so it has to be cut off at zero
  // speed; applied in full it would spin the wheel in reverse.
  for (WheelCollider* w : {wheels[2], wheels[3]}) w->brakeTorque = 1e9f;
  steps(2);
  ASSERT_TRUE(wheels[2]->getGroundHit(hit));
  EXPECT_EQ(wheels[2]->rpm(), 0) << "a brake this strong locks the wheel";
  EXPECT_GT(hit.forwardSlip, 0) << "the locked tyre slides forwards over the ground";
  // Slip is a speed in m/s here: a locked wheel's contact patch moves as fast as the car.
  EXPECT_NEAR(hit.forwardSlip, body->velocity().z, 0.1f);
  steps(400);
  EXPECT_LT(glm::length(body->velocity()), 0.02f) << "the car stops and stays stopped";
  EXPECT_EQ(wheels[2]->rpm(), 0) << "the brake never turns a wheel backwards";
}

TEST_F(WheelColliderTest, SlidingSidewaysGivesASignedSlipAndAForceAgainstIt) {
  steps(50);
  body->setVelocity({1.0f, 0, 0});  // the whole car slides to its right
  steps(1);
  WheelHit hit;
  ASSERT_TRUE(wheels[1]->getGroundHit(hit));
  EXPECT_GT(hit.sidewaysSlip, 0.5f) << "positive: the patch slides to the wheel's right";
  EXPECT_NEAR(hit.sidewaysDir.x, 1, 1e-3f);
  EXPECT_LT(body->velocity().x, 1.0f) << "friction slows the slide";
  steps(100);
  EXPECT_NEAR(body->velocity().x, 0, 0.01f);
}

TEST_F(WheelColliderTest, SteeredWheelsTurnTheCarTheWayTheyPoint) {
  steps(50);
  body->setVelocity({0, 0, 10});
  steps(1);
  for (WheelCollider* w : {wheels[0], wheels[1]}) w->steerAngle = 15;  // to the right
  steps(50);
  EXPECT_GT(body->angularVelocity().y, 0.1f) << "a positive yaw rate turns forward towards +x";
  EXPECT_GT(body->velocity().x, 0.1f);
  WheelHit hit;
  ASSERT_TRUE(wheels[0]->getGroundHit(hit));
  // Steering alone gives sin 15° = 0.26, and the car's own turn to the right adds to it.
  EXPECT_GT(hit.forwardDir.x, 0.1f) << "the ground direction follows the steer angle";
  engine::Vec3 p;
  engine::Quat q;
  wheels[0]->getWorldPose(p, q);
  EXPECT_GT((q * engine::axis::forward).x, 0.1f) << "so does the visible wheel";
  EXPECT_LT(p.y, wheels[0]->transform().position().y) << "hanging below its mount";
}

TEST_F(WheelColliderTest, InTheAirAWheelSpinsUpAndReportsNoGround) {
  steps(20);
  // In the 0.1 s that follows the car falls only a few centimetres, so the road stays far out of
  // the wheels' 0.6 m reach.
  body->transform().setPosition({0, 20, 0});
  wheels[0]->motorTorque = 50;
  steps(5);
  WheelHit hit;
  EXPECT_FALSE(wheels[0]->isGrounded());
  EXPECT_FALSE(wheels[0]->getGroundHit(hit));
  EXPECT_EQ(hit.collider, nullptr);
  EXPECT_GT(wheels[0]->rpm(), 0);
  EXPECT_NEAR(wheels[0]->extension(), wheels[0]->suspensionDistance, 1e-6f);
}

TEST_F(WheelColliderTest, AKinematicBodyIsOnlyLookedAt) {
  steps(20);
  body->setIsKinematic(true);
  const Vec3 before = body->position();
  wheels[0]->motorTorque = 1000;
  steps(20);
  // Exact equality on purpose: even a tiny push by the suspension or the 1000 Nm motor would show.
  EXPECT_EQ(body->position(), before) << "no wheel pushes a body moved by game code";
  EXPECT_TRUE(wheels[0]->isGrounded()) << "but the ground under it is still known";
}

}  // namespace
}  // namespace physicstest
