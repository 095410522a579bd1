#pragma once
// The game services of a desktop: its accounts and saved games live in one folder that every
// device of the machine shares (client.gameservices_dir, default var/gameservices), so two
// devices signed in to the same account see the same saved game.
//
// A desktop "signs in" as the platform account its configuration names
// (client.gameservices_account; letters, digits, '.', '_' and '-', at most 64). With no account
// named, every sign-in is declined, which is what a player who never signs in to the platform
// gets. The display name is client.gameservices_display_name (default: the account name).
//
// Layout: <dir>/<account>/profile.json ({"displayName": ...}) and, per saved game,
// <dir>/<account>/<name>.save (its bytes) and <name>.description. Every write goes to a temporary
// file that is renamed over the old one, so a reader on another device sees the old or the new
// content, never half of it.
//
// The identity signature (iOS road) is the platform's Ed25519 signature of an identity proof
// (protocol/platform/IdentityProof.h: the player id, the bundle id client.bundle_id, the time
// stamp and 32 random bytes of salt) with the private key in the PEM file keys.identity_private_key
// (made by brakora-setup beside its public half, which brakora-account checks with);
// publicKeyUrl names that scheme ("desktop:ed25519"). Without the key the signature request fails.
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "platform/gameservices/GameServices.h"
#include "protocol/platform/IdentityProof.h"

namespace engine {
class Device;
}
namespace spdlog {
class logger;
}

namespace platform::gameservices {

class DesktopGameServices : public GameServices, public IdentityServices {
 public:
  struct Options {
    std::filesystem::path dir = "var/gameservices";
    std::string account;      ///< empty: sign-in is declined
    std::string displayName;  ///< empty: the account name
    std::filesystem::path identityKeyFile;  ///< the platform's private key (PEM); empty: none
    std::string bundleId = "com.brakora.game";
    static Options fromConfig(const engine::Config& config);
  };

  DesktopGameServices(boost::asio::io_context& io, Options options, std::shared_ptr<spdlog::logger> log);

  // The device's provider, made from its configuration on first use.
  static DesktopGameServices& of(engine::Device& device);

  // Letters, digits, '.', '_' and '-', 1 to 64, not starting with '.'.
  static bool validAccountName(const std::string& name);
  // Letters and digits, 1 to 64.
  static bool validSavedGameName(const std::string& name);

  // GameServices
  void authenticate(SignInCallback callback) override;
  bool isAuthenticated() const override { return signedIn_; }
  void signOut() override;
  std::string userDisplayName() const override;
  void openWithAutomaticConflictResolution(const std::string& name, OpenCallback callback) override;
  void readBinaryData(const SavedGameHandle& game, ReadCallback callback) override;
  void commitUpdate(const SavedGameHandle& game, const std::string& description, const std::string& bytes,
                    CommitCallback callback) override;

  // IdentityServices
  bool isInitialized() const override { return initialized_; }
  void initialize(AuthFinished onFinished) override;
  std::string playerId() const override;
  std::string alias() const override { return userDisplayName(); }
  void generateIdentityVerificationSignature(std::function<void(IdentitySignature)> callback) override;

  static constexpr const char* kPublicKeyUrl = protocol::kDesktopIdentityKeyUrl;

  const Options& options() const { return options_; }

 private:
  std::string signIn();  ///< empty on success, else why not
  std::filesystem::path accountDir() const { return options_.dir / options_.account; }
  boost::asio::io_context& io_;
  Options options_;
  std::shared_ptr<spdlog::logger> log_;
  std::atomic<bool> signedIn_{false};
  std::atomic<bool> initialized_{false};
  std::mutex files_;  ///< one file operation of this provider at a time
};

}  // namespace platform::gameservices
