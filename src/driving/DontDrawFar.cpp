/*
 * Sets one layer's cull distance on its object's Camera at start, zeroing the others.
 */
#include "driving/DontDrawFar.h"

#include "engine/render/Camera.h"

namespace driving {

void DontDrawFar::start() {
  if (auto* camera = getComponent<engine::Camera>()) {
    camera->layerCullDistances.fill(0);
    camera->layerCullDistances[kLayer] = drawingDistance;
  }
}

}  // namespace driving
