#pragma once
// A small HTTPS server (Boost.Beast over OpenSSL) for the account server's web endpoints: each
// path has a handler that answers one request. Connections may carry several requests; every
// step (handshake, reading a request, writing the answer) has a time limit. A request that is
// not HTTP or is too large gets 400 or 413 and the connection closes.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <atomic>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <spdlog/logger.h>

namespace accountserver {

struct HttpsRequest {
  std::string method;  ///< "POST"
  std::string path;    ///< the target without its query
  std::string contentType;
  std::string body;
  std::string peer;
};

struct HttpsReply {
  unsigned status = 200;
  std::string contentType = "application/octet-stream";
  std::string body;
  std::string allow;  ///< for 405: the methods the path takes
};

// The fields of an application/x-www-form-urlencoded body; nothing when it is not one.
std::optional<std::map<std::string, std::string>> parseForm(std::string_view body);

class HttpsEndpoint {
 public:
  using Handler = std::function<boost::asio::awaitable<HttpsReply>(const HttpsRequest&)>;

  static constexpr size_t kMaxBody = 64 * 1024;

  // Binds at once (throws boost::system::system_error when the port is taken). Connections are
  // served on `contexts` in turn, at most `maxConnections` at once (more are closed at once).
  HttpsEndpoint(std::vector<boost::asio::io_context*> contexts, boost::asio::ssl::context& tls,
                const boost::asio::ip::tcp::endpoint& at, std::map<std::string, Handler> routes,
                std::shared_ptr<spdlog::logger> log, std::chrono::milliseconds timeout, size_t maxConnections);

  void start();
  void stop();
  uint16_t port() const { return port_; }

 private:
  boost::asio::awaitable<void> acceptLoop();
  boost::asio::awaitable<void> serve(boost::asio::ip::tcp::socket socket);
  boost::asio::awaitable<HttpsReply> route(const HttpsRequest& request);

  std::vector<boost::asio::io_context*> contexts_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::ssl::context& tls_;
  std::map<std::string, Handler> routes_;
  std::shared_ptr<spdlog::logger> log_;
  std::chrono::milliseconds timeout_;
  uint16_t port_ = 0;
  size_t maxConnections_;
  std::shared_ptr<std::atomic<size_t>> open_ = std::make_shared<std::atomic<size_t>>(0);
  std::chrono::steady_clock::time_point lastRefusalLog_{};
};

}  // namespace accountserver
