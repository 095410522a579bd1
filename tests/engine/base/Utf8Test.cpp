// Text measured and cut by characters, and broken bytes that must not break drawing.
#include <gtest/gtest.h>

#include "engine/base/Utf8.h"

using namespace engine;

TEST(Utf8Test, DecodesTruncatesAndSurvivesBrokenBytes) {
  EXPECT_EQ(utf8::length("abc"), 3u);
  EXPECT_EQ(utf8::length("\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"), 4u);
  EXPECT_EQ(utf8::truncate("\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", 2), "\xD8\xB3\xD9\x84");
  EXPECT_EQ(utf8::decode("\xEF\xBB\xA2"), std::u32string(1, 0xFEE2));
  EXPECT_EQ(utf8::decode("a\xD8"), (std::u32string{'a', 0xFFFD})) << "a cut sequence";
  EXPECT_EQ(utf8::decode("\xFF" "b"), (std::u32string{0xFFFD, 'b'}));
  // Sequences of the right shape that name no character: each of their bytes reads U+FFFD.
  EXPECT_EQ(utf8::decode("\xC0\xAF"), (std::u32string{0xFFFD, 0xFFFD})) << "an overlong '/'";
  EXPECT_EQ(utf8::decode("\xED\xA0\x80"), std::u32string(3, 0xFFFD)) << "a surrogate";
  EXPECT_EQ(utf8::decode("\xF4\x90\x80\x80"), std::u32string(4, 0xFFFD)) << "past U+10FFFF";
  EXPECT_EQ(utf8::encode(utf8::decode("x\xF0\x9F\x9A\x97y")), "x\xF0\x9F\x9A\x97y");
}
