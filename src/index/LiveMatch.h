#pragma once

#include "base/FileDataRecord.h"
#include "index/WordBucket.h"

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace morvane {

class WordIndex;

// The search-box words matched against each file a build enters, so that a content search
// lists files while the index that would answer it is still being built. Every search word
// must be among the file's words, the last one as a prefix (it may still be being typed).
class LiveMatch {
public:
  using Words = std::shared_ptr<const std::vector<std::string>>;

  // The search box changed: its words are matched from the next file on, while content search
  // is on and the box holds more than blanks. Safe from any thread.
  void UserInputChange(const std::string& text, bool contentSearchOn);
  // The words to match now; null while nothing is matched. A build takes them once per file,
  // so that typing cannot change a file's match half way.
  Words words() const;

  // The Word column for a file whose distinct words are `fileWords`, taken in their order: a
  // word equal to a search word before the last is followed by four blanks, a word beginning
  // with the last search word by "," (the final "," dropped). Nullopt unless every search word
  // is matched.
  static std::optional<std::string> matchedWords(const std::vector<std::string>& search,
                                                 std::span<const std::string> fileWords);
  // The row reported for file n of `index` when its words match `search` (null: no row).
  // Takes the index's read lock.
  static std::optional<FileDataRecord> row(const Words& search, std::span<const std::string> fileWords,
                                           const WordIndex& index, FileNumber n);

private:
  mutable std::mutex mutex_;
  Words IndexSearchWords_;
};

}  // namespace morvane
