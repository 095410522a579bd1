/*
 * Tests reading the product catalog from JSON and checking it against the rules that span the
 * whole list. Reading turns records into products and collects an error for each broken record it
 * leaves out; the check then takes the finished products and reports what is wrong among them,
 * such as duplicate ids or a wrong set of starters. One group of tests feeds small catalogs built
 * from text, another damages a fresh copy of the shipped catalog in a single way. The last test
 * runs the separate check program on files and goes by its exit code and log.
 */
#include "catalog/TarvexCatalog.h"

#include <gtest/gtest.h>

#include <set>

#include "catalog/TarvexProductClasses.h"
#include "strings/zelvan_strings.h"
#include "support/Process.h"
#include "support/TestSupport.h"

using catalog::TarvexCatalog;
using catalog::TarvexProduct;

namespace {

// A complete car record: besides the common fields a car carries its own driving and camera
// values, and a record without them is refused (see carWithoutValues).
const char* kCar =
    R"({"id": "2-1-1-2", "class": "toyotaHilux1990_2", "price": 0, "description": "d", "isDefualt": true,
        "acceleration": 42000, "maxSpeed": 150, "cameraCollisionDistance": 6, "cameraDistance": 6.5, "cameraHeight": 2.4})";
// Two valid records that stand around a broken one, so the broken one is record 2.
const char* kTop = R"({"id": "3-6-2-1", "class": "plainWhiteTshirt_1", "price": 0, "description": "d", "isDefualt": true})";
const char* kBottom = R"({"id": "3-1-2-1", "class": "plainWhiteSerwal_1", "price": 0, "description": "d", "isDefualt": true})";

// Wraps the records in a products array, with a comma before each one but the first; the text goes
// in unchanged, so a record may be broken on purpose.
std::string catalogOf(const std::vector<std::string>& records) {
  std::string s = R"({"products": [)";
  for (size_t i = 0; i < records.size(); ++i) s += (i ? "," : "") + records[i];
  return s + "]}";
}

class TarvexCatalogTest : public ::testing::Test {
 protected:
  strings::zelvan_strings strings;
};

// The other rule tests start from this same catalog, so an error here makes their expected single
// error fail too.
TEST_F(TarvexCatalogTest, ShippedCatalogRegistersEveryItemUnderItsId) {
  const auto read = TarvexCatalog::read(testsupport::readFile("content/catalog/products.json"), strings);
  EXPECT_TRUE(read.errors.empty()) << ::testing::PrintToString(read.errors);
  EXPECT_TRUE(TarvexCatalog::check(read.products).empty()) << ::testing::PrintToString(TarvexCatalog::check(read.products));
  // Adding or removing a product changes this count, and with it the record numbers expected in
  // the duplicateId case below.
  ASSERT_EQ(read.products.size(), 136u);
  std::set<std::string> starters;
  for (const auto& p : read.products) {
    // The id is worked out again from the class, so a record can't carry the id of another class.
    EXPECT_EQ(p->productID, TarvexProduct::formId(p->productClass()));
    EXPECT_FALSE(p->productDescription.empty()) << p->productID;
    EXPECT_FALSE(p->productGameobjectStruct.texture.empty()) << p->productID;
    if (p->productGameobjectStruct.isDefualt) starters.insert(p->productID);
    // Cars are held to their driving values and not to a price; other products must cost something
    // unless they are starters.
    if (auto* car = dynamic_cast<catalog::allCars_1*>(p.get())) {
      EXPECT_GT(car->acceleration, 0) << p->productID;
      EXPECT_GT(car->maxSpeed, 0) << p->productID;
      EXPECT_GT(car->cameraDistance, 0) << p->productID;
      EXPECT_GT(car->cameraCollisionDistance, 0) << p->productID;
      EXPECT_GT(car->cameraHeight, 0) << p->productID;
    } else if (!p->productGameobjectStruct.isDefualt) {
      EXPECT_GT(p->productPrice, 0) << p->productID;
    }
  }
  // A set counts an id as 0 or 1, so a sum of 2 means both clothes are there; the size of 3 leaves
  // room for one more starter, the car.
  EXPECT_EQ(starters.count("3-6-2-1") + starters.count("3-1-2-1"), 2u);
  EXPECT_EQ(starters.size(), 3u);
}

TEST_F(TarvexCatalogTest, RecordsTakeTheirValues) {
  const auto read = TarvexCatalog::read(
      catalogOf({R"({"id": "3-4-5-2", "class": "allBlackLetma_2", "price": 750, "description": "All black litma",
                    "color": [0.1, 0.2, 0.3, 0.5], "texture": "clothes/letma_5/allBlackLetma_2", "removable": false})",
                 kCar}),
      strings);
  ASSERT_TRUE(read.errors.empty()) << ::testing::PrintToString(read.errors);
  const auto& letma = *read.products[0];
  EXPECT_EQ(letma.productID, "3-4-5-2");
  // The record has no name field: the product's name comes from the string table.
  EXPECT_EQ(letma.productName, strings.blackScarf);
  EXPECT_EQ(letma.productPrice, 750);
  EXPECT_EQ(letma.productGameobjectStruct.color, engine::Vec4(0.1f, 0.2f, 0.3f, 0.5f));
  EXPECT_FALSE(letma.productGameobjectStruct.removable);
  EXPECT_FALSE(letma.productGameobjectStruct.isDefualt);
  // The id 3-4-5-2 follows the class names' endings: head_4, letma_5, allBlackLetma_2.
  EXPECT_EQ(letma.subCategory(), "letma_5");
  EXPECT_EQ(letma.slot(), "head_4");
  // The cast to a reference throws if the record did not become a car, which fails the test.
  const auto& car = dynamic_cast<const catalog::allCars_1&>(*read.products[1]);
  EXPECT_EQ(car.maxSpeed, 150.0f);
  EXPECT_EQ(car.cameraDistance, 6.5f);
  EXPECT_EQ(car.slot(), "carList_1");
}

// The name becomes part of the test's name, so it holds letters only; the error is a piece of text
// that the first message must contain.
struct BadRecordCase {
  const char* name;
  std::string record;
  const char* error;
};

class TarvexCatalogTestBadRecords : public TarvexCatalogTest, public ::testing::WithParamInterface<BadRecordCase> {};

TEST_P(TarvexCatalogTestBadRecords, AreNamedAndLeftOut) {
  const auto read = TarvexCatalog::read(catalogOf({kTop, GetParam().record, kBottom}), strings);
  ASSERT_FALSE(read.errors.empty());
  EXPECT_NE(read.errors[0].find(GetParam().error), std::string::npos) << read.errors[0];
  for (const auto& e : read.errors) EXPECT_EQ(e.rfind("record 2", 0), 0u) << e;  // each names the broken record
  // Both neighbours survive, the one after the broken record too: reading goes on past an error.
  ASSERT_EQ(read.products.size(), 2u);
  EXPECT_EQ(read.products[1]->productID, "3-1-2-1");
}

// Each record breaks one thing. In idNotThePath the class ending in _3 asks for 3-6-2-3 while the
// record says 3-6-2-2; in categoryClass the id fits its class, but the class is a group and not an
// item.
INSTANTIATE_TEST_SUITE_P(
    TarvexCatalogTest, TarvexCatalogTestBadRecords,
    ::testing::Values(
        BadRecordCase{"unknownClass", R"({"id": "3-6-2-99", "class": "goldTshirt_99", "price": 1, "description": "d"})", "no product class"},
        BadRecordCase{"categoryClass", R"({"id": "3-6-2", "class": "tshirt_2", "price": 1, "description": "d"})", "category class"},
        BadRecordCase{"idNotThePath", R"({"id": "3-6-2-2", "class": "alhilalTshirt_3", "price": 1, "description": "d"})", "the id of this class is 3-6-2-3"},
        BadRecordCase{"missingId", R"({"class": "alhilalTshirt_3", "price": 1, "description": "d"})", "\"id\" is missing"},
        BadRecordCase{"negativePrice", R"({"id": "3-6-2-3", "class": "alhilalTshirt_3", "price": -5, "description": "d"})", "\"price\""},
        BadRecordCase{"fractionalPrice", R"({"id": "3-6-2-3", "class": "alhilalTshirt_3", "price": 1.5, "description": "d"})", "\"price\""},
        BadRecordCase{"badColor", R"({"id": "3-6-2-3", "class": "alhilalTshirt_3", "price": 1, "description": "d", "color": [1, 1]})", "\"color\""},
        BadRecordCase{"flagNotBool", R"({"id": "3-6-2-3", "class": "alhilalTshirt_3", "price": 1, "description": "d", "removable": "no"})", "\"removable\""},
        BadRecordCase{"carWithoutValues", R"({"id": "2-1-1-9", "class": "toyotaJ71Kabsula2013_9", "price": 1, "description": "d", "maxSpeed": 170})", "\"acceleration\""},
        BadRecordCase{"notAnObject", R"("3-6-2-3")", "not an object"}),
    [](const auto& info) { return std::string(info.param.name); });

// Text that is no catalog gives one error for the whole and no products, whether it is empty, cut
// short, of the wrong shape or not JSON.
TEST_F(TarvexCatalogTest, NotACatalogAtAll) {
  for (const char* text : {"", "[]", "{\"products\": 3}", "{\"products\": [", "\xff"}) {
    const auto read = TarvexCatalog::read(text, strings);
    ASSERT_EQ(read.errors.size(), 1u) << text;
    EXPECT_TRUE(read.products.empty());
  }
}

// The change is a plain function pointer, so the lambdas below can't capture anything.
struct RuleCase {
  const char* name;
  void (*change)(std::vector<std::shared_ptr<TarvexProduct>>&);
  const char* error;
};

// An id that isn't in the list changes nothing; the test then fails for want of an error.
void setStarter(std::vector<std::shared_ptr<TarvexProduct>>& products, const char* id, bool starter) {
  for (auto& p : products)
    if (p->productID == id) p->productGameobjectStruct.isDefualt = starter;
}

class TarvexCatalogTestRules : public TarvexCatalogTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(TarvexCatalogTestRules, NameWhatIsWrong) {
  // Read anew for each case, since the changes write into the products themselves.
  auto products = TarvexCatalog::read(testsupport::readFile("content/catalog/products.json"), strings).products;
  GetParam().change(products);
  const auto errors = TarvexCatalog::check(products);
  // Exactly one error: a change must not set off a second rule as well.
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
  EXPECT_NE(errors[0].find(GetParam().error), std::string::npos) << errors[0];
}

// Messages count records from 1: p[40] is record 41, and its copy behind the 136 shipped ones is
// record 137. Erasing index 4 takes out the fifth record, 2-1-1-5.
INSTANTIATE_TEST_SUITE_P(
    TarvexCatalogTest, TarvexCatalogTestRules,
    ::testing::Values(
        RuleCase{"duplicateId", [](auto& p) { p.push_back(p[40]); },
                 "duplicate product id 3-1-2-4: records 41 (militaryBlueSerwal_4) and 137 (militaryBlueSerwal_4)"},
        RuleCase{"itemClassLeftOut", [](auto& p) { p.erase(p.begin() + 4); },
                 "item class KumamotoSword2017_5 (2-1-1-5) is not registered"},
        RuleCase{"extraStarter", [](auto& p) { setStarter(p, "3-6-2-2", true); },
                 "exactly 3-1-2-1 and 3-6-2-1, not [3-1-2-1, 3-6-2-1, 3-6-2-2]"},
        RuleCase{"missingStarter", [](auto& p) { setStarter(p, "3-1-2-1", false); },
                 "exactly 3-1-2-1 and 3-6-2-1, not [3-6-2-1]"},
        RuleCase{"twoStarterCars", [](auto& p) { setStarter(p, "2-1-1-1", true); },
                 "exactly one car must be a starter, not [2-1-1-1, 2-1-1-2]"},
        RuleCase{"noStarterCar", [](auto& p) { setStarter(p, "2-1-1-2", false); }, "exactly one car must be a starter, not []"}),
    [](const auto& info) { return std::string(info.param.name); });

// The build runs the checker over the catalog: a duplicate id fails it, naming the id.
TEST_F(TarvexCatalogTest, TheCheckProgramFailsOnADuplicateIdAndNamesIt) {
  testsupport::TempDir dir;
  const std::string shipped = testsupport::readFile("content/catalog/products.json");
  // Relies on the shipped file's layout, where each record starts on a new line with two blanks
  // and a brace.
  const size_t first = shipped.find("\n  {");
  const size_t second = shipped.find("\n  {", first + 1);
  // The piece from first to second holds record 1 with its comma, so putting it in again before
  // record 2 keeps the JSON valid and makes records 1 and 2 the same.
  const std::string duplicated = shipped.substr(0, second) + shipped.substr(first, second - first) + shipped.substr(second);
  testsupport::writeFile(dir / "dup.json", duplicated);
  testsupport::Process bad(testsupport::binDir() / "brakora-catalog-check", {(dir / "dup.json").string()}, dir / "bad.log");
  EXPECT_EQ(bad.wait(), 1);
  EXPECT_NE(bad.log().find("duplicate product id 2-1-1-1: records 1 (Takashima4ever2018_1) and 2"), std::string::npos)
      << bad.log();
  // The unchanged catalog must pass, which ties the failure above to the added record.
  testsupport::Process good(testsupport::binDir() / "brakora-catalog-check", {"content/catalog/products.json"},
                            dir / "good.log");
  EXPECT_EQ(good.wait(), 0) << good.log();
}

}  // namespace
