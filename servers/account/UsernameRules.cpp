/*
 * Replaces an unacceptable name by its byte count before it is logged.
 */
#include "servers/account/UsernameRules.h"

namespace accountserver {

std::string loggable(std::string_view name) {
  if (isAcceptableUsername(name)) return std::string(name);
  return "(" + std::to_string(name.size()) + " bytes that are no username)";
}

}  // namespace accountserver
