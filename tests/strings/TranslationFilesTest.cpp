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

class TranslationFilesTestShipped : public ::testing::TestWithParam<const char*> {};

TEST_P(TranslationFilesTestShipped, OneLinePerKeyInOrderAndNothingElse) {
  const std::string text = shipped(GetParam());
  ASSERT_FALSE(text.empty()) << GetParam();
  // Needs its own check, since the loop below would not notice: after a final line feed, start
  // equals the text's size and the loop simply ends.
  EXPECT_NE(text.back(), '\n') << "a final line feed counts as a failing line";
  zelvan_strings table;
  const auto r = zelvan_strings_loader::applyFile(text, table, GetParam());
  EXPECT_TRUE(r.ok) << r.failure;
  // The count alone would not show a repeated or misplaced key; the walk below ties each line to
  // the entry at the same index.
  EXPECT_EQ(r.linesApplied, zelvan_strings::kCount);
  size_t i = 0, start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const auto cells = zelvan_strings_loader::cells(std::string_view(text).substr(start, end - start));
    // Guards the index into entries() when the file has more lines than there are keys.
    ASSERT_LT(i, zelvan_strings::kCount);
    // Exactly two cells also rules out CR line ends, because a carriage return after the value
    // adds an empty third cell.
    EXPECT_EQ(cells.size(), 2u) << GetParam() << " line " << i + 1;
    EXPECT_EQ(cells[0], zelvan_strings::entries()[i].key) << GetParam() << " line " << i + 1;
    EXPECT_FALSE(cells[1].find_first_not_of(' ') == std::string_view::npos)
        << GetParam() << ": " << cells[0] << " has no text";
    start = end + 1, ++i;
  }
}

// Dropping 12 characters removes "Translation/", whose slash is not allowed in a test name, and
// leaves "English" or "Arabic".
INSTANTIATE_TEST_SUITE_P(TranslationFilesTest, TranslationFilesTestShipped, ::testing::Values("Translation/English", "Translation/Arabic"),
                         [](const auto& info) { return std::string(info.param).substr(12); });

TEST(TranslationFilesTest, EnglishReadsEnglishAndArabicIsInDisplayForm) {
  zelvan_strings english, arabic;
  ASSERT_TRUE(zelvan_strings_loader::applyFile(shipped("Translation/English"), english, "English").ok);
  ASSERT_TRUE(zelvan_strings_loader::applyFile(shipped("Translation/Arabic"), arabic, "Arabic").ok);
  for (const auto& e : zelvan_strings::entries()) {
    const std::string& en = english.*e.field;
    const std::string& ar = arabic.*e.field;
    // In UTF-8, D8 and D9 lead the basic Arabic letters, and EF leads the range holding the Arabic
    // presentation forms. The loop variable is unsigned because a signed char would never equal
    // 0xD8.
    for (unsigned char c : en) EXPECT_FALSE(c == 0xD8 || c == 0xD9 || c == 0xEF) << e.key << ": " << en;
    EXPECT_FALSE(hasUnshapedArabicLetter(ar)) << e.key << " is not shaped in Translation/Arabic";
  }
  EXPECT_EQ(english.priceString, "Price");
  EXPECT_EQ(english.MountainRaptor2018_29, "Raptor");
  EXPECT_EQ(arabic.MountainRaptor2018_29, "Raptor");
  EXPECT_EQ(arabic.gt862013_14, "GT86 ハチロク");
}

// Generates the text again from the source and compares it byte for byte, so an edit to either
// file alone fails here. Generator errors are checked first, as a comparison after a failed
// generation would mislead.
TEST(TranslationFilesTest, CheckedInArabicFileIsAFreshGeneration) {
  const auto generated =
      tools::translation::generateDisplayFile(shipped("content/strings/Arabic.source"), "Arabic.source");
  ASSERT_TRUE(generated.errors.empty()) << ::testing::PrintToString(generated.errors);
  // Compared as a bool, so a mismatch prints the hint and not two whole files.
  EXPECT_TRUE(generated.text == shipped("Translation/Arabic"))
      << "Translation/Arabic is stale: the build shapes content/strings/Arabic.source into its build tree "
         "(tools/translation/Arabic); copy that file over Translation/Arabic";
}

}  // namespace
