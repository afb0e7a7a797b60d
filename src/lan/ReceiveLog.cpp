/*
 * Writes and reads the receive log, one text line per received file. formatLine joins the fields
 * with "|" after turning CR, LF and "|" inside them into spaces, and then writes every space as
 * the "#@" marker; parseLine puts the spaces back and splits the line. append() and clear() act on
 * the file with POSIX calls, and load() reads the whole file and parses it line by line.
 */
#include "lan/ReceiveLog.h"

#include "base/DataFolders.h"
#include "base/Text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace morvane::lan {
namespace {

constexpr std::string_view kBlank = "#@";

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  size_t at = 0;
  // replaceAll("a b c", " ", "#@") gives "a#@b#@c"; each search continues past the match just
  // replaced.
  for (size_t hit; (hit = text.find(from, at)) != std::string_view::npos; at = hit + from.size()) {
    out.append(text.substr(at, hit - at));
    out.append(to);
  }
  out.append(text.substr(at));
  return out;
}

// A field must not end its line or split into two fields.
std::string field(const std::string& value) {
  std::string out;
  // These become spaces, which formatLine then writes as "#@".
  for (char c : value) out += (c == '\r' || c == '\n' || c == '|') ? ' ' : c;
  return out;
}

}  // namespace

std::string ReceiveLog::formatLine(const ReceiveLogLine& line) {
  std::string text = field(line.filename) + "|" + field(line.size) + "|" + field(line.ownerName) +
                     "|" + field(line.GetTime) + "|" + field(line.savePath);
  // Replacing after joining is safe because the "|" separators hold no spaces.
  return replaceAll(text, " ", kBlank);
}

ReceiveLogLine ReceiveLog::parseLine(std::string_view text) {
  // The marker is restored before splitting: "big#@file|10|..." gives "big file" as the filename.
  auto parts = splitList(replaceAll(text, kBlank, " "), '|');
  // A line with fewer fields gets empty strings for the rest; extra fields are dropped.
  parts.resize(5);
  return {parts[0], parts[1], parts[2], parts[3], parts[4]};
}

bool ReceiveLog::append(const ReceiveLogLine& line, std::string* error) const {
  // The folder is made first so that O_CREAT can create the log on the first run.
  makeFolders(folder_);
  std::string text = formatLine(line) + "\r\n";
  int fd = ::open(path().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  // A short write counts as a failure.
  bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (!ok && error) *error = errnoText("cannot write " + path());
  // A failed close also makes the append fail.
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  return ok;
}

FileRead ReceiveLog::load(std::vector<ReceiveLogLine>& lines, size_t limit) const {
  // Cleared first, so a failed read leaves no stale lines.
  lines.clear();
  std::string text;
  FileRead read = readFileContent(path(), text);
  if (!read.read()) return read;
  forEachLine(text, [&](std::string_view line) {
    // Empty lines are skipped and do not count toward `limit`.
    if (lines.size() < limit && !line.empty()) lines.push_back(parseLine(line));
  });
  return read;
}

bool ReceiveLog::clear(std::string* error) const {
  // A log that is already gone counts as cleared.
  if (::unlink(path().c_str()) == 0 || errno == ENOENT) return true;
  if (error) *error = errnoText("cannot delete " + path());
  return false;
}

}  // namespace morvane::lan
