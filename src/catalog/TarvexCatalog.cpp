/*
 * Turns the catalog's JSON text into product objects and tests the rules that span the whole list.
 * Reading goes record by record: the class name picks a node of the product tree, that node makes
 * the product, and the record's fields then overwrite its defaults. Problems are collected as
 * texts instead of ending the work at the first one, so one run can report many. The check works
 * on finished products and needs no JSON, so it is run on the list that reading returns.
 */
#include "catalog/TarvexCatalog.h"

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "catalog/TarvexProductClasses.h"

namespace catalog {

namespace {

using nlohmann::json;

// A class is an item class when it sits four levels below the root (top class, slot,
// sub-category, item).
bool isItemClass(const ProductClass& c) { return c.pathFromTop().size() == 4; }

// Typed access to one record's fields. Failures go straight into the caller's error list, and ok
// stays false after the first, so the caller can read many fields and test once. It holds
// references, so the record and the list must outlive it.
struct RecordReader {
  const json& record;
  std::string where;
  std::vector<std::string>& errors;
  bool ok = true;

  void fail(const std::string& what) {
    errors.push_back(fmt::format("{}: {}", where, what));
    ok = false;
  }
  // An absent optional field gives an empty text without an error, but a present one of the wrong
  // type fails even when optional; a JSON null counts as present.
  std::string text(const char* field, bool required) {
    auto it = record.find(field);
    if (it == record.end()) {
      if (required) fail(fmt::format("\"{}\" is missing", field));
      return {};
    }
    if (!it->is_string()) {
      fail(fmt::format("\"{}\" must be a text", field));
      return {};
    }
    return it->get<std::string>();
  }
  // Numbers are not taken as flags: a 1 or 0 here is an error, while an absent field quietly gives
  // the fallback.
  bool flag(const char* field, bool fallback) {
    auto it = record.find(field);
    if (it == record.end()) return fallback;
    if (!it->is_boolean()) {
      fail(fmt::format("\"{}\" must be true or false", field));
      return fallback;
    }
    return it->get<bool>();
  }
  // There is no fallback here: an absent field is an error, and the 0 returned only lets reading
  // go on.
  float number(const char* field) {
    auto it = record.find(field);
    if (it == record.end() || !it->is_number()) {
      fail(fmt::format("\"{}\" must be a number", field));
      return 0;
    }
    return it->get<float>();
  }
};

}  // namespace

TarvexCatalog::Read TarvexCatalog::read(std::string_view text, const strings::zelvan_strings& strings) {
  Read out;
  // The false turns off exceptions, so malformed text comes back as a discarded value, which the
  // next test catches.
  const json doc = json::parse(text, nullptr, false);
  // The order matters: indexing a const object by a key it lacks is undefined, so contains must
  // come before the lookup.
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("products") || !doc["products"].is_array()) {
    out.errors.push_back("the catalog is not a JSON object with a \"products\" list");
    return out;
  }
  size_t index = 0;
  for (const json& record : doc["products"]) {
    // Counted before any skip, so numbers start at 1 and match places in the file even after
    // broken records.
    ++index;
    if (!record.is_object()) {
      out.errors.push_back(fmt::format("record {}: not an object", index));
      continue;
    }
    RecordReader r{record, fmt::format("record {}", index), out.errors};
    const std::string className = r.text("class", true);
    const std::string id = r.text("id", true);
    // Tested after both reads, so a record lacking class and id gets two errors. Nothing further
    // can be looked up without them.
    if (!r.ok) continue;
    // Later errors can now name the item, as in "record 3 (3-6-2-1 plainWhiteTshirt_1)".
    r.where = fmt::format("record {} ({} {})", index, id, className);
    const ProductClass* cls = TarvexProduct::findClass(className);
    if (!cls) {
      r.fail("no product class has that name");
      continue;
    }
    if (!isItemClass(*cls)) {
      r.fail("is a category class; only items are registered");
      continue;
    }
    // The id repeats what the tree already says, so a mismatch shows a wrong class or a mistyped
    // id: plainWhiteTshirt_1 accepts only 3-6-2-1.
    if (id != TarvexProduct::formId(*cls)) {
      r.fail(fmt::format("the id of this class is {}", TarvexProduct::formId(*cls)));
      continue;
    }
    auto product = cls->make(strings);
    // Replaces the short class number that making the product gave it; isItem relies on the long
    // form.
    product->productID = id;
    product->productDescription = r.text("description", true);
    // The range is tested as 64-bit before narrowing to 32. So 2147483647 passes, while
    // 2147483648, -1 and 12.5 are refused.
    if (auto it = record.find("price"); it != record.end() && it->is_number_integer() &&
                                        it->get<int64_t>() >= 0 && it->get<int64_t>() <= INT32_MAX)
      product->productPrice = it->get<int32_t>();
    else
      r.fail("\"price\" must be a whole number of coins from 0 up");
    auto& view = product->productGameobjectStruct;
    view.texture = r.text("texture", false);
    // Without a colour the product keeps the struct's default. With one, the size is tested before
    // the four elements are indexed.
    if (auto it = record.find("color"); it != record.end()) {
      if (it->is_array() && it->size() == 4 && std::all_of(it->begin(), it->end(), [](const json& v) { return v.is_number(); }))
        view.color = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), (*it)[3].get<float>()};
      else
        r.fail("\"color\" must be four numbers (r, g, b, a)");
    }
    view.isDefualt = r.flag("isDefualt", false);
    view.removable = r.flag("removable", true);
    // The cast succeeds just for classes under allCars_1, so clothes are not asked for driving
    // values; a car must give all five.
    if (auto* car = dynamic_cast<allCars_1*>(product.get())) {
      car->acceleration = r.number("acceleration");
      car->maxSpeed = r.number("maxSpeed");
      car->cameraCollisionDistance = r.number("cameraCollisionDistance");
      car->cameraDistance = r.number("cameraDistance");
      car->cameraHeight = r.number("cameraHeight");
    }
    // Field errors above do not stop the record, so they are reported together; here the
    // half-filled product is dropped.
    if (r.ok) out.products.push_back(std::move(product));
  }
  return out;
}

// Record numbers here are places in the given list, which run lower than those in the file once
// reading has left a record out.
std::vector<std::string> TarvexCatalog::check(const std::vector<std::shared_ptr<TarvexProduct>>& products) {
  std::vector<std::string> errors;
  std::map<std::string, size_t> firstOf;  // id -> record number (1-based)
  std::set<const ProductClass*> registered;
  for (size_t i = 0; i < products.size(); ++i) {
    const auto& p = *products[i];
    registered.insert(&p.productClass());
    // emplace keeps the first holder of an id, so the same id at 1, 4 and 6 gives two errors, 1
    // with 4 and 1 with 6.
    auto [it, fresh] = firstOf.emplace(p.productID, i + 1);
    if (!fresh)
      errors.push_back(fmt::format("duplicate product id {}: records {} ({}) and {} ({})", p.productID, it->second,
                                   products[it->second - 1]->className(), i + 1, p.className()));
  }
  for (const ProductClass* c : TarvexProduct::allClasses())
    if (isItemClass(*c) && !registered.count(c))
      errors.push_back(fmt::format("item class {} ({}) is not registered", c->name, TarvexProduct::formId(*c)));

  std::vector<std::string> starters, cars;
  for (const auto& p : products) {
    if (!p->productGameobjectStruct.isDefualt) continue;
    if (p->slot() == "carList_1") cars.push_back(p->productID);
    else starters.push_back(p->productID);
  }
  // Sorting makes the comparison independent of registry order. A starter listed twice still
  // fails, as the list is then longer than two.
  std::sort(starters.begin(), starters.end());
  if (starters != std::vector<std::string>{"3-1-2-1", "3-6-2-1"})
    errors.push_back(fmt::format("the starter clothes must be exactly 3-1-2-1 and 3-6-2-1, not [{}]",
                                 fmt::join(starters, ", ")));
  if (cars.size() != 1)
    errors.push_back(fmt::format("exactly one car must be a starter, not [{}]", fmt::join(cars, ", ")));
  return errors;
}

}  // namespace catalog
