#include "base/FileIO.h"
#include "base/SettingsFile.h"
#include "index/FileSizeAndDate.h"
#include "index/IndexCheck.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>

namespace morvane {
namespace {

// A scope folder with real files; the catalogue is what a walk of it finds, with a DOS
// date-time per file that the test sets (so "written after the last exit" is under control).
struct CheckFixture {
  test::TempDir dir;
  WordIndex index;
  RunState state;
  std::atomic<bool> building{false};
  std::vector<std::string> log;
  std::map<std::string, int32_t> times;  // path -> catalogue DOS time
  int saves = 0;
  IndexUpdateContext ctx{index, state, building,
                         [](const std::string& p) {
                           std::string text;
                           readWholeFile(p, text);
                           return text;
                         },
                         {}, [this](const std::string& l) { log.push_back(l); }};

  CheckFixture() {
    state.ProgramRunning = true;
    state.IndexLoaded = true;
  }
  std::string write(const std::string& name, const std::string& text, int32_t time = 100) {
    std::string path = dir.write("scope/" + name, text);
    times[path] = time;
    return path;
  }
  std::vector<FileListTempRecord> catalogue() const {
    std::vector<FileListTempRecord> out;
    for (const auto& [path, time] : times)
      if (readFileSizeAndDate(path).fileSize >= 0)
        out.push_back({path, readFileSizeAndDate(path).fileSize, time});
    return out;
  }
  IndexScope scope() const { return IndexScope({dir.path() + "/scope"}, {".txt"}); }
  CheckResult check(int32_t exitTime) {
    return CheckIndex(ctx, catalogue(), scope(), exitTime, [this] { ++saves; });
  }
  // "word|n|n" of a word's live line, or "" when it has none.
  std::string lineText(const std::string& word) {
    auto lock = index.readLock();
    const WordLine* line = index.lineOf(word);
    if (!line) return "";
    std::string s = word;
    for (FileNumber n : line->files) s += "|" + std::to_string(n);
    return s;
  }
  std::string path(FileNumber n) {
    auto lock = index.readLock();
    return std::string(index.filePath(n));
  }
};

TEST(IndexCheck, ScopeTests) {
  const IndexScope scope({"/data/Work", "/srv/all/"}, {".TXT", ".pdf"});
  const IndexScope anyType({"/data/Work"}, {});
  struct Row {
    const char* path;
    bool inScope, checkInScope, anyTypeInScope;
  } rows[] = {
      {"/data/Work/a.txt", true, true, true},
      {"/data/Work/sub/b.PDF", true, true, true},
      {"/data/Work/a.doc", false, false, true},
      {"/data/Workshop/a.txt", false, false, false},  // folder boundary
      {"/data/work/a.txt", false, false, false},      // letter case counts
      {"/srv/all/x.pdf", true, true, false},
      {"/data/Work/noext", false, false, true},
      {"/data/Work/bad\nname.txt", false, false, false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(scope.IsInIndexScope(r.path), r.inScope) << r.path;
    EXPECT_EQ(scope.CheckIfInIndexScope(r.path), r.checkInScope) << r.path;
    EXPECT_EQ(anyType.IsInIndexScope(r.path), r.anyTypeInScope) << r.path;
    EXPECT_FALSE(anyType.CheckIfInIndexScope(r.path)) << r.path;  // no types: nothing checks in
  }
  EXPECT_FALSE(IndexScope({}, {".txt"}).IsInIndexScope("/data/Work/a.txt"));
}

TEST(IndexCheck, ReconcilesWhatHappenedWhileClosed) {
  CheckFixture f;
  const std::string kept = f.write("kept.txt", "alpha beta");
  const std::string edited = f.write("edited.txt", "alpha gamma lonely");
  const std::string deleted = f.write("deleted.txt", "beta delta");
  const std::string renamed = f.write("Case.txt", "kappa");
  for (const auto& p : {kept, edited, deleted, renamed}) AddFileToIndex(f.ctx, p);
  ASSERT_EQ(f.lineText("lonely"), "lonely|2");
  const uint32_t lonelyLine = *f.index.bucket(6).find("lonely");

  // While the program was closed: one file deleted, one edited after the exit, one renamed
  // to another letter case, one new file in scope and one of another type.
  std::remove(deleted.c_str());
  f.times.erase(deleted);
  f.write("edited.txt", "alpha epsilon epsilon", 500);
  std::rename(renamed.c_str(), (f.dir.path() + "/scope/case.txt").c_str());
  f.times.erase(renamed);
  const std::string lower = f.dir.path() + "/scope/case.txt";
  f.times[lower] = 100;
  const std::string added = f.write("new.txt", "zeta alpha");
  f.write("other.doc", "ignored");

  const CheckResult r = f.check(/*exitTime=*/300);
  EXPECT_EQ(r.status, CheckResult::Status::Completed);
  EXPECT_EQ(r.removed, 2u);   // deleted.txt and Case.txt
  EXPECT_EQ(r.modified, 1u);  // edited.txt only: kept.txt is older than the exit
  EXPECT_EQ(r.added, 2u);     // case.txt and new.txt
  EXPECT_TRUE(f.state.IndexCheckDone);
  EXPECT_EQ(f.saves, 1);

  EXPECT_EQ(f.path(1), kept);
  EXPECT_EQ(f.path(2), edited);
  EXPECT_EQ(f.path(3), "@@@");
  EXPECT_EQ(f.path(4), "@@@");
  // New files take the next numbers, in catalogue order (sorted paths here).
  EXPECT_EQ(f.path(5), lower);
  EXPECT_EQ(f.path(6), added);
  EXPECT_EQ(f.index.fileCount(), 6u);

  // The edited file lost gamma and lonely and gained epsilon; lonely's line is now empty and
  // keeps its place. Removed files keep their numbers in the lines.
  EXPECT_EQ(f.lineText("alpha"), "alpha|1|2|6");
  EXPECT_EQ(f.lineText("gamma"), "");
  EXPECT_EQ(f.lineText("epsilon"), "epsilon|2");
  EXPECT_EQ(f.lineText("lonely"), "");
  EXPECT_TRUE(f.index.bucket(6).line(lonelyLine).empty());
  EXPECT_EQ(f.lineText("beta"), "beta|1|3");
  EXPECT_EQ(f.lineText("kappa"), "kappa|4|5");
  EXPECT_EQ(f.index.fileInfo(2).fileDate, 500);
  EXPECT_EQ(f.index.fileInfo(2).fileSize, 21);

  const std::vector<std::string> expectedLog = {
      "开始载入字典", "完成载入字典", "检查文件是否删除开始", "检查文件是否删除完成,总共2",
      "检查文件修改开始", "修改开始2", "删除词开始@@@@@@@", "删除词结束@@@@@@@",
      "新增词开始@@@@@@@", "新增词结束@@@@@@@", "修改结束2", "检查文件修改结束",
      "检查文件创建开始", "检查文件创建结束"};
  EXPECT_EQ(f.log, expectedLog);
}

TEST(IndexCheck, WithoutExitTimeEveryFileIsReadAgain) {
  CheckFixture f;
  const std::string a = f.write("a.txt", "one two");
  const std::string b = f.write("b.txt", "two three");
  AddFileToIndex(f.ctx, a);
  AddFileToIndex(f.ctx, b);
  // Both changed without their catalogue time saying so; with ExitTime unknown both are read.
  f.write("a.txt", "four", 100);
  f.write("b.txt", "two four", 100);
  const CheckResult r = f.check(-1);
  EXPECT_EQ(r.modified, 2u);
  EXPECT_EQ(f.lineText("one"), "");
  EXPECT_EQ(f.lineText("two"), "two|2");
  EXPECT_EQ(f.lineText("three"), "");
  EXPECT_EQ(f.lineText("four"), "four|1|2");
}

TEST(IndexCheck, GivesWayAndDoesNothingWhenItShould) {
  {  // A build starting during the check ends it before the modification pass; nothing written.
    CheckFixture f;
    const std::string a = f.write("a.txt", "one");
    AddFileToIndex(f.ctx, a);
    f.write("a.txt", "two", 500);
    f.write("b.txt", "three");
    f.ctx.checkLog = [&f](const std::string& line) {
      if (line.starts_with("检查文件是否删除完成")) f.building = true;
    };
    const CheckResult r = f.check(300);
    EXPECT_EQ(r.status, CheckResult::Status::EndedEarly);
    EXPECT_EQ(f.saves, 0);
    EXPECT_EQ(f.lineText("one"), "one|1");
    EXPECT_EQ(f.index.fileCount(), 1u);
  }
  {  // Not loaded, empty list, or a build running: nothing to check.
    CheckFixture f;
    EXPECT_EQ(f.check(0).status, CheckResult::Status::NothingToCheck);
    AddFileToIndex(f.ctx, f.write("a.txt", "x"));
    f.state.IndexLoaded = false;
    EXPECT_EQ(f.check(0).status, CheckResult::Status::NothingToCheck);
    f.state.IndexLoaded = true;
    f.building = true;
    EXPECT_EQ(f.check(0).status, CheckResult::Status::NothingToCheck);
    EXPECT_FALSE(f.state.IndexCheckDone);
  }
}

TEST(IndexCheck, UnreadableFileAndUpdateOfOneFile) {
  CheckFixture f;
  const std::string a = f.write("a.txt", "red green");
  const FileNumber n = AddFileToIndex(f.ctx, a);
  EXPECT_EQ(f.index.fileInfo(n).fileSize, 9);
  // The reader fails: the file keeps its number and loses all its words.
  f.ctx.readFile = [](const std::string&) -> std::string { throw std::runtime_error("locked"); };
  EXPECT_TRUE(UpdateFileInIndex(f.ctx, n));
  EXPECT_EQ(f.lineText("red"), "");
  EXPECT_EQ(f.lineText("green"), "");
  // A word that comes back gets a new line after the emptied ones.
  f.ctx.readFile = [](const std::string&) { return std::string("green blue"); };
  EXPECT_TRUE(UpdateFileInIndex(f.ctx, n));
  EXPECT_EQ(f.lineText("green"), "green|1");
  EXPECT_EQ(*f.index.bucket(5).find("green"), 1u);
  EXPECT_EQ(f.index.bucket(5).size(), 2u);
  // The program ending stops an update.
  f.state.ProgramRunning = false;
  f.ctx.readFile = [](const std::string&) { return std::string(); };
  EXPECT_FALSE(UpdateFileInIndex(f.ctx, n));
  EXPECT_EQ(f.lineText("green"), "green|1");
}

TEST(IndexCheck, ExitTimeSetting) {
  test::TempDir dir;
  SettingsFile settings(dir.file("Setting.ini"));
  EXPECT_EQ(readExitTime(settings), -1);
  const std::pair<const char*, int32_t> rows[] = {
      {"1234567", 1234567}, {"-5", -5}, {"12ab", -1}, {"", -1}, {"99999999999", -1}};
  for (auto [text, value] : rows) {
    settings.set("ExitTime", text);
    EXPECT_EQ(readExitTime(settings), value) << text;
  }
}

}  // namespace
}  // namespace morvane
