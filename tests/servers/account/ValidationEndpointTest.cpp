// brakora-account's validation endpoint as the game meets it: the real program on loopback, on
// SQLite and on a PostgreSQL server of the test's own. Receipts of the local desktop store are
// credited once, wherever and however often they come; forged, altered and foreign ones are
// refused and credit nothing; a platform identity is taken only with the platform's signature,
// inside its time window, once.
#include <gtest/gtest.h>

#include <barrier>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/crypto/Base64.h"
#include "platform/crypto/Signature.h"
#include "protocol/account/ServerRequestMessageGameCenter.h"
#include "protocol/account/ServerRequestMessageIAP.h"
#include "protocol/account/ServerResponseMessageGameCenter.h"
#include "protocol/account/UserInformationSentSerializable.h"
#include "protocol/platform/IdentityProof.h"
#include "protocol/platform/StoreReceipt.h"
#include "support/AccountServerFixture.h"

namespace accounttest {
namespace {

using account::ServerRequestMessageIAP;

// Plays the game's side against a running server: a helper builds a receipt or identity message,
// posts it over HTTPS and parses the answer. What the server says is then checked against what it
// kept, the stored rubies and the receipt log. Each test starts its own server on the backend
// given by the parameter and claims its player names first, because a receipt for an unknown name
// credits nothing.
class ValidationEndpointTest : public ::testing::TestWithParam<Backend> {
 protected:
  // The settings are extra configuration lines such as "identity_window = 60". The server is
  // already started when it is returned, and the caller owns it.
  std::unique_ptr<AccountServerFixture> startServer(std::vector<std::string> settings = {}) {
    auto server = std::make_unique<AccountServerFixture>(GetParam(), std::move(settings));
    server->start();
    return server;
  }

  // The connection is a temporary that closes at the end of the statement, so the name stays
  // claimed without a client left connected.
  static void claim(const AccountServerFixture& server, const std::string& name) {
    ASSERT_EQ(server.connect().claim(name), "1");
  }

  // Posts the receipt message for `username` and reads the answer (failing the test when the
  // answer is not one).
  static ServerRequestMessageIAP send(const AccountServerFixture& server, const std::string& username,
                                      const std::string& receipt, int32_t rubiesSaid = 100) {
    // One message type serves both ways: the request carries the name, the receipt and the amount
    // the client states, and the answer comes back with validated, error and the amount credited.
    ServerRequestMessageIAP m;
    m.username = username;
    m.amountOfRubies = rubiesSaid;
    m.receipt = receipt;
    const HttpsAnswer a = server.validate(m.toJson());
    // A refused receipt is answered with 200 as well; the refusal is in the body. Another status
    // means the message was not taken as a request at all.
    EXPECT_EQ(a.status, 200u) << a.body;
    return ServerRequestMessageIAP::fromJson(a.body);
  }

  // Answers -1 when the record has no ruby field, so a missing player is not mistaken for one with
  // 0 rubies.
  static int32_t rubies(const AccountServerFixture& server, const std::string& name) {
    const auto record = server.storedRecord(name);
    return record.count("ruby") ? std::stoi(record.at("ruby")) : -1;
  }

  // Reads the log through the admin command, which prints one line for each receipt; the tests
  // count the line ends.
  static std::string receiptLog(const AccountServerFixture& server, const std::string& name) {
    std::string out;
    server.admin({"receipts", name}, &out);
    return out;
  }

  // An identity proof signed by the local desktop platform, `ageSeconds` old.
  static account::ServerRequestMessageGameCenter identity(const AccountServerFixture& server, const std::string& playerId,
                                                          const std::string& localName = {}, double ageSeconds = 0) {
    // The key comes from the server's own configuration, so the signature holds unless a test
    // changes the message afterwards.
    const auto key = platform::SigningKey::fromPemFile(server.env().config.path("keys.identity_private_key"));
    account::ServerRequestMessageGameCenter m;
    m.publicKeyUrl = protocol::kDesktopIdentityKeyUrl;
    // The stamp is in milliseconds. A positive age puts it in the past and a negative one in the
    // future, so -120 gives a stamp two minutes ahead.
    m.timeStamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch() - std::chrono::duration<double>(ageSeconds))
                      .count();
    // The counter gives every proof another salt. Two proofs for one player made within the same
    // millisecond would otherwise be identical, and the second would look like a replay.
    static int salts = 0;
    const std::string salt = "salt-" + std::to_string(++salts) + std::string(26, 's');
    // The message carries the salt as base64 text, but the signature below is made over the raw
    // bytes.
    m.salt = platform::base64Encode(salt);
    m.playerId = playerId;
    m.bundleId = "com.brakora.game";
    m.signature = platform::base64Encode(protocol::signIdentity({playerId, m.bundleId, m.timeStamp, salt}, key));
    // The flag follows from the name, so an empty localName means that the device has none.
    m.hasAlocalUserName = !localName.empty();
    m.localUsername = localName;
    return m;
  }

  // A refused proof also comes back with status 200; isValidGameCenterPlayer tells the two apart.
  static account::ServerResponseMessageGameCenter prove(const AccountServerFixture& server,
                                                        const account::ServerRequestMessageGameCenter& m) {
    const HttpsAnswer a = server.validate(m.toJson());
    EXPECT_EQ(a.status, 200u) << a.body;
    return account::ServerResponseMessageGameCenter::fromJson(a.body);
  }
};

TEST_P(ValidationEndpointTest, APackIsCreditedOnceAndTheSameReceiptAgainIsAnsweredAsCreditedBefore) {
  auto server = startServer();
  claim(*server, "Buyer1");
  claim(*server, "Other1");
  const std::string receipt = server->storeReceipt("100diamonds1");

  // The server credits the pack's rubies, whatever amount the message names.
  const auto first = send(*server, "Buyer1", receipt, 2640);
  EXPECT_TRUE(first.validated);
  EXPECT_EQ(first.error, "");
  EXPECT_EQ(first.username, "Buyer1");
  EXPECT_EQ(first.amountOfRubies, 100);
  EXPECT_EQ(rubies(*server, "Buyer1"), 100);

  // The receipt is spent for everybody: the other player gets the same refusal as the buyer, and
  // neither gains rubies.
  for (const char* who : {"Buyer1", "Other1"}) {
    const auto again = send(*server, who, receipt);
    EXPECT_FALSE(again.validated) << who;
    EXPECT_EQ(again.error, "this receipt was credited before") << who;
    EXPECT_EQ(again.amountOfRubies, 0) << who;
  }
  EXPECT_EQ(rubies(*server, "Buyer1"), 100);
  EXPECT_EQ(rubies(*server, "Other1"), 0);

  // A second purchase of the same pack is a new order: credited too.
  EXPECT_TRUE(send(*server, "Buyer1", server->storeReceipt("100diamonds1")).validated);
  EXPECT_EQ(rubies(*server, "Buyer1"), 200);

  // Every receipt that came is in the log with what came of it.
  const std::string log = receiptLog(*server, "Buyer1");
  // Three lines for Buyer1: the first credit, the repeat and the second purchase. The attempt by
  // Other1 is logged under that name.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
  EXPECT_NE(log.find("credited"), std::string::npos) << log;
  EXPECT_NE(log.find("already credited"), std::string::npos) << log;
  EXPECT_NE(receiptLog(*server, "Other1").find("already credited"), std::string::npos);
}

TEST_P(ValidationEndpointTest, OneReceiptSentFromManyConnectionsOnTwoNodesAtOnceIsCreditedOnce) {
  auto first = startServer();
  // The second node shares the first one's database, so only the database can decide which of the
  // two credits the receipt.
  auto second = first->sibling("second-node");
  second->start();
  claim(*first, "Rush1");
  const std::string receipt = first->storeReceipt("560diamonds");
  constexpr int kSenders = 8;
  // Holds the senders until all eight have arrived, so that their posts overlap; threads started
  // one after another could finish one after another.
  std::barrier start(kSenders);
  std::vector<ServerRequestMessageIAP> answers(kSenders);
  std::vector<std::thread> senders;
  for (int i = 0; i < kSenders; ++i)
    senders.emplace_back([&, i] {
      start.arrive_and_wait();
      // Odd senders go to the second node and even ones to the first, four each. Every thread
      // writes only its own element of a vector sized beforehand, so no lock is needed.
      answers[i] = send(i % 2 ? *second : *first, "Rush1", receipt);
    });
  for (auto& t : senders) t.join();
  const auto credited = std::count_if(answers.begin(), answers.end(), [](const auto& a) { return a.validated; });
  EXPECT_EQ(credited, 1);
  for (const auto& a : answers) {
    if (!a.validated) {
      EXPECT_EQ(a.error, "this receipt was credited before");
    }
  }
  EXPECT_EQ(rubies(*first, "Rush1"), 560);
  const std::string log = receiptLog(*first, "Rush1");
  // Every attempt leaves a line, the one credit and the seven refusals alike, whichever node
  // answered it.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), kSenders) << log;
  EXPECT_NE(log.find("second-node"), std::string::npos) << "the log names the node that answered\n" << log;
}

TEST_P(ValidationEndpointTest, ForgedAlteredAndForeignReceiptsAreRefusedAndCreditNothing) {
  auto server = startServer();
  claim(*server, "Eve1");
  const std::string genuine = server->storeReceipt("30diamonds");
  // Takes one field out of a receipt's JSON; together with swapped it puts the payload of a larger
  // pack under the signature of a smaller one.
  auto field = [](const std::string& receipt, const char* name) {
    return nlohmann::json::parse(receipt)[name].get<std::string>();
  };
  auto swapped = [&](const std::string& receipt, const char* name, const std::string& value) {
    auto r = nlohmann::json::parse(receipt);
    r[name] = value;
    return r.dump();
  };
  const auto forger = platform::SigningKey::generate();
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Each case is wrong in one respect, so the expected error names the check that stopped it. The
  // other application's receipt, for example, is signed with the store's real key, so its
  // signature holds and only the application is wrong.
  const struct {
    const char* what;
    std::string username, receipt, error;
  } cases[] = {
      {"signed with another key", "Eve1", protocol::signReceipt({"F-1", "2640diamonds", "com.brakora.game", now}, forger),
       "the receipt's signature does not hold"},
      {"30 rubies altered into 2640", "Eve1",
       swapped(genuine, "payload", field(server->storeReceipt("2640diamonds"), "payload")),
       "the receipt's signature does not hold"},
      {"another store's", "Eve1", swapped(genuine, "store", "elsewhere"), "a receipt of a store we do not take"},
      {"another application's", "Eve1",
       protocol::signReceipt({"F-2", "30diamonds", "com.other.game", now},
                             platform::SigningKey::fromPemFile(server->env().config.path("keys.receipt_private_key"))),
       "a receipt of another application"},
      {"a product that is no pack", "Eve1", server->storeReceipt("car-1"), "no ruby pack is sold as 'car-1'"},
      {"not a receipt", "Eve1", "receipt-1", "not a receipt"},
      {"for nobody", "Nobody9", server->storeReceipt("30diamonds"), "no such player"},
  };
  for (const auto& c : cases) {
    const auto a = send(*server, c.username, c.receipt);
    EXPECT_FALSE(a.validated) << c.what;
    EXPECT_EQ(a.error, c.error) << c.what;
    EXPECT_EQ(a.amountOfRubies, 0) << c.what;
  }
  EXPECT_EQ(rubies(*server, "Eve1"), 0);
  const std::string log = receiptLog(*server, "Eve1");
  // One less than the number of cases, because the receipt for Nobody9 is not in Eve1's log.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), std::size(cases) - 1) << log;
  // The genuine receipt is still good after all that.
  EXPECT_TRUE(send(*server, "Eve1", genuine).validated);
  // The altered copies were made from this same receipt, so the 30 rubies show that refusing them
  // did not use up its order.
  EXPECT_EQ(rubies(*server, "Eve1"), 30);
}

TEST_P(ValidationEndpointTest, AStoreFetchedBeforeACreditIsAnsweredThreeAndTheNextSyncKeepsTheRubies) {
  auto server = startServer();
  GameClient c = server->connect();
  ASSERT_EQ(c.claim("Sync1"), "1");
  // This fetch is what the first store is based on. The credit that follows changes the record, so
  // that store is answered "3" and writes nothing.
  const auto before = c.getRecord("Sync1");
  ASSERT_TRUE(send(*server, "Sync1", server->storeReceipt("250diamonds1")).validated);
  account::UserInformationSentSerializable store;
  store.userName = "Sync1";
  store.coin = 40;
  store.ruby = before.ruby;  // what the client knew before the credit
  EXPECT_EQ(c.set(store), "3") << "the record changed under the client's feet";
  // Fetching again gives the connection a new base for its next store. The store also carries
  // rubies, so the 250 just read must be copied into it for the credit to stay.
  const auto after = c.getRecord("Sync1");
  EXPECT_EQ(after.ruby, 250);
  store.ruby = after.ruby;
  EXPECT_EQ(c.set(store), "1");
  EXPECT_EQ(rubies(*server, "Sync1"), 250);
}

TEST_P(ValidationEndpointTest, ABannedPlayersReceiptIsKeptBackUntilTheBanIsLifted) {
  auto server = startServer();
  claim(*server, "Ban1");
  ASSERT_EQ(server->admin({"ban", "Ban1"}), 0);
  const std::string receipt = server->storeReceipt("15diamonds");
  // Here validated is true together with an error, and nothing is credited. The same receipt can
  // therefore be sent again after the ban, and only then are its 15 rubies added.
  const auto held = send(*server, "Ban1", receipt);
  EXPECT_TRUE(held.validated) << "not a final answer: the game keeps the receipt";
  EXPECT_EQ(held.error, "the player is banned");
  EXPECT_EQ(rubies(*server, "Ban1"), 0);
  ASSERT_EQ(server->admin({"unban", "Ban1"}), 0);
  const auto later = send(*server, "Ban1", receipt);
  EXPECT_TRUE(later.validated);
  EXPECT_EQ(later.error, "");
  EXPECT_EQ(rubies(*server, "Ban1"), 15);
}

TEST_P(ValidationEndpointTest, ACreditAnsweredSurvivesKillNine) {
  auto server = startServer();
  claim(*server, "Keep1");
  const std::string receipt = server->storeReceipt("1220diamonds");
  ASSERT_TRUE(send(*server, "Keep1", receipt).validated);
  // The process gets no chance to write anything more, so the credit and the mark that the receipt
  // is used must both have been in the database before the answer went out.
  server->kill9();  // right after the answer
  server->start();
  EXPECT_EQ(rubies(*server, "Keep1"), 1220);
  EXPECT_FALSE(send(*server, "Keep1", receipt).validated) << "credited before the kill";
  EXPECT_EQ(rubies(*server, "Keep1"), 1220);
}

TEST_P(ValidationEndpointTest, WhatIsNoRequestOfOursIsAnswered400) {
  auto server = startServer();
  // Malformed bodies are answered 400, while the wrong method gets 405 even though its body is
  // readable JSON.
  const struct {
    const char* what;
    std::string rec, method;
    unsigned status;
  } cases[] = {
      {"not JSON", "receipt", "POST", 400},
      {"no object", "[0]", "POST", 400},
      {"an unknown request", R"({"reqID":7})", "POST", 400},
      {"a wrong field type", R"({"reqID":0,"username":5})", "POST", 400},
      {"a get", R"({"reqID":0})", "GET", 405},
  };
  for (const auto& c : cases) EXPECT_EQ(server->validate(c.rec, c.method).status, c.status) << c.what;
  // Posts directly, because validate() sends its text as the field rec and could not leave that
  // field out.
  EXPECT_EQ(server->postTo(server->env().receiptPort, "/", "other=1").status, 400u) << "no field rec";
}

// The order of the steps matters: the identity is first unknown, then linked to Linked1, and the
// later checks rely on that link. The window of 60 s is what makes an age of 61 s too old.
TEST_P(ValidationEndpointTest, APlatformIdentityIsTakenWithTheRightSignatureInItsWindowOnce) {
  auto server = startServer({"identity_window = 60"});
  claim(*server, "Linked1");
  claim(*server, "Taken1");

  // A new identity without a name on the device: the game opens the username screen.
  auto fresh = prove(*server, identity(*server, "desktop:nora"));
  EXPECT_TRUE(fresh.isValidGameCenterPlayer);
  EXPECT_TRUE(fresh.createAnewUser);
  // With the device's name it is linked to that player, and answered so from then on.
  auto linked = prove(*server, identity(*server, "desktop:nora", "Linked1"));
  EXPECT_TRUE(linked.isValidGameCenterPlayer);
  EXPECT_FALSE(linked.createAnewUser);
  EXPECT_EQ(linked.playerUsername, "Linked1");
  EXPECT_EQ(prove(*server, identity(*server, "desktop:nora")).playerUsername, "Linked1");
  EXPECT_EQ(prove(*server, identity(*server, "desktop:nora", "Taken1")).playerUsername, "Linked1")
      << "one identity, one name";
  // A name linked to one identity is not linked to another.
  auto other = prove(*server, identity(*server, "desktop:omar", "Linked1"));
  // The proof itself is good, so the player is valid; only the name is already linked elsewhere,
  // and the answer is the one a new identity gets.
  EXPECT_TRUE(other.isValidGameCenterPlayer);
  EXPECT_TRUE(other.createAnewUser);

  // The message is kept and has to be taken once here; otherwise its second use in the table would
  // not be a replay.
  const auto replayed = identity(*server, "desktop:nora");
  ASSERT_TRUE(prove(*server, replayed).isValidGameCenterPlayer);
  // This proof and the next are changed after signing, so the signature no longer covers what the
  // message says.
  auto otherApp = identity(*server, "desktop:nora");
  otherApp.bundleId = "com.other.game";
  auto changed = identity(*server, "desktop:nora");
  changed.playerId = "desktop:omar";
  const auto forger = platform::SigningKey::generate();
  const struct {
    const char* what;
    account::ServerRequestMessageGameCenter message;
  } refused[] = {
      {"a replay", replayed},
      {"expired", identity(*server, "desktop:nora", "", 61)},
      {"stamped ahead", identity(*server, "desktop:nora", "", -120)},
      {"signed by another key", [&] {
         // Signs the message's own fields again with a key the server does not know. The salt is
         // decoded first, so the signed bytes are the same and only the key differs.
         auto m = identity(*server, "desktop:nora");
         m.signature = platform::base64Encode(protocol::signIdentity(
             {m.playerId, m.bundleId, m.timeStamp, platform::base64Decode(m.salt)}, forger));
         return m;
       }()},
      {"for another application", otherApp},
      {"another player's id on a proof", changed},
  };
  for (const auto& c : refused) {
    const auto a = prove(*server, c.message);
    EXPECT_FALSE(a.isValidGameCenterPlayer) << c.what;
    // desktop:nora is linked by now, so an empty name shows that a refused proof does not tell
    // which player the identity belongs to.
    EXPECT_EQ(a.playerUsername, "") << c.what;
  }
}

// Runs every test of the class once on each backend and puts the backend's name into the test's
// name.
INSTANTIATE_TEST_SUITE_P(Storage, ValidationEndpointTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return backendName(info.param); });

}  // namespace
}  // namespace accounttest
