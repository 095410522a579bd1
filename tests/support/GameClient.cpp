/*
 * Speaks the account server's socket protocol over one blocking TCP connection. Whatever arrives
 * goes through fill() into loose_, and readReply() and readByte() take their part from its front,
 * leaving the rest for the next reader. Replies carry no link to their request here, so they must
 * be read in the order they were asked for. A time-out is a plain runtime_error and a lost
 * connection a ConnectionClosed, which derives from it and so has to be caught first.
 */
#include "support/GameClient.h"

#include "protocol/account/ServerRequestMessage.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace accounttest {

// Keeps a pointer to the codec, not a copy: the codec, and so a fixture that lent it, must outlive
// the client.
GameClient::GameClient(uint16_t port, const account::FrameCodec& codec, const char* from) : codec_(&codec) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (from) {
    // The port stays 0, so the system picks one and only the address is fixed.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      // The reason is saved before close(), which may change errno. The close is needed because a
      // constructor that throws gets no destructor call.
      const std::string why = std::strerror(errno);
      ::close(fd_);
      throw std::runtime_error(std::string("cannot bind to ") + from + ": " + why);
    }
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    const std::string why = std::strerror(errno);
    ::close(fd_);
    throw std::runtime_error("cannot connect to the game port: " + why);
  }
  // Without this option the system may hold back a small frame while waiting for an
  // acknowledgement, which would slow short request and reply exchanges.
  int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

GameClient::~GameClient() { close(); }

GameClient::GameClient(GameClient&& o) noexcept
    : fd_(o.fd_), codec_(o.codec_), loose_(std::move(o.loose_)) {
  // Leaves the source without a descriptor, so its destructor does not close the connection that
  // now belongs here.
  o.fd_ = -1;
}

void GameClient::close() {
  if (fd_ >= 0) ::close(fd_);
  // The -1 makes a second close() harmless; otherwise it could close a descriptor number reused in
  // the meantime.
  fd_ = -1;
}

void GameClient::sendRaw(std::string_view bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
    // closed connection into an error instead of a SIGPIPE that would end the test process.
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) throw ConnectionClosed(std::string("send failed: ") + std::strerror(errno));
    sent += static_cast<size_t>(n);
  }
}

bool GameClient::fill(std::chrono::milliseconds timeout) {
  pollfd p{fd_, POLLIN, 0};
  const int r = ::poll(&p, 1, static_cast<int>(timeout.count()));
  if (r == 0) return false;
  char buffer[65536];
  const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
  // poll() also reports a connection closed by the peer as readable; recv() then gives 0.
  if (n == 0) throw ConnectionClosed("closed by the server");
  if (n < 0) throw ConnectionClosed(std::string("receive failed: ") + std::strerror(errno));
  loose_.append(buffer, static_cast<size_t>(n));
  return true;
}

std::string GameClient::readReply(std::chrono::milliseconds timeout) {
  // One deadline for the whole reply: a frame arriving in pieces does not get the full time again
  // with each piece.
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Only this frame is taken: what follows it (a heartbeat's byte) stays for its reader.
    if (const auto end = loose_.find(account::FrameReader::kEndMarker); end != std::string::npos) {
      const std::string body = loose_.substr(0, end);
      loose_.erase(0, end + account::FrameReader::kEndMarker.size());
      return codec_->decode(body);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !fill(left)) throw std::runtime_error("no reply in time");
  }
}

char GameClient::readByte(std::chrono::milliseconds timeout) {
  if (loose_.empty() && !fill(timeout)) throw std::runtime_error("no heartbeat reply in time");
  // Takes the front byte whatever it is, so earlier reply frames must have been read first.
  const char c = loose_.front();
  loose_.erase(0, 1);
  return c;
}

std::string GameClient::request(uint8_t reqID, const std::string& msg, std::chrono::milliseconds timeout) {
  sendRaw(codec_->encode(account::ServerRequestMessage{reqID, msg}.toJson()));
  return readReply(timeout);
}

account::UserInformationSerializable GameClient::getRecord(const std::string& name) {
  const std::string reply = get(name);
  // A JSON object has at least the two characters "{}", so a shorter reply is a code and not a
  // record.
  if (reply.size() < 2) throw std::runtime_error("fetch of " + name + " answered \"" + reply + "\"");
  return account::UserInformationSerializable::fromJson(reply);
}

char GameClient::heartbeat(bool extended) {
  sendRaw(extended ? account::FrameCodec::kHeartBeatPacketWithExpiryExtention : account::FrameCodec::kHeartBeatPacket);
  return readByte();
}

bool GameClient::closedByServer(std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  try {
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      // Bytes that arrive do not count as a close; they are dropped and the wait goes on for the
      // time left.
      if (left.count() <= 0 || !fill(left)) return false;
      loose_.clear();
    }
  } catch (const ConnectionClosed&) {
    return true;
  }
}

}  // namespace accounttest
