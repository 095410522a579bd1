#pragma once
// A virtual X display for the tests that need a window: starts Xvfb on a free display number
// (Xvfb picks it with -displayfd, so tests running side by side never collide) and stops it
// with the object. Tests skip (GTEST_SKIP) when it cannot start, e.g. on a machine without Xvfb;
// `./run` installs it. When DISPLAY is already set, that display is used instead.
#include <sys/types.h>

#include <string>

namespace engine {
struct Bitmap;
}

namespace testdisplay {

class XvfbDisplay {
 public:
  XvfbDisplay();
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  bool ok() const { return !name_.empty(); }
  const std::string& name() const { return name_; }  ///< ":N"
  const std::string& error() const { return error_; }
  // Makes this process's SDL use the display (sets DISPLAY).
  void use() const;

 private:
  pid_t pid_ = -1;
  std::string name_;
  std::string error_;
};

// Keeps the system's graphics libraries loaded until the process ends, so the leak checker can
// name them when it reports their own allocations at exit (and the tests' suppressions match).
void keepGraphicsLibrariesLoaded();

// Writes a picture a test took to $BRAKORA_SCREENSHOT_DIR/NAME when that is set, to look at it.
void keepScreenshot(const engine::Bitmap& picture, const std::string& name);

}  // namespace testdisplay
