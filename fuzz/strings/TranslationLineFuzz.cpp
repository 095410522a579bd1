// Feeds bytes to the translation-file reader: the cell tokenizer must agree with the cell
// pattern on short lines, every cell must lie inside its line, and applying any text to a
// table must end in success or a clean failure.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "strings/zelvan_strings.h"
#include "strings/zelvan_strings_loader.h"
#include "support/CellPattern.h"

using strings::zelvan_strings;
using strings::zelvan_strings_loader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string_view view(text);

  const auto cells = zelvan_strings_loader::cells(view);
  for (std::string_view c : cells)
    if (c.data() < view.data() || c.data() + c.size() > view.data() + view.size()) std::abort();
  if (size <= 48) {
    const auto reference = cellsByRegex(text);
    if (reference.size() != cells.size()) std::abort();
    for (size_t i = 0; i < cells.size(); ++i)
      if (reference[i] != cells[i]) std::abort();
  }

  static zelvan_strings table;  // made once: its defaults are shaped, which is slow per input
  const auto r = zelvan_strings_loader::applyFile(view, table, "fuzz");
  if (r.ok == !r.failure.empty()) std::abort();
  return 0;
}
