// The desktop game services: two devices of one machine on the same platform account share one
// saved game; a desktop without an account declines sign-in; names that could leave the folder
// are refused; the identity signature checks out.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "engine/base/Log.h"
#include "platform/gameservices/DesktopGameServices.h"
#include "support/TestSupport.h"

using platform::gameservices::DesktopGameServices;
using platform::gameservices::SavedGameHandle;
using platform::gameservices::SavedGameRequestStatus;

namespace {

// One phone's provider; every call runs to its callback before it returns.
struct Phone {
  boost::asio::io_context io;
  DesktopGameServices services;
  Phone(const std::filesystem::path& dir, const std::string& account)
      : services(io, DesktopGameServices::Options{dir, account, "", std::vector<uint8_t>(32, 7), "com.brakora.game"},
                 engine::makeLogger("gameservices-test")) {}
  void drain() {
    io.restart();
    io.run();
  }
  std::pair<bool, std::string> signIn() {
    std::pair<bool, std::string> r;
    services.authenticate([&](bool ok, std::string msg) { r = {ok, msg}; });
    drain();
    return r;
  }
  std::pair<SavedGameRequestStatus, SavedGameHandle> open(const std::string& name) {
    std::pair<SavedGameRequestStatus, SavedGameHandle> r;
    services.openWithAutomaticConflictResolution(name, [&](auto s, auto g) { r = {s, g}; });
    drain();
    return r;
  }
  std::pair<SavedGameRequestStatus, std::string> read(const SavedGameHandle& g) {
    std::pair<SavedGameRequestStatus, std::string> r;
    services.readBinaryData(g, [&](auto s, std::string bytes) { r = {s, bytes}; });
    drain();
    return r;
  }
  SavedGameRequestStatus commit(const SavedGameHandle& g, const std::string& bytes) {
    SavedGameRequestStatus r{};
    services.commitUpdate(g, " ", bytes, [&](auto s, auto) { r = s; });
    drain();
    return r;
  }
};

TEST(DesktopGameServicesTest, TwoPhonesOnOneAccountShareTheirSavedGame) {
  testsupport::TempDir dir;
  Phone phone(dir.path(), "sam.k"), tablet(dir.path(), "sam.k"), other(dir.path(), "lina");
  ASSERT_TRUE(phone.signIn().first);
  EXPECT_EQ(phone.services.userDisplayName(), "sam.k");
  auto [status, game] = phone.open("BrakoraUsernameSave1");
  ASSERT_EQ(status, SavedGameRequestStatus::Success);
  EXPECT_EQ(phone.read(game), std::make_pair(SavedGameRequestStatus::Success, std::string())) << "a new saved game is empty";
  const std::string bytes("user\0name\xff", 10);
  ASSERT_EQ(phone.commit(game, bytes), SavedGameRequestStatus::Success);

  ASSERT_TRUE(tablet.signIn().first);
  auto [tabletStatus, tabletGame] = tablet.open("BrakoraUsernameSave1");
  ASSERT_EQ(tabletStatus, SavedGameRequestStatus::Success);
  EXPECT_EQ(tabletGame.description, " ");
  EXPECT_EQ(tablet.read(tabletGame).second, bytes);

  ASSERT_TRUE(other.signIn().first);
  EXPECT_EQ(other.read(other.open("BrakoraUsernameSave1").second).second, "") << "another account, another saved game";
  EXPECT_EQ(other.read(tabletGame).first, SavedGameRequestStatus::AuthenticationError) << "not its account's handle";
}

TEST(DesktopGameServicesTest, WithoutAnAccountOrAfterSignOutNothingOpens) {
  testsupport::TempDir dir;
  Phone none(dir.path(), "");
  const auto [ok, why] = none.signIn();
  EXPECT_FALSE(ok);
  EXPECT_NE(why.find("client.gameservices_account"), std::string::npos) << why;
  EXPECT_FALSE(none.services.isAuthenticated());
  EXPECT_EQ(none.open("BrakoraUsernameSave1").first, SavedGameRequestStatus::AuthenticationError);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  Phone phone(dir.path(), "sam");
  ASSERT_TRUE(phone.signIn().first);
  const auto game = phone.open("Save1").second;
  phone.services.signOut();
  EXPECT_FALSE(phone.services.isAuthenticated());
  EXPECT_EQ(phone.services.userDisplayName(), "");
  EXPECT_EQ(phone.read(game).first, SavedGameRequestStatus::AuthenticationError);
}

TEST(DesktopGameServicesTest, NamesThatCouldLeaveTheFolderAreRefused) {
  testsupport::TempDir dir;
  for (const char* account : {"..", "../x", "a/b", ".hidden", "sp ace"}) {
    Phone p(dir.path(), account);
    EXPECT_FALSE(p.signIn().first) << account;
  }
  Phone p(dir.path(), "sam");
  ASSERT_TRUE(p.signIn().first);
  for (const char* name : {"../escape", "a.b", "", "x/y"})
    EXPECT_EQ(p.open(name).first, SavedGameRequestStatus::BadInputError) << name;
  EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "escape.save"));
}

TEST(DesktopGameServicesTest, TheIdentitySignatureCoversTheIdentityAndTheSalt) {
  testsupport::TempDir dir;
  Phone p(dir.path(), "sam");
  ASSERT_TRUE(p.signIn().first);
  platform::gameservices::IdentitySignature s;
  p.services.generateIdentityVerificationSignature([&](auto r) { s = r; });
  p.drain();
  ASSERT_TRUE(s.success) << s.error;
  EXPECT_EQ(s.salt.size(), 32u);
  EXPECT_EQ(s.publicKeyUrl, DesktopGameServices::kPublicKeyUrl);
  const std::vector<uint8_t> key(32, 7);
  EXPECT_EQ(s.signature, DesktopGameServices::identitySignature(key, "desktop:sam", "com.brakora.game", s.timestamp, s.salt));
  EXPECT_NE(s.signature, DesktopGameServices::identitySignature(key, "desktop:eve", "com.brakora.game", s.timestamp, s.salt));
  EXPECT_NE(s.signature, DesktopGameServices::identitySignature(key, "desktop:sam", "com.brakora.game", s.timestamp + 1, s.salt));
}

}  // namespace
