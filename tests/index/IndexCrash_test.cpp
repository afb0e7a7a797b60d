#include "base/FileIO.h"
#include "index/IndexCheck.h"
#include "index/IndexSaver.h"
#include "index/IndexStore.h"
#include "support/IndexInvariants.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <thread>
#include <regex>

namespace morvane {
namespace {

// File k of build g is "/g<g>/f<k>" and holds the words of wordsOf(g, k): so any posting in a
// stored bucket can be checked against the path the stored list gives its number.
using test::wordOf;
std::vector<std::string> wordsOf(unsigned build, unsigned k) {
  return {wordOf(build * 1000 + k), wordOf(k % 17), wordOf(k * 31 + 7), "common"};
}

// The child: one thread grows the index file by file, removes some files and often starts a
// new build, while the other saves over and over (whole index or list alone), until killed.
[[noreturn]] void saveForever(const std::string& root, unsigned seed) {
  WordIndex index;
  IndexStore store(index, root + "/w", root + "/f");
  std::thread changes([&index, seed] {
    std::mt19937 rng(seed);
    for (unsigned build = 1;; ++build) {
      index.clear();
      for (unsigned k = 1, files = 2 + rng() % 12; k <= files; ++k) {
        FileNumber n = index.appendFileEntry("/g" + std::to_string(build) + "/f" + std::to_string(k), {});
        for (const auto& w : wordsOf(build, k)) index.addFile(w, n);
        if (rng() % 5 == 0) index.setFilePath(1 + rng() % n, "@@@");
        ::usleep(100 + rng() % 300);
      }
    }
  });
  for (unsigned i = 0;; ++i) {
    if (i % 4 == 0) store.SaveFileList();
    else store.SaveWordAndFileList();
  }
}

// A kill loses nothing the page cache holds, so the test may run on a memory file system,
// where a save takes microseconds instead of the disk's flush time and the kills land inside
// writes far more often.
class CrashDir {
public:
  CrashDir() {
    std::string tmpl = "/dev/shm/morvane-crash-XXXXXX";
    if (::access("/dev/shm", W_OK) == 0 && ::mkdtemp(tmpl.data())) path_ = tmpl;
    else path_ = fallback_.path();
  }
  ~CrashDir() {
    if (path_ != fallback_.path()) {
      std::error_code ec;
      std::filesystem::remove_all(path_, ec);
    }
  }
  const std::string& path() const { return path_; }

private:
  test::TempDir fallback_;
  std::string path_;
};

TEST(IndexCrash, StoredIndexIsConsistentAfterAKillAtAnyMoment) {
  CrashDir dir;
  std::mt19937 rng(2024);
  const std::regex pathForm("/g([0-9]+)/f([0-9]+)");
  int checkedWithContent = 0;
  for (int round = 0; round < 60; ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) saveForever(dir.path(), static_cast<unsigned>(round));
    ::usleep(3000 + rng() % 20000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself";

    // Read the raw files: every number in a bucket must be in the list, and name a file of
    // the same build that holds the word.
    // As a reader sees it: a staged set declared complete ("f.swap") is the stored one.
    const bool staged = std::filesystem::exists(dir.path() + "/f.swap");
    const auto folder = [&](const std::string& x) {
      const std::string p = dir.path() + "/" + x;
      return staged && std::filesystem::exists(p + ".new") ? p + ".new" : p;
    };
    std::string listText;
    if (!readWholeFile(folder("f") + "/file.txt", listText)) continue;
    std::vector<std::string> files;
    for (size_t start = 0; start < listText.size();) {
      size_t end = listText.find("\r\n", start);
      ASSERT_NE(end, std::string::npos) << "file list cut short";
      files.push_back(listText.substr(start, end - start));
      start = end + 2;
    }
    for (int b = 1; b <= kBucketCount; ++b) {
      std::string text;
      if (!readWholeFile(folder("w") + "/" + std::to_string(b) + ".txt", text)) continue;
      size_t start = 0;
      while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "bucket " << b << " cut short";
        std::string line = text.substr(start, end - start);
        start = end + 2;
        if (line.empty()) continue;
        const std::string word = line.substr(0, line.find('|'));
        for (size_t p = line.find('|'); p != std::string::npos; p = line.find('|', p + 1)) {
          const unsigned long n = std::stoul(line.substr(p + 1));
          ASSERT_GE(n, 1u);
          ASSERT_LE(n, files.size()) << "bucket " << b << " is ahead of the file list: " << line;
          const std::string& path = files[n - 1];
          if (path == "@@@") continue;
          std::smatch m;
          ASSERT_TRUE(std::regex_match(path, m, pathForm)) << path;
          const auto holds = wordsOf(static_cast<unsigned>(std::stoul(m[1])), static_cast<unsigned>(std::stoul(m[2])));
          ASSERT_NE(std::find(holds.begin(), holds.end(), word), holds.end())
              << word << " is not in " << path << " (number " << n << ")";
          ++checkedWithContent;
        }
      }
    }
    // And the loader takes it without skipping anything.
    WordIndex index;
    IndexStore store(index, dir.path() + "/w", dir.path() + "/f");
    RunState state;
    state.ProgramRunning = true;
    auto result = store.LoadIndex(state);
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.skippedLines, 0u);
    EXPECT_EQ(index.fileCount(), files.size());
  }
  EXPECT_GT(checkedWithContent, 0);
}

// The child: change maintenance as the monitor does it, on real files, saved through the
// saver after each change, until killed. Files only grow (a modification appends a word), so
// every word the index may hold for a file is in its text now, and its first line is the text
// it was added with.
[[noreturn]] void maintainForever(const std::string& root, unsigned seed) {
  WordIndex index;
  IndexStore store(index, root + "/data/Morvane/WordIndex", root + "/data/Morvane/FileIndex");
  RunState state;
  state.ProgramRunning = true;
  if (!store.LoadIndex(state).completed) ::_exit(3);
  IndexSaver saver(store, std::chrono::milliseconds(1));
  std::atomic<bool> building{false};
  IndexUpdateContext ctx{index, state, building, [](const std::string& p) { return test::textOf(p); }, {}, {}};
  std::mt19937 rng(seed);
  for (unsigned i = 0;; ++i) {
    size_t count;
    {
      auto lock = index.readLock();
      count = index.fileCount();
    }
    const unsigned what = rng() % 6;
    if (count == 0 || what < 3) {
      const std::string path = root + "/c/s" + std::to_string(seed) + "n" + std::to_string(i) + ".txt";
      writeFileAtomically(path, "base " + wordOf(seed * 100 + i) + "\n");
      AddFileToIndex(ctx, path);
      saver.requestSave();
    } else {
      const auto n = static_cast<FileNumber>(1 + rng() % count);
      std::string path;
      {
        auto lock = index.readLock();
        path = std::string(index.filePath(n));
      }
      if (path == "@@@") continue;
      if (what < 5) {
        writeFileAtomically(path, test::textOf(path) + "more " + wordOf(seed * 1000 + i) + "\n");
        UpdateFileInIndex(ctx, n);
        saver.requestSave();
      } else {
        index.setFilePath(n, "@@@");
        saver.requestFileListSave();
      }
    }
    ::usleep(rng() % 500);
  }
}

TEST(IndexCrash, ChangeMaintenanceKilledAtAnyMomentListsNoFileWithoutItsWords) {
  CrashDir dir;
  std::filesystem::create_directories(dir.path() + "/c");
  std::mt19937 rng(1414);
  size_t live = 0;
  for (int round = 0; round < 40; ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) maintainForever(dir.path(), static_cast<unsigned>(round));
    ::usleep(2000 + rng() % 30000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << WEXITSTATUS(status);
    SCOPED_TRACE("round " + std::to_string(round));
    live = test::expectStoredIndexConsistent(dir.path() + "/data", "", test::textOf, [](const std::string& p) {
      const std::string text = test::textOf(p);
      return text.substr(0, text.find('\n'));
    });
  }
  EXPECT_GT(live, 0u);
}

}  // namespace
}  // namespace morvane
