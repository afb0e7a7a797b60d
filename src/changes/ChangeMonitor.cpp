#include "changes/ChangeMonitor.h"

#include "base/DosDateTime.h"
#include "base/FileIO.h"
#include "base/PathText.h"
#include "catalogue/Catalogue.h"
#include "catalogue/FolderWalk.h"
#include "index/FileSizeAndDate.h"

#include <sys/stat.h>

namespace morvane {

bool isReadableFileType(const std::string& path) {
  const std::string ext = IndexScope::extensionOf(path);
  return !ext.empty() && ("|" + std::string(kReadableFileTypes) + "|").find("|" + ext + "|") != std::string::npos;
}

ChangeMonitor::ChangeMonitor(ChangeMonitorDeps deps)
    : deps_(std::move(deps)), filter_(deps_.ownFolders) {}

ChangeMonitor::~ChangeMonitor() { stop(); }

void ChangeMonitor::start(ChangeQueue& queue) {
  stop();
  thread_ = std::jthread([this, &queue](std::stop_token st) { run(st, queue); });
}

void ChangeMonitor::stop() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  thread_.join();
}

void ChangeMonitor::run(std::stop_token stop, ChangeQueue& queue) {
  while (!stop.stop_requested() && deps_.state.ProgramRunning) {
    auto e = queue.pop(std::chrono::milliseconds(100));
    if (!e) continue;
    try {
      handle(*e);
    } catch (...) {
      // One change that fails (out of memory, a vanished file) must not end the monitor.
    }
  }
}

void ChangeMonitor::light(int n, bool busy) {
  if (listener_) listener_->setLight(n, busy ? 0 : 1);
}

IndexUpdateContext ChangeMonitor::context() {
  return IndexUpdateContext{deps_.index, deps_.state, deps_.indexingRunning, deps_.readFile, {}, {}};
}

FileNumber ChangeMonitor::indexed(const std::string& path) const {
  auto lock = deps_.index.readLock();
  const auto& files = deps_.index.files();
  for (size_t i = 0; i < files.size(); ++i)
    if (files[i] == path) return static_cast<FileNumber>(i + 1);
  return 0;
}

void ChangeMonitor::handle(const ChangeEvent& e) {
  if (!deps_.state.ProgramRunning || !deps_.state.ChangeMonitoringOn) return;
  const FilteredChange c = filter_.WMSHNOTIFY(e);
  if (e.kind != ChangeEvent::Kind::Overflow && e.time) lastHandled_ = e.time;
  using Action = FilteredChange::Action;
  switch (c.action) {
    case Action::Drop: return;
    case Action::Queue: apply(c.record); return;
    case Action::RenameFolder:
      if (deps_.catalogue) deps_.catalogue->CatalogueRenameFolder(c.record.path, c.record.path2);
      renameFolderInIndex(c.record.path, c.record.path2);
      // From where nothing was indexed (outside the scope, a folder the walk skips): its
      // contents arrive as a folder moved in does.
      if (deps_.scope) {
        const IndexScope scope = deps_.scope();
        if (!scopeCovers(scope, c.record.path) && scopeCovers(scope, c.record.path2))
          addFolderToIndex(c.record.path2);
      }
      return;
    case Action::CreateFolder:
      // A folder moved in comes with one report for all it holds.
      if (deps_.catalogue) deps_.catalogue->CatalogueAddFolder(c.record.path);
      addFolderToIndex(c.record.path);
      return;
    case Action::DeleteFolder:
      if (deps_.catalogue) deps_.catalogue->CatalogueDeleteFolder(c.record.path);
      removeFolderFromIndex(c.record.path);
      return;
    case Action::Rescan:
      // Every lost report came after the last one handled; DOS times have 2-second steps.
      if (listener_) listener_->rescanning();
      // The report names the folder it lost track of, when it knows one; else every drive.
      if (deps_.catalogue) deps_.catalogue->rereadDrives(e.path);
      if (deps_.rescan) deps_.rescan(lastHandled_ ? dosDateTimeOf(lastHandled_ - 2) : -1);
      return;
  }
}

void ChangeMonitor::apply(const TRec& r) {
  if (r.path.empty() || r.path.find_first_of("~$") != std::string::npos) return;
  switch (r.changeType) {
    case 1: DeleteAFile(r.path); break;
    case 2: AddAFile(r.path); break;
    case 3:
      if (r.path2.find_first_of("~$") != std::string::npos) DeleteAFile(r.path);
      else RenameAFile(r.path, r.path2);
      break;
    case 4: ModifyAFile(r.path); break;
    default: return;
  }
  ++applied_;
  if (listener_) listener_->changeApplied(r);
}

void ChangeMonitor::DeleteAFile(const std::string& path) {
  light(8, true);
  if (deps_.catalogue) deps_.catalogue->CatalogueDeleteFile(path);
  light(8, false);
  if (!deps_.state.IndexLoaded) return;
  light(9, true);
  if (FileNumber n = indexed(path)) {
    deps_.index.setFilePath(n, std::string(kRemovedFile));
    deps_.saver.requestFileListSave();
  }
  light(9, false);
}

void ChangeMonitor::RenameAFile(const std::string& oldPath, const std::string& newPath) {
  light(12, true);
  if (deps_.catalogue) deps_.catalogue->CatalogueRenameFile(oldPath, newPath);
  light(12, false);
  if (!deps_.state.IndexLoaded) return;
  const FileNumber n = indexed(oldPath);
  const FileNumber replaced = indexed(newPath);
  if (n) {
    // A file renamed over an indexed one takes its place: the old entry of that path goes.
    if (replaced && replaced != n) deps_.index.setFilePath(replaced, std::string(kRemovedFile));
    deps_.index.setFilePath(n, newPath);
    deps_.saver.requestFileListSave();
  } else if (replaced) {
    // An editor that saves by writing a new file and renaming it over the old one.
    ModifyAFile(newPath);
  } else {
    // A file moved in from a place the index does not cover.
    AddAFile(newPath);
  }
}

void ChangeMonitor::AddAFile(const std::string& path) {
  light(6, true);
  if (deps_.catalogue) deps_.catalogue->CatalogueAddFile(path);
  light(6, false);
  addToIndex(path);
}

void ChangeMonitor::addToIndex(const std::string& path) {
  if (!deps_.state.IndexLoaded) return;
  if (!deps_.scope || !deps_.scope().CheckIfInIndexScope(path) || filter_.ignoredPath(path)) return;
  if (indexed(path)) {
    // Reported again (made during a build, or moved back in): read it again, no second entry.
    ModifyAFile(path);
    return;
  }
  light(7, true);
  AddFileToIndex(context(), path);
  deps_.saver.requestSave();
  light(7, false);
}

void ChangeMonitor::ModifyAFile(const std::string& FilePath) {
  light(10, true);
  if (deps_.catalogue) deps_.catalogue->CatalogueTouchFile(FilePath);
  light(10, false);
  if (!deps_.state.IndexLoaded) return;
  const FileNumber n = indexed(FilePath);
  if (!n) return;
  light(11, true);
  deps_.index.setFileInfo(n, readFileSizeAndDate(FilePath));
  // The program ending during the update leaves it unwritten.
  if (UpdateFileInIndex(context(), n)) deps_.saver.requestSave();
  light(11, false);
}

AddOneResult ChangeMonitor::AddOneFileToIndex(const std::string& path) {
  if (!isRegularFile(path) || !deps_.state.IndexLoaded) return AddOneResult::NotPossible;
  if (indexed(path)) return AddOneResult::AlreadyIndexed;
  AddFileToIndex(context(), path);
  deps_.saver.requestSave();
  return AddOneResult::Added;
}

bool scopeCovers(const IndexScope& scope, const std::string& folder) {
  const std::string path = withTrailingSlash(folder);
  for (const auto& top : scope.folders()) {
    if (!path.starts_with(top)) continue;
    // Below the scope folder, a folder the walk skips hides what it holds.
    bool skipped = false;
    for (size_t pos = top.size(); pos < path.size();) {
      size_t slash = path.find('/', pos);
      skipped |= isSkippedFolderName(std::string_view(path).substr(pos, slash - pos));
      pos = slash + 1;
    }
    if (!skipped) return true;
  }
  return false;
}

void ChangeMonitor::addFolderToIndex(const std::string& folder) {
  if (!deps_.state.IndexLoaded || !deps_.scope) return;
  const IndexScope scope = deps_.scope();
  std::vector<std::string> files;
  WalkFiles(folder, [&](std::string path, int64_t, DosDateTime) {
    if (scope.CheckIfInIndexScope(path)) files.push_back(std::move(path));
  }, [this] { return !deps_.state.ProgramRunning; });
  for (const auto& path : files) {
    if (!deps_.state.ProgramRunning) return;
    // The names a single report would not enter stay out here too.
    if (path.find_first_of("~$") == std::string::npos) addToIndex(path);
  }
}

void ChangeMonitor::renameFolderInIndex(const std::string& oldFolder, const std::string& newFolder) {
  if (!deps_.state.IndexLoaded) return;
  const std::string from = withTrailingSlash(oldFolder), to = withTrailingSlash(newFolder);
  std::vector<std::pair<FileNumber, std::string>> renames;
  {
    auto lock = deps_.index.readLock();
    const auto& files = deps_.index.files();
    for (size_t i = 0; i < files.size(); ++i)
      if (files[i].starts_with(from)) renames.emplace_back(i + 1, to + files[i].substr(from.size()));
  }
  for (const auto& [n, path] : renames) deps_.index.setFilePath(n, path);
  if (!renames.empty()) deps_.saver.requestFileListSave();
}

void ChangeMonitor::removeFolderFromIndex(const std::string& folder) {
  if (!deps_.state.IndexLoaded) return;
  const std::string prefix = withTrailingSlash(folder);
  std::vector<FileNumber> gone;
  {
    auto lock = deps_.index.readLock();
    const auto& files = deps_.index.files();
    for (size_t i = 0; i < files.size(); ++i)
      if (files[i].starts_with(prefix)) gone.push_back(static_cast<FileNumber>(i + 1));
  }
  for (FileNumber n : gone) deps_.index.setFilePath(n, std::string(kRemovedFile));
  if (!gone.empty()) deps_.saver.requestFileListSave();
}

}  // namespace morvane
