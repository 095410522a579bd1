#pragma once
// A plain blocking client of the game socket for tests: send frames (or any bytes), read reply
// frames and heartbeat bytes with time limits, tell when the server has closed the connection.
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "protocol/account/FrameCodec.h"
#include "protocol/account/FrameReader.h"
#include "protocol/account/UserInformationSentSerializable.h"
#include "protocol/account/UserInformationSerializable.h"

namespace accounttest {

using namespace std::chrono_literals;

class ConnectionClosed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class GameClient {
 public:
  // `from`: the local address to connect from (any 127.x.y.z stands for another host).
  GameClient(uint16_t port, const account::FrameCodec& codec, const char* from = nullptr);
  ~GameClient();
  GameClient(GameClient&& other) noexcept;
  GameClient(const GameClient&) = delete;
  GameClient& operator=(const GameClient&) = delete;

  void sendRaw(std::string_view bytes);
  // One request; the reply text (decrypted). Throws ConnectionClosed when the server closes.
  std::string request(uint8_t reqID, const std::string& msg, std::chrono::milliseconds timeout = 10s);
  std::string claim(const std::string& name) { return request(2, name); }
  std::string get(const std::string& name) { return request(1, name); }
  std::string roomTicket(const std::string& name) { return request(3, name); }
  std::string set(const account::UserInformationSentSerializable& record) { return request(0, record.toJson()); }
  // The fetched record; fails the test (throws) when the reply is a code instead.
  account::UserInformationSerializable getRecord(const std::string& name);

  // Sends "0<EOF>" or "1<EOF>" and answers the one reply byte.
  char heartbeat(bool extended = false);
  // The next reply frame's text.
  std::string readReply(std::chrono::milliseconds timeout = 10s);
  char readByte(std::chrono::milliseconds timeout = 10s);
  // True when the server closes the connection within `timeout` (bytes before the end are dropped).
  bool closedByServer(std::chrono::milliseconds timeout);
  void close();

 private:
  // Reads what is there within the time; false on time-out; throws ConnectionClosed at the end.
  bool fill(std::chrono::milliseconds timeout);
  int fd_ = -1;
  const account::FrameCodec* codec_;
  std::string loose_;  ///< bytes read and not taken yet
};

}  // namespace accounttest
