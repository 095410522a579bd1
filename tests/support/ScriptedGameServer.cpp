/*
 * Serves scripted answers to game clients from one background thread that runs the io_context.
 * Each accepted connection gets a Session that reads bytes, cuts them into frames and passes each
 * frame to a handler, which records the request, runs the script and returns the bytes to send.
 * The test thread reads the results through atomic counters and a request list guarded by a mutex.
 * Since the script and its delays run on that one thread, a slow answer holds up all connections.
 */
#include "support/ScriptedGameServer.h"

#include <list>

#include <boost/asio.hpp>

#include "protocol/account/FrameReader.h"

namespace accounttest {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct ScriptedGameServer::Impl {
  // Declared first so that it is destroyed after the acceptor and the listed sockets, which are
  // built on it.
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::thread thread;
  mutable std::mutex mutex;
  std::vector<account::ServerRequestMessage> requests;
  std::list<std::shared_ptr<tcp::socket>> sockets;
  // Kept as a member so that the accept handler can call it again for the next client.
  std::function<void()> accept;  ///< takes the next connection
};

namespace {
// Nothing else owns a session: the pending read holds it through `self`, and it is freed once no
// further read is started.
struct Session : std::enable_shared_from_this<Session> {
  std::shared_ptr<tcp::socket> socket;
  account::FrameReader reader;
  std::array<char, 4096> buffer{};
  std::function<std::optional<std::string>(account::Frame&, bool& close)> handle;
  std::atomic<int>* open = nullptr;

  void read() {
    auto self = shared_from_this();
    socket->async_read_some(asio::buffer(buffer), [self](const boost::system::error_code& ec, size_t n) {
      if (ec) {
        // A client's close arrives here as an error. This exit and the one after a scripted close
        // each lower the open count once, and neither reads again.
        --*self->open;
        return;
      }
      self->reader.append(std::string_view(self->buffer.data(), n));
      std::string out;
      bool close = false;
      try {
        // One read may bring part of a frame or several; the reader keeps an unfinished rest for
        // the next read, and the answers to whole frames go out in one write.
        while (auto frame = self->reader.next())
          if (auto bytes = self->handle(*frame, close)) out += *bytes;
      } catch (const std::exception&) {
        // A bad frame or a throwing script ends the connection, after the answers already gathered
        // have been sent.
        close = true;
      }
      boost::system::error_code ignored;
      if (!out.empty()) asio::write(*self->socket, asio::buffer(out), ignored);
      if (close) {
        self->socket->shutdown(tcp::socket::shutdown_both, ignored);
        self->socket->close(ignored);
        --*self->open;
        return;
      }
      self->read();
    });
  }
};
}  // namespace

ScriptedGameServer::ScriptedGameServer(const account::FrameCodec& codec, Script script)
    : impl_(std::make_unique<Impl>()), codec_(codec), script_(std::move(script)) {
  tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(ep.protocol());
  impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  impl_->acceptor.bind(ep);
  impl_->acceptor.listen();
  // Read before the thread starts, so port() is valid as soon as the constructor returns.
  port_ = impl_->acceptor.local_endpoint().port();
  impl_->accept = [this] {
    auto socket = std::make_shared<tcp::socket>(impl_->io);
    impl_->acceptor.async_accept(*socket, [this, socket](const boost::system::error_code& ec) {
      // An error, such as a closed acceptor, ends the accept chain, because the next accept is not
      // queued.
      if (ec) return;
      ++connections_;
      ++open_;
      {
        std::lock_guard lock(impl_->mutex);
        impl_->sockets.push_back(socket);
      }
      auto session = std::make_shared<Session>();
      session->socket = socket;
      session->open = &open_;
      session->handle = [this, socket](account::Frame& frame, bool& close) -> std::optional<std::string> {
        if (frame.kind != account::Frame::Kind::Message) {
          ++heartbeats_;
          return std::string(frame.kind == account::Frame::Kind::HeartBeat ? "0" : "1");
        }
        const auto request = account::ServerRequestMessage::fromJson(codec_.decode(frame.body));
        {
          std::lock_guard lock(impl_->mutex);
          // Recorded before the script runs, so a test can count a request that is delayed or left
          // unanswered.
          impl_->requests.push_back(request);
        }
        const Answer a = script_(request);
        if (a.delay.count() > 0) std::this_thread::sleep_for(a.delay);
        // Set before the choice of answer, so `close` works together with `none` too. After that
        // the first match wins: none, raw, pieces, then text.
        close = a.close;
        if (a.none) return std::nullopt;
        if (a.raw) return *a.raw;
        if (!a.pieces.empty()) {
          // Writes all pieces but the last, which the session sends. Three pieces mean two writes
          // here and 60 ms of waiting.
          for (size_t i = 0; i + 1 < a.pieces.size(); ++i) {
            boost::system::error_code ignored;
            asio::write(*socket, asio::buffer(a.pieces[i]), ignored);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
          }
          return a.pieces.back();
        }
        return codec_.encode(a.text);
      };
      session->read();
      impl_->accept();
    });
  };
  // Queued before the thread starts; without pending work run() would return at once.
  impl_->accept();
  impl_->thread = std::thread([this] { impl_->io.run(); });
}

ScriptedGameServer::~ScriptedGameServer() {
  asio::post(impl_->io, [this] {
    boost::system::error_code ignored;
    impl_->acceptor.close(ignored);
    std::lock_guard lock(impl_->mutex);
    for (auto& s : impl_->sockets) s->close(ignored);
  });
  impl_->io.stop();
  // Joined before the members are freed, since the handlers use `this`.
  if (impl_->thread.joinable()) impl_->thread.join();
}

void ScriptedGameServer::closeAll() {
  // Posted because the sockets belong to the io thread. The call returns before they are closed,
  // so a test waits for openConnections() to fall.
  asio::post(impl_->io, [this] {
    boost::system::error_code ignored;
    std::lock_guard lock(impl_->mutex);
    for (auto& s : impl_->sockets) {
      s->shutdown(tcp::socket::shutdown_both, ignored);
      s->close(ignored);
    }
  });
}

std::vector<account::ServerRequestMessage> ScriptedGameServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

size_t ScriptedGameServer::count(uint8_t reqID) const {
  std::lock_guard lock(impl_->mutex);
  size_t n = 0;
  for (const auto& r : impl_->requests) n += r.reqID == reqID;
  return n;
}

}  // namespace accounttest
