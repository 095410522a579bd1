/*
 * Gives tests throwaway folders, loopback ports, a ready local setup, identity tickets, file
 * access and a small HTTP client. makeLocalEnv joins several of these: it draws four ports, passes
 * them to the setup tool and loads the configuration that comes back, whose key can then sign
 * tickets. A free port is only probed and released again, so a server still has to bind it itself.
 * Failing to get a folder or a port throws, while httpGet and readFile answer with empty text.
 */
#include "support/TestSupport.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <openssl/rand.h>

#include "protocol/ticket/IdentityTicket.h"
#include "tools/setup/LocalSetup.h"

namespace testsupport {

TempDir::TempDir(const std::string& prefix) {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = std::filesystem::temp_directory_path() /
                     (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(rd() % 1000000));
    std::error_code ec;
    // An existing folder makes create_directory return false, so only a folder made by this very
    // call is taken; a name already in use just costs one attempt.
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  if (std::getenv("BRAKORA_KEEP_TEMP")) return;
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor, which
  // would end the program.
  std::filesystem::remove_all(path_, ec);
}

namespace {
uint16_t freePort(int type) {
  // Ask the kernel for a free port; the ports of one process never repeat, so two fixtures of
  // one test never get the same one.
  for (int attempt = 0; attempt < 50; ++attempt) {
    int fd = ::socket(AF_INET, type, 0);
    if (fd < 0) continue;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    uint16_t port = 0;
    // Binding to port 0 lets the kernel choose, and getsockname then tells the choice. If either
    // call fails, port stays 0 and the next attempt starts over.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
      port = ntohs(addr.sin_port);
    ::close(fd);
    // One list per thread serves TCP and UDP alike, so a number handed out for one kind is not
    // given again for the other on that thread.
    static thread_local std::vector<uint16_t> handed;
    if (port && std::find(handed.begin(), handed.end(), port) == handed.end()) {
      handed.push_back(port);
      return port;
    }
  }
  throw std::runtime_error("no free port");
}
}  // namespace

uint16_t freeTcpPort() { return freePort(SOCK_STREAM); }
uint16_t freeUdpPort() { return freePort(SOCK_DGRAM); }

PortHolder::PortHolder(Kind kind, uint16_t port) {
  fd_ = ::socket(AF_INET, kind == Kind::Tcp ? SOCK_STREAM : SOCK_DGRAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      (kind == Kind::Tcp && ::listen(fd_, 4) != 0)) {
    // The destructor does not run when a constructor throws, so the socket is closed here.
    if (fd_ >= 0) ::close(fd_);
    throw std::runtime_error("cannot hold port " + std::to_string(port));
  }
}

PortHolder::~PortHolder() { ::close(fd_); }

LocalEnv makeLocalEnv(const std::filesystem::path& dir, const std::string& db) {
  tools::SetupOptions o;
  o.dir = dir;
  o.gamePort = freeTcpPort();
  o.versionPort = freeTcpPort();
  o.receiptPort = freeTcpPort();
  o.roomsPort = freeUdpPort();
  o.db = db;
  o.overwrite = true;
  auto r = tools::makeLocalSetup(o);
  // These values follow the member order of LocalEnv; the four ports share one type, so swapping
  // two would still compile.
  LocalEnv env{r.config, r.caFile, std::filesystem::absolute(dir), engine::Config::fromFile(r.config),
               o.gamePort, o.versionPort, o.receiptPort, o.roomsPort};
  return env;
}

std::filesystem::path binDir() {
  if (const char* d = std::getenv("BRAKORA_BIN_DIR"); d && *d) return d;
  return std::filesystem::current_path() / "build/debug/bin";
}

std::string httpGet(uint16_t port, const std::string& target) {
  namespace asio = boost::asio;
  namespace http = boost::beast::http;
  try {
    asio::io_context io;
    boost::beast::tcp_stream stream(io);
    stream.expires_after(std::chrono::seconds(10));
    stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    http::request<http::empty_body> req{http::verb::get, target, 11};
    req.set(http::field::host, "127.0.0.1");
    http::write(stream, req);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(stream, buffer, res);
    // The status code is not looked at: the body of an error page comes back like any other.
    return res.body();
  } catch (const std::exception&) {
    return {};
  }
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string identityTicket(const engine::Config& config, const std::string& userName) {
  return identityTicket(protocol::ticketKeyFromConfig(config, "room_ticket_key"), userName);
}

std::string identityTicket(const std::vector<uint8_t>& key, const std::string& userName) {
  return protocol::issueIdentityTicket(userName, key, protocol::ticketClockNow());
}

const std::vector<uint8_t>& testTicketKey() {
  // Filled once, on the first call. If RAND_bytes fails, the exception leaves the static unset and
  // the next call tries again.
  static const std::vector<uint8_t> key = [] {
    std::vector<uint8_t> k(32);
    if (RAND_bytes(k.data(), static_cast<int>(k.size())) != 1) throw std::runtime_error("no random bytes");
    return k;
  }();
  return key;
}

}  // namespace testsupport
