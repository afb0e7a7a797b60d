/*
 * Builds a content search's rows into parallel arrays and appends path bytes and word text to
 * shared buffers; words() later walks a row's posting chain to make its word column.
 */
#include "search/ContentRows.h"

#include <algorithm>

namespace morvane {

uint32_t ContentRows::addWord(std::string_view word) {
  wordText_ += word;
  wordStarts_.push_back(wordText_.size());
  return static_cast<uint32_t>(wordStarts_.size() - 2);
}

std::string_view ContentRows::copyPath(std::string_view path) {
  constexpr size_t kPathBlock = size_t{1} << 20;
  // A path that does not fit in what is left starts a new block of at least 1 MiB. The old block's
  // remainder goes unused, and earlier views stay valid because blocks never move.
  if (path.size() > pathBlockFree_) {
    const size_t size = std::max(kPathBlock, path.size());
    pathBlocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    pathBlockEnd_ = pathBlocks_.back().get();
    pathBlockFree_ = size;
  }
  char* at = pathBlockEnd_;
  std::copy(path.begin(), path.end(), at);
  pathBlockEnd_ += path.size();
  pathBlockFree_ -= path.size();
  return {at, path.size()};
}

uint32_t ContentRows::addRow(int64_t size, DosDateTime date) {
  paths_.emplace_back();
  sizes_.push_back(size);
  dates_.push_back(date);
  lastPosting_.push_back(kNoPosting);
  return static_cast<uint32_t>(sizes_.size() - 1);
}

std::string ContentRows::words(uint32_t row) const {
  std::vector<uint32_t> chain;
  size_t length = lead_.size();
  for (uint32_t p = lastPosting_[row]; p != kNoPosting; p = posting(p).previous) {
    chain.push_back(posting(p).word);
    length += word(posting(p).word).size() + 2;
  }
  std::string out;
  out.reserve(length);
  out += lead_;
  // The chain runs newest first, so it is read in reverse: postings of "a" then "b" with lead "x "
  // give "x a, b".
  for (auto w = chain.rbegin(); w != chain.rend(); ++w) {
    if (w != chain.rbegin()) out += ", ";
    out += word(*w);
  }
  return out;
}

}  // namespace morvane
