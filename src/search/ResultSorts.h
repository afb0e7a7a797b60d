#pragma once

#include "base/FileDataRecord.h"
#include "search/ResultSet.h"

#include <vector>

namespace morvane {

// The column sorts of the result list. Size and date sorts take Size1 / FileDate1 as unsigned
// numbers (so -1 sorts as the largest / latest) and leave rows with equal keys in the order a
// most-significant-bit-first radix exchange leaves them. Name sorts compare "name|row" texts
// with the user locale's case-insensitive collation, so equal names keep the order of their
// row numbers written in decimal (row 10 before row 2).
void SizeSortAsc(std::vector<FileDataRecord>& rows);
void SizeSortDes(std::vector<FileDataRecord>& rows);
void DateSortAsc(std::vector<FileDataRecord>& rows);
void DateSortDes(std::vector<FileDataRecord>& rows);
void NameSortAsc(std::vector<FileDataRecord>& rows);
void nameSortDes(std::vector<FileDataRecord>& rows);

// The same sorts over a result set, as the new order of its row numbers; rows are read through
// the set's accessor, name rows without building their paths.
enum class SortKey { kName, kDate, kSize };
std::vector<uint32_t> sortOrder(const ResultSet& set, SortKey key, bool ascending);

// The part of a path after its last "/".
std::string_view fileNamePart(std::string_view path);

}  // namespace morvane
