/*
 * Answers form posts whose field `rec` holds either a store receipt or a platform identity proof.
 * The handler passes the text to a shared, constant validator on the database pool, because the
 * storage calls block. The validator picks the path by `reqID`, and on both paths the signature
 * must hold before anything is credited or linked. What has to be remembered between requests,
 * such as credited receipts and used proofs, lives in the storage, not in the validator.
 */
#include "servers/account/ValidationEndpoint.h"

#include <openssl/sha.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/base/Hex.h"
#include "platform/crypto/Base64.h"
#include "platform/crypto/CryptoError.h"
#include "platform/crypto/Signature.h"
#include "protocol/account/JsonFields.h"
#include "protocol/account/ProtocolError.h"
#include "protocol/account/RubyPacks.h"
#include "protocol/account/ServerRequestMessageGameCenter.h"
#include "protocol/account/ServerRequestMessageIAP.h"
#include "protocol/account/ServerResponseMessageGameCenter.h"
#include "protocol/platform/IdentityProof.h"
#include "protocol/platform/StoreReceipt.h"
#include "servers/account/AccountServer.h"
#include "servers/account/OnPool.h"
#include "servers/account/Storage.h"
#include "servers/account/UsernameRules.h"

namespace accountserver {

namespace {
// How far ahead of this server's clock an identity's time stamp may be (s): clocks differ a little.
constexpr double kIdentityClockSkewSeconds = 60;
constexpr size_t kMaxPlayerIdLength = 128;
constexpr const char* kPath = "/";

// Checks only that the setting is there; whether the file holds a usable key shows when readKey
// loads it.
std::filesystem::path requiredFile(const engine::Config& c, const char* key) {
  const auto path = c.path(key);
  if (path.empty())
    throw engine::ConfigError(c.sourceName() + ": setting '" + key +
                              "' is missing (run brakora-setup to add the platform's key pairs)");
  return path;
}

// Gives 64 hex digits whatever the input's length, so a signature of any size becomes a short,
// printable id.
std::string sha256Hex(std::string_view bytes) {
  uint8_t digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  return engine::hexEncode(digest, sizeof digest);
}

double nowSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}
}  // namespace

ValidationOptions ValidationOptions::fromConfig(const engine::Config& c, std::string nodeId) {
  ValidationOptions o;
  const auto port = c.integer("account.receipt_port", o.port);
  // Checked before the cast to 16 bits, which would turn 65536 into 0.
  if (port < 1 || port > 65535)
    throw engine::ConfigError(c.sourceName() + ": setting 'account.receipt_port' must be a port (1-65535)");
  o.port = static_cast<uint16_t>(port);
  o.receiptPublicKey = requiredFile(c, "keys.receipt_public_key");
  o.identityPublicKey = requiredFile(c, "keys.identity_public_key");
  o.bundleId = c.string("account.bundle_id", o.bundleId);
  o.identityWindowSeconds = c.number("account.identity_window", o.identityWindowSeconds);
  // Written as a negated comparison so that NaN is refused too. An infinite window would let no
  // proof expire.
  if (!(o.identityWindowSeconds > 0) || !std::isfinite(o.identityWindowSeconds))
    throw engine::ConfigError(c.sourceName() + ": setting 'account.identity_window' must be a positive number of seconds");
  o.nodeId = std::move(nodeId);
  return o;
}

struct Validator::Keys {
  platform::VerifyingKey store;
  platform::VerifyingKey platform;
};

namespace {
// Rethrows with the key's role in the text, so a failed start tells which of the two keys is at
// fault.
platform::VerifyingKey readKey(const std::filesystem::path& file, const char* what) {
  try {
    return platform::VerifyingKey::fromPemFile(file);
  } catch (const platform::CryptoError& e) {
    throw std::runtime_error(std::string("cannot use the ") + what + ": " + e.what());
  }
}
}  // namespace

// Both keys are read during construction, so a bad key file stops the validator from being built.
// The key paths come from `options_` because the parameter has been moved from by then; `options_`
// must therefore stay declared before `keys_` in the class, as members are initialized in
// declaration order.
Validator::Validator(ValidationOptions options, std::shared_ptr<spdlog::logger> log)
    : options_(std::move(options)),
      log_(std::move(log)),
      keys_(std::make_unique<Keys>(Keys{readKey(options_.receiptPublicKey, "store's receipt key"),
                                        readKey(options_.identityPublicKey, "platform's identity key")})) {}

// Defined here because destroying `keys_` needs the complete type Keys.
Validator::~Validator() = default;

// Reads `reqID` alone first; the chosen path then parses the text again as its own message type. A
// ProtocolError becomes a 400, while other exceptions, such as a StorageError, pass through to the
// handler, which answers 503.
Validator::Answer Validator::answer(Storage& storage, std::string_view rec, const std::string& peer) const {
  uint8_t reqID = 0;
  try {
    account::json::read(account::json::parseObject(rec, "request"), "reqID", reqID);
  } catch (const account::ProtocolError& e) {
    return {400, std::string(e.what()) + "\n"};
  }
  try {
    if (reqID == account::ServerRequesMessage::kReceipt) return {200, receipt(storage, rec, peer)};
    if (reqID == account::ServerRequesMessage::kIdentity) return {200, identity(storage, rec)};
  } catch (const account::ProtocolError& e) {
    return {400, std::string(e.what()) + "\n"};
  }
  return {400, "unknown request " + std::to_string(reqID) + "\n"};
}

// --- receipts ---

std::string Validator::receipt(Storage& storage, std::string_view rec, const std::string& peer) const {
  const auto message = account::ServerRequestMessageIAP::fromJson(rec);
  account::ServerRequestMessageIAP reply;
  reply.username = message.username;
  const std::string who = loggable(message.username);
  // A receipt that can never be credited: the game drops it.
  auto refuse = [&](const std::string& why, const std::string& receiptId = {}) {
    log_->warn("receipt from {} for '{}' refused: {}", peer, who, why);
    // A failed log write must not change the verdict: the game still gets its refusal.
    try {
      storage.logReceipt({nowSeconds(), message.username, receiptId, why, message.receipt, peer, options_.nodeId});
    } catch (const std::exception& e) {
      log_->error("receipt log not written: {}", e.what());
    }
    reply.validated = false;
    reply.error = why;
    return reply.toJson();
  };
  // A receipt that may be credited later: the game keeps it and sends it again.
  auto notNow = [&](const std::string& why) {
    reply.validated = true;
    reply.error = why;
    return reply.toJson();
  };

  // The signature comes first, since the order's fields mean nothing until it holds. A refusal at
  // this step is logged with an empty receipt id, because the id is derived from the order.
  const auto check = protocol::verifyReceipt(message.receipt, keys_->store);
  if (!check.order) return refuse(protocol::receiptErrorText(check.error));
  const protocol::StoreOrder& order = *check.order;
  const std::string id = protocol::receiptId(order);
  if (order.app != options_.bundleId) return refuse("a receipt of another application", id);
  const account::RubyPack* pack = account::rubyPackOfStoreId(order.productId);
  if (!pack) return refuse("no ruby pack is sold as '" + order.productId + "'", id);
  if (!isAcceptableUsername(message.username)) return refuse("no such player", id);

  CreditOutcome outcome;
  try {
    // The amount comes from the pack table by the signed product id, not from a number in the
    // request.
    outcome = storage.creditReceipt(
        {id, message.username, order.productId, pack->rubies, message.receipt, peer, options_.nodeId});
  } catch (const std::exception& e) {
    // After an exception it may be unclear whether the credit was committed. Asking the game to
    // send the receipt again does no harm: a credit that did go through is recorded under its id
    // and comes back as AlreadyCredited.
    log_->error("receipt {} for '{}' not credited: {}", id, who, e.what());
    return notNow("the rubies could not be credited now; try again later");
  }
  switch (outcome.result) {
    case CreditResult::Credited:
      log_->info("receipt {} for '{}': {} rubies credited ({} now)", id, who, pack->rubies, outcome.ruby);
      reply.validated = true;
      reply.amountOfRubies = pack->rubies;
      return reply.toJson();
    case CreditResult::AlreadyCredited:
      log_->info("receipt {} for '{}' came again: credited before", id, who);
      reply.error = "this receipt was credited before";
      return reply.toJson();
    case CreditResult::NoSuchPlayer:
      log_->warn("receipt {} from {}: no player named '{}'", id, peer, who);
      reply.error = "no such player";
      return reply.toJson();
    // Answered as "not now" so that the game keeps the receipt, which can still be credited once
    // the ban is lifted.
    case CreditResult::Banned:
      log_->info("receipt {} for '{}' kept back: the player is banned", id, who);
      return notNow("the player is banned");
    case CreditResult::TooManyRubies:
      log_->warn("receipt {} for '{}' kept back: the ruby total would overflow", id, who);
      return notNow("the ruby total cannot take more");
  }
  // Each case above returns, so this is reached only by a result the switch does not name; the
  // game then keeps its receipt.
  return notNow("the rubies could not be credited now; try again later");
}

// --- platform identities ---

std::string Validator::identity(Storage& storage, std::string_view rec) const {
  const auto message = account::ServerRequestMessageGameCenter::fromJson(rec);
  account::ServerResponseMessageGameCenter reply;
  // Used for log lines only; the checks and the storage work with the id as it was sent.
  const std::string player = message.playerId.size() <= kMaxPlayerIdLength ? message.playerId : "(too long)";
  auto refuse = [&](const char* why) {
    log_->warn("platform identity '{}' refused: {}", player, why);
    reply.isValidGameCenterPlayer = false;
    return reply.toJson();
  };
  if (message.playerId.empty() || message.playerId.size() > kMaxPlayerIdLength) return refuse("no usable player id");
  if (message.bundleId != options_.bundleId) return refuse("an identity for another application");
  const double now = nowSeconds();
  // The stamp is in milliseconds: 1700000000500 becomes 1700000000.5 s.
  const double stamped = static_cast<double>(message.timeStamp) / 1000;
  // Never more than the window itself: a 30 s window allows 30 s ahead, a 300 s window allows 60
  // s. It also lengthens the memory for used proofs: with 300 s, a proof stamped 60 s ahead passes
  // the time check for another 360 s, so it must be remembered that long.
  const double ahead = std::min(kIdentityClockSkewSeconds, options_.identityWindowSeconds);
  if (stamped < now - options_.identityWindowSeconds) return refuse("expired");
  if (stamped > now + ahead) return refuse("its time stamp lies ahead of ours");
  std::string signature, salt;
  try {
    signature = platform::base64Decode(message.signature);
    salt = platform::base64Decode(message.salt);
  } catch (const platform::CryptoError&) {
    return refuse("the signature or the salt is not Base64");
  }
  if (!protocol::verifyIdentity({message.playerId, message.bundleId, message.timeStamp, salt}, signature,
                                keys_->platform))
    return refuse("the platform's signature does not hold");
  // Kept as long as the proof could pass the time check above.
  if (!storage.rememberIdentityProof(sha256Hex(signature), message.playerId,
                                     now - options_.identityWindowSeconds - ahead))
    return refuse("the same proof came before");

  reply.isValidGameCenterPlayer = true;
  reply.playerUsername = storage.identityUsername(message.playerId);
  // An existing link wins over the name the client sends; the local name counts only while the id
  // has none. linkIdentity may still answer with an empty name, for instance when that player is
  // linked to another id, hence the second check.
  if (reply.playerUsername.empty() && message.hasAlocalUserName && isAcceptableUsername(message.localUsername)) {
    reply.playerUsername = storage.linkIdentity(message.playerId, message.localUsername);
    if (!reply.playerUsername.empty())
      log_->info("platform identity '{}' linked to '{}'", player, reply.playerUsername);
  }
  reply.createAnewUser = reply.playerUsername.empty();
  log_->info("platform identity '{}' proven{}", player,
             reply.createAnewUser ? "; no username is linked to it" : " for '" + reply.playerUsername + "'");
  return reply.toJson();
}

// --- the endpoint ---

void addValidationEndpoint(AccountServer& server, const ValidationOptions& options, std::shared_ptr<spdlog::logger> log) {
  // One validator serves all requests, so the keys are read once, when the endpoint is added.
  auto validator = std::make_shared<const Validator>(options, log);
  // The captures live in the handler object and not in the coroutine's frame, so the handler must
  // outlive the replies under way. `server` is held by reference and must outlive them as well.
  HttpsEndpoint::Handler handler = [&server, validator, log](const HttpsRequest& request) -> boost::asio::awaitable<HttpsReply> {
    if (request.method != "POST") co_return HttpsReply{405, "text/plain", "use POST\n", "POST"};
    const auto form = parseForm(request.body);
    if (!form) co_return HttpsReply{400, "text/plain", "the body is not a form\n"};
    const auto rec = form->find("rec");
    if (rec == form->end()) co_return HttpsReply{400, "text/plain", "the form has no field rec\n"};
    // Stays empty when the work on the pool throws, which turns into the 503 below and lets the
    // client try again.
    std::optional<Validator::Answer> answer;
    try {
      // Only references go to the database thread: what they name lives in this frame until the
      // answer is back.
      const Validator& v = *validator;
      const std::string& text = rec->second;
      answer = co_await onPool(server.dbPool(), [&server, &v, &text, &request] {
        return v.answer(server.storage(), text, request.peer);
      });
    } catch (const std::exception& e) {
      log->error("validation request from {} failed: {}", request.peer, e.what());
    }
    if (!answer) co_return HttpsReply{503, "text/plain", "try again later\n"};
    // A refused receipt or identity is still a 200, with the verdict inside the JSON; other
    // statuses mean that the request itself could not be handled and carry plain text.
    if (answer->status != 200) co_return HttpsReply{answer->status, "text/plain", answer->body};
    co_return HttpsReply{200, "application/json", answer->body};
  };
  server.addEndpoint(options.port, {{kPath, std::move(handler)}});
}

}  // namespace accountserver
