/*
 * Makes file names for transfers and handles the "[SendFile]" header line. plainFileName turns a
 * peer's path into a local name, and numberedName adds a counter to a name that is already taken.
 * The header is built with setNode and parsed with getNode. Long names are capped at 255 bytes by
 * keeping their end, so the extension survives.
 */
#include "lan/TransferNames.h"

#include "base/Text.h"
#include "lan/LanMessage.h"

namespace morvane::lan {
namespace {

constexpr size_t kMaxNameBytes = 255;

// The last `limit` bytes of `name` or fewer, cut at a UTF-8 character boundary.
std::string keepEnd(const std::string& name, size_t limit) {
  if (name.size() <= limit) return name;
  size_t from = name.size() - limit;
  while (from < name.size() && (static_cast<unsigned char>(name[from]) & 0xC0) == 0x80) ++from;
  return name.substr(from);
}

}  // namespace

std::string plainFileName(std::string_view remotePath) {
  // Both "/" and "\" end a folder name, so C:\x\a.txt and /x/a.txt both give a.txt.
  size_t slash = remotePath.find_last_of("/\\");
  std::string_view last = slash == std::string_view::npos ? remotePath : remotePath.substr(slash + 1);
  std::string name;
  for (size_t i = 0; i < last.size(); ++i) {
    auto c = static_cast<unsigned char>(last[i]);
    // C0 controls and DEL are dropped one byte at a time.
    if (c < 0x20 || c == 0x7F) continue;
    // The C1 controls, U+0080 to U+009F, which some terminals obey like ESC.
    if (c == 0xC2 && i + 1 < last.size() && static_cast<unsigned char>(last[i + 1]) < 0xA0) {
      ++i;
      continue;
    }
    name += static_cast<char>(c);
  }
  name = keepEnd(name, kMaxNameBytes);
  // Cleaning can leave an empty name, or a dot name that would mean a folder; these become "file".
  if (name.empty() || name == "." || name == "..") return "file";
  return name;
}

std::string numberedName(const std::string& name, int n) {
  if (n <= 1) return name;
  size_t dot = name.rfind('.');
  // A leading dot (".profile") starts the name, not an extension.
  if (dot == std::string::npos || dot == 0) dot = name.size();
  // Example: "report.txt" with n 2 gives "report (2).txt", and ".profile" gives ".profile (2)".
  std::string numbered = name.substr(0, dot) + " (" + std::to_string(n) + ")" + name.substr(dot);
  return numbered.size() > kMaxNameBytes ? keepEnd(numbered, kMaxNameBytes) : numbered;
}

std::string buildSendFileHeader(std::string_view fileName, uint64_t fileSize) {
  std::string header = setNode("[SendFile]", "FileName", fileName);
  header = setNode(std::move(header), "FileSize", std::to_string(fileSize));
  return header + "\r\n";
}

std::optional<SendFileHeader> parseSendFileHeader(std::string_view line) {
  // FileName is not checked here; only a decimal FileSize makes the line valid.
  if (line.find("[SendFile]") == std::string_view::npos) return std::nullopt;
  auto size = parseDecimal<uint64_t>(getNode(line, "FileSize"));
  if (!size) return std::nullopt;
  return SendFileHeader{getNode(line, "FileName"), *size};
}

}  // namespace morvane::lan
