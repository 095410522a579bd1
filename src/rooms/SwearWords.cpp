#include "rooms/SwearWords.h"

#include <algorithm>
#include <iterator>

#include "engine/base/Utf8.h"

namespace rooms {

namespace {

// 44 insults (animal names used as insults, "stupid", "filthy", "trash"...) and vulgar words
// (sexual terms and slurs), 2 to 6 letters; many also in their feminine forms, in both spellings
// of the final ta marbuta.
constexpr std::string_view kBaseWords[] = {
    "حمار",   "كلب",    "كلبة",   "كلبه",   "حيوان",  "غبي",    "حقير",   "خنزير",
    "وسخ",    "زبالة",  "زباله",  "تافه",   "لعين",   "قذر",    "منيوك",  "منيك",
    "شرموط",  "شرموطة", "شرموطه", "قحبة",   "قحبه",   "عاهرة",  "عاهره",  "خول",
    "طيز",    "كس",     "زب",     "حمارة",  "حماره",  "حيوانة", "حيوانه", "غبية",
    "غبيه",   "حقيرة",  "حقيره",  "خنزيرة", "خنزيره", "وسخة",   "وسخه",   "تافهة",
    "لعينة",  "لعينه",  "قذرة",   "قذره",
};
static_assert(std::size(kBaseWords) == 44);

constexpr std::string_view kAnd = "و";    // the conjunction, glued in front: "and ..."
constexpr std::string_view kOh = "يا";    // the vocative particle, glued in front: "you ..."

}  // namespace

SwearWords::SwearWords() {
  for (std::string_view w : kBaseWords) {
    swearWords.emplace_back(w);
    swearWordsWithOBeginingOfTheWord.push_back(std::string(kAnd) + std::string(w));
    swearWordsWithYaEndOfTheWord.push_back(std::string(kOh) + std::string(w));
  }
  // Typed words are squeezed before they are compared, so the entries are too: an entry with a
  // doubled letter (a prefix that ends in the word's first letter, "ووسخ") still matches.
  for (const auto* list : {&swearWords, &swearWordsWithOBeginingOfTheWord, &swearWordsWithYaEndOfTheWord})
    for (const auto& w : *list) squeezed_.push_back(RemoveRepetedChars(w));
  std::sort(squeezed_.begin(), squeezed_.end());
  squeezed_.erase(std::unique(squeezed_.begin(), squeezed_.end()), squeezed_.end());
}

const SwearWords& SwearWords::instance() {
  static const SwearWords lists;
  return lists;
}

std::string SwearWords::RemoveRepetedChars(std::string_view input, int /*maxRepeat*/) {
  if (input.empty()) return std::string(input);
  std::u32string chars = engine::utf8::decode(input);
  chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
  return engine::utf8::encode(chars);
}

bool SwearWords::isProfane(std::string_view word) const {
  return std::binary_search(squeezed_.begin(), squeezed_.end(), RemoveRepetedChars(word));
}

std::string SwearWords::profanityFilter(std::string_view enteredText) {
  const SwearWords& lists = instance();
  std::string out;
  out.reserve(enteredText.size() + 8);
  size_t start = 0;
  while (true) {
    const size_t blank = enteredText.find(' ', start);
    const std::string_view word = enteredText.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start);
    if (lists.isProfane(word)) {
      out += " O_o";
    } else {
      out += ' ';
      out += word;
    }
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }
  return out;
}

}  // namespace rooms
