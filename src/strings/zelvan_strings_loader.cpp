#include "strings/zelvan_strings_loader.h"

#include <spdlog/spdlog.h>

#include <array>

#include "engine/core/Device.h"
#include "strings/zelvan_strings.h"

namespace strings {

namespace {

bool separates(char c) { return c == ',' || c == '\r' || c == '\n'; }

struct Match {
  std::string_view cell;
  size_t length;  ///< characters the match consumed (0 for an empty cell before CR or LF)
};

// The match of the cell pattern at `p` (< line.size()), alternatives in the pattern's order.
Match matchAt(std::string_view s, size_t p) {
  const char c = s[p];
  // 1: an empty cell before a separator; a comma is consumed with it.
  if (separates(c)) return {s.substr(p, 0), c == ',' ? size_t{1} : size_t{0}};
  // 2: a quoted cell. The content is a run of non-quote characters and doubled quotes, taken as
  // long as it goes; it must end at a quote. When the run reaches the end of the line instead,
  // the pattern backs up to the last doubled quote (not the first piece of the run) and closes
  // on its first quote.
  if (c == '"') {
    size_t q = p + 1, lastPair = std::string_view::npos;
    bool any = false;
    while (q < s.size()) {
      if (s[q] != '"') {
        ++q, any = true;
      } else if (q + 1 < s.size() && s[q + 1] == '"') {
        if (any) lastPair = q;
        q += 2, any = true;
      } else {
        break;
      }
    }
    size_t close = std::string_view::npos;
    if (q < s.size()) {
      if (any) close = q;
    } else {
      close = lastPair;
    }
    if (close != std::string_view::npos) {
      size_t length = close + 1 - p;
      if (close + 1 < s.size() && s[close + 1] == ',') ++length;
      return {s.substr(p + 1, close - p - 1), length};
    }
  }
  // 3: an unquoted cell up to the next separator; one comma is consumed with it.
  size_t q = p;
  while (q < s.size() && !separates(s[q])) ++q;
  return {s.substr(p, q - p), q - p + (q < s.size() && s[q] == ',' ? 1 : 0)};
}

}  // namespace

std::vector<std::string_view> zelvan_strings_loader::cells(std::string_view line) {
  std::vector<std::string_view> out;
  size_t p = 0;
  while (p < line.size()) {
    const Match m = matchAt(line, p);
    out.push_back(m.cell);
    p += m.length == 0 ? 1 : m.length;
  }
  return out;
}

zelvan_strings_loader::ApplyResult zelvan_strings_loader::applyFile(std::string_view text, zelvan_strings& table,
                                                                    std::string_view name) {
  ApplyResult result;
  size_t start = 0, number = 1;
  while (true) {
    const size_t end = text.find('\n', start);
    const std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    const auto c = cells(line);
    if (c.size() < 2) {
      result.ok = false;
      result.failure = fmt::format("{} line {}: expected a key, a comma and a value", name, number);
      return result;
    }
    if (!table.set(c[0], std::string(c[1]))) {
      result.ok = false;
      // The key comes from the file: shown shortened, so a broken file cannot flood the log.
      const std::string_view key = c[0].substr(0, 80);
      result.failure = fmt::format("{} line {}: \"{}{}\" is not a key of the strings table", name, number, key,
                                   key.size() < c[0].size() ? "..." : "");
      return result;
    }
    ++result.linesApplied;
    if (end == std::string_view::npos) return result;
    start = end + 1;
    ++number;
  }
}

zelvan_strings_loader::Fallback zelvan_strings_loader::fallbackFor(std::string_view language) {
  if (language == "Arabic") return {"Translation/Arabic", "Arabic"};
  static constexpr std::array<std::string_view, 24> english = {
      "Afrikaans", "Chinese", "Dutch",   "English", "Faroese",    "Finnish",    "French",     "German",
      "Greek",     "Indonesian", "Italian", "Japanese", "Korean", "Polish",     "Portuguese", "Russian",
      "Spanish",   "Swedish", "Thai",    "Turkish", "Ukrainian", "Vietnamese", "ChineseSimplified",
      "ChineseTraditional"};
  for (std::string_view l : english)
    if (l == language) return {"Translation/English", "English"};
  // Every other language (Czech, Hebrew, an undetermined one...) reads the English texts but
  // keeps the Arabic tag.
  return {"Translation/English", "Arabic"};
}

const std::string& zelvan_strings_loader::choosenLanguage(engine::Device& device) {
  return device.global<Shared>().choosenLanguage;
}

const std::string& zelvan_strings_loader::choosenLanguage() {
  engine::Device* device = engine::Device::current();
  if (!device) throw std::logic_error("the language tag is read outside of a device's frame");
  return choosenLanguage(*device);
}

void zelvan_strings_loader::awake() { load(device()); }

void zelvan_strings_loader::load(engine::Device& device) {
  auto& shared = device.global<Shared>();
  if (shared.loaded) return;
  shared.loaded = true;
  zelvan_strings& table = zelvan_strings::of(device);  // defaults first, so a file value wins
  auto& log = device.log();

  const std::string language = device.systemLanguage();
  const std::string path = "Translation/" + language;
  const auto text = device.resources().text(path);
  shared.choosenLanguage = language;
  std::string failure;
  if (!text) {
    failure = "no text resource " + path;
  } else {
    const ApplyResult r = applyFile(*text, table, path);
    if (r.ok) return;
    failure = r.failure;
  }

  log.warn("failed to load system langauage, trying other options. lanaguage was: " + language);
  log.warn(failure);
  const Fallback fallback = fallbackFor(language);
  shared.choosenLanguage = fallback.tag;
  const auto fallbackText = device.resources().text(fallback.file);
  if (!fallbackText) {
    log.error("no text resource {}; the strings keep their defaults", fallback.file);
    return;
  }
  const ApplyResult r = applyFile(*fallbackText, table, fallback.file);
  if (!r.ok) log.error("{}; {} lines applied before it", r.failure, r.linesApplied);
}

}  // namespace strings
