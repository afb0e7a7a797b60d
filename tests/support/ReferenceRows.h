#pragma once

#include "base/FileDataRecord.h"
#include "catalogue/CatalogueTables.h"
#include "index/WordIndex.h"
#include "search/FilterState.h"

#include <random>
#include <string>
#include <vector>

namespace morvane::test {

// The name searches as they built their rows before rows became references: a path string per
// hit, each folder's path built once per scan, folder rows dropped by the "$" rule on the path
// text. Kept so that lazy rows can be compared with the rows of the program as it was.
std::vector<FileDataRecord> builtNameRows(const CatalogueTables& t, const std::string& trimmedQuery,
                                          const FilterState& filters);

// The content search as it built its rows before they became references: a path and a word
// column string per row, ", word" appended per posting, the multi-word candidates per file in
// creation order with their words. `firstRows`, when given, gets the rows as they were when the
// 50th was appended (the first rows the window shows). Takes the index's read lock.
std::vector<FileDataRecord> builtContentRows(const WordIndex& index, const std::string& rawQuery, bool filter,
                                             const FilterState& filters,
                                             std::vector<FileDataRecord>* firstRows = nullptr);

// A random catalogue of one to three drives: names from a small list that mixes case, accents,
// "$", "|" and digits, empty and broken folder slots, loops, dates that do not convert.
CatalogueTables randomCatalogue(std::mt19937& rng, int drives, int files);
const std::vector<std::string>& randomCatalogueNames();

}  // namespace morvane::test
