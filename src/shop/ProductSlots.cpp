/*
 * Searches and edits product lists by slot or by class, passing over null entries. The two rule
 * functions share the header's `apply` and differ in the filler they give it for a missing top or
 * bottom.
 */
#include "shop/ProductSlots.h"

#include <algorithm>

#include "catalog/TarvexProducts.h"

namespace shop {

bool ProductSlots::holdsClass(const List& list, const catalog::TarvexProduct& product) {
  return std::any_of(list.begin(), list.end(), [&](const ProductPtr& p) { return p && p->sameClass(product); });
}

ProductSlots::ProductPtr ProductSlots::firstInSlot(const List& list, std::string_view slot) {
  for (const auto& p : list)
    if (p && p->slot() == slot) return p;
  return nullptr;
}

ProductSlots::ProductPtr ProductSlots::removeFirstInSlot(List& list, std::string_view slot) {
  auto it = std::find_if(list.begin(), list.end(), [&](const ProductPtr& p) { return p && p->slot() == slot; });
  if (it == list.end()) return nullptr;
  // Copied before the erase, which destroys the list's own pointer and invalidates the iterator.
  ProductPtr removed = *it;
  list.erase(it);
  return removed;
}

ProductSlots::ProductPtr ProductSlots::removeClass(List& list, const catalog::TarvexProduct& product) {
  ProductPtr removed;
  for (auto it = list.begin(); it != list.end();) {
    if (*it && (*it)->sameClass(product)) {
      removed = *it;
      // erase returns the next position, so only kept entries advance by ++. With several matches
      // the last one taken out is returned.
      it = list.erase(it);
    } else {
      ++it;
    }
  }
  return removed;
}

ProductSlots::Changes ProductSlots::applyEquipRules(List& equipped, const catalog::TarvexProduct& product,
                                                    const catalog::TarvexProducts& registry) {
  return apply(equipped, product, [&](std::string_view slot) { return registry.firstStarterInSlot(slot); });
}

ProductSlots::Changes ProductSlots::applyTryOnRules(List& tryOn, const catalog::TarvexProduct& product, const List& equipped,
                                                    const catalog::TarvexProducts& registry) {
  return apply(tryOn, product, [&](std::string_view slot) {
    // Trying on a top_6 with no bottom_1 in the list brings in the equipped bottom_1, so the
    // preview keeps what the avatar wears.
    ProductPtr worn = firstInSlot(equipped, slot);
    return worn ? worn : registry.firstStarterInSlot(slot);
  });
}

}  // namespace shop
