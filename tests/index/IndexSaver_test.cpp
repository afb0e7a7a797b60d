#include "index/IndexSaver.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <thread>

namespace morvane {
namespace {

struct SaverFixture {
  test::TempDir dir;
  WordIndex index;
  IndexStore store{index, dir.path() + "/w", dir.path() + "/f"};
};

TEST(IndexSaver, BurstBecomesOneWriteAndExitFlushes) {
  SaverFixture f;
  {
    // A delay no test run reaches: only the flush at the end writes.
    IndexSaver saver(f.store, std::chrono::hours(1));
    for (int i = 1; i <= 200; ++i) {
      FileNumber n = f.index.appendFileEntry("/f" + std::to_string(i), {});
      f.index.addFile("word", n);
      if (i % 2) saver.requestSave();
      else saver.requestFileListSave();
    }
    EXPECT_TRUE(saver.pending());
    EXPECT_EQ(saver.writes(), 0u);
  }  // destroyed: the pending write happens now
  std::string expected = "word", list;
  for (int i = 1; i <= 200; ++i) {
    expected += "|" + std::to_string(i);
    list += "/f" + std::to_string(i) + "\r\n";
  }
  EXPECT_EQ(test::readFile(f.store.fileListPath()), list);
  EXPECT_EQ(test::readFile(f.store.bucketPath(4)), expected + "\r\n");
}

TEST(IndexSaver, WritesOnItsOwnAfterTheDelay) {
  SaverFixture f;
  IndexSaver saver(f.store, std::chrono::milliseconds(20));
  f.index.appendFileEntry("/a", {});
  f.index.addFile("ab", 1);
  saver.requestSave();
  saver.requestSave();
  // Wait (without a time limit on the outcome) until the saver's thread has written.
  for (int i = 0; i < 1000 && saver.pending(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  for (int i = 0; i < 1000 && saver.writes() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(saver.writes(), 1u);
  EXPECT_EQ(test::readFile(f.store.bucketPath(2)), "ab|1\r\n");
  EXPECT_TRUE(saver.flush());  // nothing pending: no second write
  EXPECT_EQ(saver.writes(), 1u);
}

}  // namespace
}  // namespace morvane
