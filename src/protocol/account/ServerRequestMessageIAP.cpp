/*
 * Serves both directions of the receipt exchange, since the game's message and the server's answer
 * share this one record.
 */
#include "protocol/account/ServerRequestMessageIAP.h"

#include "protocol/account/JsonFields.h"

namespace account {

std::string ServerRequestMessageIAP::toJson() const { return json::writeRecord(*this); }

ServerRequestMessageIAP ServerRequestMessageIAP::fromJson(std::string_view text) {
  return json::readRecord<ServerRequestMessageIAP>(text, "ServerRequestMessageIAP");
}

}  // namespace account
