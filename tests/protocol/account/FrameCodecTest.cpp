/*
 * Checks that the codec turns a text into AES-CBC ciphertext followed by the <EOF> marker, and
 * back again. Encoding adds the marker but decoding takes the body without it, so the tests cut it
 * off by hand or let the frame reader do so.
 */
#include "protocol/account/FrameCodec.h"

#include <gtest/gtest.h>

#include "platform/crypto/CryptoError.h"

namespace {

class FrameCodecTest : public ::testing::Test {
 protected:
  account::FrameCodec codec{platform::AesCbc(std::vector<uint8_t>(32, 0x42), std::vector<uint8_t>(16, 0x24))};
};

TEST_F(FrameCodecTest, AFrameIsTheCiphertextAndTheEndMarker) {
  // Padding fills up to the next whole 16-byte block and the marker adds 5: 15 bytes give 16 + 5 =
  // 21, while 16 bytes need a further block, 32 + 5 = 37.
  struct Case {
    size_t text, frame;
  } cases[] = {{0, 21}, {15, 21}, {16, 37}, {200, 213}};
  for (const auto& c : cases) {
    const std::string text(c.text, 'q');
    const std::string frame = codec.encode(text);
    ASSERT_EQ(frame.size(), c.frame) << c.text;
    EXPECT_EQ(frame.substr(frame.size() - 5), "<EOF>");
    EXPECT_EQ(codec.decode(std::string_view(frame).substr(0, frame.size() - 5)), text);
  }
}

TEST_F(FrameCodecTest, ReaderAndCodecTogetherReadAFrameSentInPieces) {
  const std::string text = R"({"reqID":1,"msg":"Zelvan12"})";
  const std::string stream = codec.encode(text) + std::string(account::FrameCodec::kHeartBeatPacket);
  account::FrameReader reader;
  for (char c : stream) reader.append(std::string_view(&c, 1));
  auto frame = reader.next();
  ASSERT_TRUE(frame);
  EXPECT_EQ(codec.decode(frame->body), text);
  auto beat = reader.next();
  ASSERT_TRUE(beat);
  EXPECT_EQ(beat->kind, account::Frame::Kind::HeartBeat);
}

TEST_F(FrameCodecTest, ABodyThatIsNotOurCiphertextIsAClearError) {
  // Only the key differs from the fixture's codec. Its 16-byte block has a valid length, so the
  // length alone cannot give it away.
  account::FrameCodec other{platform::AesCbc(std::vector<uint8_t>(32, 0x01), std::vector<uint8_t>(16, 0x24))};
  for (const std::string& body : {std::string(), std::string("hello"), std::string(16, 'x'),
                                  other.encode("{}").substr(0, 16)})
    EXPECT_THROW(codec.decode(body), platform::CryptoError);
}

}  // namespace
