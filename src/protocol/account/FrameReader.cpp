#include "protocol/account/FrameReader.h"

namespace account {

void FrameReader::append(std::string_view bytes) {
  if (head_ > 0 && head_ == buffer_.size()) {
    // Everything before was handed out: start over so an idle connection holds no memory.
    buffer_.clear();
    if (buffer_.capacity() > 4096) buffer_.shrink_to_fit();
    head_ = 0;
    scanned_ = 0;
  }
  buffer_.append(bytes);
}

std::optional<Frame> FrameReader::next() {
  const std::string_view pending = std::string_view(buffer_).substr(head_);
  // Start a little before the last scanned position so a marker split over two pieces is found,
  // and never rescan the rest: a long frame in small pieces costs linear time.
  const size_t from = scanned_ >= kEndMarker.size() - 1 ? scanned_ - (kEndMarker.size() - 1) : 0;
  const size_t at = pending.find(kEndMarker, from);
  if (at == std::string_view::npos) {
    scanned_ = pending.size();
    if (pending.size() > maxFrame_ + kEndMarker.size() - 1)
      throw FrameError("frame longer than " + std::to_string(maxFrame_) + " bytes without an end marker");
    if (head_ > 0 && head_ * 2 > buffer_.size()) {
      buffer_.erase(0, head_);
      head_ = 0;
    }
    return std::nullopt;
  }
  if (at > maxFrame_) throw FrameError("frame of " + std::to_string(at) + " bytes is longer than " +
                                       std::to_string(maxFrame_) + " bytes");
  Frame frame;
  const std::string_view body = pending.substr(0, at);
  if (body == "0") {
    frame.kind = Frame::Kind::HeartBeat;
  } else if (body == "1") {
    frame.kind = Frame::Kind::HeartBeatWithExpiryExtention;
  } else {
    frame.body.assign(body);
  }
  head_ += at + kEndMarker.size();
  scanned_ = 0;
  return frame;
}

}  // namespace account
