// A view's state stream: values read back in the order written, within the size a car's tick
// may take, and a stream that runs short fails instead of inventing values.
#include <gtest/gtest.h>

#include <limits>

#include "protocol/realtime/Messages.h"
#include "protocol/realtime/StateStream.h"

using namespace realtime::protocol;

namespace {

// The state a car's owner sends each tick: the controller's ten values, then the fuel tank's.
struct CarState {
  glm::vec3 position{2791.25f, 2.07f, 1398.5f};
  glm::quat rotation{0.92f, 0.01f, 0.38f, -0.02f};
  float rearLeftSidewaysSlip = 0.41f;
  float frontLeftForwardSlip = -0.12f;
  int32_t currentSpeed = 142;
  float frontRightSteer = -18.5f;
  float frontLeftSteer = -17.9f;
  bool isBrakeOn = false;
  bool isReverseOn = false;
  bool startFlashing = true;
  float gasTank = 612.4f;

  void serialize(StateStream& s) {
    s.serialize(position), s.serialize(rotation), s.serialize(rearLeftSidewaysSlip);
    s.serialize(frontLeftForwardSlip), s.serialize(currentSpeed), s.serialize(frontRightSteer);
    s.serialize(frontLeftSteer), s.serialize(isBrakeOn), s.serialize(isReverseOn), s.serialize(startFlashing);
    s.serialize(gasTank);
  }
  bool operator==(const CarState&) const = default;
};

TEST(StateStreamTest, TheReaderGetsTheValuesInTheOrderTheOwnerWroteThem) {
  std::vector<uint8_t> bytes;
  CarState sent;
  {
    auto w = StateStream::writing(bytes);
    EXPECT_TRUE(w.isWriting());
    sent.serialize(w);
  }
  CarState got{.position = {}, .rotation = {}, .rearLeftSidewaysSlip = 0, .frontLeftForwardSlip = 0,
               .currentSpeed = 0, .frontRightSteer = 0, .frontLeftSteer = 0, .startFlashing = false, .gasTank = 0};
  auto r = StateStream::reading(bytes);
  got.serialize(r);
  EXPECT_TRUE(r.atEnd());
  EXPECT_EQ(got, sent);

  std::vector<uint8_t> more;
  auto w = StateStream::writing(more);
  w.writeInt(-1), w.writeByte(4), w.writeString("سيارة"), w.writeInt(INT32_MIN);
  auto r2 = StateStream::reading(more);
  EXPECT_EQ(r2.readInt(), -1);
  EXPECT_EQ(r2.readByte(), 4);
  EXPECT_EQ(r2.readString(), "سيارة");
  EXPECT_EQ(r2.readInt(), INT32_MIN);
}

TEST(StateStreamTest, ACarTickTakesUnder64BytesOfPayload) {
  std::vector<uint8_t> bytes;
  auto w = StateStream::writing(bytes);
  CarState car;
  car.serialize(w);
  // The car's entry in a tick packet: its view id, the length and the values.
  const size_t entry = streamEntrySize(7001, bytes.size());
  EXPECT_LT(entry, 64u) << bytes.size() << " bytes of values";
  // At the top speed the same.
  car.currentSpeed = 400;
  bytes.clear();
  auto w2 = StateStream::writing(bytes);
  car.serialize(w2);
  EXPECT_LT(streamEntrySize(7001, bytes.size()), 64u);
}

TEST(StateStreamTest, AStreamThatRunsShortOrHoldsOtherTypesFails) {
  std::vector<uint8_t> bytes;
  auto w = StateStream::writing(bytes);
  w.writeFloat(1.5f);
  w.writeByte(7);
  auto r = StateStream::reading(bytes);
  EXPECT_FLOAT_EQ(r.readFloat(), 1.5f);
  EXPECT_THROW(r.readBool(), ProtocolError) << "7 is not a flag";
  auto r2 = StateStream::reading(bytes);
  r2.readFloat(), r2.readByte();
  EXPECT_THROW(r2.readVector3(), ProtocolError) << "nothing left";

  std::vector<uint8_t> bad;
  auto w3 = StateStream::writing(bad);
  EXPECT_THROW(w3.writeFloat(std::numeric_limits<float>::infinity()), ProtocolError);
  EXPECT_THROW(w3.writeString(std::string(2000, 'a')), ProtocolError);
  EXPECT_THROW(w3.readInt(), std::logic_error) << "a writing stream is not read";
}

}  // namespace
