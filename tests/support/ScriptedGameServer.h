#pragma once
// A game-server double on 127.0.0.1 for the few cases the real brakora-account cannot be made to
// show on demand (a store answered "3", a reply in pieces, a silent server). It speaks the
// socket's framing: heartbeats are answered with one byte, each request frame is decrypted and
// handed to the script, whose answer goes back as one frame (or as the raw bytes it gives).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "protocol/account/FrameCodec.h"
#include "protocol/account/ServerRequestMessage.h"

namespace accounttest {

class ScriptedGameServer {
 public:
  struct Answer {
    std::string text;           ///< encrypted and framed
    std::optional<std::string> raw;  ///< sent as it is instead (broken frames, two frames)
    std::vector<std::string> pieces;  ///< sent one after another, 30 ms apart, instead
    bool none = false;          ///< send nothing
    bool close = false;         ///< close the connection after answering
    std::chrono::milliseconds delay{0};  ///< wait this long before answering (a slow database)
  };
  using Script = std::function<Answer(const account::ServerRequestMessage& request)>;

  ScriptedGameServer(const account::FrameCodec& codec, Script script);
  ~ScriptedGameServer();

  uint16_t port() const { return port_; }
  std::vector<account::ServerRequestMessage> requests() const;
  size_t count(uint8_t reqID) const;
  int heartbeats() const { return heartbeats_; }
  int connections() const { return connections_; }
  int openConnections() const { return open_; }  ///< accepted and not yet closed by the client
  void closeAll();  ///< drops every connection

  // A record answer.
  static Answer text(std::string t) { return Answer{std::move(t)}; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  account::FrameCodec codec_;
  Script script_;
  uint16_t port_ = 0;
  std::atomic<int> heartbeats_{0};
  std::atomic<int> connections_{0};
  std::atomic<int> open_{0};
};

}  // namespace accounttest
