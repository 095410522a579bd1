#include "platform/crypto/TripleDesEcb.h"

#include <gtest/gtest.h>

#include "platform/crypto/CryptoError.h"

namespace {

class TripleDesEcbTest : public ::testing::Test {
 protected:
  platform::TripleDesEcb des{"0123456789ABCDEF"};  // a 16-character key: two-key Triple DES
};

// Expected texts made with an independent Triple DES (the openssl command line).
TEST_F(TripleDesEcbTest, StoredUsernamesMatchIndependentCiphertexts) {
  struct Case {
    const char* plain;
    const char* base64;
  } cases[] = {
      {"", "q7pcSiMz+EM="},
      {"hello", "4/PbE+N2o/c="},
      {"Zelvan12", "jGmAQhJ7s5GrulxKIzP4Qw=="},                      // 8 letters: 16 bytes, 24 characters
      {"\xd8\xb1\xd8\xa8\xd9\x8a\xd8\xb9", "I6H0Cm2DN3mrulxKIzP4Qw=="},  // Arabic, 8 UTF-8 bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(des.encryptToBase64(c.plain), c.base64) << c.plain;
    EXPECT_EQ(des.decryptFromBase64(c.base64), c.plain);
  }
}

TEST_F(TripleDesEcbTest, TwentyFourCharacterKeyRunsThreeKey) {
  platform::TripleDesEcb three("0123456789ABCDEFGHIJKLMN");
  EXPECT_EQ(three.encryptToBase64("Zelvan12"), "YpILmzD4bp205qA4zLp2hg==");
}

TEST_F(TripleDesEcbTest, WrongKeyOrMalformedTextIsAClearError) {
  const std::string stored = des.encryptToBase64("Zelvan12");
  platform::TripleDesEcb other("FEDCBA9876543210");
  EXPECT_THROW(other.decryptFromBase64(stored), platform::CryptoError);
  for (const char* bad : {"", "not base64!", "jGmAQhJ7s5Gr", "jGmAQhJ7s5GrulxKIzP4Qw="})
    EXPECT_THROW(des.decryptFromBase64(bad), platform::CryptoError) << bad;
  EXPECT_THROW(platform::TripleDesEcb("short"), platform::CryptoError);
}

}  // namespace
