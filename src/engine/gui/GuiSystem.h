#pragma once
// The device's GUI on Dear ImGui: one ImGui context per device, the retained UI (canvases and
// their elements, with pointer events from the device's touches) and the immediate-mode pass
// (every component's onGUI, see GUI). With a window it draws through ImGui's SDL2 and OpenGL 3
// backends on top of the world; headless it runs the same frames on a null backend that draws
// nothing, so handlers and onGUI code run in tests and bots. Texts are shaped and drawn by the
// font library (FontLibrary) that the world's 3-D text uses too; ImGui's own font atlas (DejaVu
// Sans with katakana from Droid Sans Fallback) serves only the text being typed in a field.
//
// Every frame records the controls a player could press (retained buttons and input fields, and
// immediate-mode buttons, toggles, fields and sliders) with their labels and screen rectangles, so
// a test or a bot finds one by its label and touches its centre through Input, the player's path.
//
// ImGui keeps its current context in one process-wide pointer: the GUI frames of several devices
// may share a thread (each frame switches to its own context) but must not run at the same time.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Device.h"
#include "engine/core/Object.h"
#include "engine/gui/EventSystem.h"
#include "engine/gui/Rect.h"
#include "engine/render/Texture.h"

struct ImGuiContext;
struct ImFont;
struct ImFontAtlas;

namespace engine {

class Graphic;
class GuiSkin;
class RenderSystem;
class UiPainter;
class Input;

struct GuiControl {
  enum class Kind { Button, Toggle, TextField, Slider, InputField };
  Kind kind = Kind::Button;
  std::string id;     ///< the object's path for retained controls, "gui#N" (call order) otherwise
  std::string label;  ///< the text a player reads on it
  Rect screenRect;    ///< pixels from the top left
  Vec2 touchPoint{0, 0};  ///< its centre in touch coordinates (from the bottom left)
  bool interactable = true;
};

class GuiSystem : public Subsystem {
 public:
  explicit GuiSystem(Device& device);
  ~GuiSystem() override;

  // The device's GUI; added on first use, with the device's Input and RenderSystem before it.
  static GuiSystem& of(Device& device);
  // The GUI whose frame runs now (null outside a GUI frame).
  static GuiSystem* current();

  Device& device() const { return device_; }
  ImGuiContext* context() const { return context_; }
  bool drawing() const;  ///< has a window to draw into

  // Controls recorded in the last GUI frame, in drawing order.
  const std::vector<GuiControl>& controls() const { return controls_; }
  // The last control with this label (or id) that takes touches now, or null.
  const GuiControl* findControl(std::string_view labelOrId) const;
  // Touches the centre of that control and lifts the finger a frame later, through Input (the
  // player's path); false when no such control takes touches now.
  bool tapControl(std::string_view labelOrId, int fingerId = 1);
  // Whether the touch with this finger began on a retained UI element that takes touches.
  bool isPointerOverUi(int fingerId) const;

  float dragThreshold = 10;  ///< pixels a touch moves before it drags

  // State of the immediate-mode pass (reset every frame).
  Color immediateColor{1, 1, 1, 1};
  bool immediateEnabled = true;

  GuiSkin& skin() { return *skin_; }
  void setSkin(std::shared_ptr<GuiSkin> skin);

  ImFont* font(bool bold) const;  ///< ImGui's font for fields being typed in

  bool runsGuiPass() const override { return true; }
  void render(Device&) override;
  void shutdown(Device&) override;

  // Used by the immediate-mode calls during the pass.
  UiPainter& painter();
  void record(GuiControl control);
  int nextControlNumber() { return controlNumber_++; }
  Vec2 origin() const;  ///< offset of the innermost scroll view (pixels)
  void pushOrigin(Vec2 offset, const Rect& clip);
  void popOrigin();

 private:
  struct Entry;
  struct FingerState;
  void buildFonts(ImFontAtlas& atlas);
  void feedInput();
  void retainedPass();
  std::vector<Entry> collectEntries(bool recordControls);
  void dispatch(const std::vector<Entry>& entries);
  void drawRetained(const std::vector<Entry>& entries);
  void immediatePass();
  void closeBackends();

  Device& device_;
  Input& input_;
  RenderSystem& render_;
  ImGuiContext* context_ = nullptr;
  bool sdlBackend_ = false, glBackend_ = false;
  ImFont* regular_ = nullptr;
  ImFont* bold_ = nullptr;
  std::shared_ptr<GuiSkin> skin_;
  std::unique_ptr<UiPainter> painter_;
  std::vector<GuiControl> controls_, frameControls_;
  std::vector<FingerState> fingers_;
  std::vector<std::pair<Vec2, Rect>> origins_;
  int controlNumber_ = 0;
  size_t shutdownListener_ = 0;
  size_t eventListener_ = 0;
};

// Registers the UI component types (Canvas, CanvasGroup, RectTransform, Image, Text, Button,
// ScrollRect, InputField, EventTrigger) for content descriptions.
void registerGuiComponents();

}  // namespace engine
