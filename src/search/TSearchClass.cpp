/*
 * Handles search requests on a worker thread. goSearch, cancel and runNow each raise the shared
 * stamp under the mutex, and the thread started by start() waits for the stamp to move, copies the
 * pending request and hands it to runRequest. runRequest runs the content, file-name and
 * folder-name passes on one SearchRun, which collects rows and shows the first 50 once, and
 * publishes the set only if no newer stamp arrived meanwhile. stop() also raises the stamp, so a
 * running search gives up before the join.
 */
#include "search/TSearchClass.h"

#include "search/ContentQuery.h"

#include <malloc.h>

#include <exception>

namespace morvane {

SearchRun::SearchRun(const std::atomic<uint64_t>& stamp, uint64_t handled, const RunState& state,
                     SearchEvents& events, std::string query, bool wholeWords, FilterState filters)
    : stamp_(stamp),
      handled_(handled),
      state_(state),
      events_(events),
      query_(std::move(query)),
      wholeWords_(wholeWords),
      filters_(filters) {}

size_t SearchRun::append(FileDataRecord row) {
  const size_t index = set_.append(std::move(row));
  counted();
  return index;
}

void SearchRun::append(ResultRef ref) {
  set_.appendRef(ref);
  counted();
}

void SearchRun::append(const std::vector<ResultRef>& refs) {
  size_t i = 0;
  // One at a time up to the first rows, so that they are shown at exactly 50.
  for (; i < refs.size() && set_.size() < kFirstResults; ++i) append(refs[i]);
  // The rest go in one call that skips counted, so the first rows can only be shown from the loop
  // above.
  set_.appendRefs(refs.data() + i, refs.size() - i);
}

void SearchRun::setCatalogueRows(const std::shared_ptr<const CatalogueRows>& rows) {
  // Only the first call in a run takes effect; later calls keep the rows already set.
  if (!set_.catalogueRows()) set_.setCatalogueRows(rows);
}

void SearchRun::counted() {
  // Single appends pass 50 exactly once, so the first rows are shown at most once per run.
  if (set_.size() == kFirstResults) {
    auto first = std::make_shared<ResultSet>(set_.firstRows(kFirstResults));
    first->stamp = handled_;
    events_.showFirstResults(first);
  }
}

TSearchClass::TSearchClass(RunState& state, SearchEvents& events) : state_(state), events_(events) {}

TSearchClass::~TSearchClass() { stop(); }

void TSearchClass::start() {
  if (worker_.joinable()) return;
  // Requests made before the worker starts are dropped, as when the worker is created late.
  const uint64_t handled = SearchStamp_.load();
  worker_ = std::jthread([this, handled](std::stop_token stop) { execute(stop, handled); });
}

void TSearchClass::stop() {
  if (!worker_.joinable()) return;
  worker_.request_stop();
  {
    std::lock_guard lock(mutex_);
    SearchStamp_.fetch_add(1);  // makes a running search give up at its next step
  }
  wake_.notify_all();
  worker_.join();
}

uint64_t TSearchClass::goSearch(std::string query, const FilterState& filters, SearchSources sources) {
  uint64_t stamp;
  {
    std::lock_guard lock(mutex_);
    pending_ = {std::move(query), filters, sources};
    pendingWork_ = true;
    // fetch_add returns the old value, so adding one gives the stamp just stored: from 7, this
    // request gets 8.
    stamp = SearchStamp_.fetch_add(1) + 1;
  }
  wake_.notify_all();
  return stamp;
}

uint64_t TSearchClass::cancel() {
  uint64_t stamp;
  {
    std::lock_guard lock(mutex_);
    // With no pending work, the worker takes up the new stamp and runs nothing.
    pendingWork_ = false;
    stamp = SearchStamp_.fetch_add(1) + 1;
  }
  wake_.notify_all();
  return stamp;
}

void TSearchClass::execute(std::stop_token stop, uint64_t handled) {
  while (!stop.stop_requested()) {
    Request request;
    {
      std::unique_lock lock(mutex_);
      // Returns once the stamp differs from handled or a stop is requested; requests made while a
      // search ran collapse into the newest, as only pending_ is kept.
      wake_.wait(lock, stop, [&] { return SearchStamp_.load() != handled; });
      if (stop.stop_requested()) break;
      // Taking the current stamp, rather than handled + 1, skips every request superseded
      // meanwhile.
      handled = SearchStamp_.load();
      if (!pendingWork_) continue;
      // Copied, so goSearch can replace pending_ while this request runs outside the lock.
      request = pending_;
    }
    try {
      runRequest(handled, request);
    } catch (...) {
      // Only publishing itself can get here (the passes report their own failures); the next
      // request starts afresh.
      state_.SearchRunning = false;
      if (failureLog_) failureLog_("A search could not be published");
    }
  }
}

ResultSetPtr TSearchClass::runNow(const std::string& query, const FilterState& filters,
                                  SearchSources sources) {
  uint64_t stamp;
  {
    std::lock_guard lock(mutex_);
    // The new stamp also makes a search the worker is running give up.
    stamp = SearchStamp_.fetch_add(1) + 1;
    pendingWork_ = false;  // served here, not by the worker
  }
  return runRequest(stamp, {query, filters, sources});
}

ResultSetPtr TSearchClass::runRequest(uint64_t stamp, const Request& request) {
  state_.SearchRunning = true;
  // Reset before any pass; the multi-word content search raises it to 1 only when it listed rows.
  events_.setWordColumn(0);
  ResultSetPtr published;
  const std::string_view trimmed = trimQuery(request.query);
  if (!trimmed.empty()) {
    // Whole words are asked for when the untrimmed text ends with a blank.
    SearchRun run(SearchStamp_, stamp, state_, events_, std::string(trimmed),
                  endsWithBlank(request.query), request.filters);
    const SearchSources& from = request.sources;
    if (from.content && state_.IndexLoaded) runPass("content", contentPass_, run);
    if (from.fileNames && state_.CatalogueLoaded) runPass("file-name", fileNamePass_, run);
    if (from.folderNames && state_.CatalogueLoaded) runPass("folder-name", folderNamePass_, run);
    // When a newer stamp arrived after the passes, nothing is published and null is returned.
    if (!run.cancelled()) {
      auto set = std::make_shared<ResultSet>(run.takeSet());
      set->stamp = stamp;
      set->complete = true;
      published = set;
      state_.SearchRunning = false;
      events_.publishResults(published);
      ::malloc_trim(0);
    }
  }
  state_.SearchRunning = false;
  return published;
}

void TSearchClass::runPass(const char* name, const SearchPass& pass, SearchRun& run) {
  // A pass that was never set is skipped.
  if (!pass || run.cancelled()) return;
  try {
    pass(run);
  } catch (const std::exception& e) {
    if (failureLog_) failureLog_(std::string("The ") + name + " search failed: " + e.what());
  } catch (...) {
    if (failureLog_) failureLog_(std::string("The ") + name + " search failed");
  }
}

}  // namespace morvane
