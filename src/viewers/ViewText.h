#pragma once

#include <string>

namespace morvane {

class ContentExtractor;

// The largest plain text the viewers load.
inline constexpr size_t kViewReadLimit = size_t{256} << 20;

// The text of a file as the viewers show it: ReadFileContent, except that a plain text file too
// big for the index (10,000,000 bytes or more, which ReadFileContent leaves out) is still read
// whole up to kViewReadLimit: the user asked to see that file. A big file with a NUL byte in its
// first 64 KiB is taken for a binary document whose reader failed and stays empty. "" when the
// file cannot be read.
std::string readViewText(ContentExtractor& extractor, const std::string& path);

// The file types a file-name result opens in the full-text viewer (built at start-up).
inline constexpr const char* kFullTextTypes = ".txt|.doc|.docx|.xls|.pdf|.ppt|.html|.eml|.pas|.java|.rtf";
// True when the lower-cased extension of `path` is one of kFullTextTypes.
bool hasFullTextView(const std::string& path);

// True for the workbooks whose text comes as sheet markup (the grid): ".XLS", ".XLSX", ".ODS",
// upper-cased extension exactly.
bool isExcelPath(const std::string& path);

}  // namespace morvane
