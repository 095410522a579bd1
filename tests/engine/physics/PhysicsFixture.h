#pragma once
// A headless device on the manual clock with its physics, helpers that build small scenes, and a
// component that writes down every contact and trigger report it hears.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collision.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/TerrainCollider.h"
#include "support/TestSupport.h"

namespace physicstest {

using engine::Vec3;

// Writes "kind:other object" for each report, e.g. "triggerEnter:Ball".
class Recorder : public engine::Component {
  ENGINE_COMPONENT(Recorder)
 public:
  std::vector<std::string> events;
  std::vector<engine::Collision> collisions;
  int stays = 0;

  void onTriggerEnter(engine::Collider& other) override { events.push_back("triggerEnter:" + other.gameObject().name()); }
  void onTriggerExit(engine::Collider& other) override { events.push_back("triggerExit:" + other.gameObject().name()); }
  void onTriggerStay(engine::Collider&) override { ++stays; }
  void onCollisionEnter(const engine::Collision& c) override {
    events.push_back("collisionEnter:" + c.gameObject().name());
    collisions.push_back(c);
  }
  void onCollisionExit(const engine::Collision& c) override {
    events.push_back("collisionExit:" + c.gameObject().name());
    collisions.push_back(c);
  }
};

class PhysicsFixture : public ::testing::Test {
 protected:
  PhysicsFixture()
      : device_(std::make_unique<engine::Device>(engine::DeviceOptions{.dataDir = dir_.path(), .manualClock = true})),
        device(*device_),
        physics(engine::Physics::of(device)) {}

  engine::GameObject* object(const std::string& name, const Vec3& position, engine::GameObject* parent = nullptr) {
    engine::GameObject* go = device.world().createObject(name, parent);
    go->transform().setPosition(position);
    return go;
  }
  // A static box of full size `size` centred at `position`.
  engine::BoxCollider* box(const std::string& name, const Vec3& position, const Vec3& size,
                           engine::GameObject* parent = nullptr) {
    auto* c = object(name, position, parent)->addComponent<engine::BoxCollider>();
    c->setSize(size);
    return c;
  }
  engine::SphereCollider* sphere(const std::string& name, const Vec3& position, float radius,
                                 engine::GameObject* parent = nullptr) {
    auto* c = object(name, position, parent)->addComponent<engine::SphereCollider>();
    c->setRadius(radius);
    return c;
  }
  // A dynamic ball of `radius` and 1 kg.
  engine::Rigidbody* ball(const std::string& name, const Vec3& position, float radius = 0.5f) {
    engine::SphereCollider* c = sphere(name, position, radius);
    return c->gameObject().addComponent<engine::Rigidbody>();
  }
  // A 40 x 1 x 40 m floor whose top is at y = 0.
  engine::BoxCollider* floor(const std::string& name = "Floor") { return box(name, {0, -0.5f, 0}, {40, 1, 40}); }

  // Physics steps of the default length (0.02 s), one frame each.
  void steps(int n) {
    for (int i = 0; i < n; ++i) device.step(device.time().fixedDeltaTime());
  }

  testsupport::TempDir dir_;
  std::unique_ptr<engine::Device> device_;
  engine::Device& device;
  engine::Physics& physics;
};

}  // namespace physicstest
