#pragma once
// One simulated phone: its world, clock, stored settings, data folder, system language, internet
// reachability, screen, pool threads, and everything the game keeps process-wide (global<T>()).
// Several devices can live in one process without sharing state; each frame of a device runs on
// the thread that calls frame() or step().
//
// A frame, in order:
//   1. time advances (a frame is at most maximumDeltaTime long)
//   2. subsystems begin the frame (input, web transfers)
//   3. physics steps, as many as the accumulated time holds (fixed step, 0.02 s by default):
//        starts due; fixedUpdate; the physics subsystems step (contacts and triggers reported);
//        routines waiting for a step resume
//   4. starts due; update; timers due; routines waiting for seconds, a frame or a condition resume;
//      then the subsystems' afterUpdate (the animators advance there)
//   5. lateUpdate
//   6. the render subsystems draw and run the GUI pass (onGUI); without one the GUI pass runs alone
//   7. objects destroyed in this frame are finalised (onDisable, onDestroy) and freed
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "engine/base/Config.h"
#include "engine/core/Resources.h"
#include "engine/core/Routine.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace spdlog {
class logger;
}

namespace engine {

class Device;
class SceneManager;
class Timers;

// A piece of the engine that takes part in every frame (physics, rendering, input, web...).
class Subsystem {
 public:
  virtual ~Subsystem() = default;
  virtual void beginFrame(Device&) {}
  virtual void physicsStep(Device&, float /*stepSeconds*/) {}
  virtual void afterUpdate(Device&) {}  ///< after the frame's updates, timers and routines; before lateUpdate
  virtual void render(Device&) {}   ///< draw; a GUI subsystem also runs world().runGui() here
  virtual bool runsGuiPass() const { return false; }
  virtual void endFrame(Device&) {}
  // The frame loop is about to wait for the next frame: finish what is held back for the next
  // frame's sake (the renderer shows the picture it drew).
  virtual void idle(Device&) {}
  virtual void shutdown(Device&) {}
};

struct ScreenSize {
  int width = 1280;
  int height = 720;
  float dpi = 160;
};

struct DeviceOptions {
  std::string name = "device";
  std::filesystem::path dataDir;       ///< stored settings and saved data; required
  std::filesystem::path resourcesDir;  ///< text resources; empty = built-in
  std::filesystem::path contentDir;    ///< content; empty = built-in
  std::filesystem::path generatedDir;  ///< content the build generates (sounds); empty = built-in
  std::string systemLanguage = "English";
  bool headless = true;
  bool manualClock = false;  ///< tests: time moves only through step()
  Config config;
  ScreenSize screen;
  int ioThreads = 2;
};

class Device {
 public:
  explicit Device(DeviceOptions options);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  const std::string& name() const { return options_.name; }
  spdlog::logger& log() const { return *log_; }
  std::shared_ptr<spdlog::logger> logger() const { return log_; }
  const Config& config() const { return options_.config; }
  Config& mutableConfig() { return options_.config; }
  const DeviceOptions& options() const { return options_; }
  bool headless() const { return options_.headless; }

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Clock& clock() { return *clock_; }
  ManualClock* manualClock() { return manual_; }
  World& world() { return *world_; }
  Settings& settings() { return *settings_; }
  const Resources& resources() const { return resources_; }
  RoutineScheduler& routines() { return *routines_; }
  Timers& timers() { return *timers_; }
  SceneManager& scenes() { return *scenes_; }
  const std::filesystem::path& dataDir() const { return options_.dataDir; }

  // Environment of the phone.
  const std::string& systemLanguage() const { return options_.systemLanguage; }
  void setSystemLanguage(std::string language) { options_.systemLanguage = std::move(language); }
  bool internetReachable() const { return internetReachable_; }
  void setInternetReachable(bool reachable) { internetReachable_ = reachable; }
  const ScreenSize& screen() const { return options_.screen; }
  void setScreen(ScreenSize s) { options_.screen = s; }

  // Pool threads for sockets and pool timers. Work done there must not touch game state; it
  // reaches the game through an ExecutionQueue.
  boost::asio::io_context& io() { return io_; }

  // The device's instance of a process-wide piece of state, made on first use and destroyed
  // with the device (last made, first destroyed).
  template <class T>
  T& global();
  template <class T>
  T* findGlobal() const;

  // Subsystems run in the order they were added.
  template <class T>
  T& addSubsystem(std::unique_ptr<T> subsystem);
  template <class T>
  T* subsystem() const;

  // Runs one frame with the time the clock moved since the last frame.
  void frame();
  // Between frames, before a frame loop sleeps: the subsystems finish what they hold back for
  // the next frame (the last picture is shown now rather than when the next frame draws).
  void idle();
  // Manual clock: moves time by `seconds` and runs one frame.
  void step(float seconds);
  // Manual clock: runs frames of `frameSeconds` until `seconds` have passed.
  void run(float seconds, float frameSeconds = 1.0f / 60.0f);

  // The application is paused or resumed (components hear onApplicationPause).
  void setPaused(bool paused);
  bool paused() const { return paused_; }

  void requestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  // Tells components the application quits, destroys every object, runs the subsystems' shut-
  // down and saves the stored settings. Runs once; the destructor calls it too.
  void shutdown();
  // Whether shutdown() has begun: objects destroyed from then on go with the whole world, not
  // as events of play.
  bool shuttingDown() const { return shutDown_; }

  // The device whose frame runs on this thread (or that a DeviceScope names).
  static Device* current();

 private:
  friend class DeviceScope;
  void fixedSteps();
  DeviceOptions options_;
  std::shared_ptr<spdlog::logger> log_;
  std::unique_ptr<Clock> clock_;
  ManualClock* manual_ = nullptr;
  Time time_;
  double lastClock_ = 0;
  Resources resources_;
  std::unique_ptr<Settings> settings_;
  boost::asio::io_context io_;
  std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> ioWork_;
  std::vector<std::thread> ioThreads_;
  std::unique_ptr<World> world_;
  std::unique_ptr<RoutineScheduler> routines_;
  std::unique_ptr<Timers> timers_;
  std::unique_ptr<SceneManager> scenes_;
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> globals_;
  std::vector<std::unique_ptr<Subsystem>> subsystems_;
  bool internetReachable_ = true;
  bool paused_ = false;
  bool quitRequested_ = false;
  bool shutDown_ = false;
};

// Makes `device` the current device of this thread for the scope's life (tests that call game
// code outside a frame; the frame sets it by itself).
class DeviceScope {
 public:
  explicit DeviceScope(Device& device);
  ~DeviceScope();

 private:
  Device* previous_;
};

template <class T>
T& Device::global() {
  for (auto& [type, ptr] : globals_)
    if (type == std::type_index(typeid(T))) return *static_cast<T*>(ptr.get());
  auto made = std::make_shared<T>();
  T& ref = *made;
  globals_.emplace_back(std::type_index(typeid(T)), std::move(made));
  return ref;
}

template <class T>
T* Device::findGlobal() const {
  for (auto& [type, ptr] : globals_)
    if (type == std::type_index(typeid(T))) return static_cast<T*>(ptr.get());
  return nullptr;
}

template <class T>
T& Device::addSubsystem(std::unique_ptr<T> subsystem) {
  T& ref = *subsystem;
  subsystems_.push_back(std::move(subsystem));
  return ref;
}

template <class T>
T* Device::subsystem() const {
  for (const auto& s : subsystems_)
    if (auto* t = dynamic_cast<T*>(s.get())) return t;
  return nullptr;
}

// The one live instance of a single-instance manager on a device. claim() in the component's
// awake: the first copy becomes the instance; a second copy destroys its own object and answers
// false, and should then do nothing more.
template <class T>
struct Instance {
  Ref<T> current;

  static T* get(Device& device) { return device.global<Instance<T>>().current.get(); }
  static T* get() {
    Device* d = Device::current();
    return d ? get(*d) : nullptr;
  }
  // Whether `self` is the instance; true in its own destroy hook too, so that the instance (and
  // only the instance) undoes what it set up there.
  static bool holds(Device& device, const T* self) { return device.global<Instance<T>>().current.refersTo(self); }
  static bool claim(T* self) {
    Device& device = self->device();
    auto& slot = device.global<Instance<T>>();
    if (slot.current && slot.current.get() != self) {
      device.world().destroy(&self->gameObject());
      return false;
    }
    slot.current = Ref<T>(self);
    return true;
  }
};

}  // namespace engine
