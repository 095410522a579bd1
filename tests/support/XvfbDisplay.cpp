#include "support/XvfbDisplay.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

// Programs that draw through the system's GL driver run without the leak checker: the driver's
// worker threads are still winding down at exit and the checker's thread-stopping pass now and
// then crashes on them. Address and undefined-behaviour checks stay on. ASAN_OPTIONS can still
// turn the checker on; `./run test` leaves it at this default.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
// With the checker turned on, the allocations the GL driver and the X libraries keep until exit.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libGLX_mesa.so\nleak:swrast_dri.so\nleak:libLLVM\nleak:libX11.so\nleak:libxcb"
         "\nleak:libglapi.so\nleak:libGL.so\nleak:libgallium\n";
}

namespace testdisplay {

XvfbDisplay::XvfbDisplay() {
  if (const char* d = std::getenv("DISPLAY"); d && *d) {
    name_ = d;
    return;
  }
  const char* xvfb = "/usr/bin/Xvfb";
  if (!std::filesystem::exists(xvfb)) {
    error_ = "Xvfb is not installed";
    return;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    error_ = "no pipe";
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    const std::string fd = std::to_string(fds[1]);
    execl(xvfb, "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp", "-noreset",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    error_ = "cannot start Xvfb";
    return;
  }
  // Xvfb writes the display number once it accepts clients.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (poll(&p, 1, 15000) > 0) {
    char c;
    if (read(fds[0], &c, 1) != 1) break;
    if (c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    error_ = "Xvfb did not start";
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return;
  }
  name_ = ":" + number;
}

XvfbDisplay::~XvfbDisplay() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

void XvfbDisplay::use() const { setenv("DISPLAY", name_.c_str(), 1); }

void keepGraphicsLibrariesLoaded() {
  for (const char* lib : {"libGL.so.1", "libGLX_mesa.so.0", "libGLdispatch.so.0", "libglapi.so.0", "libEGL.so.1",
                          "libEGL_mesa.so.0", "libOpenGL.so.0", "libgallium-22.3.6.so",
                          "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libLLVM-15.so.1", "libX11.so.6",
                          "libX11-xcb.so.1", "libxcb.so.1", "libXext.so.6", "libXrandr.so.2", "libXi.so.6",
                          "libXcursor.so.1", "libXss.so.1", "libXfixes.so.3", "libxkbcommon.so.0",
                          "libwayland-client.so.0", "libwayland-cursor.so.0", "libwayland-egl.so.1",
                          "libdecor-0.so.0", "libdrm.so.2", "libgbm.so.1", "libudev.so.1", "libdbus-1.so.3"})
    dlopen(lib, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
}

bool onCi() {
  const char* ci = std::getenv("CI");
  return ci && *ci && std::string(ci) != "0";
}

}  // namespace testdisplay
