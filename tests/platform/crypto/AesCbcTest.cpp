#include "platform/crypto/AesCbc.h"

#include <gtest/gtest.h>

#include "engine/base/Hex.h"
#include "platform/crypto/CryptoError.h"

namespace {

std::vector<uint8_t> hex(const char* text) { return *engine::hexDecode(text); }
std::string bytes(const char* text) {
  auto v = hex(text);
  return std::string(v.begin(), v.end());
}

// The key and IV of the published AES-256-CBC example vectors.
class AesCbcTest : public ::testing::Test {
 protected:
  platform::AesCbc aes{hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"),
                       hex("000102030405060708090a0b0c0d0e0f")};
};

TEST_F(AesCbcTest, MatchesTheKnownVectorAndPadsAWholeBlock) {
  const std::string plain = bytes("6bc1bee22e409f96e93d7e117393172a");
  const std::string cipher = aes.encrypt(plain);
  ASSERT_EQ(cipher.size(), 32u);  // a whole block of plain text gains a block of padding
  EXPECT_EQ(engine::hexEncode(reinterpret_cast<const uint8_t*>(cipher.data()), 16),
            "f58c4c04d6e5f1ba779eabfb5f7bfbd6");
  EXPECT_EQ(aes.decrypt(cipher), plain);
}

TEST_F(AesCbcTest, CiphertextSizeIsTheNextWholeBlock) {
  struct Case {
    size_t plain, cipher;
  } cases[] = {{0, 16}, {1, 16}, {15, 16}, {16, 32}, {17, 32}, {1000, 1008}};
  for (const auto& c : cases) {
    const std::string plain(c.plain, 'x');
    const auto cipher = aes.encrypt(plain);
    EXPECT_EQ(cipher.size(), c.cipher) << c.plain << " bytes";
    EXPECT_EQ(platform::AesCbc::cipherSize(c.plain), c.cipher);
    EXPECT_EQ(aes.decrypt(cipher), plain);
  }
}

TEST_F(AesCbcTest, TextRoundTripsAsUtf8Bytes) {
  const std::string text = "{\"reqID\":1,\"msg\":\"\xd8\xb1\xd8\xa8\xd9\x8a\xd8\xb9\"}";
  EXPECT_EQ(aes.decrypt(aes.encrypt(text)), text);
}

TEST_F(AesCbcTest, BadCiphertextIsAClearError) {
  const std::string good = aes.encrypt("hello");
  std::string flipped = good;
  flipped.back() = static_cast<char>(flipped.back() ^ 0x5a);  // breaks the padding
  platform::AesCbc otherKey(std::vector<uint8_t>(32, 7), std::vector<uint8_t>(16, 0));
  struct Case {
    const char* what;
    std::string input;
  } cases[] = {{"empty", ""}, {"not whole blocks", good.substr(0, 15)}, {"one byte too many", good + "x"},
               {"damaged padding", flipped}};
  for (const auto& c : cases) EXPECT_THROW(aes.decrypt(c.input), platform::CryptoError) << c.what;
  EXPECT_THROW(otherKey.decrypt(std::string(32, '\x11')), platform::CryptoError);
}

TEST_F(AesCbcTest, KeyAndIvSizesAreChecked) {
  EXPECT_THROW(platform::AesCbc(std::vector<uint8_t>(16, 1), std::vector<uint8_t>(16, 1)), platform::CryptoError);
  EXPECT_THROW(platform::AesCbc(std::vector<uint8_t>(32, 1), std::vector<uint8_t>(8, 1)), platform::CryptoError);
}

}  // namespace
