#pragma once
// The back key (Escape on a desktop, the phone's back key). It goes first to the open windows,
// each of which adds a back handler that steps back or closes when its window is open (the
// newest handler is asked first; one answering true took the key); with no window taking it, the
// landing menu asks whether to quit (the quit confirmation), and the back key again, or its "no",
// puts the question away. Its "yes" quits.
//
// The confirmation is a pop-up on a canvas of its own above every other (build()).
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class CanvasGroup;
class Device;
class GameObject;
class Text;
}  // namespace engine

namespace screens {

class QuitOnEscapeOrBack : public engine::Component {
  ENGINE_COMPONENT(QuitOnEscapeOrBack)
 public:
  engine::Ref<engine::CanvasGroup> quitConfirmation;  ///< the pop-up's group
  engine::Ref<engine::Text> quitQuestionText, quitYesText, quitNoText;
  bool quitConfirmationVisible = false;

  // A window's back step: answers whether it took the key. Kept per device; the id removes it.
  using BackHandler = std::function<bool()>;
  static size_t addBackHandler(engine::Device& device, BackHandler handler);
  static void removeBackHandler(engine::Device& device, size_t id);
  // What the back key does now: a window's step, the question shown or put away; false when
  // nothing took it.
  static bool back(engine::Device& device);

  static QuitOnEscapeOrBack* instance(engine::Device& device);
  // The confirmation's canvas with this component, inactive, as a root of the device's world.
  static engine::GameObject* build(engine::Device& device);

  void showQuitConfirmation();
  void yesQuitGuiEvent();  ///< quits the game
  void noQuitGuiEvent();   ///< puts the question away

  void awake() override;
  void start() override;
  void update() override;

 private:
  struct Handlers {
    std::vector<std::pair<size_t, BackHandler>> list;
    size_t next = 1;
  };
};

}  // namespace screens
