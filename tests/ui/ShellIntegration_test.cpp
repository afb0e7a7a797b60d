// The desktop's side of result rows: the clipboard as file managers paste it, the trash as they
// restore from it, the context menu of what still exists, "Open With" from the .desktop files,
// and the session's start entry.
#include "app/AboutText.h"
#include "support/TempDir.h"
#include "support/UiProgram.h"
#include "ui/AutostartEntry.h"
#include "ui/DesktopApplications.h"
#include "ui/FileClipboard.h"
#include "ui/FileCommandsMenu.h"
#include "ui/TrashFiles.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

#include <filesystem>

namespace morvane {
namespace {

using test::TempDir;

// Converts standard strings to a QStringList in the same order, so expected path lists compare
// directly with what the code under test returns.
QStringList qpaths(std::initializer_list<std::string> paths) {
  QStringList out;
  for (const auto& p : paths) out << QString::fromStdString(p);
  return out;
}

// The two forms read the way file managers read them: x-special/gnome-copied-files as the
// operation then one URI a line, text/uri-list as RFC 2483 lines (CR LF, "#" comments).
struct Pasted {
  // The first line of the gnome form, expected to be "copy" or "cut".
  QString operation;
  // Each form is decoded on its own, so a test can check that both carry the same paths in the
  // same order.
  QStringList gnomePaths, uriListPaths;
  // True only when the cut-selection format holds exactly the single byte "1".
  bool kdeCut = false;
};
// An absent format gives empty data: the gnome list then has an empty operation and no paths, and
// the URI list yields no paths.
Pasted paste(const QMimeData& data) {
  Pasted p;
  const QStringList gnome = QString::fromUtf8(data.data(QStringLiteral("x-special/gnome-copied-files"))).split('\n');
  p.operation = gnome.value(0);
  // Every line after the first becomes a path, so a trailing newline would add an empty entry; the
  // equality checks in the test therefore also prove there is none.
  for (qsizetype i = 1; i < gnome.size(); ++i) p.gnomePaths << QUrl(gnome[i]).toLocalFile();
  // Lines are split on CR LF only, so a list joined with bare LF would come out as one long line
  // and fail to match; a final CR LF leaves an empty line, which is skipped.
  for (const QString& line : QString::fromUtf8(data.data(QStringLiteral("text/uri-list"))).split(QStringLiteral("\r\n"))) {
    if (line.isEmpty() || line.startsWith('#')) continue;
    p.uriListPaths << QUrl(line).toLocalFile();
  }
  p.kdeCut = data.data(QStringLiteral("application/x-kde-cutselection")) == "1";
  return p;
}

// Both forms of the file list, the operation and the plain text are checked for copy and for cut,
// on paths chosen to be hard to encode.
TEST(ShellIntegration, ClipboardHoldsTheFilesAsFileManagersPasteThem) {
  test::uiApp();
  TempDir dir;
  // In the second path the blank, "#" and "%" must be percent-encoded and each accented letter is
  // two UTF-8 bytes; the third entry is the folder just created, which is listed like a file.
  const QStringList paths = qpaths({dir.write("plain.txt", "a"), dir.write("with space/r\xc3\xa9sum\xc3\xa9 #1%.txt", "b"),
                                    dir.file("with space")});
  // Both passes use the same clipboard, so the cut pass also shows that the cut state replaces the
  // earlier copy state instead of adding to it.
  for (bool cut : {false, true}) {
    QClipboard& clipboard = *QGuiApplication::clipboard();
    // Plain text is put there first, so the text() check below proves the whole clipboard content
    // was replaced.
    clipboard.setText(QStringLiteral("something else"));
    putFilesOnClipboard(clipboard, paths, cut);
    const QMimeData* data = clipboard.mimeData();
    ASSERT_NE(data, nullptr);
    const Pasted p = paste(*data);
    EXPECT_EQ(p.operation, cut ? "cut" : "copy");
    EXPECT_EQ(p.gnomePaths, paths) << "a blank, letters outside ASCII, # and % survive the URI";
    EXPECT_EQ(p.uriListPaths, paths);
    EXPECT_EQ(p.kdeCut, cut);
    // The plain-text form is the raw paths, one per line, with no trailing break.
    EXPECT_EQ(data->text(), paths.join('\n'));
  }
}

// HOME and XDG_DATA_HOME inside a temporary folder for one test: the home trash is there, on
// the file system of the files trashed.
struct TrashHome {
  // The folder serves as HOME and also holds XDG_DATA_HOME, so the home trash is created at
  // share/Trash inside it.
  TempDir dir;
  // Both are read before the constructor body changes them; qgetenv gives a null array for an
  // unset variable, which the destructor uses to tell unset from empty.
  QByteArray oldHome = qgetenv("HOME"), oldData = qgetenv("XDG_DATA_HOME");
  TrashHome() {
    qputenv("HOME", QByteArray::fromStdString(dir.path()));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir.file("share")));
  }
  ~TrashHome() {
    qputenv("HOME", oldHome);
    // XDG_DATA_HOME is unset again if it was unset before, rather than left set to an empty value.
    oldData.isNull() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", oldData);
  }
  // For example, trash("info/old.trashinfo") is <dir>/share/Trash/info/old.trashinfo.
  std::string trash(const std::string& sub) const { return dir.file("share/Trash/" + sub); }
};

// The first line is stored under the key "group". Each later line is split at its first "=", and
// lines without one are skipped. A repeated key keeps its last value, so "Path=/a=b" gives Path ->
// "/a=b".
std::map<std::string, std::string> trashInfo(const std::string& file) {
  std::map<std::string, std::string> keys;
  std::istringstream lines(test::readFile(file));
  std::string line;
  std::getline(lines, line);
  keys["group"] = line;
  while (std::getline(lines, line))
    if (auto eq = line.find('='); eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
  return keys;
}

TEST(ShellIntegration, TrashKeepsFilesRestorableWithTheirInfoRecords) {
  TrashHome home;
  const std::string file = home.dir.write("work/report 1.txt", "quarterly");
  const std::string folder = home.dir.file("work/old");
  home.dir.write("work/old/inner.txt", "kept");
  // moveToTrash returns the failures, so an empty list means both the file and the non-empty
  // folder went to the trash.
  EXPECT_TRUE(moveToTrash(qpaths({file, folder})).isEmpty());
  EXPECT_FALSE(std::filesystem::exists(file)) << "moved, not copied";
  EXPECT_FALSE(std::filesystem::exists(folder));

  // Each row pairs an original path with its expected name in the trash, which is the base name
  // here because the trash starts empty.
  struct Row {
    std::string original, name;
  } rows[] = {{file, "report 1.txt"}, {folder, "old"}};
  for (const auto& r : rows) {
    const auto info = trashInfo(home.trash("info/" + r.name + ".trashinfo"));
    EXPECT_EQ(info.at("group"), "[Trash Info]") << r.name;
    // The path is stored URI-escaped; a file manager restores to the decoded path.
    const std::string stored = QUrl::fromPercentEncoding(QByteArray::fromStdString(info.at("Path"))).toStdString();
    EXPECT_EQ(stored, r.original);
    // Only the length is checked: 19 characters for a date and time to the second with no zone,
    // since the time differs on each run.
    EXPECT_EQ(info.at("DeletionDate").size(), std::string("2026-12-13T08:00:00").size()) << info.at("DeletionDate");
    // The restore, as a file manager does it.
    std::filesystem::rename(home.trash("files/" + r.name), stored);
    // Dropping the info record completes the restore, so the file trashed again below gets its
    // plain name "report 1.txt" once more.
    std::filesystem::remove(home.trash("info/" + r.name + ".trashinfo"));
  }
  EXPECT_EQ(test::readFile(file), "quarterly");
  EXPECT_EQ(test::readFile(folder + "/inner.txt"), "kept");

  // A path that is gone fails alone, and is said; nothing is deleted for good.
  const QStringList failed = moveToTrash(qpaths({home.dir.file("work/missing.txt"), file}));
  ASSERT_EQ(failed.size(), 1);
  // The failure text starts with the path, and a reason may follow it.
  EXPECT_TRUE(failed[0].startsWith(QString::fromStdString(home.dir.file("work/missing.txt")))) << failed[0].toStdString();
  // The restored file went back into the trash under its old name.
  EXPECT_EQ(test::readFile(home.trash("files/report 1.txt")), "quarterly");
}

// Separators are left out, so the expected lists name only commands.
QStringList captions(const QMenu& menu) {
  QStringList out;
  for (QAction* a : menu.actions())
    if (!a->isSeparator()) out << a->text();
  return out;
}

// Returns the first action whose text matches exactly, or nullptr when none does.
QAction* action(const QMenu& menu, const QString& text) {
  for (QAction* a : menu.actions())
    if (a->text() == text) return a;
  return nullptr;
}

TEST(ShellIntegration, MenuIsForTheSelectedPathsThatStillExist) {
  test::uiApp();
  TempDir dir;
  // gone.txt is written and then removed, so it names a file that no longer exists.
  const std::string kept = dir.write("kept.txt", "a"), gone = dir.write("gone.txt", "b"), other = dir.write("other.txt", "c");
  std::filesystem::remove(gone);
  QStringList trashed, opened;
  // Open and Move to Trash only record their paths, while toClipboard uses the real clipboard so
  // that Copy can be read back with paste.
  FileCommands commands;
  commands.open = [&](const QStringList& p) { opened = p; };
  commands.showInFolder = [](const QStringList&) {};
  commands.openWith = [](const DesktopApplication&, const QStringList&) {};
  commands.toClipboard = [](const QStringList& p, bool cut) { putFilesOnClipboard(*QGuiApplication::clipboard(), p, cut); };
  commands.moveToTrash = [&](const QStringList& p) { trashed = p; };
  // Built from no data or config folders, so no application is known for any type.
  const DesktopApplications none({}, {});

  std::unique_ptr<QMenu> one(buildFileCommandsMenu(nullptr, qpaths({gone, kept}), none, commands));
  ASSERT_NE(one, nullptr);
  // The menu keeps the paths it acts on in its "paths" property; gone.txt is already dropped
  // there.
  EXPECT_EQ(one->property("paths").toStringList(), qpaths({kept}));
  EXPECT_EQ(captions(*one), QStringList({"Open File", "Open Folder", "Open With", "Copy", "Cut", "Move to Trash"}))
      << "one path left: the row's own commands; no Properties without a file manager";
  action(*one, "Copy")->trigger();
  // Copy acts on the filtered list, not on the two paths that were passed in.
  EXPECT_EQ(paste(*QGuiApplication::clipboard()->mimeData()).gnomePaths, qpaths({kept}));
  action(*one, "Move to Trash")->trigger();
  EXPECT_EQ(trashed, qpaths({kept}));

  std::unique_ptr<QMenu> two(buildFileCommandsMenu(nullptr, qpaths({kept, gone, other}), none, commands));
  ASSERT_NE(two, nullptr);
  // With two existing paths the first command is "Open" rather than "Open File"; only the first
  // two captions are compared.
  EXPECT_EQ(captions(*two).mid(0, 2), QStringList({"Open", "Open Folder"}));
  action(*two, "Open")->trigger();
  EXPECT_EQ(opened, qpaths({kept, other})) << "in list order";

  // When every path is gone, the builder returns nullptr instead of an empty menu.
  EXPECT_EQ(buildFileCommandsMenu(nullptr, qpaths({gone}), none, commands), nullptr) << "nothing left: no menu";
  // The callback is set after the earlier menus were built. With it present, Properties becomes
  // the last command.
  commands.properties = [](const QStringList&) {};
  std::unique_ptr<QMenu> withProperties(buildFileCommandsMenu(nullptr, qpaths({kept}), none, commands));
  EXPECT_EQ(captions(*withProperties).last(), "Properties");
}

TEST(ShellIntegration, WindowMenuLeavesOutRowsWhoseFilesVanished) {
  TempDir home;
  test::FixtureTree tree;
  test::UiProgram program(home.path(), tree.root());
  ASSERT_TRUE(program.start());
  // type returns the number of results, which must be at least three in the fixture tree.
  ASSERT_GE(program.type("fox"), 3);
  QTableView* list = program.form->resultList();
  list->selectAll();
  const QStringList selected = program.form->selectedPaths();
  ASSERT_EQ(selected.size(), list->model()->rowCount());
  // The files are removed after the rows were selected, so the selection still holds paths that no
  // longer exist when the menu is built.
  std::filesystem::remove_all(tree.dir.file("FoxDen"));
  std::unique_ptr<QMenu> menu(program.form->ListView1ContextPopup());
  ASSERT_NE(menu, nullptr);
  const QStringList offered = menu->property("paths").toStringList();
  for (const QString& p : offered) EXPECT_FALSE(p.contains("FoxDen")) << p.toStdString();
  // The menu offers exactly existingPaths of the selection, in selection order; the next check
  // shows that at least one selected row was dropped.
  EXPECT_EQ(offered, existingPaths(selected));
  EXPECT_LT(offered.size(), selected.size());
}

TEST(ShellIntegration, HelpMenuOffersTheStoredAddressesAndTheLicences) {
  TempDir home;
  test::FixtureTree tree;
  test::UiProgram program(home.path(), tree.root());
  QMenu* help = program.form->helpMenu();
  // The enabled state is read only after aboutToShow is emitted, since the settings change between
  // calls and the menu must follow them.
  auto enabled = [&] {
    emit help->aboutToShow();
    QStringList on;
    for (const char* item : {"Online Manual", "Contact Us", "Home Page"})
      if (action(*help, item)->isEnabled()) on << item;
    return on;
  };
  EXPECT_EQ(enabled(), QStringList()) << "unset: disabled";
  // The home page address is a web address, while the contact address is a local file URI and so
  // leaves its item disabled.
  program.engine.settings().set("HomePageUrl", "https://example.invalid/");
  program.engine.settings().set("ContactUsUrl", "file:///etc/passwd");
  EXPECT_EQ(enabled(), QStringList({"Home Page"})) << "only an http(s) address is opened";
  // The about text must name the program, its version, the toolkit and the other libraries with
  // the licence.
  const QString about = aboutText();
  for (const char* part : {"Morvane", "1.2.5", "Qt", "LGPL-3.0", "Poppler", "libsodium"})
    EXPECT_TRUE(about.contains(part)) << part;
}

TEST(ShellIntegration, OpenWithListsTheDesktopsApplicationsForTheType) {
  TempDir dir;
  // Each entry gets the two header lines, and then its own keys.
  auto entry = [&](const std::string& id, const std::string& body) {
    dir.write("data/applications/" + id, "[Desktop Entry]\nType=Application\n" + body);
  };
  // The expected name list uses "Editor", the unlocalized name.
  entry("editor.desktop", "Name=Editor\nName[fr]=Editeur\nExec=editor --new %F\nMimeType=text/plain;text/x-c;\n");
  entry("gone.desktop", "Name=Gone\nExec=gone %f\nMimeType=text/plain;\nHidden=true\n");
  entry("viewer.desktop", "Name=Viewer\nExec=\"/opt/my apps/viewer\" --title=%c %u\nMimeType=image/png;\n");
  entry("unwanted.desktop", "Name=Unwanted\nExec=unwanted\nMimeType=text/plain;\n");
  // In the subfolder "kde" the id becomes "kde-writer.desktop", which is how mimeapps.list names
  // it. The entry lists no type, so it appears only through the default association.
  entry("kde/writer.desktop", "Name=Writer\nExec=writer\n");
  // The same id in the second data folder is shadowed by the first folder, so "Shadowed" never
  // appears.
  dir.write("data2/applications/editor.desktop", "[Desktop Entry]\nType=Application\nName=Shadowed\nExec=x\nMimeType=text/plain;\n");
  dir.write("config/mimeapps.list",
            "[Default Applications]\ntext/plain=kde-writer.desktop;\n[Added Associations]\ntext/plain=viewer.desktop;\n"
            "[Removed Associations]\ntext/plain=unwanted.desktop;\n");
  const DesktopApplications apps(qpaths({dir.file("data"), dir.file("data2")}), qpaths({dir.file("config")}));
  QStringList names;
  for (const auto& app : apps.forMimeType("text/plain")) names << app.name;
  EXPECT_EQ(names, QStringList({"Writer", "Viewer", "Editor"}))
      << "default, added, then by type; hidden and removed left out, an earlier folder wins";

  // The blank in the first path must stay inside one argument, and in the URL form it becomes %20.
  const QStringList files = qpaths({"/a b/one.txt", "/two.txt"});
  struct Row {
    QString exec;
    QList<QStringList> runs;
  } rows[] = {
      {"editor --new %F", {{"editor", "--new", "/a b/one.txt", "/two.txt"}}},
      {"gone %f", {{"gone", "/a b/one.txt"}, {"gone", "/two.txt"}}},
      {"\"/opt/my apps/viewer\" --title=%c %U", {{"/opt/my apps/viewer", "--title=Name", "file:///a%20b/one.txt", "file:///two.txt"}}},
      {"plain --ratio=50%% %i", {{"plain", "--ratio=50%", "/a b/one.txt", "/two.txt"}}},
      {"sh -c \"echo \\$0\" %f", {{"sh", "-c", "echo $0", "/a b/one.txt"}, {"sh", "-c", "echo $0", "/two.txt"}}},
  };
  // %F puts every file in one run, while %f and %u make one run per file. %U gives file URLs. %c
  // is the application's name, %% is a literal percent sign, and %i expands to nothing for an
  // application without an icon. Inside quotes a blank stays in the argument and \$ becomes $.
  for (const auto& r : rows) {
    // Every row uses an application named "Name", so %c expands to "Name".
    const DesktopApplication app{"x.desktop", "Name", r.exec, {}};
    EXPECT_EQ(DesktopApplications::commandLines(app, files), r.runs) << r.exec.toStdString();
  }
}

TEST(ShellIntegration, AutostartEntryIsRewrittenOnlyWhenPresent) {
  TempDir config;
  const std::string entry = config.file("autostart/Quendel.desktop");
  // Without an entry the result is Absent, and neither the file nor the autostart folder is
  // created.
  EXPECT_EQ(refreshAutostartEntry(QString::fromStdString(config.path()), "/usr/bin/morvane"), AutostartRefresh::Absent);
  EXPECT_FALSE(std::filesystem::exists(entry)) << "nothing creates it";
  EXPECT_FALSE(std::filesystem::exists(config.file("autostart")));

  struct Row {
    // Row one replaces only the Exec line in the [Desktop Entry] group and keeps the action's
    // Exec. Row two has CR LF lines and no Exec, so an Exec line is appended ending in a bare LF,
    // with the blank-holding path quoted. Row three matches "Exec = x" despite the blanks around
    // "=". In the quoted path, $ is written as two backslashes then $, and % becomes %%.
    std::string before, executable, after;
  } rows[] = {
      {"[Desktop Entry]\nType=Application\nName=Quendel\nExec=C:\\old\\Quendel.exe\n[Desktop Action New]\nExec=old --new\n",
       "/usr/bin/morvane",
       "[Desktop Entry]\nType=Application\nName=Quendel\nExec=/usr/bin/morvane\n[Desktop Action New]\nExec=old --new\n"},
      {"[Desktop Entry]\r\nName=Quendel\r\n", "/opt/My Apps/morvane",
       "[Desktop Entry]\r\nName=Quendel\r\nExec=\"/opt/My Apps/morvane\"\n"},
      {"[Desktop Entry]\nExec = x\nHidden=true\n", "/home/a$b/100%/morvane",
       "[Desktop Entry]\nExec=\"/home/a\\\\$b/100%%/morvane\"\nHidden=true\n"},
  };
  for (const auto& r : rows) {
    // Each row overwrites the same entry before the rewrite.
    config.write("autostart/Quendel.desktop", r.before);
    EXPECT_EQ(refreshAutostartEntry(QString::fromStdString(config.path()), QString::fromStdString(r.executable)),
              AutostartRefresh::Rewritten);
    EXPECT_EQ(test::readFile(entry), r.after) << r.executable;
  }
  // What cannot be read is not written over: "Fail to set".
  std::filesystem::remove(entry);
  // A folder now stands where the entry file was: it cannot be read as a file, so the result is
  // Failed and the folder stays.
  std::filesystem::create_directory(entry);
  EXPECT_EQ(refreshAutostartEntry(QString::fromStdString(config.path()), "/usr/bin/morvane"), AutostartRefresh::Failed);
  EXPECT_TRUE(std::filesystem::is_directory(entry));
}

}  // namespace
}  // namespace morvane
