#include "search/ResultSorts.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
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

uint64_t sizeKey(const FileDataRecord& r) { return static_cast<uint64_t>(r.Size1); }
uint64_t dateKey(const FileDataRecord& r) { return static_cast<uint32_t>(r.FileDate1); }

// Rows in ascending name order as row numbers; nameAt(i) is row i's "File Name" text.
template <class NameAt>
std::vector<uint32_t> nameOrder(size_t count, NameAt&& nameAt) {
  UErrorCode status = U_ZERO_ERROR;
  // The C and POSIX locales carry no collation of their own (ICU maps them to byte order);
  // the root collation is the neutral choice there.
  icu::Locale locale = icu::Locale::getDefault();
  if (std::strcmp(locale.getVariant(), "POSIX") == 0 || std::strlen(locale.getLanguage()) == 0)
    locale = icu::Locale::getRoot();
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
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

void SizeSortAsc(std::vector<FileDataRecord>& rows) { radixSort(rows, 63, true, sizeKey); }
void SizeSortDes(std::vector<FileDataRecord>& rows) { radixSort(rows, 63, false, sizeKey); }
void DateSortAsc(std::vector<FileDataRecord>& rows) { radixSort(rows, 31, true, dateKey); }
void DateSortDes(std::vector<FileDataRecord>& rows) { radixSort(rows, 31, false, dateKey); }

std::vector<uint32_t> nameOrderOf(const std::vector<FileDataRecord>& rows) {
  return nameOrder(rows.size(), [&](size_t i) { return std::string(fileNamePart(rows[i].filePath)); });
}

void NameSortAsc(std::vector<FileDataRecord>& rows) { reorder(rows, nameOrderOf(rows)); }

void nameSortDes(std::vector<FileDataRecord>& rows) {
  auto order = nameOrderOf(rows);
  std::reverse(order.begin(), order.end());
  reorder(rows, order);
}

std::vector<uint32_t> sortOrder(const ResultSet& set, SortKey key, bool ascending) {
  std::vector<uint32_t> order;
  if (key == SortKey::kName) {
    order = nameOrder(set.size(), [&](size_t i) { return set.name(i); });
    if (!ascending) std::reverse(order.begin(), order.end());
    return order;
  }
  std::vector<Keyed> keys(set.size());
  for (size_t i = 0; i < set.size(); ++i)
    keys[i] = {key == SortKey::kSize ? static_cast<uint64_t>(set.size(i)) : static_cast<uint32_t>(set.date(i)),
               static_cast<uint32_t>(i)};
  radixExchange(keys, key == SortKey::kSize ? 63 : 31, ascending);
  order.reserve(keys.size());
  for (const auto& k : keys) order.push_back(k.row);
  return order;
}

}  // namespace morvane
