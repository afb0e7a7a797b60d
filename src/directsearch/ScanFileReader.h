#pragma once

#include <ctime>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace morvane {

class ContentExtractor;
class LineMatcher;

// One file as the folder scan sees it: found or not, and for a found file its first matching
// line, size and last-write time.
struct FileScanResult {
  bool found = false;
  std::string line;
  int64_t size = -1;      // -1 when the file could not be examined after it was read
  time_t modified = 0;
  bool dated = false;     // `modified` is known
};

// Reads a file as ReadFileContent does and looks for its first matching line. Files whose type
// the extractor reads as raw bytes are read here, in one read into a buffer this reader keeps
// from file to file; documents go through the extractor. One reader per thread.
class ScanFileReader {
public:
  ScanFileReader(ContentExtractor& extractor, const LineMatcher& matcher);
  ~ScanFileReader();
  ScanFileReader(const ScanFileReader&) = delete;
  ScanFileReader& operator=(const ScanFileReader&) = delete;

  // A file that cannot be read has no lines and is not found.
  FileScanResult scan(const std::string& path);

private:
  FileScanResult scanRawBytes(const std::string& path);
  FileScanResult scanDocument(const std::string& path);

  ContentExtractor& extractor_;
  const LineMatcher& matcher_;
  std::unique_ptr<char[]> buffer_;
  size_t capacity_ = 0;
};

}  // namespace morvane
