#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace morvane {

// "Setting.ini" with the behaviour of a Windows private-profile file: one value read or
// written at a time and every write on disk at once, so another process (or a crash) never
// sees a write half done. Section and key names are matched without regard to ASCII case.
//
// Trusts nothing in the file: lines that are neither a section nor a key=value pair are kept
// as they are on writes and ignored on reads; LF and CR LF line ends are both read.
//
// A file that exists but cannot be read (no permission, I/O error) is not an empty one: its
// keys read as absent, unreadable() says why, and every write is refused so that the next
// write cannot replace the user's settings by one key.
class SettingsFile {
public:
  explicit SettingsFile(std::string path);

  const std::string& path() const { return path_; }

  // The value of `key` in section `section`; an absent key or an empty value is nullopt.
  std::optional<std::string> read(const std::string& section, const std::string& key) const;
  // Like read, but a key written with an empty value is "" rather than nullopt: for settings
  // whose empty value means something of its own ("UpdateServer=": no update check).
  std::optional<std::string> readKeepingEmpty(const std::string& section, const std::string& key) const;
  // Replaces the value in place (or appends the key, or the section and key) and keeps every
  // other line. Returns false when the file cannot be read or written; the old file is then
  // intact and lastError() says why.
  bool write(const std::string& section, const std::string& key, const std::string& value);

  // The house rule: every key lives in a section of its own name.
  std::optional<std::string> get(const std::string& key) const { return read(key, key); }
  bool set(const std::string& key, const std::string& value) { return write(key, key, value); }

  // Why the file exists but cannot be read; nullopt when it was read or is missing.
  std::optional<std::string> unreadable() const;
  // Why the last refused write was refused.
  std::string lastError() const;

private:
  std::string path_;
  // Serialises this process's read-modify-write cycles so that concurrent writers never lose
  // each other's keys.
  mutable std::mutex mutex_;
  std::string lastError_;  // guarded by mutex_
};

}  // namespace morvane
