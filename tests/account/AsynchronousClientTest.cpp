// The game-server socket client on its own, against a scripted server on loopback: one connect
// report whatever the number of addresses, replies in pieces, several frames in one read, a
// heartbeat while a request is awaited, and every way a reply can fail.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "account/AsynchronousClient.h"
#include "engine/base/Config.h"
#include "engine/base/Log.h"
#include "support/ScriptedGameServer.h"
#include "support/TestSupport.h"

using namespace accounttest;
using account::AsynchronousClient;
using account::ConnectionState;
using account::Request;

namespace {

using namespace std::chrono_literals;

// What the client reported, in order, waited for with a time limit.
struct Reports {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<bool, std::string>> connects;
  std::vector<std::pair<Request, std::string>> replies;
  int closedWhileSending = 0;

  AsynchronousClient::Listener listener() {
    AsynchronousClient::Listener l;
    l.connectReport = [this](bool ok, std::string msg) { add([&] { connects.emplace_back(ok, std::move(msg)); }); };
    l.reply = [this](Request kind, std::string reply) { add([&] { replies.emplace_back(kind, std::move(reply)); }); };
    l.disconnectedWhileSending = [this] { add([&] { ++closedWhileSending; }); };
    return l;
  }
  template <class F>
  void add(F f) {
    std::lock_guard lock(mutex);
    f();
    changed.notify_all();
  }
  // Runs `done` with the mutex held, so it must read the fields directly: replyCount() in it would
  // lock the same mutex twice. Returns false when the time runs out with `done` still false.
  bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout, done);
  }
};

class AsynchronousClientTest : public ::testing::Test {
 protected:
  // The work guard keeps run() from returning while no handler is queued. With two threads, a
  // client's callbacks can come on either one, hence the mutex in Reports.
  AsynchronousClientTest() {
    work.emplace(io.get_executor());
    for (int i = 0; i < 2; ++i) threads.emplace_back([this] { io.run(); });
  }
  ~AsynchronousClientTest() override {
    // stop() makes run() return even with reads or timers pending. The joins must come before the
    // members go: destroying a joinable std::thread ends the process.
    work.reset();
    io.stop();
    for (auto& t : threads) t.join();
  }

  // Lets the pool run until nothing is left to run (every connect attempt, read and timer of the
  // clients done): the event after which no report can come any more. The pool then starts again.
  void runUntilIdle() {
    // Only the guard is dropped here, without stop(), so pending handlers still run before the
    // threads end. A test may then read `reports` without the lock.
    work.reset();
    for (auto& t : threads) t.join();
    threads.clear();
    // An io_context that ran out of work counts as stopped; without restart() the new threads'
    // run() would return at once.
    io.restart();
    work.emplace(io.get_executor());
    for (int i = 0; i < 2; ++i) threads.emplace_back([this] { io.run(); });
  }

  testsupport::TempDir dir;
  testsupport::LocalEnv env = testsupport::makeLocalEnv(dir.path());
  account::Aes aes = account::Aes::fromConfig(env.config);
  // Takes key and IV from the same config as `aes`, so the scripted server and the client
  // understand each other's frames.
  account::FrameCodec codec{platform::AesCbc(engine::Keys::fromConfig(env.config).aesKey, engine::Keys::fromConfig(env.config).aesIv)};
  boost::asio::io_context io;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;
  std::vector<std::thread> threads;
  AsynchronousClient::Shared shared;
  Reports reports;

  std::shared_ptr<AsynchronousClient> client(const std::string& host, uint16_t port,
                                             std::chrono::milliseconds replyTimeout = 8000ms) {
    AsynchronousClient::Options o;
    o.host = host;
    o.port = port;
    o.replyTimeout = replyTimeout;
    shared.currentConnictionState = ConnectionState::connecting;
    return AsynchronousClient::create(io, shared, aes, o, reports.listener(), engine::makeLogger("client-test"));
  }

  std::shared_ptr<AsynchronousClient> connected(ScriptedGameServer& server, std::chrono::milliseconds replyTimeout = 8000ms) {
    auto c = client("127.0.0.1", server.port(), replyTimeout);
    c->connect(true);
    // Any report already in the list satisfies this wait, so a test that connects again must clear
    // `connects` first.
    EXPECT_TRUE(reports.waitFor([&] { return !reports.connects.empty(); }));
    EXPECT_TRUE(reports.connects.at(0).first);
    return c;
  }

  std::string requestText(const std::string& msg) { return account::ServerRequestMessage{1, msg}.toJson(); }
  size_t replyCount() {
    std::lock_guard lock(reports.mutex);
    return reports.replies.size();
  }
};

ScriptedGameServer::Answer echo(const account::ServerRequestMessage& r) { return ScriptedGameServer::text("re:" + r.msg); }

TEST_F(AsynchronousClientTest, TheFirstConnectionIsReportedOnceAndCarriesRequests) {
  ScriptedGameServer server(codec, echo);
  // localhost may resolve to an IPv4 and an IPv6 address, so one connect() can lead to more than
  // one attempt.
  auto c = client("localhost", server.port());
  c->connect(true);
  ASSERT_TRUE(reports.waitFor([&] { return !reports.connects.empty(); }));
  EXPECT_TRUE(reports.connects[0].first);
  EXPECT_EQ(reports.connects[0].second, "connected");
  EXPECT_TRUE(c->socketConnected());
  c->sendData(requestText("x"), Request::getPlayerData);
  ASSERT_TRUE(reports.waitFor([&] { return !reports.replies.empty(); }));
  EXPECT_EQ(reports.replies[0], std::make_pair(Request::getPlayerData, std::string("re:x")));
  // Every other address's attempt has ended once the pool runs dry.
  c->closeConnection("test");
  runUntilIdle();
  ASSERT_EQ(reports.connects.size(), 1u);
}

TEST_F(AsynchronousClientTest, AConnectThatCannotSucceedIsReportedOnceAsAFailure) {
  struct Case {
    const char* what;
    std::string host;
    bool reachable;
    std::string message;  ///< empty: any
  };
  const uint16_t nobody = testsupport::freeTcpPort();
  // The port has no listener, so the first case is refused. The second fails through the flag
  // passed to connect(), the third because names under .invalid never resolve; its message is left
  // unchecked.
  const Case cases[] = {
      {"every address refuses", "localhost", true, "failed to connect"},
      {"no network", "127.0.0.1", false, "Network is not reachable"},
      {"no such host", "no-such-host.invalid", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the wait below would be met by the previous case's report. That case ended
    // idle, so no late report can slip in after the clear.
    reports.connects.clear();
    auto cl = client(c.host, nobody);
    cl->connect(c.reachable);
    ASSERT_TRUE(reports.waitFor([&] { return !reports.connects.empty(); }, 10s));
    runUntilIdle();
    ASSERT_EQ(reports.connects.size(), 1u);
    EXPECT_FALSE(reports.connects[0].first);
    if (!c.message.empty()) {
      EXPECT_EQ(reports.connects[0].second, c.message);
    }
    EXPECT_FALSE(cl->isConnected(false, true));
  }
}

TEST_F(AsynchronousClientTest, AReplyMayArriveInPiecesAndOnlyTheFirstFrameOfAReadCounts) {
  // Counts requests for the handler: number 1 is answered in pieces, later ones with two frames at
  // once. Declared before the server, so it outlives the handler.
  int n = 0;
  ScriptedGameServer server(codec, [&](const account::ServerRequestMessage& r) {
    ScriptedGameServer::Answer a;
    const std::string frame = codec.encode("first:" + r.msg);
    if (++n == 1) {
      // Cuts the frame into bytes 0 to 4, 5 to 15 and 16 onward; substr(16) would throw on a frame
      // shorter than 16 bytes.
      a.pieces = {frame.substr(0, 5), frame.substr(5, 11), frame.substr(16)};
    } else {
      a.raw = frame + codec.encode("second:" + r.msg);  // two frames in one read
    }
    return a;
  });
  auto c = connected(server);
  c->sendData(requestText("a"), Request::getPlayerData);
  ASSERT_TRUE(reports.waitFor([&] { return reports.replies.size() == 1; }));
  EXPECT_EQ(reports.replies[0].second, "first:a");
  c->sendData(requestText("b"), Request::syncPlayerDataGet);
  ASSERT_TRUE(reports.waitFor([&] { return reports.replies.size() == 2; }));
  EXPECT_EQ(reports.replies[1], std::make_pair(Request::syncPlayerDataGet, std::string("first:b")));
  // The dropped second frame is not taken as the answer to the next request.
  n = 0;
  // With `n` back at 0 this request gets a single frame in pieces, so a leftover from the previous
  // read would show up as "second:b".
  c->sendData(requestText("c"), Request::getPlayerData);
  ASSERT_TRUE(reports.waitFor([&] { return reports.replies.size() == 3; }));
  EXPECT_EQ(reports.replies[2].second, "first:c");
}

TEST_F(AsynchronousClientTest, AHeartbeatSentWhileARequestIsAwaitedTakesItsByteAfterTheReply) {
  ScriptedGameServer server(codec, echo);
  auto c = connected(server);
  // No measured time is negative, so a value of 0 or more at the end proves it was written.
  shared.heartbeatRequestRoundTripTime = -1;  // written when a heartbeat's byte comes back
  c->sendData(requestText("one"), Request::getPlayerData);
  // Each of these two calls also sends a heartbeat, as the server's count of 2 shows. They go out
  // without waiting for the first reply.
  EXPECT_TRUE(c->isConnected(true, true));
  EXPECT_TRUE(c->isConnected(true, true, true));
  c->sendData(requestText("two"), Request::syncPlayerDataGet);
  ASSERT_TRUE(reports.waitFor([&] { return reports.replies.size() == 2; }));
  EXPECT_EQ(reports.replies[0].second, "re:one");
  EXPECT_EQ(reports.replies[1].second, "re:two");
  ASSERT_TRUE(reports.waitFor([&] { return server.heartbeats() == 2; }));
  // The connection carries a request after the heartbeats' bytes came back.
  c->sendData(requestText("three"), Request::getPlayerData);
  ASSERT_TRUE(reports.waitFor([&] { return reports.replies.size() == 3; }));
  EXPECT_TRUE(c->socketConnected());
  EXPECT_GE(shared.heartbeatRequestRoundTripTime.load(), 0);
}

TEST_F(AsynchronousClientTest, AFailedReplyReachesItsHandlerAsAnEmptyText) {
  struct Case {
    const char* what;
    std::function<ScriptedGameServer::Answer()> answer;
    bool stillConnected;
  };
  // The 15 characters before the second case's marker are one short of an AES block of 16, so they
  // cannot be decrypted. The last two cases send no reply: one closes the connection, the other
  // leaves it to the timeout.
  const Case cases[] = {
      {"only the end marker", [] { return ScriptedGameServer::Answer{"", std::string("<EOF>")}; }, false},
      {"bytes that do not decrypt", [] { return ScriptedGameServer::Answer{"", std::string("0123456789abcde<EOF>")}; }, false},
      {"the server closes", [] { return ScriptedGameServer::Answer{"", std::nullopt, {}, true, true}; }, false},
      {"no reply within the time", [] { return ScriptedGameServer::Answer{"", std::nullopt, {}, true}; }, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    reports.connects.clear();
    reports.replies.clear();
    ScriptedGameServer server(codec, [&](const account::ServerRequestMessage&) { return k.answer(); });
    // 400 ms lets the silent case time out well inside waitFor's 5 s; the default of 8 s would
    // outlast it.
    auto c = connected(server, 400ms);
    c->sendData(requestText("q"), Request::createUser);
    ASSERT_TRUE(reports.waitFor([&] { return reports.replies.size() == 1; }));
    EXPECT_EQ(reports.replies[0], std::make_pair(Request::createUser, std::string()));
    runUntilIdle();
    // The flag is false in every case: a failed reply also ends the connection, whatever made it
    // fail.
    EXPECT_EQ(c->socketConnected(), k.stillConnected);
    EXPECT_EQ(c->isConnected(false, true), k.stillConnected);
  }
}

TEST_F(AsynchronousClientTest, ASendOnAClosedConnectionNeverReachesTheNetwork) {
  ScriptedGameServer server(codec, echo);
  auto c = connected(server);
  c->closeConnection("test");
  EXPECT_FALSE(c->socketConnected()) << "closed at once for the main thread";
  c->sendData(requestText("late"), Request::syncPlayerDataSet);
  // A send on a closed connection makes two reports, the disconnect and an empty reply, so code
  // waiting for an answer still gets one.
  ASSERT_TRUE(reports.waitFor([&] { return reports.closedWhileSending == 1 && reports.replies.size() == 1; }));
  EXPECT_EQ(reports.replies[0], std::make_pair(Request::syncPlayerDataSet, std::string()));
  EXPECT_EQ(shared.currentRequest.load(), Request::syncPlayerDataSet) << "the driver resets it when it takes the reply";
  runUntilIdle();
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(AsynchronousClientTest, SeparateCutsAtEverySeparator) {
  struct Case {
    std::string source;
    std::vector<std::string> pieces;
  };
  // n separators give n + 1 pieces, empty ones included: two in a row leave "" between "ab" and
  // "c". An empty source gives one empty piece, and a cut-off separator is ordinary text.
  const Case cases[] = {
      {"X<EOF>Y", {"X", "Y"}},
      {"X<EOF>", {"X", ""}},
      {"<EOF>", {"", ""}},
      {"", {""}},
      {"ab<EOF><EOF>c", {"ab", "", "c"}},
      {"a<EO", {"a<EO"}},
  };
  for (const Case& c : cases) EXPECT_EQ(AsynchronousClient::Separate(c.source, "<EOF>"), c.pieces) << c.source;
  // The last argument is the start position. "ab<EOF>" has 7 characters: from 2 the separator's 5
  // end exactly at 7, from 3 they would need 8. Position 9 lies beyond "ab" altogether.
  EXPECT_TRUE(AsynchronousClient::Equals("ab<EOF>", "<EOF>", 2));
  EXPECT_FALSE(AsynchronousClient::Equals("ab<EOF>", "<EOF>", 3)) << "runs past the end";
  EXPECT_FALSE(AsynchronousClient::Equals("ab", "<EOF>", 9));
  EXPECT_EQ(AsynchronousClient::Combine("ab", "<EOF>"), "ab<EOF>");
}

}  // namespace
