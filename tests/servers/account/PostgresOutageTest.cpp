// brakora-account while its PostgreSQL server is away: requests are answered "0" (the client then
// reconnects), nothing else breaks, and service comes back with the database, records intact.
#include <gtest/gtest.h>

#include <thread>

#include "support/AccountServerFixture.h"

namespace accounttest {
namespace {

TEST(PostgresOutageTest, RequestsFailClearlyAndRecoverWithTheDatabase) {
  AccountServerFixture server(Backend::Postgres);
  server.start();
  account::UserInformationSentSerializable record;
  record.userName = "Steady1";
  record.coin = 77;
  auto holder = std::make_unique<GameClient>(server.connect());
  ASSERT_EQ(holder->claim("Steady1"), "1");
  ASSERT_GT(holder->get("Steady1").size(), 1u);
  ASSERT_EQ(holder->set(record), "1");

  server.postgres()->stop();
  {
    GameClient c = server.connect();
    EXPECT_EQ(c.claim("Other1"), "3") << "a claim the server cannot decide";
    EXPECT_EQ(c.get("Other1"), "0");
    EXPECT_EQ(c.heartbeat(), '0') << "the connection itself goes on";
  }
  // The holder leaves while its row cannot be removed: the row stays behind in the database.
  holder.reset();
  EXPECT_TRUE(server.waitForLog("could not leave play"));
  EXPECT_TRUE(server.running());

  server.postgres()->startAgain();
  GameClient c = server.connect();
  std::string reply;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((reply = c.get("Steady1")) == "0" && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_NE(reply, "2") << "this node knows the row left behind is no live connection's";
  EXPECT_EQ(account::UserInformationSerializable::fromJson(reply).coin, 77);
  EXPECT_EQ(c.set(record), "1");
}

TEST(PostgresOutageTest, ANodeWhoseLeaseLapsedStopsActingForItsPlayersUntilItHoldsOneAgain) {
  AccountServerFixture first(Backend::Postgres, {"node_lease = 2"});
  first.start();
  // The second node's lease outlasts the outage, so it keeps the player it takes afterwards.
  auto second = first.sibling("second", std::vector<std::string>{"node_lease = 60"});
  second->start();
  GameClient holder = first.connect();
  ASSERT_EQ(holder.claim("Lease1"), "1");
  ASSERT_GT(holder.get("Lease1").size(), 1u);

  // The database goes away for longer than the lease: the first node lets its player go before
  // the others may take it, and answers no fetch or store meanwhile.
  first.postgres()->stop();
  EXPECT_TRUE(first.waitForLog("node lease lapsed", std::chrono::seconds(10))) << first.log();
  EXPECT_TRUE(holder.closedByServer(std::chrono::seconds(5)));
  GameClient meanwhile = first.connect();
  EXPECT_EQ(meanwhile.get("Lease1"), "0");

  // Back: the second node takes the player; the first serves again once its lease is renewed,
  // and then the player is the second node's.
  first.postgres()->startAgain();
  GameClient moved = second->connect();
  std::string reply;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (((reply = moved.get("Lease1")) == "0" || reply == "2") && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(account::UserInformationSerializable::fromJson(reply).userName, "Lease1") << reply;
  EXPECT_TRUE(first.waitForLog("node lease held again", std::chrono::seconds(20))) << first.log();
  GameClient late = first.connect();
  EXPECT_EQ(late.get("Lease1"), "2") << "in play on the second node, and only there";
}

}  // namespace
}  // namespace accounttest
