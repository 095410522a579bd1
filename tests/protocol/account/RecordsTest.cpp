// The JSON records of the game socket and the version answer: field order, exact doubles, the
// defaults of absent fields, and clear errors for texts that are not the record.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "protocol/account/ProtocolError.h"
#include "protocol/account/ServerRequestMessage.h"
#include "protocol/account/ServerResponseMessageVersion.h"
#include "protocol/account/UserInformationSentSerializable.h"
#include "protocol/account/UserInformationSerializable.h"

namespace {

using account::ProtocolError;
using account::ServerRequestMessage;
using account::ServerResponseMessageVersion;
using account::UserInformationSentSerializable;
using account::UserInformationSerializable;

// Leaves isUserBanned unset, so the expected JSON also shows that a field at its default is still
// written.
UserInformationSentSerializable sampleSent() {
  UserInformationSentSerializable s;
  s.userName = "Zelvan12";
  s.coin = 150;
  s.ruby = 3;
  // A quarter is exact in binary, so the expected text can hold the short form 1700000000.25.
  s.lastTimeKicked = 1700000000.25;
  s.rep = 7;
  s.driftMax = 4200;
  s.equipedProducts = "3-6-2-1,3-1-2-1";
  s.boughtProducts = "3-6-2-1";
  return s;
}

TEST(RecordsTest, FieldsAreWrittenInDeclarationOrder) {
  // Comparing the whole text pins the order, the spacing and the number format at once; a field
  // that is moved or added in the record breaks it.
  EXPECT_EQ(sampleSent().toJson(),
            R"({"userName":"Zelvan12","coin":150,"ruby":3,"lastTimeKicked":1700000000.25,"isUserBanned":false,)"
            R"("rep":7,"driftMax":4200,"equipedProducts":"3-6-2-1,3-1-2-1","boughtProducts":"3-6-2-1"})");

  // Only some fields are set here. The others must still appear with their defaults, and a double
  // of zero is written as 0.0 while an integer zero is written as 0.
  UserInformationSerializable r;
  r.timeStamp = 1700000123.5;
  r.userName = "Zelvan12";
  r.coin = -1;
  r.isUserBanned = true;
  r.dailyRepsGiveAway = 2;
  EXPECT_EQ(r.toJson(),
            R"({"timeStamp":1700000123.5,"userName":"Zelvan12","coin":-1,"ruby":0,"lastTimeKicked":0.0,)"
            R"("isUserBanned":true,"rep":0,"driftMax":0,"dailyRepsGiveAway":2,"equipedProducts":"",)"
            R"("boughtProducts":""})");

  // Pins the defaults themselves: kickStatus starts as true and the room size as 15, so a zeroed
  // record would not match.
  EXPECT_EQ(ServerResponseMessageVersion{}.toJson(),
            R"({"appVersionAndroid":"","appVersioniOS":"","maintenance":false,"kickStatus":true,)"
            R"("maxNumOfPlayerInRoom":15})");
  EXPECT_EQ((ServerRequestMessage{1, "Zelvan12"}.toJson()), R"({"reqID":1,"msg":"Zelvan12"})");
}

TEST(RecordsTest, ASyncSetCarriesTheRecordAsAnEscapedText) {
  // The record is JSON inside a JSON string, so its quotes are escaped on the wire and fromJson
  // has to run twice: once for the message, then once for its msg.
  const ServerRequestMessage set{ServerRequestMessage::kSetPlayerData, sampleSent().toJson()};
  const std::string wire = set.toJson();
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // check.
  EXPECT_EQ(wire.rfind(R"({"reqID":0,"msg":"{\"userName\":\"Zelvan12\",)", 0), 0u) << wire;
  const auto back = ServerRequestMessage::fromJson(wire);
  EXPECT_EQ(back.reqID, 0);
  EXPECT_EQ(UserInformationSentSerializable::fromJson(back.msg), sampleSent());
}

TEST(RecordsTest, DoublesReadBackAsTheSameNumber) {
  // Chosen to need many digits or to sit at the edges of the range: 5e-324 is the smallest
  // positive double and max() the largest.
  const double values[] = {0.1, 1.0 / 3, 1700000000.123456789, 1e-300, 5e-324, 123456789012345678.0,
                           std::numeric_limits<double>::max(), -2.5};
  for (double v : values) {
    UserInformationSerializable r;
    r.timeStamp = v;
    // The neighbouring double towards zero differs from v in the last place, so a writer that
    // rounds to too few digits would merge the two. For 5e-324 the neighbour is 0.
    r.lastTimeKicked = std::nextafter(v, 0.0);
    const auto back = UserInformationSerializable::fromJson(r.toJson());
    // Comparing bits leaves no tolerance and also tells 0.0 from -0.0, which == does not.
    EXPECT_EQ(std::bit_cast<uint64_t>(back.timeStamp), std::bit_cast<uint64_t>(v)) << r.toJson();
    EXPECT_EQ(std::bit_cast<uint64_t>(back.lastTimeKicked), std::bit_cast<uint64_t>(r.lastTimeKicked));
  }
}

TEST(RecordsTest, AbsentAndNullFieldsOfWhatTheServerSendsKeepTheirDefaultsAndUnknownOnesAreIgnored) {
  // kickStatus and maxNumOfPlayerInRoom are absent here and have defaults other than zero, so this
  // shows that the record's own defaults survive.
  const auto v = ServerResponseMessageVersion::fromJson(
      R"({"appVersionAndroid":"4.2","appVersioniOS":"4.1","maintenance":true})");
  EXPECT_EQ(v.appVersionAndroid, "4.2");
  EXPECT_TRUE(v.maintenance);
  EXPECT_TRUE(v.kickStatus);
  EXPECT_EQ(v.maxNumOfPlayerInRoom, 15);

  // Whitespace around the object is accepted, a null coin stays 0, and 4.0 counts as the integer 4
  // because it has no fraction.
  const auto r = UserInformationSerializable::fromJson(
      "  \n{\"userName\":\"A1\",\"coin\":null,\"ruby\":4.0,\"somethingNew\":[1,{\"x\":2}]}\r\n");
  EXPECT_EQ(r.userName, "A1");
  EXPECT_EQ(r.coin, 0);
  EXPECT_EQ(r.ruby, 4);
  EXPECT_EQ(r.timeStamp, 0);
  // A sent record may lack every field; only a null or a wrong type in a field that is present is
  // refused.
  EXPECT_EQ(UserInformationSentSerializable::fromJson("{}"), UserInformationSentSerializable{});
}

TEST(RecordsTest, TextsThatAreNotTheRecordAreRefusedWithTheFieldNamed) {
  // Each text must fail with a message that contains the given words. 2147483648 and -2147483649
  // lie one step outside the 32-bit range, so they show that a number is refused rather than
  // wrapped.
  struct Case {
    const char* text;
    const char* mentions;
  } cases[] = {
      {"", "not JSON"},
      {"{", "not JSON"},
      {"{} x", "not JSON"},
      {"[1,2]", "not a JSON object"},
      {"\"Zelvan12\"", "not a JSON object"},
      {R"({"userName":"A","coin":"12"})", "'coin'"},
      {R"({"userName":"A","coin":1.5})", "'coin'"},
      {R"({"userName":"A","coin":2147483648})", "'coin'"},
      {R"({"userName":"A","ruby":-2147483649})", "'ruby'"},
      {R"({"userName":5})", "'userName'"},
      {R"({"isUserBanned":1})", "'isUserBanned'"},
      {R"({"lastTimeKicked":"soon"})", "'lastTimeKicked'"},
      {"{\"userName\":\"\xff\"}", "not JSON"},  // not UTF-8
      // What a client sends to be stored: null is a wrong type there, not a 0 that gets stored.
      {R"({"userName":"A","coin":null})", "'coin'"},
      {R"({"userName":"A","lastTimeKicked":null})", "'lastTimeKicked'"},
      {R"({"userName":null})", "'userName'"},
  };
  for (const auto& c : cases) {
    try {
      UserInformationSentSerializable::fromJson(c.text);
      // Reached only when nothing was thrown; without it an accepted text would pass unnoticed.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ProtocolError& e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << c.text << " -> " << e.what();
    }
  }
  // The reqID must fit one unsigned byte, so 256 and -1 are refused instead of wrapping to 0 and
  // 255. Since 0 is kSetPlayerData, a wrapped 256 would turn into a request to store data.
  for (const char* bad : {R"({"reqID":256,"msg":""})", R"({"reqID":-1,"msg":""})", R"({"reqID":1,"msg":7})",
                          R"({"reqID":null,"msg":"{}"})"})
    EXPECT_THROW(ServerRequestMessage::fromJson(bad), ProtocolError) << bad;
}

}  // namespace
