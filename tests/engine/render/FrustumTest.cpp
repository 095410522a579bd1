// The renderer's culling volumes: a camera's view and the sun's shadow-map box.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/Frustum.h"

using namespace engine;

TEST(FrustumTest, SpheresOutsideAnyPlaneAreCulledAndTheRestKept) {
  // A camera at the origin looking down -z (GL's eye space), 90 degrees, near 1, far 100; and a
  // box 20 wide, high and deep around (0, 0, -50), as the sun's shadow map sees.
  const Frustum view(glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 100.0f));
  const Frustum box(glm::ortho(-10.0f, 10.0f, -10.0f, 10.0f, 40.0f, 60.0f));
  struct Case {
    const char* what;
    const Frustum& frustum;
    Vec3 centre;
    float radius;
    bool kept;
  };
  for (const Case& c : {Case{"straight ahead", view, {0, 0, -10}, 1, true},
                        Case{"behind", view, {0, 0, 5}, 1, false},
                        Case{"behind but reaching past the near plane", view, {0, 0, 1}, 2.5f, true},
                        Case{"beyond the far plane", view, {0, 0, -103}, 2, false},
                        Case{"off to the side", view, {30, 0, -10}, 5, false},
                        Case{"its edge over the side plane", view, {13, 0, -10}, 3, true},
                        Case{"in the box", box, {5, -5, -45}, 0.5f, true},
                        Case{"beside the box", box, {12, 0, -50}, 1, false},
                        Case{"before the box", box, {0, 0, -30}, 5, false},
                        Case{"reaching into the box", box, {0, 11, -50}, 1.5f, true}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.frustum.intersectsSphere(c.centre, c.radius), c.kept);
  }
}
