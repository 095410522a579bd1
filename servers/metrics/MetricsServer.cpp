/*
 * Serves the registry's page over plain HTTP from one background thread. The constructor binds the
 * port, queues the accept loop and starts the thread; the loop then spawns one coroutine per
 * connection, up to a limit, and each of these renders the page afresh for every GET. Destruction
 * stops the io_context and joins the thread, so the registry must outlive the server.
 */
#include "servers/metrics/MetricsServer.h"

#include <atomic>
#include <stdexcept>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fmt/format.h>

namespace metrics {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// The acceptor is declared after the io_context it uses, so it is destroyed first.
struct MetricsServer::Impl {
  const Registry& registry;
  std::shared_ptr<spdlog::logger> log;
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  std::atomic<size_t> open{0};
  std::thread thread;

  Impl(const Registry& r, std::shared_ptr<spdlog::logger> l) : registry(r), log(std::move(l)) {}

  asio::awaitable<void> acceptLoop() {
    for (;;) {
      boost::system::error_code ec;
      tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
      if (ec) {
        if (ec == asio::error::operation_aborted) co_return;
        continue;
      }
      // Over the limit a connection is accepted and closed at once rather than left waiting in the
      // backlog.
      if (open >= kMaxConnections) {
        socket.close(ec);
        continue;
      }
      // Counted before the coroutine is spawned, so the next accept already sees it; serve() takes
      // it off again.
      ++open;
      asio::co_spawn(io, serve(std::move(socket)), asio::detached);
    }
  }

  // One connection: requests in turn, each read within a few seconds, until the peer closes.
  asio::awaitable<void> serve(tcp::socket socket) {
    beast::tcp_stream stream(std::move(socket));
    // Lives across requests because a read may also bring in the start of the next one.
    beast::flat_buffer buffer(8192);
    try {
      for (;;) {
        // A parser handles a single message, hence a new one each round. With empty_body, a
        // request carrying a body fails to parse and ends the connection.
        http::request_parser<http::empty_body> parser;
        parser.header_limit(8192);
        // The deadline covers the whole read, so a kept-alive connection idle for five seconds is
        // dropped too.
        stream.expires_after(std::chrono::seconds(5));
        co_await http::async_read(stream, buffer, parser, asio::use_awaitable);
        const auto& req = parser.get();
        http::response<http::string_body> res{http::status::ok, req.version()};
        res.set(http::field::server, "brakora-metrics");
        const auto target = std::string_view(req.target().data(), req.target().size());
        // "/metrics?x=1" gives "/metrics"; without a '?', find() returns npos and substr() keeps
        // the whole target.
        const auto path = target.substr(0, target.find('?'));
        if (path != "/metrics") {
          res.result(http::status::not_found);
          res.set(http::field::content_type, "text/plain");
          res.body() = "not found: the metrics are at /metrics\n";
        } else if (req.method() != http::verb::get && req.method() != http::verb::head) {
          res.result(http::status::method_not_allowed);
          res.set(http::field::allow, "GET, HEAD");
        } else {
          res.set(http::field::content_type, "text/plain; version=0.0.4; charset=utf-8");
          if (req.method() == http::verb::get) res.body() = registry.render();
        }
        res.keep_alive(req.keep_alive());
        res.prepare_payload();
        // Starts a new deadline, or the write would get only what the read left over.
        stream.expires_after(std::chrono::seconds(5));
        co_await http::async_write(stream, res, asio::use_awaitable);
        if (!res.keep_alive()) break;
      }
    } catch (const std::exception&) {
      // A closed, slow or malformed request ends this connection only.
    }
    // Reached after a normal end and after an exception alike, so the count is always given back.
    // A shutdown error is ignored since the peer may be gone already.
    boost::system::error_code ec;
    stream.socket().shutdown(tcp::socket::shutdown_both, ec);
    --open;
  }
};

// Binding happens on the caller's thread, so a bad address or a busy port is thrown from here
// before any thread exists.
MetricsServer::MetricsServer(const Registry& registry, const std::string& listen, uint16_t port,
                             std::shared_ptr<spdlog::logger> log)
    : impl_(std::make_unique<Impl>(registry, std::move(log))) {
  boost::system::error_code ec;
  const auto address = asio::ip::make_address(listen, ec);
  if (ec) throw std::runtime_error(fmt::format("the metrics address '{}' is not an IP address", listen));
  try {
    const tcp::endpoint at(address, port);
    impl_->acceptor.open(at.protocol());
    impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
    impl_->acceptor.bind(at);
    impl_->acceptor.listen();
  } catch (const boost::system::system_error& e) {
    throw std::runtime_error(fmt::format("cannot serve metrics on {}:{}: {}", listen, port, e.code().message()));
  }
  // Queued before the thread starts, because run() returns at once when there is no work.
  asio::co_spawn(impl_->io, impl_->acceptLoop(), asio::detached);
  impl_->thread = std::thread([io = &impl_->io] { io->run(); });
  // this->port() asks the socket, which gives the real number when the port argument is 0 and the
  // system picked one.
  impl_->log->info("metrics on http://{}:{}/metrics", listen, this->port());
}

// The join must come before impl_ is freed, as the thread is still inside its io_context until
// run() returns.
MetricsServer::~MetricsServer() {
  impl_->io.stop();
  impl_->thread.join();
}

uint16_t MetricsServer::port() const {
  boost::system::error_code ec;
  return impl_->acceptor.local_endpoint(ec).port();
}

}  // namespace metrics
