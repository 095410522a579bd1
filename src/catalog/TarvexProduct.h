#pragma once
// Everything a player can own is a product: clothes and accessories for the avatar, and cars.
// Products form one class tree with TarvexProduct at its root (TarvexProductClasses.h). Each
// class has a small number of its own; the id of a registered item is the path of those numbers
// from the top class down to it, joined by "-" ("3-6-2-1": character 3, tops 6, T-shirts 2,
// item 1). A product made from its class alone carries only its class's own number ("2").
//
// Making a product from its class takes its name from the strings table as it is at that moment,
// so freshly made products follow the loaded language, while a registered product keeps the name
// it got when the registry was built.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace strings {
class zelvan_strings;
}

namespace catalog {

class TarvexProduct;

// One class of the tree: what making a product of it needs, and its place in the tree.
struct ProductClass {
  std::string_view name;
  const ProductClass* parent;                 ///< null for TarvexProduct
  int number;                                 ///< its place in ids; 0 for TarvexProduct
  std::string strings::zelvan_strings::*nameKey;   ///< the entry its name comes from, or null
  std::string_view literalName;               ///< the name when there is no entry (the letter hats)
  std::shared_ptr<TarvexProduct> (*make)(const strings::zelvan_strings&);

  // This class, or one of its ancestors, is `other`.
  bool derivesFrom(const ProductClass& other) const;
  // Classes from the top class (cars_2, character_3) down to this one.
  std::vector<const ProductClass*> pathFromTop() const;
};

// What shows a product in the scene.
struct ProductGameobjectStruct {
  engine::Ref<engine::GameObject> productGameobject;  ///< bound at run time; none when not shown
  std::string texture;                  ///< texture resource applied when shown; empty: none
  engine::Vec4 color{255, 255, 255, 1};  ///< RGBA; channels are clamped to 1 when drawn
  bool isDefualt = false;               ///< starter product
  bool removable = true;                ///< taken off when clicked again in the shop
};

class TarvexProduct {
 public:
  // A product of this class made from the class alone, named from the current device's strings
  // table (the built-in defaults when no device frame runs).
  TarvexProduct();
  explicit TarvexProduct(const strings::zelvan_strings& strings);
  virtual ~TarvexProduct() = default;

  std::string productID;
  std::string productName;
  std::string productDescription;
  int32_t productPrice = 0;  ///< coins
  bool locked = false;       ///< the player does not own it (the shop recomputes it)
  ProductGameobjectStruct productGameobjectStruct;

  static const ProductClass& classInfo();
  virtual const ProductClass& productClass() const { return classInfo(); }

  // Tree queries: the class names of this product, its parent and its grandparent ("" above
  // the root).
  std::string_view className() const { return productClass().name; }
  std::string_view parentClassName() const;
  std::string_view grandparentClassName() const;
  // Products match by class, not by identity.
  bool sameClass(const TarvexProduct& other) const { return &productClass() == &other.productClass(); }
  bool isOfClass(std::string_view className) const;  ///< that class or one derived from it

  // The sub-category of an item is its parent class, its slot the class two levels above
  // (bottom_1, face_2, fullBody_3, head_4, shoulder_5, top_6, feet_7, carList_1).
  std::string_view subCategory() const { return parentClassName(); }
  std::string_view slot() const { return grandparentClassName(); }
  // An item, not a category: its id is longer than four characters (full ids always are,
  // class numbers never).
  bool isItem() const { return productID.size() > 4; }
  // The class is character_3 or derives from it.
  bool isCharacterProduct() const;

  // Making a product from its class name: a fresh product (as the constructor above), or null
  // when no class has that name.
  static std::shared_ptr<TarvexProduct> make(std::string_view className);
  static std::shared_ptr<TarvexProduct> make(std::string_view className, const strings::zelvan_strings& strings);
  // A fresh product of this product's parent class (null above the top classes).
  std::shared_ptr<TarvexProduct> makeParent() const;

  // The class of a name, or null; every class in declaration order.
  static const ProductClass* findClass(std::string_view className);
  static const std::vector<const ProductClass*>& allClasses();
  // The id of an item of a class: its path of numbers from the top class, joined by "-".
  static std::string formId(const ProductClass& cls);

  // The strings table products are named from outside an explicit one: the current device's,
  // or the built-in defaults.
  static const strings::zelvan_strings& currentStrings();

 protected:
  // Applies one class's construction values: its number as the id and its name.
  void applyClass(const ProductClass& cls, const strings::zelvan_strings& strings);
};

}  // namespace catalog
