#pragma once
// A TCP relay on 127.0.0.1 for tests that need a network that misbehaves on cue: what a client
// sends goes on to the target port and the answers come back, unless the test holds one
// direction. Held bytes are read and kept back (never delivered) while both connections stay
// open, as when a request or its answer is lost on the way. With no target at all every
// connection is accepted and never answered.
//
// Over TLS the handshake must pass for a request to reach the server at all, so Hold::Answers
// keeps back only what the server sends once the client's request is through: the relay reads
// the client's TLS record headers and holds the server's bytes from the first encrypted record
// of the client longer than a handshake's last message (the request itself).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class TcpRelay {
 public:
  enum class Hold { Nothing, Requests, Answers };

  explicit TcpRelay(uint16_t targetPort = 0, Hold hold = Hold::Nothing);
  ~TcpRelay();
  TcpRelay(const TcpRelay&) = delete;
  TcpRelay& operator=(const TcpRelay&) = delete;

  uint16_t port() const { return port_; }
  void hold(Hold what) { hold_ = what; }
  int connections() const { return connections_; }         ///< accepted so far
  int64_t bytesHeld() const { return bytesHeld_; }          ///< bytes kept back so far
  int64_t bytesToTarget() const { return bytesToTarget_; }  ///< bytes passed on to the target so far

 private:
  void acceptLoop();
  void relay(int client);
  // Follows the client's TLS records; true once its request has gone by.
  struct RecordWatch {
    std::string header;   ///< the bytes of a record header read so far
    size_t bodyLeft = 0;  ///< bytes of the current record still to come
    bool requestSeen = false;
    void feed(const char* bytes, size_t n);
  };

  uint16_t target_;
  std::atomic<Hold> hold_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::atomic<int64_t> bytesHeld_{0}, bytesToTarget_{0};
  std::mutex mutex_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace testsupport
