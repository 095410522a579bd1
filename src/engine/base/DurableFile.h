#pragma once
// Writes a whole file so that a crash (of the process or the machine) leaves the old content or
// the new, never half of one: the bytes go to a temporary file beside it, which is flushed to
// disk and renamed over the old one, and the rename is flushed too. Two writers of one file
// each use their own temporary file; the last rename wins.
#include <filesystem>
#include <string_view>
#include <sys/types.h>

namespace engine {

// False when any step fails (the old file is then untouched). `mode` is the new file's
// permission bits (0600: its owner only). Makes the parent folders.
bool writeFileDurably(const std::filesystem::path& file, std::string_view bytes, mode_t mode = 0600);

}  // namespace engine
