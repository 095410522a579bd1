#pragma once
// The product registry: the registered items in content order (`list`) and the same products by
// id (`pList`). One per device: a second registry object removes itself. Registered products are
// shared: `locked` and the bound scene object live on the registered product and every holder
// sees them.
//
//   auto* registry = catalog::TarvexProducts::instance(device);
//   if (auto product = registry->pList.find("3-6-2-1")) ...
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalog/TarvexProduct.h"
#include "engine/core/Component.h"

namespace engine {
class Device;
}

namespace catalog {

class TarvexProducts : public engine::Component {
  ENGINE_COMPONENT(TarvexProducts)

 public:
  using ProductPtr = std::shared_ptr<TarvexProduct>;

  // From id to product; enumerating it yields the products in `list` order.
  class ProductDictionary {
   public:
    // The product of an id, or null (callers skip ids that are not registered).
    ProductPtr find(std::string_view id) const;
    bool contains(std::string_view id) const { return find(id) != nullptr; }
    size_t size() const { return ordered_.size(); }
    auto begin() const { return ordered_.begin(); }
    auto end() const { return ordered_.end(); }

   private:
    friend class TarvexProducts;
    std::vector<ProductPtr> ordered_;
    std::unordered_map<std::string, ProductPtr> byId_;
  };

  // The registry of a device (or of the device whose frame runs), or null when there is none.
  static TarvexProducts* instance(engine::Device& device);
  static TarvexProducts* instance();

  std::vector<ProductPtr> list;  ///< registered items, content order
  ProductDictionary pList;       ///< built from `list` when the registry is created

  // Becomes the device's registry (or removes itself when another one exists); fills `list`
  // from the catalog content when nothing filled it before, then builds `pList`. Broken
  // records and duplicate ids are logged and left out (the first record of an id is kept).
  void awake() override;

  // Starter products (isDefualt), in registry order.
  std::vector<ProductPtr> starterProducts() const;
  // The first starter of a slot ("top_6", "bottom_1", "carList_1"...), or null.
  ProductPtr firstStarterInSlot(std::string_view slot) const;

  // Rebuilds `pList` from `list`; answers the ids that were left out as duplicates.
  std::vector<std::string> buildDictionary();
};

}  // namespace catalog
