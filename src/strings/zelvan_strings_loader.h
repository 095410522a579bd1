#pragma once
// The translation loader: once, when its object is created at start-up, it reads the translation
// file of the device's system language ("Translation/" + the language's English name) and writes
// the values it names into the strings table; when that file is missing or has a bad line, it
// logs why and applies the file its fallback table gives. It also sets the language tag
// `choosenLanguage`, which other code compares with "Arabic" to choose Arabic word order, links
// and layouts.
//
// A translation file is UTF-8 text, one entry per line: the key, a comma, the value. Lines are
// split at LF only. A line is cut into cells (see cells()); cell 0 is the key, cell 1 the value,
// further cells are ignored. Values are stored exactly as they stand: no shaping, trimming or
// unquoting. A line with fewer than two cells, or whose key is not a key of the table, stops the
// file there (the lines before it stay applied). So: no header line, no blank line and no final
// line feed.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class Device;
}

namespace strings {

class zelvan_strings;

class zelvan_strings_loader : public engine::Component {
  ENGINE_COMPONENT(zelvan_strings_loader)

 public:
  // Runs the load (once per device).
  void awake() override;

  // The language tag of a device (empty before the loader ran), or of the device whose frame
  // runs on this thread.
  static const std::string& choosenLanguage(engine::Device& device);
  static const std::string& choosenLanguage();
  // Readers treat "Arabic" as Arabic and every other tag as English.
  static bool isArabic(engine::Device& device) { return choosenLanguage(device) == "Arabic"; }

  // The whole load for a device: first attempt with the system language, then the fallback.
  // Runs once per device; later calls do nothing.
  static void load(engine::Device& device);

  // The fallback for a system language: the file to load and the tag to set.
  struct Fallback {
    const char* file;
    const char* tag;
  };
  static Fallback fallbackFor(std::string_view systemLanguage);

  // Cuts one line into cells. The cells are what the pattern
  //   (((?<x>(?=[,\r\n]+))|"(?<x>([^"]|"")+)"|(?<x>[^,\r\n]+)),?)
  // captures as group x, match after match, with the search going on one character further
  // after a match of zero length:
  //   - cells are separated by commas; one comma after a cell is consumed with it;
  //   - "..." with at least one character inside yields the text between the quotes, commas and
  //     doubled quotes included (doubled quotes stay doubled);
  //   - an unquoted cell runs to the next comma, CR or LF, spaces and quotes included (so an
  //     empty quoted cell "" yields the two quotes);
  //   - an empty cell comes wherever a comma, CR or LF follows directly (a line ending in CR
  //     gets one more, empty, cell; a line starting with a comma has an empty first cell);
  //   - a comma at the very end of the line adds no cell.
  // The cells point into `line`.
  static std::vector<std::string_view> cells(std::string_view line);

  struct ApplyResult {
    bool ok = true;
    size_t linesApplied = 0;
    std::string failure;  ///< why the application stopped, when !ok
  };
  // Applies a file's whole text to a table; `name` is used in the failure text.
  static ApplyResult applyFile(std::string_view text, zelvan_strings& table, std::string_view name);

  // Process-wide state of the loader, kept on the device.
  struct Shared {
    std::string choosenLanguage;
    bool loaded = false;
  };
};

}  // namespace strings
