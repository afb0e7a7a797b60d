/*
 * Tests change handling in two layers. ChangeFilter turns each ChangeEvent into a FilteredChange,
 * an action plus, for Queue, a record with change type, paths and time. It drops repeats, its own
 * data folder and trash or recycler paths. The other tests run a whole Engine over a temporary
 * drive through the Watched fixture, which indexes folder w for .txt files. They change real files
 * after startChangeMonitoring, or hand the monitor an Overflow event, then check the word index
 * under its read lock and the catalogue under its shared lock, waiting for asynchronous results
 * with eventually.
 */
#include "base/Text.h"
#include "changes/ChangeMonitor.h"
#include "changes/ChangeRecord.h"
#include "engine/Engine.h"
#include "support/Eventually.h"
#include "support/StoredIndex.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <thread>

namespace morvane {
namespace {

using Kind = ChangeEvent::Kind;
using Action = FilteredChange::Action;

// The rows run in order against one filter, since a repeat is judged against the report before it.
// Queued records use change type 2 for a create, 1 for a delete, 3 for a rename and 4 for an
// update.
TEST(ChangeFilter, ReportsBecomeRecordsAsTheShellReportsDid) {
  test::TempDir d;
  const std::string file = d.write("a/x.txt", "x");
  // Paths under own/ are the filter's own data and are dropped. The file is written first because
  // an update of a path that does not exist is dropped.
  ChangeFilter filter({d.path() + "/own/"});
  struct Row {
    ChangeEvent event;
    Action action;
    int changeType;
    const char* why;
  } rows[] = {
      {{Kind::Created, file, "", false, 1}, Action::Queue, 2, "a create"},
      {{Kind::Created, file, "", false, 2}, Action::Drop, 0, "the same create again"},
      {{Kind::Deleted, file, "", false, 3}, Action::Queue, 1, "a delete of the same path"},
      {{Kind::Created, d.path() + "/own/y.txt", "", false, 4}, Action::Drop, 0, "own data"},
      {{Kind::Created, d.path() + "/RECYCLER/z", "", false, 5}, Action::Drop, 0, "recycler"},
      {{Kind::Deleted, d.path() + "/.local/share/Trash/files/z", "", false, 5}, Action::Drop, 0,
       "trash"},
      {{Kind::Modified, d.path() + "/gone.txt", "", false, 6}, Action::Drop, 0, "update of no file"},
      {{Kind::Modified, file, "", false, 7}, Action::Queue, 4, "update of a file"},
      {{Kind::Modified, file, "", false, 8}, Action::Queue, 4, "updates are never folded"},
      {{Kind::Renamed, file, file + "2", false, 9}, Action::Queue, 3, "a rename"},
      {{Kind::Renamed, file, file + "2", false, 9}, Action::Drop, 0, "the same rename again"},
      {{Kind::FolderRenamed, d.path() + "/a", d.path() + "/b", true, 10}, Action::RenameFolder, 0,
       "a folder rename"},
      {{Kind::Created, d.path() + "/a", "", true, 11}, Action::CreateFolder, 2, "a new folder"},
      {{Kind::Renamed, file, d.path() + "/.local/share/Trash/files/x.txt", false, 12},
       Action::Queue, 1, "a file moved to the trash is deleted"},
      {{Kind::FolderRenamed, d.path() + "/a", d.path() + "/.Trash-0/files/a", true, 13},
       Action::DeleteFolder, 0, "a folder moved to the trash is deleted"},
      {{Kind::Renamed, d.path() + "/.local/share/Trash/files/x.txt", file, false, 14},
       Action::Queue, 2, "a file restored from the trash is created"},
      {{Kind::FolderRenamed, d.path() + "/.Trash-0/files/a", d.path() + "/a", true, 15},
       Action::CreateFolder, 0, "a folder restored from the trash is created"},
      {{Kind::Overflow, "", "", false, 16}, Action::Rescan, 0, "lost events"},
  };
  for (const auto& r : rows) {
    const FilteredChange c = filter.WMSHNOTIFY(r.event);
    EXPECT_EQ(c.action, r.action) << r.why;
    if (r.action == Action::Queue) {
      // Across the trash's boundary the record names the path on the watched side alone.
      const bool crossing = r.changeType != 3 && !r.event.path2.empty();
      EXPECT_EQ(c.record.changeType, r.changeType) << r.why;
      EXPECT_EQ(c.record.path, r.changeType == 2 && crossing ? r.event.path2 : r.event.path) << r.why;
      EXPECT_EQ(c.record.path2, crossing ? "" : r.event.path2) << r.why;
      EXPECT_EQ(c.record.dateTime, r.event.time) << r.why;
    }
  }
  // The Overflow row comes last and yields Rescan; it also clears the remembered last event.
  EXPECT_EQ(filter.LastChangeEvent(), "") << "after a loss no report counts as a repeat";
}

TEST(ChangeFilter, RecentlyModifiedFileOfAFolder) {
  test::TempDir d;
  const std::string old = d.write("f/old.txt", "x");
  d.write("f/sub/inner.txt", "x");
  utimbuf times{946684800, 946684800};  // 2000-01-01
  ASSERT_EQ(::utime(old.c_str(), &times), 0);
  ASSERT_EQ(::utime(d.file("f/sub").c_str(), &times), 0);
  // old.txt and the folder sub are dated 2000, and inner.txt, though just written, lies inside
  // sub; the expected nullopt shows that it is not counted.
  EXPECT_EQ(FindRecentlyModifiedFile(d.file("f"), nowDosDateTime()), std::nullopt);
  const std::string fresh = d.write("f/fresh.txt", "x");
  // A file just written directly in f is found, with or without a trailing slash on the folder; a
  // folder that does not exist gives nullopt.
  EXPECT_EQ(FindRecentlyModifiedFile(d.file("f"), nowDosDateTime()), fresh);
  EXPECT_EQ(FindRecentlyModifiedFile(d.file("f") + "/", nowDosDateTime()), fresh);
  EXPECT_EQ(FindRecentlyModifiedFile(d.file("missing"), nowDosDateTime()), std::nullopt);
}

using Files = std::map<std::string, std::string>;

// An engine whose only drive is a temporary folder, with an index built for its folder "w"
// and the types .txt.
struct Watched {
  test::TempDir dir;
  std::unique_ptr<Engine> engine;

  explicit Watched(const Files& files) {
    for (const auto& [name, text] : files) dir.write(name, text);
    // The engine's one drive is the temporary folder itself, so every path in these tests lies on
    // it. Both flags are set before buildIndex runs.
    engine = std::make_unique<Engine>(EngineOptions{dir.file("home"), dir.file("data"), {dir.path()}});
    engine->state().ProgramRunning = true;
    engine->state().ChangeMonitoringOn = true;
    test::buildIndex(*engine, dir.file("w"), {".txt"});
  }
  std::string path(const std::string& rel) const { return dir.file(rel); }
  // File number of path, 0 when not in the list.
  FileNumber number(const std::string& path) {
    // Numbers are 1-based positions in the file list: entry i is number i + 1, and 0 means the
    // path is not listed. The read lock is held for the whole search.
    auto lock = engine->wordIndex().readLock();
    const auto& f = engine->wordIndex().files();
    for (size_t i = 0; i < f.size(); ++i)
      if (f[i] == path) return static_cast<FileNumber>(i + 1);
    return 0;
  }
  std::vector<FileNumber> filesOf(const std::string& word) {
    auto lock = engine->wordIndex().readLock();
    // A word with no line gives an empty vector, which the tests treat the same as a line with no
    // files.
    const WordLine* line = engine->wordIndex().lineOf(word);
    return line ? line->files : std::vector<FileNumber>{};
  }
  std::string pathOf(FileNumber n) {
    auto lock = engine->wordIndex().readLock();
    // The path is copied into a std::string while the lock is still held.
    return std::string(engine->wordIndex().filePath(n));
  }
};

void writeFile(const std::string& path, const std::string& text) {
  // trunc makes a second write replace the contents, which the update steps rely on.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

using test::eventually;

TEST(ChangeMonitor, RealFileOperationsReachTheIndex) {
  Watched w(Files{{"w/a.txt", "alpha"}});
  std::string error;
  ASSERT_TRUE(w.engine->startChangeMonitoring(&error)) << error;
  // a.txt is the only file at build time, so it is number 1 and each new file takes the next
  // number.
  const FileNumber a = w.number(w.path("w/a.txt"));
  ASSERT_EQ(a, 1u);

  // Create: the next number, its words entered.
  const std::string made = w.path("w/new.txt");
  writeFile(made, "gamma delta");
  // eventually polls because the monitor updates the index on its own.
  ASSERT_TRUE(eventually([&] { return w.filesOf("gamma") == std::vector<FileNumber>{2}; }));
  EXPECT_EQ(w.number(made), 2u);

  // Save again: read again; a word it lost leaves an empty line.
  writeFile(made, "epsilon delta");
  // delta stays with file 2, while gamma, no longer in the file, is left with no files.
  ASSERT_TRUE(eventually([&] { return w.filesOf("epsilon") == std::vector<FileNumber>{2}; }));
  EXPECT_TRUE(w.filesOf("gamma").empty());
  EXPECT_EQ(w.filesOf("delta"), std::vector<FileNumber>{2});

  // Rename: same number, same words, new path.
  const std::string renamed = w.path("w/renamed.txt");
  // A rename keeps number 2 and its words; only the stored path changes.
  ASSERT_EQ(std::rename(made.c_str(), renamed.c_str()), 0);
  ASSERT_TRUE(eventually([&] { return w.pathOf(2) == renamed; }));
  EXPECT_EQ(w.filesOf("epsilon"), std::vector<FileNumber>{2});

  // Delete: "@@@" in memory and in the stored list.
  ASSERT_EQ(std::remove(renamed.c_str()), 0);
  // A deleted file keeps its slot with "@@@" as its path. After flush the stored file list shows
  // the same two lines.
  ASSERT_TRUE(eventually([&] { return w.pathOf(2) == "@@@"; }));
  w.engine->indexSaver().flush();
  EXPECT_EQ(splitLines(test::readFile(w.engine->indexStore().fileListPath())),
            (std::vector<std::string>{w.path("w/a.txt"), "@@@"}));

  // One word three times: the number once. A "~$" name and another type never enter; the
  // file made after them shows that their reports were handled.
  writeFile(w.path("w/~$report.txt"), "tilde");
  // three.txt is written last, so once its word appears the two earlier reports have been handled.
  // It gets number 3, which shows that neither the ~$ file nor the .pdf took a number, and three
  // copies of word give one entry.
  writeFile(w.path("w/other.pdf"), "pdfword");
  writeFile(w.path("w/three.txt"), "word word word");
  ASSERT_TRUE(eventually([&] { return !w.filesOf("word").empty(); }));
  EXPECT_EQ(w.filesOf("word"), std::vector<FileNumber>{3});
  EXPECT_EQ(w.number(w.path("w/~$report.txt")), 0u);
  EXPECT_TRUE(w.filesOf("tilde").empty());
  EXPECT_TRUE(w.filesOf("pdfword").empty());

  // A folder renamed: the paths of its indexed files follow.
  ASSERT_EQ(::mkdir(w.path("w/sub").c_str(), 0755), 0);
  writeFile(w.path("w/sub/deep.txt"), "deep");
  // The new folder's file is indexed first; the folder rename must then move its path to w/moved.
  ASSERT_TRUE(eventually([&] { return !w.filesOf("deep").empty(); }));
  ASSERT_EQ(std::rename(w.path("w/sub").c_str(), w.path("w/moved").c_str()), 0);
  ASSERT_TRUE(eventually([&] { return w.number(w.path("w/moved/deep.txt")) != 0; }));

  // The catalogue half ran too.
  w.engine->indexSaver().flush();
  // The catalogue is read under its shared lock: three.txt was added, and renamed.txt, deleted on
  // disk, is gone.
  std::shared_lock lock(w.engine->catalogue().CatalogueLock());
  const auto& t = w.engine->catalogue().tables();
  bool three = false, renamedGone = true;
  for (const auto& f : t.FileInfoArr) {
    three |= t.fileName(f) == "three.txt";
    renamedGone &= t.fileName(f) != "renamed.txt";
  }
  EXPECT_TRUE(three);
  EXPECT_TRUE(renamedGone);
}

TEST(ChangeMonitor, SavingByRenamingOverAnIndexedFileReadsItAgain) {
  Watched w(Files{{"w/doc.txt", "before"}});
  std::string error;
  ASSERT_TRUE(w.engine->startChangeMonitoring(&error)) << error;
  const std::string temp = w.path("w/doc.txt.swp-new");
  // A save written to a temporary name and renamed over doc.txt must keep number 1 and read the
  // file again, so after replaces before.
  writeFile(temp, "after");
  ASSERT_EQ(std::rename(temp.c_str(), w.path("w/doc.txt").c_str()), 0);
  ASSERT_TRUE(eventually([&] { return w.filesOf("after") == std::vector<FileNumber>{1}; }));
  EXPECT_TRUE(w.filesOf("before").empty());
  EXPECT_EQ(w.pathOf(1), w.path("w/doc.txt"));
}

TEST(ChangeMonitor, DroppingAnIndexedFileChangesNothing) {
  Watched w(Files{{"w/a.txt", "alpha beta"}, {"elsewhere/b.md", "gamma"}});
  // Monitoring is never started here; AddOneFileToIndex is called directly. An indexed file leaves
  // the file and posting counts unchanged, a missing one gives NotPossible, and a .md file outside
  // w is still added, as number 2.
  ChangeMonitor& m = w.engine->changeMonitor();
  const auto before = w.engine->wordIndex().stats();
  EXPECT_EQ(m.AddOneFileToIndex(w.path("w/a.txt")), AddOneResult::AlreadyIndexed);
  const auto after = w.engine->wordIndex().stats();
  EXPECT_EQ(after.files, before.files);
  EXPECT_EQ(after.postings, before.postings);
  EXPECT_EQ(m.AddOneFileToIndex(w.path("w/missing.txt")), AddOneResult::NotPossible);
  // A chosen file needs no scope or type.
  EXPECT_EQ(m.AddOneFileToIndex(w.path("elsewhere/b.md")), AddOneResult::Added);
  EXPECT_EQ(w.filesOf("gamma"), std::vector<FileNumber>{2});
}

bool catalogued(Engine& engine, const std::string& path) {
  std::shared_lock lock(engine.catalogue().CatalogueLock());
  bool found = false;
  // found is overwritten on each call, so the answer rests on the walk stopping once the callback
  // returns false at the match.
  forEachFilePath(engine.catalogue().tables(), [&](std::string p, const FileInfo&) {
    found = p == path;
    return !found;
  });
  return found;
}

TEST(ChangeMonitor, LostReportsBringTheIndexAndTheCatalogueUpToDateWithTheDisk) {
  test::TempDir outside;
  outside.write("linked.txt", "linkedword");
  Watched w(Files{{"w/keep.txt", "keep"}, {"w/gone.txt", "gone"}, {"w/edit.txt", "old"}});
  // Changes the monitor never hears of, some where the catalogue's walk never looks.
  ASSERT_EQ(std::remove(w.path("w/gone.txt").c_str()), 0);
  writeFile(w.path("w/edit.txt"), "new");
  writeFile(w.path("w/added.txt"), "added");
  // Temp is a folder the walk skips, and link points outside the drive; neither may add words.
  w.dir.write("w/Temp/skipped.txt", "skippedword");
  ASSERT_EQ(::symlink(outside.path().c_str(), w.path("w/link").c_str()), 0);
  ChangeEvent overflow;
  overflow.kind = Kind::Overflow;
  w.engine->changeMonitor().handle(overflow);
  EXPECT_EQ(w.number(w.path("w/gone.txt")), 0u);
  EXPECT_EQ(w.filesOf("new"), std::vector<FileNumber>{w.number(w.path("w/edit.txt"))});
  EXPECT_TRUE(w.filesOf("old").empty());
  EXPECT_EQ(w.filesOf("added").size(), 1u);
  EXPECT_EQ(w.filesOf("keep").size(), 1u);
  EXPECT_TRUE(w.filesOf("skippedword").empty()) << "a skipped folder is skipped here too";
  EXPECT_TRUE(w.filesOf("linkedword").empty()) << "a symbolic link is not followed";

  EXPECT_TRUE(catalogued(*w.engine, w.path("w/added.txt")));
  EXPECT_TRUE(catalogued(*w.engine, w.path("w/keep.txt")));
  EXPECT_FALSE(catalogued(*w.engine, w.path("w/gone.txt")));
  EXPECT_FALSE(catalogued(*w.engine, w.path("w/Temp/skipped.txt")));
}

TEST(ChangeMonitor, LostReportsStayOnTheMount) {
  // Needs root to mount. The tmpfs under w holds other.txt, which the rescan must leave out
  // because it lies on another mount. It is unmounted before the checks, which read only the
  // index.
  if (!test::runningAsRoot()) GTEST_SKIP() << "mounting a tmpfs inside the tree needs root";
  Watched w(Files{{"w/keep.txt", "keep"}});
  ASSERT_EQ(::mkdir(w.path("w/mnt").c_str(), 0755), 0);
  ASSERT_EQ(::mount("tmpfs", w.path("w/mnt").c_str(), "tmpfs", 0, "size=1m"), 0);
  writeFile(w.path("w/mnt/other.txt"), "othermount");
  ChangeEvent overflow;
  overflow.kind = Kind::Overflow;
  w.engine->changeMonitor().handle(overflow);
  ::umount(w.path("w/mnt").c_str());
  EXPECT_TRUE(w.filesOf("othermount").empty());
  EXPECT_EQ(w.filesOf("keep").size(), 1u);
}

// A folder moved in is reported once, as the folder: what it holds must come with it. One that
// leaves takes its contents out of both halves.
TEST(ChangeMonitor, FolderMovedInOrOutCarriesItsContents) {
  test::TempDir outside;
  outside.write("in/a.txt", "alphaword");
  outside.write("in/deep/b.txt", "betaword");
  // lockword sits in a ~$ file, which must stay out even when its folder is moved in whole.
  outside.write("in/deep/~$lock.txt", "lockword");
  Watched w(Files{{"w/keep.txt", "keep"}, {"w/Temp/held/c.txt", "gammaword"}});
  // Temp/held lies under a folder the walk skips, so gammaword starts out unindexed.
  ASSERT_TRUE(w.filesOf("gammaword").empty()) << "the walk skips Temp";
  std::string error;
  ASSERT_TRUE(w.engine->startChangeMonitoring(&error)) << error;
  // From a folder the walk skips: a rename on the drive, of a folder nothing knew.
  ASSERT_EQ(std::rename(w.path("w/Temp/held").c_str(), w.path("w/held").c_str()), 0);
  ASSERT_TRUE(eventually([&] { return !w.filesOf("gammaword").empty(); }));
  EXPECT_TRUE(catalogued(*w.engine, w.path("w/held/c.txt")));

  // A folder from outside the drive arrives as one report; the files of its subfolder deep must
  // come with it.
  ASSERT_EQ(std::rename(outside.file("in").c_str(), w.path("w/in").c_str()), 0);
  ASSERT_TRUE(eventually([&] { return !w.filesOf("betaword").empty(); }));
  EXPECT_EQ(w.filesOf("alphaword").size(), 1u);
  EXPECT_TRUE(w.filesOf("lockword").empty());
  EXPECT_TRUE(catalogued(*w.engine, w.path("w/in/deep/b.txt")));

  const FileNumber b = w.number(w.path("w/in/deep/b.txt"));
  // Moving the folder back out marks its files "@@@" and removes them from the catalogue.
  ASSERT_EQ(std::rename(w.path("w/in").c_str(), outside.file("back").c_str()), 0);
  ASSERT_TRUE(eventually([&] { return w.pathOf(b) == "@@@"; }));
  EXPECT_EQ(w.number(w.path("w/in/a.txt")), 0u);
  EXPECT_FALSE(catalogued(*w.engine, w.path("w/in/deep/b.txt")));
  EXPECT_FALSE(catalogued(*w.engine, w.path("w/in/a.txt")));
}

// The freedesktop trash: a move into it removes, a restore adds, for files and folders alike.
TEST(ChangeMonitor, TrashRemovesAndRestoringAdds) {
  // The .keep file creates the trash folder under t before the engine starts.
  Watched w(Files{{"w/doc.txt", "docword"}, {"w/f/x.txt", "folderword"},
                  {"t/.local/share/Trash/files/.keep", ""}});
  std::string error;
  ASSERT_TRUE(w.engine->startChangeMonitoring(&error)) << error;
  const std::string trash = w.path("t/.local/share/Trash/files/");
  const FileNumber doc = w.number(w.path("w/doc.txt"));
  const FileNumber x = w.number(w.path("w/f/x.txt"));
  ASSERT_TRUE(doc && x);
  // Both the file and the folder go into the trash, and each of their indexed files becomes "@@@".
  ASSERT_EQ(std::rename(w.path("w/doc.txt").c_str(), (trash + "doc.txt").c_str()), 0);
  ASSERT_EQ(std::rename(w.path("w/f").c_str(), (trash + "f").c_str()), 0);
  ASSERT_TRUE(eventually([&] { return w.pathOf(doc) == "@@@" && w.pathOf(x) == "@@@"; }));
  EXPECT_FALSE(catalogued(*w.engine, w.path("w/doc.txt")));

  // After the restore the files may get new numbers, so the checks look them up by path again
  // rather than reuse doc and x.
  ASSERT_EQ(std::rename((trash + "doc.txt").c_str(), w.path("w/doc.txt").c_str()), 0);
  ASSERT_EQ(std::rename((trash + "f").c_str(), w.path("w/f").c_str()), 0);
  ASSERT_TRUE(eventually([&] {
    return w.number(w.path("w/doc.txt")) != 0 && w.number(w.path("w/f/x.txt")) != 0;
  }));
  auto holds = [](const std::vector<FileNumber>& files, FileNumber n) {
    return std::find(files.begin(), files.end(), n) != files.end();
  };
  EXPECT_TRUE(holds(w.filesOf("docword"), w.number(w.path("w/doc.txt"))));
  EXPECT_TRUE(holds(w.filesOf("folderword"), w.number(w.path("w/f/x.txt"))));
  EXPECT_TRUE(catalogued(*w.engine, w.path("w/doc.txt")));
  EXPECT_TRUE(catalogued(*w.engine, w.path("w/f/x.txt")));
}

}  // namespace
}  // namespace morvane
