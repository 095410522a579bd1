/*
 * Keeps the operator's switches as text under fixed keys in the storage's settings and turns them
 * into typed values and the version message. Reading is lenient and writing strict: fromStored
 * starts from the defaults and overwrites a field only with text that reads, while the version and
 * room-size setters refuse a bad value before it is stored. A setter changes the storage alone, so
 * a ServerSettings loaded earlier keeps its old values.
 */
#include "servers/account/ServerSettings.h"

#include <charconv>
#include <stdexcept>

#include "protocol/account/VersionNumber.h"
#include "servers/account/Storage.h"

namespace accountserver {

namespace {
constexpr const char* kAndroid = "app_version_android";
constexpr const char* kIos = "app_version_ios";
constexpr const char* kMaintenance = "maintenance";
constexpr const char* kKick = "kick_status";
constexpr const char* kRoomSize = "max_players_in_room";

// Answers a pointer into the map, valid as long as that entry is, or null for a missing key.
const std::string* find(const std::map<std::string, std::string>& m, const char* key) {
  auto it = m.find(key);
  return it == m.end() ? nullptr : &it->second;
}
}  // namespace

ServerSettings ServerSettings::fromStored(const std::map<std::string, std::string>& stored) {
  ServerSettings s;
  // The parse serves as a check; the stored text itself is what is kept.
  if (auto* v = find(stored, kAndroid); v && account::VersionNumber::parse(*v)) s.appVersionAndroid = *v;
  if (auto* v = find(stored, kIos); v && account::VersionNumber::parse(*v)) s.appVersioniOS = *v;
  if (auto* v = find(stored, kMaintenance); v && (*v == "true" || *v == "false")) s.maintenance = *v == "true";
  if (auto* v = find(stored, kKick); v && (*v == "true" || *v == "false")) s.kickStatus = *v == "true";
  if (auto* v = find(stored, kRoomSize)) {
    int32_t n = 0;
    const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
    // The whole text has to be the number: "15x" stops short of the end and "300" is past the
    // limit, so both leave the default of 15.
    if (ec == std::errc() && end == v->data() + v->size() && n >= kMinRoomSize && n <= kMaxRoomSize)
      s.maxNumOfPlayerInRoom = n;
  }
  return s;
}

ServerSettings ServerSettings::load(Storage& storage) { return fromStored(storage.settings()); }

account::ServerResponseMessageVersion ServerSettings::toVersionMessage() const {
  account::ServerResponseMessageVersion m;
  m.appVersionAndroid = appVersionAndroid;
  m.appVersioniOS = appVersioniOS;
  m.maintenance = maintenance;
  m.kickStatus = kickStatus;
  m.maxNumOfPlayerInRoom = maxNumOfPlayerInRoom;
  return m;
}

void ServerSettings::setMaintenance(Storage& storage, bool on) { storage.setSetting(kMaintenance, on ? "true" : "false"); }

void ServerSettings::setKickStatus(Storage& storage, bool on) { storage.setSetting(kKick, on ? "true" : "false"); }

void ServerSettings::setMinimumVersion(Storage& storage, std::string_view platform, std::string_view version) {
  const char* key = platform == "android" ? kAndroid : platform == "ios" ? kIos : nullptr;
  if (!key) throw std::invalid_argument("platform must be android or ios");
  const auto parsed = account::VersionNumber::parse(version);
  if (!parsed)
    throw std::invalid_argument("'" + std::string(version) +
                                "' is not a version (two to four numbers joined by dots, such as 4.2 or 4.2.1)");
  // Stores the parsed version written out again, not the operator's own text.
  storage.setSetting(key, parsed->toString());
}

void ServerSettings::setRoomSizeLimit(Storage& storage, int64_t players) {
  // Compared at 64 bits, so a huge number is refused instead of wrapping into the range.
  if (players < kMinRoomSize || players > kMaxRoomSize)
    throw std::invalid_argument("the room-size limit must be from " + std::to_string(kMinRoomSize) + " to " +
                                std::to_string(kMaxRoomSize));
  storage.setSetting(kRoomSize, std::to_string(players));
}

}  // namespace accountserver
