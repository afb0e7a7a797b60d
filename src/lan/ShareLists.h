#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {
class SettingsFile;
class DataFolders;
}  // namespace morvane

namespace morvane::lan {

// The "|"-delimited list form of "shareFolderList": an entry holding a blank, a control
// character, a double quote or "|" is written in double quotes with inner quotes doubled.
std::string joinDelimitedText(const std::vector<std::string>& entries);
// Reads that form back. Trusts nothing: an unquoted blank ends an entry (so entries with
// blanks rely on their quotes), an unterminated quote runs to the end, and a trailing "|"
// gives a final empty entry.
std::vector<std::string> splitDelimitedText(std::string_view text);

// The two share lists: `ShareTextFolders` (content search, key "shareFolderList") and
// `ShareNameFolders` (name search, "ShareFileByName.dat" in the share-setting folder, one
// path per CR LF line). Safe from any thread.
class ShareLists {
public:
  ShareLists(SettingsFile& settings, const DataFolders& folders);

  // Reads both lists; a missing key or file is an empty list.
  void load();

  std::vector<std::string> ShareTextFolders() const;
  std::vector<std::string> ShareNameFolders() const;
  // Replace a list and store it; false when it could not be written (the list in memory is
  // replaced all the same, as the user chose it).
  bool saveShareSetting(const std::vector<std::string>& textFolders);
  bool saveShareNameFolders(const std::vector<std::string>& nameFolders);

  bool sharesAnything() const;
  bool sharesByName() const;
  bool sharesByContent() const;

  // The safe share tests (see ShareTest.h): content results against ShareTextFolders, name
  // results against ShareNameFolders, line views and fetches against either.
  bool contentShared(const std::string& path) const;
  bool nameShared(const std::string& path) const;
  bool anyShared(const std::string& path) const;

  std::string nameListPath() const;

private:
  SettingsFile& settings_;
  const DataFolders& folders_;
  mutable std::mutex mutex_;
  std::vector<std::string> text_;
  std::vector<std::string> name_;
};

}  // namespace morvane::lan
