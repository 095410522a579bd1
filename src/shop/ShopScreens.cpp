/*
 * Builds the shop's interface in code when its component wakes: the product list panel, the coin
 * counter with its coin-pack panel, and three pop-ups, under the object it sits on. awake looks
 * for three components on that same object and runs one builder for each it finds. A builder
 * creates widgets through UiBuilder and stores them in that component's fields, so the state lives
 * there and not here. Where a click is wired here, it goes to a component's method through
 * onClick. The icons are computed on first use and shared.
 */
#include "shop/ShopScreens.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/Button.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/ScrollRect.h"
#include "engine/gui/Text.h"
#include "engine/render/Texture.h"
#include "screens/UiBuilder.h"
#include "shop/PopUpBuy.h"
#include "shop/TarvexProductsManager.h"
#include "shop/carShopExit.h"
#include "shop/zelvanGetMoreCoins.h"
#include "strings/zelvan_strings.h"
#include "strings/zelvan_strings_loader.h"

namespace shop {

using engine::Color;
using engine::GameObject;
using engine::Vec2;
using B = screens::UiBuilder;

namespace {

constexpr Color kPaidButton{0.13f, 0.52f, 0.3f, 1};  ///< the pop-ups' pay buttons (red or white text on it)
constexpr Color kCell{0.19f, 0.23f, 0.32f, 0.92f};
constexpr float kPanelWidth = 470;
constexpr float kPanelBottom = 30, kPanelTopGap = 246;  ///< from the screen's bottom and top (canvas units)
constexpr float kCellHeight = 86, kCellGap = 12;

// Connects a click to a component's handler. The listener keeps an engine::Ref and not the raw
// pointer, and asks it again at each click, so a button that outlives its component does nothing
// when pressed. The handler is copied into the listener, so it may capture values but must not
// refer to locals of the builder.
template <class T, class F>
void onClick(engine::Button* button, T* component, F handler) {
  const engine::Ref<T> ref(component);
  button->onClick.addListener([ref, handler] {
    if (T* c = ref.get()) handler(*c);
  });
}

engine::Text* description(GameObject* card, const std::string& name, float y, float height = 120) {
  engine::Text* t = B::text(card, name, "", B::top(y, height, 48), 28);
  // These texts come from the string table or are filled in later, so their length is not known
  // here; wrapping keeps a long one within the card's width.
  t->wrap = true;
  return t;
}

// A pay button: an icon and a number on it.
engine::Button* payButton(GameObject* card, const std::string& name, std::shared_ptr<engine::Texture> icon,
                          engine::Text** number) {
  // The button starts with an empty caption, which becomes the number. It is handed back through
  // the out parameter, which is written only if the text component is found, so callers set their
  // pointer to null first.
  engine::Button* b = B::button(card, name, "", B::bottom(0, {280, 72}), kPaidButton);
  GameObject* face = &b->gameObject();
  // The icon lies over the button's face; as a raycast target it would take the touches meant for
  // the button.
  B::panel(face, "Icon", B::at({0, 0.5f}, {28, 0}, {40, 40}), Color{1, 1, 1, 1}, std::move(icon))->raycastTarget = false;
  // The caption is reached by its child name, so this depends on B::button calling that child
  // "Text".
  if (engine::Text* caption = face->find("Text")->getComponent<engine::Text>()) {
    caption->fontSize = 32;
    caption->color = Color{1, 1, 1, 1};
    *number = caption;
  }
  return b;
}

// Paints a square picture by asking shade for the colour at each pixel's centre. With size 48 the
// first centre is at 2 * 0.5 / 48 - 1 = -0.979 and the last at +0.979, so the picture is symmetric
// about 0. Positive y is the top of the picture for the shades below. shade is a plain function
// pointer, so a lambda passed here cannot capture anything.
std::shared_ptr<engine::Texture> drawn(int size, const std::string& name, Color (*shade)(float x, float y)) {
  engine::Bitmap b(size, size, Color{1, 1, 1, 0});
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Coordinates from -1 to 1 across the picture.
      const Color c = shade(2.0f * (x + 0.5f) / size - 1, 2.0f * (y + 0.5f) / size - 1);
      // Fully transparent results are skipped, which leaves the bitmap's transparent white there
      // instead of the transparent black that the shades return.
      if (c.a > 0) b.setPixel(x, y, c);
    }
  return std::make_shared<engine::Texture>(std::move(b), name);
}

// The list panel, the exit button and the buy button of the shop manager.
void buildShop(GameObject* canvas, TarvexProductsManager& m, const strings::zelvan_strings& s) {
  // The root starts inactive, and so do the panel and the exit button inside it. Showing either
  // takes two steps: activating the root and activating the part itself.
  GameObject* gui = B::node(canvas, "shopGui", B::fill());
  gui->setActive(false);
  m.shopGui = gui;
  // On the right, below the coin counters and the player list's and map legend's buttons: the
  // walking joystick at the bottom left stays in view and takes the finger that walks the avatar
  // out of the clothes shop.
  // It stands 30 units up and reaches up to the right column's last button (the map's, 246 below
  // the top), so it is shorter on a wide phone and taller on a tablet.
  GameObject* panel = &B::panel(gui, "shopRootPanel",
                                screens::Layout{{1, 0}, {1, 1}, {1, 0}, {-24, kPanelBottom}, {kPanelWidth, -(kPanelBottom + kPanelTopGap)}},
                                B::kCard)
                           ->gameObject();
  // The panel is anchored to the full height of the right edge, so its negative height is taken
  // off the canvas: 30 + 246 = 276. On a canvas 1000 units high it is 724 high. The list inside
  // gives up another 184 and is shifted up by 8, leaving 84 above it for the title row and 100
  // below it for the buy button, whose top is at 20 + 64 = 84.
  panel->setActive(false);
  m.shopRootPanel = panel;
  m.shopRootPanelGroup = panel->addComponent<engine::CanvasGroup>();

  m.categoryTitle = B::text(panel, "categoryTitle", "", B::top(-14, 56, 130), 30, true);
  engine::Text* caption = nullptr;
  m.backButton = B::button(panel, "backButton", s.backString, B::at({0, 1}, {14, -14}, {112, 56}), B::kButtonQuiet, &caption, 22);

  // The list: a scroll view of two columns of cells.
  GameObject* list = &B::panel(panel, "categoryList", screens::Layout{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 8}, {-28, -184}},
                               Color{0, 0, 0, 0.18f})->gameObject();
  m.categoryListGroup = list->addComponent<engine::CanvasGroup>();
  // Rounded up, so that an odd last cell still gets a row: 7 cells would make 4 rows and a content
  // height of 4 * (86 + 12) + 12 = 404. The extra gap is the margin above the first row, as each
  // row brings the gap below it.
  const size_t rows = (ShopScreens::kCells + 1) / 2;
  const float contentHeight = rows * (kCellHeight + kCellGap) + kCellGap;
  GameObject* content = B::node(list, "categoryListContentView", screens::Layout{{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, contentHeight}});
  m.categoryListContentView = content;
  auto* scroll = list->addComponent<engine::ScrollRect>();
  // The scroll view moves this rectangle. It is anchored to the list's top edge with its pivot
  // there too, so added height extends it downwards and the first row stays at the top.
  scroll->content = content->getComponent<engine::RectTransform>();
  // The list is 470 - 28 = 442 wide. Three gaps of 12 (left, middle, right) leave 406, so a cell
  // is 203 wide. A change to the list's inset of 28 must be made here as well.
  const float cellWidth = (kPanelWidth - 28 - 3 * kCellGap) / 2;
  for (size_t i = 0; i < ShopScreens::kCells; ++i) {
    // Cells fill row by row: i % 2 is the column and i / 2 the row. Cell 3 is in column 1, row 1,
    // at x = 12 + 215 = 227 and y = -(12 + 98) = -110; y is negative because it counts down from
    // the content's top.
    const float x = kCellGap + (i % 2) * (cellWidth + kCellGap);
    const float y = -(kCellGap + (i / 2) * (kCellHeight + kCellGap));
    engine::Image* face = B::panel(content, "cell" + std::to_string(i), B::at({0, 1}, {x, y}, {cellWidth, kCellHeight}), kCell);
    GameObject* cell = &face->gameObject();
    cell->addComponent<engine::Button>();
    // Children in the order the manager reads them: name, price, coin, tick.
    engine::Text* name = B::text(cell, "Name", "", screens::Layout{{0, 0.45f}, {1, 1}, {0.5f, 0.5f}, {0, -2}, {-16, -6}}, 20, true);
    name->wrap = true;
    B::text(cell, "Price", "", screens::Layout{{0, 0}, {1, 0.45f}, {0.5f, 0.5f}, {18, 2}, {-52, 0}}, 20, false,
            engine::TextAnchor::MiddleLeft, Color{1, 0.85f, 0.35f, 1});
    B::panel(cell, "Coin", B::at({0, 0}, {8, 8}, {26, 26}), Color{1, 1, 1, 1}, ShopScreens::coinIcon())->raycastTarget = false;
    B::panel(cell, "Tick", B::at({1, 0}, {-8, 8}, {30, 30}), Color{1, 1, 1, 1}, ShopScreens::tickIcon())->raycastTarget = false;
    // The name and price start active and the coin and tick inactive. This sets the children's own
    // flags only; nothing shows until the cell itself, switched off next, is activated.
    for (GameObject* child : cell->children()) child->setActive(child->name() != "Coin" && child->name() != "Tick");
    cell->setActive(false);
  }

  m.buyButton = B::button(panel, "buyButton", s.buyNoQuestionMarkString, B::at({0.5f, 0}, {0, 20}, {300, 64}), B::kButton, &caption, 30);
  // The same variable received the back button's caption earlier; by now B::button has overwritten
  // it with the buy button's, the one that is kept.
  m.buyButtonText = caption;
  m.buyButton->gameObject().setActive(false);

  // The showroom's way out, at the bottom left (no joystick there in the showroom).
  engine::Button* exit = B::button(gui, "carShopExitButton", s.backString, B::at({0, 0}, {30, 30}, {240, 72}),
                                   B::kButtonQuiet, nullptr, 28);
  m.carShopExitButton = exit;
  // The exit's component is added to the button's own object, so it lives as long as the button
  // does. The button hangs under the root and not under the list panel, so hiding the panel does
  // not hide the way out.
  onClick(exit, exit->gameObject().addComponent<carShopExit>(), [](carShopExit& e) { e.carShopExitGuiEvent(); });
  exit->gameObject().setActive(false);
}

// The game screen's coin counter and the coin-pack panel. The ruby total has its own counter, with
// the way into the ruby store, on the town's canvas (scenes::RubyStoreWindow::buildTownCounter).
void buildCoins(GameObject* canvas, zelvanGetMoreCoins& c, const strings::zelvan_strings& s, bool arabic) {
  // Between the drift panel (top middle) and the dashboard's settings button (top right).
  engine::Image* coinPill = B::panel(canvas, "gameplayCoins", B::at({1, 1}, {-180, -28}, {136, 52}), Color{0.05f, 0.06f, 0.1f, 0.75f});
  B::panel(&coinPill->gameObject(), "Icon", B::at({0, 0.5f}, {8, 0}, {36, 36}), Color{1, 1, 1, 1}, ShopScreens::coinIcon())
      ->raycastTarget = false;
  c.gameplayCoinTextBox = B::text(&coinPill->gameObject(), "Count", "0", screens::Layout{{0, 0}, {1, 1}, {0.5f, 0.5f}, {22, 0}, {-56, 0}},
                                  26, true, engine::TextAnchor::MiddleCenter);
  // The counter's background doubles as a button: a tap anywhere on the pill opens the way to more
  // coins, since its icon lets touches through.
  onClick(coinPill->gameObject().addComponent<engine::Button>(), &c, [](zelvanGetMoreCoins& p) { p.getMoreCoinGuiEvent(); });

  B::PopUp panel = B::popUp(canvas, "getMoreCoinsPanel", {820, 500});
  c.getMoreCoinsCanvasGroup = panel.group;
  B::text(panel.card, "Title", s.getMoreCoinsSceneTitleString, B::top(-22, 54), 34, true);
  onClick(B::button(panel.card, "closeButton", "\u00D7", B::closeCorner(), B::kButtonQuiet), &c,
          [](zelvanGetMoreCoins& p) { p.exitGetMoreCoin(false); });
  // Makes one icon-and-number row at x units from the card's middle and returns the number's text.
  // The coins go to -120 and the rubies to +120; with rows 200 wide that leaves 40 between them.
  auto panelCounter = [&](const std::string& name, float x, std::shared_ptr<engine::Texture> icon) {
    GameObject* row = B::node(panel.card, name, B::at({0.5f, 1}, {x, -92}, {200, 48}));
    B::panel(row, "Icon", B::at({0, 0.5f}, {0, 0}, {40, 40}), Color{1, 1, 1, 1}, std::move(icon))->raycastTarget = false;
    return B::text(row, "Count", "0", screens::Layout{{0, 0}, {1, 1}, {0.5f, 0.5f}, {24, 0}, {-48, 0}}, 30, true);
  };
  c.coinsCount = panelCounter("coinsCount", -120, ShopScreens::coinIcon());
  c.RubyCount = panelCounter("RubyCount", 120, ShopScreens::rubyIcon());
  using Handler = void (zelvanGetMoreCoins::*)();
  // Matched to kPacks by index: handler i must exchange the pack whose amounts are on button i, so
  // the two lists have to keep the same order and length. Reordering one alone would make a button
  // do something other than its label says.
  const Handler handlers[] = {&zelvanGetMoreCoins::exchange100coinsGuiEventButton,
                              &zelvanGetMoreCoins::exchange1000coinsGuiEventButton,
                              &zelvanGetMoreCoins::exchange10000coinsGuiEventButton};
  for (size_t i = 0; i < std::size(zelvanGetMoreCoins::kPacks); ++i) {
    const auto& pack = zelvanGetMoreCoins::kPacks[i];
    const std::string rubies = std::to_string(pack.rubies), coins = std::to_string(pack.coins);
    // Arabic texts of the table are in display order: the parts go right to left.
    const std::string label = arabic ? s.moreGoldString + " " + coins + s.fromDiamondsAndGet + rubies + " " + s.convertDiamondsToCoins
                                     : s.convertDiamondsToCoins + rubies + s.fromDiamondsAndGet + coins + " " + s.moreGoldString;
    // The offsets from the card's bottom are 228, 132 and 36 for packs 0, 1 and 2, so the first
    // pack is at the top; at 80 high the buttons are 16 apart. The coin amount is part of the
    // object's name, so changing a pack's coins renames its button.
    engine::Button* b = B::button(panel.card, "exchange" + coins + "coinsButton", label,
                                  B::at({0.5f, 0}, {0, 36 + (2 - static_cast<float>(i)) * 96}, {640, 80}), B::kButton, nullptr, 26);
    const Handler h = handlers[i];
    // h is captured by value because it is a local of this loop pass, gone long before the first
    // click.
    onClick(b, &c, [h](zelvanGetMoreCoins& p) { (p.*h)(); });
  }
}

// The buy, ruby-exchange and car-lock pop-ups.
void buildPopUps(GameObject* canvas, PopUpBuy& p, const strings::zelvan_strings& s) {
  {
    // Title, description and price start empty here, unlike the car-lock title, which is fixed
    // text from the string table. The component gets the group to show or hide the whole pop-up,
    // and the texts to fill in.
    B::PopUp buy = B::popUp(canvas, "popUPBuy", {720, 400});
    p.popUPBuyCanvasGroup = buy.group;
    p.popUpBuyTitle = B::text(buy.card, "popUpBuyTitle", "", B::top(-22, 54), 34, true);
    p.popUpBuyDescriptionLineOne = description(buy.card, "popUpBuyDescriptionLineOne", -96);
    // Null until payButton finds the caption, so the field below is null, not garbage, if it does
    // not.
    engine::Text* number = nullptr;
    p.buyButtonPopUp = payButton(buy.card, "buyButtonPopUp", ShopScreens::coinIcon(), &number);
    p.popUpBuyButtonText = number;
    onClick(p.buyButtonPopUp.get(), &p, [](PopUpBuy& q) { q.buyPopUpGuiEventButton(); });
    onClick(B::button(buy.card, "closeButton", "\u00D7", B::closeCorner(), B::kButtonQuiet), &p,
            [](PopUpBuy& q) { q.exitBuyPopUpGuiEventButton(); });
  }
  {
    B::PopUp exchange = B::popUp(canvas, "popUPDiamondExchange", {720, 400});
    p.popUPDiamondExchangeCanvasGroup = exchange.group;
    p.popUpDiamondExchangeTitle = B::text(exchange.card, "popUpDiamondExchangeTitle", "", B::top(-22, 54), 34, true);
    p.popUpDiamondExchangeDescriptionLineOne = description(exchange.card, "popUpDiamondExchangeDescriptionLineOne", -96);
    engine::Text* number = nullptr;
    p.exchangeButtonPopUp = payButton(exchange.card, "exchangeButtonPopUp", ShopScreens::rubyIcon(), &number);
    p.popUpDiamondExchangeButtonText = number;
    onClick(p.exchangeButtonPopUp.get(), &p, [](PopUpBuy& q) { q.exchangeDiamondsPopUpGuiEventButton(); });
    onClick(B::button(exchange.card, "closeButton", "\u00D7", B::closeCorner(), B::kButtonQuiet), &p,
            [](PopUpBuy& q) { q.exitDiamondExchangePopUpGuiEventButton(); });
  }
  {
    B::PopUp lock = B::popUp(canvas, "popUpCarLock", {720, 400});
    // The object is kept beside its canvas group, so the component can reach the pop-up as a whole
    // as well as its fade and input state.
    p.popUpCarLock = &lock.group->gameObject();
    p.popUpCarLockCanvasGroup = lock.group;
    p.popUpCarLockTitle = B::text(lock.card, "popUpCarLockTitle", s.lockCarPopUpTitleString, B::top(-22, 54), 34, true);
    p.popUpCarLockDescription = description(lock.card, "popUpCarLockDescription", -96);
    engine::Text* caption = nullptr;
    onClick(B::button(lock.card, "yesButton", s.yesString, B::bottom(-150, {260, 72}), B::kButton, &caption, 30),
            &p, [](PopUpBuy& q) { q.yesCarLockPopUpGuiEventButton(); });
    // Stored before the no button is made, because that call writes its own caption into the same
    // variable.
    p.yesButtonCarLockText = caption;
    onClick(B::button(lock.card, "noButton", s.noString, B::bottom(150, {260, 72}), B::kButtonQuiet, &caption, 30),
            &p, [](PopUpBuy& q) { q.noCarLockPopUpGuiEventButton(); });
    p.noButtonCarLockText = caption;
    onClick(B::button(lock.card, "closeButton", "\u00D7", B::closeCorner(), B::kButtonQuiet), &p,
            [](PopUpBuy& q) { q.exitCarLockPopUpGuiEventButton(); });
  }
}

}  // namespace

void ShopScreens::awake() {
  const auto& s = strings::zelvan_strings::of(device());
  GameObject* canvas = &gameObject();
  // The components must already be on this object when awake runs: one added later gets no widgets
  // from here. Each part is independent, so a scene may have only the pop-ups, for example.
  if (auto* m = getComponent<TarvexProductsManager>()) buildShop(canvas, *m, s);
  if (auto* c = getComponent<zelvanGetMoreCoins>())
    buildCoins(canvas, *c, s, strings::zelvan_strings_loader::choosenLanguage(device()) == "Arabic");
  if (auto* p = getComponent<PopUpBuy>()) buildPopUps(canvas, *p, s);
}

std::shared_ptr<engine::Texture> ShopScreens::coinIcon() {
  // The static is made on the first call and kept for the rest of the program; later calls return
  // another reference to the same texture, so a change to it would show on every widget that uses
  // it.
  static const auto made = drawn(48, "coin", [](float x, float y) {
    const float r = std::sqrt(x * x + y * y);
    if (r > 0.96f) return Color{0, 0, 0, 0};
    // Softens the rim over 1/24 of a unit, which is one pixel of the 48: at r = 0.94 the alpha is
    // 0.02 * 24 = 0.48, and from r = 0.918 inwards it is 1.
    const float edge = std::clamp((0.96f - r) * 24, 0.0f, 1.0f);
    // A gold disc with a darker rim and a light spot at its top left.
    Color c = r > 0.78f ? Color{0.78f, 0.52f, 0.08f, edge} : Color{0.98f, 0.76f, 0.16f, edge};
    if ((x + 0.3f) * (x + 0.3f) + (y - 0.3f) * (y - 0.3f) < 0.05f) c = Color{1, 0.93f, 0.6f, edge};
    return c;
  });
  return made;
}

std::shared_ptr<engine::Texture> ShopScreens::rubyIcon() {
  static const auto made = drawn(48, "ruby", [](float x, float y) {
    // A cut stone: a flat top over a point, lighter facets on the left.
    const float top = 0.45f;
    if (y > top || y < -0.95f) return Color{0, 0, 0, 0};
    // The half width grows from 0 at the bottom point (y = -0.95) to 0.9 at y = 0.1, then narrows
    // to 0.585 at the flat top. Both formulas give 0.9 at y = 0.1, so the outline has no step
    // where they meet.
    const float halfWidth = y > 0.1f ? 0.9f - (y - 0.1f) * 0.9f : 0.9f * (y + 0.95f) / 1.05f;
    if (std::abs(x) > halfWidth) return Color{0, 0, 0, 0};
    if (y > 0.1f) return Color{0.98f, 0.35f, 0.45f, 1};
    return x < 0 ? Color{0.9f, 0.12f, 0.25f, 1} : Color{0.7f, 0.05f, 0.16f, 1};
  });
  return made;
}

std::shared_ptr<engine::Texture> ShopScreens::tickIcon() {
  static const auto made = drawn(48, "tick", [](float x, float y) {
    // Two strokes: down to the bottom point, then up to the right.
    auto distance = [](float px, float py, float ax, float ay, float bx, float by) {
      const float dx = bx - ax, dy = by - ay;
      // t is how far along the stroke the nearest point lies, from 0 at a to 1 at b. Clamping it
      // makes points beyond an end measure to that end, which rounds the stroke's tips. The two
      // ends must differ, or the divisor would be 0.
      const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
      return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
    };
    // Taking the smaller distance joins the strokes into one shape; they share the point (-0.2,
    // -0.55), so the corner has no gap.
    const float d = std::min(distance(x, y, -0.7f, 0.05f, -0.2f, -0.55f), distance(x, y, -0.2f, -0.55f, 0.75f, 0.65f));
    if (d > 0.17f) return Color{0, 0, 0, 0};
    // The stroke reaches 0.17 to each side, about 4 pixels, and is solid up to a distance of about
    // 0.137; beyond that its alpha falls to 0, as at 0.155, where it is 0.015 * 30 = 0.45.
    return Color{0.25f, 0.85f, 0.4f, std::clamp((0.17f - d) * 30, 0.0f, 1.0f)};
  });
  return made;
}

}  // namespace shop
