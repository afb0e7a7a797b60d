#include "base/Text.h"
#include "engine/Engine.h"
#include "engine/StartupSequence.h"
#include "support/Eventually.h"
#include "support/StoredIndex.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace morvane {
namespace {

using test::eventually;

// A drive (a temporary folder) whose folder "w" holds .txt files, with a word index for "w"
// built and stored by an earlier run of the program.
struct StoredDrive {
  test::TempDir dir;

  StoredDrive() {
    dir.write("w/a.txt", "alpha");
    test::buildStoredIndex(options(), dir.file("w"), {".txt"});
  }
  EngineOptions options() const { return {dir.file("home"), dir.file("data"), {dir.path()}}; }
};

bool catalogued(Engine& engine, const std::string& path) {
  bool found = false;
  engine.catalogueFiles()([&](const FileListTempRecord& f) {
    found = found || f.filePath == path;
    return !found;
  });
  return found;
}

// The paths the word index lists for `word`.
std::vector<std::string> filesWith(Engine& engine, const std::string& word) {
  auto lock = engine.wordIndex().readLock();
  std::vector<std::string> paths;
  if (const WordLine* line = engine.wordIndex().lineOf(word))
    for (FileNumber n : line->files) paths.emplace_back(engine.wordIndex().filePath(n));
  return paths;
}

TEST(StartupSequence, StepsComeInTheProgramsOrderAndTimes) {
  test::TempDir dir;
  Engine engine(EngineOptions{dir.file("home"), dir.file("data"), {dir.path()}});
  StartupSequence sequence(engine, {});
  struct Row {
    int at;
    std::string name;
  };
  const std::vector<Row> expected = {{100, "catalogue"}, {500, "monitorSwitch"}, {500, "network"},
                                     {1000, "monitor"},  {1500, "scope"},        {2000, "storedIndex"},
                                     {2000, "firstRun"}};
  ASSERT_EQ(sequence.steps().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(sequence.steps()[i].at.count(), expected[i].at) << i;
    EXPECT_EQ(sequence.steps()[i].name, expected[i].name) << i;
  }
}

// What the daemon runs: after start-up the stored index is brought up to date with the disk,
// and a file changed while the program runs reaches both the catalogue and the index.
TEST(StartupSequence, AfterStartChangesReachTheCatalogueAndTheIndex) {
  StoredDrive drive;
  // Written while the program was not running: the start-up check adds it.
  const std::string offline = drive.dir.write("w/offline.txt", "bravo");
  Engine engine(drive.options());
  std::vector<std::string> hooks;
  StartupHooks h;
  h.network = [&] { hooks.push_back("network"); };
  h.firstRun = [&] { hooks.push_back("firstRun"); };
  h.monitorFailed = [&](const std::string& reason) { hooks.push_back("monitorFailed " + reason); };
  std::atomic<bool> checked{false};
  h.indexChecked = [&](const CheckResult& r) { checked = r.status == CheckResult::Status::Completed; };
  StartupSequence sequence(engine, std::move(h));
  sequence.run();
  EXPECT_EQ(hooks, (std::vector<std::string>{"network", "firstRun"}));
  EXPECT_EQ(engine.settings().get("monitorFilesChange"), "YES");
  EXPECT_STRNE(engine.changeMechanism(), "");
  ASSERT_TRUE(eventually([&] { return checked.load(); }));
  EXPECT_EQ(filesWith(engine, "bravo"), std::vector<std::string>{offline});

  const std::string fresh = drive.dir.write("w/fresh.txt", "zebra crossing");
  EXPECT_TRUE(eventually([&] { return catalogued(engine, fresh); })) << "name search would miss it";
  EXPECT_TRUE(eventually([&] { return filesWith(engine, "zebra") == std::vector<std::string>{fresh}; }))
      << "content search would miss it";
}

TEST(StartupSequence, ShutDownWritesTheIndexRecordsTheExitAndStopsFollowingChanges) {
  StoredDrive drive;
  Engine engine(drive.options());
  StartupSequence sequence(engine, {});
  sequence.run();
  ASSERT_TRUE(eventually([&] { return engine.state().IndexCheckDone.load(); }));
  const std::string fresh = drive.dir.write("w/fresh.txt", "zebra");
  ASSERT_TRUE(eventually([&] { return !filesWith(engine, "zebra").empty(); }));
  sequence.shutDown();
  EXPECT_FALSE(engine.state().ProgramRunning);
  EXPECT_TRUE(engine.settings().get("ExitTime").has_value());
  // The coalesced write is not waited for: the index is on disk once shutDown returns.
  EXPECT_NE(test::readFile(drive.dir.file("data/Morvane/FileIndex/file.txt")).find(fresh), std::string::npos);
  const std::string late = drive.dir.write("w/late.txt", "yankee");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(catalogued(engine, late));
  EXPECT_TRUE(filesWith(engine, "yankee").empty());
}

TEST(StartupSequence, ChangeMonitoringThatCannotStartIsReportedAndLogged) {
  test::TempDir dir;
  Engine engine(EngineOptions{dir.file("home"), dir.file("data"), {dir.file("no-such-drive")}});
  std::string reason;
  StartupHooks h;
  h.monitorFailed = [&](const std::string& r) { reason = r; };
  StartupSequence sequence(engine, std::move(h));
  sequence.run();
  EXPECT_NE(reason.find("no-such-drive"), std::string::npos) << reason;
  EXPECT_NE(test::readFile(dir.file("home/DebugLog.txt")).find("change monitoring did not start: "),
            std::string::npos);
}

}  // namespace
}  // namespace morvane
