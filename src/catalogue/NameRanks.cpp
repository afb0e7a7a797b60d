/*
 * Gives each catalogue entry a rank so that a name sort becomes an integer sort. Names::of copies
 * every file and folder name into one byte string while the caller holds the lock. build then
 * works without the lock: it takes each name's collation key, sorts the entries by key, numbers
 * runs of equal keys as groups and stores 2 * group + 1 for each entry. valueOfKey places a name
 * with no rank among those groups by binary search.
 */
#include "catalogue/NameRanks.h"

#include "catalogue/NameCollation.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace morvane {

NameRanks::Names NameRanks::Names::of(const CatalogueTables& t) {
  Names n;
  auto add = [&](std::vector<uint32_t>& starts, NameRef r) {
    starts.push_back(static_cast<uint32_t>(n.bytes.size()));
    n.bytes += t.names.name(r);
  };
  n.fileStarts.reserve(t.FileInfoArr.size() + 1);
  for (const FileInfo& f : t.FileInfoArr) add(n.fileStarts, f.fileName);
  // The closing start lets each name's length be the next start minus its own: names "ab" and "c"
  // give bytes "abc" and starts {0, 2, 3}.
  n.fileStarts.push_back(static_cast<uint32_t>(n.bytes.size()));
  for (const FolderRecord& rec : t.DriveFolders) {
    auto& starts = n.folderStarts.emplace_back();
    starts.reserve(rec.FolderArr.size() + 1);
    for (const FolderInfo& f : rec.FolderArr) add(starts, f.FolderName);
    starts.push_back(static_cast<uint32_t>(n.bytes.size()));
  }
  return n;
}

std::shared_ptr<NameRanks> NameRanks::build(const Names& names, std::stop_token stop) {
  NameCollation collation;
  if (!collation.usable()) return nullptr;
  // Every entry as (list, index): list 0 the files, d + 1 drive d's folders.
  struct Entry {
    uint32_t list, index;
  };
  std::vector<Entry> entries;
  std::string keys;
  std::vector<uint32_t> keyStarts;
  auto ranks = std::make_shared<NameRanks>();
  auto listOf = [&](uint32_t list) -> std::vector<uint32_t>& {
    return list == 0 ? ranks->files_ : ranks->folders_[list - 1];
  };
  auto startsOf = [&](uint32_t list) -> const std::vector<uint32_t>& {
    return list == 0 ? names.fileStarts : names.folderStarts[list - 1];
  };
  ranks->folders_.resize(names.folderStarts.size());
  for (uint32_t list = 0; list <= names.folderStarts.size(); ++list) {
    const auto& starts = startsOf(list);
    const size_t count = starts.empty() ? 0 : starts.size() - 1;
    // Every entry starts as kUnranked, and an entry with an empty name keeps that value.
    listOf(list).assign(count, kUnranked);
    for (size_t i = 0; i < count; ++i) {
      // Polls the stop token once per 4096 entries (at i = 0, 4096, 8192 and so on), so a stop
      // ends the build soon without a check for every name.
      if ((i & 4095) == 0 && stop.stop_requested()) return nullptr;
      const std::string_view name(names.bytes.data() + starts[i], starts[i + 1] - starts[i]);
      if (name.empty()) continue;
      if (collation.odd(name)) {
        listOf(list)[i] = kOdd;
        continue;
      }
      entries.push_back({list, static_cast<uint32_t>(i)});
      keyStarts.push_back(static_cast<uint32_t>(keys.size()));
      keys += collation.key(name);
    }
  }
  keyStarts.push_back(static_cast<uint32_t>(keys.size()));
  auto keyOf = [&](uint32_t k) {
    return std::string_view(keys.data() + keyStarts[k], keyStarts[k + 1] - keyStarts[k]);
  };
  std::vector<uint32_t> order(entries.size());
  std::iota(order.begin(), order.end(), 0u);
  // Orders entry numbers by the bytes of their keys, which std::string_view compares as unsigned
  // bytes, as ICU sort keys are compared. Equal keys end up next to each other.
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keyOf(a) < keyOf(b); });
  if (stop.stop_requested()) return nullptr;
  ranks->groupStarts_.reserve(order.size() / 2 + 1);
  for (size_t k = 0; k < order.size(); ++k) {
    const std::string_view key = keyOf(order[k]);
    // A group begins wherever the key differs from the one before it, and the group's key is
    // stored only once.
    if (k == 0 || key != keyOf(order[k - 1])) {
      ranks->groupStarts_.push_back(static_cast<uint32_t>(ranks->groupKeys_.size()));
      ranks->groupKeys_ += key;
    }
    const uint32_t group = static_cast<uint32_t>(ranks->groupStarts_.size() - 1);
    // Groups 0, 1 and 2 give ranks 1, 3 and 5. That leaves the even values 0, 2, 4 and 6 for
    // unranked names that fall before, between or after them.
    listOf(entries[order[k]].list)[entries[order[k]].index] = 2 * group + 1;
  }
  ranks->groupStarts_.push_back(static_cast<uint32_t>(ranks->groupKeys_.size()));
  ranks->groupKeys_.shrink_to_fit();
  return ranks;
}

uint32_t NameRanks::valueOfKey(std::string_view key) const {
  const size_t groups = groupStarts_.empty() ? 0 : groupStarts_.size() - 1;
  auto keyOf = [&](size_t g) {
    return std::string_view(groupKeys_.data() + groupStarts_[g], groupStarts_[g + 1] - groupStarts_[g]);
  };
  size_t lo = 0, hi = groups;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (keyOf(mid) < key) lo = mid + 1;
    else hi = mid;
  }
  // lo ends as the number of groups whose key is less than key. With groups "b" and "d": key "d"
  // gives lo 1 and an equal group, so 3; key "c" also gives lo 1 but no equal group, so 2; "a"
  // gives 0 and "e" gives 4.
  if (lo < groups && keyOf(lo) == key) return static_cast<uint32_t>(2 * lo + 1);
  return static_cast<uint32_t>(2 * lo);
}

size_t NameRanks::memoryBytes() const {
  // Counts capacity, not size: four bytes for each uint32_t rank or start, plus the group key
  // bytes.
  size_t n = files_.capacity() * 4 + groupKeys_.capacity() + groupStarts_.capacity() * 4;
  for (const auto& f : folders_) n += f.capacity() * 4;
  return n;
}

}  // namespace morvane
