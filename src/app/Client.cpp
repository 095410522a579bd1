/*
 * Turns command-line options into a running game: the constructor builds the device, registers
 * component types and scenes and sets up an optional scripted bot, and run() then drives frames
 * until a signal, a quit request or the time limit ends it. Construction order matters, since
 * scenes are built from registered types and screens read strings that must already be loaded. Bot
 * components live on one object that survives scene loads. A failed menu bot or an unwritten
 * screenshot becomes exit code 1.
 */
#include "app/Client.h"

#include <csignal>
#include <cstdlib>
#include <thread>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "app/ClientBot.h"
#include "app/DemoScene.h"
#include "catalog/TarvexProducts.h"
#include "characters/SeatBot.h"
#include "characters/WalkBot.h"
#include "driving/DriveBot.h"
#include "driving/DrivingComponents.h"
#include "driving/DrivingGround.h"
#include "engine/audio/AudioSystem.h"
#include "engine/base/Log.h"
#include "engine/core/Scene.h"
#include "engine/gui/GuiSystem.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderSystem.h"
#include "engine/web/WebClient.h"
#include "platform/realtime/NetworkView.h"
#include "rooms/RoomBot.h"
#include "scenes/LoaderScene.h"
#include "scenes/MainScene.h"
#include "scenes/TownScene.h"
#include "shop/RefuelBot.h"
#include "shop/ShopBot.h"
#include "strings/StringsDump.h"
#include "strings/zelvan_strings_loader.h"

namespace app {

namespace {
// The handler does nothing but set this flag, as little else is allowed inside a signal handler.
// The frame loop reads it between frames and leaves in the normal way.
volatile std::sig_atomic_t stopSignal = 0;
void onSignal(int) { stopSignal = 1; }
}  // namespace

// Returns an exit code when the program should end at once, or nothing when it should go on. A
// request for help also arrives as a ParseError; cli.exit prints the text and gives 0 for it.
std::optional<int> parseCommandLine(int argc, char** argv, ClientOptions& o) {
  CLI::App cli{"Brakora: drift, hang out, dress up"};
  double seconds = 0;
  cli.add_option("--config", o.config, "configuration file (TOML)");
  cli.add_option("--data-dir", o.dataDir, "the device's folder: stored settings and saved data")->capture_default_str();
  cli.add_option("--resources", o.resources, "read text resources (Translation/...) from this folder");
  cli.add_flag("--headless", o.headless, "no window, no display, no audio device");
  auto* secondsOpt = cli.add_option("--seconds", seconds, "run this many seconds, then exit");
  cli.add_option("--lang", o.lang, "the device's system language (Arabic, English, French...)");
  cli.add_option("--bot", o.bot,
                 "play a built-in script: claim:NAME, nearest-room, choose-room:NAME, shop:ID (buy product ID in its "
                 "shop), refuel (fill the car at the gas station), drive (the nearest room, "
                 "then drifts the player's own car in the town; with --scene DrivingGround, the flat ground's car), "
                 "walk (the nearest room, then walks, runs and jumps the avatar to its car's door), "
                 "chat:TEXT (says TEXT once in the nearest room), kick:NAME (pays to kick NAME out of it), "
                 "buy-rubies:PACK (the nearest room, then buys the ruby pack PACK, such as 100diamonds), ruby-store "
                 "(the nearest room, then opens the ruby store), or back-to-menu (the nearest room, then back to the "
                 "menu through the settings window)");
  cli.add_option("--scene", o.scene, "the scene to run: Main, DrivingGround (a flat ground with the starter car), or demo for the engine's demo world")->capture_default_str();
  cli.add_option("--screenshot", o.screenshot, "write the last rendered frame to this PNG file");
  cli.add_option("--dump-strings", o.dumpStrings, "write the strings table as JSON after loading");
  cli.add_option("--log-file", o.logFile, "also write the log to this file");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }
  // Copied only when the option was given, so that "no limit" stays distinct from 0. With
  // --seconds 0 the loop in run() ends before its first frame.
  if (*secondsOpt) o.seconds = seconds;
  return std::nullopt;
}

// The first variable that is set and not empty decides, in the usual locale precedence; later ones
// are not consulted even if its language is not in the table. For example, LC_ALL empty and
// LANG=pt_BR.UTF-8 gives the code "pt" and so Portuguese, while nb_NO gives "Unknown". With no
// variable set the answer is English.
std::string languageFromLocale() {
  static const std::pair<const char*, const char*> codes[] = {
      {"ar", "Arabic"},  {"en", "English"},   {"fr", "French"},    {"de", "German"},  {"es", "Spanish"},
      {"it", "Italian"}, {"pt", "Portuguese"}, {"ru", "Russian"},  {"tr", "Turkish"}, {"cs", "Czech"},
      {"nl", "Dutch"},   {"pl", "Polish"},    {"ja", "Japanese"}, {"ko", "Korean"},  {"zh", "Chinese"},
      {"he", "Hebrew"},  {"id", "Indonesian"}, {"sv", "Swedish"}, {"el", "Greek"},   {"fi", "Finnish"}};
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    if (!value || !*value) continue;
    std::string v(value);
    // The plain C locale, also in forms such as C.UTF-8, names no language and is treated as
    // English before the two-letter lookup.
    if (v == "C" || v == "POSIX" || v.rfind("C.", 0) == 0) return "English";
    std::string code = v.substr(0, 2);
    for (const auto& [c, name] : codes)
      if (code == c) return name;
    return "Unknown";
  }
  return "English";
}

Client::Client(ClientOptions options) : options_(std::move(options)) {
  // Logging is set up before the device is created, so messages from the device's own start
  // already reach the chosen log file.
  engine::LogOptions log;
  log.file = options_.logFile.string();
  engine::initLogging(log);

  engine::DeviceOptions d;
  d.name = "brakora";
  d.dataDir = options_.dataDir;
  d.resourcesDir = options_.resources;
  d.systemLanguage = options_.lang.empty() ? languageFromLocale() : options_.lang;
  d.headless = options_.headless;
  std::filesystem::path config = options_.config;
  // The default path is relative to the working directory and is tried only when --config was not
  // given. If neither exists, the path stays empty and the warning waits until the device, and
  // with it the logger, exists.
  if (config.empty() && std::filesystem::exists("var/brakora.toml")) config = "var/brakora.toml";
  if (!config.empty()) d.config = engine::Config::fromFile(config);
  device_ = std::make_unique<engine::Device>(std::move(d));
  if (config.empty())
    device_->log().warn("No configuration file (var/brakora.toml is made by ./run play); using defaults");
  engine::WebClient::of(*device_);
  // The component types are registered before any scene is built, because scene descriptions name
  // their components by type, as the JSON further down does.
  engine::registerRenderComponents();
  engine::registerGuiComponents();
  engine::registerAudioComponents();
  engine::Physics::registerComponentTypes();
  realtime::registerRealtimeComponents();
  driving::registerDrivingComponents();
  scenes::TownScene::registerComponentTypes();
  // Input first (its events feed the frame), the GUI after the world's drawing (it draws on top).
  engine::Input::of(*device_);
  engine::Physics::of(*device_);
  // Frames are captured only when a screenshot was asked for; run() saves the last one at its end.
  engine::RenderSystem::of(*device_).setCaptureFrames(!options_.screenshot.empty());
  engine::AudioSystem::of(*device_);
  engine::GuiSystem::of(*device_);

  // Screens read the strings table when they build their texts, so the translation loader runs
  // before the first frame.
  engine::GameObject* strings = device_->world().createObject("zelvan_strings_loader");
  // Keeps the loader's object across scene changes; the bot's object below needs the same, since
  // its script runs on from one scene into the next.
  strings->dontDestroyOnLoad();
  strings->addComponent<strings::zelvan_strings_loader>();
  if (!options_.dumpStrings.empty()) strings::writeStringsDump(*device_, options_.dumpStrings);

  scenes::MainScene::registerScene(*device_);
  // A flat ground with the starter car, for driving without servers (--scene DrivingGround).
  device_->scenes().registerScene("DrivingGround", [](engine::Device& device) {
    driving::buildDrivingGround(device, {.scenery = !device.headless()});
    // The buy pop-up with its screens, as the town has it: the tank is paid for there too.
    device.scenes().build(nlohmann::json::parse(R"({"name": "Pop up maneger", "components": [
        {"type": "RectTransform", "stretch": true}, {"type": "Canvas", "sortOrder": 3},
        {"type": "ShopScreens"}, {"type": "PopUpBuy"}]})"));
    // Takes the first starter car of the slot, and falls back to a fixed class name when there is
    // no registry or the slot has no starter.
    auto* registry = catalog::TarvexProducts::instance(device);
    auto starter = registry ? registry->firstStarterInSlot("carList_1") : nullptr;
    driving::placeCar(device, starter ? std::string(starter->className()) : "toyotaHilux1990_2", {0, 0.05f, 0});
  });
  if (!options_.bot.empty()) {
    const ClientBot::Script script = ClientBot::parse(options_.bot);
    engine::GameObject* bot = device_->world().createObject("Bot");
    bot->dontDestroyOnLoad();
    // drive: gets into the player's own car once it is spawned and drifts until the run ends; in
    // the game the menu's bot first takes it into the nearest room and the seat bot walks it to
    // its car and in, the flat ground needs neither. ride: the seat bot walks it into NAME's car.
    const bool drive = script.action == "drive";
    const bool town = options_.scene == scenes::MainScene::kName;
    if (drive) {
      auto* driver = bot->addComponent<driving::DriveBot>();
      // On the flat ground the drive bot takes the wheel by itself. In the main scene it must
      // wait, since the seat bot first walks the avatar to the car and then hands over through
      // thenDrive.
      driver->takeTheWheel = !town;
      if (town) bot->addComponent<characters::SeatBot>()->thenDrive = driver;
    }
    if (script.action == "ride") bot->addComponent<characters::SeatBot>()->carOwner = script.argument;
    if (script.action == "shop") bot->addComponent<shop::ShopBot>()->productId = script.argument;
    if (script.action == "refuel") {
      // It drives off as soon as the seat bot has the player at the wheel.
      bot->addComponent<characters::SeatBot>()->straightToTheWheel(*bot->addComponent<shop::RefuelBot>());
    }
    if (script.action == "walk") bot->addComponent<characters::WalkBot>();
    if (script.action == "chat" || script.action == "kick") {
      auto* inRoom = bot->addComponent<rooms::RoomBot>();
      inRoom->action = script.action;
      inRoom->argument = script.argument;
    }
    // Every script gets the menu bot except drive outside the main scene, where there is no menu
    // to pass. So drive in Main has the drive, seat and menu bots, while drive on DrivingGround
    // has the drive bot alone; bot_ then stays unset and cannot affect the exit code.
    if (!drive || options_.scene == scenes::MainScene::kName) {
      bot_ = bot->addComponent<ClientBot>();
      bot_->script = script;
    }
  }
}

Client::~Client() {
  // After a completed run() this is the second shutdown of the same device, so Device::shutdown
  // must stay harmless when repeated. It matters by itself when the client is destroyed without
  // run() having reached its end.
  if (device_) device_->shutdown();
}

int Client::run() {
  // From here on an interrupt or terminate signal ends the loop instead of the process, so the
  // screenshot is still written and the device shut down.
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  auto& dev = *device_;
  const double start = dev.clock().now();
  const double frameLength = 1.0 / 60.0;
  double next = start;
  dev.log().info("Brakora started on {} (language {})", dev.headless() ? "a headless device" : "a window",
                 dev.systemLanguage());
  // The demo world is built directly into the device, without a registered scene. Other names than
  // Main must have been registered, as DrivingGround is in the constructor.
  if (options_.scene == "demo") buildDemoScene(dev);
  else if (options_.scene == scenes::MainScene::kName) dev.scenes().loadScene(scenes::LoaderScene::kSceneName);  // it loads Main
  else dev.scenes().loadScene(options_.scene);
  engine::Input& input = engine::Input::of(dev);
  engine::RenderSystem& render = engine::RenderSystem::of(dev);
  while (!stopSignal && !dev.quitRequested()) {
    // Tested between frames, so a run may last slightly longer than asked, by up to one frame and
    // its sleep.
    if (options_.seconds && dev.clock().now() - start >= *options_.seconds) break;
    dev.frame();
    // A desktop window: F11, or Alt with Return, puts it over the whole screen and back.
    if (input.getKeyDown(engine::Key::F11) || (input.getKey(engine::Key::LeftAlt) && input.getKeyDown(engine::Key::Return)))
      render.setFullscreen(!render.fullscreen());
    // Deadlines advance by a fixed step instead of being counted from the end of each frame, so
    // small delays do not add up. With a deadline of 10.0167 s, a frame finished at 10.005 leaves
    // about 12 ms to sleep; one finished at 10.040 is late, and the schedule starts afresh from
    // there.
    next += frameLength;
    if (next - dev.clock().now() > 0) dev.idle();  // time to spare: the picture is shown before the sleep
    // Measured again, because idle() has itself used part of the spare time.
    const double wait = next - dev.clock().now();
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    else next = dev.clock().now();  // fell behind: do not try to catch up with a burst
  }
  int exitCode = 0;
  if (const ClientBot* bot = bot_.get(); bot && bot->failed()) exitCode = 1;
  // Must come before shutdown, as the picture is held by the device's render system. A failure
  // here gives exit code 1 even if the bot succeeded.
  if (!options_.screenshot.empty()) {
    std::string error;
    if (engine::RenderSystem::of(dev).saveLastFrame(options_.screenshot, &error)) {
      dev.log().info("Screenshot written to {}", options_.screenshot.string());
    } else {
      dev.log().error("No screenshot written to {}: {}", options_.screenshot.string(), error);
      exitCode = 1;
    }
  }
  dev.shutdown();
  return exitCode;
}

}  // namespace app
