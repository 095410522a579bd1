// The cost of one headless GUI frame, as bots and load tests run it: a dashboard of retained
// panels (image, text and button each) under a canvas, and an immediate-mode list of rows.
#include <benchmark/benchmark.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Gui.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

struct RoomList : Component {
  ENGINE_COMPONENT(RoomList)
  int rows = 0;
  Vec2 scroll{0, 0};
  std::string search;
  void onGUI() override {
    GUI::box({200, 50, 880, 600}, "Rooms");
    search = GUI::textField({250, 90, 600, 40}, search, 20);
    scroll = GUI::beginScrollView({250, 150, 780, 400}, scroll, {0, 0, 780, rows * 80.0f});
    for (int i = 0; i < rows; ++i) {
      GUI::box({0, i * 80.0f, 780, 70});
      GUI::label({0, i * 80.0f, 600, 70}, "Zelvan " + std::to_string(i) + " \n3/7");
      GUI::button({600, i * 80.0f, 180, 70}, "Join");
    }
    GUI::endScrollView();
  }
};

void GuiFrame(benchmark::State& state) {
  testsupport::TempDir dir;
  DeviceOptions o;
  o.dataDir = dir.path();
  o.manualClock = true;
  Device device(std::move(o));
  GuiSystem::of(device);
  auto* canvas = device.world().createObject("Canvas");
  canvas->addComponent<RectTransform>();
  canvas->addComponent<Canvas>();
  const int panels = static_cast<int>(state.range(0));
  for (int i = 0; i < panels; ++i) {
    auto* panel = device.world().createObject("Panel", canvas);
    auto* rt = panel->addComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = {40.0f + (i % 10) * 120.0f, 40.0f + (i / 10) * 90.0f};
    rt->sizeDelta = {110, 80};
    panel->addComponent<CanvasGroup>();
    panel->addComponent<Image>();
    panel->addComponent<Button>();
    auto* label = device.world().createObject("Label", panel);
    label->addComponent<RectTransform>()->stretch();
    label->addComponent<Text>()->text = "Panel " + std::to_string(i);
  }
  device.world().createObject("rooms")->addComponent<RoomList>()->rows = static_cast<int>(state.range(1));
  device.step(1.0f / 60);
  for (auto _ : state) device.step(1.0f / 60);
  state.counters["controls"] = static_cast<double>(GuiSystem::of(device).controls().size());
}

}  // namespace

BENCHMARK(GuiFrame)->Args({0, 0})->Args({17, 0})->Args({17, 50})->Args({100, 50})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
