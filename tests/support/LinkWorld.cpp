/*
 * Builds headless devices against one account server and drives their frames from the test's
 * thread. The server's configuration file is read into `config`, and device() copies that into
 * each device it makes, so a device made before start() keeps the old ports. until() is the loop
 * beneath the waits: it steps the given devices between looks at a condition, and run() and
 * afterServerSawClose() are built on it. The free functions at the end read one device's link
 * state and screens for the tests' checks.
 */
#include "support/LinkWorld.h"

#include <algorithm>
#include <thread>

#include <gtest/gtest.h>

#include "account/UsernameGuiScript.h"
#include "account/magicMashroom.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/GuiSystem.h"
#include "engine/input/Input.h"
#include "scenes/MainScene.h"
#include "screens/LoadingUIManager.h"
#include "screens/popUpManager.h"
#include "strings/zelvan_strings_loader.h"
#include "support/DeviceFixture.h"

namespace accounttest {

LinkWorld::LinkWorld(bool startServer, std::vector<std::string> accountSettings)
    : server(Backend::Sqlite, std::move(accountSettings)) {
  // Done in the body because readConfig() needs `dir`, a member declared after `server` and
  // `config`. Without a start the configuration is still read, so devices can be made while no
  // server answers.
  if (startServer) start();
  else readConfig();
}

void LinkWorld::start() {
  server.start();
  readConfig();  // the server may have moved off ports taken in the meantime
}

void LinkWorld::readConfig() {
  // This replaces the whole configuration, so the two client settings below must be set again
  // after each reading, and a change a test made to `config` before start() is lost.
  config = engine::Config::fromFile(server.env().configFile);
  config.set("client.gameservices_dir", (dir / "gameservices").string());
  config.set("client.store_page_url", std::string("https://brakora.example/store"));
}

std::filesystem::path LinkWorld::newDataDir(const std::string& name) {
  // Shared by the worlds of one test process: two devices named "phone" get for instance phone-1
  // and phone-2.
  static int made = 0;
  return dir / (name + "-" + std::to_string(++made));
}

std::unique_ptr<engine::Device> LinkWorld::device(DeviceSetup setup) {
  engine::DeviceOptions o = testsupport::manualOptions(setup.dataDir.empty() ? newDataDir(setup.name) : setup.dataDir,
                                                       setup.name);
  o.config = config;
  for (const auto& [key, value] : setup.config) {
    const bool number = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
    const bool decimal = !number && value.find_first_not_of("0123456789.") == std::string::npos &&
                         std::count(value.begin(), value.end(), '.') == 1 && value.size() > 1;
    if (number) o.config.set(key, static_cast<int64_t>(std::stoll(value)));
    else if (decimal) o.config.set(key, std::stod(value));
    else o.config.set(key, value);
  }
  o.systemLanguage = setup.systemLanguage;
  auto d = std::make_unique<engine::Device>(std::move(o));
  engine::Input::of(*d);
  engine::GuiSystem::of(*d);
  strings::zelvan_strings_loader::load(*d);
  if (setup.skipTutorial) d->settings().setInt("skipTut", 1);
  // Encrypted with the key from the device's own configuration, so a key overridden in
  // `setup.config` counts here too. Settings and timings are written before the scene is built, so
  // they are in place for whatever the building starts.
  if (!setup.storedUsername.empty())
    d->settings().setString("UserName", account::magicMashroom::Encrypt(setup.storedUsername,
                                                                        engine::Keys::fromConfig(d->config()).usernameKey));
  auto& timings = account::UserInformationManager::shared(*d).timings;
  timings.lifeCycleInit = setup.lifeCycleInit;
  timings.reply = setup.reply;
  engine::DeviceScope scope(*d);
  scenes::MainScene::build(*d);
  return d;
}

bool LinkWorld::until(const std::function<bool()>& done, std::initializer_list<engine::Device*> devices,
                      std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + timeout;
  auto last = Clock::now();
  while (true) {
    // Asked before the time-out, so a condition met by the last frame still counts when that frame
    // ran past the end.
    if (done()) return true;
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto now = Clock::now();
    // The step is held between 1/120 s and 0.05 s: a pass of 2 ms counts as about 8.3 ms, and a
    // stall of 300 ms as 50 ms rather than one huge frame.
    const double dt = std::clamp(std::chrono::duration<double>(now - last).count(), 1.0 / 120, 0.05);
    last = now;
    for (engine::Device* d : devices) d->step(static_cast<float>(dt));
  }
}

void LinkWorld::run(double seconds, std::initializer_list<engine::Device*> devices) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The condition itself ends the loop; the time-out lies a second later (1500 ms for 0.5 s) so
  // that it does not cut the run short.
  until([&] { return std::chrono::steady_clock::now() >= end; }, devices,
        std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000) + 1000));
}

// The log may already hold closes of earlier connections, so the number of " closed: " entries is
// compared, not their mere presence. The count must be taken before `gone` runs. No device is
// stepped while waiting, and a time-out marks the test as failed but lets it go on.
void LinkWorld::afterServerSawClose(const std::function<void()>& gone) {
  auto closes = [&] {
    const std::string log = server.log();
    size_t n = 0;
    for (size_t at = log.find(" closed: "); at != std::string::npos; at = log.find(" closed: ", at + 1)) ++n;
    return n;
  };
  const size_t before = closes();
  gone();
  if (!until([&] { return closes() > before; }, {})) ADD_FAILURE() << "the server saw no connection close:\n" << server.log();
}

void LinkWorld::jump(engine::Device& device, double seconds) { device.run(static_cast<float>(seconds), 0.1f); }

// driver(), popUps() and usernameScreen() dereference the instance unchecked, so it must exist on
// the device; loadingCovers() instead answers false when there is none.
account::UserInformationManager& driver(engine::Device& d) { return *account::UserInformationManager::instance(d); }
account::AuthStatus status(engine::Device& d) { return account::UserInformationManager::shared(d).authenticationStatus; }
screens::popUpManager& popUps(engine::Device& d) { return *screens::popUpManager::instance(d); }
account::UsernameGuiScript& usernameScreen(engine::Device& d) { return *account::UsernameGuiScript::instance(d); }
bool loadingShown(engine::Device& d) { return screens::LoadingUIManager::isShowIAPLoadingScreen(d); }
bool loadingCovers(engine::Device& d) {
  auto* loading = screens::LoadingUIManager::instance(d);
  return loading && loading->LoadingFullScreenCanvas && loading->LoadingFullScreenCanvas->blocksRaycasts;
}
bool tap(engine::Device& d, std::string_view labelOrId) { return engine::GuiSystem::of(d).tapControl(labelOrId); }
std::string storedName(engine::Device& d) { return driver(d).storedUsername(); }
// Needs both the authenticated status and a live connection; either one alone is not enough.
bool authenticated(engine::Device& d) {
  return status(d) == account::AuthStatus::Authenticated &&
         driver(d).connectionState() == account::ConnectionState::connected;
}

}  // namespace accounttest
