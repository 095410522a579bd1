/*
 * Keeps one TCP connection to the game server and matches the replies on it to the requests and
 * heartbeats sent. connect tries every resolved address and keeps the first socket that opens,
 * after which one read is kept pending. Outgoing bytes queue in outbox_, and awaited_ records in
 * the same order what each should be answered with, since replies carry no identifier and are
 * matched by position alone. The queues, the buffers and the socket are touched only on strand_;
 * public calls post their work there. Every ending goes through lost, which answers the requests
 * still waiting with an empty reply.
 */
#include "account/AsynchronousClient.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <spdlog/spdlog.h>

#include "engine/core/PoolTimer.h"

namespace account {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

const char* toString(ConnectionState state) {
  switch (state) {
    case ConnectionState::failedToConnect: return "failedToConnect";
    case ConnectionState::disconnected: return "disconnected";
    case ConnectionState::connected: return "connected";
    case ConnectionState::notInitilized: return "notInitilized";
    case ConnectionState::connecting: return "connecting";
    case ConnectionState::sending: return "sending";
    case ConnectionState::receiving: return "receiving";
  }
  // Reached only by a value outside the enumerators. Without a default case, compilers can warn
  // when a new enumerator is not handled.
  return "?";
}

const char* toString(Request request) {
  switch (request) {
    case Request::createUser: return "createUser";
    case Request::getPlayerData: return "getPlayerData";
    case Request::syncPlayerDataGet: return "syncPlayerDataGet";
    case Request::syncPlayerDataSet: return "syncPlayerDataSet";
    case Request::None: return "None";
    case Request::roomTicket: return "roomTicket";
  }
  return "?";
}

namespace {
// Uses the steady clock, so a change of the system time does not distort a round trip.
int32_t millisecondsSince(std::chrono::steady_clock::time_point t) {
  return static_cast<int32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count());
}
}  // namespace

// The object must be owned by a shared_ptr from the start, because its handlers hold it through
// shared_from_this.
std::shared_ptr<AsynchronousClient> AsynchronousClient::create(asio::io_context& io, Shared& shared, Aes aes,
                                                               Options options, Listener listener,
                                                               std::shared_ptr<spdlog::logger> log) {
  return std::shared_ptr<AsynchronousClient>(
      new AsynchronousClient(io, shared, std::move(aes), std::move(options), std::move(listener), std::move(log)));
}

AsynchronousClient::AsynchronousClient(asio::io_context& io, Shared& shared, Aes aes, Options options,
                                       Listener listener, std::shared_ptr<spdlog::logger> log)
    : io_(io),
      strand_(asio::make_strand(io)),
      shared_(shared),
      aes_(std::move(aes)),
      options_(std::move(options)),
      listener_(std::move(listener)),
      log_(std::move(log)),
      resolver_(strand_),
      data_(size) {}

// The timer's callback holds only a weak pointer, so the client can be destroyed while the timer
// is still pending.
AsynchronousClient::~AsynchronousClient() {
  if (replyTimer_) replyTimer_->dispose();
}

// --- frames ---

std::string AsynchronousClient::Combine(std::string_view first, std::string_view second) {
  std::string out;
  out.reserve(first.size() + second.size());
  out.append(first).append(second);
  return out;
}

bool AsynchronousClient::Equals(std::string_view source, std::string_view separator, size_t index) {
  // The first test keeps the subtraction in the second from wrapping below zero; together they
  // keep the comparison inside source.
  if (index > source.size() || separator.size() > source.size() - index) return false;
  return source.substr(index, separator.size()) == separator;
}

// Splits at every separator and keeps empty pieces: "a||b||" with "||" matches at 1 and 4 and
// gives "a", "b" and "". There is always one piece more than there are separators, so an empty
// source gives one empty piece.
std::vector<std::string> AsynchronousClient::Separate(std::string_view source, std::string_view separator) {
  std::vector<std::string> pieces;
  if (separator.empty()) {
    pieces.emplace_back(source);
    return pieces;
  }
  size_t start = 0;
  for (size_t i = 0; i < source.size();) {
    if (Equals(source, separator, i)) {
      pieces.emplace_back(source.substr(start, i - start));
      i += separator.size();
      start = i;
    } else {
      // Moves on by one byte after a mismatch, but by the whole separator after a match, so
      // matches do not overlap.
      ++i;
    }
  }
  pieces.emplace_back(source.substr(start));
  return pieces;
}

// --- connect ---

void AsynchronousClient::keepAlive(Socket& socket) {
  // A peer that vanished (no close, no reset) is found within about idle + count × interval.
  boost::system::error_code ignored;
  socket.set_option(asio::socket_base::keep_alive(true), ignored);
  // The system's own values are far longer, on Linux two hours before the first probe. Failures
  // are ignored, since the connection works without the probes.
  const int idle = kKeepAliveIdleSeconds, interval = kKeepAliveIntervalSeconds, count = kKeepAliveProbes;
  ::setsockopt(socket.native_handle(), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  ::setsockopt(socket.native_handle(), IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  ::setsockopt(socket.native_handle(), IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

// Reports the outcome of connecting at most once, however many attempts finish; the first call
// decides.
void AsynchronousClient::report(bool ok, std::string msg) {
  if (reported_) return;
  reported_ = true;
  if (listener_.connectReport) listener_.connectReport(ok, std::move(msg));
}

// The shared state must be connecting by the time an attempt finishes, because attemptDone
// otherwise closes the socket and reports nothing.
void AsynchronousClient::connect(bool internetReachable) {
  auto self = shared_from_this();
  if (!internetReachable) {
    // Posted, so that the listener is not called from inside connect.
    asio::post(strand_, [self] { self->report(false, "Network is not reachable"); });
    return;
  }
  resolver_.async_resolve(
      options_.host, std::to_string(options_.port),
      asio::bind_executor(strand_, [self](const boost::system::error_code& ec, tcp::resolver::results_type results) {
        if (ec) return self->report(false, ec.message());
        if (results.empty()) return self->report(false, "the game server's host has no address");
        try {
          // Every address at once; the first that connects is the connection.
          for (const auto& entry : results) {
            auto socket = std::make_shared<Socket>(self->strand_);
            // This loop runs on the strand, as attemptDone does, so all attempts are counted
            // before the first one can finish.
            ++self->numberOFSocketsToTest;
            socket->async_connect(entry.endpoint(),
                                  asio::bind_executor(self->strand_, [self, socket](const boost::system::error_code& e) {
                                    self->attemptDone(socket, e);
                                  }));
          }
        } catch (const std::exception& e) {
          self->report(false, e.what());
        }
      }));
}

// Takes the result of one attempt. With three addresses, a failure brings the count from 3 to 2
// and waits; a success then reports at once without waiting for the third, whose socket is closed
// if it opens later. Only when the last one fails with none connected is the failure reported.
void AsynchronousClient::attemptDone(const std::shared_ptr<Socket>& socket, const boost::system::error_code& ec) {
  boost::system::error_code ignored;
  if (shared_.currentConnictionState.load() != ConnectionState::connecting || closed_) {
    socket->close(ignored);
    return;
  }
  if (!ec) {
    if (!client_ && !reported_) {
      client_ = socket;
      // Sends small frames at once instead of holding them back to be merged with later ones.
      client_->set_option(tcp::no_delay(true), ignored);
      keepAlive(*client_);
      anAttemptConnected_ = true;
      hasSocket_ = true;
      connected_ = true;
    } else {
      socket->close(ignored);  // an attempt that won after another: never the connection
    }
  }
  --numberOFSocketsToTest;
  if (numberOFSocketsToTest > 0 && !anAttemptConnected_) return;
  const bool ok = anAttemptConnected_;
  numberOFSocketsToTest = 0;
  anAttemptConnected_ = false;
  // Tested before report sets the flag, so that reading starts for the winning attempt only.
  if (ok && !reported_) startReading();
  report(ok, ok ? "connected" : "failed to connect");
}

// --- sending ---

void AsynchronousClient::sendData(const std::string& dataToSend, Request kind) {
  // The delimiter is added after encryption, in the clear, so the receiver can find the end of a
  // frame before decrypting it.
  std::string frame = Combine(aes_.encrypt(dataToSend), delimiter);
  shared_.currentRequest = kind;
  // Here the listener is called directly, on the caller's thread and before sendData returns;
  // later answers come from the strand.
  if (!connected_) {
    // Nothing reaches the network; the request is answered as one without a usable reply.
    if (listener_.disconnectedWhileSending) listener_.disconnectedWhileSending();
    if (listener_.reply) listener_.reply(kind, {});
    return;
  }
  auto self = shared_from_this();
  asio::post(strand_, [self, kind, frame = std::move(frame)]() mutable {
    // The connection may have closed between the check above and this handler's turn on the
    // strand. lost has then already emptied awaited_, so the request must be answered here.
    if (self->closed_) {
      if (self->listener_.disconnectedWhileSending) self->listener_.disconnectedWhileSending();
      if (self->listener_.reply) self->listener_.reply(kind, {});
      return;
    }
    // Recorded before the write and in the same handler, so awaited_ keeps the order of outbox_
    // and no reply can come before its entry.
    self->awaited_.push_back({false, kind, std::chrono::steady_clock::now()});
    self->queueWrite(std::move(frame), true);
  });
}

// Tells what is known now, without waiting for the network. With sendHeartBeat it also queues a
// heartbeat, and a dead connection shows only in a later call, once the write or the read has
// failed.
bool AsynchronousClient::isConnected(bool sendHeartBeat, bool internetReachable, bool extendedExpiry) {
  if (!hasSocket_ || !internetReachable) return false;
  const bool flag = connected_;
  if (!sendHeartBeat || !flag) return flag;
  auto self = shared_from_this();
  asio::post(strand_, [self, extendedExpiry] {
    if (self->closed_) return;
    self->awaited_.push_back({true, Request::None, std::chrono::steady_clock::now()});
    // Marked as no request: a heartbeat starts no reply timer, and its failure is not reported as
    // a disconnect while sending.
    self->queueWrite(std::string(extendedExpiry ? heartBeatPacketWithExpiryExtention : heartBeatPacket), false);
  });
  return true;
}

void AsynchronousClient::queueWrite(std::string bytes, bool isRequest) {
  outbox_.emplace_back(std::move(bytes), isRequest);
  // Only one async_write may be under way on a socket, or the bytes of two frames could mix; a
  // running write takes the next frame itself when it completes.
  if (!writing_) writeNext();
}

void AsynchronousClient::writeNext() {
  if (outbox_.empty() || closed_ || !client_) {
    writing_ = false;
    return;
  }
  writing_ = true;
  // async_write does not copy the bytes, so the handler shares ownership of the frame until the
  // write is complete.
  auto frame = std::make_shared<std::pair<std::string, bool>>(std::move(outbox_.front()));
  outbox_.pop_front();
  auto self = shared_from_this();
  asio::async_write(*client_, asio::buffer(frame->first),
                    asio::bind_executor(strand_, [self, frame](const boost::system::error_code& ec, size_t) {
                      if (ec) {
                        if (frame->second && self->listener_.disconnectedWhileSending)
                          self->listener_.disconnectedWhileSending();
                        // The failed request is already in awaited_, so lost gives it its empty
                        // reply.
                        self->lost("send failed: " + ec.message());
                        return;
                      }
                      if (frame->second) self->armReplyTimer();
                      self->writeNext();
                    }));
}

// Each written request replaces the timer, so the time counts from the latest one. Running out
// only logs a warning.
void AsynchronousClient::armReplyTimer() {
  if (replyTimer_) replyTimer_->dispose();
  // A strong pointer would keep the client alive until the timer had run out.
  std::weak_ptr<AsynchronousClient> weak = shared_from_this();
  const auto seconds = options_.replyTimeout;
  replyTimer_ = std::make_unique<engine::PoolTimer>(io_, options_.replyTimeout, [weak, seconds] {
    auto self = weak.lock();
    if (!self) return;
    // awaited_ belongs to the strand, so the callback does not read it directly.
    asio::post(self->strand_, [self, seconds] {
      // A slow database is no lost connection: the reply is still awaited, and the connection
      // ends only when the socket itself is found dead (the server closes it, or the keep-alive
      // probes go unanswered).
      for (const auto& a : self->awaited_)
        if (!a.heartbeat) {
          self->log_->warn("No reply from the game server within {} ms; waiting on while the connection lives",
                           seconds.count());
          return;
        }
    });
  });
  replyTimer_->start();
}

// --- receiving ---

void AsynchronousClient::startReading() {
  if (closed_ || !client_) return;
  auto self = shared_from_this();
  // data_ can be reused for every read because the next one starts only after onRead has copied
  // the bytes out.
  client_->async_read_some(asio::buffer(data_), asio::bind_executor(strand_, [self](const boost::system::error_code& ec,
                                                                                     size_t n) { self->onRead(ec, n); }));
}

void AsynchronousClient::onRead(const boost::system::error_code& ec, size_t n) {
  if (closed_) return;
  if (ec || n == 0) {
    lost(ec == asio::error::eof || n == 0 ? "closed by the server" : ec.message());
    return;
  }
  // TCP keeps no message boundaries: a read may end inside a frame or hold several, so bytes
  // gather here until takeReplies can use them.
  inbox_.append(data_.data(), n);
  takeReplies();
  startReading();
}

// Consumes inbox_ in the order of awaited_. If a heartbeat and then a request are waiting, the
// first byte goes to the heartbeat and what follows, up to the delimiter, to the request. An
// incomplete answer stops the loop until more bytes arrive, and everything behind it waits too.
void AsynchronousClient::takeReplies() {
  while (!closed_ && !awaited_.empty()) {
    Awaited& next = awaited_.front();
    if (next.heartbeat) {
      if (inbox_.empty()) return;
      inbox_.erase(0, 1);  // the server's one byte; its value does not matter
      shared_.heartbeatRequestRoundTripTime = millisecondsSince(next.sentAt);
      awaited_.pop_front();
      continue;
    }
    const size_t end = inbox_.find(delimiter);
    if (end == std::string::npos) {
      // The limit applies only while no delimiter has been found; it keeps an endless frame from
      // filling memory.
      if (inbox_.size() > kMaxReply) lost("a reply frame longer than " + std::to_string(kMaxReply) + " bytes");
      return;
    }
    // Copied, because pop_front destroys the entry that next refers to.
    const Awaited done = next;
    awaited_.pop_front();
    if (replyTimer_) replyTimer_->dispose();
    shared_.dataExchangeRequestRoundTripTime = millisecondsSince(done.sentAt);
    // Decrypts before the erase below, since the view points into inbox_.
    std::optional<std::string> text = aes_.decrypt(std::string_view(inbox_).substr(0, end));
    inbox_.erase(0, end + delimiter.size());
    if (!text) {
      log_->warn("A reply of the game server does not decrypt; closing the connection");
      // This request has left awaited_, so lost would not answer it; lost takes care of those
      // behind it.
      if (listener_.reply) listener_.reply(done.kind, {});
      lost("reply does not decrypt");
      return;
    }
    if (listener_.reply) listener_.reply(done.kind, std::move(*text));
  }
  // What nothing waits for (a second frame in one read) is dropped.
  if (awaited_.empty()) inbox_.clear();
}

// --- closing ---

void AsynchronousClient::lost(const std::string& why) {
  // Several paths can report the same end, such as a failed write and a failed read; only the
  // first has any effect.
  if (closed_) return;
  closed_ = true;
  connected_ = false;
  if (replyTimer_) replyTimer_->dispose();
  boost::system::error_code ignored;
  // A lookup still running then completes with an error, which its handler reports as a failed
  // connect.
  resolver_.cancel();
  if (client_) {
    client_->shutdown(tcp::socket::shutdown_both, ignored);
    client_->close(ignored);
  }
  log_->info("Game server connection closed: {}", why);
  std::deque<Awaited> awaited;
  // Emptied before the listener is called, so each request is answered once. connected_ is already
  // false, so a sendData made from within a reply is answered at once instead of being queued.
  awaited.swap(awaited_);
  outbox_.clear();
  inbox_.clear();
  for (const auto& a : awaited)
    if (!a.heartbeat && listener_.reply) listener_.reply(a.kind, {});
}

void AsynchronousClient::closeConnection(const std::string& internalMsg) {
  // Cleared at once, so that isConnected and sendData see the end before the strand gets to the
  // closing itself.
  connected_ = false;
  asio::post(strand_, [self = shared_from_this(), internalMsg] { self->lost(internalMsg); });
}

}  // namespace account
