#pragma once
// A client version: two to four dot-separated non-negative integers (major, minor, build,
// revision). A component that is absent counts lower than any present value, so 4.2 is older
// than 4.2.0, and 4.2.0 older than 4.2.0.0.
#include <array>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace account {

class VersionNumber {
 public:
  // Nothing for a text that is not such a version (no white space, signs or empty parts).
  static std::optional<VersionNumber> parse(std::string_view text);

  int major() const { return parts_[0]; }
  int minor() const { return parts_[1]; }
  int build() const { return parts_[2]; }     ///< -1 when absent
  int revision() const { return parts_[3]; }  ///< -1 when absent
  std::string toString() const;

  auto operator<=>(const VersionNumber&) const = default;

 private:
  std::array<int, 4> parts_{0, 0, -1, -1};
};

}  // namespace account
