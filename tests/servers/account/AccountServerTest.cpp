// brakora-account as a player's client meets it: the real program on loopback, once on SQLite and
// once on a PostgreSQL server of the test's own.
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <optional>
#include <thread>

#include "platform/crypto/AesCbc.h"
#include "protocol/account/ServerRequestMessage.h"
#include "protocol/account/ServerResponseMessageVersion.h"
#include "protocol/ticket/IdentityTicket.h"
#include "support/AccountServerFixture.h"

namespace accounttest {
namespace {

using account::UserInformationSentSerializable;

// Tests parameterised by storage backend, each starting its own server, so no player or setting
// carries over between them. A reply is either a one-character code or a full JSON record, which
// is why many checks only ask whether `size()` is above 1. Claiming a name registers it. Fetching
// it is what puts the player in play on that connection, and a store needs that first.
class AccountServerTest : public ::testing::TestWithParam<Backend> {
 protected:
  // Short expiries so that tests need not wait half a minute.
  std::unique_ptr<AccountServerFixture> startServer(std::vector<std::string> settings = {}) {
    // `GetParam()` picks the storage, so this works only inside a running `TEST_P`. The server is
    // already started on return; a test that must prepare the process first builds the fixture
    // itself.
    auto server = std::make_unique<AccountServerFixture>(GetParam(), std::move(settings));
    server->start();
    return server;
  }

  // A claimed player whose record this connection fetched (so it is in play here).
  static GameClient playing(const AccountServerFixture& server, const std::string& name) {
    // The name must be new to this server's database, since a second claim answers "0" and an
    // unclaimed name fetches as "3". The checks are `EXPECT_` because gtest's `ASSERT_` macros
    // return void and cannot be used in a function that returns a value. The caller must keep the
    // returned client alive, as closing it gives the name up.
    GameClient c = server.connect();
    EXPECT_EQ(c.claim(name), "1");
    EXPECT_EQ(c.getRecord(name).userName, name);
    return c;
  }

  // Polls `get` from a connection until it stops answering "2", for at most `timeout`.
  static std::string getWhenFree(GameClient& c, const std::string& name, std::chrono::milliseconds timeout = 10s) {
    // A steady clock keeps the deadline right even if the system time is changed during the wait.
    const auto until = std::chrono::steady_clock::now() + timeout;
    std::string reply;
    // The request comes before the time check, so at least one is sent even with a zero timeout. A
    // fetch that succeeds is not just a probe: it puts the player in play on `c`.
    while ((reply = c.get(name)) == "2" && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(50ms);
    // After a timeout this is still "2", which callers notice because it is one character long and
    // no record.
    return reply;
  }

  // A record as an honest client stores it a moment after its fetch: a few coins more, rubies
  // spent on coins, a best drift, a kick, and the starter products (they cost nothing).
  static UserInformationSentSerializable sent(const std::string& name, int32_t coin) {
    // The totals are chosen to be believable for a new player, so a test that changes one field
    // knows that field caused a refusal. `isUserBanned` keeps its default.
    UserInformationSentSerializable s;
    s.userName = name;
    s.coin = coin;
    s.ruby = 0;
    // The fraction .125 has an exact binary form, so the value can be compared with `EXPECT_EQ`
    // after its trip through JSON and the database.
    s.lastTimeKicked = 1700000000.125;
    s.rep = 0;
    s.driftMax = 9876;
    s.equipedProducts = "3-6-2-1,2-1-1-2";
    s.boughtProducts = "3-6-2-1,3-1-2-1,2-1-1-2";
    return s;
  }
};

// Three answers to a claim are told apart: "1" for a name now taken by this claim, "0" for one
// that already exists, "2" for one that is not acceptable.
TEST_P(AccountServerTest, ClaimsTakeFreeAcceptableNamesOnly) {
  auto server = startServer();
  GameClient c = server->connect();
  EXPECT_EQ(c.claim("Zelvan12"), "1");
  EXPECT_EQ(c.claim("Zelvan12"), "0");
  EXPECT_EQ(c.claim("zELVAN12"), "0") << "names differing only in case are the same name";
  struct Case {
    const char* what;
    // A `std::string` and not a `const char*`, because the NUL case needs its explicit length of
    // 5. As a C string it would end after "ab", which is a different input.
    std::string name;
  } invalid[] = {{"empty", ""},
                 {"13 characters", "abcdefghijklm"},
                 {"a space", "Zel van"},
                 {"punctuation", "Zel-van"},
                 {"not ASCII", "\xd8\xb1\xd8\xa8\xd9\x8a\xd8\xb9"},
                 {"reserved", "Guest"},
                 {"reserved in another case", "gUEST"},
                 {"a NUL byte", std::string("ab\0cd", 5)}};
  for (const auto& i : invalid) EXPECT_EQ(c.claim(i.name), "2") << i.what;
  // The two ends of the accepted length: 1 character here and 12 below, next to the refused 0 and
  // 13 above.
  EXPECT_EQ(c.claim("a"), "1");
  EXPECT_EQ(c.claim("abcdefghijkl"), "1");
}

// Follows one player from an unknown name to a stored record, then checks that a later connection
// reads the last stored value.
TEST_P(AccountServerTest, FetchStoreAndFetchAgain) {
  auto server = startServer();
  GameClient c = server->connect();
  EXPECT_EQ(c.get("Nobody1"), "3") << "nothing stored under that name";
  ASSERT_EQ(c.claim("Drifter7"), "1");

  // Taken before the fetch as seconds since the epoch, in the unit of the record's `timeStamp`.
  // The tolerance of 60 leaves room for a slow run but still catches milliseconds or a wrong
  // epoch.
  const double before = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  const auto fresh = c.getRecord("Drifter7");
  EXPECT_EQ(fresh.userName, "Drifter7");
  EXPECT_EQ(fresh.coin, 0);
  EXPECT_FALSE(fresh.isUserBanned);
  EXPECT_TRUE(fresh.equipedProducts.empty());
  EXPECT_NEAR(fresh.timeStamp, before, 60) << "the server's clock in seconds";

  auto stored = sent("Drifter7", 100);
  stored.isUserBanned = true;  // a client can never ban (or unban) itself
  EXPECT_EQ(c.set(stored), "1");
  const auto back = c.getRecord("Drifter7");
  EXPECT_EQ(back.coin, 100);
  EXPECT_EQ(back.ruby, 0);
  EXPECT_EQ(back.rep, 0);
  EXPECT_EQ(back.driftMax, 9876);
  EXPECT_EQ(back.lastTimeKicked, 1700000000.125);
  EXPECT_EQ(back.equipedProducts, "3-6-2-1,2-1-1-2");
  EXPECT_EQ(back.boughtProducts, "3-6-2-1,3-1-2-1,2-1-1-2");
  EXPECT_FALSE(back.isUserBanned);
  EXPECT_GE(back.timeStamp, fresh.timeStamp);

  // The in-game sync: fetch, merge, store, over and over on one connection.
  for (int32_t coin = 101; coin < 106; ++coin) {
    // More than one character means a record came back and not a code such as "2" or "3".
    // `ASSERT_` stops at the first failed round, as the later ones depend on it.
    ASSERT_GT(c.get("Drifter7").size(), 1u);
    ASSERT_EQ(c.set(sent("Drifter7", coin)), "1");
  }
  c.close();
  GameClient later = server->connect();
  // The loop's last store was 105. The server may not yet have noticed that `c` closed, so the new
  // connection polls instead of asking once.
  EXPECT_EQ(account::UserInformationSerializable::fromJson(getWhenFree(later, "Drifter7")).coin, 105);
}

TEST_P(AccountServerTest, HeartbeatsAreAnsweredInOrderWithOneByte) {
  auto server = startServer();
  GameClient c = playing(*server, "Beat1");
  EXPECT_NO_THROW(c.heartbeat(false));
  EXPECT_NO_THROW(c.heartbeat(true));
  // A request and a heartbeat in one write: the reply frame first, then the byte.
  c.sendRaw(server->codec().encode(account::ServerRequestMessage{1, "Beat1"}.toJson()) + "0<EOF>");
  // Replies carry no request number, so their order is all that pairs them with requests. Reading
  // the frame first leaves the heartbeat's single byte for `readByte()`.
  EXPECT_EQ(account::UserInformationSerializable::fromJson(c.readReply()).userName, "Beat1");
  EXPECT_NO_THROW(c.readByte());
  // And a frame that arrives in pieces is still one request.
  const std::string frame = server->codec().encode(account::ServerRequestMessage{1, "Beat1"}.toJson());
  // Pieces of 7 bytes with a short pause make it likely that the server reads them separately, and
  // a cut may fall inside the end marker. `substr` shortens the last piece by itself.
  for (size_t i = 0; i < frame.size(); i += 7) {
    c.sendRaw(frame.substr(i, 7));
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(account::UserInformationSerializable::fromJson(c.readReply()).userName, "Beat1");
}

// Being in play belongs to the connection that fetched the record: a second one can neither fetch
// nor store until the first is gone.
TEST_P(AccountServerTest, ASecondConnectionIsAnsweredTwoUntilTheFirstCloses) {
  auto server = startServer();
  GameClient first = playing(*server, "Twice1");
  GameClient second = server->connect();
  EXPECT_EQ(second.get("Twice1"), "2");
  EXPECT_EQ(second.set(sent("Twice1", 5)), "2") << "not in play here, so nothing is stored";
  EXPECT_EQ(first.getRecord("Twice1").coin, 0);
  first.close();
  // The first connection's end reaches the server a little later, hence the polling. The
  // successful fetch moves the player to `second`, and only then is its store taken.
  EXPECT_EQ(account::UserInformationSerializable::fromJson(getWhenFree(second, "Twice1")).userName, "Twice1");
  EXPECT_EQ(second.set(sent("Twice1", 5)), "1");
  // The temporary client lives until the end of this statement, long enough for its one request.
  EXPECT_EQ(server->connect().get("Twice1"), "2") << "now the second connection holds the name";
}

TEST_P(AccountServerTest, AnIdleConnectionExpiresAndGivesItsNameUp) {
  // The two expiries differ, so the log line checked below shows which of them ended the
  // connection.
  auto server = startServer({"idle_timeout = 1", "idle_timeout_extended = 3"});
  GameClient quiet = playing(*server, "Quiet1");
  EXPECT_EQ(server->connect().get("Quiet1"), "2");
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(quiet.closedByServer(5s));
  // The idle time began with the last request in `playing()`, slightly before `t0`, so the
  // measured wait can be a little under 1 s. The bound of 800 ms allows for that.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 800ms);
  EXPECT_TRUE(server->waitForLog("idle for 1 s"));
  GameClient other = server->connect();  // a fresh one: an idle one expires as well
  EXPECT_GT(getWhenFree(other, "Quiet1", 3s).size(), 1u);
}

TEST_P(AccountServerTest, TheLongerExpiryHoldsAfterAHeartbeatOne) {
  auto server = startServer({"idle_timeout = 1", "idle_timeout_extended = 3"});
  GameClient shopping = playing(*server, "Shop1");
  shopping.heartbeat(true);
  // 1800 ms lies beyond the normal expiry of 1 s and below the extended 3 s, so a connection still
  // open here proves that the longer one is in force.
  EXPECT_FALSE(shopping.closedByServer(1800ms)) << "still within the longer expiry";
  EXPECT_EQ(server->connect().get("Shop1"), "2");
  // About 1.2 s of the extended expiry is left at this point, well within the 4 s allowed.
  EXPECT_TRUE(shopping.closedByServer(4s));
  EXPECT_TRUE(server->waitForLog("idle for 3 s"));
  GameClient other = server->connect();
  EXPECT_GT(getWhenFree(other, "Shop1", 3s).size(), 1u);
}

TEST_P(AccountServerTest, ARoomTicketIsForThePlayerThisConnectionHoldsAndNoOneElse) {
  auto server = startServer();
  GameClient sami = playing(*server, "Sami1");
  // Read from the server's own configuration, so the ticket is checked with the same key that made
  // it.
  const auto key = protocol::ticketKeyFromConfig(server->env().config, "room_ticket_key");
  const std::string ticket = sami.roomTicket("Sami1");
  const protocol::Identity who = protocol::identityOf(ticket, key, protocol::ticketClockNow());
  EXPECT_EQ(who.userName, "Sami1") << protocol::ticketErrorText(who.error);
  // Moving the clock argument one second past the lifetime tests expiry without waiting for it. An
  // expired ticket yields an empty user name.
  EXPECT_TRUE(protocol::identityOf(ticket, key, protocol::ticketClockNow() + protocol::kIdentityTicketSeconds + 1)
                  .userName.empty())
      << "short-lived";
  EXPECT_EQ(sami.roomTicket("Other1"), "2") << "not the player of this connection";
  GameClient other = server->connect();
  EXPECT_EQ(other.claim("Other1"), "1");
  EXPECT_EQ(other.roomTicket("Other1"), "2") << "claimed but not fetched: not in play here";
  // Sami1 is in play, but on another connection, so this one still gets no ticket for that name.
  EXPECT_EQ(other.roomTicket("Sami1"), "2");
}

TEST_P(AccountServerTest, OneAddressHoldsItsShareAndAFullServerMakesRoomForAPlayer) {
  // The limits are small so that the test can count them out: three connections from one address,
  // one player and two idle ones make exactly 6.
  auto server = startServer({"max_connections = 6", "max_connections_per_address = 3"});
  const uint16_t port = server->env().gamePort;
  const auto& codec = server->codec();
  // One host: its fourth connection is closed at once.
  std::vector<GameClient> crowd;
  // The last argument is the address the client connects from. Different loopback addresses act as
  // different hosts for the limit per address.
  for (int i = 0; i < 4; ++i) crowd.emplace_back(port, codec, "127.0.0.2");
  EXPECT_TRUE(crowd[3].closedByServer(5s));
  // The replies show that only the fourth connection was dropped. Heartbeats do not count as
  // requests, so `crowd[0]` remains the one longest without a request.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(crowd[i].heartbeat(), '0') << i;
  // A player in play and two connections that only send heartbeats fill the server.
  GameClient player = playing(*server, "Room1");
  GameClient idleA(port, codec, "127.0.0.3"), idleB(port, codec, "127.0.0.4");
  EXPECT_EQ(idleA.heartbeat(), '0');
  EXPECT_EQ(idleB.heartbeat(), '0');
  // Full: the connection longest without a request that holds no player makes room.
  GameClient late(port, codec, "127.0.0.5");
  // This is the seventh connection against a limit of 6. It is served because `crowd[0]` is closed
  // for it, while the player, who is in play, is passed over.
  EXPECT_EQ(late.claim("Late1"), "1");
  EXPECT_TRUE(crowd[0].closedByServer(5s));
  EXPECT_EQ(player.set(sent("Room1", 0)), "1") << "the player keeps playing";
  EXPECT_EQ(idleA.heartbeat(), '0');
}

TEST_P(AccountServerTest, TheConnectionLimitStaysBelowWhatTheProcessMayOpen) {
  // Built by hand and not with `startServer()`, because the descriptor limit has to be set before
  // the process starts.
  auto server = std::make_unique<AccountServerFixture>(GetParam());
  server->limitDescriptors(400);
  server->start();
  EXPECT_TRUE(server->waitForLog("account.max_connections 20000 -> ")) << server->log();
  // More idle connections than the process could ever hold, from hosts of their own.
  std::vector<GameClient> idle;
  for (int i = 0; i < 360; ++i) {
    idle.emplace_back(server->env().gamePort, server->codec(), ("127.0.2." + std::to_string(i / 30 + 1)).c_str());
    if (i % 30 == 29) {
      EXPECT_NO_THROW(idle.back().heartbeat()) << i;  // each new one is answered
    }
  }
  // With the idle crowd still held open by `idle`, a new player must be able to connect, claim and
  // fetch.
  GameClient player = server->connect();
  EXPECT_EQ(player.claim("Open1"), "1");
  EXPECT_EQ(player.getRecord("Open1").userName, "Open1");
  EXPECT_EQ(server->log().find("Too many open files"), std::string::npos) << server->log();
}

TEST_P(AccountServerTest, AStoreForAnotherUsernameIsRefused) {
  auto server = startServer();
  GameClient alice = playing(*server, "Alice1");
  GameClient bob = playing(*server, "Bob1");
  // The name in the record is compared with the player this connection holds. That Bob1 is in play
  // on another connection does not help.
  EXPECT_EQ(alice.set(sent("Bob1", 99)), "2");
  EXPECT_EQ(server->connect().set(sent("Bob1", 99)), "2") << "a connection that fetched nobody stores nothing";
  EXPECT_EQ(bob.getRecord("Bob1").coin, 0);
  EXPECT_EQ(alice.set(sent("Alice1", 7)), "1") << "the refusal does not end the connection";
}

TEST_P(AccountServerTest, ABannedPlayerSeesTheBanAndStoresNothing) {
  auto server = startServer();
  GameClient c = playing(*server, "Cheat1");
  std::string out;
  // The admin command's exit code tells the outcomes apart: 0 for done, 1 for a player that does
  // not exist.
  ASSERT_EQ(server->admin({"ban", "Cheat1"}, &out), 0) << out;
  EXPECT_EQ(server->admin({"ban", "NoSuch1"}, &out), 1);
  EXPECT_NE(out.find("no player named 'NoSuch1'"), std::string::npos) << out;

  // This connection fetched the record before the ban, and its next fetch shows it without
  // reconnecting.
  const auto record = c.getRecord("Cheat1");
  EXPECT_TRUE(record.isUserBanned);
  EXPECT_EQ(c.set(sent("Cheat1", 100)), "2");
  GameClient other = server->connect();
  EXPECT_TRUE(other.getRecord("Cheat1").isUserBanned) << "a banned player is not held in play";

  ASSERT_EQ(server->admin({"unban", "Cheat1"}), 0);
  // The first connection is still open, yet this fetch succeeds at once because the ban ended its
  // hold on the name. Fetching after the unban puts the player in play again, so the store below
  // is taken.
  GameClient again = server->connect();
  const auto lifted = again.getRecord("Cheat1");
  EXPECT_FALSE(lifted.isUserBanned);
  // Still 0: the store of 100 tried during the ban left no trace.
  EXPECT_EQ(lifted.coin, 0);
  EXPECT_EQ(again.set(sent("Cheat1", 100)), "1");
}

TEST_P(AccountServerTest, TheVersionAnswerCarriesTheSwitches) {
  auto server = startServer();
  const auto keys = engine::Keys::fromConfig(server->env().config);
  const platform::AesCbc aes(keys.aesKey, keys.aesIv);
  // Posts, decrypts with the server's own keys and parses. It is called before and after the admin
  // commands, which shows that switches take effect without a restart.
  auto answer = [&] {
    const auto a = server->post("/version", "rec=");
    EXPECT_EQ(a.status, 200u);
    return account::ServerResponseMessageVersion::fromJson(aes.decrypt(a.body));
  };
  const auto defaults = answer();
  EXPECT_EQ(defaults.appVersionAndroid, "4.2");
  EXPECT_FALSE(defaults.maintenance);
  EXPECT_TRUE(defaults.kickStatus);
  EXPECT_EQ(defaults.maxNumOfPlayerInRoom, 15);

  std::string out;
  ASSERT_EQ(server->admin({"maintenance", "on"}, &out), 0) << out;
  ASSERT_EQ(server->admin({"min-version", "android", "4.2.0"}, &out), 0) << out;
  ASSERT_EQ(server->admin({"min-version", "ios", "4.3"}, &out), 0) << out;
  ASSERT_EQ(server->admin({"kick", "off"}, &out), 0) << out;
  ASSERT_EQ(server->admin({"room-size", "8"}, &out), 0) << out;
  ASSERT_EQ(server->admin({"show"}, &out), 0);
  EXPECT_NE(out.find("min-version android = 4.2.0"), std::string::npos) << out;
  const auto changed = answer();
  EXPECT_EQ(changed.appVersionAndroid, "4.2.0");
  EXPECT_EQ(changed.appVersioniOS, "4.3");
  EXPECT_TRUE(changed.maintenance);
  EXPECT_FALSE(changed.kickStatus);
  EXPECT_EQ(changed.maxNumOfPlayerInRoom, 8);

  struct Bad {
    std::vector<std::string> words;
  } bad[] = {{{"room-size", "0"}},       {{"room-size", "eight"}}, {{"min-version", "android", "4"}},
             {{"min-version", "web", "4.2"}}, {{"maintenance", "maybe"}}, {{"fly"}}};
  // Exit code 2 stands for a command that is malformed or has a value out of range.
  for (const auto& b : bad) EXPECT_EQ(server->admin(b.words, &out), 2) << b.words[0] << ": " << out;
  EXPECT_EQ(answer(), changed) << "refused commands change nothing";

  // Wrong method, unknown path and a broken percent escape each get their own status.
  EXPECT_EQ(server->post("/version", "", "GET").status, 405u);
  EXPECT_EQ(server->post("/elsewhere", "rec=").status, 404u);
  EXPECT_EQ(server->post("/version", "rec=%zz").status, 400u);
}

TEST_P(AccountServerTest, ACreditWhileThePlayerPlaysSurvivesItsNextSyncAndIsAudited) {
  auto server = startServer();
  GameClient c = playing(*server, "Rich1");
  ASSERT_EQ(c.set(sent("Rich1", 100)), "1");
  // Fixes the starting point: both client and server now hold 100 coins. The credit below makes it
  // 5100 on the server only.
  ASSERT_EQ(c.getRecord("Rich1").coin, 100);  // the client's fetch, before the credit

  std::string out;
  ASSERT_EQ(server->admin({"credit", "Rich1", "coins", "5000", "support", "ticket", "812"}, &out), 0) << out;
  EXPECT_NE(out.find("credited 5000 coins to Rich1; coins now 5100"), std::string::npos) << out;
  // The store the client had built on its older fetch is refused, not written over the credit.
  EXPECT_EQ(c.set(sent("Rich1", 110)), "3");
  EXPECT_EQ(c.getRecord("Rich1").coin, 5100);
  // 5110 is the credited 5100 plus the 10 coins that the refused store of 110 had added to 100.
  EXPECT_EQ(c.set(sent("Rich1", 5110)), "1") << "the next sync carries the credit and what was earned";

  ASSERT_EQ(server->admin({"credit", "Rich1", "rubies", "7"}, &out), 0) << out;
  ASSERT_EQ(server->admin({"credit", "Rich1", "rubies", "-7"}, &out), 0) << out;
  EXPECT_NE(out.find("took back 7 rubies from Rich1; rubies now 0"), std::string::npos) << out;
  struct Refused {
    std::vector<std::string> words;
    // Expected exit codes. 3 is a total that would leave its range: rubies are at 0, so -1 goes
    // negative, and 5110 + 2147483647 exceeds a 32-bit total. 1 is an unknown player. 2 is a
    // command that is wrong in itself, by an unknown currency, a zero or unreadable amount, or
    // none.
    int code;
  } refused[] = {{{"credit", "Rich1", "rubies", "-1"}, 3},
                 {{"credit", "Rich1", "coins", "2147483647"}, 3},
                 {{"credit", "Nobody9", "coins", "5"}, 1},
                 {{"credit", "Rich1", "gold", "5"}, 2},
                 {{"credit", "Rich1", "coins", "0"}, 2},
                 {{"credit", "Rich1", "coins", "5x"}, 2},
                 {{"credit", "Rich1", "coins"}, 2}};
  for (const auto& r : refused) EXPECT_EQ(server->admin(r.words, &out), r.code) << r.words[1] << " " << r.words.back() << ": " << out;

  const auto record = c.getRecord("Rich1");
  EXPECT_EQ(record.coin, 5110);
  EXPECT_EQ(record.ruby, 0);
  // The audit log holds the three credits, newest first, with who ran them and why.
  ASSERT_EQ(server->admin({"credits", "Rich1"}, &out), 0);
  const auto first = out.find("Rich1 -7 rubies (now 0) by ");
  const auto second = out.find("Rich1 +7 rubies (now 7) by ");
  const auto third = out.find("Rich1 +5000 coins (now 5100) by ");
  // These must hold before the order is compared. `npos` is the largest `size_t`, so a missing
  // line could otherwise pass as one that comes later.
  ASSERT_NE(first, std::string::npos) << out;
  ASSERT_NE(second, std::string::npos) << out;
  ASSERT_NE(third, std::string::npos) << out;
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_NE(out.find(": support ticket 812"), std::string::npos) << out;
  // Listing credits for an unknown name succeeds with an empty list, unlike `credit`, which exits
  // with 1.
  ASSERT_EQ(server->admin({"credits", "Nobody9"}, &out), 0);
  EXPECT_NE(out.find("no credits"), std::string::npos) << out;
}

TEST_P(AccountServerTest, AStoreBeyondWhatPlayCanChangeIsRefusedLoggedAndNotApplied) {
  auto server = startServer();
  GameClient c = playing(*server, "Greedy1");
  struct Attack {
    const char* what;
    // Lambdas without captures convert to this plain function pointer, and the `auto&` parameter
    // is deduced from it.
    void (*change)(UserInformationSentSerializable&);
  };
  const Attack attacks[] = {
      {"every total at its largest",
       [](auto& s) { s.coin = s.ruby = s.rep = s.driftMax = std::numeric_limits<int32_t>::max(); }},
      {"a kick in the far future", [](auto& s) { s.lastTimeKicked = 1e308; }},
      {"the smallest coin total", [](auto& s) { s.coin = std::numeric_limits<int32_t>::min(); }},
      {"negative rubies", [](auto& s) { s.ruby = -5; }},
      {"a car that was never paid for", [](auto& s) { s.boughtProducts += ",2-1-1-1"; }},
  };
  for (const Attack& a : attacks) {
    // Each round starts from a fresh believable record and spoils one aspect of it, so changes do
    // not pile up between cases.
    auto s = sent("Greedy1", 0);
    a.change(s);
    // "3" refuses the store but keeps both the connection and the player in play, which the later
    // cases and the final store rely on.
    EXPECT_EQ(c.set(s), "3") << a.what;
  }
  EXPECT_TRUE(server->waitForLog("store for 'Greedy1' refused")) << server->log();
  // The spoiled records also held acceptable values, such as a best drift of 9876. All zeros here
  // means a refused store is dropped whole, not field by field.
  const auto back = c.getRecord("Greedy1");
  EXPECT_EQ(back.coin, 0);
  EXPECT_EQ(back.ruby, 0);
  EXPECT_EQ(back.rep, 0);
  EXPECT_EQ(back.driftMax, 0);
  EXPECT_EQ(back.lastTimeKicked, 0);
  EXPECT_EQ(c.set(sent("Greedy1", 30)), "1") << "an honest store right after is taken";
}

TEST_P(AccountServerTest, ANullInAStoreIsAWrongTypeNotAZero) {
  auto server = startServer();
  GameClient c = playing(*server, "Null1");
  UserInformationSentSerializable record;
  record.userName = "Null1";
  // A value other than 0, so that a null read as zero would show up in the check at the end.
  record.coin = 50;
  ASSERT_EQ(c.set(record), "1");
  // Written by hand because the record type holds a plain integer and cannot express null. The
  // record is JSON inside a JSON string, hence the escaped quotes; reqID 0 is a store.
  c.sendRaw(server->codec().encode(R"({"reqID":0,"msg":"{\"userName\":\"Null1\",\"coin\":null}"})"));
  EXPECT_TRUE(c.closedByServer(5s));
  EXPECT_TRUE(server->waitForLog("'coin'", 3s)) << server->log();
  GameClient again = server->connect();
  const std::string reply = getWhenFree(again, "Null1");
  EXPECT_EQ(account::UserInformationSerializable::fromJson(reply).coin, 50) << "nothing stored: " << reply;
}

TEST_P(AccountServerTest, BadInputClosesOnlyThatConnection) {
  // Shortens the wait for the frame that never ends to 1 s, the time its expected log text names.
  auto server = startServer({"io_timeout = 1"});
  // Stays in play through all the cases. Its fetch after each one shows that neither the server
  // nor other connections suffered.
  GameClient bystander = playing(*server, "Calm1");
  const auto& codec = server->codec();
  // A codec with a 32-byte key and 16-byte IV of its own: its frames are well formed, but the
  // server cannot read them.
  const account::FrameCodec stranger(platform::AesCbc(std::vector<uint8_t>(32, 9), std::vector<uint8_t>(16, 9)));
  struct Case {
    const char* what;
    // Sent raw. Cases built with `codec` get past decryption and test the later steps, while plain
    // text stops at the framing or the decryption.
    std::string bytes;
    const char* logged;
  } cases[] = {
      {"a frame that does not decrypt", "hello there<EOF>", "does not decrypt"},
      {"an empty frame", "<EOF>", "does not decrypt"},
      {"another key", stranger.encode(R"({"reqID":1,"msg":"Calm1"})"), "does not decrypt"},
      {"not JSON", codec.encode("hello"), "not a request"},
      {"JSON that is not a request", codec.encode(R"([1,2,3])"), "not a request"},
      {"a store that carries no record", codec.encode(R"({"reqID":0,"msg":"coins please"})"), "not a request"},
      {"a field of the wrong type", codec.encode(R"({"reqID":"1","msg":"Calm1"})"), "'reqID'"},
      {"an unknown reqID", codec.encode(R"({"reqID":7,"msg":"Calm1"})"), "unknown reqID 7"},
      {"a frame over 64 KiB", std::string(70 * 1024, 'A'), "without an end marker"},
      {"a frame that never ends", "half a frame", "frame not complete within 1 s"},
  };
  for (const auto& c : cases) {
    GameClient bad = server->connect();
    bad.sendRaw(c.bytes);
    EXPECT_TRUE(bad.closedByServer(5s)) << c.what;
    EXPECT_TRUE(server->waitForLog(c.logged, 3s)) << c.what << "\n" << server->log();
    EXPECT_EQ(bystander.getRecord("Calm1").userName, "Calm1") << "after " << c.what;
  }
  EXPECT_TRUE(server->running());
}

TEST_P(AccountServerTest, ARecordAnsweredOneSurvivesKillNine) {
  auto server = startServer();
  {
    GameClient c = playing(*server, "Durable1");
    // "1" is a promise that the record is stored durably, so all 20 stores must count, the last
    // one included.
    for (int32_t coin = 1; coin <= 20; ++coin) ASSERT_EQ(c.set(sent("Durable1", coin)), "1");
    // Done inside the block while the client is still connected, so the server gets no chance to
    // release the player in an orderly way.
    server->kill9();  // right after the last "1"
  }
  server->start();
  GameClient c = server->connect();
  // Asked once, without `getWhenFree()`, because the name must be free as soon as the server is
  // back and not after some wait.
  const std::string reply = c.get("Durable1");
  ASSERT_NE(reply, "2") << "a restarted node holds none of its former players";
  const auto back = account::UserInformationSerializable::fromJson(reply);
  EXPECT_EQ(back.coin, 20);
  EXPECT_EQ(back.driftMax, 9876);
  EXPECT_EQ(back.boughtProducts, "3-6-2-1,3-1-2-1,2-1-1-2");
}

TEST_P(AccountServerTest, ServersOnOneDatabaseShareWhoIsInPlay) {
  auto first = startServer({"node_lease = 2"});
  // A second server on the same database under its own node name. The name is what separates its
  // players from those of the first.
  auto second = first->sibling("second-node");
  second->start();
  GameClient a = playing(*first, "Roam1");
  GameClient b = second->connect();
  EXPECT_EQ(b.get("Roam1"), "2");
  a.close();
  EXPECT_GT(getWhenFree(b, "Roam1").size(), 1u) << "given up on the first server, taken on the second";
  EXPECT_EQ(b.set(sent("Roam1", 42)), "1");

  // A node that dies keeps its players only until its lease runs out.
  GameClient c = first->connect();
  EXPECT_EQ(c.get("Roam1"), "2");
  b.close();
  EXPECT_GT(getWhenFree(c, "Roam1").size(), 1u);
  // `c` is still in play on the first server, so the name stays marked as held by a node that can
  // no longer release it.
  first->kill9();
  GameClient d = second->connect();
  EXPECT_EQ(d.get("Roam1"), "2") << "the first node's lease still runs";
  // 10 s is well above the lease of 2 s. The 42 coins were stored through the second server and
  // outlive the death of the first.
  const std::string reply = getWhenFree(d, "Roam1", 10s);
  EXPECT_EQ(account::UserInformationSerializable::fromJson(reply).coin, 42);
}

TEST_P(AccountServerTest, TwoNodesRacingForTheSameNamesLetOneConnectionHaveEach) {
  auto first = startServer({"node_lease = 2"});
  auto second = first->sibling("second-node");
  second->start();
  constexpr int kNames = 12;
  {
    GameClient c = first->connect();
    // Claiming does not put a player in play, so every name is still free when the race begins.
    for (int i = 0; i < kNames; ++i) ASSERT_EQ(c.claim("Race" + std::to_string(i)), "1");
  }
  // Two connections for every name, one on each node, all asking at the same moment.
  std::vector<std::string> replies(2 * kNames);
  std::vector<std::thread> players;
  std::atomic<int> ready{0}, answered{0};
  for (int i = 0; i < 2 * kNames; ++i)
    players.emplace_back([&, i] {
      // Declared outside the `try` so that the connection outlives it and closes only when the
      // thread ends, after the final wait.
      std::optional<GameClient> c;
      try {
        // `i % 2` picks the node and `i / 2` the name: threads 6 and 7 both ask for Race3, one on
        // each server.
        c.emplace((i % 2 ? *second : *first).connect());
        ++ready;
        while (ready < 2 * kNames) std::this_thread::yield();
        replies[i] = c->get("Race" + std::to_string(i / 2));
      } catch (const std::exception& e) {
        // Without this, one failed connection would leave the other threads spinning for a count
        // that is never reached.
        ready = 2 * kNames;  // nobody waits for this one
        replies[i] = std::string("failed: ") + e.what();
      }
      // The connection stays until every player has its answer, so no name is given up before
      // its rival asks.
      ++answered;
      while (answered < 2 * kNames) std::this_thread::sleep_for(5ms);
    });
  // The replies may be read only after all threads have been joined.
  for (auto& t : players) t.join();
  for (int i = 0; i < kNames; ++i) {
    const bool a = replies[2 * i].size() > 1, b = replies[2 * i + 1].size() > 1;
    // Exactly one of the two may get the record. Both would mean a player in play twice, neither a
    // name lost to the race.
    EXPECT_TRUE(a != b) << "Race" << i << ": " << replies[2 * i] << " / " << replies[2 * i + 1];
    EXPECT_TRUE(replies[2 * i] == "2" || replies[2 * i + 1] == "2") << "Race" << i;
  }
}

TEST_P(AccountServerTest, ItsMetricsPageCountsRequests) {
  // Chosen before the start because the port has to be in the server's settings.
  const uint16_t metricsPort = testsupport::freeTcpPort();
  auto server = startServer({"metrics_port = " + std::to_string(metricsPort)});
  {
    // The counts below follow from this block: `playing()` makes one claim and one fetch, then
    // come one store and one heartbeat. A further request added to `playing()` would change them.
    GameClient c = playing(*server, "Counted1");
    EXPECT_EQ(c.set(sent("Counted1", 5)), "1");
    EXPECT_EQ(c.heartbeat(), '0');
  }
  const std::string page = testsupport::httpGet(metricsPort, "/metrics");
  // The closing newline is part of the match, so a count of 10 does not pass for 1. For database
  // errors only the type line is checked, not a value.
  for (const char* line : {"brakora_account_requests_total{request=\"create_user\"} 1\n",
                           "brakora_account_requests_total{request=\"get_player_data\"} 1\n",
                           "brakora_account_requests_total{request=\"set_player_data\"} 1\n",
                           "brakora_account_heartbeats_total 1\n",
                           "brakora_account_request_seconds_count{request=\"set_player_data\"} 1\n",
                           "# TYPE brakora_account_database_errors_total counter\n"})
    EXPECT_NE(page.find(line), std::string::npos) << line << "\n" << page;
}

// Runs every test above once per backend and puts the backend's name in the test's name. gtest
// requires such names to be unique and free of spaces and dashes.
INSTANTIATE_TEST_SUITE_P(Storage, AccountServerTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return backendName(info.param); });

}  // namespace
}  // namespace accounttest
