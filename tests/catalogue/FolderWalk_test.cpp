/*
 * Checks the catalogue's folder walk against a reference walk of a random tree, then checks single
 * rules: folder names skipped by default, a configurable skip rule that also applies to folders
 * added later, not crossing into another mount, unreadable folders, and a stop requested before
 * loading. Each FolderWalkTest owns a temp folder, the RunState its Catalogue is bound to, and a
 * listener that records status texts. Row reduces files and folders to comparable path, parent,
 * size and time values. referenceWalk fills Rows from the disk and ourWalk fills them from the
 * loaded tables.
 */
#include "catalogue/Catalogue.h"
#include "catalogue/FolderWalk.h"
#include "support/TempDir.h"

#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>

namespace morvane {
namespace {

using test::TempDir;

// Records each status text and tags the final one with " [finished]", so a test can check which
// message ended the load.
struct Collect : CatalogueListener {
  std::vector<std::string> texts;
  void catalogueStatus(const std::string& text, bool finished) override {
    texts.push_back(text + (finished ? " [finished]" : ""));
  }
};

// Folders are stored with size 0. parent is the number of the containing folder.
struct Row {
  std::string path;
  int32_t parent;
  int64_t size;
  DosDateTime time;
  bool operator==(const Row&) const = default;
};
// Lets gtest print rows that do not match.
std::ostream& operator<<(std::ostream& o, const Row& r) {
  return o << r.path << " parent " << r.parent << " size " << r.size << " time " << r.time;
}

// A direct transcription of the walk: one folder at a time, recursion in directory order.
void referenceWalk(const std::string& folder, int32_t parent, dev_t device, std::vector<Row>& files,
                   std::vector<Row>& folders) {
  // A folder that cannot be opened adds no rows and the walk goes on with its siblings.
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (auto* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = folder + name;
    struct stat st{};
    // lstat describes a symlink itself, so a link to a folder is listed as a file with the link's
    // own size and is never followed.
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (!S_ISDIR(st.st_mode)) {
      files.push_back({path, parent, st.st_size, dosDateTimeOf(st.st_mtime)});
      continue;
    }
    // A skipped name drops the folder and everything below it, and it uses up no folder number.
    if (isSkippedFolderName(name)) continue;
    // Numbers follow the order folders are met, depth first, starting at kFirstWalkFolder. For
    // example, a first top-level folder gets kFirstWalkFolder and its first subfolder gets
    // kFirstWalkFolder+1. The number is taken before push_back so that it equals this folder's
    // index.
    auto number = int32_t(kFirstWalkFolder + folders.size());
    folders.push_back({path, parent, 0, dosDateTimeOf(st.st_mtime)});
    // Recursion happens only on the starting device, so a mount point is listed as a folder but
    // its contents are not.
    if (st.st_dev == device) referenceWalk(path + "/", number, device, files, folders);
  }
  ::closedir(dir);
}

void ourWalk(const CatalogueTables& t, std::vector<Row>& files, std::vector<Row>& folders) {
  // Files keep table order and folders come from slot kFirstWalkFolder of drive 0. The equality
  // checks therefore also require the catalogue to store entries in the reference walk's order.
  for (const auto& f : t.FileInfoArr) files.push_back({filePath(t, f), f.ParentNUm, f.size(), f.AlteredTime});
  const auto& arr = t.DriveFolders.at(0).FolderArr;
  for (size_t n = kFirstWalkFolder; n < arr.size(); ++n)
    folders.push_back({folderPath(t, 0, int32_t(n)), arr[n].ParentNUm, 0, arr[n].AlteredTime});
}

void setTime(const std::string& path, time_t t) {
  // lutimes sets both access and modification time of the path itself, without following a link.
  struct timeval tv[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::lutimes(path.c_str(), tv), 0) << path;
}

class FolderWalkTest : public ::testing::Test {
protected:
  // ProgramRunning is set before each load.
  void load() {
    state.ProgramRunning = true;
    catalogue.LoadCatalogue({DriveMount{dir.path() + "/", ""}}, &listener);
  }
  std::set<std::string> filePaths() {
    std::shared_lock lock(catalogue.CatalogueLock());
    std::set<std::string> paths;
    for (const auto& f : catalogue.tables().FileInfoArr) paths.insert(filePath(catalogue.tables(), f));
    return paths;
  }
  TempDir dir;
  RunState state;
  // Declared after state, so the RunState it is built from already exists.
  Catalogue catalogue{state};
  Collect listener;
};

TEST_F(FolderWalkTest, MatchesADirectWalkOfARandomTree) {
  // Fixed seed 7 makes the tree the same on every run. About one item in five is a folder; each
  // other item is a file of 0 to 4,999 bytes with mtime from 1,600,000,000 up to 1,700,000,000
  // seconds.
  std::mt19937 rng(7);
  std::vector<std::string> folders = {""};
  for (int i = 0; i < 700; ++i) {
    const std::string& base = folders[rng() % folders.size()];
    // Each new item goes under a randomly chosen earlier folder, and "" is the root, so depths
    // vary.
    std::string name = base + (base.empty() ? "" : "/") + "n" + std::to_string(i);
    if (rng() % 5 == 0) {
      std::filesystem::create_directories(dir.file(name));
      folders.push_back(name);
    } else {
      dir.write(name + ".txt", std::string(rng() % 5000, 'x'));
      setTime(dir.file(name + ".txt"), 1600000000 + time_t(rng() % 100000000));
    }
  }
  ::symlink("/etc", dir.file("link-to-etc").c_str());
  load();

  std::vector<Row> wantFiles, wantFolders, gotFiles, gotFolders;
  struct stat st{};
  ASSERT_EQ(::stat(dir.path().c_str(), &st), 0);
  // Top-level entries get kRootFolder as their parent.
  referenceWalk(dir.path() + "/", kRootFolder, st.st_dev, wantFiles, wantFolders);
  ASSERT_TRUE(state.CatalogueLoaded);
  {
    std::shared_lock lock(catalogue.CatalogueLock());
    ourWalk(catalogue.tables(), gotFiles, gotFolders);
  }
  EXPECT_EQ(gotFiles, wantFiles);
  EXPECT_EQ(gotFolders, wantFolders);

  const std::string loading = "Loading.. Driver : " + dir.path() + "/";
  ASSERT_GE(listener.texts.size(), 3u);
  EXPECT_EQ(listener.texts[0], loading);
  EXPECT_EQ(listener.texts[1], loading + "     300  files info loaded");
  EXPECT_EQ(listener.texts.back(), "Ready [finished]");
  // One progress line per 300 files, plus the first and last lines. For example, 560 files gives
  // 560/300 = 1 line, so 3 texts in total.
  EXPECT_EQ(listener.texts.size(), 2 + wantFiles.size() / 300);
}

TEST_F(FolderWalkTest, SkipsTheListedFolderNamesAndNothingElse) {
  // Default names match whole folder names, case-sensitively, at any depth. Temp is skipped but
  // temp and TEMP are kept. Temp.txt and .hidden-file are files, so no folder rule applies to
  // them.
  struct Case {
    std::string file;
    bool catalogued;
  } cases[] = {
      {"Temp/a.txt", false},          {"WINDOWS/b.txt", false},
      {".git/config", false},         {"Program Files/c.txt", false},
      {"Internet 临时文件/d", false}, {"keep/System Volume Information/e", false},
      {"temp/f.txt", true},           {"windows/g.txt", true},
      {".hidden-file", true},         {"Temp.txt", true},
      {"keep/TEMP/h.txt", true},
  };
  for (const auto& c : cases) dir.write(c.file, "x");
  load();
  std::set<std::string> paths = filePaths();
  for (const auto& c : cases)
    EXPECT_EQ(paths.count(dir.file(c.file)), c.catalogued ? 1u : 0u) << c.file;
}

TEST_F(FolderWalkTest, HiddenFoldersAndExcludedNamesFollowTheRule) {
  struct Case {
    std::string file;
    bool catalogued;
  } cases[] = {
      {".config/app.conf", true},     {".git/config", true},       {"build/out.o", false},
      {"keep/node_modules/m.js", false}, {"Temp/a.txt", false},    {"Build/kept.txt", true},
      {"keep/build.txt", true},       {"src/.cache/c", true},
  };
  for (const auto& c : cases) dir.write(c.file, "x");
  // With this rule, folders starting with a dot are catalogued, even .git, which the default
  // skips. Listed names are skipped only as whole, case-matching folder names (Build and build.txt
  // stay). Temp stays skipped.
  catalogue.setFolderSkipRule(FolderSkipRule{true, {"build", "node_modules"}});
  load();
  std::set<std::string> paths = filePaths();
  for (const auto& c : cases)
    EXPECT_EQ(paths.count(dir.file(c.file)), c.catalogued ? 1u : 0u) << c.file;
  // A folder made during the run follows the same rule.
  dir.write("later/build/x.o", "x");
  dir.write("later/.hidden/y", "x");
  // Walks a folder made after the load and adds its contents.
  ASSERT_TRUE(catalogue.CatalogueAddFolder(dir.file("later")));
  paths = filePaths();
  EXPECT_EQ(paths.count(dir.file("later/.hidden/y")), 1u);
  EXPECT_EQ(paths.count(dir.file("later/build/x.o")), 0u);
}

TEST_F(FolderWalkTest, DoesNotEnterAnotherMount) {
  if (!test::runningAsRoot()) GTEST_SKIP() << "mounting a tmpfs inside the tree needs root";
  dir.write("outer.txt", "x");
  std::filesystem::create_directories(dir.file("inner"));
  // The tmpfs has a different st_dev, so the walk records inner but not mounted.txt.
  ASSERT_EQ(::mount("tmpfs", dir.file("inner").c_str(), "tmpfs", 0, "size=1m"), 0);
  dir.write("inner/mounted.txt", "x");
  load();
  std::vector<Row> files, folders;
  {
    std::shared_lock lock(catalogue.CatalogueLock());
    ourWalk(catalogue.tables(), files, folders);
  }
  ::umount(dir.file("inner").c_str());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].path, dir.file("outer.txt"));
  ASSERT_EQ(folders.size(), 1u) << "the mount point is a folder of the outer drive";
  EXPECT_EQ(folders[0].path, dir.file("inner"));
}

// A folder that cannot be listed is catalogued as a folder, without contents, and the walk goes
// on. Root reads every folder, so the walk runs in a child process as an unprivileged user.
TEST_F(FolderWalkTest, UnreadableFolderContributesNothing) {
  dir.write("locked/secret.txt", "x");
  dir.write("open/visible.txt", "x");
  ::chmod(dir.path().c_str(), 0755);
  ::chmod(dir.file("open").c_str(), 0755);
  ::chmod(dir.file("locked").c_str(), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Inside the forked child, root drops to uid and gid 65534, and the gid is changed first
    // because it can no longer be changed once the uid is dropped. Exit code 3 means the drop
    // failed. The expected result is one file and two folders, locked and open.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    load();
    std::vector<Row> files, folders;
    // The child's result reaches the parent only through its exit code, since it leaves through
    // _exit.
    ourWalk(catalogue.tables(), files, folders);
    bool ok = files.size() == 1 && files[0].path == dir.file("open/visible.txt") &&
              folders.size() == 2;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(FolderWalkTest, StopDuringTheLoadLeavesTheCatalogueUnloaded) {
  for (int i = 0; i < 50; ++i) dir.write("f" + std::to_string(i) + "/a.txt", "x");
  state.ProgramRunning = true;
  std::stop_source stop;
  // The stop is requested before LoadCatalogue starts, so the load ends without marking the
  // catalogue loaded or reporting Ready.
  stop.request_stop();
  catalogue.LoadCatalogue({DriveMount{dir.path() + "/", ""}}, &listener, stop.get_token());
  EXPECT_FALSE(state.CatalogueLoaded);
  for (const auto& t : listener.texts) EXPECT_EQ(t.find("Ready"), std::string::npos);
}

}  // namespace
}  // namespace morvane
