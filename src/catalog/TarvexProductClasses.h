#pragma once
// Every class of the product tree, parents before children (the lists are in
// TarvexProductClassList.h). Each constructor runs its base's first, then sets the id to its
// own number and the name from its name key, so the most derived class wins.
#include <string>

#include "catalog/TarvexProduct.h"
#include "catalog/TarvexProductClassList.h"

namespace catalog {

#define TARVEX_DECLARE_CLASS(Name, Parent, Number, Key)                                   \
  class Name : public Parent {                                                            \
   public:                                                                                \
    Name() : Name(currentStrings()) {}                                                    \
    explicit Name(const strings::zelvan_strings& strings) : Parent(strings) { applyClass(classInfo(), strings); } \
    static const ProductClass& classInfo();                                               \
    const ProductClass& productClass() const override { return classInfo(); }            \
  };
#define TARVEX_DECLARE_LITERAL_CLASS(Name, Parent, Number, Literal) TARVEX_DECLARE_CLASS(Name, Parent, Number, )

TARVEX_CARS_ROOT_CLASSES(TARVEX_DECLARE_CLASS, TARVEX_DECLARE_LITERAL_CLASS)

// Every car derives from this class; its catalog values drive the car (torque and top speed) and
// place the camera while the player sits in it.
class allCars_1 : public carList_1 {
 public:
  allCars_1() : allCars_1(currentStrings()) {}
  explicit allCars_1(const strings::zelvan_strings& strings) : carList_1(strings) { applyClass(classInfo(), strings); }
  static const ProductClass& classInfo();
  const ProductClass& productClass() const override { return classInfo(); }

  float acceleration = 0;             ///< motor torque gained per second of full throttle (N m / s)
  float maxSpeed = 0;                 ///< no throttle torque above this speed (km/h)
  float cameraCollisionDistance = 0;  ///< follow camera: distance kept from obstacles (m)
  float cameraDistance = 0;           ///< follow camera: distance behind the car (m)
  float cameraHeight = 0;             ///< follow camera: height above the car (m)
};

TARVEX_CAR_CLASSES(TARVEX_DECLARE_CLASS, TARVEX_DECLARE_LITERAL_CLASS)
TARVEX_CHARACTER_ROOT_CLASSES(TARVEX_DECLARE_CLASS, TARVEX_DECLARE_LITERAL_CLASS)

// The two serwal sub-categories keep their own name beside productName.
class serwal_2 : public bottom_1 {
 public:
  serwal_2() : serwal_2(currentStrings()) {}
  explicit serwal_2(const strings::zelvan_strings& strings);
  static const ProductClass& classInfo();
  const ProductClass& productClass() const override { return classInfo(); }

  std::string serwalProductName;
};

class serwalHalf_3 : public bottom_1 {
 public:
  serwalHalf_3() : serwalHalf_3(currentStrings()) {}
  explicit serwalHalf_3(const strings::zelvan_strings& strings);
  static const ProductClass& classInfo();
  const ProductClass& productClass() const override { return classInfo(); }

  std::string serwalHalfProductName;
};

TARVEX_CLOTHING_CLASSES(TARVEX_DECLARE_CLASS, TARVEX_DECLARE_LITERAL_CLASS)

#undef TARVEX_DECLARE_LITERAL_CLASS
#undef TARVEX_DECLARE_CLASS

}  // namespace catalog
