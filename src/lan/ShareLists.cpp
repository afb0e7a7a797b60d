/*
 * Keeps the two share lists in memory behind one mutex and stores them in two forms. The content
 * list is one quoted, "|"-delimited settings value; the name list is a file of CR LF lines in the
 * share-setting folder. load reads both and swaps them in under the lock. The getters return
 * copies, so callers never hold the lock, and each save replaces the list in memory before writing
 * it. The share tests take such a copy and hand it to isPathShared.
 */
#include "lan/ShareLists.h"

#include "base/DataFolders.h"
#include "base/FileIO.h"
#include "base/SettingsFile.h"
#include "base/Text.h"
#include "lan/ShareTest.h"

namespace morvane::lan {
namespace {

constexpr const char* kShareFolderListKey = "shareFolderList";
constexpr const char* kNameListFile = "ShareFileByName.dat";

// Every byte up to and including the space counts, so tab, CR and LF separate too; bytes of 0x80
// and above, as in UTF-8 text, do not.
bool isBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::string joinDelimitedText(const std::vector<std::string>& entries) {
  std::string out;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i) out += '|';
    const std::string& e = entries[i];
    // An empty entry is quoted so it is written as "" and does not vanish between two delimiters.
    bool quote = e.empty();
    for (char c : e)
      if (isBlankOrControl(c) || c == '"' || c == '|') quote = true;
    if (!quote) {
      out += e;
      continue;
    }
    out += '"';
    for (char c : e) {
      // Inner quotes are doubled: a"b is written "a""b", which splitDelimitedText reads back as
      // a"b.
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

std::vector<std::string> splitDelimitedText(std::string_view text) {
  std::vector<std::string> out;
  size_t p = 0;
  auto skipBlanks = [&] {
    while (p < text.size() && isBlankOrControl(text[p])) ++p;
  };
  skipBlanks();
  while (p < text.size()) {
    std::string entry;
    if (text[p] == '"') {
      ++p;
      while (p < text.size()) {
        if (text[p] == '"') {
          // Inside quotes, a doubled quote is one literal quote and a single one closes the entry;
          // text right after the closing quote starts a new entry, so "ab"cd gives ab and cd.
          if (p + 1 < text.size() && text[p + 1] == '"') {
            entry += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        entry += text[p++];
      }
    } else {
      size_t start = p;
      while (p < text.size() && !isBlankOrControl(text[p]) && text[p] != '|') ++p;
      entry.assign(text.substr(start, p - start));
    }
    out.push_back(std::move(entry));
    skipBlanks();
    if (p < text.size() && text[p] == '|') {
      // Only a "|" that is the very last byte adds the empty entry; in "a| " the blank after it is
      // skipped and the list ends with a alone.
      if (p + 1 == text.size()) out.emplace_back();
      ++p;
      skipBlanks();
    }
  }
  return out;
}

ShareLists::ShareLists(SettingsFile& settings, const DataFolders& folders)
    : settings_(settings), folders_(folders) {}

std::string ShareLists::nameListPath() const {
  return folders_.getShareSettingPath() + kNameListFile;
}

void ShareLists::load() {
  std::vector<std::string> text;
  if (auto value = settings_.get(kShareFolderListKey)) text = splitDelimitedText(*value);
  std::vector<std::string> name;
  std::string content;
  // Empty lines are dropped, so they never become a shared path.
  if (readWholeFile(nameListPath(), content))
    for (auto& line : splitLines(content))
      if (!line.empty()) name.push_back(std::move(line));
  // Both lists are read before the lock is taken, so file reads never hold up the getters, and the
  // two are swapped in together.
  std::lock_guard lock(mutex_);
  text_ = std::move(text);
  name_ = std::move(name);
}

std::vector<std::string> ShareLists::ShareTextFolders() const {
  std::lock_guard lock(mutex_);
  return text_;
}

std::vector<std::string> ShareLists::ShareNameFolders() const {
  std::lock_guard lock(mutex_);
  return name_;
}

bool ShareLists::saveShareSetting(const std::vector<std::string>& textFolders) {
  {
    std::lock_guard lock(mutex_);
    text_ = textFolders;
  }
  return settings_.set(kShareFolderListKey, joinDelimitedText(textFolders));
}

bool ShareLists::saveShareNameFolders(const std::vector<std::string>& nameFolders) {
  {
    std::lock_guard lock(mutex_);
    name_ = nameFolders;
  }
  return writeFileAtomically(nameListPath(), joinLinesCrLf(nameFolders));
}

bool ShareLists::sharesByName() const {
  std::lock_guard lock(mutex_);
  return !name_.empty();
}

bool ShareLists::sharesByContent() const {
  std::lock_guard lock(mutex_);
  return !text_.empty();
}

// Each of the two calls takes the lock on its own.
bool ShareLists::sharesAnything() const { return sharesByName() || sharesByContent(); }

bool ShareLists::contentShared(const std::string& path) const {
  // The copy of the list is taken under the lock and then tested outside it, so the file system is
  // asked without holding the mutex.
  return isPathShared(path, ShareTextFolders());
}

bool ShareLists::nameShared(const std::string& path) const {
  return isPathShared(path, ShareNameFolders());
}

bool ShareLists::anyShared(const std::string& path) const {
  return contentShared(path) || nameShared(path);
}

}  // namespace morvane::lan
