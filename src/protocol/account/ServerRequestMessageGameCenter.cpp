/*
 * Converts the identity request to and from JSON text; reading passes no null mode, so the default
 * of readRecord applies.
 */
#include "protocol/account/ServerRequestMessageGameCenter.h"

#include "protocol/account/JsonFields.h"

namespace account {

std::string ServerRequestMessageGameCenter::toJson() const { return json::writeRecord(*this); }

ServerRequestMessageGameCenter ServerRequestMessageGameCenter::fromJson(std::string_view text) {
  return json::readRecord<ServerRequestMessageGameCenter>(text, "ServerRequestMessageGameCenter");
}

}  // namespace account
