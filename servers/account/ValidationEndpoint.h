#pragma once
// The validation endpoint of brakora-account: HTTPS on account.receipt_port, POST /, one form
// field "rec" holding a JSON request whose reqID says what it is.
//  - A purchase receipt (ServerRequestMessageIAP, reqID 0). The receipt must be the store's own
//    (its signature holds under keys.receipt_public_key), for this application and for a ruby
//    pack; then the pack's rubies are credited to the named player once per receipt, whichever
//    connection or server node brings it. The answer is the same message: "validated" true with
//    an empty "error" and the rubies credited; "validated" false with the reason for a receipt
//    that will never be credited (forged, altered, foreign, credited before); "validated" true
//    with an "error" for one that may be credited later (the player is banned, the database is
//    away), which the game keeps and sends again. Every receipt seen is logged with its outcome.
//  - A platform identity (ServerRequestMessageGameCenter, reqID 2). The platform's signature must
//    hold under keys.identity_public_key, for this application, with a time stamp within
//    account.identity_window of now, and the same proof must not have come before. The answer
//    (ServerResponseMessageGameCenter) names the username linked to the identity; an identity
//    not linked yet is linked to the username the device holds, when that player exists and has
//    no identity of its own, and is otherwise answered with createAnewUser.
// Requests that are not forms, lack "rec" or are not one of the two are answered 400.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <spdlog/logger.h>

#include "engine/base/Config.h"

namespace accountserver {

class AccountServer;
class Storage;

struct ValidationOptions {
  uint16_t port = 9000;                     ///< account.receipt_port
  std::filesystem::path receiptPublicKey;   ///< keys.receipt_public_key: the store's public key (PEM)
  std::filesystem::path identityPublicKey;  ///< keys.identity_public_key: the platform's public key (PEM)
  std::string bundleId = "com.brakora.game";  ///< account.bundle_id: the application receipts and identities name
  double identityWindowSeconds = 300;       ///< account.identity_window: how old an identity proof may be (s)
  std::string nodeId;                       ///< this server node, as the receipt log names it

  // Throws engine::ConfigError naming the setting that is wrong or missing.
  static ValidationOptions fromConfig(const engine::Config& config, std::string nodeId);
};

// The answers apart from HTTPS. Every call blocks on the database; run it on a database thread.
class Validator {
 public:
  // Reads both public keys; throws std::runtime_error naming the file that does not read.
  Validator(ValidationOptions options, std::shared_ptr<spdlog::logger> log);
  ~Validator();

  struct Answer {
    unsigned status = 200;  ///< 400: not a request of ours
    std::string body;       ///< JSON (200) or a plain reason (400)
  };
  Answer answer(Storage& storage, std::string_view rec, const std::string& peer) const;

 private:
  struct Keys;
  std::string receipt(Storage& storage, std::string_view rec, const std::string& peer) const;
  std::string identity(Storage& storage, std::string_view rec) const;
  ValidationOptions options_;
  std::shared_ptr<spdlog::logger> log_;
  std::unique_ptr<Keys> keys_;
};

// Adds the endpoint to `server` before it starts (the keys are read now, so a missing key stops
// the start with a clear message).
void addValidationEndpoint(AccountServer& server, const ValidationOptions& options, std::shared_ptr<spdlog::logger> log);

}  // namespace accountserver
