/*
 * Checks how DataFolders derives the program and data folders, from two given roots or from the
 * environment, and which folders it creates. Getters for working folders make their folder on each
 * call and return the path even when making it fails. The index paths are only computed. Each test
 * works in fresh temporary roots, and the environment test puts back the variables it changes.
 */
#include "base/DataFolders.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace morvane {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(DataFolders, OnDemandFoldersAreCreatedWithTheirTrailingSeparatorRules) {
  TempDir home, data;
  // The data root is given with a trailing separator, yet getAppDataPath returns it without one,
  // while programFolder gains one.
  DataFolders folders(home.path(), data.path() + "/");
  EXPECT_EQ(folders.getAppDataPath(), data.path());
  EXPECT_EQ(folders.programFolder(), home.path() + "/");
  EXPECT_EQ(folders.settingsFilePath(), home.path() + "/Setting.ini");

  struct Row {
    std::string path;
    std::string expected;
  } rows[] = {
      {folders.getViewFileTempPath(), data.path() + "/Morvane/ViewFileTempPath/"},
      {folders.getShareSettingPath(), data.path() + "/Morvane/ShareSetting/"},
      {folders.getReceiveLogPath(), data.path() + "/Morvane/ReceiveLog/"},
      // Beside the product folder, spelt so, without a trailing separator.
      {folders.getReceivePath(), data.path() + "/MorvaneRecieve"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.path, row.expected);
    // Calling the getter is what made the folder, so each path must now exist as a directory.
    EXPECT_TRUE(fs::is_directory(row.path)) << row.path;
  }
  // Index folders are made by the index writer, not on request.
  EXPECT_EQ(folders.wordIndexPath(), data.path() + "/Morvane/WordIndex/");
  EXPECT_EQ(folders.fileIndexPath(), data.path() + "/Morvane/FileIndex/");
  EXPECT_FALSE(fs::exists(folders.wordIndexPath()));
}

TEST(DataFolders, FolderRemovedDuringTheRunIsMadeAgain) {
  TempDir home, data;
  DataFolders folders(home.path(), data.path());
  auto path = folders.getShareSettingPath();
  // Removes the whole product folder behind the object's back; the next call must make it again
  // rather than rely on an earlier result.
  fs::remove_all(data.path() + "/Morvane");
  EXPECT_EQ(folders.getShareSettingPath(), path);
  EXPECT_TRUE(fs::is_directory(path));
}

TEST(DataFolders, UncreatableFolderStillReturnsItsPath) {
  TempDir home, data;
  // A file where the product folder should be.
  test::TempDir* d = &data;
  d->write("Morvane", "not a folder");
  DataFolders folders(home.path(), data.path());
  // The path comes back unchanged even though the file in the way keeps the folder from being
  // made.
  EXPECT_EQ(folders.getReceiveLogPath(), data.path() + "/Morvane/ReceiveLog/");
  EXPECT_FALSE(fs::exists(data.path() + "/Morvane/ReceiveLog"));
}

TEST(DataFolders, EnvironmentRoots) {
  TempDir home, data, xdg;
  struct Saved {
    const char* name;
    std::string value;
    bool set;
  };
  std::vector<Saved> saved;
  // Records each variable as set or unset, because an empty value and a missing one differ, so the
  // loop at the end can restore either state.
  for (const char* n : {"MORVANE_HOME", "MORVANE_DATA", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
    const char* v = std::getenv(n);
    saved.push_back({n, v ? v : "", v != nullptr});
  }
  ::setenv("MORVANE_HOME", home.path().c_str(), 1);
  ::setenv("MORVANE_DATA", data.path().c_str(), 1);
  auto explicitRoots = DataFolders::fromEnvironment();
  EXPECT_EQ(explicitRoots.programFolder(), home.path() + "/");
  EXPECT_EQ(explicitRoots.getAppDataPath(), data.path());

  // Command-line overrides win over the environment.
  auto overridden = DataFolders::fromEnvironment(xdg.path() + "/h", xdg.path() + "/d");
  EXPECT_EQ(overridden.programFolder(), xdg.path() + "/h/");

  ::unsetenv("MORVANE_HOME");
  ::unsetenv("MORVANE_DATA");
  ::setenv("XDG_CONFIG_HOME", xdg.path().c_str(), 1);
  ::setenv("XDG_DATA_HOME", (xdg.path() + "/share").c_str(), 1);
  auto xdgRoots = DataFolders::fromEnvironment();
  // With neither product variable set, the program folder is Morvane under XDG_CONFIG_HOME and
  // gets created, while the data root is XDG_DATA_HOME as given.
  EXPECT_EQ(xdgRoots.programFolder(), xdg.path() + "/Morvane/");
  EXPECT_EQ(xdgRoots.getAppDataPath(), xdg.path() + "/share");
  EXPECT_TRUE(fs::is_directory(xdg.path() + "/Morvane"));

  for (const auto& s : saved) {
    if (s.set) ::setenv(s.name, s.value.c_str(), 1);
    else ::unsetenv(s.name);
  }
}

}  // namespace
}  // namespace morvane
