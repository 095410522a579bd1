/*
 * Checks a web address, records it and hands it to the desktop's opener as a separate process. The
 * record and the log belong to the device whose object is used.
 */
#include "platform/browser/SystemBrowser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <thread>

#include <spdlog/spdlog.h>

#include "engine/core/Device.h"

extern char** environ;

namespace platform {

SystemBrowser& SystemBrowser::of(engine::Device& device) { return device.global<SystemBrowser>(); }

bool SystemBrowser::acceptable(const std::string& url) {
  size_t rest = 0;
  if (url.rfind("https://", 0) == 0) rest = 8;
  else if (url.rfind("http://", 0) == 0) rest = 7;
  else return false;
  if (url.size() <= rest) return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

bool SystemBrowser::openURL(engine::Device& device, const std::string& url) {
  if (!acceptable(url)) {
    device.log().warn("Not opening '{}' in the browser: only http and https addresses are opened", url);
    return false;
  }
  // Stored after the check but before the display test, so a headless run still leaves the address
  // here.
  opened.push_back(url);
  const char* display = std::getenv("DISPLAY");
  if (device.headless() || !display || !*display) {
    device.log().info("Browser: {} (no display to open it on)", url);
    return true;
  }
  char opener[] = "xdg-open";
  // posix_spawnp takes writable char pointers, hence the local array and this copy.
  std::string arg = url;
  char* argv[] = {opener, arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) {
    device.log().warn("Could not start xdg-open for {}", url);
    return false;
  }
  // Some openers stay until the browser closes: reap it off the main thread.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  device.log().info("Browser: opened {}", url);
  return true;
}

}  // namespace platform
