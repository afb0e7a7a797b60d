#include "extract/ContentExtractor.h"

#include "base/DebugLog.h"
#include "base/FileIO.h"
#include "extract/ExtractorProtocol.h"
#include "extract/readers/ExcelReader.h"
#include "extract/readers/RtfReader.h"
#include "extract/readers/TextEncoding.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace morvane {

namespace proto = extractor_protocol;

namespace {

// The types with a reader of their own in readByType; every other file is read as raw bytes.
constexpr std::array<std::string_view, 13> kReaderTypes = {".DOC", ".DOCX", ".PDF", ".XLS", ".EML",
                                                           ".PPT", ".RTF", ".ODT", ".ODP", ".ODS",
                                                           ".XLSX", ".PPTX", ".EPUB"};
// RTF is read in this process, streamed: beyond this size it is not a document worth the time.
constexpr off_t kRtfReadLimit = off_t{256} << 20;

// At most `limit` bytes; false when the file cannot be read or is larger.
bool readBounded(const std::string& path, off_t limit, std::string& out) {
  out.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && st.st_size < limit;
  if (ok) {
    // The size is known, but the file may change under us: read no further than it said.
    out.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < out.size()) {
      ssize_t n = ::read(fd, out.data() + done, out.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    out.resize(done);
  }
  ::close(fd);
  return ok;
}

void eraseAll(std::string& s, char c) { s.erase(std::remove(s.begin(), s.end(), c), s.end()); }

}  // namespace

std::string upperExtension(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot);
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return ext;
}

std::string readPlainFile(const std::string& path) {
  std::string bytes;
  if (!readBounded(path, static_cast<off_t>(kPlainReadLimit), bytes)) return {};
  return bytes;
}

bool readsRawBytes(const std::string& path) {
  const std::string ext = upperExtension(path);
  return std::find(kReaderTypes.begin(), kReaderTypes.end(), ext) == kReaderTypes.end();
}

std::string defaultExtractorProgram() {
  const char* chosen = std::getenv("MORVANE_EXTRACT");
  return chosen && *chosen ? std::string(chosen) : besideExecutable("morvane-extract");
}

ContentExtractor::ContentExtractor(std::string programFolder, DebugLog& log,
                                   ExtractorLimits limits)
    : programFolder_(std::move(programFolder)),
      log_(log),
      limits_(limits),
      program_(defaultExtractorProgram()) {
  if (limits_.processes == 0) limits_.processes = 1;
}

ContentExtractor::~ContentExtractor() = default;

void ContentExtractor::setExtractorProgram(std::string path) {
  std::lock_guard lock(poolMutex_);
  program_ = std::move(path);
  // Idle children are dropped so that the next request starts the new program.
  std::erase_if(slots_, [](const std::unique_ptr<Slot>& s) { return !s->busy; });
}

std::string ContentExtractor::extractorProgram() const {
  std::lock_guard lock(poolMutex_);
  return program_;
}

std::vector<pid_t> ContentExtractor::extractorPids() const {
  std::lock_guard lock(poolMutex_);
  std::vector<pid_t> pids;
  for (const auto& slot : slots_)
    if (slot->process->pid() > 0) pids.push_back(slot->process->pid());
  return pids;
}

std::optional<std::string> ContentExtractor::callExtractor(char kind,
                                                           const std::string& payload,
                                                           const std::string& file) {
  Slot* slot = nullptr;
  {
    std::unique_lock lock(poolMutex_);
    for (;;) {
      for (auto& s : slots_)
        if (!s->busy) {
          slot = s.get();
          break;
        }
      if (!slot && slots_.size() < limits_.processes) {
        auto made = std::make_unique<Slot>();
        made->program = program_;
        made->process = std::make_unique<ExtractorProcess>(program_, limits_);
        slot = made.get();
        slots_.push_back(std::move(made));
      }
      if (slot) break;
      poolFree_.wait(lock);
    }
    slot->busy = true;
  }

  std::string reply, detail;
  auto outcome = slot->process->request(kind, payload, reply, detail);

  {
    std::lock_guard lock(poolMutex_);
    slot->busy = false;
    if (slot->program != program_)
      std::erase_if(slots_, [slot](const std::unique_ptr<Slot>& s) { return s.get() == slot; });
  }
  poolFree_.notify_one();

  using Outcome = ExtractorProcess::Outcome;
  if (outcome == Outcome::Crashed || outcome == Outcome::TimedOut ||
      outcome == Outcome::Unavailable)
    log_.write("ReadFileContent: " + file + ": " + detail);
  if (outcome != Outcome::Ok) return std::nullopt;
  return sanitizeUtf8(reply);
}

std::string ContentExtractor::ReadPdfContent(const std::string& path) {
  if (!isRegularFile(path)) return {};
  // "p1.dat" is never deleted, only rewritten, so its lock serialises every conversion that
  // uses this program folder: threads here, other engines, other Morvane processes.
  std::string p1 = programFolder_ + "p1.dat";
  int fd = ::open(p1.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    log_.write("ReadFileContent: cannot write " + p1);
    return {};
  }
  std::string text;
  if (::flock(fd, LOCK_EX) == 0) {
    bool written = ::ftruncate(fd, 0) == 0 &&
                   ::pwrite(fd, path.data(), path.size(), 0) == static_cast<ssize_t>(path.size());
    // The converter removes "p2.dat" before it starts and renames the new text into place, so
    // after a successful reply "p2.dat" is this file's text; after any failure it is not read.
    const std::string p2 = programFolder_ + "p2.dat";
    if (written && callExtractor(proto::kConvertPdf, programFolder_, path)) {
      std::string bytes;
      if (readBounded(p2, static_cast<off_t>(limits_.maxText) + 1, bytes)) text = sanitizeUtf8(bytes);
    }
    // A document's text is not left lying in the program folder once it is read (nor after a
    // failure, when it may be an older one's). Still under the lock: no conversion runs now.
    ::unlink(p2.c_str());
  }
  ::close(fd);
  return text;
}

std::string ContentExtractor::ReadExcelContent(const std::string& path) {
  if (!isRegularFile(path)) return {};
  std::string ext = upperExtension(path);
  char kind = ext == ".XLSX" ? proto::kXlsx : ext == ".ODS" ? proto::kOds : proto::kExcel;
  return callExtractor(kind, path, path).value_or("");
}

std::string ContentExtractor::GetEmlText(const std::string& path, bool withLabels) {
  if (!isRegularFile(path)) return {};
  return callExtractor(withLabels ? proto::kEml : proto::kEmlBare, path, path).value_or("");
}

std::string ContentExtractor::readByType(const std::string& path) {
  // A type given a reader here goes into kReaderTypes too, or the folder scan reads it raw.
  if (readsRawBytes(path)) return readPlainFile(path);
  std::string ext = upperExtension(path);
  if (ext == ".DOC") return callExtractor(proto::kWordDoc, path, path).value_or("");
  if (ext == ".DOCX") {
    std::string text = callExtractor(proto::kWordX, path, path).value_or("");
    eraseAll(text, '?');
    return text;
  }
  if (ext == ".PDF") return ReadPdfContent(path);
  if (ext == ".XLS") return flattenSpreadsheetMarkup(ReadExcelContent(path));
  if (ext == ".EML") return GetEmlText(path, true);
  if (ext == ".PPT") return {};
  if (ext == ".RTF") {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) { ::close(*f); });
    // The size is known, but the file may change under us: read no further than it said.
    if (::fstat(fd, &st) != 0 || st.st_size >= kRtfReadLimit) return {};
    return rtfFileToText(fd, uint64_t(st.st_size), limits_.maxText);
  }
  if (ext == ".ODT" || ext == ".ODP") return callExtractor(proto::kOdfText, path, path).value_or("");
  if (ext == ".ODS" || ext == ".XLSX") return flattenSpreadsheetMarkup(ReadExcelContent(path));
  if (ext == ".PPTX") return callExtractor(proto::kPptx, path, path).value_or("");
  if (ext == ".EPUB") return callExtractor(proto::kEpub, path, path).value_or("");
  return {};
}

std::string ContentExtractor::ReadFileContent(const std::string& path) {
  if (!isRegularFile(path)) return {};
  try {
    return readByType(path);
  } catch (const std::exception& e) {
    log_.write("ReadFileContent: " + path + ": " + e.what());
  } catch (...) {
    log_.write("ReadFileContent: " + path + ": failed");
  }
  return {};
}

}  // namespace morvane
