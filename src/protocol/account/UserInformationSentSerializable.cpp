/*
 * Converts the record a client sends for storing to and from JSON text; unlike the fetched
 * record's reader, this one asks for nulls to be refused.
 */
#include "protocol/account/UserInformationSentSerializable.h"

#include "protocol/account/JsonFields.h"

namespace account {

std::string UserInformationSentSerializable::toJson() const { return json::writeRecord(*this); }

UserInformationSentSerializable UserInformationSentSerializable::fromJson(std::string_view text) {
  return json::readRecord<UserInformationSentSerializable>(text, "UserInformationSentSerializable",
                                                            json::Nulls::Refused);
}

}  // namespace account
