#include "search/SearchNames.h"

#include "catalogue/CatalogueTables.h"
#include "catalogue/NameFolding.h"
#include "catalogue/NameScanIndex.h"
#include "search/CatalogueRows.h"
#include "search/MatchWildcard.h"
#include "search/SlicedScan.h"

#include <algorithm>

namespace morvane {
namespace {

constexpr size_t kCheckEvery = 1024;

struct NameQuery {
  std::string folded;
  bool wildcard = false;
  // What a matching name must hold: the query itself, or a wildcard pattern's longest piece
  // (every piece of a match occurs in the name); empty when the pattern has no piece.
  std::string literal;

  explicit NameQuery(const std::string& query)
      : folded(foldName(query)), wildcard(folded.find_first_of("?*") != std::string::npos) {
    if (!wildcard) {
      literal = folded;
      return;
    }
    size_t at = 0;
    while (at < folded.size()) {
      const size_t end = std::min(folded.find_first_of("?*", at), folded.size());
      if (end - at > literal.size()) literal = folded.substr(at, end - at);
      at = end + 1;
    }
  }

  // Whether a name the scan found holding the literal matches.
  bool confirms(std::string_view foldedName) const { return !wildcard || MatchWildcard(foldedName, folded); }
};

// A file whose date does not convert is never listed; with no date filter the conversion to a
// date-time value is skipped.
bool passesDate(const FilterState& filters, DosDateTime dos) {
  if (filters.anyDate()) return isValidDosDateTime(dos);
  const auto date = dateTimeValueOfDos(dos);
  return date && filters.passesDateValue(*date);
}

// Per folder of one slice: whether its chain reaches its drive's root (the paths that are not
// dropped as broken) and whether a folder of the chain, itself included, begins with "$".
// Worked out once per folder, by walking up to the first folder already known.
class FolderChains {
public:
  FolderChains(const CatalogueTables& t, const NameScanIndex& scan)
      : t_(t), scan_(scan), drives_(t.DriveFolders.size()) {}

  bool whole(int32_t d, int32_t f) { return known(d, f) & kWhole; }
  bool wholeWithoutDollar(int32_t d, int32_t f) { return known(d, f) == kWhole; }

private:
  enum : uint8_t { kUnknown = 0, kWhole = 1, kDollar = 2, kBroken = 4, kVisiting = 8 };

  uint8_t rootState(size_t d) {
    // A root whose own text already holds a broken run or a "$" folder drops all it holds.
    const std::string& root = t_.DriveLetters[d];
    if (isBrokenPath(root)) return kBroken;
    for (size_t at = root.find('$'); at != std::string::npos; at = root.find('$', at + 1))
      if (at == 0 || root[at - 1] == '/') return kWhole | kDollar;
    return kWhole;
  }

  // Most rows sit in a folder already worked out: answered without touching its slot.
  uint8_t known(int32_t d, int32_t f) {
    if (d >= 0 && size_t(d) < drives_.size() && f >= 0) {
      const auto& states = drives_[size_t(d)];
      if (size_t(f) < states.size() && states[size_t(f)] != kUnknown && states[size_t(f)] != kVisiting)
        return states[size_t(f)];
    }
    return stateOf(d, f);
  }

  uint8_t stateOf(int32_t d, int32_t f) {
    if (d < 0 || size_t(d) >= drives_.size()) return kBroken;
    auto& states = drives_[size_t(d)];
    if (states.empty()) {
      states.assign(t_.DriveFolders[size_t(d)].FolderArr.size(), kUnknown);
      roots_.resize(drives_.size(), kUnknown);
      roots_[size_t(d)] = rootState(size_t(d));
    }
    chain_.clear();
    uint8_t above = kBroken;
    for (int32_t n = f;;) {
      if (n == kRootFolder) {
        above = roots_[size_t(d)];
        break;
      }
      const FolderInfo* slot = t_.folder(d, n);
      if (!slot || slot->FolderName.length == 0) break;
      uint8_t& s = states[size_t(n)];
      if (s == kVisiting) break;  // a loop
      if (s != kUnknown) {
        above = s;
        break;
      }
      s = kVisiting;
      chain_.push_back(n);
      n = slot->ParentNUm;
    }
    // Innermost last on the chain: fill from the top down.
    for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) {
      uint8_t s = above;
      if (s != kBroken) {
        if (scan_.folderFirstByte(t_, d, *it) == '$') s |= kDollar;
      }
      states[size_t(*it)] = s;
      above = s;
    }
    return f == kRootFolder ? roots_[size_t(d)] : above;
  }

  const CatalogueTables& t_;
  const NameScanIndex& scan_;
  std::vector<std::vector<uint8_t>> drives_;
  std::vector<uint8_t> roots_;
  std::vector<int32_t> chain_;
};

std::shared_ptr<const CatalogueRows> rowsOf(const CatalogueTables& t, std::shared_ptr<const CatalogueRows> rows) {
  return rows ? std::move(rows) : std::make_shared<CatalogueRows>(t, nullptr);
}

// With no index given, one is made for this call (tests, tools).
template <class Search>
void withIndex(const CatalogueTables& t, const NameScanIndex* index, Search&& search) {
  if (index && index->built()) return search(*index);
  NameScanIndex made;
  made.rebuild(t);
  search(made);
}

}  // namespace

void SearchFileName(SearchRun& run, const CatalogueTables& t, const NameScanIndex* index,
                    std::shared_ptr<const CatalogueRows> rows) {
  if (run.cancelled()) return;
  run.setCatalogueRows(rowsOf(t, std::move(rows)));
  const NameQuery q(run.query());
  const FilterState& filters = run.filters();
  withIndex(t, index, [&](const NameScanIndex& scan) {
    const NameScanIndex::Plan plan = scan.planFiles(t, q.literal);
    // A scan that reads few names runs as one slice on the search's own thread.
    const size_t slices = scan.worthSlicing(plan) ? nameSearchSlices() : 1;
    runSliced<ResultRef>(run, t.FileInfoArr.size(), slices, [&](size_t begin, size_t end, std::vector<ResultRef>& out) {
      FolderChains chains(t, scan);
      std::vector<uint32_t> found;
      scan.fileCandidates(t, plan, begin, end, found);
      for (size_t k = 0; k < found.size(); ++k) {
        if (k % kCheckEvery == 0 && run.cancelled()) return;
        const uint32_t i = found[k];
        const FileInfo& f = t.FileInfoArr[i];
        if (!filters.passesSize(f.size())) continue;
        if (!q.confirms(t.names.folded(f.fileName))) continue;
        if (!passesDate(filters, f.AlteredTime)) continue;
        if (!chains.whole(f.DriverNum, f.ParentNUm)) continue;
        out.push_back({i, 0, ResultRef::kFile});
      }
    });
  });
}

void SearchFolderName(SearchRun& run, const CatalogueTables& t, const NameScanIndex* index,
                      std::shared_ptr<const CatalogueRows> rows) {
  if (run.cancelled()) return;
  run.setCatalogueRows(rowsOf(t, std::move(rows)));
  const NameQuery q(run.query());
  const FilterState& filters = run.filters();
  withIndex(t, index, [&](const NameScanIndex& scan) {
    for (size_t d = 0; d < t.DriveFolders.size() && !run.cancelled(); ++d) {
      const auto& slots = t.DriveFolders[d].FolderArr;
      const auto drive = static_cast<int32_t>(d);
      const NameScanIndex::Plan plan = scan.planFolders(t, drive, q.literal);
      const size_t slices = scan.worthSlicing(plan) ? nameSearchSlices() : 1;
      runSliced<ResultRef>(run, slots.size(), slices, [&](size_t begin, size_t end, std::vector<ResultRef>& out) {
        FolderChains chains(t, scan);
        std::vector<uint32_t> found;
        scan.folderCandidates(t, drive, plan, begin, end, found);
        for (size_t k = 0; k < found.size(); ++k) {
          if (k % kCheckEvery == 0 && run.cancelled()) return;
          const uint32_t i = found[k];
          const FolderInfo& f = slots[i];
          if (!q.confirms(t.names.folded(f.FolderName))) continue;
          // A folder date that does not convert is shown empty and passes only "any date".
          if (!filters.anyDate()) {
            const auto date = dateTimeValueOfDos(f.AlteredTime);
            if (date ? !filters.passesDateValue(*date) : !filters.passesDateValue(-1e9)) continue;
          }
          if (!chains.wholeWithoutDollar(drive, static_cast<int32_t>(i))) continue;
          out.push_back({i, drive, ResultRef::kFolder});
        }
      });
    }
  });
}

}  // namespace morvane
