#include "search/ResultSorts.h"

#include "catalogue/CatalogueTables.h"
#include "catalogue/NameCollation.h"
#include "catalogue/NameRanks.h"
#include "search/CatalogueRows.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <optional>
#include <cstring>
#include <memory>
#include <numeric>

namespace morvane {
namespace {

struct Keyed {
  uint64_t key;
  uint32_t row;
};

// Radix exchange over bits `bit` down to 0 of keys[lo..hi]. "Low" rows go to the front: bit 0
// in an ascending sort, bit 1 in a descending one. Iterative on an explicit stack so that a
// million equal keys cannot exhaust the call stack.
void radixExchange(std::vector<Keyed>& a, int topBit, bool ascending) {
  if (a.size() < 2) return;
  struct Range {
    int64_t lo, hi;
    int bit;
  };
  std::vector<Range> stack{{0, static_cast<int64_t>(a.size()) - 1, topBit}};
  while (!stack.empty()) {
    const Range r = stack.back();
    stack.pop_back();
    if (r.lo >= r.hi) continue;
    const uint64_t mask = uint64_t{1} << r.bit;
    auto isLow = [&](int64_t k) { return ((a[k].key & mask) == 0) == ascending; };
    int64_t i = r.lo, j = r.hi;
    for (;;) {
      while (!isLow(j) && j > i) --j;
      while (isLow(i) && j > i) ++i;
      if (j > i) {
        std::swap(a[i], a[j]);
        continue;
      }
      break;
    }
    if (isLow(j)) ++j;
    else --i;
    if (r.bit > 0) {
      // Pushed in reverse so that the lower range is handled first, as the recursion does;
      // the ranges are disjoint, so the order does not change the result.
      if (j < r.hi) stack.push_back({j, r.hi, r.bit - 1});
      if (i > r.lo) stack.push_back({r.lo, i, r.bit - 1});
    }
  }
}

void applyOrder(std::vector<FileDataRecord>& rows, const std::vector<Keyed>& order) {
  std::vector<FileDataRecord> sorted;
  sorted.reserve(rows.size());
  for (const auto& k : order) sorted.push_back(std::move(rows[k.row]));
  rows = std::move(sorted);
}

template <typename KeyOf>
void radixSort(std::vector<FileDataRecord>& rows, int topBit, bool ascending, KeyOf keyOf) {
  std::vector<Keyed> keys(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) keys[i] = {keyOf(rows[i]), static_cast<uint32_t>(i)};
  radixExchange(keys, topBit, ascending);
  applyOrder(rows, keys);
}

uint64_t sizeKey(int64_t size) { return static_cast<uint64_t>(size); }
uint64_t dateKey(DosDateTime date) { return static_cast<uint32_t>(date); }
uint64_t sizeKeyOf(const FileDataRecord& r) { return sizeKey(r.Size1); }
uint64_t dateKeyOf(const FileDataRecord& r) { return dateKey(r.FileDate1); }

// Rows in ascending name order as row numbers; nameAt(i) is row i's "File Name" text.
template <class NameAt>
std::vector<uint32_t> nameOrder(size_t count, NameAt&& nameAt) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(nameSortLocale(), status));
  if (U_FAILURE(status) || !collator) {
    status = U_ZERO_ERROR;
    collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
  }
  std::vector<std::string> keys(count);
  if (collator) {
    collator->setStrength(icu::Collator::SECONDARY);  // letter case does not count
    std::vector<uint8_t> buffer(256);
    for (size_t i = 0; i < count; ++i) {
      std::string text = nameAt(i);
      text += '|';
      text += std::to_string(i);
      const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
      int32_t n = collator->getSortKey(u, buffer.data(), static_cast<int32_t>(buffer.size()));
      if (n > static_cast<int32_t>(buffer.size())) {
        buffer.resize(static_cast<size_t>(n));
        n = collator->getSortKey(u, buffer.data(), n);
      }
      keys[i].assign(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n));
    }
  }
  std::vector<uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    int c = std::memcmp(keys[a].data(), keys[b].data(), std::min(keys[a].size(), keys[b].size()));
    if (c != 0) return c < 0;
    if (keys[a].size() != keys[b].size()) return keys[a].size() < keys[b].size();
    return a < b;  // identical keys: keep a deterministic order
  });
  return order;
}

void reorder(std::vector<FileDataRecord>& rows, const std::vector<uint32_t>& order) {
  std::vector<FileDataRecord> sorted;
  sorted.reserve(rows.size());
  for (uint32_t i : order) sorted.push_back(std::move(rows[i]));
  rows = std::move(sorted);
}

}  // namespace

std::string_view fileNamePart(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void SizeSortAsc(std::vector<FileDataRecord>& rows) { radixSort(rows, 63, true, sizeKeyOf); }
void SizeSortDes(std::vector<FileDataRecord>& rows) { radixSort(rows, 63, false, sizeKeyOf); }
void DateSortAsc(std::vector<FileDataRecord>& rows) { radixSort(rows, 31, true, dateKeyOf); }
void DateSortDes(std::vector<FileDataRecord>& rows) { radixSort(rows, 31, false, dateKeyOf); }

std::vector<uint32_t> nameOrderOf(const std::vector<FileDataRecord>& rows) {
  return nameOrder(rows.size(), [&](size_t i) { return std::string(fileNamePart(rows[i].filePath)); });
}

void NameSortAsc(std::vector<FileDataRecord>& rows) { reorder(rows, nameOrderOf(rows)); }

void nameSortDes(std::vector<FileDataRecord>& rows) {
  auto order = nameOrderOf(rows);
  std::reverse(order.begin(), order.end());
  reorder(rows, order);
}

namespace {

// Calls fn(i, tables, ranks) for every row of the set, with CatalogueLock held once for the
// pass when the set has name rows (tables and ranks are null otherwise).
template <class Fn>
void readRows(const ResultSet& set, Fn&& fn) {
  auto pass = [&](const CatalogueTables* t, const NameRanks* ranks) {
    for (size_t i = 0; i < set.size(); ++i) fn(i, t, ranks);
  };
  if (set.catalogueRows()) set.catalogueRows()->read([&](const CatalogueTables& t, const NameRanks* r) { pass(&t, r); });
  else pass(nullptr, nullptr);
}

// Row number i written in decimal, as a number that sorts as those texts do: each digit + 1 in
// base 11, padded with zeros to nine places (so "10" sorts between "1" and "2").
uint32_t decimalTextOrder(uint32_t i) {
  uint8_t digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<uint8_t>(i % 10);
    i /= 10;
  } while (i);
  uint32_t v = 0;
  for (int p = 0; p < 9; ++p) v = v * 11 + (p < n ? digits[n - 1 - p] + 1u : 0u);
  return v;
}

// Sorts (key, row) pairs by key, least significant 16 bits first.
void radixSortPairs(std::vector<uint64_t>& keys, std::vector<uint32_t>& rows) {
  std::vector<uint64_t> k2(keys.size());
  std::vector<uint32_t> r2(rows.size());
  for (int shift = 0; shift < 64; shift += 16) {
    std::vector<uint32_t> count(65537, 0);
    for (uint64_t k : keys) ++count[((k >> shift) & 0xFFFF) + 1];
    if (count[((keys[0] >> shift) & 0xFFFF) + 1] == keys.size()) continue;  // one digit: nothing moves
    for (size_t d = 1; d < count.size(); ++d) count[d] += count[d - 1];
    for (size_t i = 0; i < keys.size(); ++i) {
      const uint32_t at = count[(keys[i] >> shift) & 0xFFFF]++;
      k2[at] = keys[i];
      r2[at] = rows[i];
    }
    keys.swap(k2);
    rows.swap(r2);
  }
}

// The ascending name order by ranks and keys (NameCollation), or nullopt where only whole
// texts decide (an odd name, a collation that does not decompose, very many rows).
std::optional<std::vector<uint32_t>> rankedNameOrder(const ResultSet& set) {
  const size_t n = set.size();
  if (n >= 1000000000) return std::nullopt;
  NameCollation collation;
  if (!collation.usable()) return std::nullopt;
  std::vector<uint64_t> keys(n);
  std::vector<std::pair<uint32_t, std::string>> unranked;  // row, name; then row, key
  bool odd = false;
  const NameRanks* ranksRead = nullptr;
  readRows(set, [&](size_t i, const CatalogueTables* t, const NameRanks* r) {
    if (odd) return;
    ranksRead = r;
    const ResultRef& ref = set.ref(i);
    uint32_t rank = NameRanks::kUnranked;
    std::string_view name;
    if (ref.kind == ResultRef::kFile) {
      rank = r ? r->fileRank(ref.id) : NameRanks::kUnranked;
      name = t->fileName(t->FileInfoArr[ref.id]);
    } else if (ref.kind == ResultRef::kFolder) {
      rank = r ? r->folderRank(ref.drive, ref.id) : NameRanks::kUnranked;
      const FolderInfo* slot = t->folder(ref.drive, static_cast<int32_t>(ref.id));
      if (slot) name = t->folderName(*slot);
    } else {
      name = fileNamePart(set.heldPath(i));
    }
    if (rank == NameRanks::kOdd) odd = true;
    else if (rank != NameRanks::kUnranked) keys[i] = uint64_t(rank) << 32 | decimalTextOrder(uint32_t(i));
    else unranked.emplace_back(uint32_t(i), std::string(name));
  });
  if (odd) return std::nullopt;
  if (!unranked.empty()) {
    // Names without a rank are placed among the ranked ones by their keys; the ranks are read
    // again under the lock, as they may have been replaced since.
    for (auto& [row, text] : unranked) {
      if (collation.odd(text)) return std::nullopt;
      text = collation.key(text);
    }
    bool sameRanks = true;
    auto place = [&](const NameRanks* r) {
      sameRanks = r == ranksRead;
      if (!sameRanks) return;
      for (const auto& [row, key] : unranked)
        keys[row] = uint64_t(r ? r->valueOfKey(key) : 0) << 32 | decimalTextOrder(row);
    };
    if (set.catalogueRows()) set.catalogueRows()->read([&](const CatalogueTables&, const NameRanks* r) { place(r); });
    else place(nullptr);
    if (!sameRanks) return std::nullopt;  // built anew meanwhile: rare, whole texts decide
  }
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  if (n > 1) radixSortPairs(keys, order);
  if (!unranked.empty()) {
    // Rows between the same two groups of ranked names (an even value) are ordered by their
    // keys, then by their row numbers' texts.
    std::vector<std::string_view> keyOfRow(n);
    for (const auto& [row, key] : unranked) keyOfRow[row] = key;
    for (size_t a = 0; a < n;) {
      size_t b = a + 1;
      while (b < n && keys[b] >> 32 == keys[a] >> 32) ++b;
      if (b - a > 1 && ((keys[a] >> 32) & 1) == 0)
        std::sort(order.begin() + ptrdiff_t(a), order.begin() + ptrdiff_t(b), [&](uint32_t x, uint32_t y) {
          if (keyOfRow[x] != keyOfRow[y]) return keyOfRow[x] < keyOfRow[y];
          return decimalTextOrder(x) < decimalTextOrder(y);
        });
      a = b;
    }
  }
  return order;
}

}  // namespace

std::vector<uint32_t> sortOrder(const ResultSet& set, SortKey key, bool ascending) {
  std::vector<uint32_t> order;
  if (key == SortKey::kName) {
    if (auto ranked = rankedNameOrder(set)) order = std::move(*ranked);
    else order = nameOrder(set.size(), [&](size_t i) { return set.name(i); });
    if (!ascending) std::reverse(order.begin(), order.end());
    return order;
  }
  std::vector<Keyed> keys(set.size());
  readRows(set, [&](size_t i, const CatalogueTables* t, const NameRanks*) {
    const ResultRef& ref = set.ref(i);
    uint64_t k = 0;
    if (ref.kind == ResultRef::kBuilt || ref.kind == ResultRef::kContent) {
      k = key == SortKey::kSize ? sizeKey(set.size(i)) : dateKey(set.date(i));
    } else if (key == SortKey::kSize) {
      k = ref.kind == ResultRef::kFile ? static_cast<uint64_t>(t->FileInfoArr[ref.id].size()) : 0;
    } else {
      k = static_cast<uint32_t>(ref.kind == ResultRef::kFile ? t->FileInfoArr[ref.id].AlteredTime
                                                             : CatalogueRows::folderDateOf(*t, ref.drive, ref.id));
    }
    keys[i] = {k, static_cast<uint32_t>(i)};
  });
  radixExchange(keys, key == SortKey::kSize ? 63 : 31, ascending);
  order.reserve(keys.size());
  for (const auto& k : keys) order.push_back(k.row);
  return order;
}

}  // namespace morvane
