/*
 * Loads the product registry and indexes it by id. awake claims the device's registry slot, fills
 * an empty `list` from the catalog text and calls buildDictionary, which derives `pList`. The
 * lookups and starter queries read `pList` alone, so a later change to `list` reaches them only
 * after buildDictionary runs again.
 */
#include "catalog/TarvexProducts.h"

#include <spdlog/spdlog.h>

#include "catalog/TarvexCatalog.h"
#include "engine/core/Device.h"
#include "strings/zelvan_strings.h"

namespace catalog {

TarvexProducts::ProductPtr TarvexProducts::ProductDictionary::find(std::string_view id) const {
  auto it = byId_.find(std::string(id));
  return it == byId_.end() ? nullptr : it->second;
}

TarvexProducts* TarvexProducts::instance(engine::Device& device) { return engine::Instance<TarvexProducts>::get(device); }

TarvexProducts* TarvexProducts::instance() { return engine::Instance<TarvexProducts>::get(); }

void TarvexProducts::awake() {
  if (!engine::Instance<TarvexProducts>::claim(this)) return;
  // A list that was filled beforehand is kept, and the catalog content is not read.
  if (list.empty()) {
    const auto text = device().resources().contentText(TarvexCatalog::kContentPath);
    if (!text) {
      log().error("no catalog content {}: the registry is empty", TarvexCatalog::kContentPath);
    } else {
      auto read = TarvexCatalog::read(*text, strings::zelvan_strings::of(device()));
      for (const auto& e : read.errors) log().error("catalog: {}", e);
      list = std::move(read.products);
    }
  }
  for (const auto& id : buildDictionary()) log().error("catalog: product id {} is registered twice; the first is kept", id);
}

std::vector<std::string> TarvexProducts::buildDictionary() {
  std::vector<std::string> duplicates;
  pList = {};
  for (const auto& p : list) {
    // Null entries stop here, which is why the loops over `pList` can dereference without a check.
    if (!p) continue;
    // emplace leaves an existing id untouched and answers false: ids A, B, A give ordered_ A, B
    // and duplicates A.
    if (!pList.byId_.emplace(p->productID, p).second) {
      duplicates.push_back(p->productID);
      continue;
    }
    pList.ordered_.push_back(p);
  }
  return duplicates;
}

std::vector<TarvexProducts::ProductPtr> TarvexProducts::starterProducts() const {
  std::vector<ProductPtr> out;
  for (const auto& p : pList)
    if (p->productGameobjectStruct.isDefualt) out.push_back(p);
  return out;
}

TarvexProducts::ProductPtr TarvexProducts::firstStarterInSlot(std::string_view slot) const {
  for (const auto& p : pList)
    if (p->productGameobjectStruct.isDefualt && p->slot() == slot) return p;
  return nullptr;
}

}  // namespace catalog
