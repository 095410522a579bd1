/*
 * Checks triangle data once, builds a Bullet tree over it, and lets several colliders share the
 * result at different scales. A TriangleMesh owns the vertices, indices and tree, which Bullet
 * reads in place. Each MeshCollider shape is a thin scaled view that holds a reference to that
 * mesh, so replacing the collider's mesh cannot free data still in use.
 */
#include "engine/physics/MeshCollider.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {
// The scaled view of a shared mesh keeps the mesh alive as long as Bullet may read it.
struct ScaledMesh : btScaledBvhTriangleMeshShape {
  // The base is initialised before the member, so `m` is still valid when its shape is read and is
  // moved from only afterwards.
  ScaledMesh(std::shared_ptr<const TriangleMesh> m, const Vec3& scale)
      : btScaledBvhTriangleMeshShape(&m->shape(), detail::toBt(scale)), mesh(std::move(m)) {}
  std::shared_ptr<const TriangleMesh> mesh;
};
}  // namespace

TriangleMesh::TriangleMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices)
    : vertices_(std::move(vertices)), indices_(std::move(indices)) {
  // All checks come before Bullet gets raw pointers, since it does no bounds checking of its own
  // on the indices.
  if (indices_.empty()) throw std::invalid_argument("a collision mesh needs at least one triangle");
  if (indices_.size() % 3 != 0)
    throw std::invalid_argument("a collision mesh needs three indices per triangle, not " +
                                std::to_string(indices_.size()));
  for (uint32_t i : indices_)
    if (i >= vertices_.size())
      throw std::invalid_argument("collision mesh index " + std::to_string(i) + " is past its " +
                                  std::to_string(vertices_.size()) + " vertices");
  for (const Vec3& v : vertices_)
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
      throw std::invalid_argument("a collision mesh vertex is not a finite number");
  btIndexedMesh part;
  part.m_numTriangles = int(triangleCount());
  // Bullet stores these pointers without copying, so neither vector may be resized or changed
  // while the shape exists.
  part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices_.data());
  part.m_triangleIndexStride = 3 * sizeof(uint32_t);
  part.m_numVertices = int(vertices_.size());
  part.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices_.data());
  part.m_vertexStride = sizeof(Vec3);
  part.m_indexType = PHY_INTEGER;
  part.m_vertexType = PHY_FLOAT;
  arrays_ = std::make_unique<btTriangleIndexVertexArray>();
  arrays_->addIndexedMesh(part, PHY_INTEGER);
  // The shape refers to `arrays_`, which must outlive it. The flag asks for a quantized, more
  // compact tree.
  shape_ = std::make_unique<btBvhTriangleMeshShape>(arrays_.get(), true);
}

TriangleMesh::~TriangleMesh() = default;

void MeshCollider::setMesh(std::shared_ptr<const TriangleMesh> mesh) {
  mesh_ = std::move(mesh);
  shapeChanged();
}

void MeshCollider::configure(const nlohmann::json& settings) {
  Collider::configure(settings);
  // With neither key the current mesh stays. With only one, `at` throws for the other and it ends
  // as a SceneError.
  if (!settings.contains("vertices") && !settings.contains("triangles")) return;
  try {
    std::vector<Vec3> vertices;
    for (const auto& v : settings.at("vertices")) vertices.emplace_back(v.at(0).get<float>(), v.at(1).get<float>(), v.at(2).get<float>());
    std::vector<uint32_t> indices = settings.at("triangles").get<std::vector<uint32_t>>();
    setMesh(std::make_shared<TriangleMesh>(std::move(vertices), std::move(indices)));
  } catch (const std::invalid_argument& e) {
    throw SceneError(std::string("MeshCollider: ") + e.what());
  } catch (const nlohmann::json::exception& e) {
    throw SceneError(std::string("MeshCollider needs \"vertices\": [[x, y, z], ...] and \"triangles\": [...]: ") + e.what());
  }
}

std::unique_ptr<btCollisionShape> MeshCollider::makeShape(const Vec3& scale) const {
  // Without a mesh there is no shape, so the collider stays out of collisions until `setMesh`
  // supplies one.
  if (!mesh_) return nullptr;
  return std::make_unique<ScaledMesh>(mesh_, scale);
}

}  // namespace engine
