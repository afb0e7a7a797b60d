#pragma once

#include "base/DataFolderLock.h"
#include "base/RunState.h"
#include "index/ResumeRecord.h"
#include "index/WordIndex.h"

#include <cstdint>
#include <optional>
#include <string>

namespace morvane {

class DataFolders;

// The stored form of the word index: "1.txt" .. "20.txt" in the word-index folder W (one
// bucket line per text line) and "file.txt" in the file-index folder F (one path per line),
// CR LF after every line, no header.
//
// Crash safety. A full save never touches the stored set in place: it writes a whole new set
// into the staging folders "W.new" and "F.new" (each file flushed), then declares it complete
// by creating the marker "F.swap" atomically, and only then swaps it in: W and F move to
// "W.old" and "F.old", the staged folders take their names, the marker and the old folders
// go. So after a kill at any moment the stored index is either the last complete set or, when
// the marker exists, the staged one, which the next writer swaps in (roll forward; every step
// can be repeated) and every reader reads meanwhile ("X.new" where it still exists, else "X").
// Staging left without a marker was never complete and is removed. Readers hold a shared flock
// on "IndexFiles.lock" beside F while they read and the swap an exclusive one, so no reader
// sees half a swap. A list-only save (a removal or a rename) replaces "file.txt" alone, holding
// only the files the buckets on disk already know, so a listed file always has its words.
//
// The resume record of a build (useResumeRecord) travels in the marker: a build's save that
// ends a pass writes the record (a pause) or clears it (done) when its set is swapped in, by
// whichever writer completes the swap. So the stored index and the record always agree: a
// kill leaves the old index with the old record, or the new one with its own.
//
// One writer per data folder: "IndexWriter.lock" beside F (DataFolderLock). A long-running
// writer takes it with acquireWriter(); a save without it takes it for the save only, and a
// save while another process holds it fails, saying which process.
//
// An index whose load did not complete (a file that exists but could not be read) is kept
// read-only: saves of it are refused with the reason, so that the files that could not be
// read are never written over. A new build (a new generation) may replace it.
class IndexStore {
public:
  IndexStore(WordIndex& index, std::string wordIndexFolder, std::string fileIndexFolder);
  static IndexStore forFolders(WordIndex& index, const DataFolders& folders);

  const std::string& wordIndexFolder() const { return wordFolder_; }
  const std::string& fileIndexFolder() const { return fileFolder_; }
  std::string bucketPath(int b) const;
  std::string fileListPath() const { return fileFolder_ + "file.txt"; }
  // A stored index is there, readable or not (a file list that cannot even be examined counts).
  bool storedIndexExists() const;

  // Takes the writer lock for the life of this store (or until releaseWriter) and finishes a
  // swap a killed writer left. False, with the holder in *error, when another process writes
  // this data folder.
  bool acquireWriter(std::string* error);
  void releaseWriter() { writerLock_.release(); }

  // How a build pass ended, for the resume record that goes with its save.
  struct BuildEnd {
    enum class Kind { Paused, Done } kind = Kind::Done;
    std::string path;            // paused: the last file processed
    std::optional<int> percent;  // paused: the progress, when known
    std::string time;            // paused: when
  };
  // The settings holding the resume record that build saves write (see above).
  void useResumeRecord(SettingsFile& settings) { record_.emplace(settings); }

  // Writes the 20 buckets and the file list under SaveLock as one new stored set; each list is
  // copied under a short IndexLock hold. `end`: the save that ends a build pass; its record is
  // written with this set, and with any later save of this index should this one fail. False when the set could not be written (lastError()
  // says why); the previous set then stays in place. While a build runs (beginBuild) nothing
  // is written and true is returned: the build's own save at its end writes what changed.
  bool SaveWordAndFileList(std::optional<BuildEnd> end = std::nullopt);
  // Writes "file.txt" alone (after a removal or a rename); a full save when the index was
  // replaced since the last save.
  bool SaveFileList();
  // Why the last save failed.
  std::string lastError() const;

  // A build has replaced the index in memory and is entering words: until endBuild, saves of
  // other writers wait for the build's own.
  void beginBuild();
  void endBuild();

  struct LoadResult {
    // false: stopped because ProgramRunning was cleared, or a file could not be read
    bool completed = false;
    size_t files = 0;
    size_t lines = 0;         // lines kept, empty lines included
    size_t skippedLines = 0;  // lines that did not parse, or repeated a word
    std::string failedFile;   // the file that could not be read, and why
    std::string failure;
  };
  // Reads the stored index into memory (replacing it) and sets IndexLoaded. A file that exists
  // but cannot be read (or is read short) ends the load: what was read before stays in memory
  // for searching, the store turns read-only for it, and the result names the file and the
  // reason. Stops without setting IndexLoaded when ProgramRunning is cleared. A missing bucket
  // is empty; no content of the files is trusted (see parseLineText). The file list is read as
  // written, one path per line; an empty line counts as a removed file so that the numbers
  // after it keep their meaning.
  LoadResult LoadIndex(RunState& state);
  // Why the loaded index may not be saved; empty when it may.
  std::string readOnlyReason() const;

private:
  struct Paths;
  class SaveScope;
  bool writeSet(const std::vector<std::string>& files, uint64_t generation, FileNumber lastFile);
  bool writeFileList(const std::string& path, const std::vector<std::string>& files, size_t count,
                     bool atomically);
  bool prepareToWrite(uint64_t generation, bool& tookLock);
  bool recover();
  bool applyRecord(const std::string& marker);
  std::string swapMarker() const;
  std::string lockFolder() const;
  bool fail(std::string reason);

  WordIndex& index_;
  std::string wordFolder_;
  std::string fileFolder_;
  // Guarded by SaveLock (the index's saveLock()).
  // The index generation that the files on disk hold. None at first: an index that was not
  // loaded from these files replaces them as a new one.
  uint64_t savedGeneration_ = UINT64_MAX;
  size_t savedFiles_ = 0;  // files in the last full save: the list-only save writes no more
  uint64_t readOnlyGeneration_ = UINT64_MAX;
  std::string readOnlyReason_;
  std::string lastError_;
  bool building_ = false;
  std::optional<ResumeRecord> record_;
  // The end of the build pass whose index is in memory, until a save has stored it.
  std::optional<BuildEnd> buildEnd_;
  uint64_t buildEndGeneration_ = UINT64_MAX;
  DataFolderLock writerLock_;
};

}  // namespace morvane
