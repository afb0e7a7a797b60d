#pragma once

namespace morvane {

// What one search request reads: the word index (content), file names, folder names; the
// worker runs them in that order. All off searches nothing, which is what the window asks for
// until its stored mode is applied.
struct SearchSources {
  bool content = false;
  bool fileNames = false;
  bool folderNames = false;

  // The window's two modes.
  static constexpr SearchSources contentOnly() { return {true, false, false}; }
  static constexpr SearchSources names() { return {false, true, true}; }

  bool operator==(const SearchSources&) const = default;
};

}  // namespace morvane
