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

}  // namespace
}  // namespace accounttest
