// The start from the stored catalogue, through the real engine and start-up: searchable from
// the stored file at once, then every drive read again behind it; a damaged file is never used.
#include "base/SettingsFile.h"
#include "catalogue/StoredCatalogue.h"
#include "engine/Engine.h"
#include "engine/StartupSequence.h"
#include "support/Eventually.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <shared_mutex>

namespace morvane {
namespace {

using test::eventually;
using test::TempDir;

// Every named file and folder of the catalogue, by path, with size and time for files.
std::vector<std::string> listing(Engine& engine) {
  std::vector<std::string> out;
  std::shared_lock lock(engine.catalogue().CatalogueLock());
  const CatalogueTables& t = engine.catalogue().tables();
  forEachFilePath(t, [&](std::string path, const FileInfo& f) {
    out.push_back(path + " " + std::to_string(f.size()) + " " + std::to_string(f.AlteredTime));
    return true;
  });
  for (size_t d = 0; d < t.DriveCount(); ++d) {
    const auto& arr = t.DriveFolders[d].FolderArr;
    for (size_t n = 0; n < arr.size(); ++n) {
      if (!arr[n].FolderName.length) continue;
      const std::string path = folderPath(t, int32_t(d), int32_t(n));
      if (!isBrokenPath(path)) out.push_back(path + "/");
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

struct Texts : CatalogueListener {
  std::mutex mutex;
  std::vector<std::string> texts;
  void catalogueStatus(const std::string& text, bool finished) override {
    std::lock_guard lock(mutex);
    texts.push_back(text + (finished ? " [finished]" : ""));
  }
  std::vector<std::string> get() {
    std::lock_guard lock(mutex);
    return texts;
  }
};

// One run of the program (the daemon's start-up, every step at once) on a drive, with its
// home and data folders kept apart from the drive.
struct ProgramRun {
  Engine engine;
  std::shared_ptr<Texts> texts = std::make_shared<Texts>();
  std::vector<std::string> notes;
  std::mutex notesMutex;
  bool walked = false;
  std::unique_ptr<StartupSequence> sequence;

  ProgramRun(const TempDir& home, const TempDir& drive) : engine(EngineOptions{home.file("home"), home.file("data"), {drive.path()}}) {
    StartupHooks hooks;
    hooks.catalogueStatus = texts;
    hooks.catalogueNote = [this](const std::string& text) {
      std::lock_guard lock(notesMutex);
      notes.push_back(text);
    };
    sequence = std::make_unique<StartupSequence>(engine, std::move(hooks));
    sequence->begin();
    for (const StartupStep& step : sequence->steps()) step.run();
  }
  ~ProgramRun() { sequence->shutDown(); }
  // The catalogue read from the drives, not only taken from the stored file.
  bool verified() {
    return eventually([&] {
      for (const auto& [name, value] : sequence->statusLines())
        if (name == "catalogue" && (value == "read from the drives" || value == "from the stored catalogue, verified"))
          return true;
      return false;
    });
  }
  std::string note() {
    std::lock_guard lock(notesMutex);
    std::string all;
    for (const auto& n : notes) all += n + "\n";
    return all;
  }
};

// What a fresh walk of the drive gives (a one-shot engine, as `morvane-cli search` loads).
std::vector<std::string> freshWalk(const TempDir& drive) {
  TempDir other;
  Engine engine(EngineOptions{other.file("home"), other.file("data"), {drive.path()}});
  engine.loadCatalogue();
  return listing(engine);
}

struct InstantStart : ::testing::Test {
  TempDir home, drive;
  std::string stored() const { return home.file("data/Morvane/Catalogue.dat"); }
  void SetUp() override {
    drive.write("a/keep.txt", "keep");
    drive.write("a/gone.txt", "gone");
    drive.write("a/old-name.txt", "renamed");
    drive.write("b/c/deep.md", "deep");
    drive.write("top.bin", std::string(5000, 'x'));
  }
};

TEST_F(InstantStart, StoredCatalogueSurvivesARestartAndEqualsAFreshWalk) {
  std::vector<std::string> first;
  {
    ProgramRun run(home, drive);
    ASSERT_TRUE(run.verified());
    first = listing(run.engine);
  }
  ASSERT_TRUE(readStoredCatalogueHeader(stored()).loaded());
  ASSERT_EQ(first, freshWalk(drive));
  ProgramRun again(home, drive);
  // Loaded and searchable before any drive is read again: the stored entries are all there.
  EXPECT_TRUE(again.engine.state().CatalogueLoaded);
  EXPECT_NE(again.note().find("taken from the stored catalogue (5 files)"), std::string::npos) << again.note();
  EXPECT_EQ(listing(again.engine), first);
  ASSERT_TRUE(again.verified());
  EXPECT_EQ(listing(again.engine), freshWalk(drive));
  // Without a stored word index the empty one is searchable at once: nothing is left to check.
  const auto lines = again.sequence->statusLines();
  EXPECT_TRUE(std::count(lines.begin(), lines.end(), std::pair<std::string, std::string>{"index", "0 files"})) << lines.size();
  const std::vector<std::string> texts = again.texts->get();
  const std::vector<std::string> expected = {"Ready [finished]", "Verifying.. Driver : " + drive.path() + "/", "Ready"};
  EXPECT_EQ(texts, expected);
}

TEST_F(InstantStart, ChangesMadeWhileClosedAreCorrectedByTheWalkBehind) {
  {
    ProgramRun run(home, drive);
    ASSERT_TRUE(run.verified());
  }
  // Created, deleted and renamed while nothing ran.
  drive.write("a/new.txt", "new");
  drive.write("fresh/inside.txt", "fresh");
  ASSERT_EQ(std::remove(drive.file("a/gone.txt").c_str()), 0);
  ASSERT_EQ(std::rename(drive.file("a/old-name.txt").c_str(), drive.file("a/new-name.txt").c_str()), 0);
  ASSERT_EQ(std::rename(drive.file("b/c").c_str(), drive.file("b/moved").c_str()), 0);

  ProgramRun run(home, drive);
  EXPECT_NE(run.note().find("taken from the stored catalogue"), std::string::npos) << run.note();
  ASSERT_TRUE(run.verified());
  const std::vector<std::string> now = listing(run.engine);
  EXPECT_EQ(now, freshWalk(drive));
  for (const char* path : {"a/new.txt", "fresh/inside.txt", "a/new-name.txt", "b/moved/deep.md"})
    EXPECT_TRUE(std::any_of(now.begin(), now.end(), [&](const std::string& l) { return l.rfind(drive.file(path) + " ", 0) == 0; }))
        << path;
  for (const char* path : {"a/gone.txt", "a/old-name.txt", "b/c/deep.md"})
    EXPECT_FALSE(std::any_of(now.begin(), now.end(), [&](const std::string& l) { return l.rfind(drive.file(path) + " ", 0) == 0; }))
        << path;
  // And the file written after the walk holds the corrected catalogue.
  std::vector<std::string> roots{drive.path() + "/"};
  EXPECT_EQ(readStoredCatalogue(stored(), roots).header.files, 6u);
}

// A damaged stored catalogue (in its header, its body, its checksum, or cut short) is never
// used: the drives are read, the reason goes to the debug log, and a sound file replaces it.
TEST_F(InstantStart, DamagedStoredCatalogueIsIgnoredAndMadeAgain) {
  {
    ProgramRun run(home, drive);
    ASSERT_TRUE(run.verified());
  }
  const std::string good = test::readFile(stored());
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"header", [&] { std::string b = good; b[12] ^= 1; return b; }(), "its header fails its checksum"},
      {"body", [&] { std::string b = good; b[kStoredCatalogueHeaderSize + 7] ^= 1; return b; }(), "its body fails its checksum"},
      {"checksum", [&] { std::string b = good; b[57] ^= 1; return b; }(), "its header fails its checksum"},
      {"cut short", good.substr(0, good.size() / 2), "its body holds"},
      {"empty", "", "shorter than its header"},
  };
  for (const Case& c : cases) {
    home.write("data/Morvane/Catalogue.dat", c.bytes);
    ProgramRun run(home, drive);
    ASSERT_TRUE(run.verified()) << c.what;
    EXPECT_NE(run.note().find("is ignored and made again: " + std::string(c.reason)), std::string::npos)
        << c.what << ": " << run.note();
    EXPECT_NE(test::readFile(home.file("home/DebugLog.txt")).find(c.reason), std::string::npos) << c.what;
    EXPECT_EQ(listing(run.engine), freshWalk(drive)) << c.what;
    EXPECT_TRUE(eventually([&] { return readStoredCatalogue(stored(), {drive.path() + "/"}).loaded(); })) << c.what;
  }
}

TEST_F(InstantStart, TheSettingTurnsTheStoredCatalogueOff) {
  home.write("home/Setting.ini", "");
  SettingsFile(home.file("home/Setting.ini")).set("StoredCatalogue", "NO");
  {
    ProgramRun run(home, drive);
    ASSERT_TRUE(run.verified());
  }
  EXPECT_EQ(readStoredCatalogueHeader(stored()).status, StoredCatalogueRead::Status::Missing);
  // A file left from before is not used either.
  SettingsFile(home.file("home/Setting.ini")).set("StoredCatalogue", "YES");
  { ProgramRun run(home, drive); ASSERT_TRUE(run.verified()); }
  SettingsFile(home.file("home/Setting.ini")).set("StoredCatalogue", "NO");
  ProgramRun run(home, drive);
  ASSERT_TRUE(run.verified());
  EXPECT_EQ(run.note(), "");
  EXPECT_EQ(run.texts->get().back(), "Ready [finished]");
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

// One that cannot be read is not "missing" and not damaged: it is reported, the drives are
// read, and the file is left as it is, not written in that run.
TEST_F(InstantStart, UnreadableStoredCatalogueIsReportedAndNeverWrittenOver) {
  home.write("data/Morvane/Catalogue.dat/inside", "x");
  ProgramRun run(home, drive);
  ASSERT_TRUE(run.verified());
  EXPECT_NE(run.note().find("is kept as it is and not used or written in this run: it could not be read: "),
            std::string::npos) << run.note();
  EXPECT_EQ(listing(run.engine), freshWalk(drive));
  EXPECT_FALSE(run.engine.catalogueSaver().enabled());
  EXPECT_EQ(test::readFile(stored() + "/inside"), "x");
}

}  // namespace
}  // namespace morvane
