/*
 * Builds the dump by walking the entry list and reading each field through its member pointer; the
 * ordered JSON type keeps that insertion order.
 */
#include "strings/StringsDump.h"

#include <fstream>
#include <stdexcept>

#include "engine/core/Device.h"
#include "strings/zelvan_strings.h"
#include "strings/zelvan_strings_loader.h"

namespace strings {

nlohmann::ordered_json stringsDumpJson(engine::Device& device) {
  nlohmann::ordered_json out;
  out["choosenLanguage"] = zelvan_strings_loader::choosenLanguage(device);
  const zelvan_strings& table = zelvan_strings::of(device);
  for (const auto& e : zelvan_strings::entries()) out[std::string(e.key)] = table.*e.field;
  return out;
}

void writeStringsDump(engine::Device& device, const std::filesystem::path& file) {
  // The text is complete before the file is opened, because opening truncates what was there.
  const std::string text =
      stringsDumpJson(device).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  // Flushing here brings out a failed buffered write while it can still be reported.
  if (!out || !(out << text) || !out.flush())
    throw std::runtime_error("cannot write the strings dump to " + file.string());
}

}  // namespace strings
