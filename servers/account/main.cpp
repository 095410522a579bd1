// brakora-account: the account server (game socket, version and validation endpoints, storage)
// and its admin commands.
//   brakora-account [--config FILE] [--db sqlite:PATH | --db postgresql://...]
//   brakora-account [--config FILE] [--db ...] admin COMMAND ...
#include <signal.h>
#include <sys/resource.h>

#include <iostream>

#include <CLI/CLI.hpp>

#include "engine/base/Config.h"
#include "engine/base/Log.h"
#include "servers/account/AccountServer.h"
#include "servers/account/AdminCommand.h"
#include "servers/account/ValidationEndpoint.h"

namespace {
// Many players means many sockets: take every descriptor the system allows.
void raiseDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}
}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"brakora-account: the account server"};
  std::string configFile = "var/brakora.toml";
  std::string db;
  std::vector<std::string> adminWords;
  app.add_option("--config", configFile, "configuration file")->capture_default_str();
  app.add_option("--db", db, "database: sqlite:PATH or postgresql://...");
  auto* admin = app.add_subcommand("admin", "operator commands (ban, maintenance, versions, kick, room size)");
  admin->add_option("words", adminWords, "the command and its arguments")->required();
  admin->footer(accountserver::adminUsage());
  app.fallthrough();
  CLI11_PARSE(app, argc, argv);

  engine::initLogging({});
  auto log = engine::makeLogger("account");
  try {
    auto config = engine::Config::fromFile(configFile);
    if (!db.empty()) config.set("account.db", db);
    auto options = accountserver::ServerOptions::fromConfig(config);
    log->set_level(spdlog::level::from_str(options.logLevel));

    if (admin->parsed()) {
      accountserver::StorageOptions so;
      so.connections = 1;
      auto storage = accountserver::openStorage(options.db, so);
      return accountserver::runAdminCommand(*storage, adminWords, std::cout);
    }

    raiseDescriptorLimit();
    // Signals wait for this thread alone: every thread made from here on has them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    const auto validation = accountserver::ValidationOptions::fromConfig(config, options.nodeId);
    accountserver::AccountServer server(std::move(options), log);
    accountserver::addValidationEndpoint(server, validation, log);
    server.start();
    int signal = 0;
    sigwait(&stopSignals, &signal);
    log->info("stopping ({})", signal == SIGINT ? "interrupt" : "terminate");
    server.stop();
    return 0;
  } catch (const std::exception& e) {
    log->error("{}", e.what());
    log->flush();
    return 1;
  }
}
