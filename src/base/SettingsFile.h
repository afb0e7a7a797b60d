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
  // other line. Returns false when the file cannot be written; the old file is then intact.
  bool write(const std::string& section, const std::string& key, const std::string& value);

  // The house rule: every key lives in a section of its own name.
  std::optional<std::string> get(const std::string& key) const { return read(key, key); }
  bool set(const std::string& key, const std::string& value) { return write(key, key, value); }

private:
  std::string path_;
  // Serialises this process's read-modify-write cycles so that concurrent writers never lose
  // each other's keys.
  mutable std::mutex mutex_;
};

}  // namespace morvane
