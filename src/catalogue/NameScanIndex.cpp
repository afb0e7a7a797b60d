/*
 * Keeps, for each table, a buffer of folded names ended by NULs, with their start offsets and a
 * block filter, so that a search scans bytes rather than entries. build fills a List and records
 * the arena size at that moment. noteFile and noteFolder record changed entries and rebuild a
 * table once too many have built up. A search calls plan once and then candidates for each slice.
 * Each slice scans the blocks the filter keeps, then tests patched entries and entries appended
 * since the build against the live names, and merges the results in ascending order.
 */
#include "catalogue/NameScanIndex.h"

#include "base/ByteFinder.h"

#include <algorithm>

namespace morvane {

template <class NameOf>
void NameScanIndex::build(List& list, const NameArena& names, size_t count, NameOf&& nameOf) const {
  list = List();
  // Recorded before any name is read. An entry whose name offset is at or past this size was
  // renamed or added later, and current() uses this to ignore its buffered text.
  list.arenaAtBuild = names.bytes().size();
  size_t bytes = 0;
  // A first pass adds up the folded sizes plus one NUL each, so the buffer is reserved only once.
  for (size_t i = 0; i < count; ++i) bytes += names.folded(nameOf(i)).size() + 1;
  list.buffer.reserve(bytes);
  list.starts.reserve(count + 1);
  for (size_t i = 0; i < count; ++i) {
    list.starts.push_back(static_cast<uint32_t>(list.buffer.size()));
    const NameRef r = nameOf(i);
    // An empty name still gets its NUL, so every entry, named or not, has a start.
    if (r.length) list.buffer += names.folded(r);
    list.buffer += '\0';
  }
  list.starts.push_back(static_cast<uint32_t>(list.buffer.size()));
  list.filter = NameBlockFilter(shape_);
  list.filter.build(list.buffer, list.starts, count);
}

void NameScanIndex::rebuildFiles(const CatalogueTables& t) {
  build(files_, t.names, t.FileInfoArr.size(), [&](size_t i) { return t.FileInfoArr[i].fileName; });
}

void NameScanIndex::rebuildFolders(const CatalogueTables& t, size_t d) {
  const auto& arr = t.DriveFolders[d].FolderArr;
  build(folders_[d], t.names, arr.size(), [&](size_t i) { return arr[i].FolderName; });
}

void NameScanIndex::rebuild(const CatalogueTables& t) {
  rebuildFiles(t);
  folders_.assign(t.DriveFolders.size(), List());
  for (size_t d = 0; d < t.DriveFolders.size(); ++d) rebuildFolders(t, d);
  built_ = true;
}

void NameScanIndex::note(List& list, uint32_t index) {
  if (index >= list.count()) return;  // appended since: checked directly anyway
  // patched stays sorted and without duplicates: an index that is already there is not inserted
  // again.
  auto at = std::lower_bound(list.patched.begin(), list.patched.end(), index);
  if (at == list.patched.end() || *at != index) list.patched.insert(at, index);
}

// Past this many directly checked entries (changed ones and those appended since) a rebuild
// costs less than checking them at every search.
bool NameScanIndex::worthRebuilding(const List& list, size_t total) {
  // For example, a table of 1,000,000 buffered entries is rebuilt past 62,500 direct ones, while a
  // table of 20,000 waits until 4096.
  return directNames(list, total) > std::max<size_t>(4096, list.count() / 16);
}

void NameScanIndex::noteFile(const CatalogueTables& t, uint32_t index) {
  if (!built_) return;
  note(files_, index);
  if (worthRebuilding(files_, t.FileInfoArr.size())) rebuildFiles(t);
}

void NameScanIndex::noteFolder(const CatalogueTables& t, int32_t drive, int32_t number) {
  if (!built_ || drive < 0 || number < 0 || size_t(drive) >= t.DriveFolders.size()) return;
  // A drive added after the build gets an empty List. Its count of 0 makes every folder on that
  // drive an appended one, checked directly.
  if (folders_.size() <= size_t(drive)) folders_.resize(size_t(drive) + 1);
  List& list = folders_[size_t(drive)];
  note(list, uint32_t(number));
  if (worthRebuilding(list, t.DriveFolders[size_t(drive)].FolderArr.size())) rebuildFolders(t, size_t(drive));
}

template <class NameOf>
void NameScanIndex::candidates(const List& list, const NameArena& names, size_t total, NameOf&& nameOf,
                               const Plan& plan, size_t begin, size_t end, std::vector<uint32_t>& out) {
  const std::string_view literal = plan.literal;
  end = std::min(end, total);
  if (begin >= end) return;
  const size_t first = out.size();
  auto holds = [&](NameRef r) {
    return r.length && (literal.empty() || names.folded(r).find(literal) != std::string_view::npos);
  };
  // A buffered name counts only while the entry still holds it.
  auto current = [&](size_t i) {
    const NameRef r = nameOf(i);
    // A renamed entry's new name lies at or past arenaAtBuild, so its stale buffered text is
    // skipped. The patched pass then tests it under its new name.
    return r.length && r.offset < list.arenaAtBuild;
  };
  const size_t scanEnd = std::min(end, list.count());
  if (begin < scanEnd) {
    if (literal.empty()) {
      for (size_t i = begin; i < scanEnd; ++i)
        if (current(i)) out.push_back(static_cast<uint32_t>(i));
    } else if (literal.find('\0') == std::string_view::npos) {
      const ByteFinder finder(literal);
      // The entries [from, to) whose buffered names hold the literal.
      auto scan = [&](size_t from, size_t to) {
        // The haystack ends at the NUL after the last name in the range, so no match reaches names
        // outside it. Since the literal holds no NUL and every name ends with one, a match never
        // spans two names.
        const std::string_view hay(list.buffer.data(), list.starts[to]);
        size_t entry = from;
        finder.forEachMatch(hay, list.starts[from], [&](size_t pos) {
          // The entry whose name holds pos: a short step forward, or a binary search for a far one.
          if (pos - list.starts[entry] > 512) {
            entry = static_cast<size_t>(
                        std::upper_bound(list.starts.begin() + static_cast<ptrdiff_t>(entry),
                                         list.starts.begin() + static_cast<ptrdiff_t>(to) + 1, pos) -
                        list.starts.begin()) - 1;
          } else {
            while (list.starts[entry + 1] <= pos) ++entry;
          }
          if (current(entry)) out.push_back(static_cast<uint32_t>(entry));
          // On at the next entry's name: one hit per entry is enough.
          return ++entry < to ? size_t(list.starts[entry]) : ByteFinder::npos;
        });
      };
      if (plan.blocks) {
        const size_t perBlock = list.filter.namesPerBlock();
        for (uint32_t b : *plan.blocks) {
          // Block b holds entries [b * perBlock, (b + 1) * perBlock), clipped to the slice. With
          // 256 names per block, block 3 and begin 800 give from 800 and to min(scanEnd, 1024).
          const size_t from = std::max(begin, b * perBlock), to = std::min(scanEnd, (b + 1) * perBlock);
          if (from < to) scan(from, to);
        }
      } else {
        scan(begin, scanEnd);
      }
    }
    // Entries changed since the rebuild, checked as they are now.
    bool added = false;
    for (auto it = std::lower_bound(list.patched.begin(), list.patched.end(), begin);
         it != list.patched.end() && *it < scanEnd; ++it)
      if (holds(nameOf(*it))) {
        out.push_back(*it);
        added = true;
      }
    // An entry can be pushed twice, by the scan and by the patched pass, when it still holds its
    // buffered name. Patched entries also arrive out of order. Sorting and removing duplicates
    // from first onward keeps this slice's results ascending and unique.
    if (added) {
      std::sort(out.begin() + static_cast<ptrdiff_t>(first), out.end());
      out.erase(std::unique(out.begin() + static_cast<ptrdiff_t>(first), out.end()), out.end());
    }
  }
  // Entries appended since the rebuild.
  for (size_t i = std::max(begin, list.count()); i < end; ++i)
    if (holds(nameOf(i))) out.push_back(static_cast<uint32_t>(i));
}

void NameScanIndex::fileCandidates(const CatalogueTables& t, const Plan& plan, size_t begin, size_t end,
                                   std::vector<uint32_t>& out) const {
  candidates(files_, t.names, t.FileInfoArr.size(), [&](size_t i) { return t.FileInfoArr[i].fileName; }, plan,
             begin, end, out);
}

void NameScanIndex::folderCandidates(const CatalogueTables& t, int32_t drive, const Plan& plan, size_t begin,
                                     size_t end, std::vector<uint32_t>& out) const {
  if (drive < 0 || size_t(drive) >= t.DriveFolders.size()) return;
  const auto& arr = t.DriveFolders[size_t(drive)].FolderArr;
  candidates(folderList(drive), t.names, arr.size(), [&](size_t i) { return arr[i].FolderName; }, plan, begin,
             end, out);
}

const NameScanIndex::List& NameScanIndex::folderList(int32_t drive) const {
  static const List none;
  // A drive with no List yet gets one shared empty List, so all of that drive's entries count as
  // appended.
  return drive >= 0 && size_t(drive) < folders_.size() ? folders_[size_t(drive)] : none;
}

NameScanIndex::Plan NameScanIndex::plan(const List& list, size_t total, std::string_view literal) {
  Plan p{std::string(literal), std::nullopt, directNames(list, total)};
  // Only the directly checked names are counted for such a literal, since candidates skips the
  // buffer scan when the literal holds a NUL.
  if (literal.find('\0') != std::string_view::npos) return p;  // finds nothing in the buffer
  p.blocks = list.filter.blocksFor(literal);
  // Counts the kept blocks' entries, capped at the buffered count, or every buffered entry when
  // the filter keeps all blocks. For example, 10 blocks of 256 names give 2560.
  p.namesRead += p.blocks ? std::min(list.count(), p.blocks->size() * list.filter.namesPerBlock()) : list.count();
  return p;
}

NameScanIndex::Plan NameScanIndex::planFiles(const CatalogueTables& t, std::string_view literal) const {
  return plan(files_, t.FileInfoArr.size(), literal);
}

NameScanIndex::Plan NameScanIndex::planFolders(const CatalogueTables& t, int32_t drive,
                                               std::string_view literal) const {
  // An unknown drive gets a plan that reads no names.
  if (drive < 0 || size_t(drive) >= t.DriveFolders.size()) return Plan{std::string(literal), std::nullopt, 0};
  return plan(folderList(drive), t.DriveFolders[size_t(drive)].FolderArr.size(), literal);
}

size_t NameScanIndex::memoryBytes() const {
  auto of = [](const List& l) {
    return l.buffer.capacity() + (l.starts.capacity() + l.patched.capacity()) * sizeof(uint32_t) +
           l.filter.memoryBytes();
  };
  size_t n = of(files_);
  for (const auto& l : folders_) n += of(l);
  return n;
}

char NameScanIndex::folderFirstByte(const CatalogueTables& t, int32_t drive, int32_t number) const {
  const FolderInfo* slot = t.folder(drive, number);
  if (!slot || !slot->FolderName.length) return '\0';
  const List& list = folderList(drive);
  // Uses the same test as current(): the buffered byte is read only for a buffered slot whose name
  // offset comes before the build.
  if (size_t(number) < list.count() && slot->FolderName.offset < list.arenaAtBuild)
    return list.buffer[list.starts[size_t(number)]];
  // Otherwise folds the slot's live name from the arena.
  return t.names.folded(slot->FolderName).front();
}

}  // namespace morvane
