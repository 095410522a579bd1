#pragma once
// A room server and several devices in one process on loopback (real UDP), stepped together:
// each round the server polls and every device runs one frame of its manual clock. Reports are
// recorded as short text lines so a test reads what each player heard, in order.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Device.h"
#include "platform/realtime/RealtimeClient.h"
#include "servers/rooms/RoomServer.h"
#include "support/TestSupport.h"

namespace realtimetest {

// Every report as a line: "connected", "joinedRoom", "playerEntered 2 bob",
// "playerProperties 1 drift,equippedCar", "disconnected ClientRequest"...
class ReportLog : public realtime::RealtimeListener {
 public:
  std::vector<std::string> lines;
  bool has(const std::string& line) const;
  size_t count(const std::string& line) const;
  void clear() { lines.clear(); }

  void onConnected() override { lines.push_back("connected"); }
  void onConnectedToMaster() override { lines.push_back("connectedToMaster"); }
  void onJoinedLobby() override { lines.push_back("joinedLobby"); }
  void onLeftLobby() override { lines.push_back("leftLobby"); }
  void onRoomListUpdate() override { lines.push_back("roomList"); }
  void onCreatedRoom() override { lines.push_back("createdRoom"); }
  void onJoinedRoom() override { lines.push_back("joinedRoom"); }
  void onLeftRoom() override { lines.push_back("leftRoom"); }
  void onCreateRoomFailed(realtime::Reason r) override;
  void onJoinRoomFailed(realtime::Reason r) override;
  void onJoinRandomFailed(realtime::Reason r) override;
  void onPlayerEnteredRoom(const realtime::Player& p) override;
  void onPlayerLeftRoom(const realtime::Player& p) override;
  void onPlayerPropertiesUpdate(const realtime::Player& p, const realtime::Properties& changed) override;
  void onRoomPropertiesUpdate(const realtime::Properties& changed) override;
  void onKickedFromRoom(const realtime::Player& kicker) override;  ///< "kicked by 1 ann"
  void onKickFailed(realtime::Reason r) override;                  ///< "kickFailed KickCooldown"
  void onOwnershipTransferFailed(realtime::Reason r) override;
  void onDisconnected(realtime::DisconnectCause c) override;
  void onFailedToConnect(realtime::DisconnectCause c) override;
  void onConnectionFailed(realtime::DisconnectCause c) override;
};

// Writes a counter, a pose and a text into its view's stream on the owner and keeps what it
// reads elsewhere, so a test sees the order and the values that arrived.
class TestStreamer : public engine::Component, public realtime::NetworkStreamObserver {
  ENGINE_COMPONENT(TestStreamer)
 public:
  int32_t counter = 0;
  engine::Vec3 position{0};
  engine::Quat rotation{1, 0, 0, 0};
  std::vector<int32_t> received;  ///< counters read, in arrival order
  engine::Vec3 receivedPosition{0};
  void onSerializeNetworkView(realtime::NetworkStream& stream, realtime::NetworkView& view) override;
};

// Remembers the creator it was told about when its object was made.
class TestCreationProbe : public engine::Component, public realtime::NetworkInstantiateListener {
  ENGINE_COMPONENT(TestCreationProbe)
 public:
  int calls = 0;
  int32_t creator = -1;
  int32_t viewIdSeen = 0;
  void onNetworkInstantiate(realtime::NetworkView& view, const realtime::Player& creator) override;
};

struct Phone {
  std::string name;
  bool frozen = false;  ///< its frames stop (a phone that lost its network): nothing is sent or read
  std::unique_ptr<engine::Device> device;
  realtime::RealtimeClient* client = nullptr;
  ReportLog reports;
  realtime::RealtimeClient& rt() { return *client; }
};

// The phones and the server share the test's one thread, so a busy machine that stalls it for a
// second must not look like a lost connection: the harness keeps the server's and the clients'
// own time-outs (ten seconds each). A test of a lost peer sets a shorter one where it needs it
// (givesUpAfter for a phone, ServerSettings::peerTimeoutMs for the server).
class RoomsHarness {
 public:
  static constexpr float kRoundSeconds = 0.05f;  ///< the game time one round moves every device on
  static roomserver::ServerSettings defaultServerSettings();
  explicit RoomsHarness(roomserver::ServerSettings settings = defaultServerSettings());
  virtual ~RoomsHarness();

  roomserver::RoomServer& server() { return *server_; }
  uint16_t port() const { return port_; }
  // A device with a room client for the server, its nickname `name`, the test templates
  // registered ("TestCar": a car view and two seat views; "TestAvatar": one view; "NoViews"; all
  // three marked as network templates; "NotMarked": one view, not marked). The server's default
  // settings take the marked ones and "Barrier" as network templates.
  Phone& addPhone(const std::string& name,
                  const std::function<void(realtime::ClientSettings&)>& tweak = {});
  void removePhone(Phone& phone);  ///< the device shuts down (and tells the server it goes)
  // An identity ticket for `name` that the harness's server takes (its phones get one each).
  static std::string ticketFor(const std::string& name);

  // One round: the server polls (unless paused), then every device runs a frame.
  virtual void step();
  void stepFor(int rounds) {
    for (int i = 0; i < rounds; ++i) step();
  }
  // Rounds until `done` holds; false once `seconds` have passed both on the devices' game clock
  // (rounds x kRoundSeconds) and in real time, so a loaded machine that runs fewer rounds a
  // second gets as many rounds as a quiet one, and a wait on the network still gets its time.
  bool until(const std::function<bool()>& done, double seconds = 30);
  // The server stops answering (as if the machine had vanished) until resumed.
  void pauseServer(bool paused) { serverPaused_ = paused; }
  void stopServer() { server_.reset(); }

  // Shortcuts that wait for their outcome (and fail the test otherwise).
  void connect(Phone& p, const std::string& appVersion = "4.2");
  void joinLobby(Phone& p, const std::string& lobby = "4.2");
  void createRoom(Phone& p, const std::string& room, realtime::RoomOptions options = {});
  void joinRoom(Phone& p, const std::string& room);

  std::vector<std::unique_ptr<Phone>>& phones() { return phones_; }

 private:
  testsupport::TempDir dir_;
  std::unique_ptr<roomserver::RoomServer> server_;
  uint16_t port_ = 0;
  bool serverPaused_ = false;
  std::vector<std::unique_ptr<Phone>> phones_;
};

// A tweak for addPhone: the phone's client gives up an established connection after `ms`
// without an answer, for tests of a lost server. Its first connect keeps the usual time-out: a
// busy machine may take longer than `ms` to answer it, and a test of a lost server needs the
// phone in the room first.
std::function<void(realtime::ClientSettings&)> givesUpAfter(uint32_t ms);

// Every player in `phones` sees the room's player count as `count`.
bool allSee(const std::vector<Phone*>& phones, size_t count);

}  // namespace realtimetest
