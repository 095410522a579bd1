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
