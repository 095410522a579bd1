#pragma once
// The town's settings window, drawn with the immediate-mode GUI while isSettingOn, one page at a
// time: the main page (close, camera, handling, quality, back to the main menu, sound on or off),
// the handling page (the cars' sideways grip, front and rear), the camera page (the follow
// camera's distance and height) and the quality page (picture quality, shadows, motion blur).
// The dashboard's settings button opens it (showSettingsGuiEvent), the back key steps back a page
// or closes it. Its rectangles are fractions of the screen, worked out again in each pass, so the
// window follows the window's shape.
//
// Every choice is kept in the device's stored settings and applied again at start-up
// (applyStoredSettings): the sound at once, the grip to every car the player drives, the picture
// quality to the renderer, the camera whenever the player is set up in a room.
//
// It is also the way back to the landing menu (moveToLandingScene), which the account link and
// the room manager take too when the town is lost: it is the device's screens::TownExit.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/gui/Rect.h"
#include "engine/render/Signal.h"
#include "engine/core/Object.h"
#include "engine/render/Texture.h"
#include "screens/TownExit.h"

namespace engine {
class Button;
class CanvasGroup;
class GuiSkin;
struct GuiStyle;
}  // namespace engine

namespace scenes {

class PlayerSettingsManager : public engine::Component, public screens::TownExit {
  ENGINE_COMPONENT(PlayerSettingsManager)
 public:
  static constexpr int SOUND_ON_STATE = 0;
  static constexpr int SOUND_MUTE_STATE = 1;
  static constexpr int LOW_QUALITY = 0;
  static constexpr int HIGH_QUALITY = 1;
  static constexpr int SHADOW_ON = 0;
  static constexpr int SHADOW_OFF = 1;

  // Slider ends.
  static constexpr float kGripMin = 0.25f, kGripMax = 1;                 ///< sideways stiffness
  static constexpr float kCameraDistanceMin = 1.5f, kCameraDistanceMax = 8;  ///< m
  static constexpr float kCameraHeightMin = 0.5f, kCameraHeightMax = 5;      ///< m

  // The stored settings' keys.
  static constexpr const char* kGripFrontKey = "gripFront";
  static constexpr const char* kGripRearKey = "gripRear";
  static constexpr const char* kCameraDistanceKey = "cameraDistance";
  static constexpr const char* kCameraHeightKey = "cameraHeight";
  static constexpr const char* kQualityKey = "pictureQuality";
  static constexpr const char* kShadowKey = "shadowQuality";
  static constexpr const char* kMotionBlurKey = "motionBlur";
  static constexpr const char* kSoundKey = "soundState";

  // Process-wide, one set per device. The cars' sideways grip the window sets is
  // driving::HandlingSettings.
  struct Shared {
    bool isSettingOn = false;  ///< the settings window is open
  };
  static Shared& shared(engine::Device& device);
  static PlayerSettingsManager* instance(engine::Device& device);

  // The stored choices put to work on a device: sound, grip, picture quality, motion blur. The
  // main scene calls it at start-up, before the town (and this window) first wakes.
  static void applyStoredSettings(engine::Device& device);
  // What a choice of picture quality and shadows asks of the renderer: the engine's quality
  // level (8 high with shadows, 7 high, 6 low with shadows, 5 low) and its switches.
  struct Quality {
    int level;
    bool shadows;
    float drawDistance;  ///< m; 0 = the camera's far plane
    float particleShare;  ///< of every emitter's particles
  };
  static constexpr float kLowDrawDistance = 600;    ///< m
  static constexpr float kLowParticleShare = 0.4f;
  static Quality qualityFor(int quality, int shadows);
  // Puts a choice to work on the device's renderer (nothing on a device without one).
  static void applyQuality(engine::Device& device, int quality, int shadows, bool motionBlur);

  // Pages.
  bool isAdjusitngSidewaySlip = false, isAdjustingCameraViewAngle = false, isAdjustingQualityAndShadow = false;

  // Captions (from the strings table at start).
  std::string settingsInArabicTitle, settingsAdjustCarButton, settingsAdjustingCamera, settingAdjustQuality,
      settingPictureQualityString, settingShadowQualityString, settingMotionBlur, settingExitButton,
      settingFrontWheelAdjust, settingRearWheelAdjust, settingCameraDistanceAdjust, settingCameraHeightAdjust,
      settingBackButton;

  int SOUND_STATE = SOUND_ON_STATE;
  int QUALITY_STATE = LOW_QUALITY;
  std::string current_quality_state;  ///< the quality button's caption
  int SHADOW_QUALITY_STATE = SHADOW_OFF;
  std::string current_shadow_quality;  ///< the shadow button's caption
  bool motionBlur = false;
  std::string current_motion_blur;  ///< the motion-blur button's caption

  std::shared_ptr<engine::Texture> soundOn_image, soundMute_image, closeButtonImage;
  engine::Ref<engine::Button> settingsButton;             ///< the dashboard's button that opens the window
  engine::Ref<engine::CanvasGroup> settingsButtonGroup;   ///< its panel, shown while the player is in the town

  // The window's pictures, drawn in code.
  enum class Icon { SoundOn, SoundMute, Close, Gear };
  static std::shared_ptr<engine::Texture> icon(Icon kind);
  std::shared_ptr<engine::GuiSkin> car_gui_skin;

  // The window's rectangles (pixels from the top left) for a screen of W × H.
  struct Layout {
    engine::Rect box, cameraButton, handlingButton, qualityButton, mainMenuButton, topLabel, middleLabel, bottomLabel,
        firstSlider, secondSlider, backButton, soundToggle, qualityToggle, shadowToggle, motionBlurToggle, closeButton;
    int labelFontSize = 0, buttonFontSize = 0;  ///< px
  };
  static Layout layoutFor(int screenWidth, int screenHeight);

  // ---- what the window's controls do ----
  void showSettingsGuiEvent();  ///< the dashboard's settings button
  void closeSettingsGuiEvent();  ///< the close button
  void setGripFront(float value);
  void setGripRear(float value);
  // The follow camera's distance (its collision distance and preferred distance alike) and height;
  // false (and nothing kept) while the town has no follow camera.
  bool setCameraDistance(float metres);
  bool setCameraHeight(float metres);
  bool cameraAvailable() const;
  void toggleQuality();
  void toggleShadows();
  void toggleMotionBlur();
  void toggleSound();
  void changeQuality();  ///< applies QUALITY_STATE, SHADOW_QUALITY_STATE and motionBlur to the renderer
  // The back key: a sub-page goes back to the main page, the main page closes the window; false
  // when the window is not open.
  bool backKey();

  // Back to the main menu: settings saved, the room left as the player's request (true) or as a
  // failure (false), the window closed, the menu root shown. The sound stays as it is.
  void moveToLandingScene(bool goToMainSceneTriggeredByPlayer) override;

  void awake() override;
  void start() override;
  void update() override;
  void onGUI() override;
  void onDestroy() override;

 private:
  void fillCaptions();
  void drawWindow();
  void drawMainPage(const Layout& l);
  void drawHandlingPage(const Layout& l);
  void drawCameraPage(const Layout& l);
  void drawQualityPage(const Layout& l);
  bool drawBackButton(const Layout& l);
  void applyCameraSettings();
  void setSkinSizes(const Layout& l);

  engine::Signal<>::Id closeListener_ = 0;
  size_t backHandler_ = 0;
  bool wasSpawned_ = false;
  std::shared_ptr<engine::GuiStyle> toggleStyle_, closeStyle_, labelStyle_;
  int skinScreenHeight_ = 0;
};

}  // namespace scenes
