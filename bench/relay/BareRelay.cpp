// bench_bare_relay [--listen ADDR] [--port N] [--room-size K] [--max-peers N]
//
// The transport's own cost, to set the room service's beside: an ENet host that puts every K
// peers that connect into one group, in the order they come, and forwards each packet a peer
// sends to the others of its group on the channel it came on (the received packet itself, shared
// by every receiver, as the room service relays a state stream). It reads nothing and checks
// nothing. The load generator drives it with --bare. Stops on SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include <CLI/CLI.hpp>
#include <enet/enet.h>

namespace {
volatile std::sig_atomic_t stop = 0;
void onSignal(int) { stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  std::string listen = "127.0.0.1";
  int port = 5099, roomSize = 7, maxPeers = 1000;
  CLI::App cli{"bench_bare_relay: receive and forward, nothing else"};
  cli.add_option("--listen", listen, "address to bind")->capture_default_str();
  cli.add_option("--port", port, "UDP port")->capture_default_str();
  cli.add_option("--room-size", roomSize, "peers in one group")->capture_default_str()->check(CLI::Range(1, 255));
  cli.add_option("--max-peers", maxPeers, "peer slots")->capture_default_str();
  CLI11_PARSE(cli, argc, argv);

  if (enet_initialize() != 0) return 1;
  ENetAddress address{};
  enet_address_set_host(&address, listen.c_str());
  address.port = static_cast<enet_uint16>(port);
  ENetHost* host = enet_host_create(&address, static_cast<size_t>(maxPeers), 2, 0, 0);
  if (!host) {
    std::fprintf(stderr, "bench_bare_relay: cannot listen on %s:%d\n", listen.c_str(), port);
    return 1;
  }
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::printf("bench_bare_relay listening on UDP %s:%d, groups of %d\n", listen.c_str(), port, roomSize);
  std::fflush(stdout);

  std::vector<std::vector<ENetPeer*>> groups;
  size_t joined = 0;
  ENetEvent event;
  while (!stop) {
    // The same shape of loop as the room server's: one service call, then what it has read.
    int r = enet_host_service(host, &event, 50);
    while (r > 0) {
      if (event.type == ENET_EVENT_TYPE_CONNECT) {
        const size_t g = joined++ / static_cast<size_t>(roomSize);
        if (groups.size() <= g) groups.resize(g + 1);
        groups[g].push_back(event.peer);
        event.peer->data = reinterpret_cast<void*>(g + 1);
      } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        if (event.peer->data) {
          for (ENetPeer* p : groups[reinterpret_cast<size_t>(event.peer->data) - 1])
            if (p != event.peer && p->state == ENET_PEER_STATE_CONNECTED) enet_peer_send(p, event.channelID, event.packet);
        }
        if (event.packet->referenceCount == 0) enet_packet_destroy(event.packet);
      } else if (event.type == ENET_EVENT_TYPE_DISCONNECT && event.peer->data) {
        auto& group = groups[reinterpret_cast<size_t>(event.peer->data) - 1];
        std::erase(group, event.peer);
        event.peer->data = nullptr;
      }
      r = enet_host_check_events(host, &event);
    }
    enet_host_flush(host);
  }
  enet_host_destroy(host);
  enet_deinitialize();
  return 0;
}
