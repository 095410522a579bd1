/*
 * Expands the entry list into one static table that ties each key to its kind, default and member
 * pointer. The constructor walks that table to fill the fields, while find and set look a key up
 * in an index over it and reach the field through the pointer.
 */
#include "strings/zelvan_strings.h"

#include <stdexcept>
#include <unordered_map>

#include "engine/core/Device.h"
#include "platform/text/ArabicShaper.h"

namespace strings {

using platform::text::ArabicShaper;

const std::array<zelvan_strings::Entry, zelvan_strings::kCount>& zelvan_strings::entries() {
  static const std::array<Entry, kCount> table = {{
#define ZELVAN_ENTRY(key, kind, text) Entry{#key, Kind::kind, text, &zelvan_strings::key},
      ZELVAN_STRINGS_ENTRIES(ZELVAN_ENTRY)
#undef ZELVAN_ENTRY
  }};
  return table;
}

const zelvan_strings::Entry* zelvan_strings::entry(std::string_view key) {
  // Built once for the program; it holds the fixed key list, not state.
  static const std::unordered_map<std::string_view, const Entry*> byKey = [] {
    // The map owns no text or entries: its views and pointers refer to the static table, which
    // stays in place for the program's life.
    std::unordered_map<std::string_view, const Entry*> m;
    for (const Entry& e : entries()) m.emplace(e.key, &e);
    return m;
  }();
  auto it = byKey.find(key);
  return it == byKey.end() ? nullptr : it->second;
}

std::string zelvan_strings::toDisplay(Kind kind, std::string_view text) {
  switch (kind) {
    case Kind::Shaped:
      return ArabicShaper::reshapeSentence(text);
    case Kind::Fixed:
      return ArabicShaper::fix(text);
    case Kind::Latin:
      break;
  }
  return std::string(text);
}

zelvan_strings& zelvan_strings::of(engine::Device& device) { return device.global<zelvan_strings>(); }

zelvan_strings& zelvan_strings::current() {
  engine::Device* device = engine::Device::current();
  if (!device) throw std::logic_error("the strings table is read outside of a device's frame");
  return of(*device);
}

zelvan_strings::zelvan_strings() {
  for (const Entry& e : entries()) this->*e.field = toDisplay(e.kind, e.defaultText);
}

// Points into the table itself, so a later set() on the same key changes what the caller sees.
const std::string* zelvan_strings::find(std::string_view key) const {
  const Entry* e = entry(key);
  return e ? &(this->*e->field) : nullptr;
}

bool zelvan_strings::set(std::string_view key, std::string value) {
  const Entry* e = entry(key);
  if (!e) return false;
  // Stored without toDisplay, so the value must already be in display form.
  this->*e->field = std::move(value);
  return true;
}

}  // namespace strings
