#pragma once

#include "base/RunState.h"
#include "index/WordIndex.h"

#include <cstdint>
#include <string>

namespace morvane {

class DataFolders;

// The stored form of the word index: "1.txt" .. "20.txt" in the word-index folder (one bucket
// line per text line) and "file.txt" in the file-index folder (one path per line), CR LF after
// every line, no header.
//
// Crash safety: each file is replaced atomically, and a save writes "file.txt" first and then
// the buckets, leaving out of the buckets any file number the written list does not hold. So
// after a crash at any moment the list on disk may be ahead of the buckets (it knows files
// that no bucket mentions yet) but never behind. After the index was replaced in memory (a new
// build, or an index that was never loaded from these files), the old buckets are emptied on
// disk before the new list is written, since the old numbers would name the wrong files.
class IndexStore {
public:
  IndexStore(WordIndex& index, std::string wordIndexFolder, std::string fileIndexFolder);
  static IndexStore forFolders(WordIndex& index, const DataFolders& folders);

  const std::string& wordIndexFolder() const { return wordFolder_; }
  const std::string& fileIndexFolder() const { return fileFolder_; }
  std::string bucketPath(int b) const;
  std::string fileListPath() const { return fileFolder_ + "file.txt"; }
  bool storedIndexExists() const;

  // Writes the 20 buckets and the file list under SaveLock; each list is copied under a short
  // IndexLock hold. False when a file could not be written (the others stay consistent).
  bool SaveWordAndFileList();
  // Writes "file.txt" alone (after a removal or a rename); a full save when the index was
  // replaced since the last save.
  bool SaveFileList();

  struct LoadResult {
    bool completed = false;  // false: stopped because ProgramRunning was cleared
    size_t files = 0;
    size_t lines = 0;         // lines kept, empty lines included
    size_t skippedLines = 0;  // lines that did not parse, or repeated a word
  };
  // Reads the stored index into memory (replacing it) and sets IndexLoaded, also after a
  // failure, with whatever was read. Stops without setting IndexLoaded when ProgramRunning is
  // cleared. A missing bucket is empty; no content of the files is trusted (see
  // parseLineText). The file list is read as written, one path per line; an empty line counts
  // as a removed file so that the numbers after it keep their meaning.
  LoadResult LoadIndex(RunState& state);

private:
  bool writeFileList(const std::vector<std::string>& files);

  WordIndex& index_;
  std::string wordFolder_;
  std::string fileFolder_;
  // The index generation that the files on disk hold, guarded by SaveLock. None at first: an
  // index that was not loaded from these files replaces them as a new one.
  uint64_t savedGeneration_ = UINT64_MAX;
};

}  // namespace morvane
