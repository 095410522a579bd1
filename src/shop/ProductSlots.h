#pragma once
// The slot rules of the shop, over a list of products (what is tried on, or what is equipped).
// A slot is the class two levels above an item (top_6, bottom_1, fullBody_3, carList_1, ...);
// a list holds at most one product per slot. A full-body item excludes the top and the bottom;
// a top without a bottom (or a bottom without a top) gets one added:
//
//   | slot of the product | removed from the list             | added when then missing        |
//   | fullBody_3          | the first top_6 and first bottom_1 | nothing                        |
//   | top_6               | the first fullBody_3               | a bottom_1 (see fillerFor)     |
//   | bottom_1            | the first fullBody_3               | a top_6                        |
//   | any other           | nothing                            | nothing                        |
//
// Products match by class, not by identity ("the list holds a product of C's class").
#include <memory>
#include <string_view>
#include <vector>

#include "catalog/TarvexProduct.h"

namespace catalog {
class TarvexProduct;
class TarvexProducts;
}  // namespace catalog

namespace shop {


class ProductSlots {
 public:
  using ProductPtr = std::shared_ptr<catalog::TarvexProduct>;
  using List = std::vector<ProductPtr>;

  static constexpr std::string_view kTop = "top_6";
  static constexpr std::string_view kBottom = "bottom_1";
  static constexpr std::string_view kFullBody = "fullBody_3";
  static constexpr std::string_view kCar = "carList_1";

  // What a rule took out of a list and put into it, in order.
  struct Changes {
    List removed;
    List added;
  };

  static bool holdsClass(const List& list, const catalog::TarvexProduct& product);
  static ProductPtr firstInSlot(const List& list, std::string_view slot);
  // Takes the first product of a slot out of the list; null when there is none.
  static ProductPtr removeFirstInSlot(List& list, std::string_view slot);
  // Takes every product of the product's class out of the list (a list holds at most one).
  static ProductPtr removeClass(List& list, const catalog::TarvexProduct& product);

  // The rules of the table above for `product` (not yet in the list). `fillerFor(slot)` names
  // the product added when a top or a bottom is then missing (null: nothing is added).
  template <class Filler>
  static Changes apply(List& list, const catalog::TarvexProduct& product, Filler&& fillerFor) {
    Changes changes;
    const std::string_view slot = product.slot();
    auto takeOut = [&](std::string_view s) {
      if (ProductPtr p = removeFirstInSlot(list, s)) changes.removed.push_back(std::move(p));
    };
    if (slot == kFullBody) {
      takeOut(kTop);
      takeOut(kBottom);
    } else if (slot == kTop || slot == kBottom) {
      takeOut(kFullBody);
      const std::string_view other = slot == kTop ? kBottom : kTop;
      if (!firstInSlot(list, other))
        if (ProductPtr filler = fillerFor(other)) {
          list.push_back(filler);
          changes.added.push_back(std::move(filler));
        }
    }
    return changes;
  }

  // Equipping and buying fill a missing top or bottom with the registry's first starter of it.
  static Changes applyEquipRules(List& equipped, const catalog::TarvexProduct& product, const catalog::TarvexProducts& registry);
  // Trying on fills it with the first equipped product of that slot, else the first starter.
  static Changes applyTryOnRules(List& tryOn, const catalog::TarvexProduct& product, const List& equipped,
                                 const catalog::TarvexProducts& registry);
};

}  // namespace shop
