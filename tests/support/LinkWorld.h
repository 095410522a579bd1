#pragma once
// The world of one account-link test: a real brakora-account on loopback (SQLite in a temporary
// folder) and headless devices on the manual clock that run the main scene, the way the client
// does. Frames follow real time (so network answers arrive as they would), except where a test
// jumps the clock on purpose to run out one of the long waits.
#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "account/UserInformationManager.h"
#include "engine/core/Device.h"
#include "support/AccountServerFixture.h"
#include "support/TestSupport.h"

namespace account {
class UsernameGuiScript;
class SavePlayerData;
}  // namespace account
namespace screens {
class popUpManager;
}

namespace accounttest {

struct DeviceSetup {
  std::string name = "phone";
  std::string systemLanguage = "English";
  std::vector<std::pair<std::string, std::string>> config;  ///< client settings over the world's (whole and decimal numbers read as numbers)
  std::filesystem::path dataDir;                            ///< empty: a new device
  bool skipTutorial = true;                                 ///< as after the first run
  std::string storedUsername;                               ///< written encrypted as "UserName"
  std::chrono::milliseconds lifeCycleInit{30000};
  std::chrono::milliseconds reply{8000};
};

class LinkWorld {
 public:
  explicit LinkWorld(bool startServer = true, std::vector<std::string> accountSettings = {});

  AccountServerFixture server;
  engine::Config config;  ///< what every device reads (the server's keys and endpoints)

  // Starts the server first made (a world made with `startServer` false) and reads the devices'
  // configuration again, since the server may have taken other ports.
  void start();
  std::unique_ptr<engine::Device> device(DeviceSetup setup = {});
  std::filesystem::path newDataDir(const std::string& name);

  // Runs frames on the devices until `done` holds; false after `timeout` of real time.
  bool until(const std::function<bool()>& done, std::initializer_list<engine::Device*> devices,
             std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Runs frames for `seconds` of real time.
  void run(double seconds, std::initializer_list<engine::Device*> devices);
  // Runs `gone` (a device going away) and waits until the server has closed one more connection.
  void afterServerSawClose(const std::function<void()>& gone);
  // Moves a device's clock `seconds` ahead in frames of 0.1 s (for the long waits).
  static void jump(engine::Device& device, double seconds);

  testsupport::TempDir dir{"brakora-link"};

 private:
  void readConfig();
};

// Reading a device's account link.
account::UserInformationManager& driver(engine::Device& d);
account::AuthStatus status(engine::Device& d);
screens::popUpManager& popUps(engine::Device& d);
account::UsernameGuiScript& usernameScreen(engine::Device& d);
bool loadingShown(engine::Device& d);
bool loadingCovers(engine::Device& d);  ///< the loading screen takes the touches
// Taps the control with this label or path (false when none takes touches now).
bool tap(engine::Device& d, std::string_view labelOrId);
// The username stored on the device, decrypted ("" when none).
std::string storedName(engine::Device& d);
bool authenticated(engine::Device& d);

}  // namespace accounttest
