// brakora-setup: makes the local keys, certificates and configuration (once; --force makes new).
#include <cstdio>

#include <CLI/CLI.hpp>

#include "tools/setup/LocalSetup.h"

// Turns the options into one makeLocalSetup call and reports which configuration was written or
// kept. Added keys are listed by name, without their values.
int main(int argc, char** argv) {
  CLI::App app{"Makes the local keys, certificates and configuration for Brakora"};
  tools::SetupOptions o;
  // A relative default, resolved against the working directory by makeLocalSetup.
  o.dir = "var";
  app.add_option("--dir", o.dir, "folder to write into")->capture_default_str();
  app.add_option("--game-port", o.gamePort)->capture_default_str();
  app.add_option("--version-port", o.versionPort)->capture_default_str();
  app.add_option("--receipt-port", o.receiptPort)->capture_default_str();
  app.add_option("--rooms-port", o.roomsPort)->capture_default_str();
  app.add_option("--db", o.db, "database (sqlite:PATH or postgresql://...)");
  app.add_flag("--force", o.overwrite, "make new keys even if a configuration exists");
  // The macro returns from main itself after --help or a bad argument, so no file is touched in
  // those cases.
  CLI11_PARSE(app, argc, argv);
  try {
    auto r = tools::makeLocalSetup(o);
    std::fprintf(stderr, "%s %s\n", r.created ? "wrote" : "kept", r.config.c_str());
    for (const auto& name : r.addedKeys) std::fprintf(stderr, "added the missing key %s\n", name.c_str());
  } catch (const std::exception& e) {
    // Setup failures arrive here as exceptions and become exit code 1.
    std::fprintf(stderr, "brakora-setup: %s\n", e.what());
    return 1;
  }
  return 0;
}
