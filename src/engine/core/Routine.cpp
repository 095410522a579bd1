/*
 * Drives started coroutines step by step on the device's time, frame and fixed-step counts. Each
 * task keeps the started coroutine (top) and the innermost one (leaf): a wait suspends leaf and
 * records in the task what it waits for, and a later pass that finds it due resumes leaf directly.
 * Finished tasks keep their slots in tasks_ until no pass is running, so indices and references
 * held by the passes stay valid.
 */
#include "engine/core/Routine.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "engine/core/Component.h"
#include "engine/core/Device.h"

namespace engine {

// Runs when a coroutine reaches its end. A sub-routine hands control straight to its awaiter; the
// started one gives it back to resume(), still suspended, so finishIfDone can read its error
// before destroying it.
std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
  auto& p = h.promise();
  if (p.continuation) {
    // Back in the awaiting routine: it is the innermost one again.
    if (p.task) p.task->leaf = Handle::from_address(p.continuation.address());
    return p.continuation;
  }
  return std::noop_coroutine();
}

// The child was created suspended, so returning its handle starts it now. It joins the parent's
// task, so a wait inside it suspends the whole task and is resumed through leaf.
std::coroutine_handle<> Routine::SubAwaiter::await_suspend(Handle parent) noexcept {
  RoutineTask* task = parent.promise().task;
  child.promise().task = task;
  child.promise().continuation = parent;
  if (task) task->leaf = child;
  return child;
}

namespace detail {
double schedulerTime(const RoutineTask& t, bool real) {
  const Time& time = t.scheduler->device().time();
  return real ? time.unscaledTime() : time.timeExact();
}
int64_t schedulerFrame(const RoutineTask& t) { return t.scheduler->device().time().frameCount(); }
int64_t schedulerFixedStep(const RoutineTask& t) { return t.scheduler->device().time().fixedStepCount(); }
}  // namespace detail

RoutineScheduler::~RoutineScheduler() { clear(); }

RoutineHandle RoutineScheduler::start(Routine routine, Component* owner) {
  if (!routine) return {};
  auto task = std::make_unique<RoutineTask>();
  task->id = nextId_++;
  task->scheduler = this;
  task->owner = owner;
  task->top = routine.release();
  task->leaf = task->top;
  task->top.promise().task = task.get();
  RoutineTask& ref = *task;
  // Stored before the first step, so a stopAll called from that step reaches it. Tasks are held by
  // pointer, so ref survives the vector growing when the step starts other routines.
  tasks_.push_back(std::move(task));
  // Taken now, as the sweep below frees the task if its first step ends it.
  RoutineHandle handle{ref.id};
  // The first step runs now.
  ++depth_;
  resume(ref);
  --depth_;
  if (depth_ == 0) sweep();
  return handle;
}

void RoutineScheduler::resume(RoutineTask& task) {
  task.wait = WaitKind::None;
  task.predicate = nullptr;
  task.running = true;
  task.leaf.resume();
  task.running = false;
  finishIfDone(task);
}

void RoutineScheduler::finishIfDone(RoutineTask& task) {
  if (task.finished) return;
  if (task.top.done()) {
    if (auto error = task.top.promise().error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        device_.log().error("Routine of {} ended with an error: {}",
                            task.owner ? task.owner->typeName() : "device", e.what());
      } catch (...) {
        device_.log().error("Routine of {} ended with an unknown error",
                            task.owner ? task.owner->typeName() : "device");
      }
    }
    destroyTask(task);
  } else if (task.stopped) {
    destroyTask(task);
  }
}

void RoutineScheduler::destroyTask(RoutineTask& task) {
  if (task.finished) return;
  // Set before destroy(), because destructors of the coroutine's locals may call stop or stopAll
  // and must find this task finished.
  task.finished = true;
  task.predicate = nullptr;
  if (task.top) task.top.destroy();
  task.top = nullptr;
  task.leaf = nullptr;
}

void RoutineScheduler::stop(RoutineHandle handle) {
  for (auto& t : tasks_) {
    if (t->id == handle.id && !t->finished) {
      // A coroutine may be destroyed only while suspended, so one inside its own step is just
      // marked, and finishIfDone destroys it when the step returns.
      if (t->running) t->stopped = true;
      else destroyTask(*t);
    }
  }
}

void RoutineScheduler::stopAll(const Component* owner) {
  for (auto& t : tasks_) {
    if (t->owner == owner && !t->finished) {
      if (t->running) t->stopped = true;
      else destroyTask(*t);
    }
  }
}

bool RoutineScheduler::isRunning(RoutineHandle handle) const {
  for (const auto& t : tasks_)
    if (t->id == handle.id) return !t->finished && !t->stopped;
  return false;
}

size_t RoutineScheduler::count(const Component* owner) const {
  return std::count_if(tasks_.begin(), tasks_.end(),
                       [&](const auto& t) { return t->owner == owner && !t->finished && !t->stopped; });
}

size_t RoutineScheduler::size() const {
  // Unlike count, this includes routines marked stopped whose step has not returned.
  return std::count_if(tasks_.begin(), tasks_.end(), [](const auto& t) { return !t->finished; });
}

bool RoutineScheduler::due(const RoutineTask& t) const {
  const Time& time = device_.time();
  switch (t.wait) {
    case WaitKind::Seconds:
      // For example, seconds(2) at time 5 in frame 300 sets until to 7 and afterCount to 300: it
      // is due in the first frame after 300 whose time is at least 7. The frame test keeps
      // seconds(0) from ending in its own frame.
      return time.frameCount() > t.afterCount && time.timeExact() >= t.until;
    case WaitKind::RealSeconds:
      return time.frameCount() > t.afterCount && time.unscaledTime() >= t.until;
    case WaitKind::Frame:
      return time.frameCount() > t.afterCount;
    case WaitKind::Until:
      return t.predicate && t.predicate();
    case WaitKind::FixedStep:
    case WaitKind::None:
      return false;
  }
  return false;
}

void RoutineScheduler::resumeFrameWaits() {
  ++depth_;
  // Routines started during this pass ran their first step already; they wait for later passes.
  const size_t n = tasks_.size();
  // Indexed because a resumed routine may start others and make tasks_ reallocate.
  for (size_t i = 0; i < n; ++i) {
    RoutineTask& t = *tasks_[i];
    if (t.finished || t.running || t.wait == WaitKind::FixedStep) continue;
    bool ready = false;
    try {
      ready = due(t);
    } catch (const std::exception& e) {
      // ready stays false, so the routine keeps waiting and its condition is tested again in the
      // next pass.
      device_.log().error("Routine wait condition failed: {}", e.what());
    }
    if (ready && !t.finished) resume(t);
  }
  --depth_;
  if (depth_ == 0) sweep();
}

void RoutineScheduler::resumeFixedWaits() {
  ++depth_;
  const size_t n = tasks_.size();
  const int64_t step = device_.time().fixedStepCount();
  for (size_t i = 0; i < n; ++i) {
    RoutineTask& t = *tasks_[i];
    if (t.finished || t.running || t.wait != WaitKind::FixedStep) continue;
    // A wait begun at step count 40 goes on once the count is 41 or more.
    if (step > t.afterCount) resume(t);
  }
  --depth_;
  if (depth_ == 0) sweep();
}

void RoutineScheduler::sweep() {
  tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), [](const auto& t) { return t->finished; }),
               tasks_.end());
}

void RoutineScheduler::clear() {
  for (auto& t : tasks_) {
    if (t->running) t->stopped = true;
    else destroyTask(*t);
  }
  if (depth_ == 0) sweep();
}

}  // namespace engine
