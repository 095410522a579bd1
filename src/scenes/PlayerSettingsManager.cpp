/*
 * Runs the town's settings window and puts the player's choices to work. Stored values are applied
 * once at scene build without an instance; later the claimed instance draws the window, and each
 * control changes the live system and the stored settings together. Whether the window is open is
 * kept per device, while three page flags on the instance choose the page, none of them meaning
 * the main page. Setters and toggles put values into the settings, and closing the window or
 * leaving for the menu saves them.
 */
#include "scenes/PlayerSettingsManager.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "driving/HandlingSettings.h"
#include "driving/SmoothFollowCSharp.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Device.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Gui.h"
#include "engine/render/RenderSystem.h"
#include "rooms/zelvanNetworkManager.h"
#include "screens/CanvasFade.h"
#include "screens/ClickSound.h"
#include "screens/QuitOnEscapeOrBack.h"
#include "shop/TarvexProductsManager.h"
#include "strings/zelvan_strings.h"

namespace scenes {

using engine::Color;
using engine::GUI;
using engine::Rect;

namespace {

// A stored number read back within its range; the default for a missing, broken or foreign one.
float storedIn(const engine::Settings& s, const char* key, float fallback, float low, float high) {
  const float v = s.getFloat(key, fallback);
  // The finite test comes first because clamping cannot repair a NaN. An infinite value also gives
  // the fallback, not the nearer limit.
  return std::isfinite(v) ? std::clamp(v, low, high) : fallback;
}
int storedChoice(const engine::Settings& s, const char* key, int fallback) {
  const int v = s.getInt(key, fallback);
  // A stored 7 gives the fallback. A new state constant outside 0 and 1 would be lost on reading
  // back.
  return v == 0 || v == 1 ? v : fallback;
}

}  // namespace

// ---- process-wide -----------------------------------------------------------------------------

PlayerSettingsManager::Shared& PlayerSettingsManager::shared(engine::Device& device) { return device.global<Shared>(); }

PlayerSettingsManager* PlayerSettingsManager::instance(engine::Device& device) {
  return engine::Instance<PlayerSettingsManager>::get(device);
}

// Paints a 64 by 64 picture pixel by pixel on a transparent ground. Each shape is mirrored about y
// = 32, so it looks the same whether rows count from the top or the bottom.
std::shared_ptr<engine::Texture> PlayerSettingsManager::icon(Icon kind) {
  const int n = 64;
  engine::Bitmap b(n, n, Color{1, 1, 1, 0});
  const Color ink{0.97f, 0.97f, 0.98f, 1}, mark{0.96f, 0.62f, 0.12f, 1};
  auto nearLine = [](float x, float y, float x0, float y0, float x1, float y1, float width) {
    const float dx = x1 - x0, dy = y1 - y0;
    // t is the place of the nearest point along the line, held between its ends, which gives the
    // stroke round caps. For the line from (16, 16) to (48, 48), the point (10.5, 10.5) gets t = 0
    // and a squared distance of 60.5, outside the 20.25 of width 4.5. The two ends must differ, or
    // this divides by zero.
    const float t = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    const float px = x0 + t * dx - x, py = y0 + t * dy - y;
    return px * px + py * py <= width * width;
  };
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      // Shapes are tested at the pixel's centre, so 32 is the exact middle, between pixels 31 and
      // 32.
      const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
      const float r = std::hypot(fx - 32, fy - 32), angle = std::atan2(fy - 32, fx - 32);
      bool on = false, hot = false;
      switch (kind) {
        case Icon::SoundOn:
        case Icon::SoundMute: {
          const bool box = fx >= 8 && fx <= 20 && fy >= 24 && fy <= 40;
          // Half the cone's height: 6 at x = 20, where it meets the box, growing to 18.6 at its
          // right edge, x = 34.
          const float half = 6 + (fx - 20) * 0.9f;  // the cone widens to the right
          on = box || (fx >= 20 && fx <= 34 && std::abs(fy - 32) <= half);
          if (kind == Icon::SoundOn) {
            const float rw = std::hypot(fx - 30, fy - 32);
            // Two sound waves, each 4 wide, open to the right within 0.8 radians (about 46
            // degrees) either side of the axis. The outer one ends at x = 54, inside the picture.
            on = on || (std::abs(std::atan2(fy - 32, fx - 30)) < 0.8f && ((rw > 12 && rw < 16) || (rw > 20 && rw < 24)));
          } else {
            // The cross begins at x = 37 with its stroke counted in, clear of the cone that ends
            // at 34.
            hot = nearLine(fx, fy, 40, 22, 56, 42, 3) || nearLine(fx, fy, 40, 42, 56, 22, 3);
          }
          break;
        }
        case Icon::Close:
          on = nearLine(fx, fy, 16, 16, 48, 48, 4.5f) || nearLine(fx, fy, 16, 48, 48, 16, 4.5f);
          break;
        case Icon::Gear: {
          // Eight teeth round a ring with a hole.
          const float tooth = std::cos(8 * angle) > 0.3f ? 27.0f : 21.0f;
          // The cosine peaks eight times in a turn, and its 0.3 threshold gives the teeth about 40
          // percent of the circle. They reach radius 27, the gaps between them 21, and the hole
          // ends at 9.
          on = r <= tooth && r >= 9;
          break;
        }
      }
      // The coloured mark wins over the ink where both would cover a pixel.
      if (hot) b.setPixel(x, y, mark);
      else if (on) b.setPixel(x, y, ink);
    }
  }
  // Indexed by the enum's value, so the names must stay in the order of Icon.
  static const char* names[] = {"soundOn", "soundMute", "close", "gear"};
  return std::make_shared<engine::Texture>(std::move(b), names[static_cast<int>(kind)]);
}

// Maps the two choices to one level: 5 for low, 6 for low with shadows, 7 for high, 8 for high
// with shadows. Draw distance and particle share depend on the quality alone, and a value other
// than HIGH_QUALITY counts as low.
PlayerSettingsManager::Quality PlayerSettingsManager::qualityFor(int quality, int shadows) {
  const bool high = quality == HIGH_QUALITY, sun = shadows == SHADOW_ON;
  return {high ? (sun ? 8 : 7) : (sun ? 6 : 5), sun, high ? 0.0f : kLowDrawDistance, high ? 1.0f : kLowParticleShare};
}

void PlayerSettingsManager::applyQuality(engine::Device& device, int quality, int shadows, bool motionBlur) {
  auto* render = device.subsystem<engine::RenderSystem>();
  // Without a render system there is nothing to set; the choices themselves stay with the caller.
  if (!render) return;
  const Quality q = qualityFor(quality, shadows);
  render->qualityLevel = q.level;
  render->shadows = q.shadows;
  render->drawDistance = q.drawDistance;
  render->particleShare = q.particleShare;
  render->motionBlur = motionBlur;
}

void PlayerSettingsManager::applyStoredSettings(engine::Device& device) {
  const engine::Settings& s = device.settings();
  // Muting takes both the pause and the zero volume, since start() shows the toggle as muted when
  // it finds both.
  if (storedChoice(s, kSoundKey, SOUND_ON_STATE) == SOUND_MUTE_STATE) {
    engine::AudioListener::setPause(device, true);
    engine::AudioListener::setVolume(device, 0);
  }
  auto& grip = driving::HandlingSettings::of(device);
  // The handling page reads its sliders from this shared object, so they open on the values
  // restored here.
  grip.SideWayFriction_front = storedIn(s, kGripFrontKey, 0.5f, kGripMin, kGripMax);
  grip.SideWayFriction_rear = storedIn(s, kGripRearKey, 0.5f, kGripMin, kGripMax);
  applyQuality(device, storedChoice(s, kQualityKey, LOW_QUALITY), storedChoice(s, kShadowKey, SHADOW_OFF),
               storedChoice(s, kMotionBlurKey, 0) == 1);
}

// ---- life cycle ---------------------------------------------------------------------------------

void PlayerSettingsManager::awake() {
  // A copy that loses the claim registers nothing, which is why onDestroy() makes the matching
  // test before it removes anything.
  if (!engine::Instance<PlayerSettingsManager>::claim(this)) return;
  auto& town = rooms::zelvanNetworkManager::shared(device());
  screens::TownExit::install(device(), *this);
  // The room's reset closes the window with every other one.
  engine::Device* device = &this->device();
  // The callback holds the device and looks the manager up on each call, so it does not depend on
  // this object's lifetime. The shared flag is cleared even when no instance is found.
  closeListener_ = town.closeWindows.addListener([device] {
    shared(*device).isSettingOn = false;
    if (PlayerSettingsManager* m = instance(*device))
      m->isAdjusitngSidewaySlip = m->isAdjustingCameraViewAngle = m->isAdjustingQualityAndShadow = false;
  });
  // The handler reports whether the key was used: false when there is no manager or the window is
  // closed.
  backHandler_ = screens::QuitOnEscapeOrBack::addBackHandler(*device, [device] {
    PlayerSettingsManager* m = instance(*device);
    return m && m->backKey();
  });
}

void PlayerSettingsManager::fillCaptions() {
  const auto& s = strings::zelvan_strings::of(device());
  settingsInArabicTitle = s.settingString;
  settingsAdjustCarButton = s.changeHandlingString;
  settingsAdjustingCamera = s.cameraString;
  settingAdjustQuality = s.settingAdjustQuality;
  settingPictureQualityString = s.settingPictureQualityString;
  settingShadowQualityString = s.settingShadowQualityString;
  settingMotionBlur = s.settingMotionBlur;
  settingExitButton = s.mainPageString;
  settingFrontWheelAdjust = s.frontString;
  settingRearWheelAdjust = s.rearString;
  settingCameraDistanceAdjust = s.distanceString;
  settingCameraHeightAdjust = s.heightString;
  settingBackButton = s.backString;
  // These last three captions are copies that depend on the current states, so each toggle has to
  // run this method again.
  current_quality_state = QUALITY_STATE == HIGH_QUALITY ? s.highString : s.lowString;
  current_shadow_quality = SHADOW_QUALITY_STATE == SHADOW_ON ? s.workingString : s.notWorkingString;
  current_motion_blur = motionBlur ? s.workingString : s.notWorkingString;
}

void PlayerSettingsManager::start() {
  if (!engine::Instance<PlayerSettingsManager>::holds(device(), this)) return;
  const engine::Settings& stored = device().settings();
  // The states are read before fillCaptions(), which turns them into the words shown on the
  // toggles.
  QUALITY_STATE = storedChoice(stored, kQualityKey, LOW_QUALITY);
  SHADOW_QUALITY_STATE = storedChoice(stored, kShadowKey, SHADOW_OFF);
  motionBlur = storedChoice(stored, kMotionBlurKey, 0) == 1;
  fillCaptions();
  // The toggle shows what the listener does (the stored choice was put to work at start-up).
  const bool muted = engine::AudioListener::pause(device()) && engine::AudioListener::volume(device()) == 0;
  SOUND_STATE = muted ? SOUND_MUTE_STATE : SOUND_ON_STATE;
  soundOn_image = icon(Icon::SoundOn);
  soundMute_image = icon(Icon::SoundMute);
  closeButtonImage = icon(Icon::Close);
  // Until this skin exists onGUI() draws nothing; its sizes are filled in at the first draw.
  car_gui_skin = std::make_shared<engine::GuiSkin>();
  changeQuality();
}

void PlayerSettingsManager::onDestroy() {
  // Hooks are removed by the registered holder alone, so destroying a duplicate cannot unhook the
  // manager in use.
  if (!engine::Instance<PlayerSettingsManager>::holds(device(), this)) return;
  screens::TownExit::remove(device(), this);
  screens::QuitOnEscapeOrBack::removeBackHandler(device(), backHandler_);
  rooms::zelvanNetworkManager::shared(device()).closeWindows.removeListener(closeListener_);
}

void PlayerSettingsManager::update() {
  const auto& town = rooms::zelvanNetworkManager::shared(device());
  // The player's own camera, each time the avatar is set up in a room.
  if (town.playerSpwaned && !wasSpawned_) applyCameraSettings();
  // Remembering the last frame's state makes the camera settings apply once per spawn. After the
  // flag has been seen false, the next spawn applies them again.
  wasSpawned_ = town.playerSpwaned;
  // The dashboard's settings button: there while the player is in the town and nothing covers it.
  if (engine::CanvasGroup* g = settingsButtonGroup.get())
    screens::CanvasFade::fade(*g, town.playerSpwaned && !town.iSThereAWindowOnAfullScreenMode && !shared(device()).isSettingOn,
                              device().time().deltaTime());
}

// ---- the controls' effects ----------------------------------------------------------------------

void PlayerSettingsManager::showSettingsGuiEvent() {
  screens::ClickSound::play(device());
  shared(device()).isSettingOn = true;
  // This flag and the one above each keep update() from showing the dashboard's settings button
  // while the window is open.
  rooms::zelvanNetworkManager::shared(device()).iSThereAWindowOnAfullScreenMode = true;
}

void PlayerSettingsManager::closeSettingsGuiEvent() {
  screens::ClickSound::play(device());
  shared(device()).isSettingOn = false;
  // Clearing the page flags makes the window open on its main page next time.
  isAdjusitngSidewaySlip = isAdjustingCameraViewAngle = isAdjustingQualityAndShadow = false;
  rooms::zelvanNetworkManager::shared(device()).iSThereAWindowOnAfullScreenMode = false;
  // Dragging a slider can change a setting on many frames; the save waits until the window closes.
  device().settings().save();
}

void PlayerSettingsManager::setGripFront(float value) {
  // The clamped value goes both to the live handling and to the settings, so the two agree.
  const float v = std::clamp(value, kGripMin, kGripMax);
  driving::HandlingSettings::of(device()).SideWayFriction_front = v;
  device().settings().setFloat(kGripFrontKey, v);
}

void PlayerSettingsManager::setGripRear(float value) {
  const float v = std::clamp(value, kGripMin, kGripMax);
  driving::HandlingSettings::of(device()).SideWayFriction_rear = v;
  device().settings().setFloat(kGripRearKey, v);
}

bool PlayerSettingsManager::cameraAvailable() const { return driving::SmoothFollowCSharp::instance(device()) != nullptr; }

// The values go to the camera's glide targets too, so that a preset glide running just then (the
// one of the spawn, say) ends on the player's choice instead of taking it back.
bool PlayerSettingsManager::setCameraDistance(float metres) {
  driving::SmoothFollowCSharp* cam = driving::SmoothFollowCSharp::instance(device());
  // Without a camera nothing is stored either, and the caller learns it from the false.
  if (!cam) return false;
  const float v = std::clamp(metres, kCameraDistanceMin, kCameraDistanceMax);
  // The camera page's slider reads collisionDistance back, so it must change along with the
  // others.
  cam->collisionDistance = cam->distance = cam->targetCollisionDistance = cam->targetDistance = v;
  device().settings().setFloat(kCameraDistanceKey, v);
  return true;
}

bool PlayerSettingsManager::setCameraHeight(float metres) {
  driving::SmoothFollowCSharp* cam = driving::SmoothFollowCSharp::instance(device());
  if (!cam) return false;
  const float v = std::clamp(metres, kCameraHeightMin, kCameraHeightMax);
  // The height has one live value and one glide target, against two of each for the distance.
  cam->height = cam->targetHeight = v;
  device().settings().setFloat(kCameraHeightKey, v);
  return true;
}

// At each spawn: the stored choices, where there are any, replace the camera's on-foot preset.
void PlayerSettingsManager::applyCameraSettings() {
  driving::SmoothFollowCSharp* cam = driving::SmoothFollowCSharp::instance(device());
  if (!cam) return;
  const engine::Settings& s = device().settings();
  // With no stored key the camera keeps its own value. Going through the setter also writes the
  // value back, so a stored distance beyond the range is replaced by the limit.
  if (s.hasKey(kCameraDistanceKey))
    setCameraDistance(storedIn(s, kCameraDistanceKey, cam->distance, kCameraDistanceMin, kCameraDistanceMax));
  if (s.hasKey(kCameraHeightKey)) setCameraHeight(storedIn(s, kCameraHeightKey, cam->height, kCameraHeightMin, kCameraHeightMax));
}

void PlayerSettingsManager::toggleQuality() {
  QUALITY_STATE = QUALITY_STATE == HIGH_QUALITY ? LOW_QUALITY : HIGH_QUALITY;
  device().settings().setInt(kQualityKey, QUALITY_STATE);
  // The captions are refreshed after the state has changed; the other way round the button would
  // show the old word.
  fillCaptions();
  changeQuality();
}

void PlayerSettingsManager::toggleShadows() {
  SHADOW_QUALITY_STATE = SHADOW_QUALITY_STATE == SHADOW_ON ? SHADOW_OFF : SHADOW_ON;
  device().settings().setInt(kShadowKey, SHADOW_QUALITY_STATE);
  fillCaptions();
  changeQuality();
}

void PlayerSettingsManager::toggleMotionBlur() {
  motionBlur = !motionBlur;
  device().settings().setInt(kMotionBlurKey, motionBlur ? 1 : 0);
  fillCaptions();
  changeQuality();
}

void PlayerSettingsManager::toggleSound() {
  // The current state decides the new one: from on, this pauses the listener, sets the volume to 0
  // and stores the muted state; from muted it undoes both at full volume.
  const bool mute = SOUND_STATE == SOUND_ON_STATE;
  engine::AudioListener::setPause(device(), mute);
  engine::AudioListener::setVolume(device(), mute ? 0.0f : 1.0f);
  SOUND_STATE = mute ? SOUND_MUTE_STATE : SOUND_ON_STATE;
  device().settings().setInt(kSoundKey, SOUND_STATE);
}

void PlayerSettingsManager::changeQuality() { applyQuality(device(), QUALITY_STATE, SHADOW_QUALITY_STATE, motionBlur); }

// Goes back one step per press. From the handling page the first press returns to the main page,
// the second closes the window, and a third answers false because nothing is open.
bool PlayerSettingsManager::backKey() {
  if (!shared(device()).isSettingOn) return false;
  if (isAdjusitngSidewaySlip || isAdjustingCameraViewAngle || isAdjustingQualityAndShadow) {
    screens::ClickSound::play(device());
    isAdjusitngSidewaySlip = isAdjustingCameraViewAngle = isAdjustingQualityAndShadow = false;
  } else {
    closeSettingsGuiEvent();
  }
  return true;
}

void PlayerSettingsManager::moveToLandingScene(bool goToMainSceneTriggeredByPlayer) {
  // The sound stays as the player left it, and the toggle keeps showing it.
  device().settings().save();
  // The settings are saved before the room is left, and the window's own flags are cleared after
  // it.
  rooms::zelvanNetworkManager::leaveRoomForLandingScene(device(), goToMainSceneTriggeredByPlayer);
  shop::TarvexProductsManager::shared(device()).isShopOpen = false;
  shared(device()).isSettingOn = false;
  isAdjusitngSidewaySlip = isAdjustingCameraViewAngle = isAdjustingQualityAndShadow = false;
}

// ---- the window -----------------------------------------------------------------------------------

PlayerSettingsManager::Layout PlayerSettingsManager::layoutFor(int screenWidth, int screenHeight) {
  const auto W = static_cast<float>(screenWidth), H = static_cast<float>(screenHeight);
  Layout l;
  l.box = {0.25f * W, 0.25f * H, 0.5f * W, 0.5f * H};
  l.cameraButton = {W / 2.85f, H / 3.2f, 0.14f * W, 0.075f * H};
  l.handlingButton = {W / 1.95f, H / 3.2f, 0.14f * W, 0.075f * H};
  l.qualityButton = {W / 1.95f, H / 2.5f, 0.14f * W, 0.075f * H};
  l.mainMenuButton = {W / 2.85f, H / 2.5f, 0.14f * W, 0.075f * H};
  l.topLabel = {W / 1.75f, H / 3.2f, 0.15f * W, 0.1f * H};
  l.middleLabel = {W / 1.75f, H / 2.6f, 0.15f * W, 0.1f * H};
  l.bottomLabel = {W / 1.75f, H / 2.2f, 0.15f * W, 0.1f * H};
  // Whole-number division drops the fraction before the conversion: 1280 by 720 gives 426 by 36.
  const auto sliderWidth = static_cast<float>(screenWidth / 3), sliderHeight = static_cast<float>(screenHeight / 20);
  l.firstSlider = {W / 3.5f, H / 3.2f, sliderWidth, sliderHeight};
  l.secondSlider = {W / 3.5f, H / 2.6f, sliderWidth, sliderHeight};
  l.backButton = {W / 2.33f, H / 1.7f, 0.14f * W, 0.07f * H};
  // Both sides come from the height, which keeps the picture square. At 1280 by 720 it is 72 wide
  // from x = 604.8, almost centred.
  l.soundToggle = {0.4725f * W, 0.5f * H, 0.1f * H, 0.1f * H};
  l.qualityToggle = {0.4f * W, H / 3.2f, 0.3f * H, 0.05f * H};
  l.shadowToggle = {0.4f * W, H / 2.6f, 0.3f * H, 0.05f * H};
  l.motionBlurToggle = {0.4f * W, H / 2.2f, 0.3f * H, 0.05f * H};
  // The button's right edge lies 0.012 of the height inside the box: at 1280 by 720 it ends at
  // 951.4 and the box at 960.
  l.closeButton = {0.75f * W - 0.075f * H, 0.25f * H, 0.063f * H, 0.063f * H};
  // A height of 720 gives font sizes 24 here and 16 for the buttons.
  l.labelFontSize = screenHeight / 30;
  l.buttonFontSize = screenHeight / 45;
  return l;
}

void PlayerSettingsManager::setSkinSizes(const Layout& l) {
  // The skin must exist by now; onGUI() checks that before any drawing.
  engine::GuiSkin& skin = *car_gui_skin;
  skin.fontSize = l.labelFontSize;
  skin.box.fontSize = skin.label.fontSize = l.labelFontSize;
  skin.button.fontSize = skin.toggle.fontSize = l.buttonFontSize;
  skin.box.alignment = engine::TextAnchor::UpperCenter;
  skin.box.padding = static_cast<float>(l.labelFontSize) / 2;
  // The slider ends at about 0.62 of the width and the label's area starts at 0.57, so text set to
  // the right keeps clear of the overlap.
  skin.label.alignment = engine::TextAnchor::MiddleRight;  // beside the slider that ends left of it
  skin.button.alignment = skin.toggle.alignment = engine::TextAnchor::MiddleCenter;
  // The sound toggle: the picture alone, no frame.
  toggleStyle_ = std::make_shared<engine::GuiStyle>();
  toggleStyle_->name = "soundToggle";
  toggleStyle_->padding = 0;
  // Copied once the toggle style has its padding, so the close button is frameless too.
  closeStyle_ = std::make_shared<engine::GuiStyle>(*toggleStyle_);
  closeStyle_->name = "close";
  // The main page picks these by position, 0 for the sound toggle and 1 for the close button, so
  // the order must hold.
  skin.customStyles = {*toggleStyle_, *closeStyle_};
}

void PlayerSettingsManager::onGUI() {
  if (!engine::Instance<PlayerSettingsManager>::holds(device(), this) || !shared(device()).isSettingOn || !car_gui_skin)
    return;
  // An exception from the drawing is logged here and does not reach the code that called onGUI().
  try {
    drawWindow();
  } catch (const std::exception& e) {
    log().error("settings window: {}", e.what());
  }
}

void PlayerSettingsManager::drawWindow() {
  const auto& screen = device().screen();
  const Layout l = layoutFor(screen.width, screen.height);
  // The skin's sizes depend on the height alone, so a change of width needs the new layout but not
  // a new skin.
  if (skinScreenHeight_ != screen.height) {
    setSkinSizes(l);
    skinScreenHeight_ = screen.height;
  }
  GUI::setSkin(car_gui_skin);
  if (isAdjusitngSidewaySlip) drawHandlingPage(l);
  else if (isAdjustingCameraViewAngle) drawCameraPage(l);
  else if (isAdjustingQualityAndShadow) drawQualityPage(l);
  else drawMainPage(l);
}

void PlayerSettingsManager::drawMainPage(const Layout& l) {
  GUI::box(l.box, settingsInArabicTitle);
  if (GUI::button(l.closeButton, closeButtonImage, &car_gui_skin->customStyles[1])) {
    closeSettingsGuiEvent();
    // The window has just been closed, so the rest of the page is not drawn.
    return;
  }
  // The camera page needs the town's follow camera; without one its button stays dimmed.
  const bool camera = cameraAvailable();
  // The dimming applies to what is drawn next, so it is lifted again straight after this one
  // button.
  GUI::setEnabled(camera);
  if (GUI::button(l.cameraButton, settingsAdjustingCamera) && camera) {
    screens::ClickSound::play(device());
    // The flag takes effect at the next draw; the rest of the main page is still drawn in this
    // pass.
    isAdjustingCameraViewAngle = true;
  }
  GUI::setEnabled(true);
  if (GUI::button(l.handlingButton, settingsAdjustCarButton)) {
    screens::ClickSound::play(device());
    isAdjusitngSidewaySlip = true;
  }
  if (GUI::button(l.qualityButton, settingAdjustQuality)) {
    screens::ClickSound::play(device());
    isAdjustingQualityAndShadow = true;
  }
  if (GUI::button(l.mainMenuButton, settingExitButton)) {
    screens::ClickSound::play(device());
    log().info("Settings: back to the main menu");
    moveToLandingScene(true);
    return;
  }
  const bool on = SOUND_STATE == SOUND_ON_STATE;
  if (GUI::button(l.soundToggle, on ? soundOn_image : soundMute_image, &car_gui_skin->customStyles[0])) toggleSound();
}

bool PlayerSettingsManager::drawBackButton(const Layout& l) {
  if (!GUI::button(l.backButton, settingBackButton)) return false;
  screens::ClickSound::play(device());
  isAdjusitngSidewaySlip = isAdjustingCameraViewAngle = isAdjustingQualityAndShadow = false;
  return true;
}

void PlayerSettingsManager::drawHandlingPage(const Layout& l) {
  auto& grip = driving::HandlingSettings::of(device());
  // Rounds to the nearest whole percent: 0.456 shows as 46, where a plain cast would give 45.
  auto percent = [](float v) { return std::to_string(static_cast<int>(std::lround(v * 100))); };
  GUI::box(l.box, settingsAdjustCarButton);
  GUI::label(l.topLabel, percent(grip.SideWayFriction_front) + " " + settingFrontWheelAdjust);
  const float front = GUI::horizontalSlider(l.firstSlider, grip.SideWayFriction_front, kGripMin, kGripMax);
  // The setter runs when the slider returns a different value, so an untouched one writes nothing.
  // The label above was drawn first and shows the new number at the next draw.
  if (front != grip.SideWayFriction_front) setGripFront(front);
  GUI::label(l.middleLabel, percent(grip.SideWayFriction_rear) + " " + settingRearWheelAdjust);
  const float rear = GUI::horizontalSlider(l.secondSlider, grip.SideWayFriction_rear, kGripMin, kGripMax);
  if (rear != grip.SideWayFriction_rear) setGripRear(rear);
  drawBackButton(l);
}

void PlayerSettingsManager::drawCameraPage(const Layout& l) {
  GUI::box(l.box, settingsAdjustingCamera);
  // The camera can go while this page is open; then just the frame and the back button remain.
  if (driving::SmoothFollowCSharp* cam = driving::SmoothFollowCSharp::instance(device())) {
    GUI::label(l.topLabel, settingCameraDistanceAdjust);
    // The slider starts from the camera's live value, not the stored one, so it also follows
    // changes made elsewhere.
    const float d = GUI::horizontalSlider(l.firstSlider, cam->collisionDistance, kCameraDistanceMin, kCameraDistanceMax);
    if (d != cam->collisionDistance) setCameraDistance(d);
    GUI::label(l.middleLabel, settingCameraHeightAdjust);
    const float h = GUI::horizontalSlider(l.secondSlider, cam->height, kCameraHeightMin, kCameraHeightMax);
    if (h != cam->height) setCameraHeight(h);
  }
  drawBackButton(l);
}

void PlayerSettingsManager::drawQualityPage(const Layout& l) {
  GUI::box(l.box, settingAdjustQuality);
  GUI::label(l.topLabel, settingPictureQualityString);
  if (GUI::button(l.qualityToggle, current_quality_state)) {
    screens::ClickSound::play(device());
    // The toggle also rebuilds the caption, so the button shows the new state at the next draw.
    toggleQuality();
  }
  GUI::label(l.middleLabel, settingShadowQualityString);
  if (GUI::button(l.shadowToggle, current_shadow_quality)) {
    screens::ClickSound::play(device());
    toggleShadows();
  }
  GUI::label(l.bottomLabel, settingMotionBlur);
  if (GUI::button(l.motionBlurToggle, current_motion_blur)) {
    screens::ClickSound::play(device());
    toggleMotionBlur();
  }
  drawBackButton(l);
}

}  // namespace scenes
