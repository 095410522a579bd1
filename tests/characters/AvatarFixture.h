#pragma once
// A headless device on the manual clock with a floor of tarmac and sand, the town's on-foot
// controls (the dashboard's joystick and the jump button) and the local player's avatar, made
// from the avatar template outside the room service. Frames are 1/60 s.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "characters/CharacterComponents.h"
#include "characters/TarvexCharAnimation.h"
#include "characters/TarvexCharacter.h"
#include "characters/charController.h"
#include "characters/characterWalkingGUI.h"
#include "driving/DrivingGround.h"
#include "driving/TarvexJoystick.h"
#include "engine/animation/Animator.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/gui/Button.h"
#include "engine/gui/GuiSystem.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "rooms/RoomComponents.h"
#include "support/DeviceFixture.h"
#include "support/StandIns.h"

namespace avatartest {

using engine::Vec3;

class AvatarFixture : public ::testing::Test, public testsupport::DeviceFixture {
 protected:
  static constexpr float kFrame = 1.0f / 60;
  static constexpr int kStickFinger = 3;

  void SetUp() override {
    driving::registerDrivingContentTypes();
    rooms::registerRoomComponents();
    characters::registerCharacterComponents();
    engine::Physics::of(*device);
    engine::GuiSystem::of(*device);
    // Tarmac west of x = 0, sand east of it; tops at y = 0.
    ground("Road", "road", {-100, -0.5f, 0});
    ground("Sand", "Terrain", {100, -0.5f, 0});
    townState = std::make_shared<testsupport::TownStateStandIn>();
    townState->spawned = true;
    screens::TownState::install(*device, townState);
    dashboard = device->scenes().build(nlohmann::json{{"template", "DrivingDashboard"}});
    dashboard->find("Joystick")->setActive(true);
    joystick = dashboard->getComponent<driving::TarvexJoystick>();
    controls = device->scenes().build(nlohmann::json{{"template", "TownControls"}});
    controls->find("Jump")->setActive(true);
    avatarObject = device->scenes().instantiate("AlKingCharacter", start, engine::identityQuat());
    avatar = avatarObject->getComponent<characters::TarvexCharacter>();
    controller = avatarObject->getComponent<characters::charController>();
    animator = avatarObject->getComponent<engine::Animator>();
    capsule = avatarObject->getComponent<engine::CharacterController>();
    frames(30);  // started, standing
  }

  void ground(const char* name, const char* tag, const Vec3& at) {
    engine::GameObject* g = world().createObject(name);
    g->setTag(tag);
    g->transform().setPosition(at);
    g->transform().setLocalScale({200, 1, 200});
    g->addComponent<engine::BoxCollider>();
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) device->step(kFrame);
  }
  void seconds(float s) { frames(static_cast<int>(s * 60 + 0.5f)); }
  engine::Input& input() { return engine::Input::of(*device); }
  characters::characterWalkingGUI* walkingGui() { return characters::characterWalkingGUI::instance(*device); }

  // A finger on the joystick at (x, y) in half-sizes of its base from its centre, as a player
  // pushes it (down, then held there); lifted with release().
  void push(float x, float y) {
    const engine::Vec2 at{joystick->horizontalRectCenterPoint + x * joystick->rectangleWidthDividedByTwo,
                          joystick->verticalRectCenterPoint + y * joystick->rectangleHeightDividedByTwo};
    if (fingerDown_) input().touchMove(kStickFinger, at);
    else input().touchDown(kStickFinger, at);
    fingerDown_ = true;
    frames(1);
  }
  void release() {
    if (fingerDown_) input().touchUp(kStickFinger);
    fingerDown_ = false;
    frames(1);
  }
  // A tap on the jump button.
  void pressJump() {
    ASSERT_TRUE(engine::GuiSystem::of(*device).tapControl("TownControls/Jump")) << "the jump button takes touches";
    frames(2);
  }
  Vec3 position() const { return avatarObject->transform().position(); }
  int32_t tag() const { return animator->getCurrentAnimatorStateInfo(0).tagHash; }

  Vec3 start{-20, 0.05f, 0};
  std::shared_ptr<testsupport::TownStateStandIn> townState;
  engine::GameObject* dashboard = nullptr;
  engine::GameObject* controls = nullptr;
  driving::TarvexJoystick* joystick = nullptr;
  engine::GameObject* avatarObject = nullptr;
  characters::TarvexCharacter* avatar = nullptr;
  characters::charController* controller = nullptr;
  engine::Animator* animator = nullptr;
  engine::CharacterController* capsule = nullptr;

 private:
  bool fingerDown_ = false;
};

}  // namespace avatartest
