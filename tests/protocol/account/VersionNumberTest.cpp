/*
 * Checks how version texts are parsed, compared part by part as numbers, and written back.
 */
#include "protocol/account/VersionNumber.h"

#include <gtest/gtest.h>

namespace {

using account::VersionNumber;

// Dereferences without a check, so pass only texts that parse.
VersionNumber v(const char* text) { return *VersionNumber::parse(text); }

TEST(VersionNumberTest, AnAbsentPartCountsLowerThanAnyPresentOne) {
  // Parts compare as numbers, not as text: 4.2 is older than 4.10 because 2 < 10.
  struct Case {
    const char* older;
    const char* newer;
  } cases[] = {{"4.2", "4.2.0"}, {"4.2.0", "4.2.0.0"}, {"4.1.9", "4.2"}, {"4.2", "4.10"},
               {"3.99.99.99", "4.0"}, {"4.2.0", "4.2.1"}, {"0.0", "0.0.0"}};
  for (const auto& c : cases) {
    EXPECT_LT(v(c.older), v(c.newer)) << c.older << " < " << c.newer;
    EXPECT_GT(v(c.newer), v(c.older));
  }
  EXPECT_EQ(v("4.2"), v("4.2"));
  EXPECT_EQ(v("04.002"), v("4.2"));
  EXPECT_EQ(v("4.2.1").toString(), "4.2.1");
  // An absent part reads as -1, which is below 0 and so puts 4.2 before 4.2.0.
  EXPECT_EQ(v("4.2").build(), -1);
}

TEST(VersionNumberTest, OnlyTwoToFourNonNegativeIntegersParse) {
  // The last text has the right shape, but its first part does not fit a 32-bit integer.
  for (const char* bad : {"", "4", "4.", ".2", "4..2", "4.2.0.0.0", "4.-2", "4.+2", "-0.1", "4.2a", " 4.2",
                          "4.2 ", "a.b", "4,2", "99999999999.1"})
    EXPECT_FALSE(VersionNumber::parse(bad).has_value()) << bad;
}

}  // namespace
