/*
 * Builds the response from JSON text with the shared record reader, passing the type's name along.
 */
#include "account/ServerResponseMessageGameCenter.h"

#include "protocol/account/JsonFields.h"

namespace account {

ServerResponseMessageGameCenter ServerResponseMessageGameCenter::fromJson(std::string_view text) {
  return json::readRecord<ServerResponseMessageGameCenter>(text, "ServerResponseMessageGameCenter");
}

}  // namespace account
