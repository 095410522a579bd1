// The client's side of a service of several nodes: a join, random join or create whose room is on
// another node is answered with that node's address and a ticket. The client leaves the node it
// is on, connects to the other with the same hello and hands the ticket over; the room's answer
// comes back as the answer to the request, so the game sees one join as on a single node (the
// state stays Joining throughout).
#include <enet/enet.h>
#include <spdlog/spdlog.h>

#include "platform/realtime/RealtimeClient.h"

namespace realtime {

namespace pr = protocol;

void RealtimeClient::followRedirect(const pr::Redirect& m) {
  if (state_ != ClientState::Joining || redirect_ || !host_) {
    // Only a request under way is sent on, and only once: a node that sends it on again, or a
    // redirect nobody asked for, is ignored (the request then ends with its own answer or time-out).
    device_.log().warn("room service: a redirect to {}:{} ignored in state {}", m.host, m.port, stateName());
    return;
  }
  device_.log().info("room service: {} goes on at {}:{}", pr::messageName(m.operation), m.host, m.port);
  redirect_ = Redirecting{m.operation, m.ticket, m.host, m.port, inLobby_, lobby_};
  // Leave this node at once: its lobby and the requests queued for it are over.
  if (peerConnected_) {
    enet_peer_disconnect_now(peer_, 0);
    enet_host_flush(host_);
  }
  closeHost();
  DisconnectCause cause{};
  if (!openConnection(m.host, m.port, cause)) {
    redirect_.reset();
    inbox_.push_back(ConnectionEnded{ConnectionEnded::Kind::ConnectionFailed, cause});
  }
}

// Right behind the hello, so the node takes it before anything queued meanwhile.
void RealtimeClient::sendRedirectJoin() {
  const auto bytes =
      pr::encode(pr::JoinWithTicket{.ticket = redirect_->ticket, .playerProperties = localOutside_.properties});
  enet_peer_send(peer_, pr::kReliableChannel, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
}

pr::MessageType RealtimeClient::redirectFailed(pr::MessageType operation) {
  const Redirecting r = *redirect_;
  redirect_.reset();
  if (operation == pr::MessageType::JoinWithTicket) operation = r.operation;
  // Back in the lobby's list here before the game hears of the failure (and perhaps asks again).
  if (r.wasInLobby && connected_) {
    quietLobby_ = true;
    queue(pr::JoinLobby{.lobby = r.lobby});
  }
  return operation;
}

}  // namespace realtime
