/*
 * Measures collider shapes from outside with rays and lets balls land or roll on them, so box,
 * sphere, capsule, terrain and triangle mesh are checked by where their surfaces really are.
 * Changes made through a collider's own setters count at once, while a new scale on the transform
 * needs syncTransforms before the next ray. The last tests cover shapes that must stay out of the
 * world: meshes under a moving body, and meshes or heights with bad data.
 */
#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "PhysicsFixture.h"
#include "engine/core/Scene.h"

namespace physicstest {
namespace {

using engine::Vec3;

class ShapeTest : public PhysicsFixture {
 protected:
  // Distance from `from` along `dir` to the first solid surface, or -1.
  float distance(const Vec3& from, const Vec3& dir) {
    auto hit = physics.raycast(from, dir, 100, engine::kAllLayers, engine::QueryTriggers::Ignore);
    return hit ? hit->distance : -1;
  }
};

TEST_F(ShapeTest, ShapesHaveTheirSizeCentreAndScale) {
  engine::BoxCollider* b = box("Box", {0, 0, 0}, {2, 4, 6});
  b->setCenter({0, 1, 0});
  EXPECT_NEAR(distance({0, 10, 0}, {0, -1, 0}), 10 - 3.0f, 1e-3f);  // top at 1 + 2
  EXPECT_NEAR(distance({0, 0, 10}, {0, 0, -1}), 10 - 3.0f, 1e-3f);
  b->transform().setLocalScale({1, 1, 2});
  physics.syncTransforms();
  // Size and scale multiply: 6 * 2 / 2 puts the face at z = 6. The later size of 1 is still
  // doubled, which gives 1.
  EXPECT_NEAR(distance({0, 0, 10}, {0, 0, -1}), 10 - 6.0f, 1e-3f);
  b->setSize({2, 4, 1});
  EXPECT_NEAR(distance({0, 0, 10}, {0, 0, -1}), 10 - 1.0f, 1e-3f);

  engine::SphereCollider* s = sphere("Sphere", {20, 0, 0}, 1);
  s->transform().setLocalScale({1, 3, 1});  // the largest axis scales a sphere
  physics.syncTransforms();
  // Measured along z, whose own scale is 1, the radius is still 3, so the sphere grows evenly
  // instead of becoming an ellipsoid.
  EXPECT_NEAR(distance({20, 0, 10}, {0, 0, -1}), 10 - 3.0f, 1e-3f);

  struct Capsule {
    engine::CapsuleDirection direction;
    Vec3 along;
  };
  for (const Capsule& c : {Capsule{engine::CapsuleDirection::X, {1, 0, 0}}, Capsule{engine::CapsuleDirection::Y, {0, 1, 0}},
                           Capsule{engine::CapsuleDirection::Z, {0, 0, 1}}}) {
    SCOPED_TRACE(int(c.direction));
    // Removes the box at the origin and the capsule of the last round, which would otherwise stop
    // the rays. The pointers b and s are dead from here on.
    device.world().clear();
    auto* cap = object("Capsule", {0, 0, 0})->addComponent<engine::CapsuleCollider>();
    cap->setDirection(c.direction);
    cap->setRadius(0.5f);
    // The height includes both round ends, so the surface lies 1.5 m from the centre along the
    // axis, not 1.5 + 0.5.
    cap->setHeight(3);
    EXPECT_NEAR(distance(c.along * 10.0f, -c.along), 10 - 1.5f, 1e-3f);  // cap to cap: 3 m
    // Any axis at right angles to the capsule shows its radius. Y serves for X and Z, but for Y
    // itself another one is needed.
    const Vec3 across = c.direction == engine::CapsuleDirection::Y ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
    EXPECT_NEAR(distance(across * 10.0f, -across), 10 - 0.5f, 1e-3f);
  }
}

TEST_F(ShapeTest, TerrainFollowsItsHeightsBetweenSamples) {
  // 3 x 3 samples 10 m apart: a ridge along z at x = 10, 4 m high.
  auto* terrain = object("Sand", {100, 0, 100})->addComponent<engine::TerrainCollider>();
  // Heights are listed with x running fastest, and the first sample lies at the object's position,
  // so the grid covers x and z from 100 to 120.
  terrain->setHeights(3, 3, {0, 4, 0, 0, 4, 0, 0, 4, 0}, {10, 10});
  terrain->gameObject().setTag("Terrain");
  struct Probe {
    float x, z, height;
  };
  // Between samples the height is interpolated: x = 105 is halfway up, 2 m, and x = 117.5 is three
  // quarters of the way down from the ridge, 1 m.
  for (const Probe& p : {Probe{100, 100, 0}, Probe{110, 105, 4}, Probe{105, 110, 2}, Probe{117.5f, 119.5f, 1}}) {
    SCOPED_TRACE(p.x);
    auto hit = physics.raycast({p.x, 50, p.z}, {0, -1, 0});
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->point.y, p.height, 1e-3f);
    EXPECT_TRUE(hit->collider->compareTag("Terrain"));
  }
  EXPECT_FALSE(physics.raycast({95, 50, 100}, {0, -1, 0}).has_value());  // off the grid

  engine::Rigidbody* b = ball("Ball", {109, 4.5f, 105});
  steps(50);
  EXPECT_LT(b->position().x, 108.5f);  // rolling down the slope away from the ridge
  // The lower bound would catch a ball that sank through the slope.
  EXPECT_GT(b->position().y, 2.5f);
}

TEST_F(ShapeTest, BodyLandsOnATriangleMesh) {
  // Two triangles making a 10 x 10 square at y = 1.
  auto mesh = std::make_shared<engine::TriangleMesh>(
      std::vector<Vec3>{{-5, 1, -5}, {5, 1, -5}, {5, 1, 5}, {-5, 1, 5}}, std::vector<uint32_t>{0, 2, 1, 0, 3, 2});
  auto* road = object("Road", {0, 0, 0})->addComponent<engine::MeshCollider>();
  road->setMesh(mesh);
  // Two colliders use one mesh, each at its own place. The ball tests the first and the ray below
  // the second.
  auto* shared = object("RoadCopy", {20, 0, 0})->addComponent<engine::MeshCollider>();
  shared->setMesh(mesh);
  engine::Rigidbody* b = ball("Ball", {0, 4, 0});
  steps(150);
  EXPECT_NEAR(b->position().y, 1.5f, 0.02f);
  auto hit = physics.raycast({20, 5, 0}, {0, -1, 0});
  // The index order of the triangles makes them face up, and the normal checked below agrees.
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->gameObject().name(), "RoadCopy");
  EXPECT_NEAR(hit->normal.y, 1.0f, 1e-4f);
}

TEST_F(ShapeTest, StaticOnlyShapesStayOutOfMovingBodies) {
  engine::GameObject* car = object("Car", {0, 0, 0});
  car->addComponent<engine::Rigidbody>();
  auto* mesh = object("Body", {0, 0, 0}, car)->addComponent<engine::MeshCollider>();
  mesh->setMesh(std::make_shared<engine::TriangleMesh>(std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
                                                       std::vector<uint32_t>{0, 1, 2}));
  // Setting a mesh is not enough: under a Rigidbody this collider stays out of the world and
  // queries do not find it.
  EXPECT_FALSE(mesh->inWorld());
  EXPECT_TRUE(physics.overlapSphere({0, 0, 0}, 2).empty());
  engine::destroy(car->getComponent<engine::Rigidbody>());
  // The step lets the removal of the body take effect, after which the collider enters the world
  // by itself.
  steps(1);
  EXPECT_TRUE(mesh->inWorld());  // static now
  EXPECT_EQ(physics.overlapSphere({0, 0, 0}, 2).size(), 1u);
}

TEST_F(ShapeTest, BadMeshesAndHeightsAreRefused) {
  using V = std::vector<Vec3>;
  using I = std::vector<uint32_t>;
  const float nan = std::nanf("");
  // The meshes fail for different reasons: no triangle at all, an index count that is not a
  // multiple of 3, index 3 with only vertices 0 to 2, and a coordinate that is not a number.
  EXPECT_THROW(engine::TriangleMesh(V{{0, 0, 0}}, I{}), std::invalid_argument);
  EXPECT_THROW(engine::TriangleMesh(V{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, I{0, 1}), std::invalid_argument);
  EXPECT_THROW(engine::TriangleMesh(V{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, I{0, 1, 3}), std::invalid_argument);
  EXPECT_THROW(engine::TriangleMesh(V{{0, 0, 0}, {1, nan, 0}, {0, 0, 1}}, I{0, 1, 2}), std::invalid_argument);

  auto* terrain = object("Sand", {0, 0, 0})->addComponent<engine::TerrainCollider>();
  // The heights fail for a grid one sample wide, three values for four samples, a value that is
  // not a number, and a spacing of 0.
  EXPECT_THROW(terrain->setHeights(1, 3, {0, 0, 0}), std::invalid_argument);
  EXPECT_THROW(terrain->setHeights(2, 2, {0, 0, 0}), std::invalid_argument);
  EXPECT_THROW(terrain->setHeights(2, 2, {0, 0, 0, nan}), std::invalid_argument);
  EXPECT_THROW(terrain->setHeights(2, 2, {0, 0, 0, 0}, {0, 1}), std::invalid_argument);
  // The refused calls must leave no half-built shape behind.
  EXPECT_FALSE(terrain->inWorld());  // nothing to collide with yet
  terrain->setHeights(2, 2, {0, 0, 0, 0});
  EXPECT_TRUE(terrain->inWorld());

  auto* described = object("Described", {0, 0, 0})->addComponent<engine::MeshCollider>();
  // Bad data in a description surfaces as a SceneError, not as the invalid_argument seen above.
  // After two failures the same component still accepts a good description.
  EXPECT_THROW(described->configure(nlohmann::json::parse(R"({"vertices": [[0, 0, 0]], "triangles": [0, 0]})")),
               engine::SceneError);
  EXPECT_THROW(described->configure(nlohmann::json::parse(R"({"vertices": 3, "triangles": [0]})")), engine::SceneError);
  described->configure(nlohmann::json::parse(R"({"vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 1]], "triangles": [0, 1, 2]})"));
  EXPECT_TRUE(described->inWorld());
}

}  // namespace
}  // namespace physicstest
