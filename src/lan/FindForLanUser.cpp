/*
 * Serves a peer's search on this computer: findForLanUser trims the query, builds the server's
 * filters, then runs the content phase over the word index and the file-name and folder-name
 * passes, all feeding one Collector. The Collector holds the shared row cap, the cancel test and
 * the two share lists, so every phase stops at the same limit and only admitted paths become rows.
 * The content phase keeps the index read lock while it offers files. The name phases keep the
 * catalogue's shared lock, run the ordinary name passes with an event sink that does nothing, and
 * then hand their rows to the Collector.
 */
#include "lan/FindForLanUser.h"

#include "base/RunState.h"
#include "catalogue/Catalogue.h"
#include "index/Tokenizer.h"
#include "index/WordIndex.h"
#include "lan/ShareLists.h"
#include "lan/ShareTest.h"
#include "search/ContentQuery.h"
#include "search/SearchNames.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace morvane::lan {
namespace {

// The highest bucket the one-word scan visits; the scan starts at the query word's own bucket and
// climbs through this one.
constexpr int kMaxBucket = 20;

// Anything in the query besides one word (a blank, punctuation, a second word) asks for
// whole words, as a query with more than letters did when words were letters only.
bool isWordMode(std::string_view query, const std::vector<std::string>& words) {
  // Only a single word made of ASCII letters and digits, or non-ASCII bytes, keeps substring mode:
  // "report" returns false, while "ab.c" returns true at the '.' even if it yields one word.
  if (words.size() != 1) return true;
  for (unsigned char c : query)
    if (c < 0x80 && !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
      return true;
  return false;
}

// Gathers the rows of every phase in arrival order. It keeps references to the request, filters,
// data and cancel stamp, so those must outlive it, and it holds its own SharedFolderSet values for
// the text and name lists.
class Collector {
public:
  Collector(const RemoteSearchRequest& request, const FilterState& filters, const LanSearchData& data,
            const std::atomic<uint64_t>& cancel, uint64_t mine)
      : request_(request), filters_(filters), data_(data), cancel_(cancel), mine_(mine),
        text_(data.shares.ShareTextFolders()), name_(data.shares.ShareNameFolders()) {}

  // The cap counts rows from all phases together, so names get only what content left over.
  bool full() const { return rows_.size() >= kMaxLanResults; }
  bool cancelled() const {
    // A newer stamp in `cancel` or a program that is stopping both end the search; the load only
    // compares values, so relaxed ordering is enough.
    return cancel_.load(std::memory_order_relaxed) != mine_ || !data_.state.ProgramRunning.load();
  }
  bool done() const { return full() || cancelled(); }

  // The content phase's test of one file; the caller holds IndexLock.
  void offerFile(FileNumber n, const std::string& words, bool filter) {
    // Checked again here because the caller's loops may run past the cap between their own checks.
    if (done()) return;
    const std::string_view path = data_.index.filePath(n);
    // A removed file keeps its number but carries the kRemovedFile path, so it is skipped before
    // its info is read.
    if (path == kRemovedFile) return;
    const FileIndexInfoRecord info = data_.index.fileInfo(n);
    // Size and date must both pass, and only when the caller says the index figures can be
    // trusted.
    if (filter && !(filters_.passesSize(info.fileSize) && passesDate(info.fileDate))) return;
    // A date that cannot be shown leaves the row out.
    if (!unpackDosDateTime(info.fileDate)) return;
    std::string p(path);
    // Content rows are admitted by the text share list, not the name list.
    if (!text_.sharesStoredPath(p)) return;
    // WordStr is the matched index word in substring mode, or the joined query words in word mode.
    rows_.push_back({std::move(p), words, info.fileSize, info.fileDate, kContentRow});
  }

  // Name rows that the name list admits, up to the shared limit.
  void offerNameRows(std::vector<FileDataRecord> rows) {
    // A row the name list refuses does not count toward the cap, and the cap is checked per row,
    // so a large batch is cut off partway.
    for (auto& row : rows) {
      if (done()) return;
      if (name_.sharesStoredPath(row.filePath)) rows_.push_back(std::move(row));
    }
  }

  // Moves the rows out; the Collector holds none afterwards.
  std::vector<FileDataRecord> take() { return std::move(rows_); }

private:
  // Content rows compare DOS date-times; a custom range compares the request's own numbers.
  bool passesDate(DosDateTime d) const {
    // Mode 6 compares the request's own TimeMin and TimeMax, both ends inclusive; every other mode
    // is left to the filters.
    if (filters_.TimeSetMode == 6) return d >= request_.TimeMin && d <= request_.TimeMax;
    return filters_.passesDosDate(d);
  }

  const RemoteSearchRequest& request_;
  const FilterState& filters_;
  const LanSearchData& data_;
  const std::atomic<uint64_t>& cancel_;
  const uint64_t mine_;
  SharedFolderSet text_, name_;
  std::vector<FileDataRecord> rows_;
};

void contentPhase(const std::string& q, const LanSearchData& data, Collector& out) {
  // `q` arrives already folded to ASCII lower case by findForLanUser.
  const std::vector<std::string> words = contentQueryWords(q);
  if (words.empty()) return;
  // Held for the whole phase, because offerFile reads paths and info without locking.
  auto lock = data.index.readLock();
  // Sizes and dates are known once the start-up check has run; before, nothing is filtered.
  const bool filter = data.state.IndexCheckDone.load();
  if (!isWordMode(q, words)) {
    const std::string& w = words[0];
    // Each line whose word contains `w` gives all its files, with that line's word as WordStr; the
    // loop stops as soon as the Collector is full or cancelled.
    for (int b = bucketOfWord(w); b <= kMaxBucket && !out.done(); ++b)
      for (uint32_t i : data.index.containingLines(b, w)) {
        const WordLine& line = data.index.bucket(b).line(i);
        for (FileNumber n : line.files) {
          if (out.done()) return;
          out.offerFile(n, line.word, filter);
        }
      }
    return;
  }
  const WordLine* first = data.index.lineOf(words[0]);
  if (!first) return;
  // Candidates keep the first word's stored file order, and erase_if keeps it, so the rows come
  // out in that order.
  std::vector<FileNumber> candidates = first->files;
  std::unordered_map<FileNumber, std::string> wordsOf;
  for (FileNumber n : candidates) wordsOf.emplace(n, words[0]);
  for (size_t i = 1; i < words.size(); ++i) {
    const WordLine* line = data.index.lineOf(words[i]);
    // A later word the index lacks is skipped rather than emptying the result.
    if (!line) continue;
    // Sorted copy so each candidate can be tested with a binary search.
    std::vector<FileNumber> in(line->files.begin(), line->files.end());
    std::sort(in.begin(), in.end());
    std::erase_if(candidates, [&](FileNumber n) { return !std::binary_search(in.begin(), in.end(), n); });
    // For example, words {"tax","form"} with "tax" in files [7,3,9] and "form" in [9,7] leave
    // [7,9], and file 7's WordStr becomes "tax , form".
    for (FileNumber n : candidates) wordsOf[n] += " , " + words[i];
  }
  for (FileNumber n : candidates) {
    if (out.done()) return;
    out.offerFile(n, wordsOf[n], filter);
  }
}

// The name passes of the search worker, run on this thread against the server's own stamp.
class QuietEvents : public SearchEvents {};

void namePhases(const std::string& q, const RemoteSearchRequest& request, const FilterState& filters,
                const LanSearchData& data, const std::atomic<uint64_t>& cancel, uint64_t mine,
                Collector& out) {
  const SearchSources sources = sourcesOfSearchMode(request.SearchMode);
  // Nothing is searched unless the catalogue is loaded and the mode asks for file or folder names.
  if (!data.state.CatalogueLoaded || (!sources.fileNames && !sources.folderNames)) return;
  QuietEvents quiet;
  // One shared lock covers both passes, so they read the same tables.
  std::shared_lock lock(data.catalogue.CatalogueLock());
  if (sources.fileNames && !out.done()) {
    // Each pass gets a fresh SearchRun with the same cancel stamp, so a cancel also stops the pass
    // itself.
    SearchRun run(cancel, mine, data.state, quiet, q, false, filters);
    SearchFileName(run, data.catalogue.tables());
    out.offerNameRows(run.takeRows());
  }
  // The folder pass runs only when the file pass left room and nothing cancelled.
  if (sources.folderNames && !out.done()) {
    SearchRun run(cancel, mine, data.state, quiet, q, false, filters);
    SearchFolderName(run, data.catalogue.tables());
    out.offerNameRows(run.takeRows());
  }
}

}  // namespace

std::vector<FileDataRecord> findForLanUser(const RemoteSearchRequest& request, const LanSearchData& data,
                                           std::time_t now, const std::atomic<uint64_t>& cancel,
                                           uint64_t mine) {
  const std::string q(trimQuery(request.FindStr));
  // An empty or blank query returns no rows before any filters are built.
  if (q.empty()) return {};
  // The filters depend on `now` because date ranges are relative to it.
  const FilterState filters = serverFilters(request, now);
  Collector out(request, filters, data, cancel, mine);
  const SearchSources sources = sourcesOfSearchMode(request.SearchMode);
  // The content phase needs the index to be loaded; otherwise only the name phases run.
  if (sources.content && data.state.IndexLoaded) {
    std::string lower;
    // Folds only ASCII A to Z, so "Tax2024" becomes "tax2024" and UTF-8 bytes pass through
    // unchanged.
    for (char c : q) lower += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    contentPhase(lower, data, out);
  }
  // The name phases get the unfolded query.
  namePhases(q, request, filters, data, cancel, mine, out);
  return out.take();
}

}  // namespace morvane::lan
