#pragma once

#include "catalogue/CatalogueTables.h"

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// The name order of every catalogue entry, so that a name sort of a result set is an integer
// sort (NameCollation says why a rank per name gives the sort's order).
//
// Entries whose names have equal keys (NameCollation::key) share a group; groups are numbered in
// key order and an entry's rank is 2 * group + 1. A name without a rank (changed since the
// build, or not an entry at all) is placed by its key: valueOfKey() gives 2 * group + 1 when a
// group has that key, else 2 * g for the g groups below it, so names between the same two
// groups share an even value and are told apart by their keys. Odd names (NameCollation::odd)
// have the rank kOdd; changed entries kUnranked.
//
// Built from a copy of the names taken under CatalogueLock, then without the lock (seconds for
// a million names), on the catalogue's ranking thread. The group keys never change once built;
// entry ranks are only ever set to kUnranked (under the exclusive lock), when the catalogue
// reports a change of the entry.
class NameRanks {
public:
  static constexpr uint32_t kUnranked = UINT32_MAX;
  static constexpr uint32_t kOdd = UINT32_MAX - 1;

  // The names the ranks are built from; taken under the lock.
  struct Names {
    std::string bytes;
    std::vector<uint32_t> fileStarts;                 // one more than files, NUL-free names
    std::vector<std::vector<uint32_t>> folderStarts;  // per drive, one more than slots
    static Names of(const CatalogueTables& t);
  };
  // Null when stopped, or when the collation cannot be decomposed this way.
  static std::shared_ptr<NameRanks> build(const Names& names, std::stop_token stop = {});

  uint32_t fileRank(uint32_t index) const {
    return index < files_.size() ? files_[index] : kUnranked;
  }
  uint32_t folderRank(int32_t drive, uint32_t number) const {
    if (drive < 0 || size_t(drive) >= folders_.size()) return kUnranked;
    const auto& ranks = folders_[size_t(drive)];
    return number < ranks.size() ? ranks[number] : kUnranked;
  }
  uint32_t valueOfKey(std::string_view key) const;

  void noteFile(uint32_t index) {
    if (index < files_.size()) files_[index] = kUnranked;
  }
  void noteFolder(int32_t drive, int32_t number) {
    if (drive >= 0 && number >= 0 && size_t(drive) < folders_.size() && size_t(number) < folders_[size_t(drive)].size())
      folders_[size_t(drive)][size_t(number)] = kUnranked;
  }

  size_t memoryBytes() const;

private:
  std::vector<uint32_t> files_;
  std::vector<std::vector<uint32_t>> folders_;
  std::string groupKeys_;
  std::vector<uint32_t> groupStarts_;  // one more than groups
};

}  // namespace morvane
