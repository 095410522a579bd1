#pragma once
// Routines: C++20 coroutines that a component starts and that continue on later frames.
//
//   engine::Routine countdown() {
//     co_await engine::Wait::seconds(2);   // scaled time
//     co_await engine::Wait::frame();      // the next frame, after its per-frame updates
//     co_await engine::Wait::fixedStep();  // after the next physics step
//     co_await engine::Wait::until([&] { return ready; });
//     co_await otherRoutine();             // runs it to its end as part of this routine
//   }
//   startRoutine(countdown());
//
// A started routine runs its first step at once. The device resumes waiting routines in a fixed
// place of its frame (see Device::frame). Stopping a routine destroys its coroutine frame (its
// locals are destroyed and it never resumes); a routine stopped while it runs ends at its next
// wait. An error thrown out of a routine is logged and ends that routine only.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Component;
class Device;
class RoutineScheduler;
struct RoutineTask;

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    RoutineTask* task = nullptr;           // the started routine this coroutine runs within
    std::coroutine_handle<> continuation;  // the awaiting routine, for a sub-routine
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };

  Routine() = default;
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = o.h_;
      o.h_ = nullptr;
    }
    return *this;
  }
  ~Routine() { reset(); }

  explicit operator bool() const { return static_cast<bool>(h_); }

  // Awaiting a routine runs it inside the awaiting one and continues when it ends.
  struct SubAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const {
      if (child && child.promise().error) std::rethrow_exception(child.promise().error);
    }
  };
  SubAwaiter operator co_await() && noexcept { return SubAwaiter{h_}; }

 private:
  friend class RoutineScheduler;
  explicit Routine(Handle h) : h_(h) {}
  Handle release() {
    Handle h = h_;
    h_ = nullptr;
    return h;
  }
  void reset() {
    if (h_) h_.destroy();
    h_ = nullptr;
  }
  Handle h_;
};

// Identifies one started routine, for stopping it alone.
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

enum class WaitKind { None, Seconds, RealSeconds, Frame, FixedStep, Until };

struct RoutineTask {
  uint64_t id = 0;
  RoutineScheduler* scheduler = nullptr;
  Component* owner = nullptr;  // may be null for device-owned routines
  Routine::Handle top;         // the started coroutine
  Routine::Handle leaf;        // the innermost coroutine now waiting
  WaitKind wait = WaitKind::None;
  double until = 0;            // Seconds / RealSeconds: the time to resume at
  int64_t afterCount = 0;      // Frame / FixedStep: resume once the count passes this
  std::function<bool()> predicate;
  bool running = false;        // inside resume (or its first step)
  bool stopped = false;        // asked to stop; destroyed when it next returns control
  bool finished = false;       // coroutine destroyed; the slot is removed at the next sweep
};

namespace detail {
template <class Setup>
struct WaitAwaiter {
  Setup setup;
  bool ready = false;
  bool await_ready() const noexcept { return ready; }
  void await_suspend(Routine::Handle h) {
    RoutineTask* task = h.promise().task;
    task->leaf = h;
    setup(*task);
  }
  void await_resume() const noexcept {}
};
template <class Setup>
WaitAwaiter<Setup> makeWait(Setup s, bool ready = false) {
  return WaitAwaiter<Setup>{std::move(s), ready};
}
double schedulerTime(const RoutineTask& t, bool real);
int64_t schedulerFrame(const RoutineTask& t);
int64_t schedulerFixedStep(const RoutineTask& t);
}  // namespace detail

namespace Wait {
// Resumes in the first frame whose (scaled) time reaches now + s; never in the current frame.
inline auto seconds(float s) {
  return detail::makeWait([s](RoutineTask& t) {
    t.wait = WaitKind::Seconds;
    t.until = detail::schedulerTime(t, false) + s;
    t.afterCount = detail::schedulerFrame(t);
  });
}
// The same on unscaled time.
inline auto realSeconds(float s) {
  return detail::makeWait([s](RoutineTask& t) {
    t.wait = WaitKind::RealSeconds;
    t.until = detail::schedulerTime(t, true) + s;
    t.afterCount = detail::schedulerFrame(t);
  });
}
// Resumes in the next frame, after its per-frame updates.
inline auto frame() {
  return detail::makeWait([](RoutineTask& t) {
    t.wait = WaitKind::Frame;
    t.afterCount = detail::schedulerFrame(t);
  });
}
// Resumes after the next physics step.
inline auto fixedStep() {
  return detail::makeWait([](RoutineTask& t) {
    t.wait = WaitKind::FixedStep;
    t.afterCount = detail::schedulerFixedStep(t);
  });
}
// Goes on at once if the condition holds; otherwise tests it once per frame after the updates.
inline auto until(std::function<bool()> condition) {
  bool now = condition();
  return detail::makeWait(
      [c = std::move(condition)](RoutineTask& t) mutable {
        t.wait = WaitKind::Until;
        t.predicate = std::move(c);
      },
      now);
}
inline auto whileTrue(std::function<bool()> condition) {
  return until([c = std::move(condition)] { return !c(); });
}
}  // namespace Wait

// Runs the routines of one device. Frame and step counts come from the device's time.
class RoutineScheduler {
 public:
  explicit RoutineScheduler(Device& device) : device_(device) {}
  ~RoutineScheduler();

  RoutineHandle start(Routine routine, Component* owner);
  void stop(RoutineHandle handle);
  void stopAll(const Component* owner);
  bool isRunning(RoutineHandle handle) const;
  size_t count(const Component* owner) const;
  size_t size() const;

  // Resumes the routines whose frame-phase waits are over (seconds, frames, conditions).
  void resumeFrameWaits();
  // Resumes the routines waiting for the physics step that just ran.
  void resumeFixedWaits();
  // Destroys every routine (device shut-down).
  void clear();

  Device& device() { return device_; }

 private:
  void resume(RoutineTask& task);
  void destroyTask(RoutineTask& task);
  void finishIfDone(RoutineTask& task);
  void sweep();
  bool due(const RoutineTask& task) const;

  Device& device_;
  std::vector<std::unique_ptr<RoutineTask>> tasks_;
  uint64_t nextId_ = 1;
  int depth_ = 0;  // nesting of resume passes; the sweep waits for the outermost
};

}  // namespace engine
