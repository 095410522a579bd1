#pragma once
// One request on the game-server socket: which request (reqID) and its text (msg). The text is a
// username for a claim and a fetch, and the JSON text of a UserInformationSentSerializable for a
// store.
#include <cstdint>
#include <string>
#include <string_view>

namespace account {

struct ServerRequestMessage {
  static constexpr uint8_t kSetPlayerData = 0;  ///< store the record in msg; "1" once durable
  static constexpr uint8_t kGetPlayerData = 1;  ///< the stored record of the username in msg
  static constexpr uint8_t kCreateUser = 2;     ///< claim the username in msg
  static constexpr uint8_t kRoomTicket = 3;     ///< an identity ticket for the room service, for the player in msg

  uint8_t reqID = 0;
  std::string msg;

  // The fields in the order they travel (see JsonFields.h).
  template <class Self, class F>
  static void fields(Self& self, F&& f) {
    f("reqID", self.reqID);
    f("msg", self.msg);
  }

  std::string toJson() const;
  // Throws ProtocolError for a text that is not this record (a null field included).
  static ServerRequestMessage fromJson(std::string_view text);

  bool operator==(const ServerRequestMessage&) const = default;
};

}  // namespace account
