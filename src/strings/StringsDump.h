#pragma once
// The strings table of a device as one JSON object: "choosenLanguage" with the language tag,
// then every key with its current value, in declaration order. The client writes it with
// --dump-strings after loading, so tests and translators can see what the interface shows.
#include <filesystem>

#include <nlohmann/json.hpp>

namespace engine {
class Device;
}

namespace strings {

nlohmann::ordered_json stringsDumpJson(engine::Device& device);
// Writes the dump (UTF-8; bytes that are not UTF-8 become U+FFFD); throws std::runtime_error
// naming the file when it cannot be written.
void writeStringsDump(engine::Device& device, const std::filesystem::path& file);

}  // namespace strings
