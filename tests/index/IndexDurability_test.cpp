#include "base/DataFolderLock.h"
#include "base/FileIO.h"
#include "base/SettingsFile.h"
#include "index/FileSizeAndDate.h"
#include "index/IndexCheck.h"
#include "index/IndexSaver.h"
#include "index/IndexStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <thread>

namespace morvane {
namespace {

namespace fs = std::filesystem;

struct Stored {
  test::TempDir dir;
  WordIndex index;
  IndexStore store{index, dir.path() + "/Morvane/WordIndex", dir.path() + "/Morvane/FileIndex"};
  RunState state;

  Stored() { state.ProgramRunning = true; }
  std::string w() const { return dir.path() + "/Morvane/WordIndex"; }
  std::string f() const { return dir.path() + "/Morvane/FileIndex"; }
  // Every stored byte: the list, then bucket by bucket.
  std::string files() const {
    std::string all = test::readFile(f() + "/file.txt");
    for (int b = 1; b <= kBucketCount; ++b) all += "|" + test::readFile(w() + "/" + std::to_string(b) + ".txt");
    return all;
  }
  void enter(const std::string& path, std::initializer_list<const char*> words) {
    std::vector<std::string> list(words.begin(), words.end());
    index.appendFileWithWords(path, {}, list);
  }
};

TEST(IndexDurability, ReadFailureIsNotMissing) {
  test::TempDir dir;
  std::string out = "left over";
  EXPECT_TRUE(readFileContent(dir.file("none"), out).missing());
  EXPECT_EQ(out, "");
  // A directory opens but cannot be read: a failure with its reason, never an empty file.
  fs::create_directory(dir.file("folder"));
  const FileRead r = readFileContent(dir.file("folder"), out);
  EXPECT_TRUE(r.failed());
  EXPECT_NE(r.error.find("folder"), std::string::npos) << r.error;
  dir.write("text", "abc");
  EXPECT_TRUE(readFileContent(dir.file("text"), out).read());
  EXPECT_EQ(out, "abc");
}

// A stored file that exists but cannot be read ends the load, names the file, and keeps the
// stored index from being written over; a new build may still replace it.
TEST(IndexDurability, UnreadableStoredFileKeepsTheIndexReadOnly) {
  for (const std::string broken : {"FileIndex/file.txt", "WordIndex/8.txt"}) {
    Stored s;
    s.enter("/d/a.txt", {"alphabet", "apple"});
    s.enter("/d/b.txt", {"cucumber"});
    ASSERT_TRUE(s.store.SaveWordAndFileList());
    // Made unreadable (even for root): a folder in the file's place.
    const std::string path = s.dir.path() + "/Morvane/" + broken;
    fs::remove(path);
    fs::create_directory(path);
    const std::string before = s.files();

    WordIndex index;
    IndexStore store(index, s.w(), s.f());
    const auto loaded = store.LoadIndex(s.state);
    EXPECT_FALSE(loaded.completed) << broken;
    EXPECT_EQ(loaded.failedFile, path);
    EXPECT_NE(loaded.failure.find(path), std::string::npos) << loaded.failure;
    EXPECT_TRUE(s.state.IndexLoaded);  // searches run on what was read
    EXPECT_NE(store.readOnlyReason(), "");

    index.appendFileWithWords("/d/c.txt", {}, {"zebra"});
    EXPECT_FALSE(store.SaveWordAndFileList()) << broken;
    EXPECT_FALSE(store.SaveFileList()) << broken;
    EXPECT_NE(store.lastError().find(path), std::string::npos) << store.lastError();
    EXPECT_EQ(s.files(), before) << broken;
    EXPECT_TRUE(fs::is_directory(path));

    index.clear();  // a new build
    index.appendFileWithWords("/d/new.txt", {}, {"fresh"});
    EXPECT_TRUE(store.SaveWordAndFileList()) << store.lastError();
    EXPECT_EQ(test::readFile(s.f() + "/file.txt"), "/d/new.txt\r\n");
  }
}

// What a save killed at each step of its swap leaves, and what the next load and writer make
// of it: the last complete set, or the staged one once it was declared complete.
TEST(IndexDurability, HalfDoneSwapsReadAsOneCompleteSet) {
  struct Row {
    const char* what;
    bool marker;       // the staged set was declared complete
    bool wordsSwapped; // the word folder has already moved
    bool expectNew;
  } rows[] = {
      {"staged, not declared complete", false, false, false},
      {"declared complete, nothing moved", true, false, true},
      {"declared complete, word folder moved", true, true, true},
  };
  for (const auto& r : rows) {
    Stored s;
    s.enter("/d/old.txt", {"old"});
    ASSERT_TRUE(s.store.SaveWordAndFileList());
    const std::string oldFiles = s.files();
    s.index.clear();
    s.enter("/d/new.txt", {"new"});
    ASSERT_TRUE(s.store.SaveWordAndFileList());
    const std::string newFiles = s.files();
    // Rebuild the half-done state by hand from the two complete sets.
    Stored old;
    old.enter("/d/old.txt", {"old"});
    ASSERT_TRUE(old.store.SaveWordAndFileList());
    fs::rename(s.w(), s.w() + ".new");
    fs::rename(s.f(), s.f() + ".new");
    fs::rename(old.w(), s.w());
    fs::rename(old.f(), s.f());
    if (r.marker) writeFileAtomically(s.f() + ".swap", "swap\r\n");
    if (r.wordsSwapped) {
      fs::rename(s.w(), s.w() + ".old");
      fs::rename(s.w() + ".new", s.w());
    }

    WordIndex index;
    IndexStore reader(index, s.w(), s.f());
    ASSERT_TRUE(reader.LoadIndex(s.state).completed) << r.what;
    {
      auto lock = index.readLock();
      EXPECT_EQ(index.filePath(1), r.expectNew ? "/d/new.txt" : "/d/old.txt") << r.what;
      EXPECT_NE(index.lineOf(r.expectNew ? "new" : "old"), nullptr) << r.what;
    }
    // The next writer finishes or drops it; nothing is left beside the two folders.
    ASSERT_TRUE(reader.SaveWordAndFileList()) << reader.lastError();
    EXPECT_EQ(s.files(), r.expectNew ? newFiles : oldFiles) << r.what;
    for (const char* extra : {".new", ".old", ".swap"}) {
      EXPECT_FALSE(fs::exists(s.w() + extra)) << r.what << extra;
      EXPECT_FALSE(fs::exists(s.f() + extra)) << r.what << extra;
    }
  }
}

// A list-only save writes no file whose words are not on disk yet.
TEST(IndexDurability, ListOnlySaveNeverListsAFileWithoutItsWords) {
  Stored s;
  s.enter("/d/a.txt", {"apple"});
  ASSERT_TRUE(s.store.SaveWordAndFileList());
  s.enter("/d/b.txt", {"banana"});  // its full save is still to come
  s.index.setFilePath(1, "/d/renamed.txt");
  ASSERT_TRUE(s.store.SaveFileList());
  EXPECT_EQ(test::readFile(s.f() + "/file.txt"), "/d/renamed.txt\r\n");
  ASSERT_TRUE(s.store.SaveWordAndFileList());
  EXPECT_EQ(test::readFile(s.f() + "/file.txt"), "/d/renamed.txt\r\n/d/b.txt\r\n");
  EXPECT_EQ(test::readFile(s.w() + "/6.txt"), "banana|2\r\n");
}

// One writer per data folder: a save while another holds the lock fails with who holds it, is
// reported, stays pending and is written once the lock is free.
TEST(IndexDurability, SaveRefusedByAnotherWriterIsReportedAndRetried) {
  Stored s;
  s.enter("/d/a.txt", {"apple"});
  ASSERT_TRUE(s.store.SaveWordAndFileList());
  DataFolderLock other(s.dir.path() + "/Morvane/IndexWriter.lock");
  ASSERT_TRUE(other.acquire("indexer", nullptr));

  std::mutex m;
  std::vector<std::string> reported;
  std::vector<bool> pendingWhenTold;
  {
    IndexSaver saver(s.store, std::chrono::milliseconds(10));
    saver.setFailureListener([&](const std::string& reason) {
      const bool pending = saver.pending();
      std::lock_guard lock(m);
      reported.push_back(reason);
      pendingWhenTold.push_back(pending);
    });
    s.enter("/d/b.txt", {"banana"});
    saver.requestSave();
    for (int i = 0; i < 1000; ++i) {
      {
        std::lock_guard lock(m);
        if (!reported.empty()) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    {
      std::lock_guard lock(m);
      ASSERT_FALSE(reported.empty());
      EXPECT_NE(reported[0].find("indexer (pid " + std::to_string(::getpid()) + ")"), std::string::npos)
          << reported[0];
      EXPECT_TRUE(pendingWhenTold[0]) << "a failed save is told while it is still kept for the retry";
    }
    EXPECT_TRUE(saver.pending());
    EXPECT_EQ(test::readFile(s.f() + "/file.txt"), "/d/a.txt\r\n");
    other.release();
    for (int i = 0; i < 1000 && saver.pending(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(saver.pending());
  }
  EXPECT_EQ(test::readFile(s.f() + "/file.txt"), "/d/a.txt\r\n/d/b.txt\r\n");
}

// A file entered by the change path while a build runs, and then by the build, is in each line
// once; removing it leaves no stale number.
TEST(IndexDurability, ALineNeverHoldsANumberTwice) {
  WordIndex index;
  for (FileNumber n : {5u, 3u, 4u, 5u, 3u, 6u}) index.addFile("word", n);
  auto lineOf = [&] {
    auto lock = index.readLock();
    return index.lineOf("word")->files;
  };
  EXPECT_EQ(lineOf(), (std::vector<FileNumber>{5, 3, 4, 6}));
  const uint32_t line = [&] {
    auto lock = index.readLock();
    return *index.bucket(4).find("word");
  }();
  index.removeFileFromLine(4, line, 5);
  EXPECT_EQ(lineOf(), (std::vector<FileNumber>{3, 4, 6}));
}

// The start-up check keeps a file the user added outside the scope while it exists, and its
// creation pass takes the builder's selection rule.
TEST(IndexDurability, CheckKeepsAddedFilesAndSkipsLockFiles) {
  test::TempDir dir;
  WordIndex index;
  RunState state;
  state.ProgramRunning = true;
  state.IndexLoaded = true;
  std::atomic<bool> building{false};
  IndexUpdateContext ctx{index, state, building,
                         [](const std::string& p) {
                           std::string text;
                           readWholeFile(p, text);
                           return text;
                         },
                         {}, {}, {dir.path() + "/own/"}};
  const std::string outside = dir.write("elsewhere/kept.txt", "kept");
  const std::string gone = dir.path() + "/elsewhere/gone.txt";
  AddFileToIndex(ctx, outside);
  AddFileToIndex(ctx, gone);
  std::vector<FileListTempRecord> catalogue;
  for (const char* name : {"scope/~$report.txt", "scope/pay$.txt", "scope/~draft.txt", "own/scope/o.txt", "scope/plain.txt"})
    catalogue.push_back({dir.write(name, "words"), 5, 100});
  const IndexScope scope({dir.path() + "/scope", dir.path() + "/own"}, {".txt"});
  const CheckResult result = CheckIndex(ctx, catalogue, scope, 1000, {});
  ASSERT_EQ(result.status, CheckResult::Status::Completed);
  auto lock = index.readLock();
  EXPECT_EQ(index.filePath(1), outside);
  EXPECT_EQ(index.filePath(2), "@@@");
  EXPECT_EQ(index.fileCount(), 3u);
  EXPECT_EQ(index.filePath(3), dir.path() + "/scope/plain.txt");
  EXPECT_EQ(result.added, 1u);
}

}  // namespace
}  // namespace morvane
