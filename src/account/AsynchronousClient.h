#pragma once
// The client side of the game server's TCP protocol on Boost.Asio, on the device's pool threads.
// It resolves the game server's host, tries every address at once and keeps the first that
// connects (reported once), sends one request at a time as an AES frame (ciphertext + "<EOF>"),
// reads its reply frame, and sends the clear heartbeats "0<EOF>" / "1<EOF>" that the server
// answers with one byte.
//
// One read loop serves the connection: replies come in the order their requests and heartbeats
// were sent, so a heartbeat sent while a request is awaited takes its one byte after the
// request's frame. A reply frame may arrive in any number of pieces (up to kMaxReply bytes);
// bytes that nothing waits for are dropped. A reply that does not come within the reply timeout
// (8 s) is logged and still awaited: the connection ends only when the socket is dead (closed
// or reset by the server, or its keep-alive probes unanswered), or when a reply does not decrypt.
//
// Nothing here touches game state: every report goes to the Listener, called on a pool thread,
// which hands it to the game's main-thread queue. A client lives from one connect to the next;
// closing it is final.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>

#include "account/Aes.h"
#include "protocol/account/FrameCodec.h"
#include "protocol/account/FrameReader.h"

namespace engine {
class PoolTimer;
}
namespace spdlog {
class logger;
}

namespace account {

enum class ConnectionState : int32_t {
  failedToConnect = 0,
  disconnected = 1,
  connected = 2,
  notInitilized = 3,
  connecting = 4,
  sending = 5,
  receiving = 6,
};
const char* toString(ConnectionState state);

enum class Request : int32_t {
  createUser = 0,
  getPlayerData = 1,
  syncPlayerDataGet = 2,
  syncPlayerDataSet = 3,
  None = 4,
  roomTicket = 5,  ///< an identity ticket for the room service
};
const char* toString(Request request);

class AsynchronousClient : public std::enable_shared_from_this<AsynchronousClient> {
 public:
  static constexpr uint16_t dataServerPort = 5003;
  static constexpr size_t size = 32768;                ///< bytes of one receive
  static constexpr size_t kMaxReply = 1024 * 1024;     ///< a reply frame longer than this closes the connection
  static constexpr std::string_view delimiter = FrameReader::kEndMarker;
  static constexpr std::string_view heartBeatPacket = FrameCodec::kHeartBeatPacket;
  static constexpr std::string_view heartBeatPacketWithExpiryExtention = FrameCodec::kHeartBeatPacketWithExpiryExtention;
  // TCP keep-alive: probes after this long without traffic, this often, this many times.
  static constexpr int kKeepAliveIdleSeconds = 5, kKeepAliveIntervalSeconds = 2, kKeepAliveProbes = 3;

  // The device's socket state, shared by the driver (main thread) and the clients (pool threads).
  struct Shared {
    std::atomic<ConnectionState> currentConnictionState{ConnectionState::notInitilized};
    std::atomic<Request> currentRequest{Request::None};  ///< the request whose reply is awaited
    std::atomic<int32_t> dataExchangeRequestRoundTripTime{0};  ///< ms from the last send to its reply
    std::atomic<int32_t> heartbeatRequestRoundTripTime{0};     ///< ms from the last heartbeat to its byte
  };

  // Reports, called on a pool thread.
  struct Listener {
    std::function<void(bool isSuccessful, std::string msg)> connectReport;
    std::function<void(Request kind, std::string reply)> reply;  ///< empty text: no usable reply
    std::function<void()> disconnectedWhileSending;              ///< a send found the socket closed
  };

  struct Options {
    std::string host = "127.0.0.1";
    uint16_t port = dataServerPort;
    std::chrono::milliseconds replyTimeout{8000};
  };

  static std::shared_ptr<AsynchronousClient> create(boost::asio::io_context& io, Shared& shared, Aes aes,
                                                    Options options, Listener listener,
                                                    std::shared_ptr<spdlog::logger> log);
  ~AsynchronousClient();

  // Starts resolving and connecting; the listener hears the outcome once.
  void connect(bool internetReachable);
  // Encrypts, frames and sends one message, then reads its reply. Main thread.
  void sendData(const std::string& dataToSend, Request kind);
  // The connection probe; with sendHeartBeat a heartbeat goes out ("1<EOF>" with
  // extendedExpiry, "0<EOF>" otherwise). Main thread.
  bool isConnected(bool sendHeartBeat, bool internetReachable, bool extendedExpiry = false);
  // Shuts the socket down both ways and closes it; what is awaited gets an empty reply.
  void closeConnection(const std::string& internalMsg);

  bool hasSocket() const { return hasSocket_; }
  bool socketConnected() const { return connected_; }  ///< the socket's own connected flag

  // Frames.
  static std::string Combine(std::string_view first, std::string_view second);
  // The pieces between occurrences of the separator ("X<EOF>Y" gives X and Y, "X<EOF>" gives X
  // and an empty piece).
  static std::vector<std::string> Separate(std::string_view source, std::string_view separator);
  static bool Equals(std::string_view source, std::string_view separator, size_t index);

 private:
  AsynchronousClient(boost::asio::io_context& io, Shared& shared, Aes aes, Options options, Listener listener,
                     std::shared_ptr<spdlog::logger> log);
  struct Awaited {
    bool heartbeat = false;
    Request kind = Request::None;
    std::chrono::steady_clock::time_point sentAt;
  };
  using Socket = boost::asio::ip::tcp::socket;
  void attemptDone(const std::shared_ptr<Socket>& socket, const boost::system::error_code& ec);
  static void keepAlive(Socket& socket);
  void report(bool ok, std::string msg);
  void startReading();
  void onRead(const boost::system::error_code& ec, size_t n);
  void takeReplies();
  void queueWrite(std::string bytes, bool isRequest);
  void writeNext();
  void lost(const std::string& why);  // strand: the connection is over
  void armReplyTimer();

  boost::asio::io_context& io_;
  boost::asio::strand<boost::asio::io_context::executor_type> strand_;
  Shared& shared_;
  Aes aes_;
  Options options_;
  Listener listener_;
  std::shared_ptr<spdlog::logger> log_;
  boost::asio::ip::tcp::resolver resolver_;

  // Strand state.
  std::shared_ptr<Socket> client_;
  std::vector<char> data_;  ///< the receive buffer, `size` bytes
  std::string inbox_;       ///< received bytes not yet taken
  std::deque<Awaited> awaited_;
  std::deque<std::pair<std::string, bool>> outbox_;  ///< frames to write, and whether each is a request
  bool writing_ = false;
  bool closed_ = false;
  int numberOFSocketsToTest = 0;
  bool anAttemptConnected_ = false;  // one attempt of this connect succeeded
  bool reported_ = false;
  std::unique_ptr<engine::PoolTimer> replyTimer_;

  std::atomic<bool> hasSocket_{false};
  std::atomic<bool> connected_{false};
};

}  // namespace account
