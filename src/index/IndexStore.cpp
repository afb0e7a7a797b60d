#include "index/IndexStore.h"

#include "base/DataFolders.h"
#include "base/FileIO.h"
#include "base/PathText.h"
#include "base/Text.h"
#include "index/IndexLineFormat.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace morvane {
namespace {

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool removeTree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  return !ec;
}

void syncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string parentOf(const std::string& folderWithoutSlash) {
  const size_t slash = folderWithoutSlash.rfind('/');
  return slash == std::string::npos ? "." : folderWithoutSlash.substr(0, slash + 1);
}

// A shared (readers) or exclusive (the swap) flock on the store's lock file for one scope. A
// lock file that cannot be opened (a reader without write access to the folder) is read
// without it.
class FilesLock {
public:
  FilesLock(const std::string& path, int operation) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0)
      while (::flock(fd_, operation) != 0 && errno == EINTR) {
      }
  }
  ~FilesLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FilesLock(const FilesLock&) = delete;
  FilesLock& operator=(const FilesLock&) = delete;

private:
  int fd_ = -1;
};

}  // namespace

// The folders of one stored set: W and F without their trailing "/" (".new" and ".old" are
// added to these).
struct IndexStore::Paths {
  std::string w, f;
  explicit Paths(const IndexStore& s)
      : w(withoutTrailingSlash(s.wordFolder_)), f(withoutTrailingSlash(s.fileFolder_)) {}
};

IndexStore::IndexStore(WordIndex& index, std::string wordIndexFolder, std::string fileIndexFolder)
    : index_(index),
      wordFolder_(withTrailingSlash(std::move(wordIndexFolder))),
      fileFolder_(withTrailingSlash(std::move(fileIndexFolder))),
      writerLock_(lockFolder() + "IndexWriter.lock") {}

IndexStore IndexStore::forFolders(WordIndex& index, const DataFolders& folders) {
  return IndexStore(index, folders.wordIndexPath(), folders.fileIndexPath());
}

std::string IndexStore::bucketPath(int b) const { return wordFolder_ + std::to_string(b) + ".txt"; }
std::string IndexStore::swapMarker() const { return withoutTrailingSlash(fileFolder_) + ".swap"; }
std::string IndexStore::lockFolder() const { return parentOf(withoutTrailingSlash(fileFolder_)); }

bool IndexStore::storedIndexExists() const {
  const Paths p(*this);
  for (const std::string& list : {fileListPath(), p.f + ".new/file.txt"}) {
    struct stat st {};
    if (::stat(list.c_str(), &st) == 0) {
      if (S_ISREG(st.st_mode) && (list == fileListPath() || exists(swapMarker()))) return true;
      continue;
    }
    // A list that cannot be examined may still be there: it is not "no index".
    if (errno != ENOENT && errno != ENOTDIR) return true;
  }
  return false;
}

bool IndexStore::acquireWriter(std::string* error) {
  std::lock_guard save(index_.saveLock());
  makeFolders(lockFolder());
  if (!writerLock_.acquire(runningProgramName(), error)) return false;
  // A writer finishes what a killed one left, so that the resume record it reads next is the
  // one of the stored index.
  if (!recover() && error) *error = lastError_;
  return true;
}

std::string IndexStore::lastError() const {
  std::lock_guard save(index_.saveLock());
  return lastError_;
}

std::string IndexStore::readOnlyReason() const {
  std::lock_guard save(index_.saveLock());
  return index_.generation() == readOnlyGeneration_ ? readOnlyReason_ : std::string();
}

void IndexStore::beginBuild() {
  std::lock_guard save(index_.saveLock());
  building_ = true;
}

void IndexStore::endBuild() {
  std::lock_guard save(index_.saveLock());
  building_ = false;
}

bool IndexStore::fail(std::string reason) {
  lastError_ = std::move(reason);
  return false;
}

// Finishes a swap a killed writer left behind, or removes staging it never declared complete.
// Under SaveLock and the writer lock.
bool IndexStore::recover() {
  const Paths p(*this);
  if (exists(swapMarker())) {
    std::string marker;
    if (!readFileContent(swapMarker(), marker).read()) return fail(errnoText("cannot read " + swapMarker()));
    FilesLock lock(lockFolder() + "IndexFiles.lock", LOCK_EX);
    for (const std::string& x : {p.w, p.f}) {
      if (!exists(x + ".new")) continue;
      if (exists(x)) {
        if (!removeTree(x + ".old") || ::rename(x.c_str(), (x + ".old").c_str()) != 0)
          return fail(errnoText("cannot move " + x + " aside"));
      }
      if (::rename((x + ".new").c_str(), x.c_str()) != 0)
        return fail(errnoText("cannot move " + x + ".new into place"));
    }
    syncFolder(parentOf(p.w));
    syncFolder(parentOf(p.f));
    // The marker stays until the record that goes with the set is written.
    if (!applyRecord(marker)) return false;
    if (::unlink(swapMarker().c_str()) != 0 && errno != ENOENT)
      return fail(errnoText("cannot remove " + swapMarker()));
  }
  for (const std::string& x : {p.w, p.f}) {
    removeTree(x + ".new");
    removeTree(x + ".old");
  }
  return true;
}

// The marker: "swap", then for the save that ended a build pass "done", or "paused" and the
// record's path, progress and time, one per line.
namespace {

std::string markerText(const std::optional<IndexStore::BuildEnd>& end) {
  std::string text = "swap\r\n";
  if (!end) return text;
  if (end->kind == IndexStore::BuildEnd::Kind::Done) return text + "done\r\n";
  std::string path = end->path;
  for (char& c : path)
    if (c == '\r' || c == '\n') c = '?';
  return text + "paused\r\n" + path + "\r\n" + (end->percent ? std::to_string(*end->percent) : "") +
         "\r\n" + end->time + "\r\n";
}

}  // namespace

bool IndexStore::applyRecord(const std::string& marker) {
  const auto lines = splitLines(marker);
  if (!record_ || lines.size() < 2) return true;
  bool written = true;
  if (lines[1] == "done") written = record_->clear();
  else if (lines[1] == "paused" && lines.size() >= 5)
    written = record_->recordPause(lines[2], parseDecimal<int>(lines[3]), lines[4]);
  if (!written) return fail("cannot write the resume record: " + record_->lastError());
  return true;
}

// Checks that this process may write now; takes the writer lock for the save (`tookLock`)
// when it is not held for longer. Under SaveLock.
bool IndexStore::prepareToWrite(uint64_t generation, bool& tookLock) {
  tookLock = false;
  if (generation == readOnlyGeneration_)
    return fail("the stored index is kept as it is, because " + readOnlyReason_);
  if (!makeFolders(lockFolder())) return fail(errnoText("cannot create " + lockFolder()));
  if (!writerLock_.held()) {
    std::string error;
    if (!writerLock_.acquire(runningProgramName(), &error)) return fail(error);
    tookLock = true;
  }
  return recover();
}

// Releases a writer lock taken for one save when the save ends.
class IndexStore::SaveScope {
public:
  explicit SaveScope(IndexStore& store) : store_(store) {}
  ~SaveScope() {
    if (tookLock) store_.writerLock_.release();
  }
  SaveScope(const SaveScope&) = delete;
  SaveScope& operator=(const SaveScope&) = delete;
  bool tookLock = false;

private:
  IndexStore& store_;
};

bool IndexStore::writeFileList(const std::string& path, const std::vector<std::string>& files,
                               size_t count, bool atomically) {
  std::string text;
  size_t total = 0;
  for (size_t i = 0; i < count; ++i) total += files[i].size() + 2;
  text.reserve(total);
  for (size_t i = 0; i < count; ++i) {
    // A line break inside a path would shift every later file number; such a path cannot be
    // stored faithfully, and its breaks become "?" like any other unstorable character.
    for (char c : files[i]) text += (c == '\r' || c == '\n') ? '?' : c;
    text += "\r\n";
  }
  return atomically ? writeFileAtomically(path, text, &lastError_) : writeFileDurably(path, text, &lastError_);
}

// The staged set, declared complete and swapped in. Under SaveLock.
bool IndexStore::writeSet(const std::vector<std::string>& files, uint64_t generation, FileNumber lastFile) {
  const Paths p(*this);
  for (const std::string& x : {p.w, p.f})
    if (!removeTree(x + ".new") || !makeFolders(x + ".new")) return fail(errnoText("cannot create " + x + ".new"));
  std::string text;
  for (int b = 1; b <= kBucketCount; ++b) {
    text.clear();
    {
      auto lock = index_.readLock();
      // Replaced while saving: the change that replaced the index asks for its own save.
      if (index_.generation() != generation) return fail("the index was replaced while it was saved");
      // Numbers above the list's last file are left out: their files are not in this set.
      for (const auto& line : index_.bucket(b).lines()) appendLineText(text, line, lastFile);
    }
    if (!writeFileDurably(p.w + ".new/" + std::to_string(b) + ".txt", text, &lastError_)) return false;
  }
  if (!writeFileList(p.f + ".new/file.txt", files, files.size(), false)) return false;
  syncFolder(p.w + ".new");
  syncFolder(p.f + ".new");
  // From here on the new set is the stored one.
  const std::optional<BuildEnd> end = generation == buildEndGeneration_ ? buildEnd_ : std::nullopt;
  if (!writeFileAtomically(swapMarker(), markerText(end), &lastError_)) return false;
  return recover();
}

bool IndexStore::SaveWordAndFileList(std::optional<BuildEnd> end) {
  std::lock_guard save(index_.saveLock());
  if (building_) return true;
  std::vector<std::string> files;
  uint64_t generation = 0;
  {
    auto lock = index_.readLock();
    files = index_.files();
    generation = index_.generation();
  }
  if (end) {
    buildEnd_ = std::move(end);
    buildEndGeneration_ = generation;
  }
  SaveScope scope(*this);
  if (!prepareToWrite(generation, scope.tookLock)) return false;
  const auto lastFile = static_cast<FileNumber>(files.size());
  if (!writeSet(files, generation, lastFile)) {
    // A set never declared complete is of no use; on a full disk its room is needed.
    if (!exists(swapMarker()))
      for (const std::string& x : {Paths(*this).w, Paths(*this).f}) removeTree(x + ".new");
    return false;
  }
  if (generation == buildEndGeneration_) buildEnd_.reset();
  savedGeneration_ = generation;
  savedFiles_ = files.size();
  return true;
}

bool IndexStore::SaveFileList() {
  {
    std::lock_guard save(index_.saveLock());
    if (building_) return true;
    std::vector<std::string> files;
    uint64_t generation = 0;
    {
      // The list and the generation are read together: a list of a replaced index must not
      // go out beside the old buckets.
      auto lock = index_.readLock();
      generation = index_.generation();
      if (generation == savedGeneration_) files = index_.files();
    }
    if (generation == savedGeneration_) {
      SaveScope scope(*this);
      if (!prepareToWrite(generation, scope.tookLock)) return false;
      // Files appended since the last full save stay out until the full save that enters
      // their words: a listed file always has its words on disk.
      return writeFileList(fileListPath(), files, std::min(files.size(), savedFiles_), true);
    }
  }
  return SaveWordAndFileList();
}

IndexStore::LoadResult IndexStore::LoadIndex(RunState& state) {
  LoadResult result;
  WordIndexContent content;
  std::string text;
  const Paths p(*this);
  {
    FilesLock lock(lockFolder() + "IndexFiles.lock", LOCK_SH);
    // A set declared complete but not yet swapped in is the stored one.
    const bool staged = exists(swapMarker());
    const auto folderOf = [&](const std::string& x) {
      return staged && exists(x + ".new") ? x + ".new/" : x + "/";
    };
    const std::string wordFolder = folderOf(p.w);
    const std::string listPath = folderOf(p.f) + "file.txt";
    const auto failed = [&](const std::string& path, const FileRead& r) {
      result.failedFile = path;
      result.failure = r.error;
    };
    try {
      const FileRead list = readFileContent(listPath, text);
      if (list.missing()) {
        // No file list: there is no index to load.
        result.completed = true;
        state.IndexLoaded = true;
        return result;
      }
      if (list.failed()) failed(listPath, list);
      if (list.read()) {
        forEachLine(text, [&](std::string_view line) {
          content.files.emplace_back(line.empty() ? kRemovedFile : line);
        });
        result.files = content.files.size();
        content.infos.assign(content.files.size(), FileIndexInfoRecord{});
        const auto fileCount = static_cast<FileNumber>(content.files.size());

        WordLine parsed;
        result.completed = true;
        for (int b = 1; b <= kBucketCount; ++b) {
          if (!state.ProgramRunning) return LoadResult{};
          const std::string path = wordFolder + std::to_string(b) + ".txt";
          const FileRead r = readFileContent(path, text);
          if (r.missing()) continue;
          if (r.failed()) {
            failed(path, r);
            result.completed = false;
            break;
          }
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
      }
    } catch (const std::bad_alloc&) {
      result.completed = false;
      result.failedFile = listPath;
      result.failure = "out of memory while reading the stored index";
    }
  }
  text.clear();
  text.shrink_to_fit();
  {
    std::lock_guard save(index_.saveLock());
    index_.replaceContent(std::move(content));
    // What is in memory now is what is on disk, or, after a failure, part of it.
    savedGeneration_ = index_.generation();
    savedFiles_ = result.files;
    if (!result.completed) {
      readOnlyGeneration_ = index_.generation();
      readOnlyReason_ = result.failure.empty() ? "it could not be read" : result.failure;
    }
  }
  state.IndexLoaded = true;
  return result;
}

}  // namespace morvane
