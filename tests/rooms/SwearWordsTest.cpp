// The profanity filter: words are masked whole, after repeated letters are squeezed, with or
// without the two attached prefixes; everything else comes back as typed, each word behind a
// blank.
#include <gtest/gtest.h>

#include "rooms/SwearWords.h"

using rooms::SwearWords;

namespace {
const std::string kDonkey = "\xD8\xAD\xD9\x85\xD8\xA7\xD8\xB1";  // حمار, a listed insult
const std::string kAnd = "\xD9\x88";                            // و
const std::string kOh = "\xD9\x8A\xD8\xA7";                     // يا
}  // namespace

TEST(SwearWordsTest, MasksListedWordsAndKeepsTheRestAsTyped) {
  struct Case {
    std::string typed, filtered;
  };
  const Case cases[] = {
      {"Zelvan", " Zelvan"},
      {"hello world", " hello world"},
      {"", " "},                                    // one empty word
      {"a  b", " a  b"},                            // the empty word between two blanks keeps its blank
      {kDonkey, " O_o"},
      {"you " + kDonkey + " !", " you O_o !"},      // as many words as before
      {"\xD8\xAD\xD9\x85\xD8\xA7\xD8\xA7\xD8\xA7\xD8\xB1", " O_o"},  // a stretched letter is squeezed first
      {kAnd + kDonkey, " O_o"},                     // with the conjunction glued in front
      {kOh + kDonkey, " O_o"},                      // with the vocative glued in front
      {kDonkey + "!", " " + kDonkey + "!"},         // glued to punctuation: a different word
      {"Zeeelvan", " Zeeelvan"},                    // a kept word keeps its letters
  };
  for (const auto& c : cases) EXPECT_EQ(SwearWords::profanityFilter(c.typed), c.filtered) << c.typed;
}

TEST(SwearWordsTest, SqueezesRunsOfOneCharacter) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {{"", ""}, {"aaab", "ab"}, {"abab", "abab"}, {"book", "bok"},
                        {"\xD9\x85\xD9\x85\xD9\x85", "\xD9\x85"}, {"  x", " x"}};
  for (const auto& c : cases) EXPECT_EQ(SwearWords::RemoveRepetedChars(c.in, 2), c.out) << c.in;
}

TEST(SwearWordsTest, TheDerivedListsHoldEachBaseWordAtItsIndex) {
  const SwearWords& w = SwearWords::instance();
  ASSERT_FALSE(w.swearWords.empty());
  ASSERT_EQ(w.swearWordsWithOBeginingOfTheWord.size(), w.swearWords.size());
  ASSERT_EQ(w.swearWordsWithYaEndOfTheWord.size(), w.swearWords.size());
  for (size_t i = 0; i < w.swearWords.size(); ++i) {
    EXPECT_EQ(w.swearWordsWithOBeginingOfTheWord[i], kAnd + w.swearWords[i]);
    EXPECT_EQ(w.swearWordsWithYaEndOfTheWord[i], kOh + w.swearWords[i]);
    // Every entry is caught, in all three forms, even one whose prefix doubles its first letter.
    EXPECT_TRUE(w.isProfane(w.swearWords[i])) << i;
    EXPECT_TRUE(w.isProfane(w.swearWordsWithOBeginingOfTheWord[i])) << i;
    EXPECT_TRUE(w.isProfane(w.swearWordsWithYaEndOfTheWord[i])) << i;
  }
}
