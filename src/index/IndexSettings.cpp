/*
 * Keeps the scope tree, the scope list derived from it, and the two type lists behind one mutex,
 * loading them from the scope file and the settings store and writing them back. Public readers
 * take copies under the lock, and every file and settings access happens while the lock is not
 * held. Whenever the tree is replaced, scopeList_ is derived from it again, so the list always
 * matches the tree.
 */
#include "index/IndexSettings.h"

#include "base/FileIO.h"
#include "base/SettingsFile.h"
#include "base/Text.h"

#include <algorithm>

namespace morvane {
namespace {

// A scope folder as the information panel lists it: quoted when it holds a blank, a comma or
// a double quote, inner quotes doubled.
std::string quoted(const std::string& folder) {
  // Example: "/data/My Docs/" is shown as "\"/data/My Docs/\"", and a folder a"b is shown as
  // "a""b" inside quotes.
  if (folder.find_first_of(" ,\"") == std::string::npos) return folder;
  std::string out = "\"";
  for (char c : folder) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

FileTypeInput parseFileTypeInput(const std::string& input, bool keepCase) {
  const std::string_view text = trimmed(input);
  if (text.empty()) return {};
  // The blank test runs on the trimmed text, so only inner blanks are refused, while the message
  // quotes the input as typed.
  if (text.find(' ') != std::string::npos)
    return {FileTypeInput::Outcome::Message, input + " is not the right file type."};
  std::string type;
  // The type runs from the first dot: "report.Tar.GZ" gives ".Tar.GZ", lowered to ".tar.gz" unless
  // keepCase is set; a lone "." trims to one character and is ignored.
  const size_t dot = input.find('.');
  if (dot != std::string::npos) {
    type = input.substr(dot);
    if (trimmed(type).size() < 2) return {};
  } else {
    type = "." + input;
  }
  return {FileTypeInput::Outcome::Add, keepCase ? type : lowerAscii(type)};
}

IndexSettings::IndexSettings(SettingsFile& settings, std::string indexPathFile)
    : settings_(settings), indexPathFile_(std::move(indexPathFile)) {}

std::string IndexSettings::unreadable() const {
  std::lock_guard lock(mutex_);
  return unreadable_;
}

void IndexSettings::loadSetting(const std::vector<std::string>& driveRoots) {
  std::string text;
  const FileRead scopeRead = readFileContent(indexPathFile_, text);
  // A scope file that is missing and one that fails to read both fall back to the default tree;
  // only a failure is recorded below as unreadable.
  IndexScopeTree tree = scopeRead.read() ? IndexScopeTree::parse(text) : IndexScopeTree::defaultTree(driveRoots);
  // The settings are read before the lock is taken, so no settings access happens under mutex_.
  auto types = settings_.get("fileTypeList");
  auto global = settings_.get("GlobalFileTypeList");
  const auto settingsError = settings_.unreadable();
  std::lock_guard lock(mutex_);
  // A scope file error is reported before any settings error.
  unreadable_ = scopeRead.failed() ? scopeRead.error : settingsError.value_or("");
  scopeFileUnreadable_ = scopeRead.failed();
  tree_ = std::move(tree);
  scopeList_ = tree_.scopeList();
  // Without a "fileTypeList" setting the index types default to ".doc".
  fileTypes_ = types ? splitList(*types) : std::vector<std::string>{".doc"};
  globalTypes_ = splitList(global ? *global : std::string(kDefaultFileTypeList));
  loaded_ = true;
}

bool IndexSettings::loaded() const {
  std::lock_guard lock(mutex_);
  return loaded_;
}

bool IndexSettings::saveSetting() {
  std::string types, text;
  bool scopeFileUnreadable;
  {
    std::lock_guard lock(mutex_);
    types = joinList(fileTypes_);
    text = tree_.toText();
    scopeFileUnreadable = scopeFileUnreadable_;
  }
  // "fileTypeList" is written first; when the scope file was unreadable, && skips writing it, so a
  // tree built from defaults never replaces the stored one.
  const bool typesOk = settings_.set("fileTypeList", types);
  return !scopeFileUnreadable && writeFileAtomically(indexPathFile_, text) && typesOk;
}

IndexScopeTree IndexSettings::tree() const {
  std::lock_guard lock(mutex_);
  return tree_;
}

void IndexSettings::setTree(IndexScopeTree tree) {
  std::lock_guard lock(mutex_);
  tree_ = std::move(tree);
  // The scope list is derived from the new tree at once, and loaded_ becomes true even if
  // loadSetting never ran.
  scopeList_ = tree_.scopeList();
  loaded_ = true;
}

void IndexSettings::setIndexFileTypes(const std::vector<std::string>& types) {
  std::lock_guard lock(mutex_);
  fileTypes_.clear();
  for (const auto& t : types)
    if (!t.empty()) fileTypes_.push_back(lowerAscii(t));
}

std::vector<std::string> IndexSettings::IndexScopeList() const {
  std::lock_guard lock(mutex_);
  return scopeList_;
}

std::vector<std::string> IndexSettings::IndexFileTypes() const {
  std::lock_guard lock(mutex_);
  return fileTypes_;
}

std::vector<std::string> IndexSettings::GlobalFileTypeList() const {
  std::lock_guard lock(mutex_);
  return globalTypes_;
}

IndexScope IndexSettings::scope() const {
  std::lock_guard lock(mutex_);
  return IndexScope(scopeList_, fileTypes_);
}

void IndexSettings::writeGlobalList() { settings_.set("GlobalFileTypeList", joinList(GlobalFileTypeList())); }
void IndexSettings::writeTypeList() { settings_.set("fileTypeList", joinList(IndexFileTypes())); }

bool IndexSettings::AddNewFileType(const std::string& fileType) {
  {
    std::lock_guard lock(mutex_);
    // The duplicate test ignores letter case, but the type is stored as given.
    const std::string folded = lowerAscii(fileType);
    if (std::any_of(globalTypes_.begin(), globalTypes_.end(),
                    [&](const std::string& t) { return lowerAscii(t) == folded; }))
      return false;
    globalTypes_.push_back(fileType);
  }
  writeGlobalList();
  return true;
}

void IndexSettings::DeleteFileType(const std::string& fileType) {
  bool wasGlobal = false;
  {
    std::lock_guard lock(mutex_);
    // Only an exact match is removed from GlobalFileTypeList, while std::erase removes every exact
    // match from the index types.
    auto it = std::find(globalTypes_.begin(), globalTypes_.end(), fileType);
    if (it != globalTypes_.end()) {
      globalTypes_.erase(it);
      wasGlobal = true;
    }
    std::erase(fileTypes_, fileType);
  }
  if (wasGlobal) writeGlobalList();
  // "fileTypeList" is written even when neither list held the type.
  writeTypeList();
}

FileTypeInput IndexSettings::addFileTypeFromInput(const std::string& input) {
  FileTypeInput r = parseFileTypeInput(input);
  if (r.outcome != FileTypeInput::Outcome::Add) return r;
  const auto global = GlobalFileTypeList();
  // The input was lower-cased by parseFileTypeInput, so this exact test matches list entries
  // written in lower case.
  if (std::find(global.begin(), global.end(), r.text) != global.end())
    return {FileTypeInput::Outcome::Message, "File type already exists"};
  AddNewFileType(r.text);
  return r;
}

std::string IndexSettings::informationText() const {
  const auto scope = IndexScopeList();
  // An empty scope list shows the prompt to create an index instead of the summary.
  if (scope.empty()) return "Please create search index to perform quick content search. ";
  std::vector<std::string> shown;
  for (const auto& f : scope) shown.push_back(quoted(f));
  return "Your current search index:\r\nScope- " + joinList(shown, ',') + "\r\nFile Types- " +
         joinList(IndexFileTypes());
}

}  // namespace morvane
