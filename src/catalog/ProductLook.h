#pragma once
// How a product looks on its scene object: the object is switched on and each renderer of it (and
// of its parts below it) gets a material of its own, copied from the one it has, with the
// product's texture (none when the
// product names none, or when the picture is not in the content) and colour (channels above 1
// count as 1). The avatar's wardrobe and the shop both show products this way.
#include "catalog/TarvexProduct.h"
#include "engine/core/GameObject.h"

namespace catalog {

class ProductLook {
 public:
  static void show(engine::GameObject& object, const TarvexProduct& product);
  // Shows the product on its bound scene object, if it has one.
  static void activateAndChangeMaterial(const TarvexProduct& product);
};

}  // namespace catalog
