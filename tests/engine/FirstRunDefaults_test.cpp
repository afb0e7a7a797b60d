/*
 * Checks applyStartDefaults on a settings file: the first call reports a first run, stores the
 * default type list and a packed DOS time stamp, and a later call keeps that stamp; a stored type
 * list is used with its empty entries dropped.
 */
#include "base/DosDateTime.h"
#include "base/SettingsFile.h"
#include "base/Text.h"
#include "engine/FirstRunDefaults.h"
#include "index/IndexSettings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(StartDefaults, FirstStartWritesTheDefaultsOnce) {
  test::TempDir dir;
  SettingsFile settings(dir.file("Setting.ini"));
  auto first = applyStartDefaults(settings);
  EXPECT_TRUE(first.firstRun);
  EXPECT_EQ(joinList(first.fileTypes), kDefaultFileTypeList);
  EXPECT_EQ(first.fileTypes.size(), 9u);
  EXPECT_EQ(settings.get("GlobalFileTypeList"), kDefaultFileTypeList);
  auto stamp = settings.get("theFirstTimeRunProgram");
  ASSERT_TRUE(stamp);
  // The stamp is decimal text that must unpack as a DOS date and time.
  EXPECT_TRUE(unpackDosDateTime(std::stoi(*stamp)));

  auto second = applyStartDefaults(settings);
  EXPECT_FALSE(second.firstRun);
  EXPECT_EQ(settings.get("theFirstTimeRunProgram"), stamp);
}

TEST(StartDefaults, StoredTypeListIsUsedAsItStands) {
  test::TempDir dir;
  // The doubled bar makes an empty entry, which the result leaves out.
  SettingsFile settings(dir.write("Setting.ini", "[GlobalFileTypeList]\nGlobalFileTypeList=.txt|.rtf||.md\n"));
  auto d = applyStartDefaults(settings);
  EXPECT_EQ(d.fileTypes, (std::vector<std::string>{".txt", ".rtf", ".md"}));
}

}  // namespace
}  // namespace morvane
