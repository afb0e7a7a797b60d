/*
 * Runs the program's start-up as begin() followed by timed steps, and its shut-down in shutDown().
 * Three threads meet here: the one running the steps, the catalogue thread that calls
 * catalogueWalked(), and indexLoader_, which loads the stored word index. Whichever of the last
 * two finishes second runs the start-up index check through checkWhenBothLoaded(). Atomic flags
 * record how far the loads have gone, for the query server's readiness hook and for statusLines().
 * begin() must come before the steps: it sets ProgramRunning, takes the writer lock that decides
 * whether the catalogue is saved, and reads the first-run mark that the last step uses.
 */
#include "engine/StartupSequence.h"

#include "base/DosDateTime.h"
#include "changes/MonitorSwitch.h"
#include "catalogue/StoredCatalogue.h"
#include "engine/Engine.h"
#include "engine/QueryServer.h"
#include "engine/QuerySocket.h"
#include "engine/StatusText.h"
#include "lan/LanService.h"

#include <ctime>
#include <shared_mutex>

namespace morvane {

using std::chrono::milliseconds;

StartupSequence::StartupSequence(Engine& engine, StartupHooks hooks)
    : engine_(engine), hooks_(std::move(hooks)) {
  // Registered before any step, so store problems from the first step on reach the front end.
  engine_.setStoreProblemListener(hooks_.storeProblem);
  // Each time is an offset from one start time (see run()); the last two steps share 2000 ms and
  // run in this order.
  steps_ = {
      {milliseconds(100), "catalogue", [this] { loadCatalogue(); }},
      {milliseconds(500), "monitorSwitch", [this] { readMonitorSwitch(); }},
      {milliseconds(500), "network", [this] { if (hooks_.network) hooks_.network(); }},
      {milliseconds(1000), "monitor", [this] { startMonitor(); }},
      {milliseconds(1500), "scope", [this] { engine_.indexSettings(); }},
      {milliseconds(2000), "storedIndex", [this] { loadStoredIndex(); }},
      {milliseconds(2000), "firstRun", [this] { if (defaults_.firstRun && hooks_.firstRun) hooks_.firstRun(); }},
  };
}

// The catalogue thread reports to hooks_ and checks through this object.
StartupSequence::~StartupSequence() {
  // The loads stop before the store-problem listener is cleared, so no thread still running
  // reports through a hook that is going away.
  stopLoads();
  engine_.setStoreProblemListener({});
}

void StartupSequence::stopLoads() {
  engine_.catalogue().stopLoading();
  // The index loader is only joined, so this waits until engine_.loadStoredIndex() returns.
  if (indexLoader_.joinable()) indexLoader_.join();
}

void StartupSequence::begin() {
  // Set first because run(), the query server's search wait and answerSearch all check it;
  // shutDown() clears it.
  engine_.state().ProgramRunning = true;
  // The window and the daemon write the index for as long as they run.
  if (std::string error; !engine_.indexStore().acquireWriter(&error))
    engine_.reportStoreProblem("The index is not saved by this program: " + error);
  else
    writer_ = true;
  defaults_ = applyStartDefaults(engine_.settings());
  startQueryServer();
}

void StartupSequence::startQueryServer() {
  // An empty program name means no server; an existing server is kept, so a second call does
  // nothing.
  if (hooks_.queryProgram.empty() || queryServer_) return;
  QueryServer::Hooks hooks;
  hooks.status = [this] { return statusLines(); };
  hooks.readiness = [this](const SearchSources& sources) {
    const RunState& state = engine_.state();
    using R = QueryServer::Readiness;
    // Unlike the default check, the index part uses indexSearchable(), which also accepts a check
    // that ended without setting IndexCheckDone.
    if ((sources.fileNames || sources.folderNames) && !state.CatalogueLoaded) return R::Wait;
    if (sources.content && !indexSearchable()) {
      // With change monitoring off, or after a failed load, the stored index is not in memory.
      if (storedIndexStep_ && !state.IndexLoaded && (!indexLoadStarted_ || indexLoadEnded_)) return R::Never;
      return R::Wait;
    }
    return R::Ready;
  };
  queryServer_ = std::make_unique<QueryServer>(engine_, hooks_.queryProgram, std::move(hooks));
  std::string error;
  const std::string path = querySocketPath(engine_.folders(), engine_.drives(), &error);
  // On any failure the server is dropped, so queryServer() returns null; the reason goes only to
  // the log.
  if (path.empty() || !queryServer_->start(path, &error)) {
    engine_.log().write("The query socket is not served: " + error);
    queryServer_.reset();
  }
}

bool StartupSequence::indexSearchable() const {
  const RunState& state = engine_.state();
  // Without a stored index nothing is loaded and nothing is checked: the empty index is whole.
  return state.IndexLoaded && (state.IndexCheckDone || checkEnded_ || !indexLoadStarted_);
}

void StartupSequence::note(const std::string& text) {
  engine_.log().write(text);
  if (hooks_.catalogueNote) hooks_.catalogueNote(text);
}

void StartupSequence::run() {
  begin();
  const auto start = std::chrono::steady_clock::now();
  for (const StartupStep& step : steps_) {
    // Each step sleeps until its offset from the same start, so a slow step delays the next one
    // but later steps keep their targets; a step already past due runs at once.
    std::this_thread::sleep_until(start + step.at);
    // When shutDown() on another thread clears ProgramRunning, the remaining steps are skipped.
    if (!engine_.state().ProgramRunning) return;
    step.run();
  }
}

void StartupSequence::loadCatalogue() {
  engine_.log().start();
  const std::vector<DriveMount> drives = engine_.drives();
  // Saving needs both the writer lock and the stored catalogue setting; adoptStoredCatalogue() may
  // switch it off again.
  engine_.catalogueSaver().enable(writer_ && engine_.storedCatalogueOn());
  // Both paths give the catalogue catalogueWalked() as its callback, so an adopted stored
  // catalogue is still followed by a walk of the drives.
  if (engine_.storedCatalogueOn() && adoptStoredCatalogue(drives)) {
    engine_.catalogue().startVerifying(hooks_.catalogueStatus.get(), [this] { catalogueWalked(); });
    return;
  }
  engine_.catalogue().startLoading(drives, hooks_.catalogueStatus.get(), [this] { catalogueWalked(); });
}

bool StartupSequence::adoptStoredCatalogue(const std::vector<DriveMount>& drives) {
  std::vector<std::string> roots;
  for (const DriveMount& d : drives) roots.push_back(d.root);
  const std::string path = engine_.catalogueSaver().path();
  StoredCatalogueRead read = readStoredCatalogue(path, roots);
  // A missing file returns false without a note.
  if (read.status == StoredCatalogueRead::Status::Missing) return false;
  if (read.status == StoredCatalogueRead::Status::Unreadable) {
    // What could not be read may still be sound: it is left as it is, and this run stores none.
    engine_.catalogueSaver().enable(false);
    note("The stored catalogue " + path + " is kept as it is and not used or written in this run: " + read.reason);
    return false;
  }
  if (!read.loaded()) {
    // Never trusted in part: the drives are read, and what they hold replaces the file.
    note("The stored catalogue " + path + " is ignored and made again: " + read.reason);
    return false;
  }
  std::vector<bool> ntfs;
  // read.drives[d] is paired with drives[d] by position; the stored NTFS mark counts only where
  // the current mount also names an NTFS device.
  for (size_t d = 0; d < drives.size(); ++d)
    ntfs.push_back(read.drives[d].ntfs && !drives[d].ntfsDevice.empty());
  // Taken before read.tables is moved away.
  const uint64_t files = read.header.files;
  engine_.catalogue().adoptStored(std::move(read.tables), drives, std::move(ntfs), hooks_.catalogueStatus.get());
  fromStore_ = true;
  note("The catalogue was taken from the stored catalogue (" + std::to_string(files) +
       " files); the drives are read again behind it");
  return true;
}

void StartupSequence::catalogueWalked() {
  // Set before checkWhenBothLoaded(), so whichever of this thread and the index loader takes
  // checkMutex_ second sees both loads done.
  catalogueWalked_ = true;
  if (fromStore_) note("The catalogue was verified against the drives (" +
                       std::to_string(engine_.catalogue().changeCount()) + " changes so far in this run)");
  // What the drives hold now replaces the stored catalogue, sound or not.
  if (!engine_.catalogueSaver().saveNow())
    engine_.log().write("The stored catalogue could not be written: " + engine_.catalogueSaver().lastSave().error);
  checkWhenBothLoaded();
}

void StartupSequence::readMonitorSwitch() {
  readMonitorFilesChange(engine_.settings(), engine_.state());
}

void StartupSequence::startMonitor() {
  // With the switch off nothing starts and monitorFailed is not called.
  if (!engine_.state().ChangeMonitoringOn) return;
  std::string reason;
  if (engine_.startChangeMonitoring(&reason)) return;
  engine_.log().write("change monitoring did not start: " + reason);
  if (hooks_.monitorFailed) hooks_.monitorFailed(reason);
}

void StartupSequence::loadStoredIndex() {
  RunState& state = engine_.state();
  // Without a stored index there is nothing to load (the empty index counts as loaded) and
  // nothing to check.
  storedIndexStep_ = true;
  if (!engine_.indexStore().storedIndexExists()) {
    state.IndexLoaded = true;
    return;
  }
  // With change monitoring off the stored index is not loaded at all.
  if (!state.ChangeMonitoringOn || indexLoader_.joinable()) return;
  indexLoadStarted_ = true;
  indexLoader_ = std::jthread([this] {
    engine_.loadStoredIndex();
    indexLoadEnded_ = true;
    // A load that left IndexLoaded false ends here without a check.
    if (engine_.state().IndexLoaded) checkWhenBothLoaded();
  });
}

void StartupSequence::checkWhenBothLoaded() {
  {
    std::lock_guard lock(checkMutex_);
    const RunState& state = engine_.state();
    // checkStarted_ is read and set under checkMutex_, so when two threads arrive together only
    // one runs the check. The check also needs the catalogue walked from the drives, not only
    // adopted from the store.
    if (checkStarted_ || !catalogueWalked_ || !state.CatalogueLoaded || !state.IndexLoaded) return;
    checkStarted_ = true;
  }
  // The check runs outside the lock, on whichever thread completed the pair.
  const CheckResult result = engine_.checkIndex(true);
  // Once this is set, indexSearchable() is true even if the check did not set IndexCheckDone.
  checkEnded_ = true;
  if (hooks_.indexChecked) hooks_.indexChecked(result);
}

void StartupSequence::shutDown() {
  if (shutDown_) return;
  shutDown_ = true;
  // The query server stops first, so no new search starts against what is torn down below.
  if (queryServer_) queryServer_->stop();
  engine_.state().ProgramRunning = false;
  // The next start reads again only what was written after this moment.
  engine_.settings().set("ExitTime", std::to_string(nowDosDateTime()));
  // Peers hear [UserOffline] while networking is on.
  engine_.lan().stop();
  engine_.stopChangeMonitoring();
  stopLoads();
  engine_.indexSaver().flush();
  // Only a loaded catalogue is saved, so an unfinished load does not replace the stored file.
  if (engine_.state().CatalogueLoaded && !engine_.catalogueSaver().saveNow())
    engine_.log().write("The stored catalogue could not be written: " + engine_.catalogueSaver().lastSave().error);
}

std::vector<std::pair<std::string, std::string>> StartupSequence::statusLines() {
  std::vector<std::pair<std::string, std::string>> lines;
  const RunState& state = engine_.state();
  Catalogue& catalogue = engine_.catalogue();
  std::string roots;
  uint64_t files = 0, folders = 0;
  {
    // Counted under the catalogue's shared lock, so a load writing the tables cannot change them
    // mid-count.
    std::shared_lock lock(catalogue.CatalogueLock());
    const CatalogueTables& t = catalogue.tables();
    for (const std::string& root : t.DriveLetters) roots += (roots.empty() ? "" : " ") + root;
    // Only entries with a non-empty name count; each comparison adds 0 or 1.
    for (const FileInfo& f : t.FileInfoArr) files += f.fileName.length != 0;
    for (const FolderRecord& r : t.DriveFolders)
      for (const FolderInfo& f : r.FolderArr) folders += f.FolderName.length != 0;
  }
  // When the tables hold no drive yet, the engine's current mounts supply the drive list.
  if (roots.empty())
    for (const DriveMount& d : engine_.drives()) roots += (roots.empty() ? "" : " ") + d.root;
  lines.emplace_back("drives", roots);
  // Tested in this order: not loaded, then verifying, then adopted from the store, else read from
  // the drives.
  std::string source = !state.CatalogueLoaded ? "loading"
                       : catalogue.verifying() ? "from the stored catalogue, verifying"
                       : fromStore_           ? "from the stored catalogue, verified"
                                              : "read from the drives";
  lines.emplace_back("catalogue", source);
  lines.emplace_back("entries", std::to_string(files) + " files, " + std::to_string(folders) + " folders");
  if (!state.IndexLoaded) {
    lines.emplace_back("index", "not loaded");
  } else {
    const WordIndex::Stats s = engine_.wordIndex().stats();
    // Removed files still in the stats are subtracted: 120 files with 20 removed show "100 files".
    lines.emplace_back("index", std::to_string(s.files - s.removedFiles) + " files" +
                                    (indexSearchable() ? "" : " (start-up check running)"));
  }
  const char* mechanism = engine_.changeMechanism();
  // Monitoring that is on but has no mechanism name also shows "off".
  lines.emplace_back("change monitor", state.ChangeMonitoringOn && mechanism && *mechanism ? mechanism : "off");
  const CatalogueSaver::LastSave save = engine_.catalogueSaver().lastSave();
  lines.emplace_back("catalogue saved",
                     !engine_.catalogueSaver().enabled() ? "not stored by this program"
                     : save.when == 0                   ? "not yet in this run"
                     : save.ok ? localTimeText(save.when) + " (" + std::to_string(save.files) + " files)"
                               : localTimeText(save.when) + " failed: " + save.error);
  lines.emplace_back("index saved", fileWrittenText(engine_.indexStore().fileListPath()));
  return lines;
}

}  // namespace morvane
