/*
 * Checks the in-memory catalogue tables. It covers building a folder's path by walking parent
 * numbers up to the drive root, the name arena that keeps each name with its case-folded form, and
 * the size of table entries. A chain that cannot reach the root yields the broken-path run, and
 * folderReachesRoot and isBrokenPath agree with that result.
 */
#include "catalogue/CatalogueTables.h"
#include "catalogue/NameFolding.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

// Drive 0 at "/d/" with folders: 6 "a" (root), 7 "b" in a, 8 "x" whose parent slot 3 is empty,
// 9 "loop1" <-> 10 "loop2", 11 "far" with a parent outside the table.
CatalogueTables sampleTables() {
  // Slot 5 is never filled but serves as the parent of a top folder, and the cases below show it
  // resolving to the drive path itself.
  CatalogueTables t;
  t.DriveLetters = {"/d/"};
  t.DriveFolders.resize(1);
  auto& arr = t.DriveFolders[0].FolderArr;
  arr.resize(12);
  auto set = [&](int n, const char* name, int parent) {
    arr[size_t(n)].FolderName = t.names.add(name);
    arr[size_t(n)].ParentNUm = parent;
  };
  set(6, "a", 5);
  set(7, "b", 6);
  set(8, "x", 3);
  set(9, "loop1", 10);
  set(10, "loop2", 9);
  set(11, "far", 999);
  return t;
}

TEST(BuildFolderPath, JoinsNamesUpToTheRootOrGivesADroppedRun) {
  CatalogueTables t = sampleTables();
  // The marker that every unreachable case must return.
  const std::string broken(kBrokenPathRun, '/');
  struct Case {
    int folder;
    std::string path;
  } cases[] = {
      {5, "/d/"}, {6, "/d/a/"}, {7, "/d/a/b/"},
      {8, broken},  // chain runs into an empty slot
      {9, broken},  // chain loops
      {11, broken}, // parent outside the table
      {3, broken},  // the empty slot itself
      {-1, broken},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(BuildFolderPath(t, c.folder, 0), c.path);
    EXPECT_EQ(folderReachesRoot(t, c.folder, 0), c.path != broken);
    EXPECT_EQ(isBrokenPath(c.path), c.path == broken);
  }
  EXPECT_EQ(BuildFolderPath(t, 6, 1), broken) << "drive slot outside the table";
}

TEST(BuildFolderPath, KeepsEveryFolderOfADeepChain) {
  CatalogueTables t;
  t.DriveLetters = {"/", "/mnt/e/"};
  t.DriveFolders.resize(2);
  auto& arr = t.DriveFolders[1].FolderArr;
  arr.resize(6);
  std::string expected = "/mnt/e/";
  // Level 0 hangs off the root and each later level takes the slot just pushed as its parent, so
  // the last slot is thirty folders deep.
  int parent = kRootFolder;
  for (int level = 0; level < 30; ++level) {
    FolderInfo f;
    f.FolderName = t.names.add("level" + std::to_string(level));
    f.ParentNUm = parent;
    parent = int(arr.size());
    arr.push_back(f);
    expected += "level" + std::to_string(level) + "/";
  }
  EXPECT_EQ(BuildFolderPath(t, parent, 1), expected);
  FileInfo file;
  file.fileName = t.names.add("deep.txt");
  file.DriverNum = 1;
  file.ParentNUm = parent;
  // filePath joins the folder path of the file's own drive and folder with the file's name.
  EXPECT_EQ(filePath(t, file), expected + "deep.txt");
}

TEST(NameArena, StoresNamesWithTheirFoldedForm) {
  NameArena arena;
  struct Case {
    std::string name, folded;
  } cases[] = {
      {"readme.txt", "readme.txt"}, {"README.TXT", "readme.txt"},
      {"Straße.ODT", "strasse.odt"}, {"ΣΟΦΙΑ", "σοφια"}, {"bad\xff" "Name", "bad\xff" "name"},
  };
  std::vector<NameRef> refs;
  // Straße shows full folding to ss and ΣΟΦΙΑ shows Greek lower-casing. The invalid byte passes
  // through unchanged while the rest of that name still folds.
  for (const auto& c : cases) refs.push_back(arena.add(c.name));
  for (size_t i = 0; i < refs.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(arena.name(refs[i]), cases[i].name);
    EXPECT_EQ(arena.folded(refs[i]), cases[i].folded);
    EXPECT_EQ(foldName(cases[i].name), cases[i].folded);
  }
  EXPECT_EQ(refs[0].foldedLength, 0) << "a name that is already folded is stored once";
  EXPECT_EQ(arena.add("").length, 0);
}

TEST(CatalogueTables, EntriesStaySmall) {
  // The size budget of a million-name catalogue rests on these.
  EXPECT_LE(sizeof(FileInfo), 28u);
  EXPECT_LE(sizeof(FolderInfo), 20u);
}

}  // namespace
}  // namespace morvane
