#pragma once
// The catalog content: the registered items, in registry order, as JSON (content/catalog/
// products.json):
//   { "products": [ { "id": "3-6-2-1", "class": "plainWhiteTshirt_1", "price": 0,
//                     "description": "...", "color": [r, g, b, a], "texture": "clothes/...",
//                     "isDefualt": true, "removable": false,
//                     // cars only:
//                     "acceleration": 52000, "maxSpeed": 170, "cameraCollisionDistance": 5.6,
//                     "cameraDistance": 6.2, "cameraHeight": 2.1 }, ... ] }
// Scene objects are not named here: a car's object is made from the template named after its
// class, and a clothing item is shown on the avatar's child named after its sub-category class
// (the pair loader binds the showroom's objects). Textures are resource references, loaded by
// the renderer.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/TarvexProduct.h"

namespace catalog {

class TarvexCatalog {
 public:
  static constexpr const char* kContentPath = "catalog/products";  ///< in the content folder

  struct Read {
    std::vector<std::shared_ptr<TarvexProduct>> products;  ///< the sound records, in file order
    std::vector<std::string> errors;                       ///< one per broken record or rule
  };

  // Reads the records, naming products from `strings`. A broken record (unknown class, a
  // category class, an id that is not the class's path, a missing or mistyped field) is
  // reported and left out.
  static Read read(std::string_view json, const strings::zelvan_strings& strings);

  // The rules over the whole catalog: ids are unique (a duplicate is named with both records),
  // every item class of the tree is registered, and the starter products are exactly 3-6-2-1,
  // 3-1-2-1 and one car.
  static std::vector<std::string> check(const std::vector<std::shared_ptr<TarvexProduct>>& products);
};

}  // namespace catalog
