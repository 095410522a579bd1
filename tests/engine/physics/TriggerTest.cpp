#include <functional>

#include "PhysicsFixture.h"

namespace physicstest {
namespace {

using engine::Vec3;
using Events = std::vector<std::string>;

class TriggerTest : public PhysicsFixture {
 protected:
  // A static 2 m trigger box at the origin, and a weightless ball left of it moving right.
  void SetUp() override {
    zone = box("Zone", {0, 0, 0}, {2, 2, 2});
    zone->setIsTrigger(true);
    zoneLog = zone->gameObject().addComponent<Recorder>();
    ballBody = ball("Ball", {-3, 0, 0}, 0.25f);
    ballBody->setUseGravity(false);
    ballLog = ballBody->gameObject().addComponent<Recorder>();
  }
  void rollBallIn() {
    ballBody->setVelocity({5, 0, 0});
    steps(30);  // 0.6 s: the ball's centre reaches x = 0
    ballBody->setVelocity({0, 0, 0});
  }

  engine::BoxCollider* zone = nullptr;
  Recorder* zoneLog = nullptr;
  engine::Rigidbody* ballBody = nullptr;
  Recorder* ballLog = nullptr;
};

TEST_F(TriggerTest, BodyPassingThroughEntersAndLeavesOnceOnBothSides) {
  ballBody->setVelocity({5, 0, 0});
  steps(75);  // 1.5 s: from x = -3 to x = 4.5, right through the zone
  EXPECT_EQ(zoneLog->events, (Events{"triggerEnter:Ball", "triggerExit:Ball"}));
  EXPECT_EQ(ballLog->events, (Events{"triggerEnter:Zone", "triggerExit:Zone"}));
  EXPECT_GT(zoneLog->stays, 10);
  EXPECT_EQ(zoneLog->stays, ballLog->stays);
  EXPECT_NEAR(ballBody->position().x, 4.5f, 0.05f);  // a trigger does not slow what passes
}

TEST_F(TriggerTest, ReportsReachTheBodyObjectOfAChildCollider) {
  engine::GameObject* car = object("Car", {0, 0, 8});
  auto* carBody = car->addComponent<engine::Rigidbody>();
  carBody->setUseGravity(false);
  auto* carLog = car->addComponent<Recorder>();
  engine::BoxCollider* hull = box("Hull", {0, 0, 8}, {1, 1, 1}, car);
  auto* hullLog = hull->gameObject().addComponent<Recorder>();
  steps(1);
  carBody->setVelocity({0, 0, -10});
  steps(40);  // from z = 8 through the zone to z = 0
  EXPECT_EQ(hullLog->events, (Events{"triggerEnter:Zone"}));
  EXPECT_EQ(carLog->events, (Events{"triggerEnter:Zone"}));
  EXPECT_EQ(zoneLog->events, (Events{"triggerEnter:Hull"}));
  EXPECT_EQ(hull->attachedRigidbody(), carBody);
}

TEST_F(TriggerTest, StaticColliderInsideAStaticTriggerReportsNothing) {
  box("Wall", {0.5f, 0, 0}, {1, 1, 1});
  steps(20);
  EXPECT_TRUE(zoneLog->events.empty());
}

TEST_F(TriggerTest, IgnoredPairReportsNothing) {
  physics.ignoreCollision(*zone, *ballBody->getComponent<engine::Collider>());
  rollBallIn();
  steps(5);
  EXPECT_TRUE(zoneLog->events.empty());
  EXPECT_TRUE(ballLog->events.empty());
}

// Every way a collider can leave the world while it is inside a trigger: one exit on the
// trigger's side, then silence.
TEST_F(TriggerTest, LeavingTheWorldInsideATriggerReportsOneExit) {
  struct Case {
    const char* name;
    std::function<void(engine::Rigidbody&)> leave;
    bool ballHearsExit;  // the ball's own components are still there and enabled
  };
  const Case cases[] = {
      {"collider disabled", [](engine::Rigidbody& b) { b.getComponent<engine::Collider>()->setEnabled(false); }, true},
      {"object deactivated", [](engine::Rigidbody& b) { b.gameObject().setActive(false); }, false},
      {"object destroyed", [](engine::Rigidbody& b) { engine::destroy(&b.gameObject()); }, false},
      {"collider destroyed", [](engine::Rigidbody& b) { engine::destroy(b.getComponent<engine::Collider>()); }, true},
      {"object destroyed at once", [](engine::Rigidbody& b) { b.world().destroyImmediate(&b.gameObject()); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    device.world().clear();
    SetUp();
    rollBallIn();
    ASSERT_EQ(zoneLog->events, (Events{"triggerEnter:Ball"}));
    c.leave(*ballBody);
    steps(1);  // deferred destruction ends with this frame
    EXPECT_EQ(zoneLog->events, (Events{"triggerEnter:Ball", "triggerExit:Ball"}));
    if (c.ballHearsExit) {
      EXPECT_EQ(ballLog->events, (Events{"triggerEnter:Zone", "triggerExit:Zone"}));
    }
    steps(10);
    EXPECT_EQ(zoneLog->events.size(), 2u);
  }
}

TEST_F(TriggerTest, DisabledColliderReportsItsExitAtOnceAndEntersAgainWhenEnabled) {
  rollBallIn();
  auto* collider = ballBody->getComponent<engine::Collider>();
  collider->setEnabled(false);
  EXPECT_EQ(zoneLog->events, (Events{"triggerEnter:Ball", "triggerExit:Ball"}));  // before any step
  collider->setEnabled(true);
  steps(1);
  EXPECT_EQ(zoneLog->events, (Events{"triggerEnter:Ball", "triggerExit:Ball", "triggerEnter:Ball"}));
}

TEST_F(TriggerTest, TriggerDeactivatedWithSomethingInsideTellsTheOtherSide) {
  rollBallIn();
  zone->gameObject().setActive(false);
  EXPECT_EQ(ballLog->events, (Events{"triggerEnter:Zone", "triggerExit:Zone"}));
  EXPECT_EQ(zoneLog->events, (Events{"triggerEnter:Ball"}));  // its own components are inactive
}

// A handler that takes the other collider away while the enter is being told: the side that
// heard the enter hears the exit, the other side hears neither.
class DisableOnEnter : public engine::Component {
  ENGINE_COMPONENT(DisableOnEnter)
 public:
  void onTriggerEnter(engine::Collider& other) override { other.setEnabled(false); }
};

TEST_F(TriggerTest, ColliderDisabledByAnEnterHandlerGetsNoHalfReports) {
  zone->gameObject().addComponent<DisableOnEnter>();
  rollBallIn();
  steps(3);
  EXPECT_EQ(zoneLog->events, (Events{"triggerEnter:Ball", "triggerExit:Ball"}));
  EXPECT_TRUE(ballLog->events.empty());
}

TEST_F(TriggerTest, MovingFromOneTriggerToTheNextReportsTheExitFirst) {
  engine::BoxCollider* next = box("Next", {4, 0, 0}, {2, 2, 2});
  next->setIsTrigger(true);
  rollBallIn();
  ballBody->setPosition({4, 0, 0});
  steps(1);
  EXPECT_EQ(ballLog->events, (Events{"triggerEnter:Zone", "triggerExit:Zone", "triggerEnter:Next"}));
}

TEST_F(TriggerTest, CharacterControllerWalkingThroughASeatTriggerOnAKinematicCar) {
  engine::GameObject* car = object("Car", {0, 0, 10});
  car->addComponent<engine::Rigidbody>()->setIsKinematic(true);
  engine::BoxCollider* seat = box("DriverSeat", {0, 1.1f, 10}, {1, 2, 1}, car);  // clear of the floor
  seat->setIsTrigger(true);
  auto* seatLog = seat->gameObject().addComponent<Recorder>();
  box("Hull", {0, 1.1f, 11.2f}, {2, 1, 2}, car);  // overlaps the seat: one body, no report
  floor();
  engine::GameObject* avatar = object("Avatar", {-3, 0, 10});
  avatar->setTag("character");
  auto* cc = avatar->addComponent<engine::CharacterController>();
  cc->setCenter({0, 1, 0});
  cc->setHeight(1.8f);
  cc->setRadius(0.3f);

  auto walk = [&](float seconds, const Vec3& speed) {
    for (int i = 0; i < int(seconds * 50); ++i) {
      cc->simpleMove(speed);
      steps(1);
    }
  };
  walk(1.5f, {2, 0, 0});  // to x = 0, into the seat
  EXPECT_EQ(seatLog->events, (Events{"triggerEnter:Avatar"}));
  cc->setEnabled(false);  // gets in: its collider goes off
  EXPECT_EQ(seatLog->events, (Events{"triggerEnter:Avatar", "triggerExit:Avatar"}));
  cc->setEnabled(true);
  walk(2, {2, 0, 0});  // on and out the other side
  EXPECT_EQ(seatLog->events,
            (Events{"triggerEnter:Avatar", "triggerExit:Avatar", "triggerEnter:Avatar", "triggerExit:Avatar"}));
}

}  // namespace
}  // namespace physicstest
