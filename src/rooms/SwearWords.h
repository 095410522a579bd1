#pragma once
// The profanity filter for what players type: chat lines and the names of rooms made in the room
// browser. A text is cut at every blank; a word is masked as "O_o" when, with every run of one
// repeated letter squeezed to a single letter, it is one of the listed words, the word with the
// conjunction "و" glued in front, or the word with the vocative "يا" glued in front.
//
// The lists (SwearWords.cpp) hold common Arabic insults and vulgar words, a few in the spellings
// that differ only in the last letter (ة / ه). They are game data: extend them there, keeping
// every derived entry at the index of its base word.
#include <string>
#include <string_view>
#include <vector>

namespace rooms {

class SwearWords {
 public:
  // The lists, built once per process (they hold no state that changes).
  static const SwearWords& instance();

  std::vector<std::string> swearWords;
  std::vector<std::string> swearWordsWithOBeginingOfTheWord;  ///< "و" + the word at the same index
  std::vector<std::string> swearWordsWithYaEndOfTheWord;      ///< "يا" + the word at the same index

  // Every word of the text, in order, each behind one blank: " O_o" for a listed word, the word as
  // typed otherwise ("a  b" gives " a  b": the empty word between two blanks keeps its blank).
  static std::string profanityFilter(std::string_view enteredText);
  // Every run of one repeated character (code point) squeezed to one; `maxRepeat` is not used.
  static std::string RemoveRepetedChars(std::string_view input, int maxRepeat = 1);
  // The word, squeezed, is a listed word with or without one of the two prefixes.
  bool isProfane(std::string_view word) const;

 private:
  SwearWords();
  std::vector<std::string> squeezed_;  ///< every entry of the three lists, squeezed and sorted
};

}  // namespace rooms
