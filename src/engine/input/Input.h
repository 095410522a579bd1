#pragma once
// Touches, the back key and the keyboard of one device.
//
// Screen coordinates of touches are pixels with the origin at the bottom left of the screen and y
// growing upwards (the same space as Camera::worldToScreenPoint). Each frame the device's Input
// turns the raw events that arrived since the last frame (from SDL, or injected by a test or a
// bot) into the frame's touches: a finger that goes down reads Began, one that moved Moved, one
// that is held still Stationary, and one that lifted Ended (or Cancelled) for exactly one frame.
// The mouse acts as one touch (finger id kMouseFinger). Each touch carries its own time delta:
// the seconds since that touch last changed position.
//
// SDL has one event queue per process: of several devices in one process, only one should have a
// window (tests make many headless devices, which never read it).
//
// Only one change per finger is taken into one frame: a tap injected as down and up at once reads
// Began in one frame and Ended in the next, as a real finger would.
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Device.h"
#include "engine/core/Math.h"

union SDL_Event;

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
  int fingerId = 0;
  Vec2 position{0, 0};       ///< screen pixels, origin bottom left
  Vec2 deltaPosition{0, 0};  ///< change since the last frame (pixels)
  float deltaTime = 0;       ///< seconds since this touch last changed position
  TouchPhase phase = TouchPhase::Began;
  int tapCount = 1;
};

// Keys the engine reads. Escape is also the phone's back key; either Alt reads LeftAlt.
enum class Key {
  Escape, Return, Backspace, Delete, Tab, Space, Left, Right, Up, Down, Home, End,
  A, C, D, S, V, W, X, Y, Z, LeftShift, LeftControl, LeftAlt, F11, Count
};

class Input : public Subsystem {
 public:
  static constexpr int kMouseFinger = 0;

  explicit Input(Device& device);
  ~Input() override;

  // The device's input; added to the device on first use (and pumping SDL events when the device
  // has a window).
  static Input& of(Device& device);

  // This frame's touches, in the order their fingers went down.
  int touchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& getTouch(int index) const { return touches_.at(static_cast<size_t>(index)); }
  const std::vector<Touch>& touches() const { return touches_; }
  const Touch* findTouch(int fingerId) const;

  bool getKey(Key key) const { return keys_[idx(key)]; }
  bool getKeyDown(Key key) const { return down_[idx(key)]; }
  bool getKeyUp(Key key) const { return up_[idx(key)]; }
  // The back key (Escape) went down in this frame.
  bool backPressed() const { return getKeyDown(Key::Escape); }
  // Called in the frame the back key goes down (before the frame's updates).
  size_t addBackListener(std::function<void()> listener);
  void removeBackListener(size_t id);
  // Text typed in this frame (UTF-8), for the focused text field.
  const std::string& textInput() const { return text_; }

  // Injection: the same paths a player's fingers and keys take. Each call is taken at the start
  // of a later frame.
  void touchDown(int fingerId, Vec2 position);
  void touchMove(int fingerId, Vec2 position);
  void touchUp(int fingerId);
  void touchCancel(int fingerId);
  // Down now, up one frame later.
  void tap(Vec2 position, int fingerId = 1);
  void keyDown(Key key);
  void keyUp(Key key);
  void pressKey(Key key);  ///< down now, up one frame later
  void typeText(const std::string& utf8);

  // Screen pixels with the origin at the top left (the GUI's space) to touch space and back.
  float screenHeight() const;
  Vec2 fromTopLeft(Vec2 p) const { return {p.x, screenHeight() - p.y}; }
  Vec2 toTopLeft(Vec2 p) const { return {p.x, screenHeight() - p.y}; }

  // Other engine pieces that want the raw SDL events (the GUI backend) listen here.
  size_t addEventListener(std::function<void(const SDL_Event&)> listener);
  void removeEventListener(size_t id);
  // Feeds one SDL event (the pump does this; tests of the SDL mapping may too).
  void handleSdlEvent(const SDL_Event& event);

  void beginFrame(Device&) override;
  void shutdown(Device&) override;

 private:
  enum class RawKind { Down, Move, Up, Cancel, KeyDown, KeyUp, Text };
  struct Raw {
    RawKind kind;
    int finger = 0;
    Vec2 position{0, 0};
    Key key = Key::Escape;
    std::string text;
  };
  struct Finger {
    int id;
    Vec2 position, lastPosition;
    double changedAt;  // time of the last position change (s)
    TouchPhase phase;
    bool changedThisFrame;
  };
  static size_t idx(Key k) { return static_cast<size_t>(k); }
  void pumpSdl();
  void apply(const Raw& raw, double now);

  Device& device_;
  bool sdlEvents_ = false;
  std::deque<Raw> pending_;
  std::vector<Finger> fingers_;
  std::vector<Touch> touches_;
  std::array<bool, static_cast<size_t>(Key::Count)> keys_{}, down_{}, up_{};
  std::array<bool, static_cast<size_t>(Key::Count)> keyChanged_{};
  std::string text_;
  std::vector<std::pair<size_t, std::function<void()>>> backListeners_;
  std::vector<std::pair<size_t, std::function<void(const SDL_Event&)>>> eventListeners_;
  size_t nextId_ = 1;
  bool mouseDown_ = false;
};

}  // namespace engine
