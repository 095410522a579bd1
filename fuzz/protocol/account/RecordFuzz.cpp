// The JSON records and version numbers as read from outside. A text that reads as a record must
// write back to a text that reads as the same record; everything else may only be refused with
// a ProtocolError.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "protocol/account/ProtocolError.h"
#include "protocol/account/ServerRequestMessage.h"
#include "protocol/account/ServerRequestMessageGameCenter.h"
#include "protocol/account/ServerRequestMessageIAP.h"
#include "protocol/account/ServerResponseMessageVersion.h"
#include "protocol/account/UserInformationSentSerializable.h"
#include "protocol/account/UserInformationSerializable.h"
#include "protocol/account/VersionNumber.h"

namespace {
template <class Record>
void roundTrip(std::string_view text) {
  try {
    const Record r = Record::fromJson(text);
    if (!(Record::fromJson(r.toJson()) == r)) __builtin_trap();
  } catch (const account::ProtocolError&) {
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  roundTrip<account::ServerRequestMessage>(text);
  roundTrip<account::UserInformationSerializable>(text);
  roundTrip<account::UserInformationSentSerializable>(text);
  roundTrip<account::ServerResponseMessageVersion>(text);
  roundTrip<account::ServerRequestMessageIAP>(text);
  roundTrip<account::ServerRequestMessageGameCenter>(text);
  if (const auto v = account::VersionNumber::parse(text)) {
    if (account::VersionNumber::parse(v->toString()) != v) __builtin_trap();
  }
  return 0;
}
