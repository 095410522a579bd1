#pragma once
// Opens a web address in the system browser: the store page of the outdated-version notice, the
// maker's pages of the landing menu. Only http and https addresses are opened; the address goes
// to the desktop's opener (xdg-open) as one argument, never through a shell. A headless device
// or one without a display only logs the address. Every address asked for is kept in `opened`
// (tests and bots read it).
#include <string>
#include <vector>

namespace engine {
class Device;
}

namespace platform {

class SystemBrowser {
 public:
  static SystemBrowser& of(engine::Device& device);

  // False (and a log line) for an address that is not http(s) or when the opener cannot start.
  bool openURL(engine::Device& device, const std::string& url);

  std::vector<std::string> opened;

  // Whether an address may be handed to the opener: http:// or https:// followed by a host, and
  // no white space or control characters.
  static bool acceptable(const std::string& url);
};

}  // namespace platform
