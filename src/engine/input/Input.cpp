/*
 * Queues raw finger, key and text changes and turns them into one consistent state per frame. SDL
 * events and injected calls end in the same queue, pending_, and nothing they report is visible
 * until beginFrame() drains it. That call first clears the one-frame state, then polls SDL,
 * applies what the frame may take, rebuilds touches_ from fingers_ and last of all runs the back
 * listeners. Changes that must wait stay queued in their order.
 */
#include "engine/input/Input.h"

#include <algorithm>

#include <SDL.h>
#include <spdlog/spdlog.h>

namespace engine {

namespace {

// SDL touch fingers get ids from 1 up, so they never meet the mouse's finger 0.
int fingerFromSdl(SDL_FingerID id) { return static_cast<int>(id & 0x3fffffff) + 1; }

// Folds several physical keys into one Key, such as both Shift keys or keypad Enter and Return. On
// false, out is left unset and must not be read.
bool keyFromSdl(SDL_Scancode code, Key& out) {
  switch (code) {
    case SDL_SCANCODE_ESCAPE: out = Key::Escape; return true;
    case SDL_SCANCODE_AC_BACK: out = Key::Escape; return true;
    case SDL_SCANCODE_RETURN: out = Key::Return; return true;
    case SDL_SCANCODE_KP_ENTER: out = Key::Return; return true;
    case SDL_SCANCODE_BACKSPACE: out = Key::Backspace; return true;
    case SDL_SCANCODE_DELETE: out = Key::Delete; return true;
    case SDL_SCANCODE_TAB: out = Key::Tab; return true;
    case SDL_SCANCODE_SPACE: out = Key::Space; return true;
    case SDL_SCANCODE_LEFT: out = Key::Left; return true;
    case SDL_SCANCODE_RIGHT: out = Key::Right; return true;
    case SDL_SCANCODE_UP: out = Key::Up; return true;
    case SDL_SCANCODE_DOWN: out = Key::Down; return true;
    case SDL_SCANCODE_HOME: out = Key::Home; return true;
    case SDL_SCANCODE_END: out = Key::End; return true;
    case SDL_SCANCODE_A: out = Key::A; return true;
    case SDL_SCANCODE_C: out = Key::C; return true;
    case SDL_SCANCODE_D: out = Key::D; return true;
    case SDL_SCANCODE_S: out = Key::S; return true;
    case SDL_SCANCODE_V: out = Key::V; return true;
    case SDL_SCANCODE_W: out = Key::W; return true;
    case SDL_SCANCODE_X: out = Key::X; return true;
    case SDL_SCANCODE_Y: out = Key::Y; return true;
    case SDL_SCANCODE_Z: out = Key::Z; return true;
    case SDL_SCANCODE_LSHIFT: out = Key::LeftShift; return true;
    case SDL_SCANCODE_RSHIFT: out = Key::LeftShift; return true;
    case SDL_SCANCODE_LCTRL: out = Key::LeftControl; return true;
    case SDL_SCANCODE_RCTRL: out = Key::LeftControl; return true;
    case SDL_SCANCODE_LALT: out = Key::LeftAlt; return true;
    case SDL_SCANCODE_RALT: out = Key::LeftAlt; return true;
    case SDL_SCANCODE_F11: out = Key::F11; return true;
    default: return false;
  }
}

}  // namespace

Input::Input(Device& device) : device_(device) {}
Input::~Input() = default;

Input& Input::of(Device& device) {
  if (auto* input = device.subsystem<Input>()) return *input;
  return device.addSubsystem(std::make_unique<Input>(device));
}

// The pointer leads into touches_, which beginFrame() rebuilds, so it must not be kept past the
// frame. Null when the finger has no touch in this frame.
const Touch* Input::findTouch(int fingerId) const {
  for (const auto& t : touches_)
    if (t.fingerId == fingerId) return &t;
  return nullptr;
}

// Both kinds of listener draw ids from the one counter, which starts at 1, so 0 can serve a caller
// as "none".
size_t Input::addBackListener(std::function<void()> listener) {
  backListeners_.emplace_back(nextId_, std::move(listener));
  return nextId_++;
}

void Input::removeBackListener(size_t id) {
  std::erase_if(backListeners_, [id](const auto& l) { return l.first == id; });
}

size_t Input::addEventListener(std::function<void(const SDL_Event&)> listener) {
  eventListeners_.emplace_back(nextId_, std::move(listener));
  return nextId_++;
}

void Input::removeEventListener(size_t id) {
  std::erase_if(eventListeners_, [id](const auto& l) { return l.first == id; });
}

void Input::touchDown(int fingerId, Vec2 position) { pending_.push_back({RawKind::Down, fingerId, position}); }
void Input::touchMove(int fingerId, Vec2 position) { pending_.push_back({RawKind::Move, fingerId, position}); }
void Input::touchUp(int fingerId) { pending_.push_back({RawKind::Up, fingerId}); }
void Input::touchCancel(int fingerId) { pending_.push_back({RawKind::Cancel, fingerId}); }
void Input::tap(Vec2 position, int fingerId) {
  touchDown(fingerId, position);
  touchUp(fingerId);
}
void Input::keyDown(Key key) { pending_.push_back({RawKind::KeyDown, 0, {}, key}); }
void Input::keyUp(Key key) { pending_.push_back({RawKind::KeyUp, 0, {}, key}); }
void Input::pressKey(Key key) {
  keyDown(key);
  keyUp(key);
}
// The key here only fills the slot before the text; it is not read for a Text entry.
void Input::typeText(const std::string& utf8) { pending_.push_back({RawKind::Text, 0, {}, Key::Escape, utf8}); }

float Input::screenHeight() const { return static_cast<float>(device_.screen().height); }

void Input::handleSdlEvent(const SDL_Event& e) {
  const float h = screenHeight();
  const float w = static_cast<float>(device_.screen().width);
  switch (e.type) {
    case SDL_QUIT:
      device_.requestQuit();
      break;
    case SDL_MOUSEBUTTONDOWN:
      // SDL also reports touches as mouse events under SDL_TOUCH_MOUSEID; taking those would count
      // one finger twice.
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
        mouseDown_ = true;
        touchDown(kMouseFinger, {static_cast<float>(e.button.x), h - static_cast<float>(e.button.y)});
      }
      break;
    case SDL_MOUSEMOTION:
      if (mouseDown_ && e.motion.which != SDL_TOUCH_MOUSEID)
        touchMove(kMouseFinger, {static_cast<float>(e.motion.x), h - static_cast<float>(e.motion.y)});
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && mouseDown_ && e.button.which != SDL_TOUCH_MOUSEID) {
        mouseDown_ = false;
        touchUp(kMouseFinger);
      }
      break;
    case SDL_FINGERDOWN:
      // SDL gives finger positions as fractions from the top left. On a 1920 by 1080 screen (0.25,
      // 0.1) becomes (480, 972).
      touchDown(fingerFromSdl(e.tfinger.fingerId), {e.tfinger.x * w, h - e.tfinger.y * h});
      break;
    case SDL_FINGERMOTION:
      touchMove(fingerFromSdl(e.tfinger.fingerId), {e.tfinger.x * w, h - e.tfinger.y * h});
      break;
    case SDL_FINGERUP:
      touchUp(fingerFromSdl(e.tfinger.fingerId));
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      Key key;
      // Auto-repeat is dropped, so a held key counts as one press. The lookup must succeed before
      // key is used, as it starts uninitialised.
      if (e.key.repeat == 0 && keyFromSdl(e.key.keysym.scancode, key))
        e.type == SDL_KEYDOWN ? keyDown(key) : keyUp(key);
      break;
    }
    case SDL_TEXTINPUT:
      typeText(e.text.text);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        ScreenSize s = device_.screen();
        s.width = e.window.data1;
        s.height = e.window.data2;
        device_.setScreen(s);
      }
      break;
    default:
      break;
  }
  // Listeners get each event, including those ignored above. The loop walks the live vector, so a
  // listener must not add or remove event listeners while it runs.
  for (auto& [id, listener] : eventListeners_) listener(e);
}

void Input::pumpSdl() {
  // Only a device with a window reads SDL's queue; a headless device never calls into SDL.
  if (device_.headless() || !SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) handleSdlEvent(e);
}

void Input::apply(const Raw& raw, double now) {
  auto finger = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == raw.finger; });
  switch (raw.kind) {
    case RawKind::Down:
      if (finger != fingers_.end()) fingers_.erase(finger);  // a lost up: start over
      // A new finger goes to the back, which keeps fingers_ in the order the fingers went down.
      // Being marked as changed, it makes an up queued in the same frame wait.
      fingers_.push_back({raw.finger, raw.position, raw.position, now, TouchPhase::Began, true});
      break;
    case RawKind::Move:
      if (finger == fingers_.end() || finger->phase == TouchPhase::Ended || finger->phase == TouchPhase::Cancelled)
        break;
      // A move to the same place changes nothing, so the finger still reads Stationary.
      if (finger->position != raw.position) {
        finger->position = raw.position;
        if (finger->phase != TouchPhase::Began) finger->phase = TouchPhase::Moved;
        finger->changedThisFrame = true;
      }
      break;
    case RawKind::Up:
    case RawKind::Cancel:
      if (finger == fingers_.end()) break;
      finger->phase = raw.kind == RawKind::Up ? TouchPhase::Ended : TouchPhase::Cancelled;
      finger->changedThisFrame = true;
      break;
    case RawKind::KeyDown:
      // Only the step from released to held counts as a press; a second down without an up between
      // them does not set down_ again.
      if (!keys_[idx(raw.key)]) down_[idx(raw.key)] = true;
      keys_[idx(raw.key)] = true;
      keyChanged_[idx(raw.key)] = true;
      break;
    case RawKind::KeyUp:
      if (keys_[idx(raw.key)]) up_[idx(raw.key)] = true;
      keys_[idx(raw.key)] = false;
      keyChanged_[idx(raw.key)] = true;
      break;
    case RawKind::Text:
      text_ += raw.text;
      break;
  }
}

void Input::beginFrame(Device&) {
  const double now = device_.time().realtimeSinceStartup();
  // Fingers that ended last frame are gone; the others start the frame unchanged.
  std::erase_if(fingers_, [](const Finger& f) { return f.phase == TouchPhase::Ended || f.phase == TouchPhase::Cancelled; });
  // lastPosition is fixed here, before any move is applied, so that the frame's delta covers all
  // its moves together.
  for (auto& f : fingers_) {
    f.lastPosition = f.position;
    f.phase = TouchPhase::Stationary;
    f.changedThisFrame = false;
  }
  down_.fill(false);
  up_.fill(false);
  keyChanged_.fill(false);
  text_.clear();

  // Polled before the queue is drained, so events that have already arrived can count in this
  // frame.
  pumpSdl();

  // Take events in order, one change per finger or key per frame; the rest wait for the next.
  std::deque<Raw> later;
  // Once one change of a finger or key waits, its later ones wait too, or they would overtake it.
  // Down, up, down queued together for one finger takes three frames: Began, Ended, Began.
  std::vector<int> blockedFingers;
  std::vector<Key> blockedKeys;
  while (!pending_.empty()) {
    Raw raw = std::move(pending_.front());
    pending_.pop_front();
    const bool isKey = raw.kind == RawKind::KeyDown || raw.kind == RawKind::KeyUp;
    const bool isTouch = !isKey && raw.kind != RawKind::Text;
    bool blocked = false;
    if (isTouch) {
      blocked = std::find(blockedFingers.begin(), blockedFingers.end(), raw.finger) != blockedFingers.end();
      // Moves are exempt, so several join into one: moves to x 10 and x 25 followed by an up give
      // a single Moved at 25, and Ended one frame later.
      if (!blocked)
        for (const auto& f : fingers_)
          if (f.id == raw.finger && f.changedThisFrame && raw.kind != RawKind::Move) blocked = true;
      // A move after the finger went down in this frame waits too, so Began keeps its position.
      if (!blocked && raw.kind == RawKind::Move)
        for (const auto& f : fingers_)
          if (f.id == raw.finger && f.phase == TouchPhase::Began) blocked = true;
      if (blocked) blockedFingers.push_back(raw.finger);
    } else if (isKey) {
      blocked = keyChanged_[idx(raw.key)] ||
                std::find(blockedKeys.begin(), blockedKeys.end(), raw.key) != blockedKeys.end();
      if (blocked) blockedKeys.push_back(raw.key);
    }
    // Text is never held back, so it can be taken ahead of a key change that was queued before it
    // but has to wait.
    if (blocked) later.push_back(std::move(raw));
    else apply(raw, now);
  }
  pending_ = std::move(later);

  touches_.clear();
  for (auto& f : fingers_) {
    Touch t;
    t.fingerId = f.id;
    t.position = f.position;
    t.phase = f.phase;
    if (f.phase == TouchPhase::Began) {
      t.deltaPosition = {0, 0};
      t.deltaTime = 0;
    } else {
      t.deltaPosition = f.position - f.lastPosition;
      // A finger down at 1.0 s and held until it moves at 1.3 s reports 0.3 s for that move; while
      // it rests the value grows from frame to frame. An up waits for a frame without movement, so
      // an Ended touch has a zero deltaPosition and its speed must come from earlier frames.
      if (f.position != f.lastPosition) {
        t.deltaTime = static_cast<float>(now - f.changedAt);
        f.changedAt = now;
      } else {
        t.deltaTime = static_cast<float>(now - f.changedAt);
      }
    }
    touches_.push_back(t);
  }

  if (backPressed()) {
    // Runs on a copy, so a listener may add or remove back listeners; one removed during the loop
    // is still called for this press. Input injected from here waits for the next frame, as the
    // queue has been drained.
    auto listeners = backListeners_;
    for (auto& [id, listener] : listeners) {
      try {
        listener();
      } catch (const std::exception& e) {
        device_.log().error("back key listener failed: {}", e.what());
      }
    }
  }
}

void Input::shutdown(Device&) {
  eventListeners_.clear();
  backListeners_.clear();
  pending_.clear();
  fingers_.clear();
  touches_.clear();
}

}  // namespace engine
