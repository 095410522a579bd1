#pragma once
// The phone platform's game services as the game uses them. Two roads, picked by the
// configuration (client.gameservices_road = "android" | "ios"):
//  - GameServices (Android road): sign-in, the signed-in test, sign-out, the display name, and one
//    saved game opened by name, read and committed with a description.
//  - IdentityServices (iOS road): the platform's authentication event, the player's id and alias,
//    and an identity signature that the game's validation endpoint checks.
// Every callback runs on one of the device's pool threads, as a platform's own callbacks would
// on their threads: game code hands them to its main-thread queue.
#include <cstdint>
#include <functional>
#include <string>

namespace engine {
class Config;
}

namespace platform::gameservices {

enum class SavedGameRequestStatus { Success, BadInputError, InternalError, AuthenticationError };
const char* toString(SavedGameRequestStatus status);

// An opened saved game.
struct SavedGameHandle {
  std::string account;      ///< the platform account it belongs to
  std::string name;
  std::string description;  ///< its metadata text
  bool isOpen() const { return !name.empty(); }
};

class GameServices {
 public:
  using SignInCallback = std::function<void(bool success, std::string message)>;
  using OpenCallback = std::function<void(SavedGameRequestStatus, SavedGameHandle)>;
  using ReadCallback = std::function<void(SavedGameRequestStatus, std::string bytes)>;
  using CommitCallback = std::function<void(SavedGameRequestStatus, SavedGameHandle)>;

  virtual ~GameServices() = default;
  virtual void authenticate(SignInCallback callback) = 0;
  virtual bool isAuthenticated() const = 0;
  virtual void signOut() = 0;
  virtual std::string userDisplayName() const = 0;
  // Opens (making it when it does not exist) the signed-in account's saved game of that name.
  virtual void openWithAutomaticConflictResolution(const std::string& name, OpenCallback callback) = 0;
  virtual void readBinaryData(const SavedGameHandle& game, ReadCallback callback) = 0;
  virtual void commitUpdate(const SavedGameHandle& game, const std::string& description, const std::string& bytes,
                            CommitCallback callback) = 0;
};

// The proof of the signed-in identity for the iOS road.
struct IdentitySignature {
  bool success = false;
  std::string error;
  std::string publicKeyUrl;  ///< where the verifier finds the key (or how it checks)
  int64_t timestamp = 0;     ///< milliseconds since 1970
  std::string signature;     ///< bytes
  std::string salt;          ///< bytes
};

class IdentityServices {
 public:
  using AuthFinished = std::function<void(bool success, std::string error)>;
  virtual ~IdentityServices() = default;
  virtual bool isInitialized() const = 0;
  // Starts the platform's authentication; `onFinished` is its authentication-finished event.
  virtual void initialize(AuthFinished onFinished) = 0;
  virtual bool isAuthenticated() const = 0;
  virtual std::string playerId() const = 0;
  virtual std::string alias() const = 0;
  virtual void generateIdentityVerificationSignature(std::function<void(IdentitySignature)> callback) = 0;
};

enum class Road { Android, iOS };
// client.gameservices_road: "android" (default) or "ios"; throws engine::ConfigError otherwise.
Road roadOf(const engine::Config& config);

}  // namespace platform::gameservices
