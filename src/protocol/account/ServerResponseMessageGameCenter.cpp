/*
 * Converts the identity answer to and from JSON text, with the null handling that readRecord
 * applies by default.
 */
#include "protocol/account/ServerResponseMessageGameCenter.h"

#include "protocol/account/JsonFields.h"

namespace account {

std::string ServerResponseMessageGameCenter::toJson() const { return json::writeRecord(*this); }

ServerResponseMessageGameCenter ServerResponseMessageGameCenter::fromJson(std::string_view text) {
  return json::readRecord<ServerResponseMessageGameCenter>(text, "ServerResponseMessageGameCenter");
}

}  // namespace account
