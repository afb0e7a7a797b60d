#pragma once

#include "base/ExecutablePath.h"
#include "extract/ExtractorProcess.h"

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace morvane {

class DebugLog;

// The text of a file by its type: the only way the program reads a file's words.
//
// Word, Excel, PDF, e-mail, OpenDocument, Office Open XML and EPUB files are read by a pool of extractor child programs
// ("morvane-extract"), so that a hostile file costs only its own text: a crash, a hang or a
// limit is written to the debug log and the file yields "". Plain files and RTF are read in the
// calling thread. Every operation is safe from any thread; two callers never share one child,
// and PDF conversions through "p1.dat"/"p2.dat" are one at a time across processes ("p2.dat",
// the text, is removed once read).
class ContentExtractor {
public:
  // `programFolder` ends in "/" and holds "p1.dat"/"p2.dat".
  ContentExtractor(std::string programFolder, DebugLog& log, ExtractorLimits limits = {});
  ~ContentExtractor();
  ContentExtractor(const ContentExtractor&) = delete;
  ContentExtractor& operator=(const ContentExtractor&) = delete;

  // The child program; by default defaultExtractorProgram(). Tests point it at the build's
  // "morvane-extract". Idle children are replaced at once, busy ones after their current file.
  void setExtractorProgram(std::string path);
  std::string extractorProgram() const;

  // UTF-8 text of the file at `path`, chosen by its upper-cased extension (".DOC", ".DOCX",
  // ".PDF", ".XLS", ".EML", ".PPT", ".RTF", ".ODT", ".ODP", ".ODS", ".XLSX", ".PPTX", ".EPUB",
  // anything else read as raw bytes). "" for a missing file, a plain file of 10,000,000 bytes
  // or more, a .ppt, and any failure.
  std::string ReadFileContent(const std::string& path);

  // The readers behind it, for callers that need one type's own form.
  std::string ReadPdfContent(const std::string& path);
  // Spreadsheet markup of an .xls, or by its extension of an .xlsx or .ods workbook.
  std::string ReadExcelContent(const std::string& path);
  std::string GetEmlText(const std::string& path, bool withLabels);

  // Process ids of the running children (tests end them to see a restart).
  std::vector<pid_t> extractorPids() const;

private:
  struct Slot {
    std::unique_ptr<ExtractorProcess> process;
    std::string program;
    bool busy = false;
  };

  std::string readByType(const std::string& path);
  // Runs one request on a free child; nullopt (and a log line when the child failed rather
  // than the file) on any failure.
  std::optional<std::string> callExtractor(char kind, const std::string& payload, const std::string& file);

  std::string programFolder_;
  DebugLog& log_;
  ExtractorLimits limits_;

  mutable std::mutex poolMutex_;
  std::condition_variable poolFree_;
  std::string program_;
  std::vector<std::unique_ptr<Slot>> slots_;
};

// Upper-cased extension with its dot (".DOC"); "" when the file name has no dot.
std::string upperExtension(const std::string& path);

// Files of a type without a reader of its own are read as their raw bytes, when smaller than this.
inline constexpr int64_t kPlainReadLimit = 10'000'000;

// The raw bytes of a file below kPlainReadLimit bytes; "" otherwise or when it cannot be read.
std::string readPlainFile(const std::string& path);

// True when ReadFileContent gives the file's raw bytes (readPlainFile): its type has no reader
// of its own. Lets a caller with its own buffers read such files the same way.
bool readsRawBytes(const std::string& path);

// $MORVANE_EXTRACT when set, else "morvane-extract" beside the running executable.
std::string defaultExtractorProgram();

}  // namespace morvane
