/*
 * Turns requests from the rest of the game into pop-ups on screen: openers fill in the texts and
 * raise a flag, button handlers lower flags, and update() fades the canvas groups towards them.
 * The banned and unsupported-device groups skip that path and appear as soon as their opener runs.
 * start() writes the fixed texts once. Handlers that need a new session end in restart(), which
 * depends on the device's AccountActions. While the tutorial is visible, update() also runs
 * tutorialStep(), which moves the scroll view to a page in the direction stored by the last drag
 * event.
 */
#include "screens/popUpManager.h"

#include <spdlog/spdlog.h>

#include "engine/base/Utf8.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Image.h"
#include "engine/gui/ScrollRect.h"
#include "engine/gui/Text.h"
#include "platform/browser/SystemBrowser.h"
#include "screens/AccountActions.h"
#include "screens/CanvasFade.h"
#include "screens/ClickSound.h"
#include "screens/StoreWindow.h"
#include "screens/UiBuilder.h"
#include "strings/zelvan_strings.h"
#include "strings/zelvan_strings_loader.h"

namespace screens {

namespace {
// Shows a group without waiting for update(), which never fades the groups passed here in. An
// unset reference is skipped.
void showAtOnce(const engine::Ref<engine::CanvasGroup>& group) {
  if (engine::CanvasGroup* g = group.get()) CanvasFade::showNow(*g);
}
}  // namespace

popUpManager* popUpManager::instance(engine::Device& device) { return engine::Instance<popUpManager>::get(device); }

void popUpManager::awake() { engine::Instance<popUpManager>::claim(this); }

void popUpManager::start() {
  // Lowered first, so a tutorial opened before start() runs does not stay open.
  disableTutorialView();
  const strings::zelvan_strings& s = strings::zelvan_strings::of(device());
  UiBuilder::setText(tryAgainText, s.tryAgainButtonText);
  UiBuilder::setText(sameUserActiveTryAgainText, s.tryAgainButtonText);
  UiBuilder::setText(maintenanceTryAgainText, s.tryAgainButtonText);
  UiBuilder::setText(outdatedVersionDescription, s.newVersionUpdateString);
  UiBuilder::setText(getLatestText, s.newVersionUpdateButtonString);
  UiBuilder::setText(googleSignOutPopUpTittle, s.logout);
  UiBuilder::setText(googleSignOutPopUpDescription, s.googleLogoutDescription);
  UiBuilder::setText(googleSignOutPopUpYes, s.yesString);
  UiBuilder::setText(googleSignOutPopUpNo, s.noString);
  UiBuilder::setText(signInConflictPopUpTittle, s.signInConflictTittleAndroid);
  UiBuilder::setText(signInConflictDescriptionWarning, s.signInConflictDescriptionWarning);
  UiBuilder::setText(signInConflictYes, s.yesString);
  UiBuilder::setText(signInConflictNo, s.noString);
  UiBuilder::setText(sameUserActiveDescriptionText, s.sameUserActiveDescriptionText);
  UiBuilder::setText(maintenanceDescriptionText, s.maintenanceDescriptionText);
  UiBuilder::setText(bannedDescriptionText, s.bannedDescriptionText);
  UiBuilder::setText(unsupportedDeviceDescriptionText, s.unsupportedDeviceDescriptionText);
  // Agrees with the initial pageOne; showPage() rewrites this box only when the page changes.
  UiBuilder::setText(skipOrFinishTextbox, s.skip);
  UiBuilder::setText(tutorialCardOneTitle, s.tutorialCardOneTitle);
  UiBuilder::setText(tutorialCardTwoTitle, s.tutorialCardTwoTitle);
  UiBuilder::setText(tutorialCardThreeTitle, s.tutorialCardThreeTitle);
  // The wrap lengths of 25, 28 and 25 characters matter only when the system language is Arabic;
  // setDescription() ignores them otherwise.
  setDescription(tutorialCardOneDescription.get(), s.tutorialCardOneDescription, 25);
  setDescription(tutorialCardTwoDescription.get(), s.tutorialCardTwoDescription, 28);
  setDescription(tutorialCardThreeDescription.get(), s.tutorialCardThreeDescription, 25);
  // Each drag event stores the view's velocity, and the last one stored picks the snapping
  // direction once the drag ends.
  if (engine::ScrollRect* scroll = tutorialScrollRect.get())
    scroll->onDragEvent.addListener([this](const engine::PointerEventData&) { onTutorialViewScrollRectDrag(); });
}

// --- openers ---

void popUpManager::enableNoConectivityPopUp(bool disconnectedFromServer) {
  // Both causes share one text box and one flag, so a second call replaces the text of a pop-up
  // already on screen.
  const strings::zelvan_strings& s = strings::zelvan_strings::of(device());
  UiBuilder::setText(noConnectivityText,
          disconnectedFromServer ? s.disconnectedFromServerPopUpDescriptionText : s.noConnectivityPopUpDescriptionString);
  noConectivityPopUpVisible = true;
}

void popUpManager::enableMaintenancePopUp() { maintenancePopUpVisible = true; }

void popUpManager::enableOutdatedVersionPopUp() { outdatedVersionPopUpVisible = true; }

void popUpManager::enableSameUserActivePopUp(const std::string& username) {
  UiBuilder::setText(sameUserActiveUsernameText, username);
  sameUserActivePopUpVisible = true;
}

// Raising the flag alone would not bring this group up, because update() fades in only the groups
// of its own table and this one is not among them.
void popUpManager::enableBannedPopUp() {
  bannedPopUpVisible = true;
  showAtOnce(bannedPopUpCanvasGroup);
}

void popUpManager::enableUnsupportedDeviceDescriptionPopUp() {
  unsupportedDeviceUpVisible = true;
  showAtOnce(unsupportedDeviceCanvasGroup);
}

// With the description "Load" and the username "Sam" the result is "Load Sam ?". With arabic set,
// the question mark comes first, then Sam, then Load.
std::string popUpManager::signInConflictQuestion(std::string_view description, std::string_view cloudUsername,
                                                 bool arabic) {
  std::string q;
  if (arabic) {
    q.append(" \u061F ").append(cloudUsername).append(" ").append(description);
  } else {
    q.append(description).append(" ").append(cloudUsername).append(" ?");
  }
  return q;
}

void popUpManager::enableSignInConflictPopup(const std::string& data) {
  dataReceived = data;
  const strings::zelvan_strings& s = strings::zelvan_strings::of(device());
  UiBuilder::setText(signInConflictDescription,
          signInConflictQuestion(s.signInConflictDescription, data, strings::zelvan_strings_loader::isArabic(device())));
  signInConflictPopUpVisible = true;
}

void popUpManager::enableGoogleSignOutPopUp() { googleSignOutPopUpVisible = true; }

void popUpManager::enableKickedOutPopUp(const std::string& Kickername) {
  // The name goes before the table's phrase in every language, so youGotKickedBy has to read as
  // the words that follow a name.
  UiBuilder::setText(kickedOutDescription, Kickername + " " + strings::zelvan_strings::of(device()).youGotKickedBy);
  kickedOutPopUpVisible = true;
}

// Short messages are placed around the middle of the five lines: one text goes to index 2, two go
// to 1 and 2, three to 1 to 3. Four or more fill from index 0, and texts beyond the fifth are
// dropped. No texts give an empty list.
std::vector<size_t> popUpManager::infoLinesFor(size_t count) {
  switch (count) {
    case 1: return {2};
    case 2: return {1, 2};
    case 3: return {1, 2, 3};
    default: {
      std::vector<size_t> lines;
      for (size_t k = 0; k < count && k < kInfoLines; ++k) lines.push_back(k);
      return lines;
    }
  }
}

void popUpManager::showInfoPopUp(const std::vector<std::string>& textToShow) {
  ClickSound::play(device());
  infoPopUpVisible = true;
  // All lines are emptied first, since a shorter message would otherwise leave lines of the
  // previous one standing.
  for (auto& line : infoText) UiBuilder::setText(line, "");
  const std::vector<size_t> lines = infoLinesFor(textToShow.size());
  // infoLinesFor() returns no more entries than there are texts and no index past the last line,
  // so both subscripts stay in range.
  for (size_t k = 0; k < lines.size(); ++k) UiBuilder::setText(infoText[lines[k]], textToShow[k]);
}

void popUpManager::enableTutorialView() { tutorialViewVisible = true; }

void popUpManager::disableTutorialView() { tutorialViewVisible = false; }

// --- buttons ---

void popUpManager::restart() {
  // The calling handlers have already lowered their flag, so without an account link the pop-up
  // still goes away and the warning is the only trace.
  if (AccountActions* account = AccountActions::of(device())) account->restartGameLifeCycle();
  else device().log().warn("pop-up: no account link to restart");
}

void popUpManager::tryAgainNoConectivityPopUpGuiEventButton() {
  disableNoConectivityPopUp();
  restart();
}

void popUpManager::tryAgainMaintenancePopUpGuiEventButton() {
  disableMaintenancePopUp();
  restart();
}

// Unlike the try-again handlers, this leaves its flag raised: the pop-up is still there when the
// player comes back from the browser.
void popUpManager::getLatestVersionPopUpGuiEventButton() {
  ClickSound::play(device());
  const std::string url = device().config().string("client.store_page_url");
  if (url.empty()) {
    device().log().warn("No store page is configured (client.store_page_url)");
    return;
  }
  platform::SystemBrowser::of(device()).openURL(device(), url);
}

void popUpManager::disableSameUserActivePopUpGuiEvent() {
  ClickSound::play(device());
  disableSameUserActivePopUp();
  restart();
}

void popUpManager::yesSignInConflictButtonClickedGuiEvent() {
  // Load the cloud user: the local username and its progress are given up.
  if (device().settings().hasKey("UserName")) {
    // Deleted and saved before restart(), so the stored name is already gone when the life cycle
    // is asked to begin again.
    device().settings().deleteKey("UserName");
    device().settings().save();
  }
  signInConflictPopUpVisible = false;
  restart();
}

// Signs out, then keeps the local username. Unlike the yes answer, it does not call restart().
void popUpManager::noSignInConflictButtonClickedGuiEvent() {
  AccountActions* account = AccountActions::of(device());
  if (account) account->signOutPlayer();
  signInConflictPopUpVisible = false;
  if (account) account->keepLocalUsername();
  else device().log().warn("pop-up: no account link to keep the local username");
}

// Closing the pop-up counts as answering no, so the conflict is not left undecided.
void popUpManager::exitSignInConflictPopupGuiEvent() { noSignInConflictButtonClickedGuiEvent(); }

// The sign-out and the wish to stay signed out are both passed on before restart(), which must
// come last.
void popUpManager::yesGoogleSignOutButtonClickGuiEvent() {
  AccountActions* account = AccountActions::of(device());
  if (account) account->signOutPlayer();
  disableGoogleSignOutPopUp();
  if (account) account->askedToStaySignedOut();
  restart();
}

void popUpManager::noGoogleSignOutButtonClickGuiEvent() { disableGoogleSignOutPopUp(); }

void popUpManager::exitKickedOutPopUpGuiEventButton() {
  ClickSound::play(device());
  disableKickedOutPopUp();
}

void popUpManager::closeInfoPopUpGuiEvent() {
  ClickSound::play(device());
  infoPopUpVisible = false;
  for (auto& line : infoText) UiBuilder::setText(line, "");
}

void popUpManager::onTutorialViewScrollRectDrag() {
  if (engine::ScrollRect* scroll = tutorialScrollRect.get()) tutorialScrollRectVelocityX = scroll->velocity.x;
}

// --- layout of Arabic descriptions ---

std::string popUpManager::multiLineArabic(std::string_view text, size_t lineLength) {
  // Positions are counted in code points, not UTF-8 bytes; an Arabic letter takes more than one
  // byte, so byte counts would give shorter lines and could split a letter.
  std::u32string s = engine::utf8::decode(text);
  // A length of 0 adds no breaks and must not reach the modulo below. Line breaks already in the
  // text still take part in the reversal.
  if (lineLength > 0) {
    // The size is read again on each pass because insertions lengthen the string, and inserted
    // breaks count towards later multiples. With length 4, "aa bb cc" is broken before the space
    // at index 2, and then, at p = 8, before the space now at index 6. The lines are "aa", " bb"
    // and " cc", each later one keeping its leading space.
    for (size_t p = 1; p < s.size(); ++p) {
      if (p % lineLength != 0) continue;
      // Walks from p down to 0; testing before the decrement keeps the unsigned index from
      // wrapping.
      for (size_t j = p + 1; j-- > 0;) {
        if (s[j] == U' ') {
          s.insert(s.begin() + static_cast<std::ptrdiff_t>(j), U'\n');
          break;
        }
      }
    }
  }
  std::vector<std::u32string> lines;
  size_t start = 0;
  // Goes one past the last character so that the final line, which has no break after it, is
  // stored too.
  for (size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == U'\n') {
      lines.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  std::u32string out;
  // Joins from the last line to the first: the three lines above come out as " cc", " bb", "aa".
  for (size_t k = lines.size(); k-- > 0;) {
    if (k + 1 != lines.size()) out += U'\n';
    out += lines[k];
  }
  return engine::utf8::encode(out);
}

void popUpManager::setDescription(engine::Text* box, const std::string& text, size_t lineLength) {
  if (!box) return;
  if (device().systemLanguage() == "Arabic") box->text = multiLineArabic(text, lineLength);
  else box->text = text;
}

// --- every frame ---

float popUpManager::snapTutorialPosition(float x, float v) {
  // Both bounds are exclusive. Positions up to 0.01, from 0.499 to 0.51 and from 0.99 count as
  // resting on a page and are returned unchanged.
  auto inside = [](float value, float low, float high) { return value > low && value < high; };
  // A positive velocity moves towards the page on the left. Zero takes the other branch and moves
  // right.
  if (v > 0) {
    if (inside(x, 0.51f, 0.99f)) {
      x -= scrollSpeedFactor;
      // Pinning to 0.5 stops the movement at the middle page. From 0.515 a step gives 0.495, which
      // lies in the lower band and would otherwise run on to page one.
      if (x <= 0.51f) x = 0.5f;
    } else if (inside(x, 0.01f, 0.499f)) {
      x -= scrollSpeedFactor;
      if (x <= 0.01f) x = 0;
    }
  } else {
    // From 0.47 the next frames give 0.49 and then 0.51, which is past 0.499 and becomes 0.5.
    if (inside(x, 0.01f, 0.499f)) {
      x += scrollSpeedFactor;
      if (x >= 0.499f) x = 0.5f;
    } else if (inside(x, 0.51f, 0.99f)) {
      x += scrollSpeedFactor;
      if (x >= 0.99f) x = 1;
    }
  }
  return x;
}

void popUpManager::showPage(tutorialPages page) {
  currentTutorialPageNumber = page;
  if (engine::Image* indicator = tutorialPageIndicatorImage.get()) {
    indicator->sprite = page == tutorialPages::pageOne   ? tutorialPageOneImage
                        : page == tutorialPages::pageTwo ? tutorialPageTwoImage
                                                         : tutorialPageThreeImage;
  }
  const strings::zelvan_strings& s = strings::zelvan_strings::of(device());
  // The same box serves as skip and finish, so its label has to follow the page in both
  // directions.
  UiBuilder::setText(skipOrFinishTextbox, page == tutorialPages::pageThree ? s.finish : s.skip);
}

void popUpManager::tutorialStep() {
  engine::ScrollRect* scroll = tutorialScrollRect.get();
  if (!scroll) return;
  // While a finger drags, the drag places the pages; the snapping takes over when it lets go.
  if (!scroll->dragging()) {
    const float x = scroll->horizontalNormalizedPosition();
    const float snapped = snapTutorialPosition(x, tutorialScrollRectVelocityX);
    if (snapped != x) scroll->setHorizontalNormalizedPosition(snapped);
  }
  // Read again because the snapping may just have moved it. The limits lie halfway between the
  // page positions 0, 0.5 and 1, so the indicator changes mid-swipe, during a drag too.
  const float x = scroll->horizontalNormalizedPosition();
  const tutorialPages page = x <= 0.25f ? tutorialPages::pageOne : x <= 0.75f ? tutorialPages::pageTwo : tutorialPages::pageThree;
  if (page != currentTutorialPageNumber) showPage(page);
}

void popUpManager::update() {
  const float dt = device().time().deltaTime();
  // The order must match flags[] below, entry for entry, because the two are paired by index. It
  // differs from the order of the declarations, so a new pop-up needs its place in both arrays.
  const engine::Ref<engine::CanvasGroup>* faded[] = {
      &maintenanceePopUpCanvasGroup, &kickedOutPopUpCanvasGroup,      &outdatedVersionPopUpCanvasGroup,
      &noConectivityPopUpCanvasGroup, &infoPopUpCanvasGroup,          &googleSignOutPopUpCanvasGroup,
      &signInConflictPopUpCanvasGroup, &sameUserActivePopUpCanvasGroup, &tutorialViewCanvasGroup};
  if (StoreWindow::rubyStoreVisibal(device())) {
    // The ruby store covers everything: every pop-up goes, its flag stays.
    for (auto* g : faded)
      if (engine::CanvasGroup* group = g->get()) CanvasFade::fadeOut(*group, dt);
    for (auto* g : {&bannedPopUpCanvasGroup, &unsupportedDeviceCanvasGroup})
      if (engine::CanvasGroup* group = g->get()) CanvasFade::fadeOut(*group, dt);
    return;
  }
  // Runs before the fades and takes no dt: snapping advances a fixed step per frame, while fading
  // is scaled by time.
  if (tutorialViewVisible) tutorialStep();
  const bool flags[] = {maintenancePopUpVisible,   kickedOutPopUpVisible,     outdatedVersionPopUpVisible,
                        noConectivityPopUpVisible, infoPopUpVisible,          googleSignOutPopUpVisible,
                        signInConflictPopUpVisible, sameUserActivePopUpVisible, tutorialViewVisible};
  for (size_t i = 0; i < std::size(faded); ++i)
    if (engine::CanvasGroup* group = faded[i]->get()) CanvasFade::fade(*group, flags[i], dt);
}

}  // namespace screens
