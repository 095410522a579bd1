#pragma once
// A virtual X display for the tests that need a window: starts Xvfb on a free display number
// (Xvfb picks it with -displayfd, so tests running side by side never collide) and stops it
// with the object. A test that cannot get a display (or a window on it) skips, e.g. on a machine
// without Xvfb, but fails when the environment variable CI is set: a CI machine has what `./run`
// installs, and a display test that only skips there would count as a pass. When DISPLAY is
// already set, that display is used instead.
//
//   testdisplay::XvfbDisplay display;
//   REQUIRE_DISPLAY(display.ok(), "no virtual display: " << display.error());
#include <sys/types.h>

#include <gtest/gtest.h>

#include <string>

// Skips the test (or, with CI set, fails it) when `available` is false; `why` is streamed into
// the message.
#define REQUIRE_DISPLAY(available, why)                                   \
  do {                                                                    \
    if (!(available)) {                                                   \
      if (::testdisplay::onCi()) FAIL() << "CI is set and " << why;       \
      else GTEST_SKIP() << why;                                           \
    }                                                                     \
  } while (false)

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

// The environment variable CI is set (to anything but "" or "0").
bool onCi();

// Keeps the system's graphics libraries loaded until the process ends, so the leak checker can
// name them when it reports their own allocations at exit (and the tests' suppressions match).
void keepGraphicsLibrariesLoaded();

}  // namespace testdisplay
