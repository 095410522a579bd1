/*
 * Turns each request into the reply text for the client, and keeps storage, presence and the
 * session in step. A fetch puts the username in play and records its revision in the session; a
 * store is accepted only for that username and is checked against that revision. A store runs
 * whole through setPlayerData or in halves, refuseStore before the write and storeReply after it.
 * endSession gives the name up when the connection ends.
 */
#include "servers/account/AccountService.h"

#include "protocol/account/ServerReply.h"
#include "servers/account/UsernameRules.h"

namespace accountserver {

namespace reply = account::reply;

std::string AccountService::createUser(std::string_view userName) {
  if (!isAcceptableUsername(userName)) {
    // Only the length is logged, as a refused name may hold any bytes.
    log_->info("claim refused: not an acceptable username ({} bytes)", userName.size());
    return std::string(reply::kInvalidName);
  }
  try {
    if (storage_.claimUsername(userName) == ClaimResult::Taken) {
      log_->info("claim of '{}': taken", userName);
      return std::string(reply::kTaken);
    }
    log_->info("username '{}' claimed", userName);
    return std::string(reply::kClaimed);
  } catch (const std::exception& e) {
    databaseError();
    log_->error("claim of '{}' failed: {}", userName, e.what());
    return std::string(reply::kClaimFailed);
  }
}

std::string AccountService::getPlayerData(SessionState& session, std::string_view userName) {
  // A name that could never have been claimed is not looked up at all.
  if (!isAcceptableUsername(userName)) return std::string(reply::kNoSuchPlayer);
  try {
    auto record = storage_.loadPlayer(userName);
    if (!record) {
      log_->info("session {}: no player named '{}'", session.id, userName);
      return std::string(reply::kNoSuchPlayer);
    }
    if (record->banned) {
      // The client shows the ban from the record; a banned player is never in play.
      log_->info("session {}: '{}' is banned", session.id, userName);
      // Only the name this session holds is given up; asking about some other banned player leaves
      // its own name in play.
      if (session.inPlay == userName) {
        presence_.leave(session.inPlay, session.id);
        session.inPlay.clear();
      }
      return record->toSerializable(serverTime()).toJson();
    }
    if (session.inPlay != userName) {
      const std::string name(userName);
      // The new name is taken before the old one is given up: a session playing ann that asks for
      // bob, held elsewhere, is refused and still plays ann.
      if (!presence_.enter(name, session.id)) {
        log_->info("session {}: '{}' is in play on another connection", session.id, userName);
        return std::string(reply::kInPlayElsewhere);
      }
      if (!session.inPlay.empty()) presence_.leave(session.inPlay, session.id);
      session.inPlay = name;
      // Read again now that the name is held, so the revision is the one every later store
      // is measured against.
      record = storage_.loadPlayer(userName);
      if (!record) return std::string(reply::kServerError);
    }
    session.revision = record->revision;
    return record->toSerializable(serverTime()).toJson();
  } catch (const std::exception& e) {
    databaseError();
    log_->error("session {}: fetch of '{}' failed: {}", session.id, userName, e.what());
    return std::string(reply::kServerError);
  }
}

std::optional<std::string> AccountService::getPlayerDataQuickly(SessionState& session, std::string_view userName) {
  // Answers only when the session already holds the name, so presence needs no change; a fetch of
  // any other name goes through getPlayerData.
  if (!storage_.quickReads() || session.inPlay.empty() || session.inPlay != userName) return std::nullopt;
  try {
    const auto record = storage_.loadPlayer(userName);
    if (!record || record->banned) return std::nullopt;  // the full path says so and gives the name up
    session.revision = record->revision;
    return record->toSerializable(serverTime()).toJson();
  } catch (const std::exception&) {
    return std::nullopt;  // the full path reports it
  }
}

std::optional<std::string> AccountService::refuseStore(const SessionState& session,
                                                       const account::UserInformationSentSerializable& record) {
  // Two empty names would compare equal, so a session that fetched nothing is tested for first.
  if (!session.inPlay.empty() && record.userName == session.inPlay) return std::nullopt;
  // The name comes from the client and matched nothing this session holds, so it is logged through
  // loggable().
  log_->warn("session {}: store for '{}' refused: this connection {}", session.id, loggable(record.userName),
             session.inPlay.empty() ? "fetched no player" : "plays '" + session.inPlay + "'");
  return std::string(reply::kRefused);
}

// error holds what the write threw, and outcome counts only when error is null.
std::string AccountService::storeReply(SessionState& session, const account::UserInformationSentSerializable& record,
                                       std::exception_ptr error, const StoreOutcome& outcome) {
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      databaseError();
      log_->error("session {}: store for '{}' failed: {}", session.id, record.userName, e.what());
    }
    return std::string(reply::kServerError);
  }
  switch (outcome.result) {
    case StoreResult::Stored:
      // The next store is measured against the revision this one produced; without this, a
      // client's second store in a row would look stale.
      session.revision = outcome.revision;
      log_->debug("session {}: '{}' stored", session.id, record.userName);
      return std::string(reply::kStored);
    case StoreResult::Stale:
      log_->info("session {}: store for '{}' refused for now: the record changed since it was fetched", session.id,
                 record.userName);
      // session.revision is left alone, so the client must fetch again before its stores can match
      // the record.
      return std::string(reply::kTryAgainLater);
    case StoreResult::Banned:
      log_->info("session {}: store for '{}' refused: banned", session.id, record.userName);
      return std::string(reply::kRefused);
    case StoreResult::NotFound:
      break;
  }
  log_->error("session {}: store for '{}': the player is gone", session.id, record.userName);
  return std::string(reply::kServerError);
}

std::string AccountService::setPlayerData(SessionState& session, const account::UserInformationSentSerializable& record) {
  if (auto refused = refuseStore(session, record)) return *refused;
  StoreOutcome outcome;
  std::exception_ptr error;
  try {
    outcome = storage_.storePlayer(record, session.revision);
  } catch (...) {
    // Kept as an exception_ptr so that this path and a store that completes on its own share
    // storeReply.
    error = std::current_exception();
  }
  return storeReply(session, record, error, outcome);
}

void AccountService::endSession(SessionState& session) {
  if (session.inPlay.empty()) return;
  try {
    presence_.leave(session.inPlay, session.id);
  } catch (const std::exception& e) {
    databaseError();
    log_->error("session {}: '{}' could not leave play: {}", session.id, session.inPlay, e.what());
  }
  // Cleared even when leaving failed, so a second call finds nothing to do.
  session.inPlay.clear();
}

}  // namespace accountserver
