#include "account/ServerResponseMessageGameCenter.h"

#include "account/protocol/JsonFields.h"

namespace account {

ServerResponseMessageGameCenter ServerResponseMessageGameCenter::fromJson(std::string_view text) {
  return json::readRecord<ServerResponseMessageGameCenter>(text, "ServerResponseMessageGameCenter");
}

}  // namespace account
