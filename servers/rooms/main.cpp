// brakora-rooms: the realtime room service (lobbies, rooms, shared properties, remote calls,
// network objects and state streams) on UDP.
#include <csignal>
#include <cstdio>
#include <filesystem>

#include <CLI/CLI.hpp>

#include "engine/base/Config.h"
#include "engine/base/Log.h"
#include "servers/metrics/MetricsServer.h"
#include "servers/rooms/RoomServer.h"

namespace {
// A signal handler may portably write only a few kinds of object, and this type is one of them;
// volatile makes the loop in main read it afresh.
volatile std::sig_atomic_t stopSignal = 0;
void onSignal(int) { stopSignal = 1; }
}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"brakora-rooms: the realtime room service"};
  std::filesystem::path configFile;
  // -1 stands for "not given", since 0 is a valid port.
  int port = -1;
  cli.add_option("--config", configFile, "configuration file (TOML); its [rooms] section");
  cli.add_option("--port", port, "UDP port (instead of rooms.port)")->check(CLI::Range(0, 65535));
  // Returns from main here on --help or on a bad argument, before any setup.
  CLI11_PARSE(cli, argc, argv);

  engine::initLogging({});
  auto log = engine::makeLogger("rooms");
  try {
    // An explicit --config wins; the default path is relative to the working directory, and
    // without either the built-in defaults apply.
    if (configFile.empty() && std::filesystem::exists("var/brakora.toml")) configFile = "var/brakora.toml";
    const engine::Config config = configFile.empty() ? engine::Config() : engine::Config::fromFile(configFile);
    roomserver::ServerSettings settings = roomserver::ServerSettings::fromConfig(config);
    // Applied after fromConfig so that the command line wins over the file.
    if (port >= 0) settings.port = static_cast<uint16_t>(port);

    roomserver::RoomServer server(settings, log);
    // Declared after the server, so it is destroyed first and does not outlive the metrics it was
    // given.
    std::unique_ptr<metrics::MetricsServer> metricsPage;
    if (settings.metricsPort)
      metricsPage = std::make_unique<metrics::MetricsServer>(server.metrics(), settings.listen, settings.metricsPort, log);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // Asks the server for its port because the setting may be 0, which lets the system pick.
    log->info("brakora-rooms listening on UDP {}:{}", settings.listen, server.port());
    while (!stopSignal) server.poll(50);
    server.shutdown();
    log->info("brakora-rooms stopped");
    return 0;
  } catch (const engine::ConfigError& e) {
    // This handler must stay ahead of the general one, which would also catch a ConfigError and
    // return 1 instead of 2.
    std::fprintf(stderr, "brakora-rooms: configuration error: %s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "brakora-rooms: %s\n", e.what());
    return 1;
  }
}
