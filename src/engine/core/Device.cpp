/*
 * Owns one device's clock, I/O threads, world and subsystems and drives them a frame at a time.
 * frame measures the time passed, runs the fixed steps it covers, then the updates, rendering and
 * destruction; step and run do the same on a manual clock. DeviceScope makes the device the
 * current one of the calling thread during this work. shutdown takes everything down in a fixed
 * order, and the destructor calls it if nobody has.
 */
#include "engine/core/Device.h"

#include <algorithm>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "engine/base/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Timers.h"

namespace engine {

namespace {
// Held per thread, so devices on different threads do not see each other as current.
thread_local Device* currentDevice = nullptr;
}

Device* Device::current() { return currentDevice; }

// The previous device is kept so that scopes can nest; they must end in the reverse order.
DeviceScope::DeviceScope(Device& device) : previous_(currentDevice) { currentDevice = &device; }
DeviceScope::~DeviceScope() { currentDevice = previous_; }

// The other initialisers read options_, not the moved-from parameter, so options_ must be declared
// ahead of log_ and resources_.
Device::Device(DeviceOptions options)
    : options_(std::move(options)),
      log_(makeLogger(options_.name)),
      resources_(options_.resourcesDir.empty() ? Resources::builtInRoot() : options_.resourcesDir,
                 options_.contentDir.empty() ? Resources::builtInRoot() / "content" : options_.contentDir,
                 options_.generatedDir.empty() ? Resources::builtInGeneratedRoot() : options_.generatedDir) {
  if (options_.dataDir.empty()) throw std::invalid_argument("a device needs a data folder");
  std::filesystem::create_directories(options_.dataDir);
  if (options_.manualClock) {
    auto manual = std::make_unique<ManualClock>();
    // A plain pointer to the clock that clock_ owns. It stays null with a real clock, which is how
    // step tells the two apart.
    manual_ = manual.get();
    clock_ = std::move(manual);
  } else {
    clock_ = std::make_unique<RealClock>();
  }
  // Without this first reading, the first frame would count all the time since the clock's zero.
  lastClock_ = clock_->now();
  settings_ = std::make_unique<Settings>(options_.dataDir / "settings.json", *log_);
  // Keeps io_.run() from returning while there is no work, which would end the threads below.
  ioWork_ = std::make_unique<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>>(
      io_.get_executor());
  for (int i = 0; i < std::max(1, options_.ioThreads); ++i)
    ioThreads_.emplace_back([this] { io_.run(); });
  world_ = std::make_unique<World>(*this);
  routines_ = std::make_unique<RoutineScheduler>(*this);
  timers_ = std::make_unique<Timers>(*this);
  scenes_ = std::make_unique<SceneManager>(*this);
}

Device::~Device() {
  shutdown();
  ioWork_.reset();
  io_.stop();
  for (auto& t : ioThreads_)
    if (t.joinable()) t.join();
}

void Device::frame() {
  DeviceScope scope(*this);
  const double now = clock_->now();
  // A clock that runs backwards counts as no time passed.
  const double raw = std::max(0.0, now - lastClock_);
  lastClock_ = now;

  ++time_.frameCount_;
  // Limits what one frame may advance after a long stall, and with it the number of fixed steps.
  // The unscaled time is limited too; only realtime_ follows the clock exactly.
  const float dt = static_cast<float>(std::min<double>(raw, time_.maximumDeltaTime_));
  time_.unscaledDeltaTime_ = dt;
  time_.deltaTime_ = dt * time_.timeScale_;
  time_.time_ += time_.deltaTime_;
  time_.unscaledTime_ += dt;
  time_.realtime_ = now;

  scenes_->update();
  // Subsystems may be added while they run (a web request started in a handler adds the web
  // client): walk by index so that the list may grow.
  for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i]->beginFrame(*this);

  fixedSteps();

  // Needed again after the fixed steps: a short frame may have had none, and a step may have added
  // components.
  world_->runStarts();
  world_->runUpdate();
  timers_->runDue();
  routines_->resumeFrameWaits();
  for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i]->afterUpdate(*this);
  world_->runLateUpdate();

  bool gui = false;
  for (size_t i = 0; i < subsystems_.size(); ++i) {
    subsystems_[i]->render(*this);
    // If some subsystem runs the GUI pass itself, the world's own pass below is skipped, so it
    // does not run twice.
    gui = gui || subsystems_[i]->runsGuiPass();
  }
  if (!gui) world_->runGui();

  // Comes after rendering, so objects destroyed during the frame exist until its end.
  world_->processDestroyQueue();
  for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i]->endFrame(*this);
}

void Device::idle() {
  DeviceScope scope(*this);
  for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i]->idle(*this);
}

// Turns scaled frame time into steps of equal length and carries the rest over. With a step of
// 0.02, a frame of 0.05 runs two steps and leaves 0.01 for the next. fixedDeltaTime_ must be above
// zero for the loop to end.
void Device::fixedSteps() {
  time_.accumulator_ += time_.deltaTime_;
  const double step = time_.fixedDeltaTime_;
  // A small tolerance so that frames of exactly one step length take one step each.
  while (time_.accumulator_ + 1e-7 >= step) {
    time_.accumulator_ -= step;
    time_.inFixedStep_ = true;
    world_->runStarts();
    world_->runFixedUpdate();
    for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i]->physicsStep(*this, time_.fixedDeltaTime_);
    ++time_.fixedStepCount_;
    time_.fixedTime_ += step;
    routines_->resumeFixedWaits();
    time_.inFixedStep_ = false;
  }
  // The tolerance can let a step take slightly more than was there; the tiny debt is dropped.
  if (time_.accumulator_ < 0) time_.accumulator_ = 0;
}

void Device::step(float seconds) {
  if (!manual_) throw std::logic_error("Device::step needs a device with a manual clock");
  manual_->advance(seconds);
  frame();
}

void Device::run(float seconds, float frameSeconds) {
  // Rounds to the nearest whole number of frames, at least one: 1 second in frames of 0.3 runs
  // three, or 0.9 seconds.
  const int frames = std::max(1, static_cast<int>(seconds / frameSeconds + 0.5f));
  for (int i = 0; i < frames; ++i) step(frameSeconds);
}

void Device::setPaused(bool paused) {
  DeviceScope scope(*this);
  // Set before the broadcast, so the hooks already see the new state. frame does not test it.
  paused_ = paused;
  world_->broadcastPause(paused);
}

void Device::shutdown() {
  if (shutDown_) return;
  // Set before any hook runs, so a shutdown called from inside one returns at once.
  shutDown_ = true;
  DeviceScope scope(*this);
  // Components go first, while the routines, timers and subsystems they may use in their last
  // hooks still exist.
  world_->broadcastQuit();
  world_->clear(false);
  routines_->clear();
  timers_->clear();
  for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i]->shutdown(*this);
  // Completions on the pool reach the device's globals (a socket's report queued for the main
  // thread, a pool timer): the pool stops before the globals go, or a late one would write into
  // freed memory.
  ioWork_.reset();
  io_.stop();
  for (auto& t : ioThreads_)
    if (t.joinable()) t.join();
  while (!globals_.empty()) globals_.pop_back();
  while (!subsystems_.empty()) subsystems_.pop_back();
  // Saved last, so that changes made during the teardown are kept.
  settings_->save();
}

}  // namespace engine
