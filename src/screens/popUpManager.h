#pragma once
// The account and system pop-ups (no connectivity, maintenance, outdated version, same user
// active, banned, unsupported device, sign-in conflict, platform sign-out, kicked out,
// information) and the first-run tutorial. Each pop-up is a canvas group of the scene with a
// visibility flag; every frame each group fades towards its flag (in at 6.5, out at 8 opacity
// per second) and takes touches only while fully shown. Banned and unsupported device are shown
// at once and never hidden. One per device (a second copy destroys its own object).
//
//   screens::popUpManager::instance(device)->enableNoConectivityPopUp(true);
//
// The buttons reach the account link through the device's screens::AccountActions; without one
// a button only hides its pop-up.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class CanvasGroup;
class Device;
class Image;
class ScrollRect;
class Text;
class Texture;
}  // namespace engine

namespace screens {

class popUpManager : public engine::Component {
  ENGINE_COMPONENT(popUpManager)
 public:
  enum class tutorialPages { pageOne = 1, pageTwo = 2, pageThree = 3 };
  static constexpr float scrollSpeedFactor = 0.02f;  ///< normalised scroll position per frame
  static constexpr size_t kInfoLines = 5;

  // Text boxes (scene).
  engine::Ref<engine::Text> noConnectivityText, tryAgainText, outdatedVersionDescription, getLatestText;
  std::array<engine::Ref<engine::Text>, kInfoLines> infoText;
  engine::Ref<engine::Text> googleSignOutPopUpTittle, googleSignOutPopUpDescription, googleSignOutPopUpYes,
      googleSignOutPopUpNo;
  engine::Ref<engine::Text> signInConflictPopUpTittle, signInConflictDescription, signInConflictDescriptionWarning,
      signInConflictYes, signInConflictNo;
  engine::Ref<engine::Text> sameUserActiveUsernameText, sameUserActiveDescriptionText, sameUserActiveTryAgainText;
  engine::Ref<engine::Text> maintenanceDescriptionText, maintenanceTryAgainText, bannedDescriptionText,
      unsupportedDeviceDescriptionText, kickedOutDescription, skipOrFinishTextbox;
  engine::Ref<engine::Text> tutorialCardOneTitle, tutorialCardOneDescription, tutorialCardTwoTitle,
      tutorialCardTwoDescription, tutorialCardThreeTitle, tutorialCardThreeDescription;

  // Canvas groups, one per pop-up (scene).
  engine::Ref<engine::CanvasGroup> kickedOutPopUpCanvasGroup, outdatedVersionPopUpCanvasGroup,
      noConectivityPopUpCanvasGroup, infoPopUpCanvasGroup, googleSignOutPopUpCanvasGroup,
      signInConflictPopUpCanvasGroup, sameUserActivePopUpCanvasGroup, maintenanceePopUpCanvasGroup,
      tutorialViewCanvasGroup, bannedPopUpCanvasGroup, unsupportedDeviceCanvasGroup;

  // Visibility flags, in the same order.
  bool kickedOutPopUpVisible = false, outdatedVersionPopUpVisible = false, noConectivityPopUpVisible = false,
       infoPopUpVisible = false, googleSignOutPopUpVisible = false, signInConflictPopUpVisible = false,
       sameUserActivePopUpVisible = false, maintenancePopUpVisible = false, tutorialViewVisible = false,
       bannedPopUpVisible = false, unsupportedDeviceUpVisible = false;

  std::string dataReceived;  ///< the cloud username last shown in the conflict pop-up

  // Tutorial: a horizontal scroll view of three pages, a page indicator and the pages' pictures.
  // The pages show still pictures (the game has no video player); a page's picture is its card.
  engine::Ref<engine::ScrollRect> tutorialScrollRect;
  float tutorialScrollRectVelocityX = 0;
  engine::Ref<engine::Image> tutorialPageIndicatorImage;
  std::shared_ptr<engine::Texture> tutorialPageOneImage, tutorialPageTwoImage, tutorialPageThreeImage;
  tutorialPages currentTutorialPageNumber = tutorialPages::pageOne;
  engine::Ref<engine::Image> tutorialOneimage, tutorialTwoimage, tutorialThreeimage;

  static popUpManager* instance(engine::Device& device);

  void awake() override;
  void start() override;
  void update() override;

  // Openers.
  void enableNoConectivityPopUp(bool disconnectedFromServer);
  void enableMaintenancePopUp();
  void enableOutdatedVersionPopUp();
  void enableSameUserActivePopUp(const std::string& username);
  void enableBannedPopUp();
  void enableUnsupportedDeviceDescriptionPopUp();
  void enableSignInConflictPopup(const std::string& data);
  void enableGoogleSignOutPopUp();
  void enableKickedOutPopUp(const std::string& Kickername);
  void showInfoPopUp(const std::vector<std::string>& textToShow);
  void enableTutorialView();

  void disableMaintenancePopUp() { maintenancePopUpVisible = false; }
  void disableNoConectivityPopUp() { noConectivityPopUpVisible = false; }
  void disableOutdatedVersionPopUp() { outdatedVersionPopUpVisible = false; }
  void disableSameUserActivePopUp() { sameUserActivePopUpVisible = false; }
  void disableKickedOutPopUp() { kickedOutPopUpVisible = false; }
  void disableGoogleSignOutPopUp() { googleSignOutPopUpVisible = false; }
  void disableTutorialView();

  // Button handlers.
  void tryAgainNoConectivityPopUpGuiEventButton();
  void tryAgainMaintenancePopUpGuiEventButton();
  void getLatestVersionPopUpGuiEventButton();
  void disableSameUserActivePopUpGuiEvent();
  void yesSignInConflictButtonClickedGuiEvent();
  void noSignInConflictButtonClickedGuiEvent();
  void exitSignInConflictPopupGuiEvent();
  void yesGoogleSignOutButtonClickGuiEvent();
  void noGoogleSignOutButtonClickGuiEvent();
  void exitKickedOutPopUpGuiEventButton();
  void closeInfoPopUpGuiEvent();
  void onTutorialViewScrollRectDrag();

  // The conflict question in the chosen language's word order (Arabic tables hold display order).
  static std::string signInConflictQuestion(std::string_view description, std::string_view cloudUsername,
                                            bool arabic);
  // Lays a description out in lines of about `lineLength` characters, breaking before the last
  // space at or before each multiple of it, and joins the lines last one first (Arabic table texts
  // are in display order, drawn left to right).
  static std::string multiLineArabic(std::string_view text, size_t lineLength);
  // Which of the five lines each of `count` information texts goes to.
  static std::vector<size_t> infoLinesFor(size_t count);
  // One frame of the tutorial's page snapping: the new horizontal position.
  static float snapTutorialPosition(float position, float lastDragVelocityX);

 private:
  void tutorialStep();
  void setDescription(engine::Text* box, const std::string& text, size_t lineLength);
  void showPage(tutorialPages page);
  void restart();
};

}  // namespace screens
