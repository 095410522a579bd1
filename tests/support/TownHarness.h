#pragma once
// Phones that play in the town against an in-process room server: each has the product
// registry, the physics, a headless GUI, a player record (TestAccount), the town's windows as the
// cameras read them (scenes::TownScene's), the shop's link for the account and the room browser,
// the menu root and the town (the CrossRoadsSceneObjects template below its holder).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account/UserInformation.h"
#include "driving/PlayerAccount.h"
#include "engine/base/Log.h"
#include "rooms/AccountLink.h"
#include "support/RoomsHarness.h"

namespace engine {
class GameObject;
}
namespace rooms {
class zelvanNetworkManager;
}

namespace townsupport {

// A player record that counts what the town asks of the account link. It stands in for the
// account driver on its phone (for the town and for play): coins and the best drift earned in
// play go into `record`, and the driving side's gameplay syncs are counted here too.
class TestAccount : public rooms::AccountLink, public driving::PlayerAccount {
 public:
  int32_t mode = 2;
  std::string name;
  account::UserInformation record;
  std::vector<ProductPtr>& equipped = record.equipedProducts;
  std::vector<ProductPtr>& bought = record.boughtProducts;
  int32_t maxRoom = 20;
  bool kicking = true;  ///< the version answer's kick switch
  bool isAuthorised = true;
  int syncs = 0;
  int connectionLostNotices = 0;
  int tickets = 0;  ///< identity tickets asked for
  std::string playersField;  ///< the room browser's players field

  int32_t gameMode() const override { return mode; }
  void setGameMode(int32_t m) override { mode = m; }
  std::string userName() const override { return name; }
  std::vector<ProductPtr>* equipedProducts() override { return &equipped; }
  std::vector<ProductPtr>* boughtProducts() override { return &bought; }
  int32_t maxNumOfPlayerInRoom() const override { return maxRoom; }
  std::string& defaultNumberOfPlayers() override { return playersField; }
  account::UserInformation& userInformation() override { return record; }
  bool kickStatus() const override { return kicking; }
  bool authorised() const override { return isAuthorised; }
  void syncWhileInGameplay(bool) override { ++syncs; }
  void requestRoomTicket(std::function<void(const std::string&)> done) override {
    ++tickets;
    done(realtimetest::RoomsHarness::ticketFor(name));
  }
  void connectionToServerWasLost() override { ++connectionLostNotices; }
};

struct TownPhone {
  realtimetest::Phone* phone = nullptr;  ///< a phone of the harness (null for a windowed device)
  engine::Device* dev = nullptr;
  realtime::RealtimeClient* client = nullptr;
  std::string name;
  std::shared_ptr<TestAccount> account;
  engine::GameObject* landing = nullptr;  ///< the menu root
  engine::GameObject* town = nullptr;     ///< the town root (inactive until entered)
  std::shared_ptr<spdlog::logger> logger;  ///< kept while the log is watched (the phone may go first)
  std::unique_ptr<engine::LogCapture> log;

  engine::Device& device() const { return *dev; }
  realtime::RealtimeClient& rt() const { return *client; }
  rooms::zelvanNetworkManager& manager() const;
  bool spawned() const;
  // Network objects with this name: roots of the world (cars) and children of the town root
  // (avatars, which place themselves there).
  std::vector<engine::GameObject*> roots(const std::string& name) const;
};

// The starter car and one more, by their templates' names.
inline constexpr const char* kStarterCar = "toyotaHilux1990_2";
inline constexpr const char* kOtherCar = "MiaMelodic2017_17";

class TownHarness : public realtimetest::RoomsHarness {
 public:
  using RoomsHarness::RoomsHarness;
  // A phone whose record has these products equipped (ids of the catalog); `tweak` as addPhone's.
  TownPhone& addTownPhone(const std::string& name, const std::vector<std::string>& equippedIds,
                          const std::function<void(realtime::ClientSettings&)>& tweak = {});
  // The same with a window (the display must be in use) and the device's system language; the
  // harness steps it with its phones.
  TownPhone& addWindowedPhone(const std::string& name, const std::vector<std::string>& equippedIds, int width,
                              int height, const std::string& language = "English");
  void removeTownPhone(TownPhone& p);
  // What the main scene adds to the town in code, as the game builds it: the town's canvas (the
  // toast panel) with the settings button and the ruby counter. Before the phone enters the town.
  static void addTownDashboard(TownPhone& p);
  // The harness's rounds, with the windowed devices stepped too.
  void step() override;
  // As the landing menu's room buttons do: the matchmaking mode, then the town root on.
  void enterTown(TownPhone& p, int32_t gameMode);
  // Each phone in turn takes the nearest room and is spawned there before the next goes, so they
  // all meet in one room; then their play screens fade in. False when one is not spawned in time.
  bool enterNearestRoom(const std::vector<TownPhone*>& phones);
  // Taps the control at the end of this object path ("ChatWindow/Opened/Send") as a finger does
  // and lets the tap land; false when no such control takes touches now.
  bool tap(TownPhone& p, const std::string& pathEnd);
  // Rounds until the phone's avatar is set up (the time as until's).
  bool untilSpawned(const std::vector<TownPhone*>& phones, double seconds = 60);

  std::vector<std::unique_ptr<TownPhone>>& townPhones() { return townPhones_; }

 private:
  void setUpTown(TownPhone& p, const std::vector<std::string>& equippedIds);
  testsupport::TempDir windowedDir_{"brakora-town"};
  std::vector<std::unique_ptr<engine::Device>> windowed_;
  std::vector<std::unique_ptr<TownPhone>> townPhones_;
};

// The component types the town's content uses.
void registerTownComponents();

}  // namespace townsupport
