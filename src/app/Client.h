#pragma once
// The client program around the device: its command line, logging, the device with its engine
// subsystems and game, and the frame loop.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Device.h"

namespace app {

struct ClientOptions {
  std::filesystem::path config;       ///< empty: var/brakora.toml when it exists
  std::filesystem::path dataDir = "var/devices/default";
  std::filesystem::path resources;    ///< text resources instead of the built-in ones
  bool headless = false;
  std::optional<double> seconds;      ///< run this long, then exit 0
  std::string lang;                   ///< the device's system language; empty: from the locale
  std::string bot;
  std::string scene = "Main";         ///< the scene to run; "demo" shows the engine's demo world
  std::filesystem::path screenshot;
  std::filesystem::path dumpStrings;
  std::filesystem::path logFile;
};

// Parses the command line; answers an exit code when the program should stop at once
// (--help, a bad option).
std::optional<int> parseCommandLine(int argc, char** argv, ClientOptions& out);

// The system language from the locale environment (LC_ALL, LC_MESSAGES, LANG), as the English
// name of the language ("Arabic", "English", "French"...); "English" when unknown.
std::string languageFromLocale();

class ClientBot;

class Client {
 public:
  explicit Client(ClientOptions options);
  ~Client();
  // Runs frames until the time is up or the program is asked to stop; answers the exit code.
  int run();
  engine::Device& device() { return *device_; }

 private:
  ClientOptions options_;
  std::unique_ptr<engine::Device> device_;
  engine::Ref<ClientBot> bot_;  ///< the menu's bot of --bot, if any
};

}  // namespace app
