#pragma once

#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

namespace morvane {

// A tree of drives and folders with check boxes (checked, unchecked, partly checked) in which
// the user picks folders. A folder's subfolders are read from disk when it is first opened, and
// an opened folder below a drive shows the open-folder picture. The window supplies the roots,
// the folder listing, the state a newly read subfolder takes and, where it has its own, the rule
// by which one check spreads; it reads the marks back when it saves.
class FolderCheckTree : public QTreeWidget {
  Q_OBJECT
public:
  // The pictures, numbered as the index scope file stores them; any other number draws a
  // closed folder.
  enum Picture { kOpenFolder = 0, kDrive = 1, kClosedFolder = 2 };
  // Item data roles from this one up are the window's own.
  static constexpr int kFirstFreeRole = Qt::UserRole + 2;

  struct Folders {
    // The subfolder names a folder lists when it is first opened, in the order shown.
    std::function<std::vector<std::string>(const std::string& path)> subfolders;
    // Whether a folder shows an expander before it is opened.
    std::function<bool(const std::string& path)> hasSubfolder;
    // The path of the subfolder `name` of `parent`.
    std::function<std::string(const std::string& parent, const std::string& name)> childPath;
    // The state of a subfolder read on opening, given the state its parent shows.
    std::function<Qt::CheckState(const std::string& path, Qt::CheckState parentState)> newState;
    // Spreads a check over the tree (through setCheckStates). Called with the item and whether
    // it shows checked whenever its box changes outside withoutSpreading (a click on it); the
    // picture change of opening or closing a folder is not a check and does not call it.
    // Without it the tree is Qt's automatic tri-state: a check passes to the loaded subfolders
    // and a folder with loaded subfolders shows what they hold.
    std::function<void(QTreeWidgetItem* item, bool checked)> spreadCheck;
  };

  explicit FolderCheckTree(Folders folders, QWidget* parent = nullptr);

  // Adds a drive (no parent) or a folder with the given state and picture, as stored.
  QTreeWidgetItem* addFolder(QTreeWidgetItem* parent, const QString& text, const std::string& path,
                             Qt::CheckState state, int picture);
  // Every item, each followed by its subtree.
  std::vector<QTreeWidgetItem*> itemsInOrder() const;
  // Sets the states of itemsInOrder() without spreading them.
  void setCheckStates(const std::vector<Qt::CheckState>& states);
  // Runs `change` (loading a stored tree: adding folders, opening those stored open, setting
  // the window's own item data) without spreading anything it changes.
  void withoutSpreading(const std::function<void()>& change);
  // The loaded item of `path`, or null.
  QTreeWidgetItem* itemFor(const std::string& path) const;

  static std::string pathOf(const QTreeWidgetItem* item);
  static int pictureOf(const QTreeWidgetItem* item);

signals:
  // Opening or closing a folder changed its picture. Emitted without spreading: what the
  // window changes of the item in answer is not a check.
  void pictureChanged(QTreeWidgetItem* item);

private:
  // A new item below `parent` (or at the top) with its picture and expander, no state yet.
  QTreeWidgetItem* attach(QTreeWidgetItem* parent, const QString& text, const std::string& path, int picture);
  void setPicture(QTreeWidgetItem* item, int picture);
  void folderOpened(QTreeWidgetItem* item);
  void folderClosed(QTreeWidgetItem* item);
  void boxChanged(QTreeWidgetItem* item, int column);

  Folders folders_;
  // Set while the tree's own changes (not the user's checks) are made.
  bool spreadingOff_ = false;
};

}  // namespace morvane
