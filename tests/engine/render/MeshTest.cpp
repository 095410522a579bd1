// The primitive meshes content is made for.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/Mesh.h"

using namespace engine;

TEST(MeshTest, PrimitivesHaveTheirSizesAndOutwardNormals) {
  struct Case {
    const char* name;
    Vec3 lo, hi;
  };
  for (const Case c : {Case{"box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}, Case{"plane", {-5, 0, -5}, {5, 0, 5}},
                       Case{"cylinder", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
                       Case{"sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}}) {
    SCOPED_TRACE(c.name);
    auto mesh = Mesh::primitive(c.name);
    ASSERT_TRUE(mesh);
    auto [lo, hi] = mesh->bounds();
    EXPECT_NEAR(glm::distance(lo, c.lo), 0, 1e-4);
    EXPECT_NEAR(glm::distance(hi, c.hi), 0, 1e-4);
    EXPECT_EQ(mesh->indices.size() % 3, 0u);
    for (const Vertex& v : mesh->vertices)
      EXPECT_GE(glm::dot(v.normal, v.position), -1e-4) << "normals point away from the centre";
  }
  EXPECT_EQ(Mesh::primitive("teapot"), nullptr);
}

TEST(Mesh, APrismStandsOnItsOutlineAndLeansInAtItsTop) {
  // A cabin's side outline (z, y): wider at the bottom (1.6) than at the top (1.0).
  const std::vector<Vec2> outline{{-1, -0.5f}, {1, -0.5f}, {0.5f, 0.5f}, {-0.7f, 0.5f}};
  auto mesh = Mesh::prism(outline, 1.6f, 1.0f);
  auto [lo, hi] = mesh->bounds();
  EXPECT_NEAR(glm::distance(lo, Vec3(-0.8f, -0.5f, -1)), 0, 1e-4);
  EXPECT_NEAR(glm::distance(hi, Vec3(0.8f, 0.5f, 1)), 0, 1e-4);
  for (const Vertex& v : mesh->vertices) {
    if (v.position.y > 0.49f) {
      EXPECT_LE(std::abs(v.position.x), 0.5f + 1e-4) << "the top is 1.0 wide";
    }
  }
  // Closed and flat-shaded: every face's normal points away from the middle.
  ASSERT_EQ(mesh->indices.size() % 3, 0u);
  for (size_t i = 0; i < mesh->indices.size(); i += 3) {
    const Vertex& a = mesh->vertices[mesh->indices[i]];
    const Vec3 faceMiddle = (a.position + mesh->vertices[mesh->indices[i + 1]].position +
                             mesh->vertices[mesh->indices[i + 2]].position) / 3.0f;
    EXPECT_GT(glm::dot(a.normal, faceMiddle), 0);
  }
  EXPECT_TRUE(Mesh::prism({{0, 0}, {1, 0}}, 1, 1)->indices.empty()) << "two points make no prism";
}

namespace {
// Triangles of `mesh` (moved by `model`) whose corners, taken in order, turn clockwise seen from
// outside (from beyond the triangle, away from `centre`); degenerate ones count as neither.
int clockwiseFromOutside(const Mesh& mesh, const Mat4& model = Mat4(1.0f), Vec3 centre = Vec3(0)) {
  int wrong = 0;
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    Vec3 p[3];
    for (int k = 0; k < 3; ++k) p[k] = Vec3(model * Vec4(mesh.vertices[mesh.indices[i + k]].position, 1));
    const Vec3 n = glm::cross(p[1] - p[0], p[2] - p[0]);
    if (glm::length(n) < 1e-7f) continue;
    wrong += glm::dot(n, (p[0] + p[1] + p[2]) / 3.0f - centre) < 0;
  }
  return wrong;
}
}  // namespace

TEST(MeshTest, ClosedMeshesWindCounterClockwiseSeenFromOutsideAtEveryLevel) {
  const std::vector<Vec2> cabin{{-1, -0.5f}, {1, -0.5f}, {0.5f, 0.5f}, {-0.7f, 0.5f}};
  const struct {
    const char* name;
    std::shared_ptr<Mesh> mesh;
    Vec3 centre;
  } closed[] = {{"box", Mesh::primitive("box"), Vec3(0)},
                {"cylinder", Mesh::primitive("cylinder"), Vec3(0)},
                {"sphere", Mesh::primitive("sphere"), Vec3(0)},
                {"convex prism", Mesh::prism(cabin, 1.6f, 1.0f), Vec3(0, 0, -0.05f)}};
  for (const auto& c : closed) {
    SCOPED_TRACE(c.name);
    for (int level = 0; level <= 2; ++level) {
      SCOPED_TRACE(level);
      const Mesh& m = c.mesh->level(level);
      EXPECT_TRUE(m.closed);
      EXPECT_EQ(clockwiseFromOutside(m, Mat4(1.0f), c.centre), 0);
    }
  }
  // What may be seen from behind or inside is not closed: a flat plane, a prism whose outline
  // dents inwards (its faces are not all turned away from the middle), one with no width.
  const std::vector<Vec2> dented{{-1, 0}, {1, 0}, {1, 1}, {0, 0.3f}, {-1, 1}};
  const struct {
    const char* name;
    std::shared_ptr<Mesh> mesh;
  } open[] = {{"plane", Mesh::primitive("plane")},
              {"dented prism", Mesh::prism(dented, 1, 1)},
              {"flat prism", Mesh::prism(cabin, 0, 0)}};
  for (const auto& c : open) EXPECT_FALSE(c.mesh->closed) << c.name;
}

TEST(MeshTest, AMirroredPartKeepsWindingCounterClockwiseSeenFromOutsideWhenAppended) {
  auto part = Mesh::cylinder(12);
  const Vec3 at(3, 0, 0);
  for (const Vec3 scale : {Vec3(2, 1, 1), Vec3(-2, 1, 1), Vec3(-1, -1, -1)}) {
    SCOPED_TRACE(scale.x * scale.y * scale.z < 0 ? "mirrored" : "not mirrored");
    Mesh merged;
    const Mat4 model = glm::translate(Mat4(1.0f), at) * glm::scale(Mat4(1.0f), scale);
    merged.append(*part, model, Vec4(1), true);
    EXPECT_EQ(clockwiseFromOutside(merged, Mat4(1.0f), at), 0);
    for (const Vertex& v : merged.vertices)
      EXPECT_GE(glm::dot(v.normal, v.position - at), -1e-4) << "the normals still point outwards";
  }
}

TEST(MeshTest, BoundsFollowTheMeshWhenItIsMarkedChanged) {
  auto mesh = Mesh::box();
  EXPECT_NEAR(mesh->bounds().second.x, 0.5f, 1e-5);
  for (Vertex& v : mesh->vertices) v.position *= 4.0f;
  mesh->changed();
  EXPECT_NEAR(mesh->bounds().second.x, 2, 1e-5);
  mesh->vertices.push_back({Vec3(0, 9, 0)});  // a new vertex count tells on its own
  EXPECT_NEAR(mesh->bounds().second.y, 9, 1e-5);
}

TEST(MeshTest, AppendedPartsAreMovedColouredAndIndexedAfterWhatIsThere) {
  Mesh merged;
  auto part = Mesh::box();
  const Mat4 move = glm::translate(Mat4(1.0f), Vec3(10, 0, 0)) * glm::scale(Mat4(1.0f), Vec3(2, 1, 1));
  merged.append(*part, Mat4(1.0f), Vec4(1), false);
  merged.append(*part, move, Vec4(1, 0, 0, 1), false);
  ASSERT_EQ(merged.vertices.size(), 48u);
  ASSERT_EQ(merged.indices.size(), 72u);
  EXPECT_EQ(merged.indices[36], part->indices[0] + 24);
  auto [lo, hi] = merged.bounds();
  EXPECT_NEAR(glm::distance(lo, Vec3(-0.5f)), 0, 1e-5);
  EXPECT_NEAR(glm::distance(hi, Vec3(11, 0.5f, 0.5f)), 0, 1e-5);
  EXPECT_EQ(merged.vertices[30].color, Vec4(1, 0, 0, 1));
  // Normals go through the normal matrix: a face across the stretched x keeps its length only
  // when asked to be made unit length.
  Mesh unit;
  unit.append(*part, move, Vec4(1), true);
  for (size_t i = 24; i < 48; ++i) {
    const Vec3 n = part->vertices[i - 24].normal;
    if (std::abs(n.x) < 0.5f) continue;
    EXPECT_NEAR(glm::length(merged.vertices[i].normal), 0.5f, 1e-5);
    EXPECT_NEAR(glm::length(unit.vertices[i - 24].normal), 1, 1e-5);
  }
}

TEST(MeshTest, RoundPrimitivesHaveTwoCoarserLevelsOfTheirShape) {
  for (const char* name : {"sphere", "cylinder"}) {
    SCOPED_TRACE(name);
    auto mesh = Mesh::primitive(name);
    for (int level = 1; level <= 2; ++level) {
      SCOPED_TRACE(level);
      const Mesh& finer = mesh->level(level - 1);
      const Mesh& coarser = mesh->level(level);
      // Counted in triangles, what the drawing pays for: a cylinder's side shares its vertices
      // between neighbouring quads, so its vertex count no longer falls in step with its segments.
      EXPECT_LE(coarser.indices.size() * 3, finer.indices.size() * 2) << "at most two thirds of the triangles";
      EXPECT_NEAR(glm::distance(finer.bounds().first, coarser.bounds().first), 0, 1e-4);
      EXPECT_NEAR(glm::distance(finer.bounds().second, coarser.bounds().second), 0, 1e-4);
    }
    EXPECT_EQ(&mesh->level(3), &mesh->level(2)) << "past the last level stays at the last";
  }
  auto box = Mesh::primitive("box");
  EXPECT_EQ(&box->level(2), box.get());
}

TEST(MeshTest, TheLevelOfDetailFollowsTheScreenRadius) {
  const struct {
    float pixels;
    int level;
  } cases[] = {{100, 0}, {15, 0}, {14.9f, 1}, {4, 1}, {3.9f, 2}, {0, 2}};
  for (const auto& c : cases) EXPECT_EQ(Mesh::levelForPixels(c.pixels), c.level) << c.pixels << " px";
}
