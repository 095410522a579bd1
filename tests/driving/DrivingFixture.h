#pragma once
// A headless device on the manual clock with the flat driving ground, its dashboard and one car
// (the starter car's size and the Melodic's torque) that the local player drives.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driving/Car_Move.h"
#include "driving/DrivingGround.h"
#include "driving/GasTank.h"
#include "driving/PlayerAccount.h"
#include "driving/PlayerDriftManager.h"
#include "driving/guiTouchesManager.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody.h"
#include "support/DeviceFixture.h"

namespace drivingtest {

class DrivingFixture : public ::testing::Test, public testsupport::DeviceFixture {
 protected:
  explicit DrivingFixture(driving::DrivingGroundOptions options = {}) : options_(options) {}

  void SetUp() override {
    ground = driving::buildDrivingGround(*device, options_);
    carObject = driving::placeCar(*device, carClass, {0, 0.05f, 0});
    car = carObject->getComponent<driving::Car_Move>();
    tank = carObject->getComponent<driving::GasTank>();
    body = carObject->getComponent<engine::Rigidbody>();
    steps(1);  // start
    driving::takeDriverRole(*car);
    steps(50);  // settle on the springs
  }

  account::UserInformation& record() { return driving::playerRecord(*device); }
  // Physics steps of the default length (0.02 s), one frame each.
  void steps(int n) {
    for (int i = 0; i < n; ++i) device->step(device->time().fixedDeltaTime());
  }
  void seconds(float s) { steps(static_cast<int>(s / device->time().fixedDeltaTime() + 0.5f)); }
  // Puts the car at a speed (km/h) along its heading, wheels rolling with it.
  void rollAt(float kmh) {
    body->setVelocity(carObject->transform().forward() * (kmh / 3.6f));
    steps(1);
  }

  std::string carClass = "MiaMelodic2017_17";
  driving::DrivingGroundOptions options_;
  driving::DrivingGround ground;
  engine::GameObject* carObject = nullptr;
  driving::Car_Move* car = nullptr;
  driving::GasTank* tank = nullptr;
  engine::Rigidbody* body = nullptr;
};

}  // namespace drivingtest
