#include "directsearch/ScanFileReader.h"

#include "directsearch/LineMatcher.h"
#include "extract/ContentExtractor.h"
#include "extract/readers/TextEncoding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace morvane {
namespace {

FileScanResult foundLine(std::string_view line, const struct stat* st) {
  FileScanResult r;
  r.found = true;
  // A plain file's bytes are not checked when read; the row shows well-formed text.
  r.line = sanitizeUtf8(line);
  if (st) {
    r.size = static_cast<int64_t>(st->st_size);
    r.modified = st->st_mtime;
    r.dated = true;
  }
  return r;
}

}  // namespace

ScanFileReader::ScanFileReader(ContentExtractor& extractor, const LineMatcher& matcher)
    : extractor_(extractor), matcher_(matcher) {}

ScanFileReader::~ScanFileReader() = default;

FileScanResult ScanFileReader::scan(const std::string& path) {
  return readsRawBytes(path) ? scanRawBytes(path) : scanDocument(path);
}

FileScanResult ScanFileReader::scanRawBytes(const std::string& path) {
  // O_NONBLOCK: a FIFO put in the file's place after the walk saw it must not hang the scan.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return {};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size >= kPlainReadLimit) {
    ::close(fd);
    return {};
  }
  const auto size = static_cast<size_t>(st.st_size);
  if (size > capacity_) {
    // Grown, never zero-filled: the read overwrites what is used.
    capacity_ = std::max(size, std::min<size_t>(capacity_ * 2, static_cast<size_t>(kPlainReadLimit)));
    buffer_.reset(new char[capacity_]);
  }
  // As ReadFileContent: no further than the size the file had when opened.
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, buffer_.get() + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  const auto line = matcher_.firstMatchingLine(std::string_view(buffer_.get(), done));
  return line ? foundLine(*line, &st) : FileScanResult{};
}

FileScanResult ScanFileReader::scanDocument(const std::string& path) {
  const std::string text = extractor_.ReadFileContent(path);
  const auto line = matcher_.firstMatchingLine(text);
  if (!line) return {};
  struct stat st {};
  return foundLine(*line, ::stat(path.c_str(), &st) == 0 ? &st : nullptr);
}

}  // namespace morvane
