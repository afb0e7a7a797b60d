#include "index/IndexStore.h"

#include "base/DataFolders.h"
#include "base/FileIO.h"
#include "base/PathText.h"
#include "base/Text.h"
#include "index/IndexLineFormat.h"

#include <sys/stat.h>

namespace morvane {
IndexStore::IndexStore(WordIndex& index, std::string wordIndexFolder, std::string fileIndexFolder)
    : index_(index),
      wordFolder_(withTrailingSlash(std::move(wordIndexFolder))),
      fileFolder_(withTrailingSlash(std::move(fileIndexFolder))) {}

IndexStore IndexStore::forFolders(WordIndex& index, const DataFolders& folders) {
  return IndexStore(index, folders.wordIndexPath(), folders.fileIndexPath());
}

std::string IndexStore::bucketPath(int b) const { return wordFolder_ + std::to_string(b) + ".txt"; }

bool IndexStore::storedIndexExists() const {
  struct stat st {};
  return ::stat(fileListPath().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IndexStore::writeFileList(const std::vector<std::string>& files) {
  std::string text;
  size_t total = 0;
  for (const auto& f : files) total += f.size() + 2;
  text.reserve(total);
  for (const auto& f : files) {
    // A line break inside a path would shift every later file number; such a path cannot be
    // stored faithfully, and its breaks become "?" like any other unstorable character.
    for (char c : f) text += (c == '\r' || c == '\n') ? '?' : c;
    text += "\r\n";
  }
  return writeFileAtomically(fileListPath(), text);
}

bool IndexStore::SaveWordAndFileList() {
  std::lock_guard save(index_.saveLock());
  if (!makeFolders(wordFolder_) || !makeFolders(fileFolder_)) return false;

  std::vector<std::string> files;
  uint64_t generation = 0;
  {
    auto lock = index_.readLock();
    files = index_.files();
    generation = index_.generation();
  }
  if (generation != savedGeneration_) {
    // The numbers in the old buckets name files of the old list: clear them before the new
    // list replaces the old one.
    for (int b = 1; b <= kBucketCount; ++b)
      if (!writeFileAtomically(bucketPath(b), "")) return false;
  }
  if (!writeFileList(files)) return false;
  const auto lastFile = static_cast<FileNumber>(files.size());
  files.clear();
  files.shrink_to_fit();

  std::string text;
  for (int b = 1; b <= kBucketCount; ++b) {
    text.clear();
    {
      auto lock = index_.readLock();
      // Replaced while saving: what is on disk is one consistent older state; the change that
      // replaced the index asks for its own save.
      if (index_.generation() != generation) return false;
      for (const auto& line : index_.bucket(b).lines()) appendLineText(text, line, lastFile);
    }
    if (!writeFileAtomically(bucketPath(b), text)) return false;
  }
  savedGeneration_ = generation;
  return true;
}

bool IndexStore::SaveFileList() {
  {
    std::lock_guard save(index_.saveLock());
    std::vector<std::string> files;
    bool sameIndex = false;
    {
      // The list and the generation are read together: a list of a replaced index must not
      // go out beside the old buckets.
      auto lock = index_.readLock();
      sameIndex = index_.generation() == savedGeneration_;
      if (sameIndex) files = index_.files();
    }
    if (sameIndex) {
      if (!makeFolders(fileFolder_)) return false;
      // A file appended since the last full save is harmless here: the list may run ahead.
      return writeFileList(files);
    }
  }
  return SaveWordAndFileList();
}

IndexStore::LoadResult IndexStore::LoadIndex(RunState& state) {
  LoadResult result;
  WordIndexContent content;
  std::string text;
  try {
    if (!readWholeFile(fileListPath(), text)) {
      // No file list: there is no index to load.
      result.completed = true;
      state.IndexLoaded = true;
      return result;
    }
    forEachLine(text, [&](std::string_view line) {
      content.files.emplace_back(line.empty() ? kRemovedFile : line);
    });
    result.files = content.files.size();
    content.infos.assign(content.files.size(), FileIndexInfoRecord{});
    const auto fileCount = static_cast<FileNumber>(content.files.size());

    WordLine parsed;
    for (int b = 1; b <= kBucketCount; ++b) {
      if (!state.ProgramRunning) return result;
      text.clear();
      if (!readWholeFile(bucketPath(b), text)) continue;
      WordBucket& bucket = content.buckets[static_cast<size_t>(b - 1)];
      forEachLine(text, [&](std::string_view line) {
        if (parseLineText(line, b, fileCount, parsed) == LineParse::Invalid ||
            !bucket.appendLoaded(std::move(parsed))) {
          ++result.skippedLines;
          return;
        }
        ++result.lines;
      });
      bucket.finishLoading();
    }
    result.completed = true;
  } catch (...) {
    // Out of memory on a huge file: keep what was read, as a load never fails the program.
  }
  text.clear();
  text.shrink_to_fit();
  {
    std::lock_guard save(index_.saveLock());
    index_.replaceContent(std::move(content));
    // What is in memory now is what is on disk.
    savedGeneration_ = index_.generation();
  }
  state.IndexLoaded = true;
  return result;
}

}  // namespace morvane
