// Avatars between phones and the room service in one process: the local avatar takes the camera
// and the listener at spawn, the on-foot controls replace the driving dashboard, and on the other
// phone the copy follows the owner's pose, plays the owner's animator states (a jump included)
// and sits on the seat the owner streams.
#include <gtest/gtest.h>

#include "support/TownHarness.h"
#include "characters/TarvexCharacter.h"
#include "characters/characterWalkingGUI.h"
#include "characters/charController.h"
#include "driving/SmoothFollowCSharp.h"
#include "driving/TarvexJoystick.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/World.h"
#include "engine/gui/RectTransform.h"
#include "engine/input/Input.h"
#include "platform/realtime/NetworkView.h"
#include "platform/realtime/RealtimeClient.h"
#include "rooms/zelvanNetworkManager.h"

namespace {

using characters::TarvexCharacter;
using engine::Vec3;
using townsupport::TownHarness;
using townsupport::TownPhone;

// The avatar of `owner` as the phone `on` has it (the local one when both are the same phone).
TarvexCharacter* avatarOf(TownPhone& on, TownPhone& owner) {
  const int32_t actor = owner.rt().localActorId();
  for (TarvexCharacter* c : on.device().world().findObjectsOfType<TarvexCharacter>()) {
    const realtime::NetworkView* view = realtime::NetworkView::of(c->gameObject());
    if (view && view->creatorActorId() == actor) return c;
  }
  return nullptr;
}

int32_t tagOf(const TarvexCharacter* c) {
  const auto* a = c ? c->getComponent<engine::Animator>() : nullptr;
  return a ? a->getCurrentAnimatorStateInfo(0).tagHash : 0;
}

class AvatarNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alice = &h.addTownPhone("alice", {"2-1-1-2", "3-6-2-1"});
    bob = &h.addTownPhone("bob", {"2-1-1-2"});
    // One after the other, so that bob finds alice's room.
    h.enterTown(*alice, 2);
    ASSERT_TRUE(h.untilSpawned({alice}));
    h.enterTown(*bob, 2);
    ASSERT_TRUE(h.untilSpawned({bob}));
    ASSERT_TRUE(h.until([&] { return avatarOf(*bob, *alice) && avatarOf(*alice, *bob); }));
    mine = avatarOf(*alice, *alice);
    copy = avatarOf(*bob, *alice);
    ASSERT_TRUE(mine && copy);
    ASSERT_TRUE(mine->isLocal());
    ASSERT_FALSE(copy->isLocal());
  }
  // Alice's finger on her joystick at (x, y) half-sizes from its centre.
  void push(float x, float y) {
    auto* stick = alice->device().world().findObjectOfType<driving::TarvexJoystick>();
    ASSERT_NE(stick, nullptr);
    const engine::Vec2 at{stick->horizontalRectCenterPoint + x * stick->rectangleWidthDividedByTwo,
                          stick->verticalRectCenterPoint + y * stick->rectangleHeightDividedByTwo};
    engine::Input::of(alice->device()).touchDown(3, at);
    h.stepFor(2);
  }
  void release() {
    engine::Input::of(alice->device()).touchUp(3);
    h.stepFor(2);
  }
  float gap() const { return glm::length(mine->transform().position() - copy->transform().position()); }

  TownHarness h;
  TownPhone* alice = nullptr;
  TownPhone* bob = nullptr;
  TarvexCharacter* mine = nullptr;
  TarvexCharacter* copy = nullptr;
};

TEST_F(AvatarNetworkTest, AtSpawnTheAvatarTakesTheCameraAndTheListenerAndTheOnFootControlsShow) {
  auto& manager = alice->manager();
  auto* follow = manager.cameraSmoothFollowComponent.get();
  ASSERT_NE(follow, nullptr);
  EXPECT_EQ(follow->target.get(), mine->gameObject().child(2)) << "the avatar's camera target";
  EXPECT_EQ(follow->fpsCameraTargetCharacter.get(), &mine->gameObject());
  EXPECT_EQ(follow->fpsCameraTargetCharacterSpine.get(), mine->gameObject().child(5)->child(1));
  h.stepFor(10);
  EXPECT_FALSE(manager.mainCameraAudioListener->enabled());
  EXPECT_EQ(engine::AudioListener::active(alice->device().world()), mine->getComponent<engine::AudioListener>());
  EXPECT_FALSE(copy->getComponent<engine::AudioListener>()->enabled()) << "another player's avatar does not hear";
  // The camera stands behind and above the avatar, looking at it.
  const Vec3 eye = manager.transform().position(), target = mine->gameObject().child(2)->transform().position();
  EXPECT_NEAR(glm::length(glm::vec2(eye.x - target.x, eye.z - target.z)), follow->collisionDistance, 0.3f);
  // On foot: the joystick and the jump button, no driving panels.
  engine::GameObject* town = alice->town;
  EXPECT_TRUE(town->find("Dashboard/Joystick")->activeSelf());
  EXPECT_TRUE(town->find("TownControls/Jump")->activeSelf());
  for (const char* panel : {"Dashboard/Steering", "Dashboard/Pedals", "Dashboard/Speed", "Dashboard/Fuel"})
    EXPECT_FALSE(town->find(panel)->activeSelf()) << panel;
  // Leaving the room gives the town's camera its ears back.
  rooms::zelvanNetworkManager::leaveRoomForLandingScene(alice->device(), true);
  ASSERT_TRUE(h.until([&] { return !alice->spawned() && !alice->rt().inRoom(); }));
  h.stepFor(2);
  EXPECT_TRUE(manager.mainCameraAudioListener->enabled());
}

TEST_F(AvatarNetworkTest, TheCopyFollowsTheOwnersPoseAndPlaysTheSameStateWithinTheStreamsDelay) {
  const Vec3 start = mine->transform().position();
  push(0, 0.5f);
  ASSERT_TRUE(h.until([&] { return tagOf(mine) == TarvexCharacter::walkingAnimationTagHash; }));
  const double walking = alice->device().time().time();
  ASSERT_TRUE(h.until([&] { return tagOf(copy) == TarvexCharacter::walkingAnimationTagHash; }));
  EXPECT_LT(bob->device().time().time() - walking, 0.5) << "the copy walks within the stream's delay";
  h.stepFor(40);  // 2 s of walking
  EXPECT_GT(glm::length(mine->transform().position() - start), 3.0f);
  EXPECT_LT(gap(), 1.0f) << "the copy keeps up, a stream tick and its smoothing behind";
  // Running, then standing: the copy runs and stands where the owner stands.
  push(0, 0.95f);
  ASSERT_TRUE(h.until([&] { return tagOf(copy) == TarvexCharacter::runningAnimationTagHash; }));
  release();
  ASSERT_TRUE(h.until([&] { return tagOf(copy) == engine::animatorHash("idle"); }));
  h.stepFor(40);
  EXPECT_LT(gap(), 0.05f);
  const float turn = engine::deltaAngle(mine->transform().eulerAngles().y, copy->transform().eulerAngles().y);
  EXPECT_NEAR(turn, 0, 1.0f);
}

TEST_F(AvatarNetworkTest, AJumpOnOnePhoneIsSeenOnTheOther) {
  const float ground = copy->transform().position().y;
  auto* gui = characters::characterWalkingGUI::instance(alice->device());
  ASSERT_NE(gui, nullptr);
  gui->jumpButtonOnClickEventHandler();
  ASSERT_TRUE(gui->isCharacterJumping);
  float highest = ground;
  bool jumpState = false;
  ASSERT_TRUE(h.until([&] {
    jumpState |= tagOf(copy) == TarvexCharacter::jumpIdleAnimationTagHash;
    highest = std::max(highest, copy->transform().position().y);
    return !gui->isCharacterJumping;
  }));
  h.stepFor(20);
  EXPECT_TRUE(jumpState) << "the copy's animator played the jump";
  EXPECT_GT(highest - ground, 0.15f) << "and it rose with the owner's pose";
  EXPECT_FALSE(characters::characterWalkingGUI::instance(bob->device())->isCharacterJumping)
      << "the copy's end of the jump is not bob's";
}

TEST_F(AvatarNetworkTest, TheCopySitsOnTheStreamedSeatAndSlidesOffWhenItsOwnerStandsUp) {
  engine::GameObject* car = alice->manager().playerCar.get();
  ASSERT_NE(car, nullptr);
  engine::GameObject* seat = car->findInDescendants("carSeatDriver");
  ASSERT_NE(seat, nullptr);
  // As the driver seat will seat her: her avatar on the seat's anchor, the seat's id streamed.
  mine->STATE = TarvexCharacter::CHARACTER_DRIVING_STATE;
  mine->networkViewIdOfTheSeatCharIsUsing = realtime::NetworkView::of(*seat)->viewId();
  mine->currentSeatGameobjectChild = seat->findChild("SeatAnchor");
  mine->gameObject().setParent(seat->findChild("SeatAnchor"), false);
  ASSERT_TRUE(h.until([&] {
    const engine::GameObject* parent = copy->gameObject().parent();
    return parent && parent->name() == "SeatAnchor";
  }));
  EXPECT_EQ(copy->gameObject().parent()->parent()->name(), "carSeatDriver");
  EXPECT_EQ(copy->transform().localPosition(), Vec3(0));
  // She gets out beside the door: the copy leaves the seat and slides there.
  const Vec3 outside = seat->findChild("PositionOutside")->transform().position();
  mine->gameObject().setParent(alice->town, true);
  mine->transform().setPosition(outside);
  mine->currentSeatGameobjectChild.reset();
  mine->networkViewIdOfTheSeatCharIsUsing = 0;
  mine->STATE = TarvexCharacter::CHARACTER_ON_FOOT_STATE;
  ASSERT_TRUE(h.until([&] { return copy->gameObject().parent() == bob->town; }));
  ASSERT_TRUE(h.until([&] { return gap() < 0.05f; }));
}

}  // namespace
