/*
 * Waits, aborts the request and reports the time-out; the shared pointer keeps the request alive
 * meanwhile, but the logger is held by reference and must outlive the routine.
 */
#include "account/WebRequestTimeOut.h"

#include <spdlog/spdlog.h>

#include "engine/web/WebClient.h"

namespace account {

engine::Routine WebRequestTimeOut::after(std::shared_ptr<engine::WebRequest> request, float seconds, spdlog::logger& log,
                                         std::function<void()> timedOut) {
  co_await engine::Wait::seconds(seconds);
  // A failing abort is caught so that timedOut still runs and the caller is not left waiting.
  try {
    request->abort();
  } catch (const std::exception& e) {
    log.error("Aborting the request to {} failed: {}", request->url(), e.what());
  }
  log.warn("{} did not answer within {} s", request->url(), seconds);
  timedOut();
}

}  // namespace account
