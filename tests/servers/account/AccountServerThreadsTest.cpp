// brakora-account in this process, for what only a handler of the test's own can show: the
// HTTPS endpoints run on threads of their own, so HTTPS work that holds its thread (a flood of
// TLS handshakes does) never delays a game-socket connection.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "engine/base/Log.h"
#include "servers/account/AccountServer.h"
#include "support/AccountServerFixture.h"
#include "support/TestSupport.h"

namespace accounttest {
namespace {

TEST(AccountServerThreads, HttpsWorkThatHoldsItsThreadDelaysNoGameConnection) {
  testsupport::TempDir dir("brakora-account-threads");
  const testsupport::LocalEnv env = testsupport::makeLocalEnv(dir.path());
  accountserver::ServerOptions options = accountserver::ServerOptions::fromConfig(env.config);
  options.ioThreads = 4;
  accountserver::AccountServer server(options, engine::makeLogger("account"));
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> holding;
  const uint16_t port = testsupport::freeTcpPort();
  server.addEndpoint(port, {{"/hold", [&](const accountserver::HttpsRequest&)
                                          -> boost::asio::awaitable<accountserver::HttpsReply> {
                               holding.set_value();
                               released.wait();  // the thread is held, as a TLS handshake holds it
                               co_return accountserver::HttpsReply{200, "text/plain", "done"};
                             }}});
  server.start();
  std::thread poster([&] { EXPECT_EQ(httpsPost(env.caFile, port, "/hold", "").status, 200u); });
  struct Let {
    std::promise<void>& release;
    std::thread& poster;
    ~Let() {
      release.set_value();
      poster.join();
    }
  } letGo{release, poster};
  holding.get_future().wait();

  // Every game-socket thread takes a connection or two in turn: each is answered all the same.
  const account::FrameCodec codec(platform::AesCbc(engine::Keys::fromConfig(env.config).aesKey,
                                                   engine::Keys::fromConfig(env.config).aesIv));
  for (int i = 0; i < 8; ++i) {
    GameClient c(env.gamePort, codec);
    std::string reply;
    EXPECT_NO_THROW(reply = c.request(2, "Busy" + std::to_string(i), std::chrono::seconds(5))) << "connection " << i;
    EXPECT_EQ(reply, "1") << "connection " << i;
  }
}

}  // namespace
}  // namespace accounttest
