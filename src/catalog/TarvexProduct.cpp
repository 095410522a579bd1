/*
 * Answers questions about a product's place in the class tree and makes products from class names.
 * The tree is a set of linked class records, and the queries climb their parent pointers, so no
 * C++ type information is needed. Making a product goes from name to class record to that record's
 * make function, with texts from the running device's table or the built-in ones.
 */
#include "catalog/TarvexProduct.h"

#include <unordered_map>

#include "catalog/TarvexProductClasses.h"
#include "engine/core/Device.h"
#include "strings/zelvan_strings.h"

namespace catalog {

// A class counts as derived from itself. Comparing addresses works because each class has a single
// static record.
bool ProductClass::derivesFrom(const ProductClass& other) const {
  for (const ProductClass* c = this; c; c = c->parent)
    if (c == &other) return true;
  return false;
}

std::vector<const ProductClass*> ProductClass::pathFromTop() const {
  std::vector<const ProductClass*> path;
  // The loop stops before the root, which has no parent, so the root's own path is empty.
  // Inserting at the front turns the upward walk into top-first order.
  for (const ProductClass* c = this; c && c->parent; c = c->parent) path.insert(path.begin(), c);
  return path;
}

const strings::zelvan_strings& TarvexProduct::currentStrings() {
  if (engine::Device* device = engine::Device::current()) return strings::zelvan_strings::of(*device);
  static const strings::zelvan_strings defaults;  // the built-in texts; never written
  return defaults;
}

TarvexProduct::TarvexProduct() : TarvexProduct(currentStrings()) {}

// The root sets neither id nor name, so a bare TarvexProduct has both empty.
TarvexProduct::TarvexProduct(const strings::zelvan_strings&) {}

void TarvexProduct::applyClass(const ProductClass& cls, const strings::zelvan_strings& strings) {
  productID = std::to_string(cls.number);
  // The name is copied out of the table, so a later change of language does not reach this
  // product.
  productName = cls.nameKey ? strings.*cls.nameKey : std::string(cls.literalName);
}

std::string_view TarvexProduct::parentClassName() const {
  const ProductClass* p = productClass().parent;
  return p ? p->name : std::string_view{};
}

std::string_view TarvexProduct::grandparentClassName() const {
  const ProductClass* p = productClass().parent;
  return p && p->parent ? p->parent->name : std::string_view{};
}

// An unknown class name gives false, not an error.
bool TarvexProduct::isOfClass(std::string_view name) const {
  const ProductClass* c = findClass(name);
  return c && productClass().derivesFrom(*c);
}

bool TarvexProduct::isCharacterProduct() const { return productClass().derivesFrom(character_3::classInfo()); }

const ProductClass* TarvexProduct::findClass(std::string_view name) {
  // Built on the first call and kept. The keys are views into the class records' names, which last
  // as long as the program.
  static const std::unordered_map<std::string_view, const ProductClass*> byName = [] {
    std::unordered_map<std::string_view, const ProductClass*> m;
    for (const ProductClass* c : allClasses()) m.emplace(c->name, c);
    return m;
  }();
  auto it = byName.find(name);
  return it == byName.end() ? nullptr : it->second;
}

std::shared_ptr<TarvexProduct> TarvexProduct::make(std::string_view className) {
  return make(className, currentStrings());
}

std::shared_ptr<TarvexProduct> TarvexProduct::make(std::string_view className, const strings::zelvan_strings& strings) {
  const ProductClass* c = findClass(className);
  return c ? c->make(strings) : nullptr;
}

std::shared_ptr<TarvexProduct> TarvexProduct::makeParent() const {
  const ProductClass* p = productClass().parent;
  // The second test keeps the root from being made: for a cars_2 product the parent is the root,
  // so the result is null.
  return p && p->parent ? p->make(currentStrings()) : nullptr;
}

// For plainWhiteTshirt_1 the path is character_3, top_6, tshirt_2, plainWhiteTshirt_1, giving
// "3-6-2-1". The root gives an empty text.
std::string TarvexProduct::formId(const ProductClass& cls) {
  std::string id;
  for (const ProductClass* c : cls.pathFromTop()) {
    if (!id.empty()) id += '-';
    id += std::to_string(c->number);
  }
  return id;
}

}  // namespace catalog
