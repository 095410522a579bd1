// The pop-ups on a headless device with the main scene's pop-up root: fades and when they take
// touches, the retry buttons, the store window covering everything, the information lines, the
// conflict question in both word orders, the Arabic multi-line layout, and the tutorial's pages
// dragged with a finger.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/Image.h"
#include "engine/gui/ScrollRect.h"
#include "engine/gui/Text.h"
#include "engine/input/Input.h"
#include "screens/PopUpCanvas.h"
#include "screens/popUpManager.h"
#include "strings/zelvan_strings.h"
#include "strings/zelvan_strings_loader.h"
#include "support/DeviceFixture.h"
#include "support/StandIns.h"

using screens::popUpManager;

namespace {

// Each test acts on the pop-up manager of a freshly built device, through its methods or through
// taps and drags, then steps frames and reads back canvas groups, texts and flags. Fades and the
// pager advance only with the frames, so a check made right after a call sees just what the call
// sets at once. The device, the manager pointer and the strings belong together and are replaced
// together when a test builds again for another language.
class popUpManagerTest : public ::testing::Test {
 protected:
  popUpManagerTest() { build("English"); }

  // A device of that system language with the main scene's pop-ups.
  void build(const std::string& language) {
    // The old device goes before its successor is made; from here until the new manager is
    // fetched, `m` points to a destroyed object.
    device.reset();
    // A directory for each language keeps a second device in the same test off the first one's
    // files.
    engine::DeviceOptions o = testsupport::manualOptions(dir.path() / language);
    o.systemLanguage = language;
    device = std::make_unique<engine::Device>(std::move(o));
    engine::Input::of(*device);
    engine::GuiSystem::of(*device);
    strings::zelvan_strings_loader::load(*device);
    screens::PopUpCanvas::build(*device)->setActive(true);
    m = popUpManager::instance(*device);
    screens::AccountActions::install(*device, account);
    frames(1);
  }

  // The fade checks count on the default step: the alpha expected after one frame is a rate
  // divided by 60.
  void frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) device->step(dt);
  }
  const strings::zelvan_strings& strings() { return strings::zelvan_strings::of(*device); }

  // Declared before the device and so destroyed after it: the directory outlasts the device that
  // uses it.
  testsupport::TempDir dir;
  std::unique_ptr<engine::Device> device;
  popUpManager* m = nullptr;
  std::shared_ptr<testsupport::AccountActionsStandIn> account = std::make_shared<testsupport::AccountActionsStandIn>();
};

TEST_F(popUpManagerTest, APopUpFadesInBeforeItTakesTouchesAndStopsTakingThemAtOnce) {
  engine::CanvasGroup& g = *m->noConectivityPopUpCanvasGroup;
  m->enableNoConectivityPopUp(false);
  frames(1);
  // The fade in runs at 6.5 a second, about 0.108 a frame, so the tenth frame would reach 1.083
  // and is held at 1.
  EXPECT_NEAR(g.alpha, 6.5f / 60, 1e-4);
  EXPECT_FALSE(g.interactable);
  EXPECT_FALSE(g.blocksRaycasts);
  frames(9);
  EXPECT_EQ(g.alpha, 1);
  EXPECT_TRUE(g.interactable && g.blocksRaycasts);
  m->disableNoConectivityPopUp();
  frames(1);
  EXPECT_FALSE(g.interactable) << "no touches while it goes";
  // Going out is faster, 8 a second or about 0.133 a frame: eight frames are enough to reach 0,
  // and nine have run by the last check.
  EXPECT_NEAR(g.alpha, 1 - 8.0f / 60, 1e-4);
  frames(8);
  EXPECT_EQ(g.alpha, 0);
}

TEST_F(popUpManagerTest, TheNoConnectivityNoticeSaysWhichAndItsRetryRestarts) {
  for (bool fromServer : {false, true}) {
    m->enableNoConectivityPopUp(fromServer);
    // Ten frames complete the fade in; before that the group takes no touches and the tap below
    // would fail.
    frames(12);
    EXPECT_EQ(m->noConnectivityText->text, fromServer ? strings().disconnectedFromServerPopUpDescriptionText
                                                      : strings().noConnectivityPopUpDescriptionString);
    const int before = account->restarts;
    ASSERT_TRUE(engine::GuiSystem::of(*device).tapControl("PopUpCanvas/noConectivityPopUp/Card/tryAgainButton"));
    frames(3);
    EXPECT_EQ(account->restarts, before + 1);
    EXPECT_FALSE(m->noConectivityPopUpVisible);
    // Lets the notice fade out fully, so the second pass starts from a hidden one.
    frames(12);
  }
}

TEST_F(popUpManagerTest, TheRubyStoreCoversEveryPopUpAndOnlyTheFadingOnesComeBack) {
  m->enableMaintenancePopUp();
  m->enableBannedPopUp();
  EXPECT_EQ(m->bannedPopUpCanvasGroup->alpha, 1) << "the ban shows at once";
  frames(12);
  auto store = std::make_shared<testsupport::StoreWindowStandIn>();
  auto& visible = store->state;
  visible = screens::PurchaserVisibality::visibal;
  screens::StoreWindow::install(*device, store);
  frames(12);
  EXPECT_EQ(m->maintenanceePopUpCanvasGroup->alpha, 0);
  EXPECT_EQ(m->bannedPopUpCanvasGroup->alpha, 0);
  EXPECT_TRUE(m->maintenancePopUpVisible && m->bannedPopUpVisible) << "the flags stay";
  visible = screens::PurchaserVisibality::GoingToBeNotVisible;
  frames(12);
  EXPECT_EQ(m->maintenanceePopUpCanvasGroup->alpha, 1);
  // The ban got its alpha from the enabling call, not from a fade, so nothing raises it again
  // although its flag is still set.
  EXPECT_EQ(m->bannedPopUpCanvasGroup->alpha, 0);
}

TEST_F(popUpManagerTest, InformationTextsGoToTheirLines) {
  struct Case {
    std::vector<std::string> texts;
    std::array<const char*, 5> lines;
  };
  // One text takes the middle line, two or three start on the second line, and four or more start
  // on the first; a sixth text is dropped.
  const Case cases[] = {
      {{"a"}, {"", "", "a", "", ""}},
      {{"a", "b"}, {"", "a", "b", "", ""}},
      {{"a", "b", "c"}, {"", "a", "b", "c", ""}},
      {{"a", "b", "c", "d"}, {"a", "b", "c", "d", ""}},
      {{"a", "b", "c", "d", "e", "f"}, {"a", "b", "c", "d", "e"}},
      {{}, {"", "", "", "", ""}},
  };
  // The pop-up is not closed between cases, so each one must also blank the lines left by the one
  // before; the empty list after six texts shows this best.
  for (const Case& c : cases) {
    m->showInfoPopUp(c.texts);
    for (size_t k = 0; k < 5; ++k) EXPECT_EQ(m->infoText[k]->text, c.lines[k]) << c.texts.size() << " texts, line " << k;
  }
  m->closeInfoPopUpGuiEvent();
  EXPECT_FALSE(m->infoPopUpVisible);
  EXPECT_EQ(m->infoText[2]->text, "");
}

TEST_F(popUpManagerTest, TheConflictQuestionFollowsTheWordOrderOfTheLanguage) {
  EXPECT_EQ(popUpManager::signInConflictQuestion("Continue as", "Rami", false), "Continue as Rami ?");
  // In the right-to-left order the string is built back to front: question mark, name, then
  // description.
  EXPECT_EQ(popUpManager::signInConflictQuestion("D", "Rami", true), " \u061F Rami D");
  m->enableSignInConflictPopup("Rami");
  EXPECT_EQ(m->signInConflictDescription->text, strings().signInConflictDescription + " Rami ?");
  EXPECT_EQ(m->dataReceived, "Rami");
  EXPECT_TRUE(m->signInConflictPopUpVisible);
}

TEST_F(popUpManagerTest, ArabicDescriptionsBreakBeforeTheLastSpaceAndStackLastLineFirst) {
  struct Case {
    std::string text;
    size_t length;
    std::string laidOut;
  };
  // With length 5 the first cut looks at "aaa b" and breaks at its space, which stays at the head
  // of the next line; hence " bbb", and the last line ends up on top. The third case has a space
  // as its third character but none in its first three bytes. A text without spaces stays whole,
  // even past the length.
  const Case cases[] = {
      {"aaa bbb ccc ddd", 5, " ddd\n ccc\n bbb\naaa"},
      {"short", 25, "short"},
      {"\u0627\u0628 \u062A\u062B", 3, " \u062A\u062B\n\u0627\u0628"},  // counted in characters, not bytes
      {"nospacesatallhere", 4, "nospacesatallhere"},
  };
  for (const Case& c : cases) EXPECT_EQ(popUpManager::multiLineArabic(c.text, c.length), c.laidOut) << c.text;
}

TEST_F(popUpManagerTest, ThePagerGlidesToTheNearestPageInTheDirectionOfTheLastDrag) {
  struct Case {
    float from, velocity, to;
  };
  // Pages rest at 0, 0.5 and 1, and a negative velocity moves towards the higher one. A position
  // already on a page stays there, and 0.505 is not pulled over the last 0.005.
  const Case cases[] = {
      {0.3f, -100, 0.5f}, {0.3f, 100, 0.0f}, {0.7f, -100, 1.0f}, {0.7f, 100, 0.5f},
      {0.5f, -100, 0.5f}, {0.0f, 100, 0.0f}, {1.0f, -100, 1.0f}, {0.505f, 100, 0.505f},
  };
  for (const Case& c : cases) {
    float x = c.from;
    int steps = 0;
    // Starts from -1, outside the range of positions, so the first pass always runs; the loop ends
    // when a step changes nothing, and the limit of 100 keeps a pager that never settles from
    // hanging the test.
    for (float before = -1; x != before && steps < 100; ++steps) {
      before = x;
      x = popUpManager::snapTutorialPosition(x, c.velocity);
    }
    // An exact comparison: the last step has to land on the page itself, not merely near it.
    EXPECT_EQ(x, c.to) << "from " << c.from << " with " << c.velocity;
  }
  // Even a velocity of -1 gives the full step: only its sign counts here, not its size.
  EXPECT_FLOAT_EQ(popUpManager::snapTutorialPosition(0.3f, -1), 0.32f) << "0.02 a frame";
}

TEST_F(popUpManagerTest, ATutorialPageDraggedHalfWaySnapsIntoPlace) {
  m->enableTutorialView();
  frames(12);
  engine::ScrollRect& scroll = *m->tutorialScrollRect;
  EXPECT_EQ(m->skipOrFinishTextbox->text, strings().skip);
  engine::Input& input = engine::Input::of(*device);
  // Spreads the movement over ten frames, since a jump within one frame would not be a drag with a
  // course of its own, then gives the release a frame to be handled.
  auto drag = [&](float dx) {
    const engine::Vec2 start{640, 400};
    input.touchDown(3, start);
    frames(1);
    for (int i = 1; i <= 10; ++i) {
      input.touchMove(3, start + engine::Vec2{dx * i / 10, 0});
      frames(1);
    }
    input.touchUp(3);
    frames(1);
  };
  drag(-600);  // a finger to the left: towards the next page
  EXPECT_LT(m->tutorialScrollRectVelocityX, 0);
  // At 0.02 a frame, even the full 0.5 between two pages takes 25 frames.
  frames(30);
  // The pager sets 0.5; the view keeps it as an offset of the pages, read back within a hair.
  EXPECT_NEAR(scroll.horizontalNormalizedPosition(), 0.5f, 1e-5);
  EXPECT_EQ(m->currentTutorialPageNumber, popUpManager::tutorialPages::pageTwo);
  drag(-700);
  frames(40);
  EXPECT_NEAR(scroll.horizontalNormalizedPosition(), 1.0f, 1e-5);
  EXPECT_EQ(m->currentTutorialPageNumber, popUpManager::tutorialPages::pageThree);
  EXPECT_EQ(m->skipOrFinishTextbox->text, strings().finish);
  EXPECT_EQ(m->tutorialPageIndicatorImage->sprite, m->tutorialPageThreeImage);
  drag(300);  // back a little, then let go: it glides on back to page two
  frames(40);
  EXPECT_NEAR(scroll.horizontalNormalizedPosition(), 0.5f, 1e-5);
  // The control is looked up by the skip text, so the tap also shows that the caption has changed
  // back from the finish text of page three.
  ASSERT_TRUE(engine::GuiSystem::of(*device).tapControl(strings().skip));
  frames(3);
  EXPECT_FALSE(m->tutorialViewVisible);
}

TEST_F(popUpManagerTest, TutorialDescriptionsAreLaidOutInLinesOnAnArabicDevice) {
  build("Arabic");
  // Refers to the strings of the Arabic device, so it must be taken after the rebuild.
  const std::string& d = strings().tutorialCardOneDescription;
  EXPECT_EQ(m->tutorialCardOneDescription->text, popUpManager::multiLineArabic(d, 25));
  // Makes sure the description is long enough to be broken; for a short one the comparison above
  // would hold without any layout.
  EXPECT_NE(m->tutorialCardOneDescription->text.find('\n'), std::string::npos);
  EXPECT_EQ(m->tutorialCardTwoDescription->text, popUpManager::multiLineArabic(strings().tutorialCardTwoDescription, 28));
  m->enableSignInConflictPopup("Rami");
  EXPECT_EQ(m->signInConflictDescription->text, " \u061F Rami " + strings().signInConflictDescription);
}

}  // namespace
