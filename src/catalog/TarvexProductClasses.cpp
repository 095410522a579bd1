/*
 * Gives each product class its static record and gathers the records into one ordered list. The
 * class lists are expanded twice, first into classInfo definitions and then into addresses for
 * allClasses, with the three hand-written classes placed between them both times. A record is
 * built when first asked for and asks for its parent's record while doing so, so the chain up to
 * the root is ready whatever the order of calls.
 */
#include "catalog/TarvexProductClasses.h"

#include "strings/zelvan_strings.h"

namespace catalog {

namespace {
// One instance per class serves as the make pointer in its record, so a class known only by name
// at run time can still be constructed.
template <class T>
std::shared_ptr<TarvexProduct> makeProduct(const strings::zelvan_strings& strings) {
  return std::make_shared<T>(strings);
}
}  // namespace

const ProductClass& TarvexProduct::classInfo() {
  static const ProductClass c{"TarvexProduct", nullptr, 0, nullptr, {}, &makeProduct<TarvexProduct>};
  return c;
}

// The class name becomes the record's text through #Name, so renaming a class also changes the
// name the catalog must use. Key is stored as a member pointer, not a text, so the record can be
// shared while the table varies.
#define TARVEX_DEFINE_CLASS(Name, Parent, Number, Key)                                                     \
  const ProductClass& Name::classInfo() {                                                                  \
    static const ProductClass c{#Name, &Parent::classInfo(), Number, &strings::zelvan_strings::Key, {}, &makeProduct<Name>}; \
    return c;                                                                                              \
  }
// The null key makes applyClass take the literal, so aBaseballHat_2 is "A" in any language.
#define TARVEX_DEFINE_LITERAL_CLASS(Name, Parent, Number, Literal)                                  \
  const ProductClass& Name::classInfo() {                                                           \
    static const ProductClass c{#Name, &Parent::classInfo(), Number, nullptr, Literal, &makeProduct<Name>}; \
    return c;                                                                                       \
  }

TARVEX_CARS_ROOT_CLASSES(TARVEX_DEFINE_CLASS, TARVEX_DEFINE_LITERAL_CLASS)
TARVEX_DEFINE_CLASS(allCars_1, carList_1, 1, car)
TARVEX_CAR_CLASSES(TARVEX_DEFINE_CLASS, TARVEX_DEFINE_LITERAL_CLASS)
TARVEX_CHARACTER_ROOT_CLASSES(TARVEX_DEFINE_CLASS, TARVEX_DEFINE_LITERAL_CLASS)
TARVEX_DEFINE_CLASS(serwal_2, bottom_1, 2, serwal)
TARVEX_DEFINE_CLASS(serwalHalf_3, bottom_1, 3, serwalHalf)
TARVEX_CLOTHING_CLASSES(TARVEX_DEFINE_CLASS, TARVEX_DEFINE_LITERAL_CLASS)

#undef TARVEX_DEFINE_LITERAL_CLASS
#undef TARVEX_DEFINE_CLASS

serwal_2::serwal_2(const strings::zelvan_strings& strings) : bottom_1(strings) {
  // Runs after the bottom_1 constructor, so this class's number and name replace whatever the base
  // set.
  applyClass(classInfo(), strings);
  serwalProductName = strings.serwal;
  productName = serwalProductName;
}

serwalHalf_3::serwalHalf_3(const strings::zelvan_strings& strings) : bottom_1(strings) {
  applyClass(classInfo(), strings);
  serwalHalfProductName = strings.serwalHalf;
  // Keeps the name equal to the class's own field, as in serwal_2.
  productName = serwalHalfProductName;
}

const std::vector<const ProductClass*>& TarvexProduct::allClasses() {
// One macro serves both row kinds, since it uses just the class name. The trailing comma separates
// the entries.
#define TARVEX_CLASS_INFO(Name, Parent, Number, Key) &Name::classInfo(),
  // A class missing here cannot be found by name, and the catalog check would not ask for it, so a
  // class declared by hand needs its own entry.
  static const std::vector<const ProductClass*> all = {
      &TarvexProduct::classInfo(),
      TARVEX_CARS_ROOT_CLASSES(TARVEX_CLASS_INFO, TARVEX_CLASS_INFO)
      &allCars_1::classInfo(),
      TARVEX_CAR_CLASSES(TARVEX_CLASS_INFO, TARVEX_CLASS_INFO)
      TARVEX_CHARACTER_ROOT_CLASSES(TARVEX_CLASS_INFO, TARVEX_CLASS_INFO)
      &serwal_2::classInfo(),
      &serwalHalf_3::classInfo(),
      TARVEX_CLOTHING_CLASSES(TARVEX_CLASS_INFO, TARVEX_CLASS_INFO)};
#undef TARVEX_CLASS_INFO
  return all;
}

}  // namespace catalog
