/*
 * Answers a form POST with the version message as encrypted JSON, handing the settings load to the
 * db pool and resuming when it ends.
 */
#include "servers/account/VersionEndpoint.h"

#include "servers/account/OnPool.h"
#include "servers/account/ServerSettings.h"

namespace accountserver {

HttpsEndpoint::Handler versionHandler(Storage& storage, const platform::AesCbc& cipher, boost::asio::thread_pool& db,
                                      std::shared_ptr<spdlog::logger> log) {
  // Storage, cipher and pool are held by reference and must outlive the handler; the logger is
  // shared.
  return [&storage, &cipher, &db, log](const HttpsRequest& request) -> boost::asio::awaitable<HttpsReply> {
    if (request.method != "POST") co_return HttpsReply{405, "text/plain", "use POST\n", "POST"};
    if (!parseForm(request.body)) co_return HttpsReply{400, "text/plain", "the body is not a form\n"};
    // Stays empty when the load throws, which becomes a 503 with the detail in the log only.
    std::optional<ServerSettings> settings;
    try {
      settings = co_await onPool(db, [&storage] { return ServerSettings::load(storage); });
    } catch (const std::exception& e) {
      log->error("version answer failed: {}", e.what());
    }
    if (!settings) co_return HttpsReply{503, "text/plain", "try again later\n"};
    co_return HttpsReply{200, "application/octet-stream", cipher.encrypt(settings->toVersionMessage().toJson())};
  };
}

}  // namespace accountserver
