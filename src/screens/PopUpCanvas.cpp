/*
 * Builds the objects of the pop-ups and ties them to one popUpManager, which keeps references to
 * their groups, texts and images and receives their clicks. Most pop-ups are data: plainPopUps
 * lists them with pointers to the manager's members, and build walks the list, writing each new
 * object into the member its row names. The information lines and the tutorial do not fit that
 * table and have builders of their own, which share popUp and addButton with it. The manager has
 * to exist before any of these run, because they all store into it.
 */
#include "screens/PopUpCanvas.h"

#include <string>
#include <vector>

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/Button.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/ScrollRect.h"
#include "engine/gui/Text.h"
#include "screens/UiBuilder.h"
#include "screens/popUpManager.h"
#include "strings/zelvan_strings.h"

namespace screens {

using engine::Color;
using engine::GameObject;
using engine::Vec2;
using strings::zelvan_strings;
using B = UiBuilder;
using TextField = engine::Ref<engine::Text> popUpManager::*;

namespace {

// A text of a pop-up's card.
struct CardText {
  const char* name;
  // The manager's member that receives the text once it is made. The text itself starts empty, so
  // a row carries the place for the words and not the words.
  TextField field;
  Layout layout;
  float size = 28;
  bool bold = false;
  Color color = B::kTextLight;
};

// A description: a band below the card's top edge (texts wrap).
CardText description(const char* name, TextField field, float y, float height = 150) {
  return {name, field, B::top(y, height, 48), 28, false, B::kTextLight};
}
// A title or a single line.
CardText line(const char* name, TextField field, float y, float height, float size, bool bold = true,
              Color color = B::kTextLight) {
  // The height is that of a single line here, and bold is on unless the row says otherwise, as the
  // sign-in warning does.
  return {name, field, B::top(y, height), size, bold, color};
}

// A button of a pop-up's card; its caption goes to `caption` when there is one.
struct CardButton {
  const char* name;
  std::string zelvan_strings::*label;  ///< null for the close cross
  Layout layout;
  Color color;
  // A member function of the manager, without its object: addButton supplies the manager, so the
  // table needs no live instance.
  void (popUpManager::*handler)();
  // Null when the manager keeps no reference to the caption, as with the close cross.
  TextField caption = nullptr;
};

// Held by its own top right corner to the card's, 14 units in from both edges and 56 units square,
// so it stays in the corner whatever the card's size.
Layout closeCross() { return Layout{{1, 1}, {1, 1}, {1, 1}, {-14, -14}, {56, 56}}; }
CardButton close(void (popUpManager::*handler)()) { return {"closeButton", nullptr, closeCross(), B::kButtonQuiet, handler}; }
CardButton tryAgain(void (popUpManager::*handler)(), TextField caption) {
  return {"tryAgainButton", &zelvan_strings::tryAgainButtonText, B::bottom(0), B::kButton, handler, caption};
}
// Centred at -170 and 280 wide, it runs from -310 to -30; the "no" button mirrors it from 30 to
// 310. That leaves 60 units between them and fits the 760 wide card, whose half is 380.
CardButton yes(void (popUpManager::*handler)(), TextField caption) {
  return {"yesButton", &zelvan_strings::yesString, B::bottom(-170, {280, 70}), B::kButton, handler, caption};
}
CardButton no(void (popUpManager::*handler)(), TextField caption) {
  return {"noButton", &zelvan_strings::noString, B::bottom(170, {280, 70}), B::kButtonQuiet, handler, caption};
}

struct PlainPopUp {
  const char* name;
  engine::Ref<engine::CanvasGroup> popUpManager::*group;
  Vec2 size;
  std::vector<CardText> texts;
  std::vector<CardButton> buttons;
};

// Every pop-up but the information lines and the tutorial, in the order they are made.
std::vector<PlainPopUp> plainPopUps() {
  using M = popUpManager;
  // The lower card is for pop-ups with one description and no button at the bottom; a row that
  // gains such a button needs the usual height.
  const Vec2 usual{760, 400}, notice{760, 300};
  // Texts are placed by their distance from the card's top edge and must not overlap. In the
  // sign-in conflict card, 440 high, the title takes 26 to 82, the description 96 to 206 and the
  // warning 214 to 284, with the buttons below. Its cross has a handler of its own, so the manager
  // can tell leaving from answering "no"; the sign-out card's cross runs the same handler as its
  // "no".
  return {
      {"noConectivityPopUp", &M::noConectivityPopUpCanvasGroup, usual,
       {description("noConnectivityText", &M::noConnectivityText, -60)},
       {tryAgain(&M::tryAgainNoConectivityPopUpGuiEventButton, &M::tryAgainText)}},
      {"maintenancePopUp", &M::maintenanceePopUpCanvasGroup, usual,
       {description("maintenanceDescriptionText", &M::maintenanceDescriptionText, -60)},
       {tryAgain(&M::tryAgainMaintenancePopUpGuiEventButton, &M::maintenanceTryAgainText)}},
      {"outdatedVersionPopUp", &M::outdatedVersionPopUpCanvasGroup, usual,
       {description("outdatedVersionDescription", &M::outdatedVersionDescription, -60)},
       {{"getLatestButton", &zelvan_strings::newVersionUpdateButtonString, B::bottom(0), B::kButton,
         &M::getLatestVersionPopUpGuiEventButton, &M::getLatestText}}},
      {"sameUserActivePopUp", &M::sameUserActivePopUpCanvasGroup, usual,
       {line("sameUserActiveUsernameText", &M::sameUserActiveUsernameText, -34, 56, 36, true, B::kCardEdge),
        description("sameUserActiveDescriptionText", &M::sameUserActiveDescriptionText, -100, 120)},
       {tryAgain(&M::disableSameUserActivePopUpGuiEvent, &M::sameUserActiveTryAgainText)}},
      // Banned and unsupported device: no way out.
      {"bannedPopUp", &M::bannedPopUpCanvasGroup, notice,
       {description("bannedDescriptionText", &M::bannedDescriptionText, -70, 160)}, {}},
      {"unsupportedDevicePopUp", &M::unsupportedDeviceCanvasGroup, notice,
       {description("unsupportedDeviceDescriptionText", &M::unsupportedDeviceDescriptionText, -70, 160)}, {}},
      {"signInConflictPopUp", &M::signInConflictPopUpCanvasGroup, {800, 440},
       {line("signInConflictPopUpTittle", &M::signInConflictPopUpTittle, -26, 56, 36),
        description("signInConflictDescription", &M::signInConflictDescription, -96, 110),
        line("signInConflictDescriptionWarning", &M::signInConflictDescriptionWarning, -214, 70, 23, false,
             B::kTextError)},
       {yes(&M::yesSignInConflictButtonClickedGuiEvent, &M::signInConflictYes),
        no(&M::noSignInConflictButtonClickedGuiEvent, &M::signInConflictNo), close(&M::exitSignInConflictPopupGuiEvent)}},
      {"googleSignOutPopUp", &M::googleSignOutPopUpCanvasGroup, usual,
       {line("googleSignOutPopUpTittle", &M::googleSignOutPopUpTittle, -26, 56, 36),
        description("googleSignOutPopUpDescription", &M::googleSignOutPopUpDescription, -100, 120)},
       {yes(&M::yesGoogleSignOutButtonClickGuiEvent, &M::googleSignOutPopUpYes),
        no(&M::noGoogleSignOutButtonClickGuiEvent, &M::googleSignOutPopUpNo), close(&M::noGoogleSignOutButtonClickGuiEvent)}},
      {"kickedOutPopUp", &M::kickedOutPopUpCanvasGroup, notice,
       {description("kickedOutDescription", &M::kickedOutDescription, -70, 160)},
       {close(&M::exitKickedOutPopUpGuiEventButton)}},
  };
}

// A pop-up's group over the whole screen with a dim backdrop and a framed card; answers the card.
GameObject* popUp(GameObject* canvas, popUpManager& m, const char* name, engine::Ref<engine::CanvasGroup> popUpManager::*group,
                  Vec2 size) {
  GameObject* root = B::node(canvas, name, B::fill());
  // Stored at once in the manager's member, which is how the manager reaches this pop-up later.
  m.*group = B::hiddenGroup(root);
  B::panel(root, "Backdrop", B::fill(), B::kBackdrop);
  // The frame is the card grown by 6 in both directions, so 3 units of it show on each side: 766
  // by 406 behind a card of 760 by 400. It has to be made between the backdrop and the card to lie
  // over the one and under the other.
  B::panel(root, "Frame", B::centered({0, 0}, size + Vec2{6, 6}), B::kCardEdge);
  return &B::panel(root, "Card", B::centered({0, 0}, size), B::kCard)->gameObject();
}

void addButton(GameObject* card, popUpManager& m, const zelvan_strings& s, const CardButton& b) {
  engine::Text* caption = nullptr;
  // Without a label the button shows a multiplication sign, the close cross. The caption is asked
  // for only when the row has a member to put it in.
  engine::Button* button = B::button(card, b.name, b.label ? s.*b.label : std::string("\u00D7"), b.layout, b.color,
                                     b.caption ? &caption : nullptr);
  // The listener holds a Ref and not the bare pointer, so a click that comes after the manager is
  // gone does nothing. The handler is copied into the listener, because the row it comes from is a
  // temporary.
  button->onClick.addListener([ref = engine::Ref<popUpManager>(&m), handler = b.handler] {
    if (popUpManager* p = ref.get()) (p->*handler)();
  });
  if (b.caption) m.*b.caption = caption;
}

// The three-dot page indicator with dot `page` (0..2) lit.
std::shared_ptr<engine::Texture> pageIndicator(int page) {
  const int w = 120, h = 24;
  // The ground is fully transparent, so only the dots show on the card.
  engine::Bitmap b(w, h, Color{1, 1, 1, 0});
  for (int k = 0; k < 3; ++k) {
    // The centres lie at x 20, 60 and 100, at half the height. The lit dot's radius of 9 covers
    // rows 3 to 21 and so fits the 24 rows; a radius above 12 would be cut off.
    const float cx = 20 + 40 * k, cy = h / 2.0f, r = k == page ? 9.0f : 6.0f;
    const Color c = k == page ? B::kCardEdge : Color{0.7f, 0.74f, 0.82f, 0.8f};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) b.setPixel(x, y, c);
  }
  // Pages count from 0 in the code and from 1 in the texture's name: page 0 is "tutorial page 1".
  return std::make_shared<engine::Texture>(std::move(b), "tutorial page " + std::to_string(page + 1));
}

// Information: five lines.
void buildInfoPopUp(GameObject* canvas, popUpManager& m, const zelvan_strings& s) {
  GameObject* card = popUp(canvas, m, "infoPopUp", &popUpManager::infoPopUpCanvasGroup, {760, 420});
  // The lines start 40, 100, 160, 220 and 280 units below the card's top, each 56 high with 4
  // between them, and the last ends at 336 of 420. The 60.0f keeps the sum in float; with a whole
  // 60 the unsigned k would wrap the negative result to a huge number.
  for (size_t k = 0; k < popUpManager::kInfoLines; ++k)
    m.infoText[k] = B::text(card, "infoText" + std::to_string(k), "", B::top(-40 - 60.0f * k, 56), 26);
  addButton(card, m, s, close(&popUpManager::closeInfoPopUpGuiEvent));
}

// The tutorial: three pages side by side in a horizontal scroll view.
void buildTutorial(GameObject* canvas, popUpManager& m, const zelvan_strings& s) {
  GameObject* card = popUp(canvas, m, "tutorialView", &popUpManager::tutorialViewCanvasGroup, {1080, 620});
  GameObject* view = B::node(card, "tutorialScrollRect", B::at({0.5f, 1}, {0, -40}, {1000, 460}));
  view->addComponent<engine::Image>()->color = Color{0, 0, 0, 0.25f};  // takes the drags
  // Tied to the view's left edge and as high as the view, with room for three pages of 1000. The
  // view shows 1000 of the 3000, so the content travels 2000 in all, one page for each half of it.
  // Another page needs this width, the arrays below and the page indicator changed together.
  GameObject* content = B::node(view, "Content", Layout{{0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {3000, 0}});
  auto* scroll = view->addComponent<engine::ScrollRect>();
  scroll->horizontal = true;
  scroll->vertical = false;
  scroll->inertia = false;  // the pager glides to a page itself
  scroll->content = content->getComponent<engine::RectTransform>();
  m.tutorialScrollRect = scroll;
  const Color tops[] = {{0.95f, 0.55f, 0.15f, 1}, {0.55f, 0.35f, 0.85f, 1}, {0.15f, 0.65f, 0.60f, 1}};
  const Color bottoms[] = {{0.55f, 0.18f, 0.10f, 1}, {0.22f, 0.12f, 0.45f, 1}, {0.05f, 0.28f, 0.32f, 1}};
  // These arrays hold the addresses of the manager's members, in page order, so that the loop can
  // fill them by index. They must keep the same order as the colours above.
  engine::Ref<engine::Text>* titles[] = {&m.tutorialCardOneTitle, &m.tutorialCardTwoTitle, &m.tutorialCardThreeTitle};
  engine::Ref<engine::Text>* texts[] = {&m.tutorialCardOneDescription, &m.tutorialCardTwoDescription,
                                        &m.tutorialCardThreeDescription};
  engine::Ref<engine::Image>* pictures[] = {&m.tutorialOneimage, &m.tutorialTwoimage, &m.tutorialThreeimage};
  // The picture takes the left 45 percent of a page and the texts the rest. Pictures are no
  // raycast targets, so that a drag begun on one reaches the view behind it.
  for (int k = 0; k < 3; ++k) {
    GameObject* page = B::node(content, "Page" + std::to_string(k + 1), Layout{{0, 0}, {0, 1}, {0, 0.5f}, {1000.0f * k, 0}, {1000, 0}});
    *pictures[k] = B::panel(page, "Picture", Layout{{0, 0}, {0.45f, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}}, Color{1, 1, 1, 1},
                            B::cardTexture(tops[k], bottoms[k], "tutorial card " + std::to_string(k + 1)));
    (*pictures[k])->raycastTarget = false;
    *titles[k] = B::text(page, "Title", "", Layout{{0.45f, 1}, {1, 1}, {0.5f, 1}, {0, -30}, {-40, 60}}, 36, true,
                         engine::TextAnchor::MiddleCenter, B::kCardEdge);
    // Stretched over the page's height less 120 and moved down by 40, it covers 20 to 360 units
    // from the bottom of the 460. The title above starts at 370, so the two stay 10 apart.
    engine::Text* d = B::text(page, "Description", "", Layout{{0.45f, 0}, {1, 1}, {0.5f, 0.5f}, {0, -40}, {-60, -120}}, 27);
    d->wrap = true;
    *texts[k] = d;
  }
  // All three textures are made here and kept by the manager, so a page change has only to swap
  // the indicator's texture.
  m.tutorialPageOneImage = pageIndicator(0);
  m.tutorialPageTwoImage = pageIndicator(1);
  m.tutorialPageThreeImage = pageIndicator(2);
  engine::Image* indicator = B::panel(card, "tutorialPageIndicatorImage", B::at({0.5f, 0}, {0, 70}, {120, 24}),
                                      Color{1, 1, 1, 1}, m.tutorialPageOneImage);
  indicator->raycastTarget = false;
  m.tutorialPageIndicatorImage = indicator;
  // The button starts with the "skip" caption; its text is kept in skipOrFinishTextbox, where the
  // manager can replace it.
  addButton(card, m, s,
            {"skipOrFinishButton", &zelvan_strings::skip, Layout{{1, 0}, {1, 0}, {1, 0}, {-30, 34}, {220, 64}}, B::kButton,
             &popUpManager::disableTutorialView, &popUpManager::skipOrFinishTextbox});
}

}  // namespace

GameObject* PopUpCanvas::build(engine::Device& device) {
  const zelvan_strings& s = zelvan_strings::of(device);
  // The canvas is inactive while it is filled, and build leaves it so: the caller switches it on,
  // with every reference already bound.
  GameObject* canvas = B::inactiveCanvas(device, "PopUpCanvas", 20);
  popUpManager& m = *canvas->addComponent<popUpManager>();
  for (const PlainPopUp& p : plainPopUps()) {
    GameObject* card = popUp(canvas, m, p.name, p.group, p.size);
    for (const CardText& t : p.texts)
      m.*t.field = B::text(card, t.name, "", t.layout, t.size, t.bold, engine::TextAnchor::MiddleCenter, t.color);
    for (const CardButton& b : p.buttons) addButton(card, m, s, b);
  }
  buildInfoPopUp(canvas, m, s);
  buildTutorial(canvas, m, s);
  return canvas;
}

}  // namespace screens
