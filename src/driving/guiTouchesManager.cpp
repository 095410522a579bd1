/*
 * Connects the on-screen driving controls and the arrow keys to the attached car, and shows its
 * speed and fuel. The pedal handlers only record what is pressed; update() merges that with the
 * keys into one gas state per frame. Steering goes to the car straight from its handlers.
 * setCarGameObject() supplies the car's parts, and until then the controls keep their own state
 * but reach no car. fixedUpdate() refreshes the speed digits.
 */
#include "driving/guiTouchesManager.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "driving/CarLightManager.h"
#include "driving/Car_Move.h"
#include "driving/FillGasTank.h"
#include "driving/GasTank.h"
#include "driving/SceneReferences.h"
#include "driving/TownFlags.h"
#include "engine/core/ContentFields.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/input/Input.h"
#include "engine/physics/WheelCollider.h"
#include "screens/CanvasFade.h"
#include "screens/UiBuilder.h"

namespace driving {

namespace {

constexpr engine::Color kPressed{0, 0, 0, 1};
constexpr engine::Color kReleased{1, 1, 1, 1};
constexpr engine::Color kYellow{1, 0.92f, 0.016f, 1};
constexpr engine::Color kRed{1, 0, 0, 1};
// The two limits split the fuel bar into white, yellow and red; the reserve limit also decides
// when fuel can be ordered away from a station.
constexpr float kLowFuel = GasTank::fullGasTankAmount * 0.25f;     ///< 210 units
constexpr float kReserveFuel = GasTank::fullGasTankAmount * 0.1f;  ///< 84 units

// Keeps the image's own alpha, so a translucent pedal stays translucent when pressed. A null image
// is ignored.
void tint(engine::Image* image, engine::Color c) {
  if (image) image->color = {c.r, c.g, c.b, image->color.a};
}


}  // namespace

guiTouchesManager* guiTouchesManager::instance(engine::Device& device) {
  return engine::Instance<guiTouchesManager>::get(device);
}

void guiTouchesManager::configure(const nlohmann::json& s) {
  static const engine::ContentFields<Paths> fields{
      {"steeringAreaRect", &Paths::strip},          {"theCanvas", &Paths::canvas},
      {"fingerPositionGameobject", &Paths::finger}, {"gasPadelImagel", &Paths::gas},
      {"brakeImage", &Paths::brake},                {"getMoreGasImageCanvasGroup", &Paths::gasGroup},
      {"getMoreGasButton", &Paths::gasButton},      {"gasBar", &Paths::gasBar},
      {"gasText", &Paths::gasText},                 {"flipButton", &Paths::flip},
      {"flashLightButton", &Paths::flash}};
  fields.read(s, paths_);
  for (const char* key : {"carSpeedDigitsText", "carSpeedDummyDigitsText"}) {
    // An absent key leaves the paths read earlier in place.
    if (!s.contains(key)) continue;
    auto list = s[key].get<std::vector<std::string>>();
    // The copy below reads exactly three entries, so any other length is refused before it.
    if (list.size() != 3) throw std::runtime_error(std::string(key) + " must name three texts, hundreds first");
    std::string* into = std::string(key) == "carSpeedDigitsText" ? paths_.digits : paths_.dummies;
    for (int i = 0; i < 3; ++i) into[i] = list[static_cast<size_t>(i)];
  }
}

void guiTouchesManager::awake() {
  // An instance that fails the claim stops here, before it finds any part or adds a listener, so
  // one touch is not handled twice.
  if (!engine::Instance<guiTouchesManager>::claim(this)) return;
  // The three helpers give an empty reference for an empty path, which makes each of these parts
  // optional; their users test for it.
  auto rect = [this](const std::string& p, const char* key) {
    return p.empty() ? engine::Ref<engine::RectTransform>() : componentAt<engine::RectTransform>(*this, p, key);
  };
  auto image = [this](const std::string& p, const char* key) {
    return p.empty() ? engine::Ref<engine::Image>() : componentAt<engine::Image>(*this, p, key);
  };
  auto text = [this](const std::string& p, const char* key) {
    return p.empty() ? engine::Ref<engine::Text>() : componentAt<engine::Text>(*this, p, key);
  };
  steeringAreaRect = rect(paths_.strip, "steeringAreaRect");
  if (!paths_.canvas.empty()) theCanvas = componentAt<engine::Canvas>(*this, paths_.canvas, "theCanvas");
  fingerPositionGameobject = rect(paths_.finger, "fingerPositionGameobject");
  gasPadelImagel = image(paths_.gas, "gasPadelImagel");
  brakeImage = image(paths_.brake, "brakeImage");
  gasBar = image(paths_.gasBar, "gasBar");
  gasText = text(paths_.gasText, "gasText");
  for (int i = 0; i < 3; ++i) {
    carSpeedDigitsText[i] = text(paths_.digits[i], "carSpeedDigitsText");
    carSpeedDummyDigitsText[i] = text(paths_.dummies[i], "carSpeedDummyDigitsText");
  }
  if (!paths_.gasGroup.empty())
    getMoreGasImageCanvasGroup = componentAt<engine::CanvasGroup>(*this, paths_.gasGroup, "getMoreGasImageCanvasGroup");
  if (!paths_.gasButton.empty()) getMoreGasButton = componentAt<engine::Button>(*this, paths_.gasButton, "getMoreGasButton");

  // Steering geometry, in screen pixels.
  if (engine::RectTransform* strip = steeringAreaRect.get()) {
    // Measured once, here; handleSteerAngleCalculations() relies on both values for as long as the
    // component lives.
    const StripGeometry g = stripGeometry(*strip, theCanvas.get());
    rectangleWidthDividedByTwo = g.halfSize.x;
    horizontalRectCenterPoint = g.centre.x;
  }
  if (fingerPositionGameobject) {
    // The marker's rest place is read before anything moves it, and the marker then stays hidden
    // until a finger touches the strip.
    fingerImageOriginalPosition = fingerPositionGameobject->screenPosition();
    fingerPositionGameobject->gameObject().setActive(false);
  }

  if (auto* t = pointerEventsOf(gasPadelImagel.get())) {
    t->pointerDown.addListener([this](const engine::PointerEventData&) { pointerDownOnGasPadelImageGuiEvent(); });
    t->pointerUp.addListener([this](const engine::PointerEventData&) { pointerUpOnGasPadelImageGuiEvent(); });
  }
  if (auto* t = pointerEventsOf(brakeImage.get())) {
    t->pointerDown.addListener([this](const engine::PointerEventData&) { pointerDownOnBrakeImageGuiEvent(); });
    t->pointerUp.addListener([this](const engine::PointerEventData&) { pointerUpOnBrakeImageGuiEvent(); });
  }
  if (auto* t = pointerEventsOf(steeringAreaRect.get())) {
    t->pointerDown.addListener([this](const engine::PointerEventData& e) { pointerDownSteerGuiEventHandler(e); });
    t->drag.addListener([this](const engine::PointerEventData& e) { onDragSteeringGuiEventHandler(e); });
    t->pointerUp.addListener([this](const engine::PointerEventData&) { pointerUpSteerTouchesGuiEventHandler(); });
  }
  if (getMoreGasButton) getMoreGasButton->onClick.addListener([this] { getMoreGasGuiEvent(); });
  // The flip and flashlight buttons are needed only to add their listeners, so they are not kept
  // as members.
  if (!paths_.flip.empty())
    if (auto b = componentAt<engine::Button>(*this, paths_.flip, "flipButton")) b->onClick.addListener([this] { flipCarGuiEvent(); });
  if (!paths_.flash.empty())
    if (auto b = componentAt<engine::Button>(*this, paths_.flash, "flashLightButton"))
      b->onClick.addListener([this] { flashLightSwitchGuiEvent(); });
}

// A null car changes nothing and leaves an earlier one attached. Parts that the car lacks become
// empty references, which are tested where they are used.
void guiTouchesManager::setCarGameObject(engine::GameObject* car) {
  if (!car) return;
  carMove = engine::Ref<Car_Move>(car->getComponent<Car_Move>());
  carLightManagaerComponent = engine::Ref<CarLightManager>(car->getComponent<CarLightManager>());
  gasTankComponent = engine::Ref<GasTank>(car->getComponent<GasTank>());
  isCarGameObjectSet = true;
}

// The reference is tested before hasLocalDriver is read. update() and fixedUpdate() dereference
// carMove on the strength of this answer.
bool guiTouchesManager::drivingAttachedCar() const { return isCarGameObjectSet && carMove && carMove->hasLocalDriver; }

void guiTouchesManager::pointerDownOnGasPadelImageGuiEvent() {
  // Only the flag is set here; the car feels it when update() next runs gasStateFor().
  isGasPadelPressed = true;
  tint(gasPadelImagel.get(), kPressed);
}
void guiTouchesManager::pointerUpOnGasPadelImageGuiEvent() {
  isGasPadelPressed = false;
  tint(gasPadelImagel.get(), kReleased);
}
void guiTouchesManager::pointerDownOnBrakeImageGuiEvent() {
  isBrakePressed = true;
  tint(brakeImage.get(), kPressed);
}
void guiTouchesManager::pointerUpOnBrakeImageGuiEvent() {
  isBrakePressed = false;
  tint(brakeImage.get(), kReleased);
}

void guiTouchesManager::pointerDownSteerGuiEventHandler(const engine::PointerEventData& event) {
  if (fingerPositionGameobject) fingerPositionGameobject->gameObject().setActive(true);
  handleSteerAngleCalculations(event);
}

void guiTouchesManager::onDragSteeringGuiEventHandler(const engine::PointerEventData& event) {
  handleSteerAngleCalculations(event);
}

// The car's angle is zeroed here because update() does not write the steering while no arrow key
// is involved, so the last angle would otherwise stay.
void guiTouchesManager::pointerUpSteerTouchesGuiEventHandler() {
  steeringAngle = 0;
  if (fingerPositionGameobject) {
    fingerPositionGameobject->setScreenPosition(fingerImageOriginalPosition);
    fingerPositionGameobject->gameObject().setActive(false);
  }
  if (carMove) carMove->steerAngle = 0;
}

void guiTouchesManager::handleSteerAngleCalculations(const engine::PointerEventData& event) {
  // With a centre of 300 and a half width of 200, a touch at 400 gives 0.5, or half of kFullLock,
  // and one at 600 gives 1.5, clamped to 1. The clamp holds for the angle only: the finger marker
  // follows the raw position.
  const float n = std::clamp((event.position.x - horizontalRectCenterPoint) / rectangleWidthDividedByTwo, -1.0f, 1.0f);
  steeringAngle = n * kFullLock;
  if (fingerPositionGameobject) fingerPositionGameobject->setScreenPosition(event.position);
  if (carMove) carMove->steerAngle = steeringAngle;
}

void guiTouchesManager::flipCarGuiEvent() {
  Car_Move* car = carMove.get();
  if (!car) return;
  engine::Transform& t = car->transform();
  // The car is raised before it is turned, to give the body room above the ground for the new
  // rotation.
  t.setPosition(t.position() + engine::Vec3(0, 1.5f, 0));
  t.setRotation(car->fixFlip);
}

void guiTouchesManager::flashLightSwitchGuiEvent() {
  if (CarLightManager* lights = carLightManagaerComponent.get()) lights->switchFlashLight();
}

void guiTouchesManager::getMoreGasGuiEvent() {
  GasTank* tank = gasTankComponent.get();
  if (!tank) return;
  // At a station the pop-up opens at any fuel level; elsewhere the express one needs the reserve.
  // This is the same condition under which updateFuelDisplay() shows the button.
  if (FillGasTank::isInsideGasStation(device()))
    tank->showFillGazTankPopUp();
  else if (tank->gasTank <= kReserveFuel)
    tank->showFillGazTankPopUpExpress();
}

// Each of the three places shows either a real digit or a dummy zero, never both. "57" gives the
// digits "", "5", "7" and the dummies "0", "", "", so the display reads 057 with the leading zero
// in its own text.
void guiTouchesManager::sortOutSpeedDigits(const std::string& text) {
  std::array<std::string, 3> digits, dummies;
  switch (text.size()) {
    case 3:
      digits = {text.substr(0, 1), text.substr(1, 1), text.substr(2, 1)};
      break;
    case 2:
      digits = {"", text.substr(0, 1), text.substr(1, 1)};
      dummies = {"0", "", ""};
      break;
    case 1:
      digits = {"", "", text};
      dummies = {"0", "0", ""};
      break;
    // The empty text that fixedUpdate() passes when there is no speed to show ends here, as three
    // dummy zeros.
    default:
      dummies = {"0", "0", "0"};
      break;
  }
  for (size_t i = 0; i < 3; ++i) {
    screens::UiBuilder::setText(carSpeedDigitsText[i], digits[i]);
    screens::UiBuilder::setText(carSpeedDummyDigitsText[i], dummies[i]);
  }
}

// Runs on every frame in which driving is barred, so a pedal held at that moment does not count as
// pressed afterwards. The steering is left alone.
void guiTouchesManager::releasePedals() {
  isGasPadelPressed = false;
  isBrakePressed = false;
  tint(gasPadelImagel.get(), kReleased);
  tint(brakeImage.get(), kReleased);
  setGetMoreGasVisible(false);
}

// The alpha and the input switch together, so that the faded-out button does not catch touches.
void guiTouchesManager::setGetMoreGasVisible(bool visible) {
  if (engine::CanvasGroup* g = getMoreGasImageCanvasGroup.get()) {
    g->alpha = visible ? 1.0f : 0.0f;
    screens::CanvasFade::takeInput(*g, visible);
  }
}

void guiTouchesManager::updateFuelDisplay() {
  GasTank* tank = gasTankComponent.get();
  if (!tank) return;
  const float level = tank->gasTank;
  setGetMoreGasVisible(FillGasTank::isInsideGasStation(device()) || level <= kReserveFuel);
  // The percentage is cut, not rounded: 420 of 840 units shows 50, and 83.9 units, about 9.99 %,
  // shows 9.
  if (gasText) gasText->text = std::to_string(static_cast<int>(level / GasTank::fullGasTankAmount * 100));
  engine::Image* bar = gasBar.get();
  if (!bar) return;
  // Each limit belongs to the lower band: exactly 210 units is yellow and exactly 84 is red.
  if (level > kLowFuel) {
    bar->color = kReleased;
    bar->fillAmount = level / GasTank::fullGasTankAmount;
  } else if (level > kReserveFuel) {
    bar->color = kYellow;
    bar->fillAmount = level / GasTank::fullGasTankAmount;
  } else {
    bar->color = kRed;
    // In the red band the bar no longer shows the level but blinks between 0.1 and 0. This line
    // only lowers a fuller bar, so it does not undo the blink's empty phase.
    if (bar->fillAmount > 0.1f) bar->fillAmount = 0.1f;
    flipAnimationTimer -= device().time().deltaTime();
    if (flipAnimationTimer <= 0) {
      // The fill itself holds the blink's phase, and the timer turns it over about once a second.
      bar->fillAmount = bar->fillAmount > 0 ? 0.0f : 0.1f;
      flipAnimationTimer = 1;
    }
  }
}

void guiTouchesManager::keyboardSteering() {
  engine::Input& input = engine::Input::of(device());
  const bool left = input.getKey(engine::Key::Left), right = input.getKey(engine::Key::Right);
  // Both keys together count as neither, so pressing the second one centres the wheels through the
  // branch below.
  if (left != right) {
    steeringAngle = right ? kFullLock : -kFullLock;
    if (carMove) carMove->steerAngle = steeringAngle;
    keyboardSteering_ = true;
  } else if (keyboardSteering_) {
    // The angle is zeroed once, when the keys are let go. Doing so on each frame without a key
    // would wipe out the steering of a finger on the strip.
    keyboardSteering_ = false;
    steeringAngle = 0;
    if (carMove) carMove->steerAngle = 0;
  }
}

void guiTouchesManager::update() {
  if (!playerSpwaned(device()) || iSThereAWindowOnAfullScreenMode(device())) {
    releasePedals();
    // The car keeps its last gas state until another is written, so without this it would go on
    // accelerating behind the window.
    if (isCarGameObjectSet && carMove) carMove->GAS_STATE = Car_Move::IDLE_GAS_STATE;
    return;
  }
  // With no local driver the car's gas state is not written at all; only this display's own pedals
  // are reset.
  if (!drivingAttachedCar()) {
    releasePedals();
    return;
  }
  Car_Move& car = *carMove;
  engine::Input& input = engine::Input::of(device());
  const bool gas = isGasPadelPressed || input.getKey(engine::Key::Up);
  const bool brake = isBrakePressed || input.getKey(engine::Key::Down);
  keyboardSteering();
  car.GAS_STATE = gasStateFor(car, gas, brake);
  // Idling and braking do not overwrite the memory, so it holds the last direction in which the
  // car was driven.
  if (car.GAS_STATE == Car_Move::FLOORING_IT_STATE || car.GAS_STATE == Car_Move::REVERSE_STATE)
    theLastGasStateWeUsed = car.GAS_STATE;
  updateFuelDisplay();
}

// Gas wins when both pedals are down.
int guiTouchesManager::gasStateFor(const Car_Move& car, bool gas, bool brake) {
  if (gas) return Car_Move::FLOORING_IT_STATE;
  if (!brake) return Car_Move::IDLE_GAS_STATE;
  // One pedal both brakes and reverses. Held from a speed of 20 with the wheel turning forward, it
  // brakes until currentSpeed falls below 1, then reverses; from there the rpm is no longer
  // positive, so it stays in reverse. A car without the FR_wheel goes straight to reverse.
  if (car.FR_wheel && car.FR_wheel->rpm() > 0 && car.currentSpeed >= 1) return Car_Move::BRAKING_STATE;
  return Car_Move::REVERSE_STATE;
}

void guiTouchesManager::fixedUpdate() {
  // The order matters: drivingAttachedCar() has to hold before carMove is dereferenced, here and
  // in the next statement.
  const bool show = playerSpwaned(device()) && !iSThereAWindowOnAfullScreenMode(device()) && drivingAttachedCar() &&
                    carMove->currentSpeed > 0;
  sortOutSpeedDigits(show ? std::to_string(carMove->currentSpeed) : std::string());
}

}  // namespace driving
