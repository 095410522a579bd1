/*
 * Shares this node's rooms with the other nodes through Redis and keeps a local snapshot of
 * theirs. Public calls only take mutex_, queue work and wake the worker thread. run() does all the
 * Redis traffic on that thread, so redis_, outage_, known_ and lastGoodRead_ need no lock. Answers
 * gather in answers_ and run on the thread that calls deliver(). Node states and names are stored
 * with a time to live, so those of a node that stops renewing them disappear by themselves.
 */
#include "servers/rooms/RoomDirectory.h"

#include <chrono>
#include <stdexcept>

#include <fmt/format.h>
#include <hiredis/hiredis.h>
#include <nlohmann/json.hpp>

#include "servers/metrics/Metrics.h"

namespace roomserver {

namespace {
using Json = nlohmann::json;

// A steady clock has no meaning on another machine, so this value may only be compared within this
// process.
double nowSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The set of node ids has no expiry of its own; readNodes() removes the ids whose state key has
// expired.
const char* const kNodes = "brakora:nodes";
std::string nodeKey(const std::string& id) { return "brakora:node:" + id; }

// Takes the name when it is free or already this node's, for the time given.
const char* const kClaimScript =
    "local v = redis.call('GET', KEYS[1]) "
    "if v == false or v == ARGV[1] then redis.call('SET', KEYS[1], ARGV[1], 'PX', ARGV[2]) return 1 end "
    "return 0";
// Comparing and deleting in one script keeps them atomic. Otherwise the name could expire and be
// claimed by another node in between, and that node's claim would be deleted.
const char* const kReleaseScript =
    "if redis.call('GET', KEYS[1]) == ARGV[1] then return redis.call('DEL', KEYS[1]) end return 0";

// One reply, freed when it goes.
struct Reply {
  // Null when the connection failed. ok() is false for that and for an error reply alike, so
  // callers look at `r` to tell a lost connection from a refused command.
  redisReply* r = nullptr;
  explicit Reply(void* p) : r(static_cast<redisReply*>(p)) {}
  ~Reply() {
    if (r) freeReplyObject(r);
  }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  bool ok() const { return r && r->type != REDIS_REPLY_ERROR; }
};

// Every command goes as an argument vector, so no name or value is ever read as command text.
void* command(redisContext* c, const std::vector<std::string>& args) {
  // These pointers reach into `args`, which must stay unchanged until the call returns. The
  // explicit lengths let a value hold any byte.
  std::vector<const char*> argv;
  std::vector<size_t> lengths;
  for (const auto& a : args) argv.push_back(a.data()), lengths.push_back(a.size());
  return redisCommandArgv(c, static_cast<int>(args.size()), argv.data(), lengths.data());
}
// Only queues the command. Each one needs its own redisGetReply() later, in the same order.
void append(redisContext* c, const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  std::vector<size_t> lengths;
  for (const auto& a : args) argv.push_back(a.data()), lengths.push_back(a.size());
  redisAppendCommandArgv(c, static_cast<int>(args.size()), argv.data(), lengths.data());
}
}  // namespace

const DirectoryNode* DirectorySnapshot::node(const std::string& id) const {
  for (const auto& n : nodes)
    if (n.id == id) return &n;
  return nullptr;
}

// The result points into this snapshot, so the caller must hold on to the snapshot while using it.
// This node's own rooms are not in it, because readNodes() leaves them out.
const DirectoryRoom* DirectorySnapshot::room(const std::string& app, const std::string& name) const {
  for (const auto& n : nodes)
    for (const auto& r : n.rooms)
      if (r.name == name && r.app == app) return &r;
  return nullptr;
}

// The kind decides which callback is used: `done` for Reserve and Claim, `found` for Lookup,
// `refreshed` for Refresh and none for Release.
struct RoomDirectory::Request {
  enum class Kind { Reserve, Claim, Release, Lookup, Refresh } kind;
  std::string key, node;
  uint32_t ttlMs = 0;
  Done done;
  std::function<void(std::string)> found;
  std::function<void()> refreshed;
};

std::string RoomDirectory::describe(const std::string& url) {
  // Drops the user and password so that the address can be shown. Searching for the last '@', as
  // the constructor does, copes with a password that contains one.
  const auto at = url.rfind('@');
  return at == std::string::npos ? url : "redis://" + url.substr(at + 1);
}

std::string RoomDirectory::nameKey(const std::string& app, const std::string& name) {
  // The line break parts the app from the room name; writeState() looks for it to get the name
  // back for its warning.
  return "brakora:name:" + app + '\n' + name;
}

RoomDirectory::RoomDirectory(DirectorySettings settings, std::shared_ptr<spdlog::logger> log, metrics::Counter* errors,
                             metrics::Histogram* latency)
    : settings_(std::move(settings)), log_(std::move(log)), errors_(errors), latency_(latency) {
  // redis://[[USER]:PASSWORD@]HOST[:PORT][/DB]
  std::string rest = settings_.url;
  if (rest.rfind("redis://", 0) != 0) throw std::invalid_argument("a directory address starts with redis://");
  rest = rest.substr(8);
  if (const auto at = rest.rfind('@'); at != std::string::npos) {
    const std::string auth = rest.substr(0, at);
    rest = rest.substr(at + 1);
    // "u:a:b" gives user "u" and password "a:b", ":a" an empty user, and "a" without a colon is
    // all password.
    const auto colon = auth.find(':');
    user_ = colon == std::string::npos ? std::string() : auth.substr(0, colon);
    password_ = colon == std::string::npos ? auth : auth.substr(colon + 1);
  }
  if (const auto slash = rest.find('/'); slash != std::string::npos) {
    const std::string db = rest.substr(slash + 1);
    rest = rest.substr(0, slash);
    if (!db.empty()) {
      size_t used = 0;
      try {
        db_ = std::stoi(db, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      // stoi() stops at the first character that is no digit, so "2x" reads as 2 with one
      // character used of two, and is refused here.
      if (used != db.size() || db_ < 0) throw std::invalid_argument("the directory's database is not a number");
    }
  }
  if (const auto colon = rest.rfind(':'); colon != std::string::npos) {
    size_t used = 0;
    int port = 0;
    try {
      port = std::stoi(rest.substr(colon + 1), &used);
    } catch (const std::exception&) {
      used = 0;
    }
    // Nothing after the colon makes stoi() throw, and `used` then equals the remaining length of
    // 0, so 0 needs its own test.
    if (used == 0 || used != rest.size() - colon - 1 || port <= 0 || port > 65535)
      throw std::invalid_argument("the directory's port is not a port");
    port_ = static_cast<uint16_t>(port);
    rest = rest.substr(0, colon);
  }
  if (rest.empty()) throw std::invalid_argument("the directory address names no host");
  host_ = rest;
  // The empty snapshot is in place before the thread starts, so snapshot() has one to return from
  // the beginning. The thread comes last because it reads the fields set above.
  auto empty = std::make_shared<DirectorySnapshot>();
  snapshot_ = empty;
  thread_ = std::thread([this] { run(); });
}

RoomDirectory::~RoomDirectory() {
  {
    // Setting the flag under the lock keeps the worker from missing it between its check and its
    // sleep. The lock must be released before the join, since run() takes it again.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void RoomDirectory::publish(uint32_t peers, uint32_t players, std::vector<DirectoryRoom> rooms) {
  Json j{{"host", settings_.host}, {"port", settings_.port}, {"peers", peers}, {"players", players},
         {"rooms", Json::array()}};
  std::vector<std::string> names;
  for (const auto& r : rooms) {
    j["rooms"].push_back({{"app", r.app},
                          {"lobby", r.lobby},
                          {"name", r.name},
                          {"players", r.players},
                          {"max", r.maxPlayers},
                          {"open", r.open},
                          {"visible", r.visible},
                          {"created", r.createdMs}});
    names.push_back(nameKey(r.app, r.name));
  }
  {
    // State and names are replaced together, so the names renewed are those of the rooms in the
    // written state. A name missing from the latest publish() is no longer renewed and runs out
    // unless it is released first.
    std::lock_guard lock(mutex_);
    state_ = j.dump();
    stateDirty_ = true;
    myNames_ = std::move(names);
  }
  wake_.notify_all();
}

std::shared_ptr<const DirectorySnapshot> RoomDirectory::snapshot() const {
  std::lock_guard lock(mutex_);
  return snapshot_;
}

uint64_t RoomDirectory::snapshotVersion() const {
  std::lock_guard lock(mutex_);
  return version_;
}

void RoomDirectory::reserve(const std::string& key, const std::string& node, uint32_t ttlMs, Done done) {
  // NX makes this fail for any name already held, even by the same node. The node named here can
  // still claim() the name afterwards, since the claim script accepts its own id.
  auto r = std::make_unique<Request>(Request{Request::Kind::Reserve, key, node, ttlMs, std::move(done), {}, {}});
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(r));
  // Counts requests that will be answered. release() has no answer, so it must not count, or
  // waiting() would stay true.
  ++underWay_;
  wake_.notify_all();
}

void RoomDirectory::claim(const std::string& key, Done done) {
  auto r = std::make_unique<Request>(
      Request{Request::Kind::Claim, key, settings_.nodeId, settings_.ttlMs, std::move(done), {}, {}});
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(r));
  ++underWay_;
  wake_.notify_all();
}

void RoomDirectory::release(const std::string& key) {
  auto r = std::make_unique<Request>(Request{Request::Kind::Release, key, settings_.nodeId, 0, {}, {}, {}});
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(r));
  wake_.notify_all();
}

void RoomDirectory::lookup(const std::string& key, std::function<void(std::string)> done) {
  // The callback gets an empty string both when nobody holds the name and when the directory gave
  // no answer.
  auto r = std::make_unique<Request>(Request{Request::Kind::Lookup, key, {}, 0, {}, std::move(done), {}});
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(r));
  ++underWay_;
  wake_.notify_all();
}

void RoomDirectory::refreshNow(std::function<void()> done) {
  auto r = std::make_unique<Request>(Request{Request::Kind::Refresh, {}, {}, 0, {}, {}, std::move(done)});
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(r));
  ++underWay_;
  wake_.notify_all();
}

bool RoomDirectory::deliver() {
  std::vector<std::function<void()>> ready;
  {
    std::lock_guard lock(mutex_);
    if (answers_.empty()) return false;
    // The callbacks run after the lock is released, so they may call reserve(), lookup() and the
    // like, which lock mutex_ themselves.
    ready.swap(answers_);
    underWay_ -= ready.size();
  }
  for (auto& a : ready) a();
  return true;
}

bool RoomDirectory::waiting() const {
  std::lock_guard lock(mutex_);
  return underWay_ > 0;
}

void RoomDirectory::failed(const char* what) {
  if (errors_) errors_->add();
  // Each failure is counted, but only the first of an outage is logged; connect() ends the outage
  // once a new connection is set up.
  if (!outage_) log_->error("directory {}:{}: {}; this node serves its own rooms only until it answers", host_, port_, what);
  outage_ = true;
}

bool RoomDirectory::connect() {
  if (redis_) return true;
  // Half a second to connect and one second for a reply bound how long a silent server can hold up
  // the worker.
  const timeval connectTimeout{0, 500000}, timeout{1, 0};
  redis_ = redisConnectWithTimeout(host_.c_str(), port_, connectTimeout);
  if (!redis_ || redis_->err) {
    // hiredis reports most connect errors in a context that still has to be freed, so the text is
    // copied first.
    const std::string why = redis_ ? redis_->errstr : "out of memory";
    if (redis_) redisFree(redis_);
    redis_ = nullptr;
    failed(fmt::format("cannot connect ({})", why).c_str());
    return false;
  }
  redisSetTimeout(redis_, timeout);
  // A refused step closes the connection, so redis_ never keeps one that is not logged in or is on
  // the wrong database.
  auto check = [&](std::vector<std::string> args, const char* what) {
    Reply r(command(redis_, args));
    if (r.ok()) return true;
    disconnect(what);
    return false;
  };
  if (!password_.empty() &&
      !check(user_.empty() ? std::vector<std::string>{"AUTH", password_} : std::vector<std::string>{"AUTH", user_, password_},
             "refused the password"))
    return false;
  if (db_ != 0 && !check({"SELECT", std::to_string(db_)}, "has no such database")) return false;
  if (outage_) log_->info("directory {}:{} answers again", host_, port_);
  else log_->info("directory {}:{} connected; node '{}' at {}:{}", host_, port_, settings_.nodeId, settings_.host, settings_.port);
  outage_ = false;
  {
    std::lock_guard lock(mutex_);
    stateDirty_ = true;  // written again at once after a reconnect
  }
  return true;
}

void RoomDirectory::disconnect(const char* why) {
  failed(why);
  if (redis_) redisFree(redis_);
  // With redis_ null, the next connect() starts afresh. Code that goes on after a call that may
  // end up here must test redis_ first.
  redis_ = nullptr;
}

// This node's state and the renewal of its names, in one round trip.
void RoomDirectory::writeState() {
  std::string state;
  std::vector<std::string> names;
  {
    // The flag is cleared under the same lock as the copy, so a publish() during the write sets it
    // again and is not lost.
    std::lock_guard lock(mutex_);
    state = state_;
    names = myNames_;
    stateDirty_ = false;
  }
  if (state.empty()) return;
  const std::string ttl = std::to_string(settings_.ttlMs);
  append(redis_, {"SADD", kNodes, settings_.nodeId});
  append(redis_, {"SET", nodeKey(settings_.nodeId), state, "PX", ttl});
  for (const auto& n : names) append(redis_, {"EVAL", kClaimScript, "1", n, settings_.nodeId, ttl});
  // Replies come in the order of the commands: 0 for SADD, 1 for SET, and from 2 on the claims, so
  // reply 4 belongs to names[2]. After a refused write the loop goes on, because an unread reply
  // would be taken for the answer to a later command.
  for (size_t i = 0; i < names.size() + 2; ++i) {
    void* raw = nullptr;
    if (redisGetReply(redis_, &raw) != REDIS_OK) return disconnect("stopped answering");
    Reply r(raw);
    if (!r.ok()) {
      failed("refused a write");
      continue;
    }
    if (i >= 2 && r.r->type == REDIS_REPLY_INTEGER && r.r->integer == 0)
      log_->warn("room name '{}' is held by another node (reserved while the directory was away)",
                 names[i - 2].substr(names[i - 2].find('\n') + 1));
  }
}

void RoomDirectory::readNodes() {
  Reply members(command(redis_, {"SMEMBERS", kNodes}));
  if (!members.r) return disconnect("stopped answering");
  if (!members.ok() || members.r->type != REDIS_REPLY_ARRAY) return failed("answered the node list wrongly");
  std::vector<std::string> ids;
  for (size_t i = 0; i < members.r->elements; ++i)
    if (members.r->element[i]->type == REDIS_REPLY_STRING) ids.emplace_back(members.r->element[i]->str, members.r->element[i]->len);
  auto snap = std::make_shared<DirectorySnapshot>();
  snap->reachable = true;
  if (!ids.empty()) {
    std::vector<std::string> args{"MGET"};
    for (const auto& id : ids) args.push_back(nodeKey(id));
    Reply values(command(redis_, args));
    if (!values.r) return disconnect("stopped answering");
    // States are matched to ids by position, so both lists must have the same length.
    if (!values.ok() || values.r->type != REDIS_REPLY_ARRAY || values.r->elements != ids.size())
      return failed("answered the node states wrongly");
    std::vector<std::string> gone;
    for (size_t i = 0; i < ids.size(); ++i) {
      const redisReply* v = values.r->element[i];
      if (v->type != REDIS_REPLY_STRING) {
        gone.push_back(ids[i]);  // its state expired: the node died or left
        continue;
      }
      // This follows the expiry test, so this node's own id is dropped from the set too if its
      // state ran out; the next writeState() adds it again.
      if (ids[i] == settings_.nodeId) continue;
      try {
        const Json j = Json::parse(std::string_view(v->str, v->len));
        DirectoryNode n;
        n.id = ids[i];
        n.host = j.at("host").get<std::string>();
        n.port = j.at("port").get<uint16_t>();
        n.peers = j.at("peers").get<uint32_t>();
        n.players = j.at("players").get<uint32_t>();
        for (const auto& r : j.at("rooms")) {
          DirectoryRoom room;
          room.app = r.at("app").get<std::string>();
          room.lobby = r.at("lobby").get<std::string>();
          room.name = r.at("name").get<std::string>();
          room.players = r.at("players").get<uint32_t>();
          room.maxPlayers = r.at("max").get<uint32_t>();
          room.open = r.at("open").get<bool>();
          room.visible = r.at("visible").get<bool>();
          room.createdMs = r.at("created").get<int64_t>();
          room.node = n.id;
          n.rooms.push_back(std::move(room));
        }
        // Added only once every field was read, so a state that fails to parse costs that node its
        // place in the snapshot but leaves no half-read one.
        snap->nodes.push_back(std::move(n));
      } catch (const std::exception& e) {
        log_->warn("directory: node '{}' wrote a state that does not read: {}", ids[i], e.what());
      }
    }
    if (!gone.empty()) {
      std::vector<std::string> srem{"SREM", kNodes};
      srem.insert(srem.end(), gone.begin(), gone.end());
      Reply removed(command(redis_, srem));
    }
  }
  lastGoodRead_ = nowSeconds();
  std::set<std::string> seen;
  for (const auto& n : snap->nodes) {
    seen.insert(n.id);
    if (!known_.count(n.id)) log_->info("directory: node '{}' at {}:{} is in the service", n.id, n.host, n.port);
  }
  for (const auto& id : known_)
    if (!seen.count(id)) log_->warn("directory: node '{}' left the service", id);
  known_ = std::move(seen);
  std::lock_guard lock(mutex_);
  // A new snapshot replaces the old one and never alters it, so readers can go on using the one
  // they hold. The version rises with each good read, even when nothing changed.
  snapshot_ = std::move(snap);
  ++version_;
}

void RoomDirectory::handle(Request& r) {
  const auto started = std::chrono::steady_clock::now();
  bool ok = false;
  bool reachable = true;
  std::string found;
  if (r.kind == Request::Kind::Refresh) {
    // Several waiting refreshes share one read.
  } else if (!connect()) {
    reachable = false;
  } else {
    std::unique_ptr<Reply> reply;
    switch (r.kind) {
      case Request::Kind::Reserve:
        reply = std::make_unique<Reply>(command(redis_, {"SET", r.key, r.node, "NX", "PX", std::to_string(r.ttlMs)}));
        // SET with NX answers with a status when it stored the key and with nil when the key
        // existed.
        ok = reply->ok() && reply->r->type == REDIS_REPLY_STATUS;
        break;
      case Request::Kind::Claim:
        reply = std::make_unique<Reply>(
            command(redis_, {"EVAL", kClaimScript, "1", r.key, r.node, std::to_string(r.ttlMs)}));
        ok = reply->ok() && reply->r->type == REDIS_REPLY_INTEGER && reply->r->integer == 1;
        break;
      case Request::Kind::Release:
        reply = std::make_unique<Reply>(command(redis_, {"EVAL", kReleaseScript, "1", r.key, r.node}));
        break;
      case Request::Kind::Lookup:
        reply = std::make_unique<Reply>(command(redis_, {"GET", r.key}));
        if (reply->ok() && reply->r->type == REDIS_REPLY_STRING) found.assign(reply->r->str, reply->r->len);
        break;
      case Request::Kind::Refresh: break;
    }
    if (!reply->r) {
      reachable = false;
      disconnect("stopped answering");
    } else if (!reply->ok()) {
      failed(reply->r->str);
    }
  }
  if (latency_) latency_->observe(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  std::function<void()> answer;
  switch (r.kind) {
    case Request::Kind::Reserve:
    // `reachable` false means the directory gave no answer, so `ok` then says nothing about
    // whether the name is taken.
    case Request::Kind::Claim: answer = [done = std::move(r.done), ok, reachable] { done(ok, reachable); }; break;
    case Request::Kind::Lookup: answer = [f = std::move(r.found), found] { f(found); }; break;
    case Request::Kind::Refresh: answer = std::move(r.refreshed); break;
    case Request::Kind::Release: return;
  }
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(answer));
}

void RoomDirectory::run() {
  const auto period = std::chrono::milliseconds(settings_.refreshMs);
  const auto writeGap = period / 10;
  auto nextRead = std::chrono::steady_clock::now();
  // Dated one period back so that the first round need not wait to write.
  auto lastWrite = std::chrono::steady_clock::now() - period;
  lastGoodRead_ = nowSeconds();
  std::unique_lock lock(mutex_);
  while (!stop_) {
    // Sleeps until the next read, or less if a state was already waiting to be written; a request
    // or stop_ ends the sleep early.
    wake_.wait_until(lock, std::min(nextRead, stateDirty_ ? lastWrite + writeGap : nextRead),
                     [&] { return stop_ || !requests_.empty(); });
    if (stop_) break;
    std::deque<std::unique_ptr<Request>> batch;
    // Takes the whole queue under the lock, so the slow network work below can run without it and
    // callers are not held up.
    batch.swap(requests_);
    const auto now = std::chrono::steady_clock::now();
    const bool refresh = now >= nextRead || std::any_of(batch.begin(), batch.end(), [](const auto& r) {
                           return r->kind == Request::Kind::Refresh;
                         });
    // With refreshMs 1000 the gap is 100 ms: a changed state waits that long after the last write,
    // unless a refresh is due or asked for.
    const bool write = stateDirty_ && (refresh || now >= lastWrite + writeGap);
    lock.unlock();

    for (auto& r : batch)
      if (r->kind != Request::Kind::Refresh) handle(*r);
    if ((write || refresh) && connect()) {
      // An unchanged state is still written once per period to extend its life and that of the
      // names, so ttlMs has to be longer than refreshMs.
      if (write || now >= lastWrite + period) {
        writeState();
        lastWrite = now;
      }
      // writeState() may have lost the connection, hence the second look at redis_.
      if (refresh && redis_) readNodes();
    }
    if (refresh) nextRead = now + period;
    // Long without an answer: the other nodes' rooms may be gone, so none are listed.
    if (!redis_ && nowSeconds() - lastGoodRead_ > settings_.ttlMs / 1000.0) {
      std::lock_guard inner(mutex_);
      // Replaces the snapshot once per outage, so the version does not climb with every failed
      // round.
      if (snapshot_->reachable || !snapshot_->nodes.empty()) {
        snapshot_ = std::make_shared<DirectorySnapshot>();
        ++version_;
      }
    }
    // Refreshes are answered after the read, so their callbacks find the new snapshot. They are
    // answered even when the read failed.
    for (auto& r : batch)
      if (r->kind == Request::Kind::Refresh) handle(*r);
    lock.lock();
  }
  lock.unlock();
  // A node that stops leaves the directory at once (its names follow with their expiry).
  if (redis_) {
    Reply del(command(redis_, {"DEL", nodeKey(settings_.nodeId)}));
    Reply srem(command(redis_, {"SREM", kNodes, settings_.nodeId}));
    redisFree(redis_);
  }
}

}  // namespace roomserver
