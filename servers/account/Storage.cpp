/*
 * Chooses the storage by the prefix of the database address, and holds the interface's default
 * asynchronous store, the currency names and the clock.
 */
#include "servers/account/Storage.h"

#include <chrono>

#include "servers/account/PostgresStorage.h"
#include "servers/account/SqliteStorage.h"

namespace accountserver {

std::unique_ptr<Storage> openStorage(const std::string& url, const StorageOptions& options) {
  if (url.starts_with("sqlite:")) {
    // The prefix is seven characters long, so "sqlite:data/a.db" leaves the path "data/a.db".
    const std::string path = url.substr(7);
    if (path.empty()) throw StorageError("sqlite: needs a file path (sqlite:PATH)");
    return std::make_unique<SqliteStorage>(path, options);
  }
  if (url.starts_with("postgresql://") || url.starts_with("postgres://"))
    return std::make_unique<PostgresStorage>(url, options);
  throw StorageError("unknown database address (use sqlite:PATH or postgresql://...)");
}

void Storage::storePlayerAsync(const account::UserInformationSentSerializable&, int64_t, StoreDone) {
  // A storage that answers storesAsync() with true must override this.
  throw std::logic_error("this storage has no asynchronous stores");
}

const char* currencyName(Currency currency) { return currency == Currency::Coins ? "coins" : "rubies"; }

double serverTime() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace accountserver
