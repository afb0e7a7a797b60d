#pragma once

#include "catalogue/CatalogueTables.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace morvane {

// Finds a file entry or folder slot by (drive, parent folder, exact name) without scanning the
// tables: 8 bytes per entry, sorted by a hash of the key, plus a small map for what was added
// or renamed after the build. Candidates are checked against the tables as they are now, so a
// stale key (a renamed or deleted entry) never matches; among matches the lowest index wins,
// as a scan from the start of the table would find.
class PathLookup {
public:
  void build(const CatalogueTables& t);
  // Call after an entry is appended or its name or parent changes.
  void noteFile(const CatalogueTables& t, uint32_t index);
  void noteFolder(const CatalogueTables& t, int32_t drive, int32_t number);

  int64_t findFile(const CatalogueTables& t, int32_t drive, int32_t parent,
                   std::string_view name) const;
  int32_t findFolder(const CatalogueTables& t, int32_t drive, int32_t parent,
                     std::string_view name) const;

private:
  struct Key {
    uint32_t hash;
    uint32_t id;
    bool operator<(const Key& o) const { return hash != o.hash ? hash < o.hash : id < o.id; }
  };
  struct Table {
    std::vector<Key> sorted;
    std::unordered_multimap<uint32_t, uint32_t> extra;
    template <typename Match>
    int64_t find(uint32_t hash, Match&& match) const;
  };
  static uint32_t hashOf(int32_t drive, int32_t parent, std::string_view name);

  Table files_;
  std::vector<Table> folders_;  // per drive
};

}  // namespace morvane
