/*
 * Starts programs as child processes and watches them by polling, so that a wait can have a time
 * limit. The system hands out a child's exit status once: Process stores it in `status_` the first
 * time running() sees the end, and its other methods go through running(). The free functions work
 * on a bare pid instead, and their caller must remember that a collected child is gone.
 */
#include "support/Process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <thread>

#include "support/TestSupport.h"

namespace testsupport {

Process::Process(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const std::filesystem::path& logFile, const std::vector<std::string>& env)
    : logFile_(logFile) {
  // The program's path comes first, as argv[0]; the child's pointers lead into these strings.
  std::vector<std::string> argvStore{program.string()};
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Truncated, so a log file used by an earlier program starts empty.
    int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      ::dup2(fd, 2);
      ::dup2(fd, 1);
    }
    // A test that dies (an assertion that aborts, a crash) takes its programs with it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // putenv keeps the pointer instead of copying, which works because `env` lives until execv.
    // Entries have the form NAME=value and add to the inherited environment of the child only.
    for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (auto& a : argvStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    // The message lands in the log file, and the test sees exit code 127.
    std::fprintf(stderr, "exec %s failed: %s\n", argv[0], std::strerror(errno));
    ::_exit(127);
  }
}

Process::~Process() {
  // A negative `status_` means the end was not collected yet. After that the pid may belong to
  // another process and must not be signalled.
  if (pid_ > 0 && status_ < 0) stop(SIGTERM, std::chrono::seconds(5));
}

// Also collects the exit status, so later calls answer from `status_` without asking the system.
bool Process::running() {
  if (pid_ <= 0 || status_ >= 0) return false;
  int st = 0;
  pid_t r = ::waitpid(pid_, &st, WNOHANG);
  if (r == pid_) {
    // An exit with 3 gives 3; a death by SIGKILL (9) gives 137.
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return false;
  }
  return true;
}

std::string Process::log() const { return readFile(logFile_); }

bool Process::waitForLog(const std::string& text, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (log().find(text) != std::string::npos) return true;
    // The program may have written the text after the look above and then ended, so the log is
    // read once more.
    if (!running()) return log().find(text) != std::string::npos;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

int Process::wait(std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (running()) {
    // Nothing is stopped here: -1 says the program still runs, and real results are never
    // negative.
    if (std::chrono::steady_clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

int Process::stop(int signal, std::chrono::milliseconds timeout) {
  // Already ended: no signal is sent, and the stored result is returned.
  if (!running()) return status_;
  ::kill(pid_, signal);
  if (wait(timeout) >= 0) return status_;
  ::kill(pid_, SIGKILL);
  return wait(std::chrono::seconds(10));
}

int waitForExit(pid_t pid, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Also the answer when the child's status was collected earlier, as by a second call for the
    // same pid.
    if (r < 0) return -1;
    if (std::chrono::steady_clock::now() >= until) return -2;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void endChild(pid_t pid, int signal, std::chrono::milliseconds timeout) {
  ::kill(pid, signal);
  // Only a child that still runs is killed; the second wait collects it so that no zombie stays
  // behind.
  if (waitForExit(pid, timeout) == -2) {
    ::kill(pid, SIGKILL);
    waitForExit(pid, std::chrono::seconds(10));
  }
}

std::optional<bool> waitUntilReady(pid_t pid, std::chrono::milliseconds timeout, const std::function<bool()>& ready) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    if (ready()) return true;
    int status = 0;
    // This collects the child and drops its exit code, so the caller must forget the pid, as both
    // tryStart() methods do by setting `pid_` to -1.
    if (::waitpid(pid, &status, WNOHANG) == pid) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

bool waitForTcpPort(uint16_t port, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    // Each attempt takes a new socket, because one whose connect failed cannot be relied on for
    // another try. The server sees a connection that closes without sending anything.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    if (ok) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace testsupport
