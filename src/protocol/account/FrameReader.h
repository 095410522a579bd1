#pragma once
// Cuts the byte stream of a game-server connection into frames. A frame is everything before the
// next "<EOF>": the clear heartbeats "0" and "1", or a message's AES ciphertext. Bytes may arrive
// in any pieces; a frame is only handed out once its "<EOF>" has arrived.
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace account {

struct Frame {
  enum class Kind {
    Message,                          ///< body holds the ciphertext
    HeartBeat,                        ///< "0<EOF>": keep the connection, normal expiry
    HeartBeatWithExpiryExtention,     ///< "1<EOF>": keep it, longer expiry
  };
  Kind kind = Kind::Message;
  std::string body;
};

class FrameError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class FrameReader {
 public:
  static constexpr std::string_view kEndMarker = "<EOF>";
  static constexpr size_t kDefaultMaxFrame = 64 * 1024;

  explicit FrameReader(size_t maxFrameBytes = kDefaultMaxFrame) : maxFrame_(maxFrameBytes) {}

  void append(std::string_view bytes);
  // The next whole frame, or nothing while its end has not arrived. Throws FrameError once a frame
  // is longer than the limit (the connection can then only be closed).
  std::optional<Frame> next();

  // Bytes held that are not yet a whole frame (after next() has answered nothing).
  size_t buffered() const { return buffer_.size() - head_; }

 private:
  std::string buffer_;
  size_t head_ = 0;     ///< start of the frame being read
  size_t scanned_ = 0;  ///< bytes after head_ already known to hold no end marker
  size_t maxFrame_;
};

}  // namespace account
