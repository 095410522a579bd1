/*
 * Turns realtime room messages into packets and back, with one set of limit checks serving both
 * directions. Encoding visits the variant and runs the message's io() against a FieldWriter;
 * decoding checks the two header bytes, picks the message type by its number, runs the same io()
 * against a FieldReader and then requires the packet to be used up. Broken limits surface as
 * ProtocolError carrying a Reason, so callers of encode and decode alike must be ready for the
 * throw. State-stream ticks also have a second decoder that yields views into the packet instead
 * of a message.
 */
#include "protocol/realtime/Messages.h"

#include <cmath>

#include <fmt/format.h>

namespace realtime::protocol {

// Without a default case, a compiler can warn when a new MessageType lacks a name here. The value
// may come straight off the wire, so a byte such as 200 matches no case and falls through to
// "Unknown". The results are string literals, so callers may keep the pointer.
const char* messageName(MessageType type) {
  switch (type) {
    case MessageType::Hello: return "Hello";
    case MessageType::SetNickname: return "SetNickname";
    case MessageType::JoinLobby: return "JoinLobby";
    case MessageType::LeaveLobby: return "LeaveLobby";
    case MessageType::CreateRoom: return "CreateRoom";
    case MessageType::JoinRoom: return "JoinRoom";
    case MessageType::JoinRandomRoom: return "JoinRandomRoom";
    case MessageType::LeaveRoom: return "LeaveRoom";
    case MessageType::SetPlayerProperties: return "SetPlayerProperties";
    case MessageType::SetRoomProperties: return "SetRoomProperties";
    case MessageType::Rpc: return "Rpc";
    case MessageType::Instantiate: return "Instantiate";
    case MessageType::Destroy: return "Destroy";
    case MessageType::TransferOwnership: return "TransferOwnership";
    case MessageType::StreamTick: return "StreamTick";
    case MessageType::JoinWithTicket: return "JoinWithTicket";
    case MessageType::KickPlayer: return "KickPlayer";
    case MessageType::AllowTakeover: return "AllowTakeover";
    case MessageType::Welcome: return "Welcome";
    case MessageType::LobbyJoined: return "LobbyJoined";
    case MessageType::LobbyLeft: return "LobbyLeft";
    case MessageType::RoomList: return "RoomList";
    case MessageType::OperationFailed: return "OperationFailed";
    case MessageType::RoomJoined: return "RoomJoined";
    case MessageType::RoomLeft: return "RoomLeft";
    case MessageType::PlayerJoined: return "PlayerJoined";
    case MessageType::PlayerLeft: return "PlayerLeft";
    case MessageType::NicknameChanged: return "NicknameChanged";
    case MessageType::PlayerProperties: return "PlayerProperties";
    case MessageType::RoomProperties: return "RoomProperties";
    case MessageType::RpcCall: return "RpcCall";
    case MessageType::Instantiated: return "Instantiated";
    case MessageType::Destroyed: return "Destroyed";
    case MessageType::OwnerChanged: return "OwnerChanged";
    case MessageType::Redirect: return "Redirect";
    case MessageType::Kicked: return "Kicked";
  }
  return "Unknown";
}

bool validName(const std::string& s, bool allowEmpty) {
  if (s.empty()) return allowEmpty;
  if (s.size() > kMaxNameBytes || !validUtf8(s)) return false;
  // Bytes are compared as unsigned: with a signed char, UTF-8 bytes from 0x80 up would be
  // negative, fall below 0x20 and make every non-ASCII name invalid.
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

// The codec's properties() limits the number of keys but not the encoded total, so the byte limit
// on a whole set is enforced only where this is called. The same goes for the room variant below.
bool playerPropertiesWithinLimits(const Properties& p) {
  return p.size() <= kMaxPlayerPropertyKeys && encodedSize(p) <= kMaxPlayerPropertyBytes;
}

bool roomPropertiesWithinLimits(const Properties& p) {
  return p.size() <= kMaxRoomPropertyKeys && encodedSize(p) <= kMaxRoomPropertyBytes;
}

namespace {
void checkName(const std::string& s, const char* what, bool allowEmpty) {
  // Tested before validName, which also refuses long names, so that an oversized name is reported
  // as TooLarge rather than InvalidName.
  if (s.size() > kMaxNameBytes)
    throw ProtocolError(Reason::TooLarge, fmt::format("{} is {} bytes, over {}", what, s.size(), kMaxNameBytes));
  if (!validName(s, allowEmpty)) throw ProtocolError(Reason::InvalidName, fmt::format("{} is not a valid name", what));
}

// Write-side check of a single value: text must be short enough and UTF-8, and floating-point
// numbers may not be NaN or infinite. Other types pass unchecked.
void checkValue(const Value& v, const char* what) {
  switch (v.type()) {
    case Value::Type::String:
      if (v.asString().size() > kMaxTextValueBytes)
        throw ProtocolError(Reason::TooLarge, fmt::format("{}: a text of {} bytes", what, v.asString().size()));
      if (!validUtf8(v.asString())) throw ProtocolError(Reason::Malformed, fmt::format("{}: a text is not UTF-8", what));
      break;
    case Value::Type::Float:
      if (!std::isfinite(v.asFloat())) throw ProtocolError(Reason::Malformed, fmt::format("{}: not finite", what));
      break;
    case Value::Type::Double:
      if (!std::isfinite(v.asDouble())) throw ProtocolError(Reason::Malformed, fmt::format("{}: not finite", what));
      break;
    default: break;
  }
}

// Takes 64 bits so the reader can test a raw wire number before narrowing it. Zero is accepted,
// unlike for view ids; AllowTakeover uses actor 0 to withdraw a grant.
void checkActor(int64_t v) {
  if (v < 0 || v > kMaxActor) throw ProtocolError(Reason::Malformed, fmt::format("actor {} out of range", v));
}
}  // namespace

void FieldWriter::actor(const int32_t& v) {
  checkActor(v);
  w_.uvarint(static_cast<uint32_t>(v));
}

void FieldWriter::viewId(const int32_t& v) {
  if (v <= 0) throw ProtocolError(Reason::Malformed, fmt::format("view id {} out of range", v));
  w_.uvarint(static_cast<uint32_t>(v));
}

void FieldWriter::name(const std::string& s, const char* what, bool allowEmpty) {
  checkName(s, what, allowEmpty);
  w_.text(s);
}

void FieldWriter::text(const std::string& s, size_t maxBytes, const char* what) {
  if (s.size() > maxBytes) throw ProtocolError(Reason::TooLarge, fmt::format("{} over {} bytes", what, maxBytes));
  w_.text(s);
}

void FieldWriter::properties(const Properties& p, uint32_t maxKeys, const char* what) {
  if (p.size() > maxKeys)
    throw ProtocolError(Reason::TooLarge, fmt::format("{}: {} keys, over {}", what, p.size(), maxKeys));
  w_.uvarint(p.size());
  for (const auto& [key, value] : p) {
    checkName(key, "property key", false);
    checkValue(value, what);
    w_.text(key);
    value.write(w_);
  }
}

void FieldWriter::values(const std::vector<Value>& v, uint32_t maxCount, size_t maxBytes, const char* what) {
  if (v.size() > maxCount)
    throw ProtocolError(Reason::TooLarge, fmt::format("{}: {} values, over {}", what, v.size(), maxCount));
  w_.uvarint(v.size());
  // Measured after the count is written, so maxBytes covers the values alone; FieldReader::values
  // starts at the same point, which keeps both ends agreeing on what fits.
  const size_t start = w_.size();
  for (const Value& value : v) {
    checkValue(value, what);
    value.write(w_);
  }
  // The size is known only once the values are written, so a throw leaves them in the writer's
  // buffer. encode() loses nothing by this, as its buffer is local and dropped with the exception.
  if (w_.size() - start > maxBytes)
    throw ProtocolError(Reason::TooLarge, fmt::format("{}: {} bytes, over {}", what, w_.size() - start, maxBytes));
}

void FieldWriter::bytes(const std::vector<uint8_t>& b, size_t maxBytes, const char* what) {
  if (b.size() > maxBytes) throw ProtocolError(Reason::TooLarge, fmt::format("{} over {} bytes", what, maxBytes));
  w_.bytes(b);
}

void FieldReader::actor(int32_t& v) {
  const uint64_t raw = r_.uvarint();
  // Clamping keeps a raw value above INT64_MAX from turning negative in the cast, so the error
  // reports a huge actor and not a negative one.
  checkActor(static_cast<int64_t>(std::min<uint64_t>(raw, INT64_MAX)));
  v = static_cast<int32_t>(raw);
}

void FieldReader::viewId(int32_t& v) {
  const uint64_t raw = r_.uvarint();
  if (raw == 0 || raw > INT32_MAX) throw ProtocolError(Reason::Malformed, "view id out of range");
  v = static_cast<int32_t>(raw);
}

void FieldReader::name(std::string& s, const char* what, bool allowEmpty) {
  s = r_.text(kMaxNameBytes, what);
  checkName(s, what, allowEmpty);
}

void FieldReader::properties(Properties& p, uint32_t maxKeys, const char* what) {
  const uint32_t n = r_.count(maxKeys, what);
  p.clear();
  for (uint32_t i = 0; i < n; ++i) {
    std::string key;
    name(key, "property key", false);
    Value value = Value::read(r_);
    // emplace leaves an existing key alone and returns false in .second, so a packet listing "hp"
    // twice is refused instead of one value silently winning. After a throw, p holds the pairs
    // read so far.
    if (!p.emplace(std::move(key), std::move(value)).second)
      throw ProtocolError(Reason::Malformed, fmt::format("{}: a key appears twice", what));
  }
}

void FieldReader::values(std::vector<Value>& v, uint32_t maxCount, size_t maxBytes, const char* what) {
  const uint32_t n = r_.count(maxCount, what);
  const size_t start = r_.position();
  v.clear();
  for (uint32_t i = 0; i < n; ++i) v.push_back(Value::read(r_));
  if (r_.position() - start > maxBytes)
    throw ProtocolError(Reason::TooLarge, fmt::format("{}: {} bytes, over {}", what, r_.position() - start, maxBytes));
}

void FieldReader::bytes(std::vector<uint8_t>& b, size_t maxBytes, const char* what) {
  const auto view = r_.bytes(maxBytes, what);
  // Copies the bytes out, so the decoded message doesn't depend on the packet's lifetime.
  b.assign(view.begin(), view.end());
}

Header readHeader(std::span<const uint8_t> packet) {
  if (packet.size() < 2) throw ProtocolError(Reason::Malformed, "a packet shorter than its header");
  // Any byte is a legal value of this enum, since its underlying type is uint8_t; unknown types
  // are refused later, in decodeAs.
  return Header{packet[0], static_cast<MessageType>(packet[1])};
}

namespace {
// Walks the variant's alternatives at compile time, comparing each kType with the wanted type. A
// type absent from this variant reaches the end and throws, which is also how a server message
// sent to the server is refused: Welcome (64) is no alternative of ClientMessage.
template <class Variant, size_t I = 0>
Variant decodeAs(MessageType type, FieldReader& f) {
  if constexpr (I == std::variant_size_v<Variant>) {
    throw ProtocolError(Reason::UnknownMessage, fmt::format("unknown message type {}", static_cast<int>(type)));
  } else {
    using M = std::variant_alternative_t<I, Variant>;
    if (M::kType == type) {
      M message;
      message.io(f);
      return message;
    }
    return decodeAs<Variant, I + 1>(type, f);
  }
}

template <class Variant>
Variant decodeMessage(std::span<const uint8_t> packet) {
  const Header h = readHeader(packet);
  // Checked before any field is read, because another version may lay its fields out differently.
  if (h.version != kProtocolVersion)
    throw ProtocolError(Reason::ProtocolVersion,
                        fmt::format("protocol version {} (this end speaks {})", h.version, kProtocolVersion));
  WireReader r(packet.subspan(2));
  FieldReader f(r);
  Variant message = decodeAs<Variant>(h.type, f);
  r.expectEnd(messageName(h.type));
  return message;
}
}  // namespace

std::vector<uint8_t> encode(const ClientMessage& message) {
  // Here m is a concrete message, so the encode template matches exactly and is preferred over
  // converting m back to a variant, which would recurse.
  return std::visit([](const auto& m) { return encode(m); }, message);
}

std::vector<uint8_t> encode(const ServerMessage& message) {
  return std::visit([](const auto& m) { return encode(m); }, message);
}

ClientMessage decodeClientMessage(std::span<const uint8_t> packet) {
  if (packet.size() > kMaxClientMessageBytes)
    throw ProtocolError(Reason::TooLarge, fmt::format("a packet of {} bytes (limit {})", packet.size(),
                                                      kMaxClientMessageBytes));
  return decodeMessage<ClientMessage>(packet);
}

ServerMessage decodeServerMessage(std::span<const uint8_t> packet) { return decodeMessage<ServerMessage>(packet); }

// Reads by hand the layout that StreamTick::io defines, a count followed by view id and bytes for
// each entry, so a change there must be repeated here. The entries point into packet, which must
// outlive them. If parsing throws midway, out keeps the entries read before the bad one.
void parseStreamTick(std::span<const uint8_t> packet, std::vector<StreamEntryView>& out) {
  out.clear();
  const Header h = readHeader(packet);
  if (h.version != kProtocolVersion) throw ProtocolError(Reason::ProtocolVersion, "protocol version");
  if (h.type != MessageType::StreamTick) throw ProtocolError(Reason::Malformed, "not a state-stream packet");
  WireReader r(packet.subspan(2));
  FieldReader f(r);
  const uint32_t n = r.count(kMaxStreamEntries, "stream entries");
  for (uint32_t i = 0; i < n; ++i) {
    StreamEntryView e{};
    f.viewId(e.viewId);
    e.data = r.bytes(kMaxStreamEntryBytes, "view state");
    out.push_back(e);
  }
  r.expectEnd("stream tick");
}

// Must match what StreamEntry::io writes: id, length, data. A varint carries 7 bits per byte, so
// 127 takes one byte and 128 takes two. For view 300 with 20 bytes of data that gives 2 + 1 + 20 =
// 23.
size_t streamEntrySize(int32_t viewId, size_t dataBytes) {
  auto varintSize = [](uint64_t v) {
    size_t n = 1;
    while (v >= 0x80) v >>= 7, ++n;
    return n;
  };
  return varintSize(static_cast<uint32_t>(viewId)) + varintSize(dataBytes) + dataBytes;
}

}  // namespace realtime::protocol
