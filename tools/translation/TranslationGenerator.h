#pragma once
// Makes the Arabic translation file from its editable source. The source is a translation file
// in logical order (key,value lines, as typed); the generated file holds the same keys in the
// same order with each value in display form, shaped the way the table's default of that key is
// (line-by-line reshape, whole-string fix, or Latin as it stands), because the table stores file
// values as they are and the GUI draws them as they are.
#include <string>
#include <string_view>
#include <vector>

namespace tools::translation {

struct Generated {
  std::string text;                 ///< the translation file (no final line feed)
  std::vector<std::string> errors;  ///< empty when the source is sound
};

// The source must name every key of the strings table exactly once, in declaration order.
Generated generateDisplayFile(std::string_view source, std::string_view sourceName);

// One key,value line that the translation loader reads back as exactly `value`; empty when
// the value cannot be written so (it holds a line feed, or a quote together with a comma or CR).
std::string formatLine(std::string_view key, std::string_view value);

}  // namespace tools::translation
