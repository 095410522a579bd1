// The car controller on the flat ground: drift scoring and its thresholds, the chain and its
// cool-down, the multiplier rows, coins, the drive table, the engine pitch, sparks and the state
// stream. Cases that need exact inputs hold the car still (isReady off, so its own steps leave the
// inputs alone) and run one step of the controller's work by hand with the step length in force.
#include <cmath>

#include "DrivingFixture.h"
#include "catalog/TarvexProductClasses.h"
#include "driving/CarLightManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/gui/Text.h"
#include "engine/render/ParticleSystem.h"

namespace drivingtest {
namespace {

using driving::Car_Move;

class Car_MoveTest : public DrivingFixture {
 protected:
  // The car as scoring sees it: on the road, at a speed, with a rear-left sideways slip.
  void holdStill(int speed, float slip) {
    // Keeps the car's own steps from overwriting the speed and slip set below.
    car->isReady = false;
    car->isTerrain = false;
    car->isWarehouse = false;
    car->currentSpeed = speed;
    car->RL_wheel_hit.sidewaysSlip = slip;
  }
  // Each call stands for one fixed step of 0.02 s, so 50 calls are a second of driving.
  void scoreSteps(int n) {
    for (int i = 0; i < n; ++i) car->coins_and_distance();
  }
  std::string multiplierLabel() const { return ground.driftManager->driftDistanceMultipler->text; }
};

// Both limits are exclusive: 80 km/h and a slip of 0.4 do not score, 81 and 0.41 do. The sign of
// the slip makes no difference, and speed without slip earns nothing.
TEST_F(Car_MoveTest, ScoringNeedsMoreThan80KmhAndARearSlipOutsideTheBand) {
  struct Case {
    int speed;
    float slip;
    bool scores;
  } cases[] = {{80, 1.0f, false}, {81, 1.0f, true},    {120, 0.4f, false}, {120, -0.4f, false},
               {120, 0.41f, true}, {120, -0.41f, true}, {200, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " km/h, slip " << c.slip);
    // One car runs through all the rows, so a chain or part of a coin left by one row would make
    // the next seem to score.
    car->currentDistance = 0;
    car->distanceDrifting = false;
    car->coinsHolder = 0;
    holdStill(c.speed, c.slip);
    scoreSteps(1);
    EXPECT_EQ(car->distanceDrifting, c.scores);
    EXPECT_EQ(car->currentDistance > 0, c.scores);
    EXPECT_EQ(car->coinsHolder > 0, c.scores);
  }
}

TEST_F(Car_MoveTest, AChainScoresTenPointsASecondAndEndsFiveSecondsAfterItsLastSlidingStep) {
  holdStill(100, 1.0f);
  scoreSteps(50);  // one second of sliding
  // 50 steps of 0.02 s at ten points a second.
  EXPECT_NEAR(car->currentDistance, 10, 1e-3f);
  EXPECT_EQ(multiplierLabel(), "1");
  EXPECT_NEAR(ground.driftManager->distance, 10, 1e-3f);
  // Inside the slip band: the chain earns nothing more, and its cool-down runs.
  car->RL_wheel_hit.sidewaysSlip = 0.1f;
  // 245 steps are 4.9 s. The ten that follow bring it to 5.1 s, past the end of the chain.
  scoreSteps(245);
  EXPECT_TRUE(car->distanceDrifting) << "4.9 s after the last slide the chain still runs";
  EXPECT_NEAR(car->currentDistance, 10, 1e-3f);
  scoreSteps(10);
  EXPECT_FALSE(car->distanceDrifting);
  EXPECT_EQ(car->currentDistance, 0);
  EXPECT_EQ(car->driftMultiplier, 10);
  EXPECT_NEAR(ground.driftManager->distance, 10, 1e-3f) << "the best chain of the run stays";

  // A slide during the cool-down carries the same chain on.
  car->RL_wheel_hit.sidewaysSlip = -2;
  // A new chain from 0: 10 points, two seconds of rest, then 10 more. The rest is shorter than the
  // five seconds, so the points add up to 20 and beat the earlier best of 10. A slip of 2 earns no
  // more than a slip of 1 did.
  scoreSteps(50);
  car->RL_wheel_hit.sidewaysSlip = 0;
  scoreSteps(100);
  car->RL_wheel_hit.sidewaysSlip = -2;
  scoreSteps(50);
  EXPECT_NEAR(car->currentDistance, 20, 1e-3f);
  EXPECT_NEAR(ground.driftManager->distance, 20, 1e-3f);
}

// The score alone picks the row, and the old multiplier only decides whether there is a cheer. A
// score of 150 takes 20 to 40 with two coins and a cheer; 1500 from 80 stays at 80 without one.
// The step from 10 to 20 is not cheered either.
TEST_F(Car_MoveTest, TheMultiplierTakesTheFirstRowItsScorePasses) {
  struct Case {
    float score;
    int before;
    int drift, coins;
    bool cheer;
  } cases[] = {
      {0, 10, 10, 1, false},       {10, 10, 10, 1, false},      {10.5f, 10, 20, 1, false},
      {150, 20, 40, 2, true},      {1500, 20, 80, 3, true},  // two rows passed within one second
      {1500, 80, 80, 3, false},    {9000, 80, 160, 4, true},    {60000, 160, 320, 5, true},
      {200000, 320, 640, 6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "score " << c.score << " from " << c.before);
    car->currentDistance = c.score;
    car->driftMultiplier = c.before;
    // Starts at 1 in each row, so the expected coin value comes from the score even where the
    // drift multiplier does not change.
    car->coinMultiplier = 1;
    ground.driftManager->motivationGoodJobIsShowing = false;
    // Back to normal size, or the pulse of an earlier cheer would still show in the next row.
    ground.driftManager->driftMultiplayerTransform->setLocalScale({1, 1, 1});
    car->updateDriftScoreByMultiplier();
    EXPECT_EQ(car->driftMultiplier, c.drift);
    EXPECT_EQ(car->coinMultiplier, c.coins);
    EXPECT_EQ(ground.driftManager->motivationGoodJobIsShowing, c.cheer);
    EXPECT_EQ(ground.driftManager->driftMultiplayerTransform->localScale().x, c.cheer ? 1.4f : 1.0f);
  }
}

TEST_F(Car_MoveTest, TheMultiplierIsCheckedEverySecondAndTheLabelShowsATenth) {
  holdStill(100, 1.0f);
  // Starts a chain, so that the score written next belongs to one that is running.
  scoreSteps(1);
  car->currentDistance = 150;
  // Here the device's clock runs, not the hand-made steps, because the check is timed. It goes
  // from 10 straight to 40, past the row for 20.
  seconds(1.0f);
  EXPECT_EQ(car->driftMultiplier, 40);
  scoreSteps(1);
  car->manageGUIUpdate();
  EXPECT_EQ(multiplierLabel(), "4");
  EXPECT_EQ(ground.driftManager->driftDistance->text, "151");
  // The pulse shrinks back at one unit of scale per second.
  seconds(0.2f);
  // A pulse of 1.4 less 0.2 s at one unit a second leaves 1.2.
  EXPECT_NEAR(ground.driftManager->driftMultiplayerTransform->localScale().x, 1.2f, 0.03f);
}

TEST_F(Car_MoveTest, CoinsPayOnePerWholeCoinAndDropTheExcess) {
  holdStill(100, 1.0f);
  // Six coins a second are 0.12 a step, so eight steps make 0.96 and the ninth passes a whole
  // coin.
  car->coinMultiplier = 6;
  scoreSteps(8);  // 0.96 coin
  EXPECT_EQ(record().coin, 0);
  scoreSteps(1);  // 1.08: one coin, the 0.08 is dropped
  EXPECT_EQ(record().coin, 1);
  EXPECT_EQ(record().coinSession, 1);
  EXPECT_EQ(car->coinsHolder, 0);
  // The holder starts again from 0, so the second coin takes nine steps as well.
  scoreSteps(9);
  EXPECT_EQ(record().coin, 2);
  car->coinMultiplier = 1;
  // At 0.02 coin a step this makes 0.98, still short of a coin.
  scoreSteps(49);
  EXPECT_EQ(record().coin, 2);
  scoreSteps(2);  // a second, give or take the rounding of 50 steps of 0.02 s
  EXPECT_EQ(record().coin, 3) << "at the first multiplier, one coin a second";
}

// The rows run in order on one car, and the order matters: idling leaves the rear brake as the row
// before set it. After braking it stays at 1e9, and after reversing has released it, it stays at
// 0.
TEST_F(Car_MoveTest, TheDriveTableSetsTorquesLightsAndKeepsTheRearBrakeWhenIdle) {
  car->isReady = false;
  auto* lights = carObject->getComponent<driving::CarLightManager>();
  // The full-throttle torque is the acceleration times the step length, so the expected value has
  // to use the step in force.
  const float step = device->time().fixedDeltaTime();
  struct Case {
    int state;
    int speed;
    float motor, rearBrake;
    bool brakeLight, reverseLight;
  } cases[] = {
      {Car_Move::FLOORING_IT_STATE, 185, car->equippedCar->acceleration * step, 0, false, false},
      {Car_Move::FLOORING_IT_STATE, 186, 0, 0, false, false},  // above maxSpeed: no torque, no brake
      {Car_Move::BRAKING_STATE, 50, 0, 1e9f, true, false},
      {Car_Move::IDLE_GAS_STATE, 50, 0, 1e9f, false, false},  // idle keeps the brake on
      {Car_Move::REVERSE_STATE, 46, -100, 0, false, true},
      {Car_Move::REVERSE_STATE, 47, 0, 0, false, true},
      {Car_Move::IDLE_GAS_STATE, 0, 0, 0, false, false},      // and keeps it off
  };
  // The 185 and 186 rows lie on either side of this car's top speed and mean nothing for a car
  // with another one.
  ASSERT_EQ(car->equippedCar->maxSpeed, 185);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " at " << c.speed);
    car->GAS_STATE = c.state;
    car->currentSpeed = c.speed;
    car->steerAngle = 12;
    car->frontWheelDrive();
    EXPECT_FLOAT_EQ(car->FR_wheel->motorTorque, c.motor);
    EXPECT_FLOAT_EQ(car->FL_wheel->motorTorque, c.motor);
    EXPECT_FLOAT_EQ(car->RR_wheel->brakeTorque, c.rearBrake);
    EXPECT_FLOAT_EQ(car->RL_wheel->brakeTorque, c.rearBrake);
    EXPECT_EQ(lights->isBrakeOn, c.brakeLight);
    EXPECT_EQ(lights->isReverseOn, c.reverseLight);
    EXPECT_EQ(car->FR_wheel->steerAngle, 12);
  }
  car->GAS_STATE = Car_Move::BRAKING_STATE;
  car->frontWheelDrive();
  car->resetCarMoveVars();
  EXPECT_EQ(car->RR_wheel->brakeTorque, car->brakeValue) << "a reset car stands parked";
  EXPECT_EQ(car->FR_wheel->motorTorque, 0);
  EXPECT_EQ(car->GAS_STATE, Car_Move::IDLE_GAS_STATE);
  EXPECT_FALSE(car->hasLocalDriver);
}

TEST_F(Car_MoveTest, IdleAfterBrakingHoldsTheRearWheelsOnTheRealCar) {
  ground.controls->isGasPadelPressed = true;
  seconds(3);
  ASSERT_GT(car->currentSpeed, 20);
  ground.controls->isGasPadelPressed = false;
  ground.controls->isBrakePressed = true;
  // Only a short press: the car has to be still rolling when the pedal is released, because at a
  // standstill the same pedal reverses.
  steps(3);
  ground.controls->isBrakePressed = false;
  seconds(1);
  EXPECT_EQ(car->GAS_STATE, Car_Move::IDLE_GAS_STATE);
  EXPECT_EQ(car->RL_wheel->brakeTorque, car->brakeValue);
  // The lock comes from the brake torque that idling leaves in place; the wheels do not turn
  // although the car was moving.
  EXPECT_EQ(car->RL_wheel->rpm(), 0) << "the rear wheels stay locked";
  ground.controls->isGasPadelPressed = true;
  steps(2);
  EXPECT_EQ(car->RL_wheel->brakeTorque, 0) << "full throttle lets them go";
}

TEST_F(Car_MoveTest, ReverseDrivesBackwardsAndStopsPushingAt47Kmh) {
  ground.controls->isBrakePressed = true;  // at a standstill the brake pedal reverses
  seconds(1);
  EXPECT_EQ(car->GAS_STATE, Car_Move::REVERSE_STATE);
  // A negative product with the forward axis means the car moves against the way it faces.
  EXPECT_LT(glm::dot(body->velocity(), carObject->transform().forward()), 0) << "the car rolls backwards";
  // Puts the car well past the reverse limit at once, so a single step shows the torque cut.
  rollAt(-60);
  steps(1);
  EXPECT_EQ(car->FR_wheel->motorTorque, 0) << "no reverse torque at 47 km/h and above";
}

// The pitch is the speed in m/s over the gear's divisor, held between 0.4 and 3.7. At 24 km/h it
// is 24 / 3.6 / 3 = 2.22, and at 25 the divisor becomes 6 and it drops to 1.16, like a gear
// change. At 0 the lower limit applies.
TEST_F(Car_MoveTest, TheEnginePitchStepsWithTheGears) {
  car->isReady = false;
  struct Case {
    int speed;
    float divisor;
  } cases[] = {{0, 3}, {24, 3}, {25, 6}, {46, 6}, {47, 9}, {74, 9}, {75, 12}, {95, 15}, {199, 15}};
  for (const Case& c : cases) {
    car->currentSpeed = c.speed;
    car->playEngineSound();
    EXPECT_EQ(car->audioClipSpeed, c.divisor) << c.speed;
    EXPECT_NEAR(car->engineSound->pitch, std::clamp(c.speed / 3.6f / c.divisor, 0.4f, 3.7f), 1e-5f) << c.speed;
  }
  car->currentSpeed = 250;
  const float before = car->engineSoundPitchRatio;
  car->playEngineSound();
  EXPECT_EQ(car->engineSoundPitchRatio, before) << "at 200 km/h and above nothing is recomputed";
  // Going forward, 40 km/h would use the divisor 6; with the reverse light on it is 3.
  carObject->getComponent<driving::CarLightManager>()->isReverseOn = true;
  car->currentSpeed = 40;
  car->playEngineSound();
  EXPECT_EQ(car->audioClipSpeed, 3) << "reverse keeps the first step";
}

// The sparks come on 4 km/h below a gear step and go off at the step: 21 to 24 before the one at
// 25, and from 43 before the one at 47. The rows share one car, so this also shows that they are
// switched off again.
TEST_F(Car_MoveTest, RearDriveCarsSparkJustBelowEachGear) {
  car->isReady = false;
  struct Case {
    int speed;
    bool on;
  } cases[] = {{20, false}, {21, true}, {24, true}, {25, false}, {43, true}, {94, true}, {196, true}, {200, false}};
  for (const Case& c : cases) {
    car->currentSpeed = c.speed;
    car->manageSparks();
    EXPECT_EQ(car->R_spark_particle->emitting, c.on) << c.speed;
    EXPECT_EQ(car->L_spark_particle->emitting, c.on) << c.speed;
  }
}

TEST_F(Car_MoveTest, TheStreamCarriesTenValuesAndTheTankInOrderAndSkipsValuesThatAreNotNumbers) {
  car->isReady = false;
  carObject->transform().setPosition({5, 1, 7});
  car->RL_wheel_hit.sidewaysSlip = 2.5f;
  car->FL_wheel_hit.forwardSlip = -1.25f;
  car->currentSpeed = 97;
  car->FR_wheel->steerAngle = 20;
  // Differs from the right wheel's angle, so swapped values would be noticed.
  car->FL_wheel->steerAngle = 19;
  auto* lights = carObject->getComponent<driving::CarLightManager>();
  lights->isBrakeOn = true;
  lights->startFlashing = true;
  tank->gasTank = 321;
  std::vector<uint8_t> bytes;
  {
    auto out = realtime::NetworkStream::writing(bytes);
    realtime::NetworkView& view = *realtime::NetworkView::of(*carObject);
    // The observers write one after another into the same bytes without names or markers. The
    // reading side has to call them in the same order, or each value lands in the wrong field.
    for (auto* o : view.observers()) o->onSerializeNetworkView(out, view);
  }
  ASSERT_FALSE(bytes.empty());

  engine::GameObject* other = driving::placeCar(*device, carClass, {50, 0.05f, 0});
  // Lets the new car's components start before they are given data.
  steps(1);
  auto* copy = other->getComponent<Car_Move>();
  auto in = realtime::NetworkStream::reading(bytes);
  realtime::NetworkView& view = *realtime::NetworkView::of(*other);
  for (auto* o : view.observers()) o->onSerializeNetworkView(in, view);
  // The reader has used exactly what was written; a value added on one side only fails here.
  EXPECT_TRUE(in.atEnd());
  // The received position is kept apart from the transform, as the pose the copy is to reach.
  EXPECT_EQ(copy->networkPosition, engine::Vec3(5, 1, 7));
  EXPECT_EQ(copy->RL_wheel_hit.sidewaysSlip, 2.5f);
  EXPECT_EQ(copy->FL_wheel_hit.forwardSlip, -1.25f);
  EXPECT_EQ(copy->currentSpeed, 97);
  EXPECT_EQ(copy->FR_wheel->steerAngle, 20);
  EXPECT_EQ(copy->FL_wheel->steerAngle, 19);
  auto* copyLights = other->getComponent<driving::CarLightManager>();
  EXPECT_TRUE(copyLights->isBrakeOn);
  // The one false flag lies between two true ones, so a shift by one place is caught.
  EXPECT_FALSE(copyLights->isReverseOn);
  EXPECT_TRUE(copyLights->startFlashing);
  EXPECT_EQ(other->getComponent<driving::GasTank>()->gasTank, 321);

  // A tick whose pose is not a number leaves the last good pose in place.
  std::vector<uint8_t> broken;
  {
    auto out = realtime::NetworkStream::writing(broken);
    out.writeVector3({5, 1, 7});
    // A quaternion of length zero is no rotation. The values around it follow the car's order:
    // position, rotation, two slips, speed, two steering angles and three light flags.
    out.writeQuaternion(engine::Quat(0, 0, 0, 0));
    for (int i = 0; i < 2; ++i) out.writeFloat(0);
    out.writeInt(3);
    for (int i = 0; i < 2; ++i) out.writeFloat(0);
    for (int i = 0; i < 3; ++i) out.writeBool(false);
  }
  // A known good rotation, so the check can tell a kept value from an overwritten one.
  copy->networkRotation = engine::identityQuat();
  auto in2 = realtime::NetworkStream::reading(broken);
  // Only the car's own component is called, because the handmade bytes carry no tank value.
  copy->onSerializeNetworkView(in2, view);
  EXPECT_EQ(copy->networkRotation, engine::identityQuat());
  // The bad rotation is dropped alone: the speed after it in the stream is still taken.
  EXPECT_EQ(copy->currentSpeed, 3);
}

}  // namespace
}  // namespace drivingtest
