#include "platform/crypto/Base64.h"

#include <gtest/gtest.h>

#include "platform/crypto/CryptoError.h"

namespace {

TEST(Base64Test, EncodesAndDecodesTheStandardVectors) {
  using namespace std::string_literals;
  struct Case {
    std::string plain;
    const char* encoded;
  } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\x00"s, "//4A"}};
  for (const auto& c : cases) {
    EXPECT_EQ(platform::base64Encode(c.plain), c.encoded);
    EXPECT_EQ(platform::base64Decode(c.encoded), c.plain);
  }
}

TEST(Base64Test, MalformedTextIsRefused) {
  for (const char* bad : {"Zg=", "Zg", "Z===", "====", "Zm9v!A==", "Zg==Zg==", "Zm 9v", "=Zg="})
    EXPECT_THROW(platform::base64Decode(bad), platform::CryptoError) << bad;
}

}  // namespace
