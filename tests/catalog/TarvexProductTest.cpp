/*
 * Checks single catalog products made by class name, with no device behind them:
 * TarvexProduct::make takes a string table directly, and the tests compare the resulting number,
 * texts and ancestry with what the class tree should give. A table of cases covers top categories,
 * middle levels and items, and the tests after it take up name rules, the item test, class
 * comparison and car values. The last test walks the whole class list, so adding or removing a
 * class means updating its totals.
 */
#include "catalog/TarvexProduct.h"

#include <gtest/gtest.h>

#include "catalog/TarvexProductClasses.h"
#include "strings/zelvan_strings.h"

using catalog::TarvexProduct;

namespace {

class TarvexProductTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object per test, so texts overwritten in one test never reach
  // another.
  strings::zelvan_strings strings;
};

struct ClassCase {
  const char* className;
  const char* productID;  ///< made from the class alone: its own number
  // A pointer to member, so the expected name is read from the same table that was passed to make
  // and the cases don't depend on the wording of any text.
  std::string strings::zelvan_strings::*name;
  const char* parent;
  // Empty when the parent is the root class TarvexProduct, which has no parent to name.
  const char* grandparent;
  // Class numbers from the top category down, joined by hyphens with the root left out:
  // character_3, top_6, tshirt_2 give 3-6-2.
  const char* fullId;
};

class TarvexProductTestClasses : public TarvexProductTest, public ::testing::WithParamInterface<ClassCase> {};

// A product made from its class carries just the last number as its productID, while formId walks
// the tree: mcUnitedTshirt_20 has "20" against "3-6-2-20". That is why even an item class fails
// isItem here.
TEST_P(TarvexProductTestClasses, MadeFromTheClassAlone) {
  const auto& c = GetParam();
  auto p = TarvexProduct::make(c.className, strings);
  ASSERT_NE(p, nullptr) << c.className;
  EXPECT_EQ(p->className(), c.className);
  EXPECT_EQ(p->productID, c.productID);
  EXPECT_EQ(p->productName, strings.*c.name);
  EXPECT_EQ(p->parentClassName(), c.parent);
  EXPECT_EQ(p->grandparentClassName(), c.grandparent);
  EXPECT_EQ(TarvexProduct::formId(p->productClass()), c.fullId);
  EXPECT_FALSE(p->isItem()) << "a class number is never an item id";
}

// Class names double as test names, so each must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    TarvexProductTest, TarvexProductTestClasses,
    ::testing::Values(
        ClassCase{"cars_2", "2", &strings::zelvan_strings::alking, "TarvexProduct", "", "2"},
        ClassCase{"allCars_1", "1", &strings::zelvan_strings::car, "carList_1", "cars_2", "2-1-1"},
        ClassCase{"character_3", "3", &strings::zelvan_strings::alking, "TarvexProduct", "", "3"},
        ClassCase{"tshirt_2", "2", &strings::zelvan_strings::tshirt, "top_6", "character_3", "3-6-2"},
        ClassCase{"plainWhiteTshirt_1", "1", &strings::zelvan_strings::plainWhiteTshirt, "tshirt_2", "top_6", "3-6-2-1"},
        ClassCase{"mcUnitedTshirt_20", "20", &strings::zelvan_strings::mcUnited, "tshirt_2", "top_6", "3-6-2-20"},
        ClassCase{"realMadridBaseballHat_16", "16", &strings::zelvan_strings::realMadrid, "baseballHat_1", "head_4", "3-4-1-16"},
        ClassCase{"allBlackLetma_2", "2", &strings::zelvan_strings::blackScarf, "letma_5", "head_4", "3-4-5-2"},
        ClassCase{"plainSlippers_1", "1", &strings::zelvan_strings::brown, "slippers_3", "feet_7", "3-7-3-1"},
        ClassCase{"MountainRaptor2018_29", "29", &strings::zelvan_strings::MountainRaptor2018_29, "allCars_1", "carList_1", "2-1-1-29"},
        ClassCase{"toyotaHilux1990_2", "2", &strings::zelvan_strings::toyotaHilux1990_2, "allCars_1", "carList_1", "2-1-1-2"}),
    [](const auto& info) { return std::string(info.param.className); });

TEST_F(TarvexProductTest, FreshProductsCarryTheConstructionValues) {
  auto p = TarvexProduct::make("zaityJeans_10", strings);
  EXPECT_EQ(p->productDescription, "");
  EXPECT_EQ(p->productPrice, 0);
  EXPECT_FALSE(p->locked);
  const auto& view = p->productGameobjectStruct;
  // The scene object handle starts out empty; a product gets an object only when something pairs
  // it with one.
  EXPECT_FALSE(view.productGameobject);
  EXPECT_EQ(view.texture, "");
  EXPECT_EQ(view.color, engine::Vec4(255, 255, 255, 1));
  EXPECT_FALSE(view.isDefualt);
  EXPECT_TRUE(view.removable);
}

TEST_F(TarvexProductTest, LetterHatsHaveTheirLetterInEveryLanguage) {
  // A category text that differs from the letters, so a hat that took its name from the category
  // would show up as "Caps".
  strings.baseballHat = "Caps";
  for (auto [cls, name] : {std::pair{"aBaseballHat_2", "A"}, {"laBaseballHat_13", "LA"}, {"pBaseballHat_15", "P"}}) {
    EXPECT_EQ(TarvexProduct::make(cls, strings)->productName, name);
    // The temporary table lives until the end of the full expression, so it still exists while the
    // name is read.
    EXPECT_EQ(TarvexProduct::make(cls, strings::zelvan_strings())->productName, name);
  }
  EXPECT_EQ(TarvexProduct::make("blackNyBaseballHat_1", strings)->productName, "NY");
}

TEST_F(TarvexProductTest, SerwalClassesKeepTheirOwnName) {
  strings.serwal = "Serwal";
  strings.serwalHalf = "Shorts";
  strings.plainWhiteSerwal = "Plain white";
  auto category = TarvexProduct::make("serwal_2", strings);
  auto* serwal = dynamic_cast<catalog::serwal_2*>(category.get());
  ASSERT_NE(serwal, nullptr);
  EXPECT_EQ(serwal->serwalProductName, "Serwal");
  EXPECT_EQ(serwal->productName, "Serwal");
  auto half = TarvexProduct::make("serwalHalf_3", strings);
  // The reference form of dynamic_cast throws on a wrong type and so fails the test, where the
  // pointer form above needs its own null check.
  EXPECT_EQ(dynamic_cast<catalog::serwalHalf_3&>(*half).serwalHalfProductName, "Shorts");
  // an item below it: its own name wins, the category's stays in its field
  auto item = TarvexProduct::make("plainWhiteSerwal_1", strings);
  EXPECT_EQ(item->productName, "Plain white");
  // The cast works because the C++ classes derive along the catalog tree, so an item also holds
  // the fields of its category.
  EXPECT_EQ(dynamic_cast<catalog::serwal_2&>(*item).serwalProductName, "Serwal");
}

// Only the length counts: "2-1-" with four characters is no item, "2-1-1" with five is, although
// that is also the full id of the category allCars_1.
TEST_F(TarvexProductTest, ItemTestIsByIdLength) {
  TarvexProduct p(strings);
  for (auto [id, item] : {std::pair{"3-6-2-1", true}, {"2-1-1-29", true}, {"30", false}, {"2-1-", false},
                          {"2-1-1", true}, {"", false}}) {
    p.productID = id;
    EXPECT_EQ(p.isItem(), item) << id;
  }
}

TEST_F(TarvexProductTest, CharacterProductsAndClassComparison) {
  EXPECT_TRUE(TarvexProduct::make("character_3", strings)->isCharacterProduct());
  EXPECT_TRUE(TarvexProduct::make("redShemagh_1", strings)->isCharacterProduct());
  EXPECT_FALSE(TarvexProduct::make("bmwM42014_10", strings)->isCharacterProduct());
  EXPECT_FALSE(TarvexProduct::make("cars_2", strings)->isCharacterProduct());

  auto a = TarvexProduct::make("redKobra_1", strings), b = TarvexProduct::make("redKobra_1", strings);
  // Now the ids differ, "1" against "3-4-4-1", which shows that sameClass ignores productID.
  b->productID = "3-4-4-1";
  EXPECT_TRUE(a->sameClass(*b));
  // Both class names end in 1, so comparing bare numbers would wrongly match them.
  EXPECT_FALSE(a->sameClass(*TarvexProduct::make("redLetma_1", strings)));
  // isOfClass also accepts ancestors: redKobra_1 sits under kobra_4, which sits under head_4. A
  // sibling category or an unknown name gives false.
  EXPECT_TRUE(a->isOfClass("head_4"));
  EXPECT_FALSE(a->isOfClass("face_2"));
  EXPECT_FALSE(a->isOfClass("noSuchClass"));

  auto parent = a->makeParent();
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(parent->className(), "kobra_4");
  // The parent of a top category is the root, for which makeParent returns null instead of a
  // product.
  EXPECT_EQ(TarvexProduct::make("cars_2", strings)->makeParent(), nullptr);
  EXPECT_EQ(TarvexProduct::make("noSuchClass", strings), nullptr);
  EXPECT_EQ(TarvexProduct::make("tshirt", strings), nullptr) << "a strings key is not a class";
}

TEST_F(TarvexProductTest, CarsCarryTheirDrivingValues) {
  auto car = TarvexProduct::make("MiaMelodic2017_17", strings);
  auto* values = dynamic_cast<catalog::allCars_1*>(car.get());
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(values->maxSpeed, 0.0f);  // catalog data; a fresh product has none
  EXPECT_EQ(dynamic_cast<catalog::allCars_1*>(TarvexProduct::make("tshirt_2", strings).get()), nullptr);
}

TEST_F(TarvexProductTest, EveryClassOfTheTreeHasAUniqueNameAndAParentDeclaredBeforeIt) {
  const auto& all = TarvexProduct::allClasses();
  size_t items = 0, cars = 0, tshirts = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(TarvexProduct::findClass(all[i]->name), all[i]);
    // Entry 0 is the root, which has neither a parent nor a number at the end of its name.
    if (i) {
      // The search stops before entry i, so a parent declared later counts as missing; the end of
      // this shortened range is the not-found value.
      const auto parent = std::find(all.begin(), all.begin() + static_cast<long>(i), all[i]->parent);
      EXPECT_NE(parent, all.begin() + static_cast<long>(i)) << all[i]->name;
      // the number a class name ends with is its number
      const std::string name(all[i]->name);
      EXPECT_EQ(name.substr(name.rfind('_') + 1), std::to_string(all[i]->number)) << name;
    }
    // Four steps from the top category, as in 3-6-2-1, make an item; shorter paths are categories.
    if (all[i]->pathFromTop().size() == 4) {
      ++items;
      cars += all[i]->parent->name == "allCars_1";
      tshirts += all[i]->parent->name == "tshirt_2";
    }
  }
  EXPECT_EQ(all.size(), 1 + 31 + 136u);  // the root, the categories, the items
  EXPECT_EQ(items, 136u);
  EXPECT_EQ(cars, 27u);
  EXPECT_EQ(tshirts, 30u);
  EXPECT_EQ(TarvexProduct::findClass("carClass_27"), nullptr);
}

}  // namespace
