/*
 * Checks the product registry as a component in a headless device: once added to an active object
 * it fills its list from the content and builds the pList dictionary, which finds products by full
 * id. The tests follow that data through slots, starter products, names, duplicate ids and the
 * pairing of products with scene objects. Texts must be loaded before a registry is made, because
 * registered products keep the names they were built with.
 */
#include "catalog/TarvexProducts.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "catalog/TarvexProductClasses.h"
#include "catalog/TarvexProductGameobjectLoader.h"
#include "engine/base/Log.h"
#include "engine/core/Device.h"
#include "strings/zelvan_strings.h"
#include "strings/zelvan_strings_loader.h"
#include "support/TestSupport.h"

using catalog::TarvexProduct;
using catalog::TarvexProducts;

namespace {

// A headless device with the shipped content and English texts.
class TarvexProductsTest : public ::testing::Test {
 protected:
  TarvexProductsTest() {
    engine::DeviceOptions o;
    // Data goes to a temporary folder, so nothing saved by one test is found by another.
    o.dataDir = dir_ / "data";
    o.systemLanguage = "English";
    // Tests advance the frames themselves through step, so results don't depend on real time.
    o.manualClock = true;
    device_ = std::make_unique<engine::Device>(std::move(o));
    strings::zelvan_strings_loader::load(*device_);
  }

  // The object is active, so awake runs inside addComponent and the registry is already filled on
  // return, with no step needed. The world owns the component.
  TarvexProducts& makeRegistry() {
    return *device_->world().createObject("products")->addComponent<TarvexProducts>();
  }

  // Declared before the device, so the folder is created first and removed only after the device
  // is gone.
  testsupport::TempDir dir_;
  std::unique_ptr<engine::Device> device_;
};

TEST_F(TarvexProductsTest, RegistryHoldsTheCatalogInContentOrder) {
  auto& registry = makeRegistry();
  EXPECT_EQ(TarvexProducts::instance(*device_), &registry);
  ASSERT_EQ(registry.list.size(), 136u);
  // Equal sizes must hold before the loop below, which indexes list once for each dictionary
  // entry.
  ASSERT_EQ(registry.pList.size(), registry.list.size());
  size_t i = 0;
  for (const auto& p : registry.pList) EXPECT_EQ(p, registry.list[i++]);  // dictionary order is list order

  auto tshirt = registry.pList.find("3-6-2-1");
  ASSERT_NE(tshirt, nullptr);
  EXPECT_EQ(tshirt->className(), "plainWhiteTshirt_1");
  EXPECT_EQ(tshirt->productName, "Plain white");
  EXPECT_EQ(registry.pList.find("3-6-2-99"), nullptr);
  EXPECT_EQ(registry.pList.find(""), nullptr);
}

// The slot is the second level of the id and the subcategory the third: 3-6-2-14 lies in top_6,
// then tshirt_2, with 14 as the item's own number.
struct SlotCase {
  const char* id;
  const char* slot;
  const char* subCategory;
};

class TarvexProductsTestSlots : public TarvexProductsTest, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(TarvexProductsTestSlots, OfRegisteredItems) {
  auto& registry = makeRegistry();
  auto p = registry.pList.find(GetParam().id);
  ASSERT_NE(p, nullptr) << GetParam().id;
  EXPECT_TRUE(p->isItem());
  EXPECT_EQ(p->slot(), GetParam().slot);
  EXPECT_EQ(p->subCategory(), GetParam().subCategory);
}

INSTANTIATE_TEST_SUITE_P(TarvexProductsTest, TarvexProductsTestSlots,
                         ::testing::Values(SlotCase{"3-6-2-14", "top_6", "tshirt_2"},
                                           SlotCase{"2-1-1-5", "carList_1", "allCars_1"},
                                           SlotCase{"3-4-5-2", "head_4", "letma_5"},
                                           SlotCase{"3-3-1-1", "fullBody_3", "thob_1"},
                                           SlotCase{"3-1-3-4", "bottom_1", "serwalHalf_3"},
                                           SlotCase{"3-7-3-1", "feet_7", "slippers_3"},
                                           SlotCase{"3-2-4-1", "face_2", "glassesSecondStyle_4"},
                                           SlotCase{"3-5-1-4", "shoulder_5", "shemagh_1"}),
                         [](const auto& info) {
                           // GoogleTest doesn't allow hyphens in test names, so 3-6-2-14 becomes
                           // 3_6_2_14.
                           std::string n = info.param.id;
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

TEST_F(TarvexProductsTest, StarterProducts) {
  auto& registry = makeRegistry();
  std::vector<std::string> ids;
  for (const auto& p : registry.starterProducts()) ids.push_back(p->productID);
  // The comparison fixes the order as well as the members.
  EXPECT_EQ(ids, (std::vector<std::string>{"2-1-1-2", "3-1-2-1", "3-6-2-1"}));
  EXPECT_EQ(registry.firstStarterInSlot("top_6")->productID, "3-6-2-1");
  EXPECT_EQ(registry.firstStarterInSlot("bottom_1")->productID, "3-1-2-1");
  EXPECT_EQ(registry.firstStarterInSlot("carList_1")->productID, "2-1-1-2");
  // A slot without a starter product gives null, so callers must check before using the result.
  EXPECT_EQ(registry.firstStarterInSlot("head_4"), nullptr);
}

TEST_F(TarvexProductsTest, RegisteredNamesStayFreshProductsFollowTheTable) {
  auto& registry = makeRegistry();
  // A reference to the device's own table, so the edits below are seen by products made
  // afterwards.
  auto& strings = strings::zelvan_strings::of(*device_);
  EXPECT_EQ(registry.pList.find("3-6-2-20")->productName, "Manchester United");
  strings.mcUnited = "Man Utd";
  strings.tshirt = "Tee";
  EXPECT_EQ(registry.pList.find("3-6-2-20")->productName, "Manchester United");
  // make and makeParent get no table below, so the device has to be the current one for them to
  // find its texts.
  engine::DeviceScope scope(*device_);
  EXPECT_EQ(TarvexProduct::make("mcUnitedTshirt_20")->productName, "Man Utd");
  // The registered item keeps its old name, but its parent is a newly made product and takes the
  // changed text.
  EXPECT_EQ(registry.pList.find("3-6-2-20")->makeParent()->productName, "Tee");
  // the letter hat is the same in every language
  EXPECT_EQ(registry.pList.find("3-4-1-2")->productName, "A");
}

TEST_F(TarvexProductsTest, ASecondRegistryRemovesItself) {
  auto& first = makeRegistry();
  auto& second = makeRegistry();
  EXPECT_EQ(TarvexProducts::instance(*device_), &first);
  // The object is only marked as destroyed; no frame has been stepped, so the reference can still
  // be read.
  EXPECT_TRUE(second.gameObject().destroyed());
  EXPECT_TRUE(second.pList.size() == 0);
}

TEST_F(TarvexProductsTest, DuplicateIdsInAListAreLoggedAndTheFirstKept) {
  engine::LogCapture capture(device_->log());
  auto* object = device_->world().createObject("products");
  // Keeps awake from running inside addComponent, which leaves time to set the list by hand; a
  // list that is already filled is used instead of the content.
  object->setActive(false);
  auto* registry = object->addComponent<TarvexProducts>();
  auto a = TarvexProduct::make("redKobra_1", strings::zelvan_strings::of(*device_));
  auto b = TarvexProduct::make("redKobra_1", strings::zelvan_strings::of(*device_));
  a->productID = b->productID = "3-4-4-1";
  registry->list = {a, b};
  object->setActive(true);  // awake builds the dictionary from the list it was given
  EXPECT_EQ(registry->pList.size(), 1u);
  // Compares pointers, since both products have the same class and id and only identity tells
  // which one was kept.
  EXPECT_EQ(registry->pList.find("3-4-4-1"), a);
  EXPECT_TRUE(capture.contains("product id 3-4-4-1 is registered twice"));
}

TEST_F(TarvexProductsTest, PairLoaderBindsSceneObjects) {
  // The registry comes first, since the loader looks up its product ids there.
  auto& registry = makeRegistry();
  auto* showroom = device_->world().createObject("Showroom");
  auto* car = device_->world().createObject("MiaMelodic2017_17", showroom);
  auto* loader = device_->world().createObject("loader")->addComponent<catalog::TarvexProductGameobjectLoader>();
  // The first pair names a registered car and an existing object by its path from the parent. The
  // second names an object that was never created, so it must be logged without stopping the
  // first.
  loader->configure(nlohmann::json::parse(R"({"pairs": [{"product": "2-1-1-17", "gameObject": "Showroom/MiaMelodic2017_17"},
                                                         {"product": "2-1-1-99", "gameObject": "Showroom/Nothing"}]})"));
  // Capturing has to begin before the step, because the pairing and its message happen in start.
  engine::LogCapture capture(device_->log());
  device_->step(0.02f);  // start runs before the first update
  EXPECT_EQ(registry.pList.find("2-1-1-17")->productGameobjectStruct.productGameobject.get(), car);
  EXPECT_TRUE(capture.contains("cannot pair product 2-1-1-99 with Showroom/Nothing"));
}

}  // namespace
