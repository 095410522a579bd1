// The desktop game services: two devices of one machine on the same platform account share one
// saved game; a desktop without an account declines sign-in; names that could leave the folder
// are refused; the identity proof is signed with the platform's key and checks out with its public
// half alone.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "engine/base/Log.h"
#include "platform/crypto/Signature.h"
#include "platform/gameservices/DesktopGameServices.h"
#include "protocol/platform/IdentityProof.h"
#include "support/TestSupport.h"

using platform::gameservices::DesktopGameServices;
using platform::gameservices::SavedGameHandle;
using platform::gameservices::SavedGameRequestStatus;

namespace {

// One phone's provider; every call runs to its callback before it returns.
struct Phone {
  boost::asio::io_context io;
  DesktopGameServices services;
  Phone(const std::filesystem::path& dir, const std::string& account, const std::filesystem::path& identityKey = {})
      : services(io, DesktopGameServices::Options{dir, account, "", identityKey, "com.brakora.game"},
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
  const auto key = platform::SigningKey::generate();
  testsupport::writeFile(dir / "identity.key", key.privatePem());
  const auto publicKey = platform::VerifyingKey::fromPem(key.publicPem());
  Phone p(dir.path(), "sam", dir / "identity.key");
  ASSERT_TRUE(p.signIn().first);
  platform::gameservices::IdentitySignature s;
  p.services.generateIdentityVerificationSignature([&](auto r) { s = r; });
  p.drain();
  ASSERT_TRUE(s.success) << s.error;
  EXPECT_EQ(s.salt.size(), 32u);
  EXPECT_EQ(s.publicKeyUrl, DesktopGameServices::kPublicKeyUrl);
  const protocol::IdentityProof proof{"desktop:sam", "com.brakora.game", s.timestamp, s.salt};
  EXPECT_TRUE(protocol::verifyIdentity(proof, s.signature, publicKey));
  struct Case {
    const char* what;
    protocol::IdentityProof proof;
  };
  const Case altered[] = {
      {"another player", {"desktop:eve", proof.bundleId, proof.timeStamp, proof.salt}},
      {"another application", {proof.playerId, "com.other.game", proof.timeStamp, proof.salt}},
      {"another moment", {proof.playerId, proof.bundleId, proof.timeStamp + 1, proof.salt}},
      {"another salt", {proof.playerId, proof.bundleId, proof.timeStamp, std::string(32, 'x')}},
  };
  for (const Case& c : altered) EXPECT_FALSE(protocol::verifyIdentity(c.proof, s.signature, publicKey)) << c.what;
  const auto otherKey = platform::VerifyingKey::fromPem(platform::SigningKey::generate().publicPem());
  EXPECT_FALSE(protocol::verifyIdentity(proof, s.signature, otherKey)) << "another platform's key";
}

TEST(DesktopGameServicesTest, WithoutItsKeyThePlatformSignsNothing) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir / "broken.key", "-----BEGIN PRIVATE KEY-----\nnot a key\n-----END PRIVATE KEY-----\n");
  struct Case {
    const char* what;
    std::filesystem::path key;
    const char* error;
  };
  const Case cases[] = {
      {"none configured", {}, "no identity signing key is configured"},
      {"a missing file", dir / "missing.key", "cannot read the key file"},
      {"a broken file", dir / "broken.key", "not an Ed25519 private key"},
  };
  for (const Case& c : cases) {
    Phone p(dir.path(), "sam", c.key);
    ASSERT_TRUE(p.signIn().first);
    platform::gameservices::IdentitySignature s;
    p.services.generateIdentityVerificationSignature([&](auto r) { s = r; });
    p.drain();
    EXPECT_FALSE(s.success) << c.what;
    EXPECT_NE(s.error.find(c.error), std::string::npos) << c.what << ": " << s.error;
    EXPECT_TRUE(s.signature.empty()) << c.what;
  }
}

}  // namespace
