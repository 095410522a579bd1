#pragma once
// The driving controls of the play screen, one per scene (on the driver's dashboard): the gas and
// brake pedals, the steering strip with its finger marker, the flip and hazard buttons, the
// get-more-gas button, the three-digit speedometer and the fuel gauge. While the local player
// drives the attached car it writes that car's pedal state every frame and its steer angle on
// every steering touch. On a desktop the mouse acts as a finger, and the arrow keys stand in for
// the pedals (up, down) and full lock on the strip (left, right).
//
// Content: { "type": "guiTouchesManager", "steeringAreaRect": "Dashboard/Steering", ... } with
// paths to the dashboard's parts (see configure()).
#include <array>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/gui/EventSystem.h"

namespace engine {
class Button;
class Canvas;
class CanvasGroup;
class GameObject;
class Image;
class RectTransform;
class Text;
}  // namespace engine

namespace driving {

class Car_Move;
class CarLightManager;
class GasTank;

class guiTouchesManager : public engine::Component {
  ENGINE_COMPONENT(guiTouchesManager)
 public:
  engine::Ref<engine::RectTransform> steeringAreaRect;
  engine::Ref<engine::Canvas> theCanvas;
  float steeringAngle = 0;  ///< degrees, -35..35
  engine::Ref<engine::RectTransform> fingerPositionGameobject;
  bool isCarGameObjectSet = false;
  engine::Ref<Car_Move> carMove;
  engine::Ref<CarLightManager> carLightManagaerComponent;
  engine::Ref<GasTank> gasTankComponent;
  float horizontalRectCenterPoint = 0;   ///< screen x of the strip's centre (pixels)
  float rectangleWidthDividedByTwo = 1;  ///< half the strip's width (pixels)
  engine::Vec2 fingerImageOriginalPosition{0, 0};
  engine::Ref<engine::Image> gasPadelImagel, brakeImage;
  std::array<engine::Ref<engine::Text>, 3> carSpeedDigitsText, carSpeedDummyDigitsText;  ///< hundreds..units
  engine::Ref<engine::CanvasGroup> getMoreGasImageCanvasGroup;
  engine::Ref<engine::Button> getMoreGasButton;
  engine::Ref<engine::Image> gasBar;
  engine::Ref<engine::Text> gasText;
  bool isBrakePressed = false, isGasPadelPressed = false;
  float flipAnimationTimer = 1;  ///< s, blink of the reserve gauge
  int theLastGasStateWeUsed = 1;

  static constexpr float kFullLock = 35;  ///< degrees at the strip's edges

  // The pedal state the pedals ask of `car`: gas wins; the brake brakes a car rolling forward and
  // reverses a stopped or backing one; neither is idle.
  static int gasStateFor(const Car_Move& car, bool gas, bool brake);

  // The seats give the controls the car the local player now drives.
  void setCarGameObject(engine::GameObject* car);

  void pointerDownOnGasPadelImageGuiEvent();
  void pointerUpOnGasPadelImageGuiEvent();
  void pointerDownOnBrakeImageGuiEvent();
  void pointerUpOnBrakeImageGuiEvent();
  void pointerDownSteerGuiEventHandler(const engine::PointerEventData& event);
  void onDragSteeringGuiEventHandler(const engine::PointerEventData& event);
  void pointerUpSteerTouchesGuiEventHandler();
  void handleSteerAngleCalculations(const engine::PointerEventData& event);
  void flipCarGuiEvent();
  void flashLightSwitchGuiEvent();
  void getMoreGasGuiEvent();
  void sortOutSpeedDigits(const std::string& text);

  // The scene's controls, or null.
  static guiTouchesManager* instance(engine::Device& device);

  void awake() override;
  void update() override;
  void fixedUpdate() override;
  // Settings, each a path: "steeringAreaRect", "theCanvas", "fingerPositionGameobject",
  // "gasPadelImagel", "brakeImage", "carSpeedDigitsText" and "carSpeedDummyDigitsText" (three
  // paths each, hundreds first), "getMoreGasImageCanvasGroup", "getMoreGasButton", "gasBar",
  // "gasText", "flipButton", "flashLightButton".
  void configure(const nlohmann::json& settings) override;

 // The local player drives the car the controls are attached to.
  bool drivingAttachedCar() const;

 private:
  void releasePedals();
  void setGetMoreGasVisible(bool visible);
  void updateFuelDisplay();
  void keyboardSteering();
  struct Paths {
    std::string strip, canvas, finger, gas, brake, digits[3], dummies[3], gasGroup, gasButton, gasBar, gasText,
        flip, flash;
  } paths_;
  bool keyboardSteering_ = false;
};

}  // namespace driving
