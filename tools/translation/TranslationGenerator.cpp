/*
 * Checks a translation source against the strings table and rebuilds it with its values in display
 * form. The source is walked once, in step with the table's entries, and each matching line is
 * converted by its entry's kind and passed to formatLine. Errors don't stop the walk, and text is
 * filled even then, so callers must check errors first.
 */
#include "tools/translation/TranslationGenerator.h"

#include <fmt/format.h>

#include "strings/zelvan_strings.h"
#include "strings/zelvan_strings_loader.h"

namespace tools::translation {

using strings::zelvan_strings;
using strings::zelvan_strings_loader;

std::string formatLine(std::string_view key, std::string_view value) {
  const std::string head = std::string(key) + ",";
  // An empty result can only mean refusal, since a written line holds at least the comma.
  if (value.find('\n') != std::string_view::npos) return {};
  if (value.empty()) return head + ",";  // "key," alone has one cell; "key,," has an empty second
  // Only a leading quote rules out the bare form: a"b is written as it stands, "ab" is refused
  // below.
  const bool plain = value.find_first_of(",\r") == std::string_view::npos && value.front() != '"';
  if (plain) return head + std::string(value);
  // Quoted: the loader keeps what is between the quotes and does not undouble quotes, so a
  // quote inside cannot be written.
  if (value.find('"') != std::string_view::npos) return {};
  return head + "\"" + std::string(value) + "\"";
}

Generated generateDisplayFile(std::string_view source, std::string_view name) {
  Generated out;
  const auto& entries = zelvan_strings::entries();
  size_t next = 0, start = 0, number = 1;
  std::vector<std::string> lines;
  // The <= gives a source ending in a line feed one more, empty line to check.
  while (start <= source.size()) {
    const size_t end = source.find('\n', start);
    const std::string_view line = source.substr(start, end == std::string_view::npos ? end : end - start);
    const auto cells = zelvan_strings_loader::cells(line);
    if (cells.size() < 2) {
      out.errors.push_back(fmt::format("{}:{}: expected a key, a comma and a value", name, number));
    } else if (!zelvan_strings::entry(cells[0])) {
      out.errors.push_back(fmt::format("{}:{}: \"{}\" is not a key of the strings table", name, number, cells[0]));
    } else if (next >= entries.size() || entries[next].key != cells[0]) {
      out.errors.push_back(fmt::format("{}:{}: \"{}\" is out of order; expected \"{}\"", name, number, cells[0],
                                       next < entries.size() ? entries[next].key : "the end of the file"));
    } else {
      const std::string display = zelvan_strings::toDisplay(entries[next].kind, cells[1]);
      std::string formatted = formatLine(cells[0], display);
      if (formatted.empty())
        out.errors.push_back(fmt::format("{}:{}: the value of {} cannot be written in a translation file", name,
                                         number, cells[0]));
      lines.push_back(std::move(formatted));
      // Advances even when formatting failed, so the following lines still match their entries.
      ++next;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
    ++number;
  }
  if (next < entries.size())
    out.errors.push_back(fmt::format("{}: ends before key \"{}\"; every key needs a line", name, entries[next].key));
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out.text += '\n';
    out.text += lines[i];
  }
  return out;
}

}  // namespace tools::translation
