#pragma once

#include "base/FileDataRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// The rows of one content search, held compactly so that a query that hits most files costs no
// string per row: the paths in one buffer (copied from the index, so that the rows outlive the
// index lock and later changes), size and date per row, each matched index word once, and per
// row a chain of its words. A row's word column is made when it is read: the lead, then its
// words in the order they were met, joined by ", ".
//
// Built by one search on one thread; once its result set is published it is only read, from any
// thread.
class ContentRows {
public:
  // ---- building ----
  // Room for up to `rows` rows and `postings` words of rows in all, so that building copies
  // nothing (only the memory used is touched).
  void reserve(size_t rows, size_t postings);
  // The text every word column begins with (a multi-word query's leading words); empty for a
  // single word.
  void setLead(std::string lead) { lead_ = std::move(lead); }
  // A matched index word; returns its number.
  uint32_t addWord(std::string_view word);
  // A row for a file, with `word` (a number from addWord) as its first word and no path yet;
  // returns its number.
  uint32_t addRow(int64_t size, DosDateTime date, uint32_t word);
  // Copies the path of `row` (once, before the row is read).
  void setPath(uint32_t row, std::string_view path) { paths_[row] = copyPath(path); }
  // Appends `word` to the word column of `row`.
  void addWordToRow(uint32_t row, uint32_t word) {
    postings_.push_back({word, lastPosting_[row]});
    lastPosting_[row] = static_cast<uint32_t>(postings_.size() - 1);
  }

  // ---- reading ----
  size_t size() const { return sizes_.size(); }
  std::string_view path(uint32_t row) const { return paths_[row]; }
  int64_t fileSize(uint32_t row) const { return sizes_[row]; }
  DosDateTime date(uint32_t row) const { return dates_[row]; }
  std::string words(uint32_t row) const;
  FileDataRecord row(uint32_t row) const {
    return {std::string(path(row)), words(row), fileSize(row), date(row), kContentRow};
  }

private:
  static constexpr uint32_t kNoPosting = UINT32_MAX;
  // One word of a row: the word's number and the row's previous posting. Rows gain words in
  // any order, so a row's words are chained backwards rather than kept together.
  struct Posting {
    uint32_t word;
    uint32_t previous;
  };
  std::string_view word(uint32_t w) const {
    return std::string_view(wordText_).substr(wordStarts_[w], wordStarts_[w + 1] - wordStarts_[w]);
  }

  std::string_view copyPath(std::string_view path);

  std::string lead_;
  // The paths' bytes, in blocks that never move once made, and each row's path in them.
  std::vector<std::unique_ptr<char[]>> pathBlocks_;
  size_t pathBlockFree_ = 0;
  char* pathBlockEnd_ = nullptr;
  std::vector<std::string_view> paths_;
  std::vector<int64_t> sizes_;
  std::vector<DosDateTime> dates_;
  std::string wordText_;
  std::vector<size_t> wordStarts_{0};
  std::vector<Posting> postings_;
  std::vector<uint32_t> lastPosting_;  // per row
};

}  // namespace morvane
