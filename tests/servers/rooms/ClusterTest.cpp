// Three brakora-rooms nodes on one Redis as one service, with real clients: they meet in rooms
// whichever node they came to, room names stay unique, a node that dies takes only its own rooms
// with it, and a node lets nobody into its rooms without a ticket another node signed.
#include <gtest/gtest.h>

#include <signal.h>

#include <fmt/format.h>

#include "RawPeer.h"
#include "engine/base/Config.h"
#include "protocol/ticket/SignedTicket.h"
#include "support/Process.h"
#include "support/Redis.h"
#include "support/RoomsHarness.h"
#include "support/TestSupport.h"

using namespace realtimetest;
using namespace std::chrono_literals;
using realtime::ClientState;

namespace {

struct Node {
  std::string id;
  uint16_t port = 0;
  std::unique_ptr<testsupport::Process> process;
};

class ClusterTest : public ::testing::Test {
 protected:
  static constexpr int kNodes = 3;
  testsupport::RedisServer redis;
  testsupport::TempDir dir{"brakora-cluster"};
  testsupport::LocalEnv env = testsupport::makeLocalEnv(dir.path());
  std::vector<uint8_t> ticketKey = env.config.hexBytes("keys.join_ticket_key", 32);
  uint16_t metricsPort = testsupport::freeTcpPort();  ///< node 0's page
  std::vector<Node> nodes;
  RoomsHarness h;  // its own in-process server stays unused

  void SetUp() override {
    const std::string base = testsupport::readFile(env.configFile);
    for (int i = 0; i < kNodes; ++i) {
      Node n;
      n.id = fmt::format("node-{}", i);
      n.port = testsupport::freeUdpPort();
      std::string text = base;
      // Short refreshes, so that a dead node is gone from the listing within a second or two.
      text.insert(text.find("[rooms]\n") + 8,
                  fmt::format("directory = \"{}\"\nnode_id = \"{}\"\ndirectory_refresh_ms = 200\n"
                              "directory_ttl_ms = 1000\npeer_timeout_ms = 2000\n{}",
                              redis.url(), n.id, i == 0 ? fmt::format("metrics_port = {}\n", metricsPort) : ""));
      const auto config = dir / (n.id + ".toml");
      testsupport::writeFile(config, text);
      n.process = std::make_unique<testsupport::Process>(
          testsupport::binDir() / "brakora-rooms", std::vector<std::string>{"--config", config.string(), "--port",
                                                                             std::to_string(n.port)},
          dir / (n.id + ".log"));
      nodes.push_back(std::move(n));
    }
    // Every node knows the others before a player comes.
    for (auto& n : nodes) {
      for (auto& other : nodes) {
        if (&other == &n) continue;
        ASSERT_TRUE(n.process->waitForLog(fmt::format("node '{}' at", other.id))) << n.process->log();
      }
    }
  }

  Phone& phoneOn(int node, const std::string& name) {
    return h.addPhone(name, [&](realtime::ClientSettings& s) { s.port = nodes[node].port; });
  }
  // The node whose log says it made the room.
  int hostOf(const std::string& room) {
    for (int i = 0; i < kNodes; ++i)
      if (nodes[i].process->log().find(fmt::format("room '{}' created", room)) != std::string::npos) return i;
    return -1;
  }
  bool lists(Phone& p, const std::string& room) {
    const auto& list = p.rt().roomList();
    return std::any_of(list.begin(), list.end(), [&](const realtime::RoomInfo& r) { return r.name == room; });
  }
  // What a player who came to another node would hear if nothing showed the change of node.
  static bool sawOnlyOneConnection(const Phone& p) {
    return p.reports.count("connected") == 1 && p.reports.count("connectedToMaster") == 1 &&
           p.reports.count("leftLobby") == 0 && !p.reports.has("disconnected ClientRequest");
  }
  std::string ticket(const std::string& node, const std::string& op, const std::string& room, int64_t lifetime,
                     const std::vector<uint8_t>& key, const std::string& subject) {
    protocol::Ticket t;
    t.kind = "join";
    t.subject = subject;
    t.claims = {{"node", node}, {"app", "4.2"}, {"op", op}, {"room", room}, {"lobby", "4.2"},
                {"open", "1"},  {"visible", "1"}, {"publish", "1"}, {"max", "7"}};
    t.expiresAt = protocol::ticketClockNow() + lifetime;
    return protocol::signTicket(t, key);
  }
};

TEST_F(ClusterTest, PlayersWhoTakeTheNearestRoomFromDifferentNodesMeet) {
  Phone& ann = phoneOn(0, "ann");
  Phone& bob = phoneOn(1, "bob");
  Phone& cara = phoneOn(2, "cara");
  for (Phone* p : {&ann, &bob, &cara}) h.joinLobby(*p);

  // As the room manager does: the nearest room, and a new one when there is none.
  ASSERT_TRUE(ann.rt().joinRandomRoom());
  ASSERT_TRUE(h.until([&] { return ann.reports.has("joinRandomFailed NoMatchFound"); }));
  h.createRoom(ann, "Zelvan 77");
  for (Phone* p : {&bob, &cara}) {
    ASSERT_TRUE(h.until([&] { return lists(*p, "Zelvan 77"); })) << p->name << " never saw the room listed";
    ASSERT_TRUE(p->rt().joinRandomRoom());
    ASSERT_TRUE(h.until([&] { return p->rt().state() == ClientState::Joined; })) << p->name;
    EXPECT_EQ(p->rt().currentRoom()->name(), "Zelvan 77");
  }
  ASSERT_TRUE(h.until([&] { return allSee({&ann, &bob, &cara}, 3); }));
  for (Phone* p : {&ann, &bob, &cara}) EXPECT_TRUE(sawOnlyOneConnection(*p)) << p->name;
  EXPECT_TRUE(ann.reports.has("playerEntered 2 bob") && ann.reports.has("playerEntered 3 cara"));

  // The nodes count what they did on their metrics pages.
  const std::string page = testsupport::httpGet(metricsPort, "/metrics");
  EXPECT_NE(page.find("# TYPE brakora_rooms_redirects_total counter"), std::string::npos) << page;
  EXPECT_NE(page.find("brakora_rooms_messages_total{direction=\"in\"}"), std::string::npos) << page;
  EXPECT_NE(page.find("brakora_rooms_batch_seconds_bucket{le=\"+Inf\"}"), std::string::npos) << page;
}

TEST_F(ClusterTest, ARoomMadeOnOneNodeIsListedAndJoinedFromTheOthers) {
  Phone& ann = phoneOn(0, "ann");
  h.joinLobby(ann);  // the room is listed in the lobby its creator is in
  h.createRoom(ann, "Harbour");
  ASSERT_NE(hostOf("Harbour"), -1);
  for (int i = 0; i < kNodes; ++i) {
    Phone& p = phoneOn(i, fmt::format("guest{}", i));
    h.joinLobby(p);
    ASSERT_TRUE(h.until([&] { return lists(p, "Harbour"); })) << "not listed on node " << i;
    h.joinRoom(p, "Harbour");
  }
  ASSERT_TRUE(h.until([&] { return ann.rt().currentRoom()->playerCount() == 1 + kNodes; }));
  EXPECT_TRUE(sawOnlyOneConnection(ann));
}

TEST_F(ClusterTest, TwoCreatesOfOneNameAtOnceMakeOneRoom) {
  Phone& ann = phoneOn(0, "ann");
  Phone& bob = phoneOn(1, "bob");
  h.connect(ann);
  h.connect(bob);
  ASSERT_TRUE(ann.rt().createRoom("Twin", {}));
  ASSERT_TRUE(bob.rt().createRoom("Twin", {}));
  auto settled = [](Phone& p) { return p.reports.has("joinedRoom") || p.reports.has("createRoomFailed RoomNameTaken"); };
  ASSERT_TRUE(h.until([&] { return settled(ann) && settled(bob); }));
  EXPECT_EQ(ann.reports.count("createdRoom") + bob.reports.count("createdRoom"), 1u);
  EXPECT_EQ(ann.reports.count("createRoomFailed RoomNameTaken") + bob.reports.count("createRoomFailed RoomNameTaken"),
            1u);
  int made = 0;
  for (auto& n : nodes) made += n.process->log().find("room 'Twin' created") != std::string::npos;
  EXPECT_EQ(made, 1);
}

TEST_F(ClusterTest, AKilledNodeTakesOnlyItsOwnRoomsAndItsPlayersPlayOn) {
  // "Lasting" has its player on its node, so the next create, asked of that node, goes to one of
  // the two others (the least loaded), which is then killed.
  Phone& ann = phoneOn(0, "ann");
  h.joinLobby(ann);
  h.createRoom(ann, "Lasting");
  const int lasting = hostOf("Lasting");
  ASSERT_GE(lasting, 0);
  Phone& watcher = phoneOn(lasting, "watcher");
  h.joinLobby(watcher);
  Phone& bob = phoneOn(lasting, "bob");
  h.joinLobby(bob);
  h.createRoom(bob, "Doomed");
  const int doomed = hostOf("Doomed");
  ASSERT_GE(doomed, 0);
  ASSERT_NE(doomed, lasting) << "a create goes to the least loaded node";
  ASSERT_TRUE(h.until([&] { return lists(watcher, "Doomed") && lists(watcher, "Lasting"); }));

  nodes[doomed].process->stop(SIGKILL);
  const auto killed = std::chrono::steady_clock::now();
  ASSERT_TRUE(h.until([&] { return !lists(watcher, "Doomed"); }, 10));
  EXPECT_LT(std::chrono::steady_clock::now() - killed, 5s) << "the dead node's room stayed listed";
  EXPECT_TRUE(lists(watcher, "Lasting"));
  ASSERT_TRUE(h.until([&] { return bob.reports.has("connectionFailed Timeout"); }, 10)) << "no lost-connection notice";

  // Bob comes back (to the node he knows) and takes the nearest room: ann's.
  ASSERT_TRUE(h.until([&] { return bob.rt().state() == ClientState::Disconnected; }));
  h.joinLobby(bob);
  ASSERT_TRUE(bob.rt().joinRandomRoom());
  ASSERT_TRUE(h.until([&] { return allSee({&ann, &bob}, 2); }));
  EXPECT_EQ(bob.rt().currentRoom()->name(), "Lasting");
  EXPECT_FALSE(ann.reports.has("leftRoom"));
  EXPECT_EQ(ann.reports.count("joinedRoom"), 1u) << "ann's room carried on untouched";
}

TEST_F(ClusterTest, ANodeLetsNobodyInWithoutAValidTicket) {
  const std::string node = nodes[1].id;
  RawPeer raw(nodes[1].port);
  ASSERT_TRUE(h.until([&] {
    raw.pump();
    return raw.connected;
  }));
  raw.send(pr::Hello{.appVersion = "4.2", .nickname = "raw", .userId = "raw-1"});
  ASSERT_TRUE(h.until([&] {
    raw.pump();
    return !raw.all<pr::Welcome>().empty();
  }));
  const std::vector<uint8_t> otherKey(32, 7);
  struct Case {
    const char* what;
    std::string ticket;
  };
  const Case refused[] = {
      {"no ticket", ""},
      {"a forged ticket", ticket(node, "create", "Gate", 10, otherKey, "raw-1")},
      {"an expired ticket", ticket(node, "create", "Gate", -1, ticketKey, "raw-1")},
      {"a ticket for another node", ticket(nodes[2].id, "create", "Gate", 10, ticketKey, "raw-1")},
      {"a ticket for another player", ticket(node, "create", "Gate", 10, ticketKey, "someone-else")},
      {"a ticket that is not one", "not.a-ticket"},
  };
  for (const auto& c : refused) {
    raw.received.clear();
    raw.send(pr::JoinWithTicket{.ticket = c.ticket});
    ASSERT_TRUE(h.until([&] {
      raw.pump();
      return raw.refused(pr::MessageType::JoinWithTicket, pr::Reason::InvalidTicket);
    })) << c.what;
    EXPECT_TRUE(raw.all<pr::RoomJoined>().empty()) << c.what;
  }
  // The same node takes the player with a ticket it can check.
  raw.received.clear();
  raw.send(pr::JoinWithTicket{.ticket = ticket(node, "create", "Gate", 10, ticketKey, "raw-1")});
  ASSERT_TRUE(h.until([&] {
    raw.pump();
    return !raw.all<pr::RoomJoined>().empty();
  })) << nodes[1].process->log();
  EXPECT_EQ(raw.all<pr::RoomJoined>().front().name, "Gate");
  EXPECT_FALSE(raw.disconnected) << "six refusals are under the peer's allowance of bad messages";
}

}  // namespace

