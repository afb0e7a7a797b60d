/*
 * Reads and writes single values of an INI-style settings file. Every call rereads the whole file.
 * Reads scan the lines for the first matching key inside a matching section. Writes edit the line
 * list and replace the file atomically. A per-object mutex orders calls within the process, and
 * during a write a lock on the containing folder orders writers that take the same lock. A file
 * that cannot be read gives no values and refuses writes, with the reason kept in lastError_.
 */
#include "base/SettingsFile.h"

#include "base/FileIO.h"
#include "base/Text.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace morvane {
namespace {

bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// "[name]" -> name; anything else -> nullopt.
std::optional<std::string_view> sectionName(std::string_view line) {
  line = trimmed(line);
  // Text after "]" is ignored, so "[Main] x" names Main; "[]" gives an empty name.
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  auto close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return trimmed(line.substr(1, close - 1));
}

struct KeyValue {
  std::string_view key;
  std::string_view value;
};

std::optional<KeyValue> keyValue(std::string_view line) {
  auto eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  auto key = trimmed(line.substr(0, eq));
  // A key starting with ";" marks a comment line, which is skipped.
  if (key.empty() || key.front() == ';') return std::nullopt;
  return KeyValue{key, trimmed(line.substr(eq + 1))};
}

// The lines of the file; a missing file has none. nullopt (with the reason) when it exists
// and cannot be read.
std::optional<std::vector<std::string>> readLines(const std::string& path, std::string* error = nullptr) {
  std::string text;
  const FileRead r = readFileContent(path, text);
  if (r.failed()) {
    if (error) *error = r.error;
    return std::nullopt;
  }
  // A missing file leaves text empty, so it yields no lines rather than an error.
  return splitLines(text);
}

// Holds an exclusive lock on the file's folder for one read-modify-write, so that another
// process writing the same file (the window and a command-line daemon) cannot drop our key.
class FolderLock {
public:
  explicit FolderLock(const std::string& filePath) {
    auto slash = filePath.rfind('/');
    // The folder keeps its trailing slash; a bare file name locks the current folder.
    std::string folder = slash == std::string::npos ? "." : filePath.substr(0, slash + 1);
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

private:
  int fd_ = -1;
};

}  // namespace

SettingsFile::SettingsFile(std::string path) : path_(std::move(path)) {}

std::optional<std::string> SettingsFile::read(const std::string& section,
                                              const std::string& key) const {
  auto value = readKeepingEmpty(section, key);
  if (value && value->empty()) return std::nullopt;
  return value;
}

std::optional<std::string> SettingsFile::readKeepingEmpty(const std::string& section,
                                                          const std::string& key) const {
  std::lock_guard lock(mutex_);
  bool inSection = false;
  // An unreadable file is treated as having no lines, so every key reads as absent.
  for (const auto& line : readLines(path_).value_or(std::vector<std::string>{})) {
    // Each header switches matching on or off, so a read finds the key in any section of the
    // matching name.
    if (auto name = sectionName(line)) {
      inSection = equalsNoCase(*name, section);
      continue;
    }
    if (!inSection) continue;
    if (auto kv = keyValue(line); kv && equalsNoCase(kv->key, key)) return std::string(kv->value);
  }
  return std::nullopt;
}

bool SettingsFile::write(const std::string& section, const std::string& key,
                         const std::string& value) {
  // A value cannot hold a line break: it would end the line and start a new key.
  std::string clean = value;
  std::replace_if(clean.begin(), clean.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');

  std::lock_guard lock(mutex_);
  // Taken after the mutex and held across the read and the rename, so another writer taking the
  // same lock cannot write in between.
  FolderLock folderLock(path_);
  std::string error;
  auto read = readLines(path_, &error);
  if (!read) {
    lastError_ = error;
    return false;
  }
  auto& lines = *read;
  const std::string newLine = key + "=" + clean;

  bool inSection = false;
  // Example: with lines "[A]", "x=1", "", "[B]" and a new key for A, sectionEnd becomes 2, so the
  // key goes after "x=1" and before the blank line.
  std::optional<size_t> sectionEnd;  // index after the last line of the matching section
  for (size_t i = 0; i < lines.size(); ++i) {
    if (auto name = sectionName(lines[i])) {
      // Only the first section of the matching name is searched on write.
      if (inSection) break;
      inSection = equalsNoCase(*name, section);
      if (inSection) sectionEnd = i + 1;
      continue;
    }
    if (!inSection) continue;
    if (auto kv = keyValue(lines[i]); kv && equalsNoCase(kv->key, key)) {
      lines[i] = newLine;
      return writeFileAtomically(path_, joinLinesCrLf(lines), &lastError_);
    }
    if (!trimmed(lines[i]).empty()) sectionEnd = i + 1;
  }
  if (sectionEnd) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*sectionEnd), newLine);
  } else {
    // With no matching section, the section and key are appended at the end of the file.
    lines.push_back("[" + section + "]");
    lines.push_back(newLine);
  }
  return writeFileAtomically(path_, joinLinesCrLf(lines), &lastError_);
}

std::optional<std::string> SettingsFile::unreadable() const {
  std::lock_guard lock(mutex_);
  std::string error;
  if (readLines(path_, &error)) return std::nullopt;
  return error;
}

std::string SettingsFile::lastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

}  // namespace morvane
