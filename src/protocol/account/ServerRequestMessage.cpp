/*
 * Converts a socket request to and from JSON text; reading explicitly asks for null fields to be
 * refused.
 */
#include "protocol/account/ServerRequestMessage.h"

#include "protocol/account/JsonFields.h"

namespace account {

std::string ServerRequestMessage::toJson() const { return json::writeRecord(*this); }

ServerRequestMessage ServerRequestMessage::fromJson(std::string_view text) {
  return json::readRecord<ServerRequestMessage>(text, "ServerRequestMessage", json::Nulls::Refused);
}

}  // namespace account
