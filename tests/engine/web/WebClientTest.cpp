// HTTPS form posts against a local HTTPS server: a trusted and an untrusted certificate, a
// routine that awaits a request, and an abort.
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/web/WebClient.h"
#include "support/DeviceFixture.h"
#include "support/HttpsServer.h"
#include "support/TestSupport.h"
#include "tools/setup/LocalSetup.h"

namespace {

class WebClientTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir{"brakora-web"};
  void SetUp() override {
    tools::makeCertificates(dir / "ca.crt", dir / "ca.key", dir / "server.crt", dir / "server.key");
    tools::makeCertificates(dir / "other-ca.crt", dir / "other-ca.key", dir / "other.crt", dir / "other.key",
                            "Somebody else");
  }
  std::unique_ptr<engine::Device> deviceTrusting(const std::string& caFile) {
    auto options = testsupport::manualOptions(dir / "data");
    options.config.set("client.ca_file", (dir / caFile).string());
    return std::make_unique<engine::Device>(std::move(options));
  }
  static void waitDone(engine::Device& d, const std::shared_ptr<engine::WebRequest>& r) {
    for (int i = 0; i < 1000 && !r->isDone(); ++i) {
      d.step(0.01f);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
};

TEST_F(WebClientTest, FormPostToATrustedServerSucceedsAndAnUntrustedOneFails) {
  testsupport::HttpsServer server(dir / "server.crt", dir / "server.key",
                                  [](const std::string& target, const std::string& body) {
                                    return target + "|" + body;
                                  });
  auto device = deviceTrusting("ca.crt");
  const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/version";
  auto ok = engine::WebClient::of(*device).post(url, {{"rec", ""}, {"k", "a b&c"}});
  waitDone(*device, ok);
  ASSERT_TRUE(ok->succeeded()) << ok->error();
  EXPECT_EQ(ok->responseCode(), 200);
  EXPECT_EQ(ok->text(), "/version|rec=&k=a%20b%26c");

  // The same server seen by a device that trusts another authority: refused.
  auto wary = deviceTrusting("other-ca.crt");
  auto refused = engine::WebClient::of(*wary).post(url, {{"rec", ""}});
  waitDone(*wary, refused);
  EXPECT_EQ(refused->result(), engine::WebRequest::Result::ConnectionError);
  // The error carries libcurl's detail, which says which check failed.
  EXPECT_NE(refused->error().find("certificate problem"), std::string::npos) << refused->error();
}

TEST_F(WebClientTest, RoutineAwaitsARequestAndAbortEndsIt) {
  testsupport::HttpsServer server(dir / "server.crt", dir / "server.key",
                                  [](const std::string&, const std::string&) { return "pong"; });
  auto device = deviceTrusting("ca.crt");
  struct Host : engine::Component {};
  auto* host = device->world().createObject("host")->addComponent<Host>();
  std::string answer;
  auto url = "https://127.0.0.1:" + std::to_string(server.port()) + "/";
  host->startRoutine([](engine::Device& d, std::string u, std::string& out) -> engine::Routine {
    auto r = engine::WebClient::of(d).post(u, {{"rec", "x"}});
    co_await r;
    out = r->text();
  }(*device, url, answer));
  for (int i = 0; i < 1000 && answer.empty(); ++i) {
    device->step(0.01f);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(answer, "pong");

  // Nothing listens on a closed port's neighbour... abort before any answer instead.
  auto pending = engine::WebClient::of(*device).post(url, {{"rec", ""}});
  pending->abort();
  EXPECT_TRUE(pending->isDone());
  EXPECT_EQ(pending->result(), engine::WebRequest::Result::Aborted);
  EXPECT_EQ(engine::WebClient::of(*device).active(), 0u);
}

}  // namespace
