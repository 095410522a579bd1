/*
 * Decides what one press of the back key does and runs the question whether to quit. update polls
 * the key and passes it to back, which tries the visible question, then the registered handlers,
 * then the landing scene, and stops at the first that takes it. The handler list belongs to the
 * device and not to the component, so windows can register without this canvas. Showing and hiding
 * only set quitConfirmationVisible; update fades the group towards it.
 */
#include "screens/QuitOnEscapeOrBack.h"

#include <algorithm>

#include <spdlog/spdlog.h>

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
#include "screens/CanvasFade.h"
#include "screens/ClickSound.h"
#include "screens/LandingSceneHolder.h"
#include "screens/UiBuilder.h"
#include "strings/zelvan_strings.h"

namespace screens {

using B = UiBuilder;

QuitOnEscapeOrBack* QuitOnEscapeOrBack::instance(engine::Device& device) {
  return engine::Instance<QuitOnEscapeOrBack>::get(device);
}

// Ids count up from 1 and are not reused after a removal, so 0 never names a handler. The caller
// has to keep the id to take the handler away again.
size_t QuitOnEscapeOrBack::addBackHandler(engine::Device& device, BackHandler handler) {
  auto& h = device.global<Handlers>();
  h.list.emplace_back(h.next, std::move(handler));
  return h.next++;
}

// An id that is not in the list, such as one already removed, changes nothing.
void QuitOnEscapeOrBack::removeBackHandler(engine::Device& device, size_t id) {
  std::erase_if(device.global<Handlers>().list, [id](const auto& entry) { return entry.first == id; });
}

bool QuitOnEscapeOrBack::back(engine::Device& device) {
  QuitOnEscapeOrBack* self = instance(device);
  // The question comes before the windows' handlers, so while it is up the key answers "no" to it
  // and leaves them alone.
  if (self && self->quitConfirmationVisible) {
    self->noQuitGuiEvent();
    return true;
  }
  // A copy: a handler may close its window and take its own handler away.
  const auto handlers = device.global<Handlers>().list;
  for (auto it = handlers.rbegin(); it != handlers.rend(); ++it)
    if (it->second && it->second()) return true;
  // Outside the landing scene, or without the component, the press is reported as not taken.
  if (self && LandingSceneHolder::active(device)) {
    self->showQuitConfirmation();
    return true;
  }
  return false;
}

void QuitOnEscapeOrBack::awake() { engine::Instance<QuitOnEscapeOrBack>::claim(this); }

void QuitOnEscapeOrBack::start() {
  const auto& s = strings::zelvan_strings::of(device());
  B::setText(quitQuestionText, s.quitGameQuestionString);
  B::setText(quitYesText, s.yesString);
  B::setText(quitNoText, s.noString);
}

void QuitOnEscapeOrBack::showQuitConfirmation() {
  ClickSound::play(device());
  quitConfirmationVisible = true;
}

void QuitOnEscapeOrBack::noQuitGuiEvent() {
  ClickSound::play(device());
  quitConfirmationVisible = false;
}

void QuitOnEscapeOrBack::yesQuitGuiEvent() {
  ClickSound::play(device());
  quitConfirmationVisible = false;
  log().info("Quit: the player left the game");
  device().requestQuit();
}

void QuitOnEscapeOrBack::update() {
  // Only the instance that holds the device's place goes on; a second one would handle the same
  // press again.
  if (!engine::Instance<QuitOnEscapeOrBack>::holds(device(), this)) return;
  if (auto* input = device().subsystem<engine::Input>(); input && input->backPressed()) back(device());
  // Called in both states, since the same call fades the question in and out.
  if (engine::CanvasGroup* g = quitConfirmation.get()) CanvasFade::fade(*g, quitConfirmationVisible, device().time().deltaTime());
}

engine::GameObject* QuitOnEscapeOrBack::build(engine::Device& device) {
  engine::GameObject* canvas = device.world().createObject("QuitCanvas");
  canvas->setActive(false);
  canvas->addComponent<engine::RectTransform>();
  canvas->addComponent<engine::Canvas>()->sortOrder = 30;  // above the pop-ups
  auto* quit = canvas->addComponent<QuitOnEscapeOrBack>();
  engine::GameObject* root = B::node(canvas, "quitConfirmation", B::fill());
  quit->quitConfirmation = B::hiddenGroup(root);
  B::panel(root, "Backdrop", B::fill(), B::kBackdrop);
  B::panel(root, "Frame", B::centered({0, 0}, {666, 306}), B::kCardEdge);
  engine::GameObject* card = &B::panel(root, "Card", B::centered({0, 0}, {660, 300}), B::kCard)->gameObject();
  quit->quitQuestionText = B::text(card, "quitQuestionText", "", B::top(-40, 110), 34, true);
  const engine::Ref<QuitOnEscapeOrBack> ref(quit);
  // One variable serves both buttons, so each caption has to be stored before the next button
  // overwrites it. The captions are built empty, and start fills them from the strings.
  engine::Text* caption = nullptr;
  B::button(card, "yesButton", "", B::at({0.5f, 0}, {-150, 36}, {250, 70}), B::kButtonQuiet, &caption)
      ->onClick.addListener([ref] {
        if (auto* q = ref.get()) q->yesQuitGuiEvent();
      });
  quit->quitYesText = caption;
  B::button(card, "noButton", "", B::at({0.5f, 0}, {150, 36}, {250, 70}), B::kButton, &caption)->onClick.addListener([ref] {
    if (auto* q = ref.get()) q->noQuitGuiEvent();
  });
  quit->quitNoText = caption;
  return canvas;
}

}  // namespace screens
