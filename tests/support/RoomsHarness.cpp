/*
 * Runs a room server and several devices on the test's single thread and lets a test wait for what
 * they report. addPhone builds a device with its client and templates, step moves the server and
 * then the phones, and until repeats step while a condition is still false. The connect, lobby and
 * room helpers each send one request, wait through until for the client's state to change and
 * throw if it does not. Client callbacks reach a phone's ReportLog as text lines during those
 * steps, so nothing new is heard unless the test keeps stepping.
 */
#include "support/RoomsHarness.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/Scene.h"

namespace realtimetest {

using realtime::ClientState;

bool ReportLog::has(const std::string& line) const { return count(line) > 0; }

// Compares whole lines, so "playerEntered 2" does not count "playerEntered 2 bob".
size_t ReportLog::count(const std::string& line) const { return std::count(lines.begin(), lines.end(), line); }

namespace {
// Joins only the names of the changed properties, in the container's own order; values are
// dropped. Keys drift and equippedCar give "drift,equippedCar", and an empty set gives an empty
// string.
std::string keys(const realtime::Properties& p) {
  std::string out;
  for (const auto& [k, v] : p) out += (out.empty() ? "" : ",") + k;
  return out;
}
}  // namespace

void ReportLog::onCreateRoomFailed(realtime::Reason r) {
  lines.push_back(std::string("createRoomFailed ") + realtime::protocol::reasonName(r));
}
void ReportLog::onJoinRoomFailed(realtime::Reason r) {
  lines.push_back(std::string("joinRoomFailed ") + realtime::protocol::reasonName(r));
}
void ReportLog::onJoinRandomFailed(realtime::Reason r) {
  lines.push_back(std::string("joinRandomFailed ") + realtime::protocol::reasonName(r));
}
void ReportLog::onPlayerEnteredRoom(const realtime::Player& p) {
  lines.push_back(fmt::format("playerEntered {} {}", p.actorId, p.nickname));
}
void ReportLog::onPlayerLeftRoom(const realtime::Player& p) {
  lines.push_back(fmt::format("playerLeft {} {}", p.actorId, p.nickname));
}
void ReportLog::onPlayerPropertiesUpdate(const realtime::Player& p, const realtime::Properties& changed) {
  lines.push_back(fmt::format("playerProperties {} {}", p.actorId, keys(changed)));
}
void ReportLog::onRoomPropertiesUpdate(const realtime::Properties& changed) {
  // With no changed keys the line still ends in the space after the word, which matters because
  // has() wants an exact match.
  lines.push_back("roomProperties " + keys(changed));
}
void ReportLog::onKickedFromRoom(const realtime::Player& kicker) {
  lines.push_back(fmt::format("kicked by {} {}", kicker.actorId, kicker.nickname));
}
void ReportLog::onKickFailed(realtime::Reason r) {
  lines.push_back(std::string("kickFailed ") + realtime::protocol::reasonName(r));
}
void ReportLog::onOwnershipTransferFailed(realtime::Reason r) {
  lines.push_back(std::string("ownershipTransferFailed ") + realtime::protocol::reasonName(r));
}
void ReportLog::onDisconnected(realtime::DisconnectCause c) {
  lines.push_back(std::string("disconnected ") + realtime::disconnectCauseName(c));
}
void ReportLog::onFailedToConnect(realtime::DisconnectCause c) {
  lines.push_back(std::string("failedToConnect ") + realtime::disconnectCauseName(c));
}
void ReportLog::onConnectionFailed(realtime::DisconnectCause c) {
  lines.push_back(std::string("connectionFailed ") + realtime::disconnectCauseName(c));
}

// One body serves both directions, which keeps the order of the three values the same for writer
// and reader. The counter goes up only when writing, so from its initial 0 the first value sent is
// 1, and a gap or a swap in `received` shows what was lost or reordered.
void TestStreamer::onSerializeNetworkView(realtime::NetworkStream& stream, realtime::NetworkView&) {
  if (stream.isWriting()) ++counter;
  // A copy goes through the stream so that a read does not overwrite this side's own counter.
  int32_t c = counter;
  stream.serialize(c);
  stream.serialize(position);
  stream.serialize(rotation);
  if (stream.isReading()) {
    received.push_back(c);
    receivedPosition = position;
  }
}

void TestCreationProbe::onNetworkInstantiate(realtime::NetworkView& view, const realtime::Player& c) {
  // Counting the calls lets a test tell one notification from a repeated one; creator and
  // viewIdSeen keep just the latest call's values.
  ++calls;
  creator = c.actorId;
  viewIdSeen = view.viewId();
}

roomserver::ServerSettings RoomsHarness::defaultServerSettings() {
  roomserver::ServerSettings s;
  // Port 0 lets the system pick a free port, so harnesses can run side by side; the constructor
  // reads the real one back.
  s.port = 0;
  // "NotMarked" is left out here although addPhone registers it on the devices, and "Barrier" is
  // listed without a template in addPhone.
  s.networkTemplates.insert({"TestCar", "TestAvatar", "NoViews", "Barrier"});
  // ticketFor signs with this same key; if the two differed, the phones' tickets would not match
  // the server's key.
  s.ticketKey = testsupport::testTicketKey();
  return s;
}

RoomsHarness::RoomsHarness(roomserver::ServerSettings settings) : dir_("brakora-rooms") {
  // Component types are registered before any phone exists, since the templates in addPhone refer
  // to them by name.
  realtime::registerRealtimeComponents();
  engine::ComponentTypes::add<TestStreamer>();
  engine::ComponentTypes::add<TestCreationProbe>();
  server_ = std::make_unique<roomserver::RoomServer>(std::move(settings));
  port_ = server_->port();
}

RoomsHarness::~RoomsHarness() {
  // The phones go first, while the server still exists. dir_ is the first member and so is
  // destroyed last, after the devices that keep their data in it.
  phones_.clear();
  server_.reset();
}

Phone& RoomsHarness::addPhone(const std::string& name, const std::function<void(realtime::ClientSettings&)>& tweak) {
  auto phone = std::make_unique<Phone>();
  phone->name = name;
  engine::DeviceOptions o;
  o.name = name;
  o.dataDir = dir_ / name;
  // The device's time moves only through step(), by kRoundSeconds a round, whatever the real clock
  // does.
  o.manualClock = true;
  o.ioThreads = 1;
  phone->device = std::make_unique<engine::Device>(std::move(o));
  realtime::ClientSettings s;
  s.port = port_;
  // The tweak runs after the port is filled in and before the client is installed, so it can
  // override either the port or a default.
  if (tweak) tweak(s);
  phone->client = &realtime::RealtimeClient::install(*phone->device, s);
  phone->client->setNickname(name);
  phone->client->setIdentityTicket(ticketFor(name));
  // The listener is a pointer into the Phone. Each Phone sits behind its own unique_ptr, so this
  // address, and the reference returned below, stay valid when phones_ grows.
  phone->client->addListener(&phone->reports);

  auto& scenes = phone->device->scenes();
  // Three views in one object: the root and two seats, one of them on an inactive child. Only the
  // root's view lists an observed component.
  scenes.registerTemplate("TestCar", nlohmann::json::parse(R"({
    "name": "TestCar", "tag": "iamacar", "networkInstantiable": true,
    "components": [ { "type": "NetworkView", "observed": ["TestStreamer"] },
                    { "type": "TestStreamer" }, { "type": "TestCreationProbe" } ],
    "children": [
      { "name": "DriverSeat", "components": [ { "type": "NetworkView" } ] },
      { "name": "PassengerSeat", "active": false, "components": [ { "type": "NetworkView" } ] } ] })"));
  scenes.registerTemplate("TestAvatar", nlohmann::json::parse(R"({
    "name": "TestAvatar", "tag": "character", "networkInstantiable": true,
    "components": [ { "type": "NetworkView" }, { "type": "TestStreamer" }, { "type": "TestCreationProbe" } ] })"));
  scenes.registerTemplate("NoViews", nlohmann::json::parse(R"({ "name": "NoViews", "networkInstantiable": true })"));
  scenes.registerTemplate("NotMarked", nlohmann::json::parse(R"({
    "name": "NotMarked", "components": [ { "type": "NetworkView" }, { "type": "TestCreationProbe" } ] })"));
  phones_.push_back(std::move(phone));
  return *phones_.back();
}

std::string RoomsHarness::ticketFor(const std::string& name) {
  return testsupport::identityTicket(testsupport::testTicketKey(), name);
}

void RoomsHarness::removePhone(Phone& phone) {
  // Matches by address, not by name. The caller's reference dangles afterwards, and a phone the
  // harness does not hold is left alone.
  std::erase_if(phones_, [&](const std::unique_ptr<Phone>& p) { return p.get() == &phone; });
}

void RoomsHarness::step() {
  if (server_ && !serverPaused_) server_->poll(1);
  else std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // A callback that runs inside a device's step must not add or remove phones, as that would
  // invalidate this loop; do it between rounds.
  for (auto& p : phones_)
    if (!p->frozen) p->device->step(kRoundSeconds);
}

// Steps before it tests, so at least one round runs even if the condition already holds. The
// default 30 seconds at 0.05 a round means at least 600 rounds before it can give up.
bool RoomsHarness::until(const std::function<bool()>& done, double seconds) {
  const auto start = std::chrono::steady_clock::now();
  const double rounds = seconds / kRoundSeconds;
  for (int round = 1;; ++round) {
    step();
    if (done()) return true;
    // Both limits must be passed: a fast machine may finish its 600 rounds long before 30 real
    // seconds, and a slow one may use up the time after far fewer rounds.
    if (round >= rounds && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds)
      return false;
  }
}

std::function<void(realtime::ClientSettings&)> givesUpAfter(uint32_t ms) {
  // Captures `ms` by value, because the returned function is called after this one has ended.
  return [ms](realtime::ClientSettings& s) { s.timeoutMs = ms; };
}

namespace {
// Throws rather than returning a result, so a test stops at the first step that failed, with the
// phone's name in the message.
void expect(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}
}  // namespace

void RoomsHarness::connect(Phone& p, const std::string& appVersion) {
  // Two different failures: the client refused to start, or it started and did not reach the state
  // within until's default time.
  expect(p.rt().connect(appVersion), p.name + " could not start connecting");
  expect(until([&] { return p.rt().state() == ClientState::ConnectedToMaster; }), p.name + " did not connect");
}

void RoomsHarness::joinLobby(Phone& p, const std::string& lobby) {
  // The implicit connect uses the default app version; a test that needs another one calls connect
  // itself beforehand.
  if (!p.rt().connected()) connect(p);
  expect(p.rt().joinLobby(lobby), p.name + " could not ask for the lobby");
  expect(until([&] { return p.rt().state() == ClientState::JoinedLobby; }), p.name + " did not join the lobby");
}

void RoomsHarness::createRoom(Phone& p, const std::string& room, realtime::RoomOptions options) {
  if (!p.rt().connected()) connect(p);
  expect(p.rt().createRoom(room, options), p.name + " could not ask for a room");
  // Waits for Joined, so on return the creator is already inside the room and not merely told that
  // it exists.
  expect(until([&] { return p.rt().state() == ClientState::Joined; }), p.name + " did not get room " + room);
}

void RoomsHarness::joinRoom(Phone& p, const std::string& room) {
  if (!p.rt().connected()) connect(p);
  expect(p.rt().joinRoom(room), p.name + " could not ask to join");
  expect(until([&] { return p.rt().state() == ClientState::Joined; }), p.name + " did not join room " + room);
}

// Looks at the present state without stepping, so it is normally used as the condition of until.
// An empty list gives true.
bool allSee(const std::vector<Phone*>& phones, size_t count) {
  return std::all_of(phones.begin(), phones.end(), [&](Phone* p) {
    // inRoom() is tested first, so currentRoom() is not dereferenced for a phone outside a room.
    return p->rt().inRoom() && p->rt().currentRoom()->playerCount() == count;
  });
}

}  // namespace realtimetest
