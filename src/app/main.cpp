// brakora: the game client.
#include <cstdio>

#include "app/Client.h"
#include "engine/base/Config.h"

int main(int argc, char** argv) {
  app::ClientOptions options;
  // A returned code ends the process before a client is made; an empty result means the options
  // are filled in and start-up goes on.
  if (auto exitCode = app::parseCommandLine(argc, argv, options)) return *exitCode;
  try {
    app::Client client(std::move(options));
    return client.run();
  } catch (const engine::ConfigError& e) {
    // This handler stands before the std::exception one, which would otherwise take any error
    // derived from it and turn exit code 2 into 1.
    std::fprintf(stderr, "brakora: configuration error: %s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "brakora: %s\n", e.what());
    return 1;
  }
}
