/*
 * Runs a redis-server child on a free loopback port and talks to it over plain TCP. The
 * constructor tries up to five ports; tryStart() forks the server and polls it with the same
 * command() that tests use, until PING is answered. Each command opens its own connection, so
 * state tied to a connection does not carry over to the next.
 */
#include "support/Redis.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "support/Process.h"

namespace testsupport {

namespace {
int connectTo(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  // Limits each read to 2 s, so a server that accepts but stays silent cannot hang command().
  timeval tv{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

RedisServer::RedisServer() {
  // A new port is tried only when the child ended; a server that runs without answering makes
  // tryStart() throw.
  for (int attempt = 0; attempt < 5; ++attempt)
    if (tryStart(freeTcpPort())) return;
  throw std::runtime_error("redis-server did not start:\n" + log());
}

bool RedisServer::tryStart(uint16_t port) {
  // "--daemonize no" keeps the server in the forked process, so `pid_` is the one to watch and to
  // end.
  std::vector<std::string> args{"redis-server", "--port", std::to_string(port), "--bind", "127.0.0.1",
                                "--save", "", "--appendonly", "no", "--daemonize", "no",
                                "--dir", dir_.path().string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string logFile = (dir_ / "redis.log").string();
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Appending keeps the output of failed attempts for the error message.
    const int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      ::close(fd);
    }
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::execvp(argv[0], argv.data());
    // Reached only when execvp did not find or could not run the program on the PATH; the exit
    // then looks to tryStart() like any other early end.
    std::fprintf(stderr, "exec redis-server failed: %s (is the redis-server package installed?)\n",
                 std::strerror(errno));
    ::_exit(127);
  }
  // command() connects to this port, so it must be set before the first PING.
  port_ = port;
  const auto started = waitUntilReady(pid_, std::chrono::seconds(20), [&] { return command("PING") == "+PONG"; });
  if (!started) throw std::runtime_error("redis-server did not answer within 20 s:\n" + log());
  if (!*started) pid_ = -1;  // ended: most likely the port was taken meanwhile
  return *started;
}

RedisServer::~RedisServer() {
  if (pid_ > 0) endChild(pid_, SIGTERM, std::chrono::seconds(5));
}

std::string RedisServer::url() const { return "redis://127.0.0.1:" + std::to_string(port_); }

std::string RedisServer::log() const { return readFile(dir_ / "redis.log"); }

// Sends Redis's inline form, words on one line, and returns only the first line of the reply with
// its type sign: "+OK" or ":1", but for a stored text of five bytes just "$5". Empty when
// connecting or sending fails.
std::string RedisServer::command(const std::string& line) const {
  const int fd = connectTo(port_);
  if (fd < 0) return {};
  const std::string out = line + "\r\n";
  std::string reply;
  // MSG_NOSIGNAL turns a connection closed by the server into an error instead of a SIGPIPE that
  // would end the test process.
  if (::send(fd, out.data(), out.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(out.size())) {
    char c;
    while (::recv(fd, &c, 1, 0) == 1 && c != '\n') reply += c;
  }
  ::close(fd);
  // Replies end in "\r\n"; the loop stops at "\n", so "+PONG\r" is left to trim.
  if (!reply.empty() && reply.back() == '\r') reply.pop_back();
  return reply;
}

}  // namespace testsupport
