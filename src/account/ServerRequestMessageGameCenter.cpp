#include "account/ServerRequestMessageGameCenter.h"

#include "account/protocol/JsonFields.h"

namespace account {

std::string ServerRequestMessageGameCenter::toJson() const { return json::writeRecord(*this); }

}  // namespace account
