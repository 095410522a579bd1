#pragma once
// Static triangle meshes (roads, buildings). A mesh is built once, with its search tree, and
// shared by every collider that uses it; it cannot be part of a moving body (a collider with a
// mesh under a Rigidbody stays out of the world and says so in the log).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/Collider.h"

class btBvhTriangleMeshShape;
class btTriangleIndexVertexArray;

namespace engine {

class TriangleMesh {
 public:
  // Vertices in the object's local space (m); indices three per triangle, counter-clockwise
  // seen from the front. Throws std::invalid_argument for an empty mesh, a count of indices that
  // is not a multiple of three, an index past the vertices or a vertex that is not finite.
  TriangleMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices);
  ~TriangleMesh();
  TriangleMesh(const TriangleMesh&) = delete;
  TriangleMesh& operator=(const TriangleMesh&) = delete;

  const std::vector<Vec3>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& indices() const { return indices_; }
  size_t triangleCount() const { return indices_.size() / 3; }
  btBvhTriangleMeshShape& shape() const { return *shape_; }

 private:
  std::vector<Vec3> vertices_;
  std::vector<uint32_t> indices_;
  std::unique_ptr<btTriangleIndexVertexArray> arrays_;
  std::unique_ptr<btBvhTriangleMeshShape> shape_;
};

class MeshCollider : public Collider {
  ENGINE_COMPONENT(MeshCollider)
 public:
  const std::shared_ptr<const TriangleMesh>& mesh() const { return mesh_; }
  void setMesh(std::shared_ptr<const TriangleMesh> mesh);
  // Settings: "vertices": [[x, y, z], ...], "triangles": [i0, i1, i2, ...].
  void configure(const nlohmann::json& settings) override;

 protected:
  std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const override;
  bool movable() const override { return false; }

 private:
  std::shared_ptr<const TriangleMesh> mesh_;
};

}  // namespace engine
