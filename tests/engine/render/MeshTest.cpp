// The primitive meshes content is made for.
#include <gtest/gtest.h>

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
