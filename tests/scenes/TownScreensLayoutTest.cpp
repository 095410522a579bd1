// The town's screens as a player has them (on foot and at the wheel, each with the chat window
// closed and open; riding along, in the clothes shop, in the car showroom), each laid out on a 16:9 phone, a wide phone and a 4:3 tablet: no
// two controls a finger can touch overlap unless one holds the other (a caption in its button, a
// cell in its list), each lies inside the screen, and no two visible buttons read the same.
// Phones against an in-process room service, headless, with the parts the main scene makes in
// code (the settings button, the ruby counter) on the town's canvas as the game has them.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>

#include "characters/TarvexCharacter.h"
#include "characters/characterCarRide.h"
#include "characters/characterPassengerGUI.h"
#include "driving/Car_Move.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/EventSystem.h"
#include "engine/gui/Graphic.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/InputField.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/ScrollRect.h"
#include "platform/realtime/NetworkView.h"
#include "rooms/ChatManager.h"
#include "rooms/zelvanNetworkManager.h"
#include "shop/TarvexProductsManager.h"
#include "support/TownHarness.h"

namespace {

using characters::TarvexCharacter;
using engine::GameObject;
using engine::Rect;
using shop::TarvexProductsManager;
using townsupport::TownPhone;

// A control a finger can touch: its object's path, its rectangle (pixels from the bottom left)
// and its object (null for an immediate-mode control).
struct Control {
  std::string path;
  std::string label;
  Rect rect;
  const GameObject* object = nullptr;
};

std::optional<Rect> intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return Rect{x0, y0, x1 - x0, y1 - y0};
}

// Whether touches that land on this object go to something on it: a button, a field, a touch
// area (pedals, the steering strip, the joystick, the look strip) or a scroll view, with a
// graphic that stops touches.
bool takesTouches(const GameObject& go) {
  bool target = false;
  for (engine::Graphic* g : go.getComponents<engine::Graphic>()) target = target || (g->enabled() && g->raycastTarget);
  if (!target) return false;
  if (auto* b = go.getComponent<engine::Button>(); b && b->enabled()) return true;
  if (auto* f = go.getComponent<engine::InputField>(); f && f->enabled()) return true;
  if (auto* t = go.getComponent<engine::EventTrigger>(); t && t->enabled()) return true;
  if (auto* s = go.getComponent<engine::ScrollRect>(); s && s->enabled()) return true;
  return false;
}

// Every control that takes touches now: the retained UI's, walked as the GUI walks it (groups
// that hide or let touches through hide what is below them, scroll views clip their content),
// and the immediate-mode pass's from the last GUI frame.
std::vector<Control> touchableControls(engine::Device& device) {
  std::vector<Control> out;
  auto walk = [&](auto&& self, GameObject* go, float alpha, bool blocks, std::optional<Rect> clip) -> void {
    if (!go->activeInHierarchy()) return;
    for (engine::CanvasGroup* g : go->getComponents<engine::CanvasGroup>())
      if (g->enabled()) {
        alpha *= g->alpha;
        blocks = blocks && g->blocksRaycasts;
      }
    if (alpha <= 0 || !blocks) return;
    if (auto* rt = go->getComponent<engine::RectTransform>(); rt && takesTouches(*go)) {
      const Rect r = rt->screenRect();
      const std::optional<Rect> shown = clip ? intersect(r, *clip) : std::optional<Rect>(r);
      if (shown) {
        auto* button = go->getComponent<engine::Button>();
        out.push_back({engine::GuiSystem::pathOf(*go), button ? button->label() : std::string(), r, go});
      }
    }
    if (auto* scroll = go->getComponent<engine::ScrollRect>(); scroll && scroll->enabled())
      if (engine::RectTransform* view = scroll->viewRect()) {
        const Rect v = view->screenRect();
        clip = clip ? intersect(*clip, v).value_or(Rect{}) : v;
      }
    for (GameObject* child : go->children()) self(self, child, alpha, blocks, clip);
  };
  for (engine::Canvas* canvas : device.world().findObjectsOfType<engine::Canvas>()) {
    bool nested = false;
    for (GameObject* p = canvas->gameObject().parent(); p && !nested; p = p->parent()) nested = p->getComponent<engine::Canvas>();
    if (!nested && canvas->enabled()) walk(walk, &canvas->gameObject(), 1.0f, true, std::nullopt);
  }
  const float height = static_cast<float>(device.screen().height);
  for (const engine::GuiControl& c : engine::GuiSystem::of(device).controls())
    if (c.id.rfind("gui#", 0) == 0 && c.interactable)
      out.push_back({c.id, c.label, {c.screenRect.x, height - c.screenRect.yMax(), c.screenRect.width, c.screenRect.height}});
  return out;
}

bool holds(const Control& outer, const Control& inner) {
  return outer.object && inner.object && inner.object->isChildOf(outer.object);
}

std::string describe(const Rect& r) {
  std::ostringstream s;
  s << "[" << r.x << ", " << r.y << " " << r.width << "x" << r.height << "]";
  return s.str();
}

// What is wrong with the layout of these controls on a screen of this size, one line each.
std::vector<std::string> layoutFaults(const std::vector<Control>& controls, int width, int height) {
  std::vector<std::string> faults;
  constexpr float kSlack = 0.5f;  // pixels of rounding
  for (size_t i = 0; i < controls.size(); ++i) {
    const Control& a = controls[i];
    if (a.rect.x < -kSlack || a.rect.y < -kSlack || a.rect.xMax() > width + kSlack || a.rect.yMax() > height + kSlack)
      faults.push_back(a.path + " " + describe(a.rect) + " reaches off the screen");
    for (size_t j = i + 1; j < controls.size(); ++j) {
      const Control& b = controls[j];
      if (holds(a, b) || holds(b, a)) continue;
      if (intersect(a.rect, b.rect)) faults.push_back(a.path + " " + describe(a.rect) + " overlaps " + b.path + " " + describe(b.rect));
      if (!a.label.empty() && a.label == b.label) faults.push_back(a.path + " and " + b.path + " both read \"" + a.label + "\"");
    }
  }
  return faults;
}

enum class Screen { OnFoot, OnFootChatting, Driving, DrivingChatting, Passenger, ClothesShop, Showroom };

struct ScreenCase {
  const char* name;
  Screen screen;
};

struct Resolution {
  int width, height;
};
// A 16:9 phone, a wide phone (20:9) and a 4:3 tablet.
constexpr Resolution kResolutions[] = {{1280, 720}, {2400, 1080}, {1280, 960}};

class TownScreensLayoutTest : public ::testing::TestWithParam<ScreenCase> {
 protected:
  void SetUp() override {
    alice = &h.addTownPhone("alice", {"2-1-1-2", "3-6-2-1", "3-1-1-1", "3-4-1-1"});
    townsupport::TownHarness::addTownDashboard(*alice);
    std::vector<TownPhone*> phones{alice};
    if (GetParam().screen == Screen::Passenger) {
      bob = &h.addTownPhone("bob", {"2-1-1-2"});
      townsupport::TownHarness::addTownDashboard(*bob);
      phones.push_back(bob);
    }
    ASSERT_TRUE(h.enterNearestRoom(phones));
  }

  static TarvexCharacter* avatar(TownPhone& p) { return TarvexCharacter::forLocalPlayer(p.device()); }
  static uint8_t state(TownPhone& p) { return avatar(p) ? avatar(p)->STATE : 255; }
  // Alice's car as the phone `on` has it.
  GameObject* alicesCar(TownPhone& on) {
    const int32_t actor = alice->rt().localActorId();
    for (auto* move : on.device().world().findObjectsOfType<driving::Car_Move>()) {
      const realtime::NetworkView* view = realtime::NetworkView::of(move->gameObject());
      if (view && view->creatorActorId() == actor) return &move->gameObject();
    }
    return nullptr;
  }
  // The phone's player takes this seat of Alice's car, as the get-in button does at its door.
  bool takeSeat(TownPhone& p, const char* seat, uint8_t seated) {
    if (!h.until([&] { return alicesCar(p) && alicesCar(p)->findInDescendants(seat); })) return false;
    characters::characterCarRide::instance(p.device())->tryGetInsideTheCar(*alicesCar(p)->findInDescendants(seat));
    return h.until([&] { return state(p) == seated; });
  }

  // Alice opens the chat window with its button, as a player does, with enough lines to fill it.
  bool openChat() {
    h.stepFor(60);  // the dashboard's fade: the button takes touches once it shows
    if (!h.tap(*alice, "ChatWindow/Closed/Open")) return false;
    auto* chat = rooms::ChatManager::instance(alice->device());
    for (int i = 0; chat && i < 12; ++i) chat->receiveChatMessageGeneralChannal("", "line " + std::to_string(i));
    return chat != nullptr;
  }

  // Brings the viewer's phone to the screen of the case and answers it.
  TownPhone* open(Screen screen) {
    TarvexProductsManager* shop = TarvexProductsManager::instance(alice->device());
    switch (screen) {
      case Screen::OnFoot:
        break;
      case Screen::OnFootChatting:
        if (!openChat()) return nullptr;
        break;
      case Screen::Driving:
        if (!takeSeat(*alice, "carSeatDriver", TarvexCharacter::CHARACTER_DRIVING_STATE)) return nullptr;
        break;
      case Screen::DrivingChatting:
        if (!takeSeat(*alice, "carSeatDriver", TarvexCharacter::CHARACTER_DRIVING_STATE) || !openChat()) return nullptr;
        break;
      case Screen::Passenger:
        // A new car lets only its owner in: Alice gets in and out once, unlocked, then drives.
        if (!takeSeat(*alice, "carSeatDriver", TarvexCharacter::CHARACTER_DRIVING_STATE)) return nullptr;
        characters::characterPassengerGUI::instance(alice->device())->getOutOfTheCar(false);
        if (!h.until([&] { return state(*alice) == TarvexCharacter::CHARACTER_ON_FOOT_STATE; })) return nullptr;
        h.stepFor(20);
        if (!takeSeat(*alice, "carSeatDriver", TarvexCharacter::CHARACTER_DRIVING_STATE)) return nullptr;
        if (!takeSeat(*bob, "carSeatPassenger", TarvexCharacter::CHARACTER_PASSENGER_STATE)) return nullptr;
        h.stepFor(60);
        return bob;
      case Screen::ClothesShop:
        alice->manager().player->transform().setPosition({2884, 0.1f, 1500});
        if (!h.until([&] { return TarvexProductsManager::shared(alice->device()).isShopOpen; })) return nullptr;
        // A category's list, with the way back to the shop's top.
        shop->categoryButtonClick(shop->makeNode("tshirt_2"), shop->makeNode("character_3"));
        break;
      case Screen::Showroom:
        alice->manager().player->transform().setPosition({3123, 0.2f, 1631});
        if (!h.until([&] { return !alice->spawned() && TarvexProductsManager::shared(alice->device()).isShopOpen; }))
          return nullptr;
        break;
    }
    h.stepFor(60);  // 3 s: the panels' fades
    return alice;
  }

  townsupport::TownHarness h;
  TownPhone* alice = nullptr;
  TownPhone* bob = nullptr;
};

TEST_P(TownScreensLayoutTest, NoTwoControlsOverlapAndEachIsOnTheScreen) {
  TownPhone* viewer = open(GetParam().screen);
  ASSERT_NE(viewer, nullptr) << "the phone did not reach the screen";
  for (const Resolution& r : kResolutions) {
    viewer->device().setScreen({r.width, r.height});
    h.stepFor(3);
    const std::vector<Control> controls = touchableControls(viewer->device());
    EXPECT_GE(controls.size(), 2u) << r.width << "x" << r.height << ": the screen shows its controls";
    std::string found;
    for (const std::string& fault : layoutFaults(controls, r.width, r.height)) found += "\n  " + fault;
    EXPECT_TRUE(found.empty()) << GetParam().name << " at " << r.width << "x" << r.height << ":" << found;
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, TownScreensLayoutTest,
                         ::testing::Values(ScreenCase{"OnFoot", Screen::OnFoot},
                                           ScreenCase{"OnFootChatting", Screen::OnFootChatting},
                                           ScreenCase{"Driving", Screen::Driving},
                                           ScreenCase{"DrivingChatting", Screen::DrivingChatting},
                                           ScreenCase{"Passenger", Screen::Passenger},
                                           ScreenCase{"ClothesShop", Screen::ClothesShop},
                                           ScreenCase{"Showroom", Screen::Showroom}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
