/*
 * Serialises the request to JSON text through the shared record writer.
 */
#include "account/ServerRequestMessageGameCenter.h"

#include "protocol/account/JsonFields.h"

namespace account {

std::string ServerRequestMessageGameCenter::toJson() const { return json::writeRecord(*this); }

}  // namespace account
