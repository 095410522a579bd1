/*
 * Checks how a translation file is cut into cells and how its lines reach a device's string table.
 * The cell rules are tested on named lines, then against a regular-expression version on every
 * short line and many random ones. The loading tests write files into a temporary resource folder,
 * build a device with a chosen system language, add the loader as a component, and then read the
 * table, the language tag and the captured log. A test must write its files before it calls load,
 * because the loader works once per device and a second one reads nothing.
 */
#include "strings/zelvan_strings_loader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/Device.h"
#include "platform/text/ArabicShaper.h"
#include "strings/zelvan_strings.h"
#include "support/CellPattern.h"
#include "support/TestSupport.h"

using strings::zelvan_strings;
using strings::zelvan_strings_loader;

namespace {

// Copies each cell into a string of its own, so the result can be compared with the expected lists
// and does not depend on the line after the call.
std::vector<std::string> cellsOf(const std::string& line) {
  std::vector<std::string> out;
  for (auto c : zelvan_strings_loader::cells(line)) out.emplace_back(c);
  return out;
}

// --- The cell rules -------------------------------------------------------------------------

struct CellCase {
  // Also becomes the test's name suffix, so it may hold only letters, digits and underscores and
  // must be unique in the list.
  const char* name;
  std::string line;
  std::vector<std::string> cells;
};

class zelvan_strings_loaderTestCells : public ::testing::TestWithParam<CellCase> {};

TEST_P(zelvan_strings_loaderTestCells, CutsLikeThePattern) {
  EXPECT_EQ(cellsOf(GetParam().line), GetParam().cells) << GetParam().name;
}

// A comma or a carriage return ends a cell, but they differ at the end of a line: "k,v," gives two
// cells, while "k,Price\r" gives a third, empty one. Outer quotes are removed and doubled quotes
// inside stay doubled. In the closesOnLastPair line, reading the final two quotes as a pair leaves
// nothing to close the cell, so the first of them closes it after "a" and the second becomes a
// cell of its own.
INSTANTIATE_TEST_SUITE_P(
    zelvan_strings_loaderTest, zelvan_strings_loaderTestCells,
    ::testing::Values(
        CellCase{"plain", "priceString,Price", {"priceString", "Price"}},
        CellCase{"spacesKept", "noString, No ", {"noString", " No "}},
        CellCase{"quotedComma", "priceString,\"Price, today\"", {"priceString", "Price, today"}},
        CellCase{"doubledQuotesStayDoubled", "k,\"say \"\"hi\"\"\"", {"k", "say \"\"hi\"\""}},
        CellCase{"quotesInsideUnquotedCell", "k,a \"b\" c", {"k", "a \"b\" c"}},
        CellCase{"emptyQuotedCellIsTwoQuotes", "k,\"\"", {"k", "\"\""}},
        CellCase{"crEndsValueAndAddsEmptyCell", "k,Price\r", {"k", "Price", ""}},
        CellCase{"crInsideQuotesIsKept", "k,\"a\rb\"", {"k", "a\rb"}},
        CellCase{"trailingCommaAddsNothing", "k,v,", {"k", "v"}},
        CellCase{"emptyMiddleCell", "k,,v", {"k", "", "v"}},
        CellCase{"leadingComma", ",v", {"", "v"}},
        CellCase{"keyOnlyWithComma", "k,", {"k"}},
        CellCase{"keyOnly", "k", {"k"}},
        CellCase{"emptyLine", "", {}},
        CellCase{"crOnly", "\r", {""}},
        CellCase{"furtherCells", "k,v,w,x", {"k", "v", "w", "x"}},
        CellCase{"quoteClosesEarly", "k,\"ab\"cd", {"k", "ab", "cd"}},
        // an opening quote with no closing one: the text is an ordinary cell
        CellCase{"unclosedQuote", "k,\"abc", {"k", "\"abc"}},
        // the run of doubled quotes backs up to close on the last pair
        CellCase{"closesOnLastPair", "k,\"a\"\"", {"k", "a", "\""}},
        CellCase{"arabicValue", "k,ﺮﻌﺴﻟﺍ", {"k", "ﺮﻌﺴﻟﺍ"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Loading --------------------------------------------------------------------------------

// A device whose text resources are a folder of the test's own.
class zelvan_strings_loaderTest : public ::testing::Test {
 protected:
  // Takes a path relative to the device's resource folder, such as "Translation/English".
  void write(const std::string& path, const std::string& text) { testsupport::writeFile(dir_ / "res" / path, text); }

  // Builds the device but loads no texts yet. The Translation folder is created even if the test
  // wrote no file, so a missing language means a missing file and not a missing folder. The log
  // capture starts after construction, so lines logged while the device is being built are not in
  // it.
  engine::Device& device(const std::string& language) {
    std::filesystem::create_directories(dir_ / "res" / "Translation");
    engine::DeviceOptions o;
    o.dataDir = dir_ / "data";
    o.resourcesDir = dir_ / "res";
    o.systemLanguage = language;
    o.manualClock = true;
    device_ = std::make_unique<engine::Device>(std::move(o));
    capture_ = std::make_unique<engine::LogCapture>(device_->log());
    return *device_;
  }

  // Creates the loader object, as the client does at start-up.
  const zelvan_strings& load(engine::Device& d) {
    // No step follows, so the texts must already be in the table when addComponent returns. The
    // returned reference is the device's live table, not a snapshot.
    d.world().createObject("zelvan_strings_loader")->addComponent<zelvan_strings_loader>();
    return zelvan_strings::of(d);
  }

  // Derives the default from the table's own entry and display conversion, so these tests need no
  // copy of the Arabic texts. The key must exist, as the entry is dereferenced unchecked.
  static std::string arabicDefault(const char* key) {
    return zelvan_strings::toDisplay(zelvan_strings::entry(key)->kind, zelvan_strings::entry(key)->defaultText);
  }

  // Declaration order sets the teardown order: the log capture goes first, while the device's log
  // still exists, then the device, and the folder last.
  testsupport::TempDir dir_;
  std::unique_ptr<engine::Device> device_;
  std::unique_ptr<engine::LogCapture> capture_;
};

TEST_F(zelvan_strings_loaderTest, CellsEqualThePatternOnEveryShortLineAndManyRandomOnes) {
  // Every line of up to 7 characters over the characters that matter.
  const std::string alphabet = ",\"\ra";
  // Counts the exhaustive lines only; the random ones below are not added.
  size_t checked = 0;
  for (size_t length = 0; length <= 7; ++length) {
    // One digit per character, each an index into the alphabet, so the vector counts through all
    // lines of this length in base 4.
    std::vector<size_t> digits(length, 0);
    while (true) {
      std::string line;
      for (size_t d : digits) line += alphabet[d];
      ASSERT_EQ(cellsOf(line), cellsByRegex(line)) << "line: " << ::testing::PrintToString(line);
      ++checked;
      // Adds one to the counter: a digit that reaches 4 goes back to 0 and carries into the next.
      // A carry past the last digit makes i equal length, which means every line of this length is
      // done. For length 0 that happens at once, so the empty line is checked exactly once.
      size_t i = 0;
      while (i < length && ++digits[i] == alphabet.size()) digits[i++] = 0;
      if (i == length) break;
    }
  }
  // Longer random lines, line feeds and other bytes included.
  std::mt19937 random(20240601);
  // Commas and quotes are repeated to make them likelier: of the 12 bytes, 2 are commas and 3 are
  // quotes. The last two bytes form one Arabic letter but are drawn separately, so lines with
  // broken UTF-8 occur too. The fixed seed gives the same lines on every run.
  const std::string wide = ",,\"\"\"\r\nab \xD8\xB3";
  for (int n = 0; n < 20000; ++n) {
    std::string line(random() % 40, ' ');
    for (char& c : line) c = wide[random() % wide.size()];
    ASSERT_EQ(cellsOf(line), cellsByRegex(line)) << "line: " << ::testing::PrintToString(line);
  }
  // Four characters over lengths 0 to 7 give 1 + 4 + 16 + ... + 16384 = 21845 lines, so a counter
  // that stopped early would fail here.
  EXPECT_GT(checked, 20000u);
}

struct LanguageCase {
  const char* language;
  const char* tag;           ///< choosenLanguage afterwards
  const char* priceString;   ///< which file was applied
  // True when the system language has no usable file of its own and the loader turns to its other
  // options.
  bool logsFallback;
};

class zelvan_strings_loaderTestLanguages : public zelvan_strings_loaderTest,
                                       public ::testing::WithParamInterface<LanguageCase> {};

// The two files give priceString different values, so that one text shows which file was applied,
// independently of the tag.
TEST_P(zelvan_strings_loaderTestLanguages, ChoosesFileAndTag) {
  const auto& c = GetParam();
  write("Translation/English", "priceString,Price\nbuyString,Buy? ");
  write("Translation/Arabic", "priceString,ﺮﻌﺴﻟﺍ");
  auto& d = device(c.language);
  const auto& table = load(d);
  EXPECT_EQ(zelvan_strings_loader::choosenLanguage(d), c.tag);
  EXPECT_EQ(table.priceString, c.priceString);
  const std::string line = std::string("failed to load system langauage, trying other options. lanaguage was: ") + c.language;
  EXPECT_EQ(capture_->contains(line), c.logsFallback) << ::testing::PrintToString(capture_->lines());
  // A language with its own file must load without logging anything at all.
  if (!c.logsFallback) {
    EXPECT_TRUE(capture_->lines().empty()) << ::testing::PrintToString(capture_->lines());
  }
}

// File and tag are chosen separately, so a language without a file always gets the English texts
// here but either tag. Names are case-sensitive: "english" ends like an unknown language, not like
// "English". The empty language is named "empty" because a test name suffix cannot be blank.
INSTANTIATE_TEST_SUITE_P(
    zelvan_strings_loaderTest, zelvan_strings_loaderTestLanguages,
    ::testing::Values(LanguageCase{"English", "English", "Price", false},
                      LanguageCase{"Arabic", "Arabic", "ﺮﻌﺴﻟﺍ", false},
                      // no French file: the English texts with the English tag
                      LanguageCase{"French", "English", "Price", true},
                      LanguageCase{"ChineseTraditional", "English", "Price", true},
                      // no Czech file: the English texts with the Arabic tag
                      LanguageCase{"Czech", "Arabic", "Price", true},
                      LanguageCase{"Unknown", "Arabic", "Price", true},
                      LanguageCase{"english", "Arabic", "Price", true},
                      LanguageCase{"", "Arabic", "Price", true}),
    [](const auto& info) { return info.param.language[0] ? std::string(info.param.language) : std::string("empty"); });

TEST_F(zelvan_strings_loaderTest, AFileOfTheSystemLanguageIsUsedWhateverTheLanguage) {
  write("Translation/French", "priceString,Prix");
  write("Translation/English", "priceString,Price");
  auto& d = device("French");
  EXPECT_EQ(load(d).priceString, "Prix");
  EXPECT_EQ(zelvan_strings_loader::choosenLanguage(d), "French");  // not "Arabic": other code reads it as English
  EXPECT_FALSE(zelvan_strings_loader::isArabic(d));
}

// Applying a file overwrites only the keys it names, so a short English file leaves a table of
// mixed languages.
TEST_F(zelvan_strings_loaderTest, KeysTheFileDoesNotNameKeepTheirArabicDefaults) {
  write("Translation/English", "priceString,Price\nyesString,Yes");
  auto& d = device("English");
  const auto& table = load(d);
  EXPECT_EQ(table.priceString, "Price");
  EXPECT_EQ(table.yesString, "Yes");
  EXPECT_EQ(table.noString, arabicDefault("noString"));
  EXPECT_EQ(table.alking, arabicDefault("alking"));
}

struct BadFileCase {
  const char* name;
  std::string english;
  const char* failure;        ///< part of the logged failure
  // Counts from the front of that list: 1 means priceString changed while buyString and yesString
  // still hold their defaults.
  size_t applied;             ///< how many of the lines priceString, buyString, yesString took
};

class zelvan_strings_loaderTestBadFiles : public zelvan_strings_loaderTest,
                                      public ::testing::WithParamInterface<BadFileCase> {};

// A failing line stops the file there: the lines before it stay, the ones after keep defaults.
// In the first attempt the fallback then reads its file from the start and stops on the same line.
TEST_P(zelvan_strings_loaderTestBadFiles, StopAtTheFailingLine) {
  const auto& c = GetParam();
  write("Translation/English", c.english);
  auto& d = device("English");
  const auto& table = load(d);
  // The three arrays run in parallel, in the order the case files name their keys.
  const std::string* values[] = {&table.priceString, &table.buyString, &table.yesString};
  const std::string expected[] = {"P", "B", "Y"};
  const char* keys[] = {"priceString", "buyString", "yesString"};
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(*values[i], i < c.applied ? expected[i] : arabicDefault(keys[i])) << c.name << " " << keys[i];
  EXPECT_EQ(zelvan_strings_loader::choosenLanguage(d), "English");
  EXPECT_TRUE(capture_->contains("failed to load system langauage, trying other options. lanaguage was: English"));
  // Two, because the system language is English: the first attempt and the fallback both read
  // Translation/English and each logs the failure.
  EXPECT_EQ(capture_->count(c.failure), 2u) << ::testing::PrintToString(capture_->lines());
}

// A line needs both a key and a value. "buyString," is cut into one cell only, so it fails like a
// line without a comma. In finalLineFeed the text after the third feed is an empty fourth line:
// loading is reported as failed although all three values were applied.
INSTANTIATE_TEST_SUITE_P(
    zelvan_strings_loaderTest, zelvan_strings_loaderTestBadFiles,
    ::testing::Values(
        BadFileCase{"misspelledKey", "priceString,P\nbuyStrin,B\nyesString,Y", "\"buyStrin\" is not a key", 1},
        BadFileCase{"wrongCase", "priceString,P\nBuyString,B\nyesString,Y", "\"BuyString\" is not a key", 1},
        BadFileCase{"headerLine", "key,value\npriceString,P", "\"key\" is not a key", 0},
        BadFileCase{"blankLine", "priceString,P\n\nbuyString,B", "line 2: expected a key", 1},
        BadFileCase{"finalLineFeed", "priceString,P\nbuyString,B\nyesString,Y\n", "line 4: expected a key", 3},
        BadFileCase{"noComma", "priceString,P\nbuyString B\nyesString,Y", "line 2: expected a key", 1},
        BadFileCase{"lastLineEndsInComma", "priceString,P\nbuyString,", "line 2: expected a key", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// "priceString,P\r" is cut into the key, "P" and an empty third cell, which does no harm. The
// quoted value ends at its closing quote, so its comma is kept and the carriage return stays
// outside.
TEST_F(zelvan_strings_loaderTest, CrLineEndsAreDroppedFromValues) {
  write("Translation/English", "priceString,P\r\nbuyString,\"B, b\"\r\nyesString,Y");
  auto& d = device("English");
  const auto& table = load(d);
  EXPECT_EQ(table.priceString, "P");
  EXPECT_EQ(table.buyString, "B, b");
  EXPECT_EQ(table.yesString, "Y");
  EXPECT_TRUE(capture_->lines().empty());
}

// Both attempts fail here, German first and then English, and each missing file is logged. The tag
// is still set to English although the table holds only the Arabic defaults.
TEST_F(zelvan_strings_loaderTest, MissingFallbackFileLeavesDefaultsAndTheGameGoesOn) {
  auto& d = device("German");
  const auto& table = load(d);
  EXPECT_EQ(zelvan_strings_loader::choosenLanguage(d), "English");
  EXPECT_EQ(table.priceString, arabicDefault("priceString"));
  EXPECT_TRUE(capture_->contains("no text resource Translation/German"));
  EXPECT_TRUE(capture_->contains("no text resource Translation/English"));
}

// The changed value is the probe: if the second loader read the file again, priceString would be
// back to "Price".
TEST_F(zelvan_strings_loaderTest, RunsOncePerDevice) {
  write("Translation/English", "priceString,Price");
  auto& d = device("English");
  load(d);
  zelvan_strings::of(d).priceString = "changed";
  load(d);  // a second loader object reads nothing again
  EXPECT_EQ(zelvan_strings::of(d).priceString, "changed");
}

// Joined to the Translation folder, this name would lead two levels up from res/Translation,
// exactly to the file written here. Getting "Price" shows that the name was not followed and the
// English fallback was used.
TEST_F(zelvan_strings_loaderTest, LanguageNamesCannotLeaveTheResourceFolder) {
  testsupport::writeFile(dir_ / "secret", "priceString,leaked");
  write("Translation/English", "priceString,Price");
  auto& d = device("../../secret");
  EXPECT_EQ(load(d).priceString, "Price");
}

}  // namespace
