#pragma once

#include <string>
#include <string_view>

namespace morvane {

// Replaces `path` with `content` so that a reader (or the next start after a crash) sees
// either the old file or the new one, never a truncated one: the text goes to a temporary file
// in the same folder, is flushed to disk, and is renamed over the old file. Returns false on
// any failure, leaving the old file as it was.
bool writeFileAtomically(const std::string& path, std::string_view content);

// True when `path` names a regular file (links followed); false when it cannot be examined.
bool isRegularFile(const std::string& path);

// Whole file as bytes; nullopt-like empty result with ok=false when it cannot be read.
bool readWholeFile(const std::string& path, std::string& out);

}  // namespace morvane
