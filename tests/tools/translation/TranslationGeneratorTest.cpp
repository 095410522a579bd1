// The Arabic translation's generator: a source it cannot take is named with its line, and the
// lines it writes read back as their values.
#include <gtest/gtest.h>

#include <string>

#include "strings/zelvan_strings_loader.h"
#include "tools/translation/TranslationGenerator.h"

using strings::zelvan_strings_loader;

namespace {

// The name becomes part of the generated test's name, so it must be unique and hold only letters,
// digits and underscores; error is a fragment to find, not the whole message.
struct SourceCase {
  const char* name;
  std::string source;
  const char* error;
};

class TranslationGeneratorTestErrors : public ::testing::TestWithParam<SourceCase> {};

// Just the first reported error is compared, so later ones may vary. The fatal assertion comes
// first because front() on an empty list is undefined.
TEST_P(TranslationGeneratorTestErrors, NameTheProblem) {
  const auto generated = tools::translation::generateDisplayFile(GetParam().source, "src");
  ASSERT_FALSE(generated.errors.empty());
  EXPECT_NE(generated.errors.front().find(GetParam().error), std::string::npos)
      << ::testing::PrintToString(generated.errors);
}

// The newline in blankLine opens an empty second line, hence src:2, while missingKeys has none and
// simply ends early.
INSTANTIATE_TEST_SUITE_P(
    TranslationGeneratorTest, TranslationGeneratorTestErrors,
    ::testing::Values(SourceCase{"unknownKey", "priceStrin,a", "src:1: \"priceStrin\" is not a key"},
                      SourceCase{"outOfOrder", "buyString,a", "src:1: \"buyString\" is out of order; expected \"priceString\""},
                      SourceCase{"missingKeys", "priceString,a", "ends before key \"buyString\""},
                      SourceCase{"blankLine", "priceString,a\n", "src:2: expected a key"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TranslationGeneratorTest, FormattedLinesReadBackAsTheirValues) {
  for (const std::string value : {"plain", " spaced ", "with, comma", "\"quoted\" start", "", "cr\rin", "ﺮﻌﺴﻟﺍ"}) {
    const std::string line = tools::translation::formatLine("k", value);
    if (value == "\"quoted\" start") {
      EXPECT_EQ(line, "") << "a leading quote cannot be kept";
      continue;
    }
    // Reading with the loader itself proves that writer and reader agree on spaces, commas and a
    // carriage return inside a value.
    const auto cells = zelvan_strings_loader::cells(line);
    ASSERT_GE(cells.size(), 2u) << line;
    EXPECT_EQ(cells[0], "k");
    EXPECT_EQ(cells[1], value) << line;
  }
  // A line break would split the record in two, so the value is refused with an empty result.
  EXPECT_EQ(tools::translation::formatLine("k", "two\nlines"), "");
}

}  // namespace
