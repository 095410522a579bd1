/*
 * Applies the players' requests to one room's state and tells the members what came of them. Each
 * request is checked in full before anything is changed or sent, so a refusal leaves the room as
 * it was. members_ and sessions_ hold the same players and change together in join() and leave();
 * likewise each view id of an entry in objects_ has its entry in views_. The master client is the
 * member with the lowest actor id.
 */
#include "servers/rooms/Room.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "servers/rooms/Lobby.h"
#include "servers/rooms/Outbox.h"

namespace roomserver {

using namespace realtime::protocol;

Room::Room(std::string name, Lobby& lobby, RoomOptions options, spdlog::logger& log, int32_t lastActor)
    : name_(std::move(name)),
      lobby_(lobby),
      options_(options),
      createdMs_(std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count()),
      log_(log),
      lastActor_(lastActor) {}

// The next id in turn that nobody in the room holds: a long-lived room goes round again instead
// of running past the ids the protocol carries. A room holds at most 255 players, so one is free.
int32_t Room::freeActor() {
  // With lastActor_ 3, nextActor_ 3 and ids 1 and 3 held, it tries 3, wraps to 1 and returns 2.
  // The loop ends only when an id is free, which full() tells beforehand.
  for (;;) {
    if (nextActor_ > lastActor_ || nextActor_ < 1) nextActor_ = 1;
    const int32_t actor = nextActor_++;
    if (!members_.count(actor)) return actor;
  }
}

RoomListEntry Room::listEntry() const {
  return RoomListEntry{name_, static_cast<uint8_t>(sessions_.size()), options_.maxPlayers, false};
}

PlayerEntry Room::entryOf(int32_t actor, const Member& m, bool forSelf) const {
  return PlayerEntry{actor, m.session->nickname, (forSelf || options_.publishUserId) ? m.session->userId : "",
                     m.properties};
}

Instantiated Room::announcement(const Object& o) const {
  Instantiated out{};
  out.creator = o.creator;
  out.templateName = o.templateName;
  out.position = o.position;
  out.rotation = o.rotation;
  // Takes the present owner from views_, so a player who joins after a transfer learns who owns
  // the view now. The views must be in views_ before this is called.
  for (int32_t id : o.viewIds) out.views.push_back(ViewEntry{id, views_.at(id).owner});
  return out;
}

void Room::join(Session& s, Properties properties, bool created) {
  const int32_t actor = freeActor();
  members_.emplace(actor, Member{&s, std::move(properties)});
  sessions_.push_back(&s);
  s.room = this;
  s.actor = actor;

  RoomJoined joined{};
  joined.created = created;
  joined.name = name_;
  joined.options = options_;
  joined.localActor = actor;
  // The player is already in members_, so the list includes its own entry, the one that carries
  // the user id in any case.
  for (const auto& [a, m] : members_) joined.players.push_back(entryOf(a, m, a == actor));
  joined.roomProperties = properties_;
  Outbox::send(s, joined);
  for (const auto& [root, object] : objects_) Outbox::send(s, announcement(object));

  // Others see the user id only when the room publishes it.
  Outbox::send(sessions_, PlayerJoined{.player = entryOf(actor, members_.at(actor), false)}, &s);
  log_.info("peer {} joined room '{}' as actor {} ({} players)", s.id, name_, actor, sessions_.size());
}

void Room::leave(Session& s) {
  const int32_t actor = s.actor;
  auto it = members_.find(actor);
  // Does nothing for a session that is not in this room, even if another member holds the same
  // actor id.
  if (it == members_.end() || it->second.session != &s) return;

  // The player's own objects go first. The views left after that belong to creators who are still
  // in the room, so handing them back below cannot name an absent player.
  for (auto o = objects_.begin(); o != objects_.end();) {
    if (o->second.creator == actor) {
      for (int32_t id : o->second.viewIds) views_.erase(id);
      o = objects_.erase(o);
    } else {
      ++o;
    }
  }
  for (auto& [id, view] : views_) {
    // The others apply the same rule when they hear that the player left.
    if (view.owner == actor) view.owner = view.creator;
    // Its actor id goes to the next player who joins: a grant must not pass on with it.
    if (view.takeoverBy == actor) view.takeoverBy = 0;
  }

  members_.erase(it);
  sessions_.erase(std::find(sessions_.begin(), sessions_.end(), &s));
  s.room = nullptr;
  s.actor = 0;
  Outbox::send(sessions_, PlayerLeft{.actor = actor});
  log_.info("peer {} left room '{}' ({} players)", s.id, name_, sessions_.size());
}

Reason Room::setPlayerProperties(Session& s, const Properties& update) {
  Member& m = members_.at(s.actor);
  // Merges into a copy, because the limits apply to the merged result and a refusal must leave the
  // stored properties alone. The members, the sender included, get just the update.
  Properties next = m.properties;
  merge(next, update);
  if (!playerPropertiesWithinLimits(next)) return Reason::TooLarge;
  m.properties = std::move(next);
  Outbox::send(sessions_, PlayerProperties{.actor = s.actor, .changed = update});
  return Reason::None;
}

Reason Room::setRoomProperties(Session& s, const Properties& update) {
  Properties next = properties_;
  merge(next, update);
  if (!roomPropertiesWithinLimits(next)) return Reason::TooLarge;
  properties_ = std::move(next);
  Outbox::send(sessions_, RoomProperties{.actor = s.actor, .changed = update});
  return Reason::None;
}

Reason Room::call(Session& s, const Rpc& rpc) {
  // Scene views are not kept in views_, so they are recognised by their id alone.
  if (!isSceneViewId(rpc.viewId) && !views_.count(rpc.viewId)) return Reason::NotAllowed;
  const RpcCall out{.sender = s.actor, .viewId = rpc.viewId, .name = rpc.name, .args = rpc.args};
  switch (rpc.target) {
    case RpcTarget::All: Outbox::send(sessions_, out); break;
    case RpcTarget::Others: Outbox::send(sessions_, out, &s); break;
    // members_ is sorted by actor id, so its first entry is the master client.
    case RpcTarget::MasterClient: Outbox::send(*members_.begin()->second.session, out); break;
    case RpcTarget::Player: {
      // A call to a player who has just left goes nowhere.
      auto target = members_.find(rpc.targetActor);
      if (target != members_.end()) Outbox::send(*target->second.session, out);
      break;
    }
  }
  return Reason::None;
}

Reason Room::instantiate(Session& s, const Instantiate& m) {
  const int32_t actor = s.actor;
  size_t owned = 0;
  for (const auto& [root, o] : objects_) owned += o.creator == actor;
  if (owned >= kMaxObjectsPerPlayer) return Reason::TooLarge;
  // Each actor has its own block of view ids. If kViewsPerActor were 1000, actor 2 could use 2001
  // to 2999. The 64-bit arithmetic keeps a high actor id from overflowing.
  const int64_t first = int64_t{actor} * kViewsPerActor + 1, last = int64_t{actor} * kViewsPerActor + kViewsPerActor - 1;
  std::set<int32_t> seen;
  for (int32_t id : m.viewIds)
    if (id < first || id > last || views_.count(id) || !seen.insert(id).second) return Reason::NotAllowed;

  Object o{actor, m.templateName, m.position, m.rotation, m.viewIds};
  // The views go in before announcement(), which looks up their owners, and `o` is moved into
  // objects_ only after it was announced.
  for (int32_t id : m.viewIds) views_.emplace(id, View{m.viewIds.front(), actor, actor});
  Outbox::send(sessions_, announcement(o), &s);
  objects_.emplace(m.viewIds.front(), std::move(o));
  return Reason::None;
}

Reason Room::destroy(Session& s, int32_t viewId) {
  // objects_ is keyed by an object's first view id, so the id of one of its other views is
  // refused.
  auto it = objects_.find(viewId);
  if (it == objects_.end() || it->second.creator != s.actor) return Reason::NotAllowed;
  for (int32_t id : it->second.viewIds) views_.erase(id);
  objects_.erase(it);
  Outbox::send(sessions_, Destroyed{.viewId = viewId}, &s);
  return Reason::None;
}

Reason Room::transferOwnership(Session& s, int32_t viewId, int32_t owner) {
  auto it = views_.find(viewId);
  if (it == views_.end() || !members_.count(owner)) return Reason::NotAllowed;
  View& v = it->second;
  const bool creator = v.creator == s.actor;
  // A takeover does not use up the grant: it holds until allowTakeover() changes it, the member
  // leaves or the object goes.
  const bool granted = owner == s.actor && v.takeoverBy == s.actor;
  const bool handedBack = v.owner == s.actor && owner == v.creator;
  if (!creator && !granted && !handedBack) {
    log_.warn("room '{}': refused takeover of view {} by actor {} for actor {} (creator {}, owner {})", name_, viewId,
              s.actor, owner, v.creator, v.owner);
    return Reason::NotAllowed;
  }
  if (v.owner == owner) return Reason::None;  // a repeated request: nothing to tell anyone
  v.owner = owner;
  Outbox::send(sessions_, OwnerChanged{.viewId = viewId, .owner = owner});
  return Reason::None;
}

Reason Room::allowTakeover(Session& s, int32_t viewId, int32_t actor) {
  auto it = views_.find(viewId);
  if (it == views_.end()) return Reason::NotAllowed;
  View& v = it->second;
  if (v.creator != s.actor || (actor != 0 && !members_.count(actor))) {
    log_.warn("room '{}': actor {} may not grant a takeover of view {} (creator {})", name_, s.actor, viewId,
              v.creator);
    return Reason::NotAllowed;
  }
  v.takeoverBy = actor;
  return Reason::None;
}

bool Room::ownsStream(const Session& s, int32_t viewId) const {
  if (isSceneViewId(viewId)) return s.actor == masterActor();
  auto it = views_.find(viewId);
  return it != views_.end() && it->second.owner == s.actor;
}

size_t Room::relayStream(Session& s, ENetPacket* packet, const std::vector<StreamEntryView>& entries) {
  size_t refused = 0;
  for (const auto& e : entries) refused += !ownsStream(s, e.viewId);
  // Stops early when there is nobody else to send to or no entry may pass.
  if (sessions_.size() < 2 || refused == entries.size()) return refused;
  // The received packet can be passed on as it is only without flags, since share() would put a
  // reliable one on the reliable channel. Otherwise the permitted entries are encoded anew: with
  // one of three refused, the other two go out and 1 is returned.
  if (refused == 0 && packet->flags == 0) {
    Outbox::share(packet, sessions_, &s);
    return 0;
  }
  StreamTick passed;
  for (const auto& e : entries)
    if (ownsStream(s, e.viewId)) passed.entries.push_back(StreamEntry{e.viewId, {e.data.begin(), e.data.end()}});
  Outbox::send(Outbox::packet(encode(passed), false), sessions_, &s);
  return refused;
}

}  // namespace roomserver
