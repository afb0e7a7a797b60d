/*
 * Tests for TSearchClass, which runs searches on a worker thread and reports them through
 * SearchEvents. The Recorder keeps every first-results set and every published set under one
 * mutex, and it wakes waiters only when a set is published. A test installs pass callbacks, calls
 * start(), and then sends requests with goSearch. goSearch returns a stamp, so waitStamp can pair
 * each request with its own published set. runNow runs the chosen passes on the calling thread and
 * returns whether it searched at all.
 */
#include "engine/Engine.h"
#include "index/IndexBuilder.h"
#include "search/TSearchClass.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <stdexcept>
#include <mutex>
#include <set>

namespace morvane {
namespace {

// Records what the worker reports.
class Recorder : public SearchEvents {
public:
  // Sends no notify, so a waiter never wakes on a first batch; the tests read `first` only after a
  // publish has arrived.
  void showFirstResults(const ResultSetPtr& s) override {
    std::lock_guard l(m);
    first.push_back(s);
  }
  void publishResults(const ResultSetPtr& s) override {
    std::lock_guard l(m);
    published.push_back(s);
    cv.notify_all();
  }
  // Waits at most 20 seconds for the nth published set (counting from 1) and returns it, or null
  // if it did not arrive in time.
  ResultSetPtr waitPublished(size_t n) {
    std::unique_lock l(m);
    cv.wait_for(l, std::chrono::seconds(20), [&] { return published.size() >= n; });
    return published.size() >= n ? published[n - 1] : nullptr;
  }
  ResultSetPtr waitStamp(uint64_t stamp) {
    // Called only while `m` is held: inside the wait predicate and once more after the wait
    // returns.
    const auto find = [&]() -> ResultSetPtr {
      for (const auto& s : published)
        if (s->stamp == stamp) return s;
      return nullptr;
    };
    std::unique_lock l(m);
    cv.wait_for(l, std::chrono::seconds(20), [&] { return find() != nullptr; });
    return find();
  }
  std::mutex m;
  std::condition_variable cv;
  std::vector<ResultSetPtr> first, published;
};

// Asks for the file-name pass alone.
constexpr SearchSources kFileNames{.fileNames = true};

struct Fixture {
  RunState state;
  Recorder events;
  // Declared after `state` and `events`, so it is built after them and destroyed before them.
  TSearchClass worker{state, events};
  Fixture() {
    state.ProgramRunning = true;
    state.CatalogueLoaded = true;
  }
};

// The pass echoes the query it was given and marks the whole-word flag with "!". A first row of
// "fox!0" therefore shows that " fox " reached the pass trimmed and that the flag was set.
TEST(TSearchClass, PublishesRowsOfTheTrimmedQueryWithWholeWordFlag) {
  Fixture f;
  f.worker.setFileNamePass([](SearchRun& run) {
    for (int i = 0; i < 120 && !run.cancelled(); ++i)
      run.append({run.query() + (run.AllWholeWordMatch() ? "!" : "") + std::to_string(i), "", 1, 1, 1});
  });
  f.worker.start();
  f.worker.goSearch(" fox ", {}, kFileNames);
  auto set = f.events.waitPublished(1);
  ASSERT_TRUE(set);
  EXPECT_TRUE(set->complete);
  ASSERT_EQ(set->size(), 120u);
  EXPECT_EQ(set->row(0).filePath, "fox!0");
  ASSERT_EQ(f.events.first.size(), 1u);
  // Before the full set of 120 rows is published, a first batch of exactly 50 rows is shown.
  EXPECT_EQ(f.events.first[0]->size(), 50u);
  // By the time the set is published, the worker has already cleared SearchRunning.
  EXPECT_FALSE(f.state.SearchRunning);
}

TEST(TSearchClass, NewRequestAbandonsTheRunningSearchWhichIsNeverPublished) {
  Fixture f;
  std::mutex m;
  std::condition_variable cv;
  bool slowStarted = false;
  // The "slow" pass signals that it has started and then appends rows until it is cancelled. Only
  // the "quick" request can end it.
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
  f.worker.goSearch("slow", {}, kFileNames);
  {
    std::unique_lock l(m);
    // This makes sure the slow pass is already running before "quick" overtakes it.
    ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(20), [&] { return slowStarted; }));
  }
  f.worker.goSearch("quick", {}, kFileNames);
  auto set = f.events.waitPublished(1);
  ASSERT_TRUE(set);
  ASSERT_EQ(set->size(), 1u);
  EXPECT_EQ(set->row(0).filePath, "quick");
  // The pause gives any late publish of the abandoned "slow" run time to arrive before the count
  // is checked.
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
  const SearchSources all{true, true, true};  // but the index is not loaded
  // runNow runs on this thread. With the catalogue loaded but no index, the content source is
  // skipped and the file and folder passes run, in that order.
  ASSERT_TRUE(f.worker.runNow("x", {}, all));
  EXPECT_EQ(ran, (std::vector<std::string>{"file", "folder"}));
  ran.clear();
  f.state.IndexLoaded = true;
  // With the roles reversed, only the content pass runs.
  f.state.CatalogueLoaded = false;
  f.worker.runNow("x", {}, all);
  EXPECT_EQ(ran, (std::vector<std::string>{"content"}));
  ran.clear();
  EXPECT_FALSE(f.worker.runNow(" \t\r", {}, all));  // an empty query searches nothing
  EXPECT_TRUE(ran.empty());
}

// The sources travel with each request: requests in a row with different sources, through the
// engine's own searches on a small real folder, each get the rows of their own sources only.
TEST(TSearchClass, EachRequestIsServedWithItsOwnSources) {
  test::TempDir d;
  d.write("fox.txt", "a badger sleeps");
  d.write("foxden/burrow.txt", "an empty burrow");
  d.write("notes.txt", "the quick fox");
  // The home and data folders sit inside the temp folder, and that folder is the only catalogued
  // root.
  Engine engine(EngineOptions{d.file("home"), d.file("data"), {d.path()}});
  engine.state().ProgramRunning = true;
  engine.loadCatalogue();
  // Only .txt files are indexed. Only notes.txt contains "fox", while fox.txt and foxden match by
  // name, and burrow.txt matches neither way.
  ASSERT_TRUE(engine.indexBuilder().StartCreatIndex(IndexScope({d.path()}, {".txt"})));
  engine.indexBuilder().wait();
  ASSERT_TRUE(engine.state().IndexLoaded);

  using Rows = std::set<std::pair<int, std::string>>;  // RecordType, path
  const Rows content = {{kContentRow, d.file("notes.txt")}};
  const Rows names = {{kFileNameRow, d.file("fox.txt")}, {kFolderNameRow, d.file("foxden")}};
  const auto rowsOf = [](const ResultSetPtr& set) {
    Rows rows;
    for (const auto& r : set->rows()) rows.insert({r.RecordType, r.filePath});
    return rows;
  };
  Recorder events;
  TSearchClass worker(engine.state(), events);
  engine.wireSearchPasses(worker);
  worker.start();

  const struct {
    SearchSources sources;
    Rows rows;
  } steps[] = {{SearchSources::contentOnly(), content},
               {SearchSources::names(), names},
               {SearchSources::contentOnly(), content},
               {{}, {}}};  // nothing chosen yet: an empty set
  for (const auto& step : steps) {
    // Waiting by stamp rather than by count makes sure each check reads the set of its own
    // request.
    const ResultSetPtr set = events.waitStamp(worker.goSearch("fox", {}, step.sources));
    ASSERT_TRUE(set);
    EXPECT_EQ(rowsOf(set), step.rows) << "request " << set->stamp;
  }

  // Back to back: the newest is served in its own sources, and the one it overtook, when it
  // was published at all, in its own.
  const uint64_t first = worker.goSearch("fox", {}, SearchSources::names());
  // The second request may overtake the first, so the first may never be published.
  const uint64_t second = worker.goSearch("fox", {}, SearchSources::contentOnly());
  const ResultSetPtr newest = events.waitStamp(second);
  ASSERT_TRUE(newest);
  EXPECT_EQ(rowsOf(newest), content);
  std::lock_guard l(events.m);
  // A set for the overtaken request is checked only if one was published.
  for (const auto& set : events.published)
    if (set->stamp == first) {
      EXPECT_EQ(rowsOf(set), names);
    }
}

// A failure inside a pass ends that pass; its message goes to the debug log and the
// rows already found are published with those of the passes after it.
TEST(TSearchClass, AFailingPassIsLoggedAndTheRowsFoundArePublished) {
  // One case throws a std::exception, which logs its message after a colon. The other throws an
  // int, which logs the fixed text alone.
  struct Case {
    const char* query;
    std::function<void()> fail;
    const char* logged;
  } cases[] = {
      {"disk", [] { throw std::runtime_error("disk gone"); }, "The file-name search failed: disk gone"},
      {"odd", [] { throw 7; }, "The file-name search failed"},
  };
  for (const Case& c : cases) {
    Fixture f;
    std::vector<std::string> log;
    std::mutex logMutex;
    f.worker.setFailureLog([&](const std::string& line) {
      std::lock_guard l(logMutex);
      log.push_back(line);
    });
    f.worker.setFileNamePass([&](SearchRun& run) {
      run.append({"/a/1", "", 0, 0, kFileNameRow});
      run.append({"/a/2", "", 0, 0, kFileNameRow});
      // The query "fine" never fails, so the follow-up request shows that the worker recovered.
      if (run.query() != "fine") c.fail();
    });
    f.worker.setFolderNamePass([](SearchRun& run) { run.append({"/a", "", 0, 0, kFolderNameRow}); });
    f.worker.start();
    auto set = f.events.waitStamp(f.worker.goSearch(c.query, {}, SearchSources::names()));
    ASSERT_TRUE(set) << c.query << ": nothing was published";
    std::vector<std::string> paths;
    for (const auto& row : set->rows()) paths.push_back(row.filePath);
    // The two rows appended before the throw are kept, and the folder pass still runs after the
    // failed pass.
    EXPECT_EQ(paths, (std::vector<std::string>{"/a/1", "/a/2", "/a"})) << c.query;
    {
      std::lock_guard l(logMutex);
      EXPECT_EQ(log, std::vector<std::string>{c.logged});
    }
    EXPECT_FALSE(f.state.SearchRunning);
    // The worker goes on serving.
    auto next = f.events.waitStamp(f.worker.goSearch("fine", {}, SearchSources::names()));
    ASSERT_TRUE(next);
    // The healthy request gets 2 file rows plus 1 folder row.
    EXPECT_EQ(next->size(), 3u);
  }
}

// The window takes cancel's stamp as its newest request: a set published before it is stale.
TEST(TSearchClass, CancelGivesTheStampThatOutdatesEveryEarlierSet) {
  Fixture f;
  f.worker.setFileNamePass([](SearchRun& run) { run.append({"/x", "", 0, 0, kFileNameRow}); });
  f.worker.start();
  const uint64_t asked = f.worker.goSearch("x", {}, kFileNames);
  ASSERT_TRUE(f.events.waitStamp(asked));
  // cancel hands out a stamp newer than every earlier request, and the next request gets a newer
  // one still.
  const uint64_t cancelled = f.worker.cancel();
  EXPECT_GT(cancelled, asked);
  EXPECT_GT(f.worker.goSearch("x", {}, kFileNames), cancelled);
}

}  // namespace
}  // namespace morvane
