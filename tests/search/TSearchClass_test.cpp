#include "search/TSearchClass.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace morvane {
namespace {

// Records what the worker reports.
class Recorder : public SearchEvents {
public:
  void showFirstResults(const ResultSetPtr& s) override {
    std::lock_guard l(m);
    first.push_back(s);
  }
  void publishResults(const ResultSetPtr& s) override {
    std::lock_guard l(m);
    published.push_back(s);
    cv.notify_all();
  }
  ResultSetPtr waitPublished(size_t n) {
    std::unique_lock l(m);
    cv.wait_for(l, std::chrono::seconds(20), [&] { return published.size() >= n; });
    return published.size() >= n ? published[n - 1] : nullptr;
  }
  std::mutex m;
  std::condition_variable cv;
  std::vector<ResultSetPtr> first, published;
};

struct Fixture {
  RunState state;
  Recorder events;
  TSearchClass worker{state, events};
  Fixture() {
    state.ProgramRunning = true;
    state.FileNameSearchOn = true;
    state.CatalogueLoaded = true;
  }
};

TEST(TSearchClass, PublishesRowsOfTheTrimmedQueryWithWholeWordFlag) {
  Fixture f;
  f.worker.setFileNamePass([](SearchRun& run) {
    for (int i = 0; i < 120 && !run.cancelled(); ++i)
      run.append({run.query() + (run.AllWholeWordMatch() ? "!" : "") + std::to_string(i), "", 1, 1, 1});
  });
  f.worker.start();
  f.worker.goSearch(" fox ", {});
  auto set = f.events.waitPublished(1);
  ASSERT_TRUE(set);
  EXPECT_TRUE(set->complete);
  ASSERT_EQ(set->rows.size(), 120u);
  EXPECT_EQ(set->rows[0].filePath, "fox!0");
  ASSERT_EQ(f.events.first.size(), 1u);
  EXPECT_EQ(f.events.first[0]->rows.size(), 50u);
  EXPECT_FALSE(f.state.SearchRunning);
}

TEST(TSearchClass, NewRequestAbandonsTheRunningSearchWhichIsNeverPublished) {
  Fixture f;
  std::mutex m;
  std::condition_variable cv;
  bool slowStarted = false;
  f.worker.setFileNamePass([&](SearchRun& run) {
    if (run.query() == "slow") {
      {
        std::lock_guard l(m);
        slowStarted = true;
      }
      cv.notify_all();
      while (!run.cancelled()) run.append({"slow", "", 0, 0, 1});
      return;
    }
    run.append({run.query(), "", 0, 0, 1});
  });
  f.worker.start();
  f.worker.goSearch("slow", {});
  {
    std::unique_lock l(m);
    ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(20), [&] { return slowStarted; }));
  }
  f.worker.goSearch("quick", {});
  auto set = f.events.waitPublished(1);
  ASSERT_TRUE(set);
  ASSERT_EQ(set->rows.size(), 1u);
  EXPECT_EQ(set->rows[0].filePath, "quick");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::lock_guard l(f.events.m);
  EXPECT_EQ(f.events.published.size(), 1u);
}

TEST(TSearchClass, ModeFlagsAndLoadFlagsChooseThePasses) {
  Fixture f;
  std::vector<std::string> ran;
  f.worker.setContentPass([&](SearchRun&) { ran.push_back("content"); });
  f.worker.setFileNamePass([&](SearchRun&) { ran.push_back("file"); });
  f.worker.setFolderNamePass([&](SearchRun&) { ran.push_back("folder"); });
  f.state.FolderNameSearchOn = true;
  f.state.ContentSearchOn = true;  // but the index is not loaded
  ASSERT_TRUE(f.worker.runNow("x", {}));
  EXPECT_EQ(ran, (std::vector<std::string>{"file", "folder"}));
  ran.clear();
  f.state.IndexLoaded = true;
  f.state.CatalogueLoaded = false;
  f.worker.runNow("x", {});
  EXPECT_EQ(ran, (std::vector<std::string>{"content"}));
  ran.clear();
  EXPECT_FALSE(f.worker.runNow(" \t\r", {}));  // an empty query searches nothing
  EXPECT_TRUE(ran.empty());
}

}  // namespace
}  // namespace morvane
