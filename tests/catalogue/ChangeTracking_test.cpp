/*
 * Checks that the catalogue follows real file operations, reported either by the inotify and
 * fanotify notifiers or through the catalogue's add, delete and folder-rename calls used directly.
 * Each scenario builds a fresh tree, loads the catalogue from it, starts a notifier, acts on the
 * disk, and applies events until a sentinel file comes through. The catalogue's files and folders
 * are then compared with what must and must not be found. Other tests cover calls made before
 * loading, exact name matching, an event order fanotify can produce, and the setting that turns
 * monitoring on.
 */
#include "catalogue/Catalogue.h"
#include "changes/MonitorSwitch.h"
#include "platform/ChangeNotifier.h"
#include "support/TempDir.h"

#include <sys/time.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

namespace morvane {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

struct Scenario {
  const char* name;
  std::function<void(const TempDir&)> act;
  std::vector<std::string> present;  // files (or folders ending in "/") found afterwards
  std::vector<std::string> absent;
  // Runs before the notifier starts: what it makes is never reported. (fanotify names a folder
  // as it is when the report is read, so files made just before a move could be reported under
  // the folder's new path, hiding the fault.)
  std::function<void(const TempDir&)> before = {};
};

// A sibling of the drive folder, so moves to and from it cross the drive's edge.
std::string outside(const TempDir& d, const std::string& name) { return d.path() + "-outside/" + name; }

const Scenario kScenarios[] = {
    {"rename a file",
     [](const TempDir& d) { fs::rename(d.file("a/x.txt"), d.file("a/y.txt")); },
     {"a/y.txt"}, {"a/x.txt"}},
    {"delete one of two files with the same name",
     [](const TempDir& d) { fs::remove(d.file("a/report.txt")); },
     {"b/report.txt"}, {"a/report.txt"}},
    {"rename a folder: everything below follows",
     [](const TempDir& d) { fs::rename(d.file("a"), d.file("c")); },
     {"c/x.txt", "c/sub/deep.txt", "c/", "c/sub/"}, {"a/x.txt", "a/"}},
    {"a file created in folders made during the run",
     [](const TempDir& d) { d.write("new/inner/f.txt", "x"); },
     {"new/inner/f.txt", "new/", "new/inner/"}, {}},
    {"a file created where the walk never looks",
     [](const TempDir& d) { d.write("Temp/t.txt", "x"); }, {}, {"Temp/t.txt", "Temp/"}},
    {"move a file to another folder",
     [](const TempDir& d) { fs::rename(d.file("a/x.txt"), d.file("b/x.txt")); },
     {"b/x.txt"}, {"a/x.txt"}},
    {"remove a folder tree",
     [](const TempDir& d) { fs::remove_all(d.file("a/sub")); },
     {"a/x.txt"}, {"a/sub/deep.txt", "a/sub/"}},
    {"rename over an existing file",
     [](const TempDir& d) { fs::rename(d.file("a/report.txt"), d.file("b/report.txt")); },
     {"b/report.txt"}, {"a/report.txt"}},
    {"move a folder into another",
     [](const TempDir& d) { fs::rename(d.file("a/sub"), d.file("b/sub")); },
     {"b/sub/deep.txt", "b/sub/"}, {"a/sub/deep.txt"}},
    {"a folder moved in from outside the drive brings what it holds",
     [](const TempDir& d) {
       // The folder arrives holding contents made before the notifier started, so the catalogue
       // can only learn of them by walking it, and its Temp folder must stay out just as in a full
       // load.
       fs::rename(outside(d, "in"), d.file("in"));
       fs::remove_all(outside(d, ""));
     },
     {"in/", "in/x.txt", "in/deep/", "in/deep/y.txt"}, {"in/Temp/skipped.txt", "in/Temp/"},
     [](const TempDir& d) {
       for (const char* f : {"in/x.txt", "in/deep/y.txt", "in/Temp/skipped.txt"}) {
         fs::create_directories(fs::path(outside(d, f)).parent_path());
         std::ofstream(outside(d, f)) << "x";
       }
     }},
    {"a folder moved out of the drive takes what it holds",
     [](const TempDir& d) {
       fs::create_directories(outside(d, ""));
       fs::rename(d.file("a"), outside(d, "a"));
       fs::remove_all(outside(d, ""));
     },
     {"b/report.txt"}, {"a/", "a/x.txt", "a/sub/", "a/sub/deep.txt"}},
    {"moved to the trash and a file restored from it",
     [](const TempDir& d) {
       // Moves into the trash must count as deletions and a move out of it as a creation, even
       // though the trash lies inside the drive.
       fs::rename(d.file("a/x.txt"), d.file(".local/share/Trash/files/x.txt"));
       fs::rename(d.file("a/sub"), d.file(".local/share/Trash/files/sub"));
       fs::rename(d.file(".local/share/Trash/files/old.txt"), d.file("b/old.txt"));
     },
     {"b/old.txt"}, {"a/x.txt", "a/sub/", "a/sub/deep.txt"},
     [](const TempDir& d) { d.write(".local/share/Trash/files/old.txt", "x"); }},
    {"a folder restored from the trash",
     [](const TempDir& d) {
       fs::rename(d.file(".local/share/Trash/files/back"), d.file("b/back"));
     },
     {"b/back/", "b/back/inner.txt"}, {},
     [](const TempDir& d) { d.write(".local/share/Trash/files/back/inner.txt", "x"); }},
};

class ChangeTrackingTest : public ::testing::TestWithParam<std::string> {
protected:
  void SetUp() override {
    if (GetParam() == "fanotify" && !test::runningAsRoot())
      GTEST_SKIP() << "fanotify whole-file-system marks need root";
    for (const char* f : {"a/x.txt", "a/report.txt", "b/report.txt", "a/sub/deep.txt"}) {
      dir.write(f, "12345");
      // Backdating the files lets a later check tell a refreshed time from the one the walk
      // recorded.
      struct timeval tv[2] = {{1000000000, 0}, {1000000000, 0}};  // 2001
      ::utimes(dir.file(f).c_str(), tv);
    }
    state.ProgramRunning = true;
    // The catalogue is loaded before the notifier starts, so only changes made after this point
    // arrive as events.
    catalogue.LoadCatalogue({DriveMount{dir.path() + "/", ""}}, nullptr);
    notifier = GetParam() == "fanotify" ? makeFanotifyNotifier(queue) : makeInotifyNotifier(queue);
    std::string error;
    ASSERT_TRUE(notifier->start({dir.path()}, &error)) << error;
  }

  // Applies events until the sentinel file's creation comes through: everything before it has
  // been delivered by then.
  void applyPending() {
    // Each call uses a new sentinel name, so a creation left over from an earlier call cannot end
    // this one.
    std::string sentinel = dir.write("zz-sentinel-" + std::to_string(++sentinels_), "");
    for (;;) {
      // Ten seconds without an event fails the test instead of hanging it.
      auto e = queue.pop(std::chrono::seconds(10));
      ASSERT_TRUE(e) << "the notifier went quiet before the sentinel came";
      catalogue.applyChange(*e);
      if (e->kind == ChangeEvent::Kind::Created && e->path == sentinel) return;
    }
  }

  // A multiset, so a path listed twice is counted twice and the checks can tell a duplicate from a
  // single entry.
  std::multiset<std::string> found() {
    std::shared_lock lock(catalogue.CatalogueLock());
    const auto& t = catalogue.tables();
    std::multiset<std::string> out;
    for (const auto& f : t.FileInfoArr)
      if (f.fileName.length) out.insert(filePath(t, f));
    for (size_t n = 0; n < t.DriveFolders[0].FolderArr.size(); ++n)
      if (t.DriveFolders[0].FolderArr[n].FolderName.length)
        out.insert(folderPath(t, 0, int32_t(n)) + "/");
    return out;
  }

  // Takes no lock of its own; the caller must hold the catalogue lock while it uses the returned
  // pointer.
  const FileInfo* entry(const std::string& path) {
    const auto& t = catalogue.tables();
    for (const auto& f : t.FileInfoArr)
      if (f.fileName.length && filePath(t, f) == path) return &f;
    return nullptr;
  }

  TempDir dir;
  RunState state;
  Catalogue catalogue{state};
  ChangeQueue queue;
  std::unique_ptr<ChangeNotifier> notifier;
  int sentinels_ = 0;
};

TEST_P(ChangeTrackingTest, FollowsRealFileOperations) {
  for (const auto& s : kScenarios) {
    SCOPED_TRACE(s.name);
    // The fixture's own SetUp already ran once. Tearing down and resetting the notifier stops it
    // before its tree is removed, and SetUp then starts a new one over the fresh tree.
    TearDown();
    notifier.reset();
    // A fresh tree per scenario.
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    if (s.before) s.before(dir);
    SetUp();
    s.act(dir);
    applyPending();
    auto paths = found();
    for (const auto& p : s.present) EXPECT_EQ(paths.count(dir.file(p)), 1u) << p << " missing or twice";
    for (const auto& p : s.absent) EXPECT_EQ(paths.count(dir.file(p)), 0u) << p << " still found";
  }
}

TEST_P(ChangeTrackingTest, RenameAndWriteSetTheTimeAndSizeNow) {
  size_t entries = catalogue.tables().FileInfoArr.size();
  // The rename must not leave an extra entry behind, or the count check at the end fails.
  fs::rename(dir.file("a/x.txt"), dir.file("a/y.txt"));
  std::ofstream(dir.file("b/report.txt"), std::ios::app) << "more";
  fs::remove(dir.file("a/report.txt"));
  applyPending();
  std::shared_lock lock(catalogue.CatalogueLock());
  const FileInfo* renamed = entry(dir.file("a/y.txt"));
  const FileInfo* written = entry(dir.file("b/report.txt"));
  ASSERT_TRUE(renamed && written);
  // The files were backdated in SetUp, so a recent year proves the event refreshed the time from
  // the disk.
  EXPECT_GT(unpackDosDateTime(renamed->AlteredTime)->year, 2020);
  EXPECT_GT(unpackDosDateTime(written->AlteredTime)->year, 2020);
  // Five bytes from SetUp plus the four appended.
  EXPECT_EQ(written->size(), 9);
  // A deleted file keeps its slot with an empty name; the sentinel is the one new entry.
  EXPECT_EQ(catalogue.tables().FileInfoArr.size(), entries + 1);
}

INSTANTIATE_TEST_SUITE_P(Notifiers, ChangeTrackingTest, ::testing::Values("fanotify", "inotify"),
                         [](const auto& info) { return info.param; });

TEST(ChangeTracking, NothingChangesBeforeTheCatalogueIsLoaded) {
  TempDir dir;
  dir.write("a.txt", "x");
  RunState state;
  Catalogue catalogue(state);
  // Even for a file that exists on disk, no change is taken before the catalogue is loaded.
  EXPECT_FALSE(catalogue.CatalogueAddFile(dir.file("a.txt")));
  EXPECT_FALSE(catalogue.CatalogueDeleteFile(dir.file("a.txt")));
  EXPECT_TRUE(catalogue.tables().FileInfoArr.empty());
}

TEST(ChangeTracking, MatchesNamesExactlyAndTheFirstOfTwins) {
  TempDir dir;
  dir.write("Docs/Report.txt", "x");
  RunState state;
  Catalogue catalogue(state);
  catalogue.LoadCatalogue({DriveMount{dir.path() + "/", ""}}, nullptr);
  // Paths match case-sensitively in both the name and the folder, and a path under no drive
  // matches nothing.
  EXPECT_FALSE(catalogue.CatalogueDeleteFile(dir.file("Docs/report.txt")));
  EXPECT_FALSE(catalogue.CatalogueDeleteFile(dir.file("docs/Report.txt")));
  EXPECT_FALSE(catalogue.CatalogueDeleteFile("/elsewhere/Report.txt"));
  // A file reported as created twice keeps one entry.
  EXPECT_TRUE(catalogue.CatalogueAddFile(dir.file("Docs/Report.txt")));
  EXPECT_EQ(catalogue.tables().FileInfoArr.size(), 1u);
  EXPECT_TRUE(catalogue.CatalogueDeleteFile(dir.file("Docs/Report.txt")));
  // Once deleted, the same path no longer matches.
  EXPECT_FALSE(catalogue.CatalogueDeleteFile(dir.file("Docs/Report.txt")));
}

// fanotify names a folder as it is when the event is read, so a file made just before its
// folder's rename can arrive under the new name first.
TEST(ChangeTracking, FileReportedUnderItsFolderNewNameBeforeTheRename) {
  TempDir dir;
  dir.write("a/old.txt", "x");
  RunState state;
  Catalogue catalogue(state);
  catalogue.LoadCatalogue({DriveMount{dir.path() + "/", ""}}, nullptr);
  dir.write("a/new.txt", "x");
  fs::rename(dir.file("a"), dir.file("c"));
  // The add comes before the rename, in the order fanotify can report them.
  EXPECT_TRUE(catalogue.CatalogueAddFile(dir.file("c/new.txt")));
  EXPECT_TRUE(catalogue.CatalogueRenameFolder(dir.file("a"), dir.file("c")));
  std::multiset<std::string> files, folders;
  const auto& t = catalogue.tables();
  for (const auto& f : t.FileInfoArr)
    if (f.fileName.length) files.insert(filePath(t, f));
  for (size_t n = 0; n < t.DriveFolders[0].FolderArr.size(); ++n)
    if (t.DriveFolders[0].FolderArr[n].FolderName.length) folders.insert(folderPath(t, 0, int32_t(n)));
  EXPECT_EQ(files, (std::multiset<std::string>{dir.file("c/old.txt"), dir.file("c/new.txt")}));
  // The rename must leave a single c folder holding both files, with no a folder and no second c.
  EXPECT_EQ(folders, (std::multiset<std::string>{dir.file("c")}));
}

TEST(MonitorSwitch, ReadsTheSetting) {
  struct Case {
    std::optional<std::string> stored;
    bool on;
  } cases[] = {{std::nullopt, true}, {"NO", false}, {"no", true}, {"YES", true}, {"on", true}};
  for (const auto& c : cases) {
    TempDir dir;
    SettingsFile settings(dir.file("Setting.ini"));
    if (c.stored) settings.set("monitorFilesChange", *c.stored);
    RunState state;
    readMonitorFilesChange(settings, state);
    EXPECT_EQ(state.ChangeMonitoringOn, c.on) << c.stored.value_or("(missing)");
    // A stored value is kept as it was, and a missing one is written as YES.
    EXPECT_EQ(settings.get("monitorFilesChange"), c.stored.value_or("YES"));
  }
}

}  // namespace
}  // namespace morvane
