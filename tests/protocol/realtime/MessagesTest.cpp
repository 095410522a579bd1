// The room protocol's codec: every message round-trips, and every broken packet is refused with
// its reason instead of being read past its end.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "protocol/realtime/Messages.h"

using namespace realtime::protocol;

namespace {

// Includes an empty Value, so messages that carry properties also prove that a key without a value
// survives the trip.
Properties someProperties() {
  return {{"drift", Value(500)}, {"equippedCar", Value("2-1-1-17")}, {"gone", Value()}};
}

std::vector<Value> everyKindOfValue() {
  // 1 << 40 does not fit 32 bits and 1e100 does not fit a float, so a codec that narrows either
  // one would fail the round trip.
  return {Value(), Value(true), Value(-7), Value(int64_t{1} << 40), Value(2.5f), Value(1e100),
          Value("سلام"), Value(glm::vec3(1, 2, 3)), Value(glm::quat(1, 0, 0, 0))};
}

std::vector<ClientMessage> clientSamples() {
  // These samples feed both the round-trip and the cut-short tests, so a new client message needs
  // an entry here to be covered by them. Empty collections stand beside filled ones, such as the
  // stream entry for 2001 without data.
  return {
      Hello{.appVersion = "4.2", .nickname = "زلفان", .userId = "u-1"},
      SetNickname{.nickname = "ann"},
      JoinLobby{.lobby = "4.2"},
      LeaveLobby{},
      CreateRoom{.name = "Zelvan 12", .lobby = "4.2",
                 .options = {.open = true, .visible = false, .publishUserId = true, .maxPlayers = 7},
                 .playerProperties = someProperties()},
      JoinRoom{.name = "Zelvan 12", .playerProperties = {}},
      JoinRandomRoom{.lobby = "4.2", .playerProperties = someProperties()},
      LeaveRoom{},
      SetPlayerProperties{.properties = someProperties()},
      SetRoomProperties{.properties = {{"bob", Value("ann")}}},
      Rpc{.viewId = 1, .name = "receiveChatMessageRoom", .target = RpcTarget::Player, .targetActor = 3,
          .args = everyKindOfValue()},
      Instantiate{.templateName = "MiaMelodic2017_17", .position = {2770, 2, 1411},
                  .rotation = glm::quat(0.7f, 0, 0.7f, 0), .viewIds = {1001, 1002, 1003}},
      Destroy{.viewId = 1001},
      TransferOwnership{.viewId = 1001, .owner = 2},
      StreamTick{.entries = {{1001, {1, 2, 3}}, {2001, {}}}},
  };
}

std::vector<ServerMessage> serverSamples() {
  // Used in both RoomJoined and PlayerJoined; bob, by contrast, has no user id and no properties.
  const PlayerEntry ann{1, "ann", "u-1", someProperties()};
  return {
      Welcome{.userId = "u-1"},
      LobbyJoined{.lobby = "4.2"},
      LobbyLeft{},
      RoomList{.full = true, .entries = {{"Zelvan 1", 3, 7, false}, {"gone", 0, 0, true}}},
      OperationFailed{.operation = MessageType::JoinRandomRoom, .reason = Reason::NoMatchFound},
      RoomJoined{.created = true, .name = "Zelvan 1", .options = {.maxPlayers = 7}, .localActor = 1,
                 .players = {ann, {2, "bob", "", {}}}, .roomProperties = {{"bob", Value("ann")}}},
      RoomLeft{},
      PlayerJoined{.player = ann},
      PlayerLeft{.actor = 2},
      NicknameChanged{.actor = 2, .nickname = "robert"},
      PlayerProperties{.actor = 1, .changed = someProperties()},
      RoomProperties{.actor = 2, .changed = {{"ann", Value("bob")}}},
      RpcCall{.sender = 2, .viewId = 1002, .name = "settingInThisSeatResponse", .args = {Value(false), Value(true)}},
      Instantiated{.creator = 1, .templateName = "alKingChar", .position = {1, 2, 3},
                   .rotation = glm::quat(1, 0, 0, 0), .views = {{1001, 2}, {1002, 1}}},
      Destroyed{.viewId = 1001},
      OwnerChanged{.viewId = 1001, .owner = 2},
      StreamTick{.entries = {{1001, std::vector<uint8_t>(60, 7)}}},
  };
}

template <class Message>
std::vector<std::vector<uint8_t>> encodeAll(const std::vector<Message>& samples) {
  // Message is one of the two message variants, and the overloads of encode write whichever
  // alternative it holds.
  std::vector<std::vector<uint8_t>> out;
  for (const auto& m : samples) out.push_back(encode(m));
  return out;
}

Reason reasonOfClient(const std::vector<uint8_t>& packet) {
  try {
    decodeClientMessage(packet);
  } catch (const ProtocolError& e) {
    return e.reason();
  }
  // A packet that decodes gives None, so a bad packet that slips through shows up as a mismatch
  // with its expected reason.
  return Reason::None;
}

// A client packet of `type` whose fields are written by `body`.
template <class F>
std::vector<uint8_t> packet(MessageType type, F&& body, uint8_t version = kProtocolVersion) {
  // Writes the two header bytes, version then type, by hand. Going round encode() lets a test
  // build packets that the writer itself would refuse.
  std::vector<uint8_t> out{version, static_cast<uint8_t>(type)};
  WireWriter w(out);
  body(w);
  return out;
}

void hello(WireWriter& w, const std::string& nickname) {
  // The fields of Hello in wire order: app version, nickname, user id.
  w.text("4.2"), w.text(nickname), w.text("");
}

TEST(MessagesTest, EveryMessageComesBackAsItWasSent) {
  for (const auto& m : clientSamples()) {
    SCOPED_TRACE(std::visit([](const auto& x) { return messageName(x.kType); }, m));
    // Comparing whole variants checks the message type as well as its fields.
    EXPECT_EQ(decodeClientMessage(encode(m)), m);
  }
  for (const auto& m : serverSamples()) {
    SCOPED_TRACE(std::visit([](const auto& x) { return messageName(x.kType); }, m));
    EXPECT_EQ(decodeServerMessage(encode(m)), m);
  }
}

TEST(MessagesTest, EveryCutShortOrPaddedPacketIsRefused) {
  auto check = [](const std::vector<uint8_t>& whole, auto decode) {
    // Every proper prefix is tried, from the empty packet to the one that lacks only its last
    // byte. None of them may decode, which holds only if each message can tell from its own counts
    // and lengths that something is still to come.
    for (size_t n = 0; n < whole.size(); ++n) {
      std::vector<uint8_t> cut(whole.begin(), whole.begin() + n);
      EXPECT_THROW(decode(cut), ProtocolError) << "cut to " << n << " of " << whole.size();
    }
    auto padded = whole;
    // Even a zero byte after a complete message is refused: a decoder has to use up the packet
    // exactly.
    padded.push_back(0);
    EXPECT_THROW(decode(padded), ProtocolError) << "a byte left over";
  };
  for (const auto& p : encodeAll(clientSamples())) check(p, [](const auto& b) { decodeClientMessage(b); });
  for (const auto& p : encodeAll(serverSamples())) check(p, [](const auto& b) { decodeServerMessage(b); });
}

// One packet with a single fault, and the reason the decoder has to give for it.
struct BadPacket {
  const char* what;
  std::vector<uint8_t> bytes;
  Reason reason;
};

TEST(MessagesTest, ABadPacketIsRefusedWithItsReason) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Apart from its one fault each packet is kept plausible, so that the expected reason points at
  // the check under test. The Welcome case is a complete, valid packet that only travels in the
  // wrong direction.
  const BadPacket cases[] = {
      {"another protocol version", packet(MessageType::Hello, [](auto& w) { hello(w, "ann"); }, 9),
       Reason::ProtocolVersion},
      {"an unknown type", {kProtocolVersion, 200}, Reason::UnknownMessage},
      {"a server message sent by a client", encode(Welcome{.userId = "x"}), Reason::UnknownMessage},
      {"a packet over the size limit", packet(MessageType::SetNickname, [](auto& w) { w.raw(std::string(9000, 'a').data(), 9000); }),
       Reason::TooLarge},
      {"a name over 64 bytes", packet(MessageType::Hello, [](auto& w) { hello(w, std::string(65, 'a')); }),
       Reason::TooLarge},
      {"a name that is not UTF-8", packet(MessageType::Hello, [](auto& w) { hello(w, "\xC3\x28"); }),
       Reason::Malformed},
      {"a name with a control character", packet(MessageType::Hello, [](auto& w) { hello(w, "a\nb"); }),
       Reason::InvalidName},
      {"a length beyond the packet", packet(MessageType::SetNickname, [](auto& w) { w.uvarint(40), w.raw("ab", 2); }),
       Reason::Malformed},
      {"a number over ten bytes", packet(MessageType::Destroy, [](auto& w) {
         // Each 0xFF has the continuation bit set, so the number does not end within the ten bytes
         // that 64 bits need at 7 bits a byte.
         for (int i = 0; i < 11; ++i) w.u8(0xFF);
       }),
       Reason::Malformed},
      {"view id 0", packet(MessageType::Destroy, [](auto& w) { w.uvarint(0); }), Reason::Malformed},
      {"a position that is not a number", packet(MessageType::Instantiate, [&](auto& w) {
         // Only x is NaN. The rotation and the single view id are valid, so the position alone
         // causes the refusal.
         w.text("car"), w.f32(nan), w.f32(0), w.f32(0), w.quat(glm::quat(1, 0, 0, 0)), w.uvarint(1), w.uvarint(1001);
       }),
       Reason::Malformed},
      {"an object without views", packet(MessageType::Instantiate, [](auto& w) {
         // Everything is in order up to the final count of views, which is 0.
         w.text("car"), w.vec3({0, 0, 0}), w.quat(glm::quat(1, 0, 0, 0)), w.uvarint(0);
       }),
       Reason::Malformed},
      {"a flag of 2", packet(MessageType::CreateRoom, [](auto& w) {
         // The 2 stands in the place of the open flag, where only 0 and 1 are valid; the other
         // flags, the player limit and the empty property list are fine.
         w.text("r"), w.text(""), w.u8(2), w.u8(1), w.u8(0), w.u8(7), w.uvarint(0);
       }),
       Reason::Malformed},
      {"a key twice", packet(MessageType::SetPlayerProperties, [](auto& w) {
         w.uvarint(2);
         // The comma keeps both writes inside the loop body, so the key and its value are written
         // twice, matching the count of 2.
         for (int i = 0; i < 2; ++i) w.text("drift"), Value(1).write(w);
       }),
       Reason::Malformed},
      {"too many keys in one update", packet(MessageType::SetPlayerProperties, [](auto& w) { w.uvarint(33); }),
       Reason::TooLarge},
      {"an unknown value type", packet(MessageType::SetPlayerProperties, [](auto& w) {
         // 99 stands where the type byte of the value belongs.
         w.uvarint(1), w.text("drift"), w.u8(99);
       }),
       Reason::Malformed},
      {"too many call parameters", packet(MessageType::Rpc, [](auto& w) {
         // Only the count of 17 is written and no parameters follow. The answer must still be
         // TooLarge, so the count has to be checked before the missing bytes are noticed. The
         // packet with 33 keys works the same way.
         w.uvarint(1), w.text("x"), w.u8(0), w.uvarint(0), w.uvarint(17);
       }),
       Reason::TooLarge},
      {"an unknown call target", packet(MessageType::Rpc, [](auto& w) {
         // The third field is the call target, and 4 is not one of its values.
         w.uvarint(1), w.text("x"), w.u8(4), w.uvarint(0), w.uvarint(0);
       }),
       Reason::Malformed},
      {"an actor id out of range", packet(MessageType::TransferOwnership, [](auto& w) {
         // 1 << 40 is a valid number on the wire but too large for an actor id; cutting it to 32
         // bits would turn it into 0.
         w.uvarint(1001), w.uvarint(uint64_t{1} << 40);
       }),
       Reason::Malformed},
      {"a stream entry over its limit", packet(MessageType::StreamTick, [](auto& w) {
         // All 513 bytes are really there, so the length does not run past the packet and only the
         // entry limit can refuse it.
         w.uvarint(1), w.uvarint(1001), w.uvarint(513), w.raw(std::string(513, 'x').data(), 513);
       }),
       Reason::TooLarge},
  };
  for (const auto& c : cases) EXPECT_EQ(reasonOfClient(c.bytes), c.reason) << c.what;
}

TEST(MessagesTest, TheWriterRefusesWhatTheReaderWouldRefuse) {
  // The same 65-byte name that the decoder refuses above: the two sides must agree on limits, or a
  // sender could build packets that its peer rejects.
  EXPECT_THROW(encode(Hello{.appVersion = "4.2", .nickname = std::string(65, 'a')}), ProtocolError);
  EXPECT_THROW(encode(Rpc{.viewId = 1, .name = "x", .args = std::vector<Value>(17, Value(1))}), ProtocolError);
  // The text inside the argument is too long here, while the number of arguments is fine.
  EXPECT_THROW(encode(Rpc{.viewId = 1, .name = "x", .args = {Value(std::string(1025, 'a'))}}), ProtocolError);
  EXPECT_THROW(encode(SetPlayerProperties{.properties = {{"", Value(1)}}}), ProtocolError);
  // viewIds is left empty, and an object needs at least one view.
  EXPECT_THROW(encode(Instantiate{.templateName = "car"}), ProtocolError) << "no views";
  EXPECT_THROW(encode(Destroy{.viewId = 0}), ProtocolError);
}

TEST(MessagesTest, AStreamPacketReadInPlaceHoldsTheEntriesSent) {
  const StreamTick tick{.entries = {{1001, {1, 2, 3}}, {3002, std::vector<uint8_t>(100, 9)}}};
  // Kept in a local that outlives the views, because they are read in place from these bytes.
  const auto bytes = encode(tick);
  std::vector<StreamEntryView> views;
  parseStreamTick(bytes, views);
  ASSERT_EQ(views.size(), 2u);
  for (size_t i = 0; i < views.size(); ++i) {
    EXPECT_EQ(views[i].viewId, tick.entries[i].viewId);
    // The form of std::equal with four iterators also compares the lengths, so a view that is too
    // short or too long fails.
    EXPECT_TRUE(std::equal(views[i].data.begin(), views[i].data.end(), tick.entries[i].data.begin(),
                           tick.entries[i].data.end()));
  }
  // The 3 is the version byte, the type byte and one byte for the count of two entries.
  // streamEntrySize has to match what encode really writes for an entry, including its id and
  // length.
  EXPECT_EQ(bytes.size(), 3 + streamEntrySize(1001, 3) + streamEntrySize(3002, 100));
}

}  // namespace
