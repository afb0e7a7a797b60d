/*
 * Checks the result sorts: the size and date sorts against a reference radix exchange, row for row
 * including the order of equal keys; sizes read as unsigned; and a case-blind name sort with an
 * exact reverse and decimal tie-breaks.
 */
#include "search/ResultSorts.h"

#include <gtest/gtest.h>

#include <random>

namespace morvane {
namespace {

// Direct recursive transcription of the radix exchange, swapping whole rows.
void referenceSort(std::vector<FileDataRecord>& a, int64_t lo, int64_t hi, int bit, bool asc, bool size) {
  if (lo >= hi) return;
  auto key = [&](int64_t k) {
    return size ? static_cast<uint64_t>(a[k].Size1) : static_cast<uint64_t>(static_cast<uint32_t>(a[k].FileDate1));
  };
  // A row belongs to the low side when its bit is 0 ascending, or 1 descending.
  auto low = [&](int64_t k) { return ((key(k) >> bit) & 1) == (asc ? 0u : 1u); };
  int64_t i = lo, j = hi;
  for (;;) {
    while (!low(j) && j > i) --j;
    while (low(i) && j > i) ++i;
    if (j > i) std::swap(a[i], a[j]);
    else break;
  }
  // When the scans meet at one row, that row joins the side its bit selects, and the halves become
  // lo..i and j..hi.
  if (low(j)) ++j;
  else --i;
  if (bit > 0) {
    if (i > lo) referenceSort(a, lo, i, bit - 1, asc, size);
    if (j < hi) referenceSort(a, j, hi, bit - 1, asc, size);
  }
}

std::vector<FileDataRecord> randomRows(std::mt19937& rng, size_t n) {
  std::uniform_int_distribution<int> small(-1, 6);
  std::vector<FileDataRecord> rows(n);
  for (size_t i = 0; i < n; ++i) {
    rows[i].filePath = "/f/" + std::to_string(i);
    // Few distinct keys, so equal keys meet and their order is checked too.
    int s = small(rng);
    // 5 GiB does not fit in 32 bits, so the size sort must use the full 64-bit key.
    rows[i].Size1 = s == 6 ? (5LL << 30) : s;
    int d = small(rng);
    // The dates are -1 or 1 January of a year from 2000 to 2006, giving eight distinct keys at
    // most.
    rows[i].FileDate1 = d < 0 ? -1 : packDosDateTime({2000 + d, 1, 1, 0, 0, 0});
  }
  return rows;
}

TEST(ResultSorts, RadixSortsMatchTheExchangeOrderExactly) {
  std::mt19937 rng(3);
  for (int round = 0; round < 30; ++round) {
    auto rows = randomRows(rng, 1 + round * 7);
    struct Case {
      void (*sort)(std::vector<FileDataRecord>&);
      bool asc, size;
    } cases[] = {{SizeSortAsc, true, true}, {SizeSortDes, false, true},
                 {DateSortAsc, true, false}, {DateSortDes, false, false}};
    for (const auto& c : cases) {
      auto ours = rows, expected = rows;
      c.sort(ours);
      // The top bit is 63 for sizes and 31 for dates.
      referenceSort(expected, 0, static_cast<int64_t>(expected.size()) - 1, c.size ? 63 : 31, c.asc, c.size);
      ASSERT_EQ(ours, expected) << "round " << round;
    }
  }
}

// As an unsigned key, -1 exceeds every real size, so it comes last in ascending order.
TEST(ResultSorts, UnsignedKeysPutMissingValuesLast) {
  std::vector<FileDataRecord> rows(3);
  rows[0].Size1 = -1;
  rows[1].Size1 = 5LL << 30;
  rows[2].Size1 = 3LL << 30;
  SizeSortAsc(rows);
  EXPECT_EQ(rows[0].Size1, 3LL << 30);
  EXPECT_EQ(rows[1].Size1, 5LL << 30);
  EXPECT_EQ(rows[2].Size1, -1);
}

TEST(ResultSorts, NameSortIgnoresCaseAndDescendingIsTheExactReverse) {
  std::vector<FileDataRecord> rows(3);
  rows[0].filePath = "/x/c.txt";
  rows[1].filePath = "/y/a.txt";
  rows[2].filePath = "/z/B.txt";
  // "a" and "B" sort regardless of case, and the folder part of the path does not matter.
  NameSortAsc(rows);
  EXPECT_EQ(rows[0].filePath, "/y/a.txt");
  EXPECT_EQ(rows[1].filePath, "/z/B.txt");
  EXPECT_EQ(rows[2].filePath, "/x/c.txt");
  nameSortDes(rows);
  EXPECT_EQ(rows[0].filePath, "/x/c.txt");
  EXPECT_EQ(rows[2].filePath, "/y/a.txt");
}

// Equal names are ordered by the row number appended as text, so row 10 comes before row 2.
TEST(ResultSorts, EqualNamesFollowRowNumbersWrittenInDecimal) {
  std::vector<FileDataRecord> rows(12);
  for (size_t i = 0; i < rows.size(); ++i) rows[i].filePath = "/d" + std::to_string(i) + "/same.txt";
  NameSortAsc(rows);
  // Texts "same.txt|0", "same.txt|1", "same.txt|10", "same.txt|11", "same.txt|2", ...
  const char* expected[] = {"/d0/", "/d1/", "/d10/", "/d11/", "/d2/", "/d3/"};
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_TRUE(rows[i].filePath.starts_with(expected[i])) << i;
}

}  // namespace
}  // namespace morvane
