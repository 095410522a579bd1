/*
 * Serves HTTPS requests by handing each path to its registered handler. acceptLoop takes
 * connections on the first context, spreads them over all contexts and starts one serve()
 * coroutine for each; serve() does the TLS handshake, then reads a request, awaits route() and
 * writes the reply until the peer or an error ends the connection. open_ counts the running
 * serve() coroutines and is what the connection limit is checked against. parseForm stands apart
 * and decodes a form-encoded body into fields.
 */
#include "servers/account/HttpsEndpoint.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "engine/base/Hex.h"

namespace accountserver {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {
// Decodes one form key or value: "a+b%21" becomes "a b!". A percent sign without two hex digits
// after it makes the whole text invalid.
std::optional<std::string> urlDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out.push_back(' ');
    } else if (s[i] == '%') {
      // Both digits must lie inside the text: "%4" has size 2, so 0 + 2 >= 2 refuses it, while
      // "%41" passes.
      if (i + 2 >= s.size()) return std::nullopt;
      const auto byte = engine::hexDecode(s.substr(i + 1, 2));
      if (!byte) return std::nullopt;
      out.push_back(static_cast<char>((*byte)[0]));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

http::response<http::string_body> makeResponse(const HttpsReply& reply, unsigned version, bool keepAlive) {
  http::response<http::string_body> res{static_cast<http::status>(reply.status), version};
  res.set(http::field::server, "brakora-account");
  res.set(http::field::content_type, reply.contentType);
  // The Allow header is sent only when the reply names methods for it.
  if (!reply.allow.empty()) res.set(http::field::allow, reply.allow);
  res.body() = reply.body;
  res.keep_alive(keepAlive);
  // Must follow the body, since it sets the content length from it.
  res.prepare_payload();
  return res;
}
}  // namespace

std::optional<std::map<std::string, std::string>> parseForm(std::string_view body) {
  std::map<std::string, std::string> fields;
  size_t start = 0;
  // start may equal the size: after the trailing "&" in "a=1&" one empty piece is left, which is
  // skipped, and the loop ends.
  while (start <= body.size()) {
    const size_t amp = body.find('&', start);
    const std::string_view pair = body.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    if (!pair.empty()) {
      // Splitting comes before decoding, so an encoded & or = stays part of its value. Only the
      // first = separates: "k=a=b" gives k the value "a=b", and a bare "k" gets an empty one.
      const size_t eq = pair.find('=');
      auto key = urlDecode(pair.substr(0, eq));
      auto value = urlDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
      if (!key || !value || key->empty()) return std::nullopt;
      // A repeated key keeps its last value: "a=1&a=2" yields 2.
      fields[*key] = *value;
    }
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return fields;
}

HttpsEndpoint::HttpsEndpoint(std::vector<asio::io_context*> contexts, asio::ssl::context& tls, const tcp::endpoint& at,
                             std::map<std::string, Handler> routes, std::shared_ptr<spdlog::logger> log,
                             std::chrono::milliseconds timeout, size_t maxConnections)
    : contexts_(std::move(contexts)),
      acceptor_(*contexts_.front()),
      tls_(tls),
      routes_(std::move(routes)),
      log_(std::move(log)),
      timeout_(timeout),
      maxConnections_(maxConnections) {
  acceptor_.open(at.protocol());
  acceptor_.set_option(tcp::acceptor::reuse_address(true));
  acceptor_.bind(at);
  acceptor_.listen();
  // Port 0 in the endpoint means the system picks one, so the real number is asked for here.
  port_ = acceptor_.local_endpoint().port();
}

void HttpsEndpoint::start() { asio::co_spawn(acceptor_.get_executor(), acceptLoop(), asio::detached); }

void HttpsEndpoint::stop() {
  // Closes only the acceptor, on the executor where acceptLoop uses it; connections already open
  // run on until they end by themselves.
  asio::post(acceptor_.get_executor(), [this] {
    boost::system::error_code ec;
    acceptor_.close(ec);
  });
}

asio::awaitable<void> HttpsEndpoint::acceptLoop() {
  size_t next = 0;
  for (;;) {
    boost::system::error_code ec;
    tcp::socket socket(*contexts_[next++ % contexts_.size()]);
    co_await acceptor_.async_accept(socket, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
      if (!acceptor_.is_open()) co_return;
      log_->error("https accept failed: {}", ec.message());
      asio::steady_timer pause(acceptor_.get_executor(), std::chrono::milliseconds(100));
      co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
      continue;
    }
    // Only this coroutine raises the count, so nothing can slip in between the check and the
    // increment below.
    if (open_->load() >= maxConnections_) {
      // Full: this one is closed at once, and the log says so at most once a second.
      const auto now = std::chrono::steady_clock::now();
      if (now - lastRefusalLog_ > std::chrono::seconds(1)) {
        lastRefusalLog_ = now;
        log_->warn("https connection refused: {} open already", open_->load());
      }
      socket.close(ec);
      continue;
    }
    ++*open_;
    auto executor = socket.get_executor();
    // The completion handler runs however serve() ends, by return or by exception, so each
    // increment is matched. It works on its own copy of open_ and does not use the endpoint.
    asio::co_spawn(executor, serve(std::move(socket)), [open = open_](std::exception_ptr) { --*open; });
  }
}

asio::awaitable<HttpsReply> HttpsEndpoint::route(const HttpsRequest& request) {
  // The path must match a route exactly; the method is not looked at here but passed on in the
  // request.
  auto it = routes_.find(request.path);
  if (it == routes_.end()) co_return HttpsReply{404, "text/plain", "not found\n"};
  try {
    co_return co_await it->second(request);
  } catch (const std::exception& e) {
    // The exception's text goes to the log alone, and the client gets the plain 500 below.
    log_->error("https {} {} failed: {}", request.method, request.path, e.what());
  }
  co_return HttpsReply{500, "text/plain", "server error\n"};
}

asio::awaitable<void> HttpsEndpoint::serve(tcp::socket socket) {
  boost::system::error_code ec;
  const auto remote = socket.remote_endpoint(ec);
  const std::string peer = ec ? "unknown peer" : remote.address().to_string() + ":" + std::to_string(remote.port());
  beast::ssl_stream<beast::tcp_stream> stream(std::move(socket), tls_);
  auto& lowest = beast::get_lowest_layer(stream);
  // The limit covers the whole handshake, so a peer that connects and says nothing does not hold
  // its place for long.
  lowest.expires_after(timeout_);
  co_await stream.async_handshake(asio::ssl::stream_base::server, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) {
    log_->info("https {}: handshake failed: {}", peer, ec.message());
    co_return;
  }
  // Kept outside the loop because a read may already bring in the start of the next request.
  beast::flat_buffer buffer;
  for (;;) {
    // A parser handles a single message, so each round needs a new one.
    http::request_parser<http::string_body> parser;
    parser.header_limit(8 * 1024);
    parser.body_limit(kMaxBody);
    lowest.expires_after(timeout_);
    co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
    if (ec == http::error::end_of_stream || ec == asio::ssl::error::stream_truncated) break;
    if (ec) {
      // Errors outside the HTTP category, such as a timeout or a reset, leave nobody to answer, so
      // the connection is just dropped. HTTP errors mean the peer sent something unacceptable and
      // can still be told so.
      if (ec.category() != http::make_error_code(http::error::end_of_stream).category()) {
        log_->info("https {}: {}", peer, ec.message());
        co_return;
      }
      const bool tooLarge = ec == http::error::body_limit || ec == http::error::header_limit;
      log_->warn("https {}: bad request: {}", peer, ec.message());
      // Answers as HTTP/1.1 without keep-alive: after a request that could not be parsed, there is
      // no telling where the next would begin.
      auto res = makeResponse(HttpsReply{tooLarge ? 413u : 400u, "text/plain", tooLarge ? "too large\n" : "bad request\n"},
                              11, false);
      lowest.expires_after(timeout_);
      co_await http::async_write(stream, res, asio::redirect_error(asio::use_awaitable, ec));
      break;
    }
    const auto& req = parser.get();
    HttpsRequest request;
    request.method = std::string(req.method_string());
    const std::string_view target(req.target().data(), req.target().size());
    // The query is cut off before routing: "/a?x=1" is looked up as "/a". Without a question mark
    // the whole target is kept.
    request.path = std::string(target.substr(0, target.find('?')));
    request.contentType = std::string(req[http::field::content_type]);
    request.body = req.body();
    request.peer = peer;
    const bool keepAlive = req.keep_alive();
    const unsigned version = req.version();
    log_->debug("https {} {} from {}", request.method, request.path, peer);
    HttpsReply reply = co_await route(request);
    auto res = makeResponse(reply, version, keepAlive);
    // Set anew so that the time the handler took is not taken from the time for writing the reply.
    lowest.expires_after(timeout_);
    co_await http::async_write(stream, res, asio::redirect_error(asio::use_awaitable, ec));
    if (ec || !keepAlive) break;
  }
  // ec is that of the last operation. A clean end of stream or a finished write goes on to the TLS
  // shutdown; a truncated stream or failed write ends here, as the peer is gone.
  if (ec && ec != http::error::end_of_stream) co_return;
  lowest.expires_after(timeout_);
  // Tells the peer that the stream ends on purpose. The result is not looked at, and the timeout
  // bounds the wait for its answer.
  co_await stream.async_shutdown(asio::redirect_error(asio::use_awaitable, ec));
}

}  // namespace accountserver
