/*
 * Chooses what the viewers show for a file. readViewText takes the extractor's text and, only when
 * that is empty, reads a large plain file whole. hasFullTextView and isExcelPath sort paths by
 * extension alone.
 */
#include "viewers/ViewText.h"

#include "base/FileIO.h"
#include "base/Text.h"
#include "extract/ContentExtractor.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace morvane {
namespace {

// Reads at most the first 64 KiB. Reaching end of file early still judges the bytes that were
// read, while a file that cannot be opened or read gives false. Any NUL byte means the file is not
// text.
bool startsLikeText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(64 * 1024, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  return in.good() || in.eof() ? head.find('\0') == std::string::npos : false;
}

}  // namespace

std::string readViewText(ContentExtractor& extractor, const std::string& path) {
  std::string text = extractor.ReadFileContent(path);
  if (!text.empty()) return text;
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  // Plain files below the index's limit came back from ReadFileContent already.
  if (ec || size < static_cast<uintmax_t>(kPlainReadLimit) || size > kViewReadLimit || !startsLikeText(path))
    return text;
  if (!readWholeFile(path, text)) text.clear();
  return text;
}

bool hasFullTextView(const std::string& path) {
  static const std::vector<std::string> types = splitList(kFullTextTypes);
  const std::string ext = lowerAscii(upperExtension(path));
  return !ext.empty() && std::find(types.begin(), types.end(), ext) != types.end();
}

bool isExcelPath(const std::string& path) {
  const std::string ext = upperExtension(path);
  return ext == ".XLS" || ext == ".XLSX" || ext == ".ODS";
}

}  // namespace morvane
