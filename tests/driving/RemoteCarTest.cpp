// Two phones and the room service in one process: ann's drive bot drives her car on the flat
// ground, drifts, earns coins and raises her "drift" property; bob's copy of the car follows the
// streamed pose and replays the smoke, skid marks and squeal from the streamed slip.
#include <gtest/gtest.h>

#include <cmath>

#include "catalog/TarvexProductClasses.h"
#include "driving/Car_Move.h"
#include "driving/DriveBot.h"
#include "driving/DrivingGround.h"
#include "driving/PlayerAccount.h"
#include "driving/PlayerDriftManager.h"
#include "driving/guiTouchesManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"
#include "support/RoomsHarness.h"

namespace drivingtest {
namespace {

using namespace realtimetest;

class RemoteCarTest : public ::testing::Test {
 protected:
  RoomsHarness h;
  Phone* ann = nullptr;
  Phone* bob = nullptr;

  void SetUp() override {
    ann = &h.addPhone("ann");
    bob = &h.addPhone("bob");
    for (Phone* p : {ann, bob}) driving::buildDrivingGround(*p->device);
    h.createRoom(*ann, "Zelvan 7");
    h.joinRoom(*bob, "Zelvan 7");
    ASSERT_TRUE(h.until([&] { return allSee({ann, bob}, 2); }));
    // What the spawn publishes when the room is joined.
    ann->rt().setLocalPlayerProperties({{"drift", realtime::Value(int32_t(0))},
                                        {"equippedCar", realtime::Value("2-1-1-17")}});
  }
  static driving::Car_Move* carOn(Phone* p) {
    auto cars = p->device->world().findObjectsOfType<driving::Car_Move>();
    return cars.empty() ? nullptr : cars.front();
  }
};

TEST_F(RemoteCarTest, TheRemoteCopyFollowsTheDriversPoseAndSmokesFromTheStreamedSlip) {
  auto* bot = ann->device->world().createObject("Bot")->addComponent<driving::DriveBot>();
  driving::placeCar(*ann->device, "MiaMelodic2017_17", {0, 0.05f, 0});
  ASSERT_TRUE(h.until([&] { return carOn(bob) != nullptr; }));
  ASSERT_TRUE(h.until([&] { return bot->car() != nullptr; }));
  driving::Car_Move* own = carOn(ann);
  driving::Car_Move* copy = carOn(bob);
  EXPECT_TRUE(own->isOwner());
  EXPECT_FALSE(copy->isOwner());

  float travelled = 0, streamedSlip = 0;
  bool smoked = false, skidded = false, squealed = false;
  engine::Vec3 last = copy->transform().position();
  const bool done = h.until(
      [&] {
        const engine::Vec3 theirs = copy->transform().position();
        travelled += glm::length(theirs - last);
        last = theirs;
        streamedSlip = std::max(streamedSlip, std::abs(copy->RL_wheel_hit.sidewaysSlip));
        smoked |= copy->RL_particle->isEmitting() && copy->RL_particle->material == copy->smokeMat;
        skidded |= copy->RL_skid->time == static_cast<float>(copy->skidLiveTime);
        squealed |= copy->sideDriftSound->isPlaying();
        return smoked && skidded && squealed && bot->drifts() >= 1 && bot->phase() == driving::DriveBot::Phase::RunUp;
      },
      60);
  ASSERT_TRUE(done) << "drifts " << bot->drifts() << ", smoke " << smoked << ", slip seen " << streamedSlip;
  EXPECT_GT(travelled, 100) << "the copy moved with the car";
  EXPECT_GT(streamedSlip, 2.0f) << "the driver's slide came with the stream";
  EXPECT_TRUE(copy->carRigidbody->isKinematic());
  EXPECT_FALSE(own->carRigidbody->isKinematic());
  ASSERT_NE(copy->equippedCar, nullptr) << "from the owner's \"equippedCar\"";
  EXPECT_EQ(copy->equippedCar->productID, "2-1-1-17");

  // The driver brakes to a stop (idle keeps the rear brake on): the copy glides onto its pose.
  bot->setEnabled(false);
  auto* controls = driving::guiTouchesManager::instance(*ann->device);
  controls->isBrakePressed = true;
  ASSERT_TRUE(h.until([&] { return own->currentSpeed < 5; }, 20));
  controls->isBrakePressed = false;
  EXPECT_TRUE(h.until(
      [&] {
        return glm::length(copy->transform().position() - own->transform().position()) < 0.1f &&
               engine::angleBetween(copy->transform().forward(), own->transform().forward()) < 1;
      },
      20))
      << "the copy ends " << glm::length(copy->transform().position() - own->transform().position())
      << " m from the car";

  // The chain's best reaches the room and the record within the 15 s publish.
  account::UserInformation& record = driving::playerRecord(*ann->device);
  EXPECT_GT(record.coin, 0);
  EXPECT_EQ(record.coinSession, record.coin);
  auto* manager = driving::PlayerDriftManager::find(*ann->device);
  ASSERT_GT(manager->distance, 1);
  ASSERT_TRUE(h.until(
      [&] {
        const realtime::Player* seen = bob->rt().player(ann->rt().localActorId());
        if (!seen) return false;
        auto it = seen->properties.find("drift");
        return it != seen->properties.end() && it->second.asInt() > 0;
      },
      60))
      << "bob sees ann's best drift";
  EXPECT_GT(record.driftMaxSession, 0);
  EXPECT_GT(driving::unservedSyncRequests(*ann->device), 0)
      << "a gameplay sync was asked for (this device has no account driver to send it)";
}

}  // namespace
}  // namespace drivingtest
