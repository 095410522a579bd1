/*
 * Builds the ruby store's canvas and the town screen's ruby counter, and draws the cut ruby that
 * both show. The build method makes one shop::Purchaser and hands it the texts, cards and restore
 * button it works on; the store's buttons then only call into it. The town counter is tied to the
 * room manager instead: its button asks that manager to open the store, and its total text is
 * handed over for the manager to fill.
 */
#include "scenes/RubyStoreWindow.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/render/Texture.h"
#include "protocol/account/RubyPacks.h"
#include "rooms/zelvanNetworkManager.h"
#include "screens/UiBuilder.h"
#include "shop/Purchaser.h"
#include "strings/zelvan_strings.h"

namespace scenes {

using engine::Color;
using engine::GameObject;
using B = screens::UiBuilder;
using screens::Layout;

namespace {

constexpr Color kRuby{0.86f, 0.08f, 0.24f, 1};
constexpr Color kGold{1.0f, 0.78f, 0.2f, 1};
constexpr Color kStoreTop{0.30f, 0.06f, 0.16f, 1};
constexpr Color kStoreBottom{0.06f, 0.03f, 0.09f, 1};

// Caps each channel by itself and leaves alpha alone, so a strong factor shifts the hue as well:
// kRuby at 1.45 has red 1.247 cut to 1, while green rises to 0.116 and blue to 0.348.
Color shade(Color c, float f) { return {std::min(1.0f, c.r * f), std::min(1.0f, c.g * f), std::min(1.0f, c.b * f), c.a}; }

template <class F>
engine::Button* bound(engine::Button* b, F f) {
  b->onClick.addListener(std::move(f));
  return b;
}

}  // namespace

// The static keeps one texture for the whole run, drawn on the first call. Each caller shares it,
// so a change to it would show on the cards and counters alike.
std::shared_ptr<engine::Texture> RubyStoreWindow::rubyTexture() {
  static const std::shared_ptr<engine::Texture> made = [] {
    const int n = 96;
    engine::Bitmap b(n, n, Color{1, 1, 1, 0});
    constexpr float kTop = 0.16f, kGirdle = 0.42f, kCulet = 0.94f;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const float u = (x + 0.5f) / n * 2 - 1;  // -1 .. 1 across
        const float v = 1 - (y + 0.5f) / n;      // 0 at the top (rows run from the bottom)
        if (v < kTop || v > kCulet) continue;
        const bool crown = v < kGirdle;
        // Half the stone's width in this row, in the units of u. The crown widens from 0.56 to
        // 0.96 at the girdle, and the pavilion narrows from there to 0 at the culet: v = 0.29
        // gives 0.76, v = 0.68 gives 0.48. Both branches must meet at 0.96 or the outline gets a
        // step.
        const float half = crown ? 0.56f + (v - kTop) / (kGirdle - kTop) * 0.40f : 0.96f * (kCulet - v) / (kCulet - kGirdle);
        // The distance to the outline in pixels, since u spans 2 over n pixels. Used as alpha
        // below, it softens the last pixel of the slanted sides.
        const float edge = (half - std::abs(u)) * n / 2;
        if (edge <= 0) continue;
        const float t = u / std::max(half, 1e-3f);  // -1 .. 1 within the row
        float light;
        if (crown) light = std::abs(t) < 0.45f ? 1.45f : (t < 0 ? 1.15f : 0.85f);  // the table and two bezels
        else light = t < -0.5f ? 0.95f : t < 0 ? 1.2f : t < 0.5f ? 0.75f : 0.6f;  // four pavilion facets
        Color c = shade(kRuby, light);
        c.a = std::clamp(edge, 0.0f, 1.0f);
        b.setPixel(x, y, c);
      }
    return std::make_shared<engine::Texture>(std::move(b), "ruby");
  }();
  return made;
}

GameObject* RubyStoreWindow::build(engine::Device& device) {
  const strings::zelvan_strings& s = strings::zelvan_strings::of(device);
  GameObject* root = device.world().createObject("getMoreDiamondsCanvas");
  root->setActive(false);
  root->addComponent<engine::RectTransform>();
  root->addComponent<engine::Canvas>()->sortOrder = kSortOrder;
  // The window covers the whole screen: the main camera is off while it shows.
  GameObject* window = B::node(root, "Window", B::fill());
  engine::CanvasGroup* group = B::hiddenGroup(window);
  B::panel(window, "Background", B::fill(), Color{1, 1, 1, 1}, B::cardTexture(kStoreTop, kStoreBottom, "ruby store"));

  auto* purchaser = root->addComponent<shop::Purchaser>();
  purchaser->getMoreDiamondsCanvas = group;
  // The click listeners hold this Ref, not the raw pointer, and test it at each click, so a click
  // does nothing once the purchaser is gone.
  const engine::Ref<shop::Purchaser> ref(purchaser);

  // The balances, top left: coins, then rubies.
  GameObject* balances = B::node(window, "Balances", Layout{{0, 1}, {0, 1}, {0, 1}, {36, -30}, {520, 64}});
  B::panel(balances, "CoinIcon", B::at({0, 0.5f}, {0, 0}, {52, 52}), kGold, B::dotTexture())->raycastTarget = false;
  purchaser->coinText = B::text(balances, "coinText", "0", Layout{{0, 0}, {0.5f, 1}, {0, 0.5f}, {64, 0}, {-64, 0}}, 32, true,
                                engine::TextAnchor::MiddleLeft);
  B::panel(balances, "RubyIcon", B::at({0.5f, 0.5f}, {0, 0}, {56, 56}), Color{1, 1, 1, 1}, rubyTexture())->raycastTarget = false;
  purchaser->rubyText = B::text(balances, "rubyText", "0", Layout{{0.5f, 0}, {1, 1}, {0, 0.5f}, {66, 0}, {-66, 0}}, 32, true,
                                engine::TextAnchor::MiddleLeft);

  // Both corner buttons hang from the top right: this one takes 28 to 100 in from the edge, the
  // restore button 116 to 188. Widening this one by more than 16 makes them overlap.
  bound(B::button(window, "exitButton", "\u00D7", Layout{{1, 1}, {1, 1}, {1, 1}, {-28, -28}, {72, 72}}, B::kButtonQuiet,
                  nullptr, 40),
        [ref] {
          if (auto* p = ref.get()) p->exitGetMoreDiamondsGUIEvent();
        });
  // The App Store's way to get back earlier purchases: the store's own arrow, no words.
  GameObject* restore =
      &B::button(window, "restorePurchasesButton", "\u21BB", Layout{{1, 1}, {1, 1}, {1, 1}, {-116, -28}, {72, 72}},
                 B::kButtonQuiet, nullptr, 36)
           ->gameObject();
  restore->getComponent<engine::Button>()->onClick.addListener([ref] {
    if (auto* p = ref.get()) p->RestorePurchases();
  });
  purchaser->restorePurchasesButton = restore;

  // One card per pack; the Purchaser switches the hidden ones off and lays the rest out.
  GameObject* packs = B::node(window, "Packs", B::centered({0, -40}, {1100, 500}));
  // The index ties a pack to its price text and its card in the purchaser, so both arrays need a
  // slot for each entry of kRubyPacks and must keep its order.
  for (size_t i = 0; i < account::kRubyPacks.size(); ++i) {
    const account::RubyPack& pack = account::kRubyPacks[i];
    const std::string rubies = std::to_string(pack.rubies);
    GameObject* card =
        &B::panel(packs, "diamond" + rubies + "PackageCard", B::centered({0, 0}, {240, 232}), Color{1, 1, 1, 1},
                  B::cardTexture(Color{0.24f, 0.13f, 0.30f, 1}, Color{0.12f, 0.08f, 0.18f, 1}, "pack card"))
             ->gameObject();
    // The card's 232 of height is nearly used up: ruby 14 to 94, count 94 to 136, price 136 to
    // 164, button 166 to 218. A taller line has to push the ones below it.
    B::panel(card, "Ruby", B::at({0.5f, 1}, {0, -14}, {80, 80}), Color{1, 1, 1, 1}, rubyTexture())->raycastTarget = false;
    B::text(card, "Rubies", rubies, B::top(-94, 42, 10), 36, true, engine::TextAnchor::MiddleCenter, Color{1, 0.86f, 0.9f, 1});
    purchaser->priceTexts[i] = B::text(card, "price" + std::string(pack.id), "", B::top(-136, 28, 10), 22, false,
                                       engine::TextAnchor::MiddleCenter, B::kTextMuted);
    // The listener owns a copy of the pack's id, the string BuyConsumable gets. The card's name
    // comes from the ruby count instead, so changing one doesn't change the other.
    bound(B::button(card, "buyButton", s.buyNoQuestionMarkString, B::at({0.5f, 0}, {0, 14}, {196, 52}), B::kButton, nullptr, 26),
          [ref, id = std::string(pack.id)] {
            if (auto* p = ref.get()) p->BuyConsumable(id);
          });
    purchaser->packageCards[i] = card;
  }
  return root;
}

void RubyStoreWindow::buildTownCounter(engine::Device& device, GameObject* townCanvas) {
  if (!townCanvas) return;
  // A dashboard already on the canvas is reused, so the counter joins whatever it holds; one is
  // made only when the search finds none.
  GameObject* dashboard = townCanvas->find("CoinsAndRubysDashboard");
  // Below the driver's fuel gauge, top left.
  if (!dashboard) dashboard = B::node(townCanvas, "CoinsAndRubysDashboard", Layout{{0, 1}, {0, 1}, {0, 1}, {28, -106}, {300, 60}});
  GameObject* counter = &B::panel(dashboard, "Rubies", Layout{{0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {220, 0}},
                                  Color{0.05f, 0.06f, 0.1f, 0.7f})
                             ->gameObject();
  B::panel(counter, "RubyIcon", B::at({0, 0.5f}, {8, 0}, {44, 44}), Color{1, 1, 1, 1}, rubyTexture())->raycastTarget = false;
  engine::Text* total = B::text(counter, "gameplayDiamondsTextbox", "0", Layout{{0, 0}, {1, 1}, {0, 0.5f}, {58, 0}, {-120, 0}},
                                28, true, engine::TextAnchor::MiddleLeft);
  bound(B::button(counter, "getMoreDiamondsButton", "+", B::at({1, 0.5f}, {-6, 0}, {52, 52}), B::kButton, nullptr, 34),
        [&device] {
          // The manager is looked up at each click, so a click without a town does nothing. The
          // listener keeps a reference to the device, which must outlive the button.
          if (auto* town = rooms::zelvanNetworkManager::instance(device)) town->callShowGetMoreDiamondsGuiEvent();
        });
  // The manager is searched for from the canvas's parent down. Without a parent or a manager the
  // counter is still built, but its total stays at "0".
  GameObject* town = townCanvas->parent();
  if (auto* manager = town ? town->getComponentInChildren<rooms::zelvanNetworkManager>(true) : nullptr)
    manager->gameplayDiamondsTextbox = total;
}

}  // namespace scenes
