#include "search/SearchNames.h"

#include "catalogue/CatalogueTables.h"
#include "catalogue/NameFolding.h"
#include "search/MatchWildcard.h"
#include "search/SlicedScan.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace morvane {
namespace {

constexpr size_t kCheckEvery = 1024;

// Folders the system keeps to itself on a Windows disk begin with "$" ($Recycle.Bin and the
// NTFS metadata folders such as $Extend): they and everything below them are left out. On
// Linux "$" is an ordinary character, so a "$" inside a name (Price$List) is listed.
bool inDollarFolder(std::string_view path) {
  for (size_t at = path.find('$'); at != std::string_view::npos; at = path.find('$', at + 1))
    if (at == 0 || path[at - 1] == '/') return true;
  return false;
}

struct NameQuery {
  std::string folded;
  bool wildcard = false;

  explicit NameQuery(const std::string& query)
      : folded(foldName(query)), wildcard(folded.find_first_of("?*") != std::string::npos) {}

  bool matches(std::string_view foldedName) const {
    return wildcard ? MatchWildcard(foldedName, folded)
                    : foldedName.find(folded) != std::string_view::npos;
  }
};

// Folder paths built once per folder for one slice; "" marks a broken chain.
class FolderPathCache {
public:
  explicit FolderPathCache(const CatalogueTables& t) : t_(t) {}
  const std::string& path(int32_t folder, int32_t drive) {
    const uint64_t key = (uint64_t(uint32_t(drive)) << 32) | uint32_t(folder);
    auto [it, inserted] = cache_.try_emplace(key);
    if (inserted) {
      std::string p = BuildFolderPath(t_, folder, drive);
      if (!isBrokenPath(p)) it->second = std::move(p);
    }
    return it->second;
  }

private:
  const CatalogueTables& t_;
  std::unordered_map<uint64_t, std::string> cache_;
};

}  // namespace

void SearchFileName(SearchRun& run, const CatalogueTables& t) {
  if (run.cancelled()) return;
  const NameQuery q(run.query());
  const FilterState& filters = run.filters();
  runSliced(run, t.FileInfoArr.size(), nameSearchSlices(), [&](size_t begin, size_t end, std::vector<FileDataRecord>& out) {
    FolderPathCache folders(t);
    for (size_t i = begin; i < end; ++i) {
      if ((i - begin) % kCheckEvery == 0 && run.cancelled()) return;
      const FileInfo& f = t.FileInfoArr[i];
      const int64_t size = f.size();
      if (!filters.passesSize(size)) continue;
      if (f.fileName.length == 0 || !q.matches(t.names.folded(f.fileName))) continue;
      const auto date = dateTimeValueOfDos(f.AlteredTime);
      if (!date || !filters.passesDateValue(*date)) continue;
      const std::string& folder = folders.path(f.ParentNUm, f.DriverNum);
      if (folder.empty()) continue;
      out.push_back({folder + std::string(t.fileName(f)), {}, size, f.AlteredTime, kFileNameRow});
    }
  });
}

void SearchFolderName(SearchRun& run, const CatalogueTables& t) {
  if (run.cancelled()) return;
  const NameQuery q(run.query());
  const FilterState& filters = run.filters();
  for (size_t d = 0; d < t.DriveFolders.size() && !run.cancelled(); ++d) {
    const auto& slots = t.DriveFolders[d].FolderArr;
    const auto drive = static_cast<int32_t>(d);
    runSliced(run, slots.size(), nameSearchSlices(), [&](size_t begin, size_t end, std::vector<FileDataRecord>& out) {
      FolderPathCache folders(t);
      for (size_t i = begin; i < end; ++i) {
        if ((i - begin) % kCheckEvery == 0 && run.cancelled()) return;
        const FolderInfo& f = slots[i];
        if (f.FolderName.length == 0 || !q.matches(t.names.folded(f.FolderName))) continue;
        // A folder date that does not convert is shown empty and passes only "any date".
        const auto date = dateTimeValueOfDos(f.AlteredTime);
        if (date ? !filters.passesDateValue(*date) : !filters.passesDateValue(-1e9)) continue;
        const std::string& parent = folders.path(f.ParentNUm, drive);
        if (parent.empty()) continue;
        std::string path = parent + std::string(t.folderName(f));
        if (inDollarFolder(path)) continue;
        out.push_back({std::move(path), {}, 0, date ? f.AlteredTime : -1, kFolderNameRow});
      }
    });
  }
}

}  // namespace morvane
