#pragma once

#include "base/RunState.h"
#include "index/BuildListener.h"
#include "index/IndexCheck.h"
#include "index/IndexScope.h"
#include "index/IndexStore.h"
#include "index/LiveMatch.h"
#include "index/ReadAhead.h"
#include "index/ResumeRecord.h"
#include "index/WordIndex.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace morvane {

class SettingsFile;

// What the builder works with, passed in so that each piece can be replaced in tests.
struct IndexBuilderDeps {
  WordIndex& index;
  IndexStore& store;
  RunState& state;
  SettingsFile& settings;  // the resume record, section "CurrentIndexFiles"
  // The catalogue files in catalogue order; the source holds CatalogueLock for the whole pass.
  CatalogueFiles catalogue;
  // The text of a file (content extraction). A throw counts as a file without words.
  std::function<std::string(const std::string&)> readFile;
  // Stores the scope and types once the catalogue is loaded; may be empty.
  std::function<bool()> saveSetting;
  // The program's own folders (each ending in "/"): their files are never indexed.
  std::vector<std::string> ownFolders;
  // The pass's own save failed (the reason): logs it and has the save tried again (the
  // saver); may be empty.
  std::function<void(const std::string& reason)> onSaveFailed = {};
};

// Builds the word index from scratch for the index scope, from the catalogue's files, and
// continues a paused build. One pass runs at a time, on the builder's own thread. Nothing is
// written while the pass runs: the stored index stays the old one until the pass ends and
// saves the new index, with its resume record, as one set (IndexStore), so a build killed at
// any moment leaves the old index or the new one, paused or done.
//
// The words of file n enter the buckets after those of file n - 1, whatever the number of
// reading threads, so the stored index is byte for byte the one a single thread would write.
class IndexBuilder {
public:
  explicit IndexBuilder(IndexBuilderDeps deps);
  IndexBuilder(const IndexBuilder&) = delete;
  IndexBuilder& operator=(const IndexBuilder&) = delete;
  // Waits for a running pass; a pass that sees ProgramRunning cleared ends as a pause.
  ~IndexBuilder();

  // Shared flags, polled without a lock.
  std::atomic<bool> IndexingRunning{false};
  std::atomic<bool> IndexPaused{false};
  std::atomic<bool> IndexCancel{true};
  std::atomic<int> IndexSpeed{1};

  void setListener(BuildListener* listener) { listener_ = listener; }
  // Threads that read and tokenise ahead of the word entry; 0 reads on the builder's thread.
  void setReadThreads(size_t n) { readThreads_ = n; }

  // Starts a new build of `scope` on the builder's thread: it waits for the catalogue (Stop
  // cancels it without touching the index), stores the settings, replaces the index by an
  // empty one and runs the pass. False when a pass already runs.
  bool StartCreatIndex(const IndexScope& scope);
  // Continues the paused build after the recorded file, on the builder's thread. When the
  // stored index was never loaded it is loaded first, so that the words entered before the
  // pause are kept; a load that does not complete resumes nothing and writes nothing.
  bool ResumeCreatIndex();
  // Waits until the running pass (if any) has ended.
  void wait();

  // The Pause button: the pass ends after the current file, as a pause.
  void Pause();
  // Stop: the pass ends within the current file and keeps the words entered so far; the
  // resume record is cleared.
  void Stop();

  // The search box changed: the words to match while indexing.
  void UserInputChange(const std::string& text, bool contentSearchOn) {
    liveMatch_.UserInputChange(text, contentSearchOn);
  }

  // Reads the resume record at start; sets IndexPaused when a paused build exists.
  PausedBuild startupCheck();

  // Enters the words of file FilePathNum (read from FilePath) and reports a match. Part of a
  // pass: with IndexCancel set (as it is outside a pass) tokenising stops at once.
  void AddWordToWordArr(const std::string& FilePath, FileNumber FilePathNum);

  // The last progress values (current, total).
  int64_t current() const { return current_.load(); }
  int64_t total() const { return total_.load(); }

private:
  enum class PassKind { Build, Resume };
  void runStart(IndexScope scope);
  void runResume();
  void CreatIndex(const IndexScope& scope);
  bool selectFiles(const IndexScope& scope);
  void wordPass(size_t first, size_t end, PassKind kind);
  void enterWords(const FileWords& words, FileNumber n);
  FileWords readWords(const std::string& path);
  void endPass();
  void onPaused(const std::string& now);
  void onComplete();
  void saveFailed(const std::string& reason);
  void progress(size_t position, const std::string& path);
  void text(BuildTextTarget target, const std::string& t);

  IndexBuilderDeps deps_;
  BuildListener* listener_ = nullptr;
  BuildListener noListener_;
  size_t readThreads_ = 2;

  ResumeRecord record_;
  LiveMatch liveMatch_;

  std::atomic<int64_t> current_{0}, total_{0};
  std::string currentPath_;  // builder thread only

  std::mutex passMutex_;     // serialises starting and joining passes
  std::jthread worker_;      // thread 1 or 2
};

}  // namespace morvane
