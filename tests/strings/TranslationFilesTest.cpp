// The translation files the game ships: well formed, every key, real texts, and the Arabic file
// exactly what the generator makes of its source.
#include <gtest/gtest.h>

#include <string>

#include "DisplayForm.h"
#include "strings/zelvan_strings.h"
#include "strings/zelvan_strings_loader.h"
#include "support/TestSupport.h"
#include "tools/translation/TranslationGenerator.h"

using strings::zelvan_strings;
using strings::zelvan_strings_loader;

namespace {

// Tests run in the source folder.
std::string shipped(const std::string& path) { return testsupport::readFile(path); }

class TranslationFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(TranslationFiles, OneLinePerKeyInOrderAndNothingElse) {
  const std::string text = shipped(GetParam());
  ASSERT_FALSE(text.empty()) << GetParam();
  EXPECT_NE(text.back(), '\n') << "a final line feed counts as a failing line";
  zelvan_strings table;
  const auto r = zelvan_strings_loader::applyFile(text, table, GetParam());
  EXPECT_TRUE(r.ok) << r.failure;
  EXPECT_EQ(r.linesApplied, zelvan_strings::kCount);
  size_t i = 0, start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const auto cells = zelvan_strings_loader::cells(std::string_view(text).substr(start, end - start));
    ASSERT_LT(i, zelvan_strings::kCount);
    EXPECT_EQ(cells.size(), 2u) << GetParam() << " line " << i + 1;
    EXPECT_EQ(cells[0], zelvan_strings::entries()[i].key) << GetParam() << " line " << i + 1;
    EXPECT_FALSE(cells[1].find_first_not_of(' ') == std::string_view::npos)
        << GetParam() << ": " << cells[0] << " has no text";
    start = end + 1, ++i;
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, TranslationFiles, ::testing::Values("Translation/English", "Translation/Arabic"),
                         [](const auto& info) { return std::string(info.param).substr(12); });

TEST(TranslationFilesContent, EnglishReadsEnglishAndArabicIsInDisplayForm) {
  zelvan_strings english, arabic;
  ASSERT_TRUE(zelvan_strings_loader::applyFile(shipped("Translation/English"), english, "English").ok);
  ASSERT_TRUE(zelvan_strings_loader::applyFile(shipped("Translation/Arabic"), arabic, "Arabic").ok);
  for (const auto& e : zelvan_strings::entries()) {
    const std::string& en = english.*e.field;
    const std::string& ar = arabic.*e.field;
    for (unsigned char c : en) EXPECT_FALSE(c == 0xD8 || c == 0xD9 || c == 0xEF) << e.key << ": " << en;
    EXPECT_FALSE(hasUnshapedArabicLetter(ar)) << e.key << " is not shaped in Translation/Arabic";
  }
  EXPECT_EQ(english.priceString, "Price");
  EXPECT_EQ(english.MountainRaptor2018_29, "Raptor");
  EXPECT_EQ(arabic.MountainRaptor2018_29, "Raptor");
  EXPECT_EQ(arabic.gt862013_14, "GT86 ハチロク");
}

TEST(TranslationFilesContent, CheckedInArabicFileIsAFreshGeneration) {
  const auto generated =
      tools::translation::generateDisplayFile(shipped("content/strings/Arabic.source"), "Arabic.source");
  ASSERT_TRUE(generated.errors.empty()) << ::testing::PrintToString(generated.errors);
  EXPECT_TRUE(generated.text == shipped("Translation/Arabic"))
      << "Translation/Arabic is stale: build the project to regenerate it from content/strings/Arabic.source";
}

struct SourceCase {
  const char* name;
  std::string source;
  const char* error;
};

class TranslationGeneratorErrors : public ::testing::TestWithParam<SourceCase> {};

TEST_P(TranslationGeneratorErrors, NameTheProblem) {
  const auto generated = tools::translation::generateDisplayFile(GetParam().source, "src");
  ASSERT_FALSE(generated.errors.empty());
  EXPECT_NE(generated.errors.front().find(GetParam().error), std::string::npos)
      << ::testing::PrintToString(generated.errors);
}

INSTANTIATE_TEST_SUITE_P(
    Source, TranslationGeneratorErrors,
    ::testing::Values(SourceCase{"unknownKey", "priceStrin,a", "src:1: \"priceStrin\" is not a key"},
                      SourceCase{"outOfOrder", "buyString,a", "src:1: \"buyString\" is out of order; expected \"priceString\""},
                      SourceCase{"missingKeys", "priceString,a", "ends before key \"buyString\""},
                      SourceCase{"blankLine", "priceString,a\n", "src:2: expected a key"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TranslationGenerator, FormattedLinesReadBackAsTheirValues) {
  for (const std::string value : {"plain", " spaced ", "with, comma", "\"quoted\" start", "", "cr\rin", "ﺮﻌﺴﻟﺍ"}) {
    const std::string line = tools::translation::formatLine("k", value);
    if (value == "\"quoted\" start") {
      EXPECT_EQ(line, "") << "a leading quote cannot be kept";
      continue;
    }
    const auto cells = zelvan_strings_loader::cells(line);
    ASSERT_GE(cells.size(), 2u) << line;
    EXPECT_EQ(cells[0], "k");
    EXPECT_EQ(cells[1], value) << line;
  }
  EXPECT_EQ(tools::translation::formatLine("k", "two\nlines"), "");
}

}  // namespace
