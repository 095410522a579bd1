#include "support/HttpsServer.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

namespace testsupport {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

struct HttpsServer::Impl {
  asio::io_context io;
  asio::ssl::context tls{asio::ssl::context::tls_server};
  tcp::acceptor acceptor{io};
  Handler handler;
  std::thread thread;
  // Guards lastBody and answer. The handler needs no lock, as it is set before the thread starts
  // and not changed later.
  mutable std::mutex mutex;
  std::string lastBody;
  std::string answer;  ///< for the server without a handler
  std::atomic<int> requests{0};

  void serveOne(tcp::socket socket) {
    beast::ssl_stream<tcp::socket> stream(std::move(socket), tls);
    beast::error_code ec;
    stream.handshake(asio::ssl::stream_base::server, ec);
    // A client that rejects the certificate ends here; it is not counted, and the accept loop goes
    // on.
    if (ec) return;
    beast::flat_buffer buffer;
    http::request<http::string_body> req;
    http::read(stream, buffer, req, ec);
    if (ec) return;
    ++requests;
    {
      // The lock ends before the handler runs: the built-in handler takes the same mutex, which
      // cannot be locked twice by one thread.
      std::lock_guard<std::mutex> lock(mutex);
      lastBody = req.body();
    }
    http::response<http::string_body> res{http::status::ok, req.version()};
    res.set(http::field::content_type, "text/plain");
    // Runs on the server's thread. An exception from the handler would leave that thread and end
    // the process.
    res.body() = handler(std::string(req.target()), req.body());
    res.prepare_payload();
    // Tells the client that the connection ends after this answer, as only one request is read
    // from it.
    res.keep_alive(false);
    http::write(stream, res, ec);
    stream.shutdown(ec);
  }
};

HttpsServer::HttpsServer(const std::filesystem::path& certFile, const std::filesystem::path& keyFile, Handler handler)
    : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  impl_->tls.use_certificate_chain_file(certFile.string());
  impl_->tls.use_private_key_file(keyFile.string(), asio::ssl::context::pem);
  // Port 0 lets the system choose a free port, so servers in parallel tests do not collide; port()
  // reads the choice back.
  tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(ep.protocol());
  impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  impl_->acceptor.bind(ep);
  impl_->acceptor.listen();
  // Started last, when handler, certificate and listening socket are ready. It holds a pointer to
  // Impl, which stays valid because the destructor joins the thread first.
  impl_->thread = std::thread([impl = impl_.get()] {
    for (;;) {
      beast::error_code ec;
      tcp::socket socket(impl->io);
      impl->acceptor.accept(socket, ec);
      if (ec) return;  // closed
      impl->serveOne(std::move(socket));
    }
  });
}

// The lambda uses impl_ only when a request arrives, and by then the other constructor has created
// it. Until setAnswer() is called the answer is an empty body.
HttpsServer::HttpsServer(const std::filesystem::path& certFile, const std::filesystem::path& keyFile)
    : HttpsServer(certFile, keyFile, [this](const std::string&, const std::string&) {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        return impl_->answer;
      }) {}

// Holds for requests handled from now on; it has no effect on a server made with a handler of its
// own.
void HttpsServer::setAnswer(std::string text) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->answer = std::move(text);
}

HttpsServer::~HttpsServer() {
  beast::error_code ec;
  // Closing the acceptor from this thread does not wake a blocking accept reliably; shut the
  // listening socket down at the system level, which does.
  ::shutdown(impl_->acceptor.native_handle(), SHUT_RDWR);
  // Joined before the acceptor is closed, so the thread is no longer using it; a request in
  // progress is finished first.
  if (impl_->thread.joinable()) impl_->thread.join();
  impl_->acceptor.close(ec);
}

uint16_t HttpsServer::port() const { return impl_->acceptor.local_endpoint().port(); }

std::string HttpsServer::lastBody() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->lastBody;
}

int HttpsServer::requests() const { return impl_->requests; }

// Finds the first pair with this name and decodes its value: in "a=1&rec=x%2By+z" the field "rec"
// gives "x+y z". A missing field and an empty value both give an empty string.
std::string HttpsServer::formValue(const std::string& body, const std::string& field) {
  size_t at = 0;
  while (at <= body.size()) {
    const size_t end = std::min(body.find('&', at), body.size());
    const std::string pair = body.substr(at, end - at);
    // The '=' belongs to the comparison, so "rec" does not match "record=1".
    if (pair.rfind(field + "=", 0) == 0) {
      std::string out;
      for (size_t i = field.size() + 1; i < pair.size(); ++i) {
        // Decodes only when two characters follow the '%'; in "50%" it is kept as it is.
        if (pair[i] == '%' && i + 2 < pair.size()) {
          out += static_cast<char>(std::stoi(pair.substr(i + 1, 2), nullptr, 16));
          i += 2;
        } else {
          out += pair[i] == '+' ? ' ' : pair[i];
        }
      }
      return out;
    }
    at = end + 1;
  }
  return {};
}

}  // namespace testsupport
