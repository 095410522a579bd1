/*
 * Keeps a platform account and its saved games as files, and signs the account's identity on
 * request. Requests with a callback are posted to the io_context, so the callback does not run
 * inside the call that made the request. The handlers capture this, so the provider must outlive
 * them. Both sign-in entry points go through signIn, which sets the signedIn_ flag; the saved-game
 * and identity handlers test that flag when they run, not when they are posted. File access is
 * serialized by files_.
 */
#include "platform/gameservices/DesktopGameServices.h"

#include <cctype>
#include <chrono>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

#include <boost/asio/post.hpp>
#include <nlohmann/json.hpp>
#include <openssl/rand.h>
#include <spdlog/spdlog.h>

#include "engine/base/Config.h"
#include "engine/base/DurableFile.h"
#include "engine/core/Device.h"
#include "platform/crypto/CryptoError.h"
#include "platform/crypto/Signature.h"

namespace platform::gameservices {

const char* toString(SavedGameRequestStatus status) {
  switch (status) {
    case SavedGameRequestStatus::Success: return "Success";
    case SavedGameRequestStatus::BadInputError: return "BadInputError";
    case SavedGameRequestStatus::InternalError: return "InternalError";
    case SavedGameRequestStatus::AuthenticationError: return "AuthenticationError";
  }
  // Reached only by a value outside the four cases.
  return "?";
}

// An unset value means Android. The comparison is exact, so "iOS" throws instead of falling back
// to a default.
Road roadOf(const engine::Config& config) {
  const std::string road = config.string("client.gameservices_road", "android");
  if (road == "android") return Road::Android;
  if (road == "ios") return Road::iOS;
  throw engine::ConfigError("client.gameservices_road is \"" + road + "\"; say \"android\" or \"ios\"");
}

namespace {

// When the file does not open, out keeps its old content, so callers can preset a default. An
// empty file counts as success: the failed insertion marks s, not in.
bool readWhole(const std::filesystem::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return !in.bad();
}

}  // namespace

DesktopGameServices::Options DesktopGameServices::Options::fromConfig(const engine::Config& config) {
  Options o;
  o.dir = config.path("client.gameservices_dir", "var/gameservices");
  o.account = config.string("client.gameservices_account");
  o.displayName = config.string("client.gameservices_display_name");
  o.identityKeyFile = config.path("keys.identity_private_key");
  // The struct's own bundle id is the fallback, so the default is written in one place only.
  o.bundleId = config.string("client.bundle_id", o.bundleId);
  return o;
}

DesktopGameServices::DesktopGameServices(boost::asio::io_context& io, Options options,
                                         std::shared_ptr<spdlog::logger> log)
    : io_(io), options_(std::move(options)), log_(std::move(log)) {}

DesktopGameServices& DesktopGameServices::of(engine::Device& device) {
  // Holder starts out empty, which lets the first call build the provider with its constructor
  // arguments; later calls return the same object.
  struct Holder {
    std::unique_ptr<DesktopGameServices> services;
  };
  auto& holder = device.global<Holder>();
  if (!holder.services)
    holder.services = std::make_unique<DesktopGameServices>(device.io(), Options::fromConfig(device.config()),
                                                            device.logger());
  return *holder.services;
}

bool DesktopGameServices::validAccountName(const std::string& name) {
  // The name becomes a folder below dir. Refusing '/' and a leading '.' keeps out names such as
  // ".." and "a/b", which would lead elsewhere.
  if (name.empty() || name.size() > 64 || name[0] == '.') return false;
  // unsigned char matters, because std::isalnum is undefined for the negative values a plain char
  // can have.
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '.' && c != '_' && c != '-') return false;
  return true;
}

// Stricter than account names: without '.', a name cannot run into the ".save" and ".description"
// suffixes added to it.
bool DesktopGameServices::validSavedGameName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (unsigned char c : name)
    if (!std::isalnum(c)) return false;
  return true;
}

std::string DesktopGameServices::userDisplayName() const {
  if (!signedIn_) return {};
  return options_.displayName.empty() ? options_.account : options_.displayName;
}

// Built from the account and not from the display name, so changing the displayed name keeps the
// same player id.
std::string DesktopGameServices::playerId() const { return signedIn_ ? "desktop:" + options_.account : std::string(); }

std::string DesktopGameServices::signIn() {
  // The name is checked before accountDir() is used, since it forms part of that path.
  if (options_.account.empty()) return "no platform account is set for this desktop (client.gameservices_account)";
  if (!validAccountName(options_.account))
    return "'" + options_.account + "' is not a platform account name (letters, digits, '.', '_' and '-')";
  std::lock_guard lock(files_);
  const auto profile = accountDir() / "profile.json";
  nlohmann::json p = {{"displayName", options_.displayName.empty() ? options_.account : options_.displayName}};
  std::string old;
  // The profile is written only when its text differs, so repeated sign-ins cost one read and no
  // durable write.
  if (!readWhole(profile, old) || old != p.dump()) {
    if (!engine::writeFileDurably(profile, p.dump())) return "the platform account folder " + accountDir().string() + " cannot be written";
  }
  // Set after the profile is in place. The failing returns above leave the flag as it was, so an
  // earlier sign-in stays in force.
  signedIn_ = true;
  return {};
}

void DesktopGameServices::authenticate(SignInCallback callback) {
  boost::asio::post(io_, [this, callback = std::move(callback)] {
    const std::string why = signIn();
    if (!why.empty()) {
      log_->info("Platform sign-in declined: {}", why);
      callback(false, why);
      return;
    }
    log_->info("Platform sign-in as {}", options_.account);
    callback(true, "signed in as " + options_.account);
  });
}

void DesktopGameServices::signOut() {
  // exchange returns the former value, so a second sign-out logs nothing. Saved-game requests
  // still queued find the flag cleared and end with AuthenticationError.
  if (signedIn_.exchange(false)) log_->info("Platform sign-out of {}", options_.account);
}

void DesktopGameServices::openWithAutomaticConflictResolution(const std::string& name, OpenCallback callback) {
  boost::asio::post(io_, [this, name, callback = std::move(callback)] {
    if (!signedIn_) return callback(SavedGameRequestStatus::AuthenticationError, {});
    if (!validSavedGameName(name)) return callback(SavedGameRequestStatus::BadInputError, {});
    // The lock is held until the callback has returned. Requests made from the callback are posted
    // and take the lock later, so they do not deadlock on this non-recursive mutex.
    std::lock_guard lock(files_);
    const auto data = accountDir() / (name + ".save");
    const auto meta = accountDir() / (name + ".description");
    SavedGameHandle game{options_.account, name, {}};
    std::error_code ec;
    // A game opened for the first time gets an empty data file, so a following read succeeds with
    // no bytes.
    if (!std::filesystem::exists(data, ec) && !engine::writeFileDurably(data, ""))
      return callback(SavedGameRequestStatus::InternalError, {});
    // The result is not needed: a game never committed has no description file, and its
    // description then stays empty.
    readWhole(meta, game.description);
    callback(SavedGameRequestStatus::Success, game);
  });
}

void DesktopGameServices::readBinaryData(const SavedGameHandle& game, ReadCallback callback) {
  boost::asio::post(io_, [this, game, callback = std::move(callback)] {
    // The path below uses this provider's account, so a handle made for another account is refused
    // instead of reaching a different save of the same name.
    if (!signedIn_ || game.account != options_.account) return callback(SavedGameRequestStatus::AuthenticationError, {});
    // The handle is a plain value that can be filled in without opening a game, so its name is
    // checked again before it becomes a path.
    if (!validSavedGameName(game.name)) return callback(SavedGameRequestStatus::BadInputError, {});
    std::lock_guard lock(files_);
    std::string bytes;
    if (!readWhole(accountDir() / (game.name + ".save"), bytes)) return callback(SavedGameRequestStatus::InternalError, {});
    callback(SavedGameRequestStatus::Success, std::move(bytes));
  });
}

void DesktopGameServices::commitUpdate(const SavedGameHandle& game, const std::string& description,
                                       const std::string& bytes, CommitCallback callback) {
  boost::asio::post(io_, [this, game, description, bytes, callback = std::move(callback)] {
    if (!signedIn_ || game.account != options_.account) return callback(SavedGameRequestStatus::AuthenticationError, {});
    if (!validSavedGameName(game.name)) return callback(SavedGameRequestStatus::BadInputError, {});
    std::lock_guard lock(files_);
    // The bytes go first, and || stops at the first failure, so the description is left alone when
    // the save cannot be written.
    if (!engine::writeFileDurably(accountDir() / (game.name + ".save"), bytes) ||
        !engine::writeFileDurably(accountDir() / (game.name + ".description"), description))
      return callback(SavedGameRequestStatus::InternalError, {});
    // The captured game is const inside the handler, so a copy takes the new description for the
    // caller.
    SavedGameHandle written = game;
    written.description = description;
    callback(SavedGameRequestStatus::Success, written);
  });
}

void DesktopGameServices::initialize(AuthFinished onFinished) {
  boost::asio::post(io_, [this, onFinished = std::move(onFinished)] {
    // Set whatever the sign-in gives: isInitialized tells that initialization ran, not that a
    // player is signed in.
    initialized_ = true;
    const std::string why = signIn();
    if (!why.empty()) log_->info("Platform identity sign-in declined: {}", why);
    onFinished(why.empty(), why);
  });
}

void DesktopGameServices::generateIdentityVerificationSignature(std::function<void(IdentitySignature)> callback) {
  // Each early exit passes the reason in error; success is set only once the signature exists.
  boost::asio::post(io_, [this, callback = std::move(callback)] {
    IdentitySignature s;
    if (!signedIn_) {
      s.error = "the player is not signed in";
      return callback(s);
    }
    if (options_.identityKeyFile.empty()) {
      s.error = "no identity signing key is configured (keys.identity_private_key)";
      return callback(s);
    }
    // SigningKey has no default constructor, hence the optional. The file is read on each request,
    // so a replaced key takes effect without a restart.
    std::optional<platform::SigningKey> key;
    try {
      key = platform::SigningKey::fromPemFile(options_.identityKeyFile);
    } catch (const platform::CryptoError& e) {
      s.error = std::string("the identity signing key does not load: ") + e.what();
      return callback(s);
    }
    // A fresh salt for each request makes two proofs of the same player differ even within one
    // millisecond.
    s.salt.resize(32);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(s.salt.data()), 32) != 1) {
      s.error = "no random bytes for the salt";
      return callback(s);
    }
    s.timestamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    s.publicKeyUrl = kPublicKeyUrl;
    // Time stamp and salt are filled in first because the signature covers them. A checker needs
    // exactly these values, with the player id and bundle id, to rebuild the signed proof.
    s.signature = protocol::signIdentity({playerId(), options_.bundleId, s.timestamp, s.salt}, *key);
    s.success = true;
    callback(s);
  });
}

}  // namespace platform::gameservices
