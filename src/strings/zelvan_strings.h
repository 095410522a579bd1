#pragma once
// The strings table: every text the game puts on screen, addressed by key. Each device holds one
// table (engine::Device::global), made on first use with the built-in defaults of every key,
// assigned in key order; the translation loader (zelvan_strings_loader) then overwrites the
// entries its file names. Game code reads a field at the moment it builds its text:
//
//   const auto& strings = strings::zelvan_strings::of(device);
//   label.setText(strings.buyNoQuestionMarkString);
//
// Values are in display form: Arabic defaults are shaped (joined letters, right-to-left order)
// when they are assigned, and translation-file values are stored exactly as the file has them,
// so the GUI draws table texts as they are and never shapes them again.
#include <array>
#include <string>
#include <string_view>

#include "strings/zelvan_strings_entries.h"

namespace engine {
class Device;
}

namespace strings {

class zelvan_strings {
 public:
  // How a built-in default reaches the table.
  enum class Kind {
    Shaped,  ///< through the shaper's line-by-line reshape
    Fixed,   ///< through the shaper's whole-string fix
    Latin,   ///< stored as it stands
  };

  struct Entry {
    std::string_view key;
    Kind kind;
    std::string_view defaultText;  ///< logical order, as written
    std::string zelvan_strings::*field;
  };

  static constexpr size_t kCount = 0
#define ZELVAN_COUNT(key, kind, text) +1
      ZELVAN_STRINGS_ENTRIES(ZELVAN_COUNT)
#undef ZELVAN_COUNT
      ;

  // Every entry in declaration order (which is also the order defaults are assigned in).
  static const std::array<Entry, kCount>& entries();
  // The entry of a key (exact, case-sensitive), or nothing when no key has that name.
  static const Entry* entry(std::string_view key);
  // A logical-order text in the display form its kind asks for (the form a default is stored in,
  // and the form the Arabic translation file is generated in).
  static std::string toDisplay(Kind kind, std::string_view text);

  // The table of a device, or of the device whose frame runs on this thread.
  static zelvan_strings& of(engine::Device& device);
  static zelvan_strings& current();

  // Assigns every default, in key order.
  zelvan_strings();

  // The value of a key, or nothing when no key has that name.
  const std::string* find(std::string_view key) const;
  // Replaces the value of a key; false (and nothing changed) when no key has that name.
  bool set(std::string_view key, std::string value);

#define ZELVAN_FIELD(key, kind, text) std::string key;
  ZELVAN_STRINGS_ENTRIES(ZELVAN_FIELD)
#undef ZELVAN_FIELD
};

}  // namespace strings
