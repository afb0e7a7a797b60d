#pragma once

#include "base/FileDataRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// The rows of one content search, held compactly so that a query that hits most files costs no
// string per row: the paths in large blocks (copied from the index, so that the rows outlive the
// index lock and later changes), size and date per row, each matched index word once, and per
// row a chain of its words. A row's word column is made when it is read: the lead, then its
// words in the order they were met, joined by ", ".
//
// Built by one search on one thread; once its result set is published it is only read, from any
// thread.
class ContentRows {
public:
  // ---- building ----
  // The text every word column begins with (a multi-word query's leading words); empty for a
  // single word.
  void setLead(std::string lead) { lead_ = std::move(lead); }
  // A matched index word; returns its number.
  uint32_t addWord(std::string_view word);
  // A word of a row: `word` is a number from addWord, `previous` the row's posting before it
  // (kNoPosting for its first word). Returns the posting's number.
  static constexpr uint32_t kNoPosting = UINT32_MAX;
  uint32_t addPosting(uint32_t word, uint32_t previous) {
    const uint32_t p = postingCount_++;
    if ((p & kPostingMask) == 0) {
      postingBlocks_.push_back(std::make_unique_for_overwrite<Posting[]>(kPostingMask + 1));
      postingBlock_ = postingBlocks_.back().get();
    }
    postingBlock_[p & kPostingMask] = {word, previous};
    return p;
  }
  // A row for a file, with no path and no words yet; returns its number.
  uint32_t addRow(int64_t size, DosDateTime date);
  // The last posting of `row`: its word column is the chain that ends there. Set before the row
  // is read, like its path.
  void setLastPosting(uint32_t row, uint32_t posting) { lastPosting_[row] = posting; }
  // Copies the path of `row`.
  void setPath(uint32_t row, std::string_view path) { paths_[row] = copyPath(path); }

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
  // One word of a row: the word's number and the row's previous posting. Rows gain words in
  // any order, so a row's words are chained backwards rather than kept together.
  struct Posting {
    uint32_t word;
    uint32_t previous;
  };
  // Postings are kept in blocks, so that the millions a short prefix can give are never
  // copied to grow.
  static constexpr uint32_t kPostingMask = (1u << 15) - 1;
  const Posting& posting(uint32_t p) const { return postingBlocks_[p >> 15][p & kPostingMask]; }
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
  std::vector<std::unique_ptr<Posting[]>> postingBlocks_;
  Posting* postingBlock_ = nullptr;  // the last block
  uint32_t postingCount_ = 0;
  std::vector<uint32_t> lastPosting_;  // per row
};

}  // namespace morvane
