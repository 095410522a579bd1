/*
 * Converts the version answer between struct and plain JSON text; encryption for the wire is not
 * done by these two functions.
 */
#include "protocol/account/ServerResponseMessageVersion.h"

#include "protocol/account/JsonFields.h"

namespace account {

std::string ServerResponseMessageVersion::toJson() const { return json::writeRecord(*this); }

ServerResponseMessageVersion ServerResponseMessageVersion::fromJson(std::string_view text) {
  return json::readRecord<ServerResponseMessageVersion>(text, "ServerResponseMessageVersion");
}

}  // namespace account
