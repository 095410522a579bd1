#pragma once
// One stored account, as the server keeps it: the fields the list of PlayerRecordFields.h marks
// Stored (under their server names), and the record's revision.
#include <cstdint>
#include <string>

#include "protocol/account/PlayerRecordFields.h"
#include "protocol/account/UserInformationSerializable.h"

namespace accountserver {

struct PlayerRecord {
  std::string userName;
  int32_t coin = 0;
  int32_t ruby = 0;
  int32_t rep = 0;
  int32_t driftMax = 0;
  int32_t dailyRepsGiveAway = 0;
  double lastTimeKicked = 0;  ///< server time of the last paid kick (s since 1970)
  bool banned = false;
  std::string equipedProducts;
  std::string boughtProducts;
  int64_t revision = 0;  ///< raised by every write of the record's values

  // The record as the client receives it, stamped with the server time `now` (s since 1970).
  account::UserInformationSerializable toSerializable(double now) const {
    account::UserInformationSerializable s;
    s.timeStamp = now;
    account::copyFromServerNames<account::Fetched | account::Stored>(s, *this);
    return s;
  }
};

}  // namespace accountserver
