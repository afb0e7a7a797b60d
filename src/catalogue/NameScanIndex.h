#pragma once

#include "catalogue/CatalogueTables.h"
#include "catalogue/NameBlockFilter.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// The folded names of the catalogue laid end to end, one buffer for the file table and one per
// drive's folder table, each name followed by a NUL (no name holds one), so that a name search
// is one vectorised substring scan over contiguous memory and a match offset maps back to its
// entry through the table of name starts.
//
// It is derived from the tables and never stored. rebuild() makes it from the tables as they
// are: call it after every bulk load (the catalogue load, a catalogue read from a stored file).
// Afterwards the catalogue reports each entry whose name or parent it changes or that it
// appends (noteFile / noteFolder, under the catalogue's exclusive lock): those are checked
// directly against the tables at every search until their number makes a rebuild of that table
// cheaper. An entry's buffered name is used only while the entry still holds the name it had at
// the rebuild (its arena offset lies below the arena's size then; renames append new names), so
// a rename or deletion the catalogue did not report can hide no entry and invent none.
class NameScanIndex {
public:
  NameScanIndex() = default;
  // Blocks of another shape (tests: filters over a few names).
  explicit NameScanIndex(NameBlockFilter::Shape shape) : shape_(shape) {}

  void rebuild(const CatalogueTables& t);
  void clear() { *this = NameScanIndex(shape_); }
  bool built() const { return built_; }

  void noteFile(const CatalogueTables& t, uint32_t index);
  void noteFolder(const CatalogueTables& t, int32_t drive, int32_t number);

  // What a search for `literal` reads of the file table (drive d's folder table), worked out
  // once per search and shared by its slices: the blocks its filter leaves (nullopt: all of
  // them) and how many names that is with the names checked directly.
  struct Plan {
    std::string literal;
    std::optional<std::vector<uint32_t>> blocks;
    size_t namesRead = 0;
  };
  Plan planFiles(const CatalogueTables& t, std::string_view literal) const;
  Plan planFolders(const CatalogueTables& t, int32_t drive, std::string_view literal) const;
  // Whether a plan reads enough names to be sliced over threads: a scan of fewer than 64
  // blocks' worth ends sooner than a thread starts.
  bool worthSlicing(const Plan& plan) const { return plan.namesRead >= 64 * shape_.namesPerBlock; }

  // Appends to `out`, ascending, the named entries in [begin, end) of the file table (of drive
  // d's folder table) whose folded name holds the plan's literal; with an empty literal, every
  // named entry. A literal holding a NUL matches nothing in a name, so it finds nothing. The
  // plan is planFiles' (planFolders' for the same drive).
  void fileCandidates(const CatalogueTables& t, const Plan& plan, size_t begin, size_t end,
                      std::vector<uint32_t>& out) const;
  void folderCandidates(const CatalogueTables& t, int32_t drive, const Plan& plan, size_t begin, size_t end,
                        std::vector<uint32_t>& out) const;

  // The first byte of folder `number`'s folded name ('\0' for an empty slot): read from the
  // folders' own buffer while the name is the one buffered, which is far denser in cache than
  // the catalogue's names. Folding keeps ASCII punctuation, so it tells a "$" folder.
  char folderFirstByte(const CatalogueTables& t, int32_t drive, int32_t number) const;

  size_t memoryBytes() const;

private:
  struct List {
    std::string buffer;            // folded names, each followed by '\0'
    std::vector<uint32_t> starts;  // entry i's name begins at starts[i]; one more at the end
    std::vector<uint32_t> patched; // entries below count() changed since, ascending
    size_t arenaAtBuild = 0;       // names stored at or past this arena offset came later
    NameBlockFilter filter;        // the blocks of the buffer a literal can be in
    size_t count() const { return starts.empty() ? 0 : starts.size() - 1; }
  };
  template <class NameOf>
  void build(List& list, const NameArena& names, size_t count, NameOf&& nameOf) const;
  template <class NameOf>
  static void candidates(const List& list, const NameArena& names, size_t total, NameOf&& nameOf,
                         const Plan& plan, size_t begin, size_t end, std::vector<uint32_t>& out);
  static void note(List& list, uint32_t index);
  void rebuildFiles(const CatalogueTables& t);
  void rebuildFolders(const CatalogueTables& t, size_t drive);
  // Entries checked directly at each search: changed ones and those appended since.
  static size_t directNames(const List& list, size_t total) {
    return list.patched.size() + (total - std::min(total, list.count()));
  }
  static bool worthRebuilding(const List& list, size_t total);
  // Drive d's folder list; an empty one for a drive not built yet.
  const List& folderList(int32_t drive) const;
  static Plan plan(const List& list, size_t total, std::string_view literal);

  NameBlockFilter::Shape shape_;
  List files_;
  std::vector<List> folders_;  // per drive
  bool built_ = false;
};

}  // namespace morvane
