#pragma once
// The time limit of an HTTPS request of the account link (the version check, the identity
// validation): after `seconds` of game time the request is aborted (an error there is logged)
// and `timedOut` runs. Started beside the request and stopped when its answer comes.
#include <functional>
#include <memory>

#include "engine/core/Routine.h"

namespace engine {
class WebRequest;
}
namespace spdlog {
class logger;
}

namespace account {

struct WebRequestTimeOut {
  static engine::Routine after(std::shared_ptr<engine::WebRequest> request, float seconds, spdlog::logger& log,
                               std::function<void()> timedOut);
};

}  // namespace account
