#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

std::string hexEncode(const uint8_t* data, size_t size);
inline std::string hexEncode(const std::vector<uint8_t>& bytes) { return hexEncode(bytes.data(), bytes.size()); }
// Upper- or lower-case digits; nothing for an odd length or a non-hex character.
std::optional<std::vector<uint8_t>> hexDecode(std::string_view text);

}  // namespace engine
