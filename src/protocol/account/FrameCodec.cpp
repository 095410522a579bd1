/*
 * Builds the frame for an outgoing message.
 */
#include "protocol/account/FrameCodec.h"

namespace account {

std::string FrameCodec::encode(std::string_view text) const {
  std::string frame = cipher_.encrypt(text);
  // Appended unencrypted, because FrameReader searches the raw bytes for it.
  frame.append(FrameReader::kEndMarker);
  return frame;
}

}  // namespace account
