#pragma once
// The link of the game's username to the platform game service, so that a player signed in there
// gets the same username on any device.
//  - Android road: the username (as the encrypted text stored under "UserName") lives in one saved
//    game of the platform account. After sign-in the saved game is read: an empty one receives
//    the device's stored username, which then leaves the device; one that holds a username makes
//    it the account's (a conflict when the device holds one too).
//  - iOS road: the platform identity is proven to the game's validation endpoint, which answers
//    with the username linked to it.
// Every road ends in UserInformationManager::authCallBack or in the no-connectivity handling. The
// platform's callbacks arrive on pool threads and reach this component through the account
// driver's main-thread queue. One per device (a second copy destroys its own object).
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "platform/gameservices/GameServices.h"

namespace engine {
class Device;
class WebRequest;
}  // namespace engine

namespace account {

class SavePlayerData : public engine::Component {
  ENGINE_COMPONENT(SavePlayerData)
 public:
  static constexpr float kValidationTimeoutSeconds = 10;
  static constexpr const char* kDefaultSavedGameName = "BrakoraUsernameSave1";  ///< 20 letters and digits

  std::optional<platform::gameservices::IdentitySignature> GK_PlayerSignatureResultHolder;
  platform::gameservices::SavedGameHandle globalGameHolder;  ///< the saved game opened last

  static SavePlayerData* instance(engine::Device& device);
  // The next sign-in attempt is skipped and reported as declined (process-wide).
  static bool& playerAskedToSignOutOfGooglePlay(engine::Device& device);

  void awake() override;

  platform::gameservices::Road road() const { return road_; }
  platform::gameservices::GameServices& services();
  platform::gameservices::IdentityServices& identity();

  // Android road.
  void authAndroidPlayer();
  void authenticateUser();
  void ProcessAuthentication(bool success, const std::string& msg);
  void authenticateUserButton();
  void openSavedGameByRef();
  void OpenSavedGame(const std::string& filename);
  void OnSavedGameOpened(platform::gameservices::SavedGameRequestStatus status,
                         const platform::gameservices::SavedGameHandle& game);
  void LoadGameData(const platform::gameservices::SavedGameHandle& game);
  void OnSavedGameDataRead(platform::gameservices::SavedGameRequestStatus status, const std::string& data);
  void SaveGame(const platform::gameservices::SavedGameHandle& game, const std::string& savedData);
  void OnSavedGameWritten(platform::gameservices::SavedGameRequestStatus status,
                          const platform::gameservices::SavedGameHandle& game);
  void signOutPlayer();
  bool AuthenticatedGoogle();

  // iOS road.
  void authIOSPlayer();
  void iOS_OnAuthFinished(bool success, const std::string& error);
  void OnPlayerSignatureRetrieveResult(const platform::gameservices::IdentitySignature& result);
  void validateGameCenterPlayer(const std::string& playerDataToSendString);
  engine::Routine sendRequest(std::string playerDataToSendString);
  engine::Routine requestTimeOut(std::shared_ptr<engine::WebRequest> www);

  struct Shared {
    bool playerAskedToSignOutOfGooglePlay = false;
  };

 private:
  void cannotConnect(const std::string& why);
  void reportUnsignedIOS();
  std::string savedGameName() const;
  platform::gameservices::Road road_ = platform::gameservices::Road::Android;
  bool roadOk_ = true;
};

}  // namespace account
