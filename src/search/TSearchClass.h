#pragma once

#include "base/FileDataRecord.h"
#include "base/RunState.h"
#include "search/FilterState.h"
#include "search/ResultSet.h"
#include "search/SearchSources.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace morvane {

// What the search worker reports. Called on the worker thread; a window turns each call into
// a queued call on its own thread (the sets are immutable, so nothing has to wait).
class SearchEvents {
public:
  virtual ~SearchEvents() = default;
  // 0: a search starts, or a multi-word content search listed nothing; 1: it listed rows and
  // the word column offers the exact-phrase check.
  virtual void setWordColumn(int /*lParam*/) {}
  // The first 50 rows, while the search goes on.
  virtual void showFirstResults(const ResultSetPtr& /*firstRows*/) {}
  // The whole set of a search that was not abandoned.
  virtual void publishResults(const ResultSetPtr& /*set*/) {}
};

// One run of the worker, as the searches see it.
class SearchRun {
public:
  static constexpr size_t kFirstResults = 50;

  SearchRun(const std::atomic<uint64_t>& stamp, uint64_t handled, const RunState& state,
            SearchEvents& events, std::string query, bool wholeWords, FilterState filters);

  // True once a newer request arrived or the program is ending: stop at once.
  bool cancelled() const {
    return stamp_.load(std::memory_order_relaxed) != handled_ ||
           !state_.ProgramRunning.load(std::memory_order_relaxed);
  }
  const std::string& query() const { return query_; }  // trimmed
  bool AllWholeWordMatch() const { return wholeWords_; }
  const FilterState& filters() const { return filters_; }
  SearchEvents& events() { return events_; }

  // Appends a row held whole, or a name or content row by reference; at exactly 50 rows the
  // first rows are shown.
  size_t append(FileDataRecord row);
  void append(ResultRef ref);
  // Appends name rows in bulk (a slice of a name scan); the first rows are shown as by append.
  void append(const std::vector<ResultRef>& refs);
  // Room for this many rows in all, so that a large set is not copied as it grows.
  void reserve(size_t rows) { set_.reserve(rows); }
  // Where the name rows appended by reference are made from (once per run).
  void setCatalogueRows(const std::shared_ptr<const CatalogueRows>& rows);
  // Where the content rows appended by reference are (once per run). The content search goes
  // on adding words to them; the first rows shown are copies made when they are shown.
  void setContentRows(std::shared_ptr<const ContentRows> rows) { set_.setContentRows(std::move(rows)); }
  size_t count() const { return set_.size(); }
  // Every row made (tests); takeSet hands the set over as it is.
  std::vector<FileDataRecord> takeRows() { return std::exchange(set_, {}).rows(); }
  ResultSet takeSet() { return std::exchange(set_, {}); }
  uint64_t stamp() const { return handled_; }

private:
  const std::atomic<uint64_t>& stamp_;
  const uint64_t handled_;
  const RunState& state_;
  SearchEvents& events_;
  std::string query_;
  bool wholeWords_;
  FilterState filters_;
  ResultSet set_;

  void counted();
};

// A search over one source (content, file names or folder names). It takes the lock of the
// data it reads and returns at once when the run is cancelled.
using SearchPass = std::function<void(SearchRun&)>;

// The search worker: serves only the newest request. goSearch hands over the query with a new
// stamp; a running search gives up at its next step; a cancelled search is never published.
class TSearchClass {
public:
  TSearchClass(RunState& state, SearchEvents& events);
  ~TSearchClass();
  TSearchClass(const TSearchClass&) = delete;
  TSearchClass& operator=(const TSearchClass&) = delete;

  // The passes a request names in its SearchSources, run in this order once their data is
  // loaded. Set them before start().
  void setContentPass(SearchPass pass) { contentPass_ = std::move(pass); }
  void setFileNamePass(SearchPass pass) { fileNamePass_ = std::move(pass); }
  void setFolderNamePass(SearchPass pass) { folderNamePass_ = std::move(pass); }
  // Where a pass that fails is reported (the debug log); set before start(). A failing pass
  // ends only itself: the rows it found stay, the other passes run and the set is published.
  void setFailureLog(std::function<void(const std::string&)> log) { failureLog_ = std::move(log); }

  void start();
  // Ends the worker after its current step; also done by the destructor.
  void stop();

  // A new request: `query` is the search box text as typed, `sources` what it reads. Returns
  // its stamp.
  uint64_t goSearch(std::string query, const FilterState& filters, SearchSources sources);
  // A stamp with no work: the running search is dropped and nothing is published. Returns the
  // new stamp, which the caller takes as its newest request so that a set already on its way
  // (published just before) no longer matches.
  uint64_t cancel();

  // Runs one request on the calling thread (command line, tests); returns the published set,
  // or null when it was cancelled or the query was empty.
  ResultSetPtr runNow(const std::string& query, const FilterState& filters, SearchSources sources);

private:
  struct Request {
    std::string query;
    FilterState filters;
    SearchSources sources;
  };
  void execute(std::stop_token stop, uint64_t handled);
  ResultSetPtr runRequest(uint64_t stamp, const Request& request);
  void runPass(const char* name, const SearchPass& pass, SearchRun& run);

  RunState& state_;
  SearchEvents& events_;
  SearchPass contentPass_, fileNamePass_, folderNamePass_;
  std::function<void(const std::string&)> failureLog_;

  std::atomic<uint64_t> SearchStamp_{0};
  std::mutex mutex_;
  std::condition_variable_any wake_;
  Request pending_;
  bool pendingWork_ = false;
  std::jthread worker_;
};

}  // namespace morvane
