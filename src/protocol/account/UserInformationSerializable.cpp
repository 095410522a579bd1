/*
 * Converts the fetched player record to and from JSON text; reading passes no null mode, so
 * readRecord's default applies.
 */
#include "protocol/account/UserInformationSerializable.h"

#include "protocol/account/JsonFields.h"

namespace account {

std::string UserInformationSerializable::toJson() const { return json::writeRecord(*this); }

UserInformationSerializable UserInformationSerializable::fromJson(std::string_view text) {
  return json::readRecord<UserInformationSerializable>(text, "UserInformationSerializable");
}

}  // namespace account
