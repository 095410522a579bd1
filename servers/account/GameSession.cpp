/*
 * Serves one game connection with two coroutines on the socket's executor. readLoop gathers bytes
 * into frames and passes each to handle(), which decodes it, has the service answer and sends the
 * reply before the next frame is looked at; watchdog sleeps until deadline() and closes the socket
 * when a limit has passed. They share the time stamps and flags without a lock because both run on
 * that executor, while blocking database work goes to the pool. Whoever closes the socket,
 * readLoop alone does the cleanup, ending with onEnd_.
 */
#include "servers/account/GameSession.h"

#include <array>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <fmt/format.h>

#include "platform/crypto/CryptoError.h"
#include "protocol/account/ProtocolError.h"
#include "protocol/account/ServerRequestMessage.h"
#include "servers/account/OnPool.h"

namespace accountserver {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {
// Reads land here and are copied into the session's frame reader, so an idle connection holds
// no read buffer of its own.
std::array<char, 16384>& readBuffer() {
  // One buffer per I/O thread, shared by all sessions on it, so its contents are good only until
  // the coroutine next suspends.
  static thread_local std::array<char, 16384> buffer;
  return buffer;
}

// What an asynchronous store hands back to the session's coroutine.
struct StoreDone {
  std::exception_ptr error;
  StoreOutcome outcome;
};

// Awaits Storage::storePlayerAsync: the committer's report is posted back to the session's own
// executor, so the coroutine resumes on its thread.
asio::awaitable<StoreDone> storeAsync(Storage& storage, const account::UserInformationSentSerializable& record,
                                      int64_t basedOnRevision) {
  // The lambda may capture by reference because the caller's coroutine stays suspended, with the
  // record in its frame, until the handler has run.
  co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(StoreDone)>(
      [&storage, &record, basedOnRevision](auto handler) {
        // The completion handler can only be moved; holding it through a shared pointer keeps the
        // callback below copyable.
        auto shared = std::make_shared<decltype(handler)>(std::move(handler));
        auto executor = asio::get_associated_executor(*shared);
        storage.storePlayerAsync(record, basedOnRevision, [shared, executor](std::exception_ptr e, StoreOutcome o) {
          asio::post(executor, [shared, done = StoreDone{e, o}]() mutable { (*shared)(std::move(done)); });
        });
      },
      asio::use_awaitable);
}

std::string seconds(std::chrono::milliseconds ms) {
  // Divides as a double to keep fractions: 30000 ms gives "30 s" and 1500 ms gives "1.5 s".
  const auto s = ms.count() / 1000.0;
  return fmt::format("{:g} s", s);
}
}  // namespace

GameSession::GameSession(tcp::socket socket, const GameContext& context, int64_t id, std::function<void(int64_t)> onEnd)
    : socket_(std::move(socket)),
      timer_(socket_.get_executor()),
      context_(context),
      onEnd_(std::move(onEnd)),
      reader_(context.maxFrameBytes) {
  state_.id = id;
  // Errors are collected here instead of thrown, so a peer that has already gone does not make the
  // constructor fail; the read loop finds out later.
  boost::system::error_code ec;
  const auto remote = socket_.remote_endpoint(ec);
  peer_ = ec ? "unknown peer" : remote.address().to_string() + ":" + std::to_string(remote.port());
  // Sends small replies such as the one-byte heartbeat answer at once instead of letting TCP hold
  // them back to fill a packet.
  socket_.set_option(tcp::no_delay(true), ec);
  // Lets read_some in readLoop report would_block instead of stalling the whole I/O thread when
  // there is nothing to read after all.
  socket_.non_blocking(true, ec);
  // Gives the watchdog a starting point, so a peer that never sends a byte still runs into the
  // idle limit.
  lastActivity_ = Clock::now();
}

void GameSession::start() {
  context_.log->info("connection {} from {}", state_.id, peer_);
  if (context_.metrics) context_.metrics->connected();
  // Both lambdas hold a strong reference, so the session lives until the two coroutines have
  // finished, whoever else lets go of it.
  auto self = shared_from_this();
  asio::co_spawn(socket_.get_executor(), [self] { return self->readLoop(); }, asio::detached);
  asio::co_spawn(socket_.get_executor(), [self] { return self->watchdog(); }, asio::detached);
}

void GameSession::close(std::string reason) {
  // Posted so that the socket and closeReason_ are touched only on the session's executor. Closing
  // makes a pending socket wait fail, which takes readLoop to its cleanup; if the socket is closed
  // already, the first reason stands.
  asio::post(socket_.get_executor(), [self = shared_from_this(), reason = std::move(reason)] {
    if (!self->socket_.is_open()) return;
    self->closeReason_ = reason;
    boost::system::error_code ec;
    self->socket_.close(ec);
  });
}

asio::awaitable<void> GameSession::readLoop() {
  std::string reason;
  bool badInput = false;
  try {
    bool open = true;
    while (open) {
      // Every complete frame already buffered is answered before more is read, so requests sent in
      // one burst are served in order.
      while (auto frame = reader_.next()) {
        if (!co_await handle(*frame, reason, badInput)) {
          open = false;
          break;
        }
      }
      if (!open) break;
      if (reader_.buffered() == 0) {
        // No bytes are left over, so no frame is under way and only the idle limit applies.
        frameStarted_.reset();
      } else if (!frameStarted_) {
        // Set once and not renewed by later pieces, so a peer sending a byte now and then cannot
        // stretch the time for a frame.
        frameStarted_ = Clock::now();
        timer_.cancel();  // the frame's own deadline may come before the idle one
      }
      // Waits for readiness first and borrows the thread's buffer afterwards. From readBuffer() to
      // append() nothing suspends, so no other session on this thread can overwrite the bytes.
      co_await socket_.async_wait(tcp::socket::wait_read, asio::use_awaitable);
      boost::system::error_code ec;
      auto& buffer = readBuffer();
      const size_t n = socket_.read_some(asio::buffer(buffer), ec);
      if (ec == asio::error::would_block || ec == asio::error::try_again) continue;
      if (ec == asio::error::eof) {
        reason = "closed by the peer";
        break;
      }
      if (ec) {
        reason = ec.message();
        break;
      }
      lastActivity_ = Clock::now();
      if (context_.metrics) context_.metrics->received(n);
      reader_.append(std::string_view(buffer.data(), n));
    }
  } catch (const account::FrameError& e) {
    reason = e.what();
    // Marks the peer as the cause, which turns the closing log line from info into a warning.
    badInput = true;
  } catch (const boost::system::system_error& e) {
    // When the watchdog or close() shut the socket, the error here is merely the cancelled wait,
    // so the recorded reason is logged instead.
    reason = closeReason_.empty() ? e.code().message() : closeReason_;
  } catch (const std::exception& e) {
    reason = closeReason_.empty() ? e.what() : closeReason_;
  }
  if (!closeReason_.empty() && reason.empty()) reason = closeReason_;
  boost::system::error_code ec;
  socket_.close(ec);
  // Wakes the watchdog, which sees the closed socket and ends; otherwise it would keep the session
  // alive until its next deadline.
  timer_.cancel();
  if (badInput) {
    context_.log->warn("connection {} from {} closed: {}", state_.id, peer_, reason);
  } else {
    context_.log->info("connection {} from {} closed: {}", state_.id, peer_, reason);
  }
  // A failed cleanup is logged and swallowed so that onEnd_ below still runs and the listener gets
  // its place back.
  try {
    co_await onPool(*context_.db, [this] { context_.service->endSession(state_); });
  } catch (const std::exception& e) {
    context_.log->error("connection {}: cleanup failed: {}", state_.id, e.what());
  }
  if (context_.metrics) context_.metrics->disconnected();
  onEnd_(state_.id);
}

asio::awaitable<bool> GameSession::handle(account::Frame& frame, std::string& reason, bool& badInput) {
  using Kind = account::Frame::Kind;
  if (frame.kind != Kind::Message) {
    extended_ = frame.kind == Kind::HeartBeatWithExpiryExtention;
    if (context_.metrics) context_.metrics->heartbeat();
    // Heartbeat answers are a bare byte and do not go through the codec.
    co_await send(extended_ ? "1" : "0");
    co_return true;
  }
  std::string text;
  account::ServerRequestMessage request;
  account::UserInformationSentSerializable record;
  try {
    text = context_.codec->decode(frame.body);
    request = account::ServerRequestMessage::fromJson(text);
    // The record is parsed within this try so that a malformed one counts as bad input before the
    // service or storage is called.
    if (request.reqID == account::ServerRequestMessage::kSetPlayerData)
      record = account::UserInformationSentSerializable::fromJson(request.msg);
  } catch (const platform::CryptoError& e) {
    reason = std::string("frame does not decrypt: ") + e.what();
    badInput = true;
    co_return false;
  } catch (const account::ProtocolError& e) {
    reason = std::string("not a request: ") + e.what();
    badInput = true;
    co_return false;
  }
  AccountService& service = *context_.service;
  std::string answer;
  // From here the watchdog leaves the peer alone, however long the database takes.
  busy_ = true;
  const auto started = Clock::now();
  auto kind = AccountMetrics::Request::CreateUser;
  switch (request.reqID) {
    case account::ServerRequestMessage::kCreateUser:
      answer = co_await onPool(*context_.db, [&] { return service.createUser(request.msg); });
      break;
    case account::ServerRequestMessage::kGetPlayerData:
      kind = AccountMetrics::Request::GetPlayerData;
      // Tried on the I/O thread first; only when it has no answer is the request handed to the
      // pool.
      if (auto quick = service.getPlayerDataQuickly(state_, request.msg)) {
        answer = std::move(*quick);
      } else {
        answer = co_await onPool(*context_.db, [&] { return service.getPlayerData(state_, request.msg); });
      }
      break;
    case account::ServerRequestMessage::kSetPlayerData:
      kind = AccountMetrics::Request::SetPlayerData;
      // The refusal check comes first, so a refused record reaches neither way of storing.
      if (auto refused = service.refuseStore(state_, record)) {
        answer = std::move(*refused);
      } else if (service.storage().storesAsync()) {
        const auto done = co_await storeAsync(service.storage(), record, state_.revision);
        answer = service.storeReply(state_, record, done.error, done.outcome);
      } else {
        answer = co_await onPool(*context_.db, [&] { return service.setPlayerData(state_, record); });
      }
      break;
    default:
      busy_ = false;
      reason = "unknown reqID " + std::to_string(request.reqID);
      badInput = true;
      co_return false;
  }
  // Cleared before sending because deadline() tests busy_ first: left set, it would hide the limit
  // on a peer that does not take its reply.
  busy_ = false;
  if (context_.metrics) context_.metrics->request(kind, std::chrono::duration<double>(Clock::now() - started).count());
  co_await send(context_.codec->encode(answer));
  co_return true;
}

asio::awaitable<void> GameSession::send(std::string bytes) {
  writeStarted_ = Clock::now();
  writing_ = true;
  if (context_.metrics) context_.metrics->sent(bytes.size());
  // bytes was taken by value, so it lives in this coroutine's frame for as long as the write needs
  // it.
  co_await asio::async_write(socket_, asio::buffer(bytes), asio::use_awaitable);
  writing_ = false;
  lastActivity_ = Clock::now();
}

// When the connection is to be closed if nothing changes before. A request being answered is our
// own time and never counts against the peer; the check then comes again one idle period later.
GameSession::Clock::time_point GameSession::deadline(Clock::time_point now, const char*& why) const {
  const auto& t = context_.timeouts;
  if (busy_) {
    // A null reason tells the watchdog to sleep again and not to close.
    why = nullptr;
    return now + t.idle;
  }
  if (writing_) {
    why = "reply not taken";
    return writeStarted_ + t.io;
  }
  why = "idle";
  auto at = lastActivity_ + (extended_ ? t.idleExtended : t.idle);
  // The earlier limit wins. With 30 s idle and 10 s io, a frame begun at second 5 whose last piece
  // came at second 12 would be idle at 42, but is due at 15.
  if (frameStarted_ && *frameStarted_ + t.io < at) {
    why = "frame not complete";
    at = *frameStarted_ + t.io;
  }
  return at;
}

asio::awaitable<void> GameSession::watchdog() {
  const auto& t = context_.timeouts;
  while (socket_.is_open()) {
    const auto now = Clock::now();
    const char* why = nullptr;
    const auto at = deadline(now, why);
    if (why && now >= at) {
      const std::string what = why;
      if (what == "idle") {
        closeReason_ = "idle for " + seconds(extended_ ? t.idleExtended : t.idle);
      } else {
        closeReason_ = what + " within " + seconds(t.io);
      }
      boost::system::error_code ec;
      socket_.close(ec);
      co_return;
    }
    // The timer is not moved on each read. If it was set for second 30 and bytes came at second
    // 10, it fires at 30, finds the deadline is now 40 and sleeps again.
    timer_.expires_at(at);
    boost::system::error_code ec;
    // The error is ignored: whether the timer ran out or was cancelled, the loop looks at the
    // socket and the deadline afresh.
    co_await timer_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  }
}

}  // namespace accountserver
