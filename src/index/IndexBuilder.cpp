#include "index/IndexBuilder.h"

#include "base/FileIO.h"
#include "index/DistinctWords.h"

#include <malloc.h>
#include <sys/stat.h>

#include <charconv>
#include <chrono>

namespace morvane {

IndexBuilder::IndexBuilder(IndexBuilderDeps deps) : deps_(std::move(deps)), record_(deps_.settings) {
  // The record is written with the index it belongs to.
  deps_.store.useResumeRecord(deps_.settings);
}

IndexBuilder::~IndexBuilder() {
  if (worker_.joinable()) worker_.join();
}

void IndexBuilder::text(BuildTextTarget target, const std::string& t) {
  (listener_ ? listener_ : &noListener_)->buildText(target, t);
}

void IndexBuilder::wait() {
  std::lock_guard lock(passMutex_);
  if (worker_.joinable()) worker_.join();
}

bool IndexBuilder::StartCreatIndex(const IndexScope& scope) {
  std::lock_guard lock(passMutex_);
  if (IndexingRunning && worker_.joinable()) return false;
  if (worker_.joinable()) worker_.join();
  BuildListener& l = listener_ ? *listener_ : noListener_;
  IndexingRunning = true;
  IndexPaused = false;
  IndexCancel = false;
  l.gauge(0);
  worker_ = std::jthread([this, scope] { runStart(scope); });
  return true;
}

void IndexBuilder::runStart(IndexScope scope) {
  BuildListener& l = listener_ ? *listener_ : noListener_;
  bool waited = false;
  while (!deps_.state.CatalogueLoaded) {
    if (!waited) {
      text(BuildTextTarget::MainStatus, "    Indexing, Waiting for loading completed......");
      text(BuildTextTarget::WindowStatus, "    Indexing, Waiting for loading completed......");
      text(BuildTextTarget::StatusLine, "Waiting for loading completed......");
      l.pauseEnabled(false);
      waited = true;
    }
    if (!deps_.state.ProgramRunning) return;
    if (IndexCancel) {
      IndexingRunning = false;
      text(BuildTextTarget::MainStatus, "Index Canceled");
      l.buildCanceled();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (deps_.saveSetting) deps_.saveSetting();
  l.pauseEnabled(true);
  text(BuildTextTarget::MainStatus, "   Indexing");
  text(BuildTextTarget::WindowStatus, "Indexing");
  text(BuildTextTarget::StatusLine, "Preparing......");
  // A new build starts over: the buckets and the file list are replaced by empty ones, in
  // memory only; the stored index is replaced when the pass has ended.
  deps_.index.clear();
  deps_.store.beginBuild();
  IndexCancel = false;
  total_ = 0;
  current_ = 0;
  CreatIndex(scope);
}

bool IndexBuilder::selectFiles(const IndexScope& scope) {
  if (!deps_.catalogue) return true;
  // CheckIfInIndexScope asks for a scope folder holding the path (the first one decides, so a
  // file below nested scopes is taken once) and for an extension of the type list. The files
  // enter the list only after the catalogue pass, so that IndexLock is never taken while
  // CatalogueLock is held.
  std::vector<FileListTempRecord> selected;
  deps_.catalogue([&](const FileListTempRecord& f) {
    if (scope.CheckIfInIndexScope(f.filePath) && IndexScope::selectable(f.filePath, deps_.ownFolders)) selected.push_back(f);
    return true;
  });
  for (const auto& f : selected) deps_.index.appendFileEntry(f.filePath, {f.size1, f.modified});
  return true;
}

void IndexBuilder::CreatIndex(const IndexScope& scope) {
  selectFiles(scope);
  size_t count;
  {
    auto lock = deps_.index.readLock();
    count = deps_.index.fileCount();
  }
  total_ = static_cast<int64_t>(count) - 1;
  ::malloc_trim(0);
  wordPass(0, count, PassKind::Build);
  // Memory now holds the whole new index, whether or not the old one was ever loaded.
  deps_.state.IndexLoaded = true;
  endPass();
}

bool IndexBuilder::ResumeCreatIndex() {
  std::lock_guard lock(passMutex_);
  if (IndexingRunning && worker_.joinable()) return false;
  if (worker_.joinable()) worker_.join();
  IndexPaused = false;
  IndexCancel = false;
  IndexingRunning = true;
  worker_ = std::jthread([this] { runResume(); });
  return true;
}

void IndexBuilder::runResume() {
  if (!deps_.state.IndexLoaded) {
    // Without the stored words the pass would write buckets holding only the files after the
    // pause; load them first, and resume nothing unless the load completes.
    if (!deps_.store.LoadIndex(deps_.state).completed) {
      IndexingRunning = false;
      return;
    }
  }
  const std::string recorded = record_.pausedPath();
  size_t count, p;
  {
    auto lock = deps_.index.readLock();
    count = deps_.index.fileCount();
    p = count;
    const auto& files = deps_.index.files();
    for (size_t i = 0; i < files.size(); ++i)
      if (files[i] == recorded) {
        p = i;
        break;
      }
  }
  total_ = static_cast<int64_t>(count) - 1;
  IndexPaused = false;
  IndexCancel = false;
  IndexingRunning = true;
  deps_.store.beginBuild();
  if (p < count) wordPass(p + 1, count, PassKind::Resume);
  endPass();
}

FileWords IndexBuilder::readWords(const std::string& path) {
  FileWords out;
  if (!isRegularFile(path)) return out;
  out.exists = true;
  std::string content;
  if (deps_.readFile) {
    try {
      content = deps_.readFile(path);
    } catch (...) {
      return out;  // no text: the file keeps its number and enters no words
    }
  }
  HashedWords words = GetHashedDistinctWords(content, TokenizeControl{&IndexCancel, &IndexSpeed});
  out.words = std::move(words.words);
  out.hashes = std::move(words.hashes);
  return out;
}

void IndexBuilder::progress(size_t position, const std::string& path) {
  current_ = static_cast<int64_t>(position);
  currentPath_ = path;
  BuildProgress p;
  p.current = current_;
  p.total = total_;
  p.path = path;
  p.gauge = progressPercent(p.current, p.total);
  const std::string counts = std::to_string(p.current) + "/" + std::to_string(p.total);
  p.mainText = "      Indexing     " + counts + " files indexed";
  p.windowText = counts + " files indexed";
  (listener_ ? listener_ : &noListener_)->buildProgress(p);
}

void IndexBuilder::wordPass(size_t first, size_t end, PassKind kind) {
  std::unique_ptr<ReadAhead> ahead;
  const auto pathAt = [this](size_t i) {
    auto lock = deps_.index.readLock();
    return std::string(deps_.index.filePath(static_cast<FileNumber>(i + 1)));
  };
  if (readThreads_ > 0 && first < end)
    ahead = std::make_unique<ReadAhead>(
        first, end, readThreads_, [&](size_t i) { return readWords(pathAt(i)); },
        [this] { return IndexSpeed.load() >= 2; });
  for (size_t i = first; i < end; ++i) {
    const std::string path = pathAt(i);
    if (kind == PassKind::Build) progress(i, path);
    FileWords words = ahead ? ahead->take(i) : readWords(path);
    if (words.exists) enterWords(words, static_cast<FileNumber>(i + 1));
    if (kind == PassKind::Resume) progress(i, path);
    if (IndexPaused || IndexCancel) break;
    if (!deps_.state.ProgramRunning) {
      IndexPaused = true;
      break;
    }
  }
}

void IndexBuilder::AddWordToWordArr(const std::string& FilePath, FileNumber FilePathNum) {
  FileWords words = readWords(FilePath);
  if (words.exists) enterWords(words, FilePathNum);
}

void IndexBuilder::enterWords(const FileWords& words, FileNumber n) {
  const LiveMatch::Words search = liveMatch_.words();
  const size_t entered = deps_.index.addFileWords(words.words, n, &IndexCancel, words.hashes);
  // A file stopped half way is matched on the words it entered.
  if (auto row = LiveMatch::row(search, std::span(words.words).first(entered), deps_.index, n))
    (listener_ ? listener_ : &noListener_)->buildMatch(*row);
}

void IndexBuilder::endPass() {
  deps_.store.endBuild();
  // The index and its resume record (written, or cleared when done) are stored together.
  IndexStore::BuildEnd end;
  const std::string now = localDateTimeText();
  if (IndexPaused) end = {IndexStore::BuildEnd::Kind::Paused, currentPath_, progressPercent(current_, total_), now};
  const bool saved = deps_.store.SaveWordAndFileList(end);
  if (IndexPaused) onPaused(now);
  else onComplete();
  if (!saved) saveFailed(deps_.store.lastError());
  IndexingRunning = false;
}

void IndexBuilder::saveFailed(const std::string& reason) {
  text(BuildTextTarget::MainStatus, "Index not saved: " + reason);
  (listener_ ? listener_ : &noListener_)->buildSaveFailed(reason);
  if (deps_.onSaveFailed) deps_.onSaveFailed(reason);
}

void IndexBuilder::onPaused(const std::string& now) {
  text(BuildTextTarget::MainStatus, "       Index Pause");
  text(BuildTextTarget::StatusLine, ResumeRecord::pauseStatusLine(now));
  BuildListener& l = listener_ ? *listener_ : noListener_;
  l.pauseEnabled(true);
  l.buildPaused();
}

void IndexBuilder::onComplete() {
  text(BuildTextTarget::MainStatus, "Index OK");
  (listener_ ? listener_ : &noListener_)->buildComplete();
}

void IndexBuilder::Pause() {
  IndexPaused = true;
  (listener_ ? listener_ : &noListener_)->pauseEnabled(false);
}

void IndexBuilder::Stop() {
  IndexingRunning = false;
  (void)record_.clear();  // as in onPaused
  text(BuildTextTarget::MainStatus, "Index Stop");
  // Last, so that what the ending pass reports follows "Index Stop".
  IndexCancel = true;
}

PausedBuild IndexBuilder::startupCheck() {
  const PausedBuild out = record_.read();
  IndexingRunning = false;
  IndexPaused = out.paused;
  if (!out.paused) return out;
  BuildListener& l = listener_ ? *listener_ : noListener_;
  text(BuildTextTarget::MainStatus, "      Index Pause");
  if (out.gauge) l.gauge(*out.gauge);
  text(BuildTextTarget::StatusLine, out.statusLine);
  return out;
}

}  // namespace morvane
