// The storage behind brakora-account, called directly: schema migration, the revision check of
// stores, names unique across letter case, group commits that lose nothing, presence across
// nodes with leases, and credits of receipts beside stores. Once on SQLite and once on PostgreSQL.
#include "servers/account/Storage.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "servers/account/Schema.h"
#include "support/AccountServerFixture.h"
#include "support/Postgres.h"
#include "support/TestSupport.h"

namespace accounttest {
namespace {

using accountserver::ClaimResult;
using accountserver::openStorage;
using accountserver::StorageError;
using accountserver::StorageOptions;
using accountserver::StoreResult;

// Runs each test on a database of its own, a SQLite file or a PostgreSQL server as the parameter
// says. SetUp fixes the address in url_, and every open() gives a separate storage on that
// database, so a test can close one storage, open another and see what was really kept. execRaw
// and queryRaw go to the same database through its client library, for state the storage would not
// produce or show itself. record() builds the stores whose values the tests read back.
class StorageTest : public ::testing::TestWithParam<Backend> {
 protected:
  // url_ has to be set before the first open(). The file name players.db is repeated in execRaw
  // and queryRaw and must stay the same there: sqlite3_open creates a missing file, so a different
  // name would give an empty database and not an error.
  void SetUp() override {
    if (GetParam() == Backend::Postgres) {
      postgres_ = std::make_unique<testsupport::PostgresServer>();
      url_ = postgres_->url();
    } else {
      url_ = "sqlite:" + (dir_ / "players.db").string();
    }
  }

  // With schemaVersion 0 the database is brought to the latest version; 1 stops at the first one,
  // which is how the migration test makes an old database. The caller owns the storage, and
  // destroying it closes it.
  std::unique_ptr<accountserver::Storage> open(int schemaVersion = 0, int connections = 8) {
    StorageOptions o;
    o.schemaVersion = schemaVersion;
    o.connections = connections;
    return openStorage(url_, o);
  }

  // Plain SQL on the database, bypassing the storage.
  void execRaw(const std::string& sql) {
    // postgres_ is set only for the PostgreSQL parameter, so a null pointer means SQLite here and
    // in queryRaw.
    if (postgres_) {
      PGconn* c = PQconnectdb(url_.c_str());
      PGresult* r = PQexec(c, sql.c_str());
      // The status is read before PQclear frees the result, and it is asserted only after
      // PQfinish, because a failing ASSERT returns from the function at once.
      const auto status = PQresultStatus(r);
      PQclear(r);
      PQfinish(c);
      ASSERT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) << sql;
    } else {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open((dir_ / "players.db").c_str(), &db), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
      sqlite3_close(db);
    }
  }

  // The first column of every row a query answers, bypassing the storage.
  std::vector<std::string> queryRaw(const std::string& sql) {
    std::vector<std::string> out;
    if (postgres_) {
      PGconn* c = PQconnectdb(url_.c_str());
      PGresult* r = PQexec(c, sql.c_str());
      // A query that fails has no rows, so it ends as an empty list and shows up in the caller's
      // comparison.
      for (int i = 0; i < PQntuples(r); ++i) out.emplace_back(PQgetvalue(r, i, 0));
      PQclear(r);
      PQfinish(c);
    } else {
      sqlite3* db = nullptr;
      sqlite3_open((dir_ / "players.db").c_str(), &db);
      // sqlite3_exec takes a plain function pointer, so the lambda captures nothing and the list
      // reaches it through the void pointer.
      sqlite3_exec(
          db, sql.c_str(),
          [](void* rows, int, char** values, char**) {
            // A NULL column arrives as a null pointer, from which no std::string may be built; it
            // becomes an empty string. Returning 0 lets the query go on to the next row.
            static_cast<std::vector<std::string>*>(rows)->emplace_back(values[0] ? values[0] : "");
            return 0;
          },
          &out, nullptr);
      sqlite3_close(db);
    }
    return out;
  }

  // The other numbers follow from coin, so one argument tells stores apart: coin 12 gives ruby 6
  // and lastTimeKicked 12.5. The half is exact in binary, so a test may compare it with EXPECT_EQ.
  static account::UserInformationSentSerializable record(const std::string& name, int32_t coin) {
    account::UserInformationSentSerializable r;
    r.userName = name;
    r.coin = coin;
    r.ruby = coin / 2;
    r.lastTimeKicked = coin + 0.5;
    r.equipedProducts = "3-6-2-1";
    return r;
  }

  testsupport::TempDir dir_{"brakora-storage"};
  // Storages opened by a test are its locals and close before the fixture's members are destroyed,
  // so the server and the directory outlast them.
  std::unique_ptr<testsupport::PostgresServer> postgres_;
  std::string url_;
};

TEST_P(StorageTest, AnOlderSchemaIsMigratedWithItsDataAndANewerOneRefused) {
  {
    // The block closes the version 1 storage before the same database is opened for migration.
    auto v1 = open(1);
    EXPECT_EQ(v1->schemaVersion(), 1);
    ASSERT_EQ(v1->claimUsername("Early1"), ClaimResult::Claimed);
    v1->setSetting("maintenance", "true");
  }
  auto latest = open();
  EXPECT_EQ(latest->schemaVersion(), accountserver::latestSchemaVersion());
  // The claim was written under version 1; finding it at revision 0 shows that migration carried
  // the row over without counting as a store.
  const auto early = latest->loadPlayer("Early1");
  ASSERT_TRUE(early);
  EXPECT_EQ(early->revision, 0);
  EXPECT_EQ(latest->settings().at("maintenance"), "true");
  EXPECT_EQ(open()->schemaVersion(), accountserver::latestSchemaVersion()) << "opening again changes nothing";

  // The storage is closed first, so the changed version is met by a fresh open. 99 only has to be
  // above latestSchemaVersion().
  latest.reset();
  execRaw("UPDATE schema_version SET version = 99");
  try {
    open();
    ADD_FAILURE() << "a newer schema was opened";
  } catch (const StorageError& e) {
    EXPECT_NE(std::string(e.what()).find("newer than this server"), std::string::npos) << e.what();
  }
}

// Follows one record through its revisions: a store on r0 makes r0 + 1, a second store on r0 is
// stale and leaves coin at 10, and a store on r0 + 1 makes r0 + 2 with coin 12.
TEST_P(StorageTest, AStoreCountsOnlyAgainstTheRevisionItWasBasedOn) {
  auto s = open();
  ASSERT_EQ(s->claimUsername("Rev1"), ClaimResult::Claimed);
  const auto r0 = s->loadPlayer("Rev1")->revision;
  const auto first = s->storePlayer(record("Rev1", 10), r0);
  ASSERT_EQ(first.result, StoreResult::Stored);
  EXPECT_EQ(first.revision, r0 + 1);
  // Someone else wrote in between (a credit of rubies, say): the old base is refused.
  EXPECT_EQ(s->storePlayer(record("Rev1", 11), r0).result, StoreResult::Stale);
  EXPECT_EQ(s->loadPlayer("Rev1")->coin, 10);
  EXPECT_EQ(s->storePlayer(record("Rev1", 12), first.revision).result, StoreResult::Stored);
  EXPECT_EQ(s->storePlayer(record("Nobody1", 1), 0).result, StoreResult::NotFound);
  ASSERT_TRUE(s->setBanned("Rev1", true));
  // The base is the revision the last good store led to, so the ban is what refuses this one. Coin
  // is still 12 below, not 13.
  EXPECT_EQ(s->storePlayer(record("Rev1", 13), first.revision + 1).result, StoreResult::Banned);
  const auto banned = s->loadPlayer("Rev1");
  EXPECT_TRUE(banned->banned);
  EXPECT_EQ(banned->coin, 12);
  EXPECT_EQ(banned->lastTimeKicked, 12.5);
  EXPECT_FALSE(s->setBanned("Nobody1", true));
}

TEST_P(StorageTest, ThePlayersTableHasTheRecordListsColumnsAndAStoreKeepsEveryFieldItTakes) {
  auto s = open();
  // Each database lists its columns in its own catalog. Both lists are sorted before comparing,
  // since only the set of names matters and not their order.
  std::vector<std::string> columns =
      queryRaw(postgres_ ? "SELECT column_name FROM information_schema.columns WHERE table_name = 'players'"
                         : "SELECT name FROM pragma_table_info('players')");
  std::vector<std::string> listed = accountserver::playersTableColumns();
  std::sort(columns.begin(), columns.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(columns, listed) << "the schema and the player record's field list (PlayerRecordFields.h)";

  ASSERT_EQ(s->claimUsername("Fields1"), ClaimResult::Claimed);
  // Every number differs from the others, so two columns swapped in the SQL would show in the
  // comparison. The ban flag is sent as true but not set in the expected record.
  account::UserInformationSentSerializable sent;
  sent.userName = "Fields1";
  sent.coin = 11;
  sent.ruby = 22;
  sent.lastTimeKicked = 33.25;
  sent.isUserBanned = true;  // a store never takes it
  sent.rep = 44;
  sent.driftMax = 55;
  sent.equipedProducts = "3-6-2-1";
  sent.boughtProducts = "3-6-2-1,4-1";
  ASSERT_EQ(s->storePlayer(sent, s->loadPlayer("Fields1")->revision).result, StoreResult::Stored);
  const auto loaded = s->loadPlayer("Fields1");
  ASSERT_TRUE(loaded);
  const account::UserInformationSerializable fetched = loaded->toSerializable(0);
  account::UserInformationSerializable expected;
  expected.userName = "Fields1";
  expected.coin = 11;
  expected.ruby = 22;
  expected.lastTimeKicked = 33.25;
  expected.rep = 44;
  expected.driftMax = 55;
  expected.equipedProducts = "3-6-2-1";
  expected.boughtProducts = "3-6-2-1,4-1";
  EXPECT_EQ(fetched, expected);
}

// Sixteen threads share four spellings, four threads to each. The count must be exactly one: two
// winners would mean that case was not folded, none that the claims blocked each other.
TEST_P(StorageTest, ManyClaimsOfOneNameInAnyCaseHaveOneWinner) {
  auto s = open();
  const std::string names[] = {"Racer9", "racer9", "RACER9", "rAcEr9"};
  std::atomic<int> claimed{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i)
    threads.emplace_back([&, i] {
      if (s->claimUsername(names[i % 4]) == ClaimResult::Claimed) ++claimed;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(claimed, 1);
}

// Sends 24 x 40 = 960 stores through 4 connections, so writes of different players overlap. Each
// thread has a player to itself, which means no store has a reason to be refused as stale.
TEST_P(StorageTest, WritesFromManyThreadsAreAllKept) {
  auto s = open(0, 4);
  constexpr int kPlayers = 24, kStores = 40;
  for (int p = 0; p < kPlayers; ++p) ASSERT_EQ(s->claimUsername("Many" + std::to_string(p)), ClaimResult::Claimed);
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int p = 0; p < kPlayers; ++p)
    threads.emplace_back([&, p] {
      const std::string name = "Many" + std::to_string(p);
      int64_t revision = s->loadPlayer(name)->revision;
      for (int i = 1; i <= kStores; ++i) {
        const auto out = s->storePlayer(record(name, p * 1000 + i), revision);
        if (out.result != StoreResult::Stored) ++failures;
        // The next store is based on the revision this one returned; with the old one it would be
        // refused as stale.
        revision = out.revision;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  // Reads through a second storage, so the values come from the database and not from anything the
  // first one may hold. Player 3, for example, must end with coin 3040 at revision 40.
  auto reopened = open();
  for (int p = 0; p < kPlayers; ++p) {
    const auto r = reopened->loadPlayer("Many" + std::to_string(p));
    EXPECT_EQ(r->coin, p * 1000 + kStores);
    EXPECT_EQ(r->revision, kStores);
  }
}

// A hold belongs to a node and a number together: leaving with node-a and 2 does not release what
// node-a and 1 took. The second argument of registerNode is the lease in seconds; node-a's 60 s
// covers the wait of up to 10 s below.
TEST_P(StorageTest, APlayerIsInPlayOnOneNodeUntilItLeavesOrItsNodeLapses) {
  auto s = open();
  s->registerNode("node-a", 60);
  s->registerNode("node-b", 1.5);
  EXPECT_TRUE(s->enterPlay("Hold1", "node-a", 1));
  EXPECT_TRUE(s->enterPlay("Hold1", "node-a", 1)) << "holding it again is fine";
  EXPECT_FALSE(s->enterPlay("Hold1", "node-b", 7));
  s->leavePlay("Hold1", "node-a", 2);  // not the holder: nothing happens
  EXPECT_FALSE(s->enterPlay("Hold1", "node-b", 7));
  s->leavePlay("Hold1", "node-a", 1);
  EXPECT_TRUE(s->enterPlay("Hold1", "node-b", 7));
  EXPECT_FALSE(s->enterPlay("Hold1", "node-a", 1));

  // node-b stops renewing: once its lease (1.5 s on the database's clock) has run out its players
  // are free.
  bool free = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The attempt itself takes the player, so the loop ends at the first success, or at the deadline
  // with free still false.
  while (!(free = s->enterPlay("Hold1", "node-a", 3)) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(free);
  EXPECT_TRUE(s->enterPlay("Hold2", "node-a", 4));
  // A node that starts again clears what it held before.
  s->registerNode("node-a", 60);
  // node-b needs a new lease because its short one ran out above. It can then take Hold1 and
  // Hold2, which node-a held under 3 and 4 until it registered again.
  s->registerNode("node-b", 60);
  EXPECT_TRUE(s->enterPlay("Hold1", "node-b", 8));
  EXPECT_TRUE(s->enterPlay("Hold2", "node-b", 9));
}

TEST_P(StorageTest, CreditsBesideStoresAreNeverLostAndAStoreBasedOnAnEarlierFetchWaits) {
  auto s = open(0, 4);
  ASSERT_EQ(s->claimUsername("Both1"), ClaimResult::Claimed);
  constexpr int kCredits = 30;
  std::atomic<bool> crediting{true};
  std::atomic<int> stored{0}, refused{0};
  // A player's syncs: fetch, store what was fetched with more coins; refused while a credit
  // came in between, as the game's "3" says. It goes on until one store is through.
  std::thread player([&] {
    // The second condition keeps the thread going after the last credit, when nothing else writes
    // to the record, so at least one store gets through even if all earlier ones were refused.
    while (crediting || stored == 0) {
      const auto r = s->loadPlayer("Both1");
      // Each store that counts adds exactly one coin, so the final coin must equal the number of
      // stores. The ruby value from record() is replaced by the fetched one, as a store writes
      // rubies too.
      auto sent = record("Both1", r->coin + 1);
      sent.ruby = r->ruby;
      const auto out = s->storePlayer(sent, r->revision);
      (out.result == StoreResult::Stored ? stored : refused)++;
    }
  });
  std::vector<accountserver::CreditOutcome> outcomes;
  // The order ids O-0 to O-29 all differ, so each is a credit of its own: 30 x 15 = 450 rubies at
  // the end.
  for (int i = 0; i < kCredits; ++i)
    outcomes.push_back(s->creditReceipt({"desktop:O-" + std::to_string(i), "Both1", "15diamonds", 15, "receipt", "test", "node"}));
  // Cleared only after the last credit, so stores compete with credits all the way. The join comes
  // before the counters and the record are compared.
  crediting = false;
  player.join();
  for (const auto& o : outcomes) EXPECT_EQ(o.result, accountserver::CreditResult::Credited);
  const auto after = s->loadPlayer("Both1");
  EXPECT_EQ(after->ruby, 15 * kCredits) << stored << " stores, " << refused << " refused";
  EXPECT_EQ(after->coin, stored.load());
  EXPECT_GT(stored, 0);
  // The same receipt again, and a receipt for nobody, credit nothing; all of it is in the log.
  EXPECT_EQ(s->creditReceipt({"desktop:O-0", "Both1", "15diamonds", 15, "receipt", "test", "node"}).result,
            accountserver::CreditResult::AlreadyCredited);
  EXPECT_EQ(s->creditReceipt({"desktop:X", "Nobody1", "15diamonds", 15, "receipt", "test", "node"}).result,
            accountserver::CreditResult::NoSuchPlayer);
  EXPECT_EQ(s->loadPlayer("Both1")->ruby, 15 * kCredits);
  // Thirty credits and the one repeat make 31 entries; the receipt for Nobody1 is logged under
  // that name.
  EXPECT_EQ(s->receiptLog("Both1").size(), kCredits + 1u);
  EXPECT_EQ(s->receiptLog("Nobody1").at(0).outcome, "no such player");
}

INSTANTIATE_TEST_SUITE_P(Storage, StorageTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return backendName(info.param); });

}  // namespace
}  // namespace accounttest
