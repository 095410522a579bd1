// What a tap in the shop costs on the main thread: opening a list (every registered product
// walked up the tree with fresh nodes, the cells filled, lowest price first) at the shop's top,
// in a sub-category of 30 T-shirts and in the showroom's 27 cars.
#include <benchmark/benchmark.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "catalog/TarvexProducts.h"
#include "engine/core/Device.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/gui/GuiSystem.h"
#include "shop/ShopComponents.h"
#include "shop/TarvexProductsManager.h"
#include "strings/zelvan_strings_loader.h"

namespace {

struct Shop {
  Shop() {
    engine::DeviceOptions o;
    o.dataDir = std::filesystem::temp_directory_path() / "brakora-bench-shop";
    o.manualClock = true;
    o.headless = true;
    device = std::make_unique<engine::Device>(std::move(o));
    engine::registerGuiComponents();
    shop::registerShopComponents();
    strings::zelvan_strings_loader::load(*device);
    device->world().createObject("TarvexProducts")->addComponent<catalog::TarvexProducts>();
    device->scenes().build(nlohmann::json::parse(R"({"name": "ShopCanvas", "components": [
        {"type": "RectTransform", "stretch": true}, {"type": "Canvas"}, {"type": "ShopScreens"},
        {"type": "TarvexProductsManager"}]})"));
    device->step(0.02f);
    manager = shop::TarvexProductsManager::instance(*device);
  }
  std::unique_ptr<engine::Device> device;
  shop::TarvexProductsManager* manager = nullptr;
};

void ListOpened(benchmark::State& state) {
  static Shop s;
  const char* lists[] = {"character_3", "tshirt_2", "allCars_1"};
  const char* roots[] = {"character_3", "character_3", "allCars_1"};
  const auto category = s.manager->makeNode(lists[state.range(0)]);
  const auto root = s.manager->makeNode(roots[state.range(0)]);
  for (auto _ : state) {
    s.manager->openShop(category, root);
    benchmark::DoNotOptimize(s.manager->categoryProductsList.data());
  }
  state.SetLabel(std::string(lists[state.range(0)]) + ", " + std::to_string(s.manager->categoryProductsList.size()) + " listed");
}
BENCHMARK(ListOpened)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
