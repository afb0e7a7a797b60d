/*
 * Keeps the search-box words under a mutex as a shared, immutable vector, so a build can take the
 * pointer once per file while a later change swaps in a new vector without touching the one in
 * use. matchedWords checks a file's distinct words against them, and row turns a match into a
 * content row with the file's path, size and date.
 */
#include "index/LiveMatch.h"

#include "base/Text.h"
#include "index/Tokenizer.h"
#include "index/WordIndex.h"

namespace morvane {

void LiveMatch::UserInputChange(const std::string& text, bool contentSearchOn) {
  const std::string_view t = trimmed(text);
  Words words;
  // Tokenising happens before the lock, so the lock covers only the pointer swap. Blank text, or
  // content search off, leaves the words null, and row then reports nothing.
  if (!t.empty() && contentSearchOn) words = std::make_shared<const std::vector<std::string>>(GetDistinctWords(t));
  std::lock_guard lock(mutex_);
  IndexSearchWords_ = std::move(words);
}

LiveMatch::Words LiveMatch::words() const {
  std::lock_guard lock(mutex_);
  return IndexSearchWords_;
}

std::optional<std::string> LiveMatch::matchedWords(const std::vector<std::string>& search,
                                                   std::span<const std::string> fileWords) {
  if (search.empty()) return std::nullopt;
  const size_t last = search.size() - 1;
  std::string out;
  size_t found = 0;
  bool prefixFound = false;  // many words may begin with the last one; it counts once
  for (const std::string& w : fileWords) {
    // Search words before the last must equal a file word exactly.
    for (size_t k = 0; k < last; ++k)
      if (w == search[k]) {
        out += w + "    ";
        ++found;
      }
    if (w.starts_with(search[last])) {
      out += w + ",";
      if (!prefixFound) ++found;
      prefixFound = true;
    }
  }
  // Example: search {"red","ca"} and file words {"cat","red","car"} build "cat,red    car,". Here
  // found is 2 (red once, the prefix once), so "cat,red    car" is returned.
  if (found != search.size()) return std::nullopt;
  if (out.back() == ',') out.pop_back();
  return out;
}

std::optional<FileDataRecord> LiveMatch::row(const Words& search, std::span<const std::string> fileWords,
                                             const WordIndex& index, FileNumber n) {
  if (!search) return std::nullopt;
  std::optional<std::string> words = matchedWords(*search, fileWords);
  if (!words) return std::nullopt;
  FileDataRecord row;
  {
    // The lock is held only while the path and info of n are copied; the word matching above needs
    // no lock.
    auto lock = index.readLock();
    row.filePath = std::string(index.filePath(n));
    const FileIndexInfoRecord info = index.fileInfo(n);
    row.Size1 = info.fileSize;
    row.FileDate1 = info.fileDate;
  }
  row.WordStr = std::move(*words);
  row.RecordType = kContentRow;
  return row;
}

}  // namespace morvane
