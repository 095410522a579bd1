#pragma once
// Resources by path. Text resources (such as "Translation/English") come from the text folder,
// which --resources replaces; content (scenes, templates, sounds, fonts) from the content folder,
// and then from the generated folder, where the build writes the content it makes (the sounds).
// A path names a file with or without a ".txt" or ".json" ending.
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

class Resources {
 public:
  Resources(std::filesystem::path textRoot, std::filesystem::path contentRoot, std::filesystem::path generatedRoot = {})
      : textRoot_(std::move(textRoot)), contentRoot_(std::move(contentRoot)), generatedRoot_(std::move(generatedRoot)) {}

  // The whole text of a text resource, or nothing when there is none.
  std::optional<std::string> text(const std::string& path) const;
  // A content file's location, or nothing when it does not exist.
  std::optional<std::filesystem::path> contentFile(const std::string& path) const;
  std::optional<std::string> contentText(const std::string& path) const;

  const std::filesystem::path& textRoot() const { return textRoot_; }
  const std::filesystem::path& contentRoot() const { return contentRoot_; }
  const std::filesystem::path& generatedRoot() const { return generatedRoot_; }

  // The folders a build uses when nothing else is given: the source tree it was built from
  // (BRAKORA_RESOURCES names another), and the generated content of its build tree
  // (BRAKORA_GENERATED names another).
  static std::filesystem::path builtInRoot();
  static std::filesystem::path builtInGeneratedRoot();

 private:
  static std::optional<std::filesystem::path> locate(const std::filesystem::path& root, const std::string& path);
  std::filesystem::path textRoot_, contentRoot_, generatedRoot_;
};

}  // namespace engine
