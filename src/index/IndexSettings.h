#pragma once

#include "index/IndexScope.h"
#include "index/IndexScopeTree.h"

#include <mutex>
#include <string>
#include <vector>

namespace morvane {

// "GlobalFileTypeList" until the user changes it.
inline constexpr const char* kDefaultFileTypeList = ".txt|.doc|.xls|.pdf|.ppt|.html|.eml|.pas|.java";

class SettingsFile;

// What the "Add" type input comes to: a type to add, nothing at all, or a message to show.
struct FileTypeInput {
  enum class Outcome { Add, Ignore, Message } outcome = Outcome::Ignore;
  std::string text;  // the type for Add, the message for Message
};

// Reads the text typed for a new file type: a blank inside it is refused with
// "<input> is not the right file type."; "pdf" gives ".pdf", "report.Tar.GZ" gives ".tar.gz"
// (from the first dot; as typed, ".Tar.GZ", with `keepCase`); a lone dot or an empty input is
// ignored.
FileTypeInput parseFileTypeInput(const std::string& input, bool keepCase = false);

// The engine half of the index settings: the scope tree, IndexScopeList, IndexFileTypes and
// GlobalFileTypeList, with the settings and the "IndexPath.txt" file that store them. Every
// member is safe from any thread; readers get copies.
class IndexSettings {
public:
  IndexSettings(SettingsFile& settings, std::string indexPathFile);

  const std::string& indexPathFile() const { return indexPathFile_; }

  // Fills the tree (from "IndexPath.txt", else the default tree of `driveRoots`), the scope
  // list, IndexFileTypes ("fileTypeList", else ".doc") and GlobalFileTypeList.
  void loadSetting(const std::vector<std::string>& driveRoots);
  // Why the settings loadSetting read could not be read (the scope file or "Setting.ini"
  // exists and failed); empty when they were read. A scope read from such settings is not the
  // user's, and nothing may act on it.
  std::string unreadable() const;
  bool loaded() const;
  // Stores "fileTypeList" and "IndexPath.txt". False when either could not be written; a scope
  // file that loadSetting could not read is never written over.
  bool saveSetting();

  IndexScopeTree tree() const;
  // Replaces the tree and derives IndexScopeList from it (what "Create Index" does).
  void setTree(IndexScopeTree tree);
  // The checked types, lower-cased, in list order (what "Create Index" stores).
  void setIndexFileTypes(const std::vector<std::string>& types);

  std::vector<std::string> IndexScopeList() const;
  std::vector<std::string> IndexFileTypes() const;
  std::vector<std::string> GlobalFileTypeList() const;
  IndexScope scope() const;

  // Appends the type to GlobalFileTypeList unless it is there (letter case ignored) and
  // writes "GlobalFileTypeList". True when it was added.
  bool AddNewFileType(const std::string& fileType);
  // Removes the type from GlobalFileTypeList (writing it when it was there) and from
  // IndexFileTypes, and writes "fileTypeList" in any case.
  void DeleteFileType(const std::string& fileType);
  // The "Add" button after the input box: "File type already exists" for a type the list
  // holds exactly; otherwise the type is added through AddNewFileType.
  FileTypeInput addFileTypeFromInput(const std::string& input);

  // The information panel text.
  std::string informationText() const;

private:
  void writeGlobalList();
  void writeTypeList();

  SettingsFile& settings_;
  std::string indexPathFile_;
  mutable std::mutex mutex_;
  std::string unreadable_;  // guarded by mutex_
  bool scopeFileUnreadable_ = false;  // guarded by mutex_
  bool loaded_ = false;
  IndexScopeTree tree_;
  std::vector<std::string> scopeList_;
  std::vector<std::string> fileTypes_;
  std::vector<std::string> globalTypes_;
};

}  // namespace morvane
