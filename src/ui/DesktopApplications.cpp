/*
 * Finds the installed applications that can open a file type and turns one of them into programs
 * to start. The constructor scans the applications folders once, keeping the first entry for each
 * desktop file id. forMimeType merges the mimeapps.list files with the MimeType= lists of those
 * entries. commandLines expands an entry's Exec= for given paths, and launch starts the results.
 * All files are parsed line by line as text through readGroup.
 */
#include "ui/DesktopApplications.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QUrl>

namespace morvane {
namespace {

// Key=value lines of one [group] of a desktop-entry style file ("Key[locale]" entries skipped).
QHash<QString, QString> readGroup(const QString& file, const QString& group) {
  QHash<QString, QString> values;
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return values;
  bool inGroup = false;
  while (!f.atEnd()) {
    const QString line = QString::fromUtf8(f.readLine()).trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    if (line.startsWith(QLatin1Char('['))) {
      // Each header line switches groups, so a second group with the same name is read as well.
      inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (!inGroup || eq <= 0) continue;
    const QString key = line.left(eq).trimmed();
    // Localized keys such as Name[de] are skipped, so Name= keeps the unlocalized value. For a
    // repeated key, the first value wins.
    if (!key.contains(QLatin1Char('[')) && !values.contains(key)) values.insert(key, line.mid(eq + 1).trimmed());
  }
  return values;
}

// The string escapes of a desktop-entry value: \s \n \t \r \\.
QString unescaped(const QString& value) {
  QString out;
  for (qsizetype i = 0; i < value.size(); ++i) {
    // A backslash at the very end of the value is kept as it is.
    if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const QChar c = value[++i];
    // Any other escaped character, a second backslash included, stands for itself: `a\\b` gives
    // `a\b` and `\x` gives `x`.
    out += c == QLatin1Char('s') ? QChar(' ') : c == QLatin1Char('n') ? QChar('\n')
         : c == QLatin1Char('t') ? QChar('\t') : c == QLatin1Char('r') ? QChar('\r') : c;
  }
  return out;
}

QStringList listValue(const QString& value) {
  // "text/plain;text/x-c;" gives two items, because the empty piece after the last semicolon is
  // dropped.
  QStringList items = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  for (QString& item : items) item = item.trimmed();
  return items;
}

// Exec= split into arguments: blanks separate, double quotes group, and inside them a
// backslash keeps the next character.
QStringList splitExec(const QString& exec) {
  QStringList args;
  QString current;
  // `any` marks that a word has begun. A pair of empty quotes therefore yields one empty argument,
  // while a run of blanks yields none.
  bool quoted = false, any = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec[i];
    if (quoted) {
      // Inside quotes, `\"` gives a quote and `\\` gives a backslash. Outside quotes, a backslash
      // is an ordinary character.
      if (c == QLatin1Char('\\') && i + 1 < exec.size()) current += exec[++i];
      else if (c == QLatin1Char('"')) quoted = false;
      else current += c;
    } else if (c == QLatin1Char('"')) {
      quoted = any = true;
    } else if (c.isSpace()) {
      if (any) args << current;
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (any) args << current;
  return args;
}

}  // namespace

DesktopApplications::DesktopApplications(QStringList dataFolders, QStringList configFolders)
    : configFolders_(std::move(configFolders)), dataFolders_(std::move(dataFolders)) {
  QSet<QString> seen;
  for (const QString& data : dataFolders_) {
    const QString root = data + QStringLiteral("/applications");
    QDirIterator it(root, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext()) files << it.next();
    // Files are sorted so the order within one folder does not depend on the directory listing.
    files.sort();
    for (const QString& file : files) {
      // The id is the path below applications/ with each / turned into -, so kde/kate.desktop
      // becomes kde-kate.desktop. An id is claimed by the first folder that has it, even when that
      // entry is then skipped below as hidden or not an application.
      const QString id = QDir(root).relativeFilePath(file).replace(QLatin1Char('/'), QLatin1Char('-'));
      if (seen.contains(id)) continue;
      seen.insert(id);
      const auto entry = readGroup(file, QStringLiteral("Desktop Entry"));
      if (entry.value(QStringLiteral("Type")) != QLatin1String("Application")) continue;
      if (entry.value(QStringLiteral("Hidden")) == QLatin1String("true")) continue;
      if (!entry.contains(QStringLiteral("Exec"))) continue;
      // When Name= is missing, the id serves as the name.
      applications_.append({id, unescaped(entry.value(QStringLiteral("Name"), id)),
                            unescaped(entry.value(QStringLiteral("Exec"))),
                            listValue(entry.value(QStringLiteral("MimeType")))});
    }
  }
}

DesktopApplications DesktopApplications::fromEnvironment() {
  auto folders = [](const char* home, const QString& homeDefault, const char* dirs, const QString& dirsDefault) {
    // An empty variable counts as unset. The home default is appended to the home folder, and the
    // dirs default is a colon-separated list.
    QStringList list{qEnvironmentVariableIsEmpty(home) ? QDir::homePath() + homeDefault : qEnvironmentVariable(home)};
    list += (qEnvironmentVariableIsEmpty(dirs) ? dirsDefault : qEnvironmentVariable(dirs))
                .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return list;
  };
  return DesktopApplications(
      folders("XDG_DATA_HOME", QStringLiteral("/.local/share"), "XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")),
      folders("XDG_CONFIG_HOME", QStringLiteral("/.config"), "XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")));
}

QList<DesktopApplication> DesktopApplications::forMimeType(const QString& mimeType) const {
  QStringList defaults, added;
  QSet<QString> removed;
  QStringList lists;
  // Config folders are read before data folders, each group in the given order, so the user's own
  // files lead the defaults.
  for (const QString& c : configFolders_) lists << c + QStringLiteral("/mimeapps.list");
  for (const QString& d : dataFolders_) lists << d + QStringLiteral("/applications/mimeapps.list");
  for (const QString& list : lists) {
    defaults += listValue(readGroup(list, QStringLiteral("Default Applications")).value(mimeType));
    added += listValue(readGroup(list, QStringLiteral("Added Associations")).value(mimeType));
    // A removal in any list hides that id everywhere, even where another list names it as a
    // default.
    for (const QString& id : listValue(readGroup(list, QStringLiteral("Removed Associations")).value(mimeType)))
      removed.insert(id);
  }
  QList<DesktopApplication> out;
  QSet<QString> taken;
  auto take = [&](const DesktopApplication& app) {
    if (taken.contains(app.id) || removed.contains(app.id)) return;
    taken.insert(app.id);
    out.append(app);
  };
  // Defaults come first, then added associations, then every entry whose own MimeType= names the
  // type. `taken` keeps each id only at its first place, and an id that names no scanned entry
  // adds nothing.
  for (const QStringList* ids : {&defaults, &added})
    for (const QString& id : *ids)
      for (const auto& app : applications_)
        if (app.id == id) take(app);
  for (const auto& app : applications_)
    if (app.mimeTypes.contains(mimeType)) take(app);
  return out;
}

QList<QStringList> DesktopApplications::commandLines(const DesktopApplication& app, const QStringList& paths) {
  const QStringList args = splitExec(app.exec);
  QList<QStringList> runs;
  bool onePerPath = false, hasFiles = false;
  for (const QString& a : args) {
    if (a == QLatin1String("%f") || a == QLatin1String("%u")) onePerPath = hasFiles = true;
    if (a == QLatin1String("%F") || a == QLatin1String("%U")) hasFiles = true;
  }
  // With %f or %u, each path gets its own run; otherwise one run carries all paths. "viewer %f"
  // with a and b gives [viewer a] and [viewer b], while "viewer %F" gives [viewer a b]. With no
  // paths and %f, no run is made.
  const QList<QStringList> groups = [&] {
    QList<QStringList> g;
    if (onePerPath) {
      for (const QString& p : paths) g << QStringList{p};
    } else {
      g << paths;
    }
    return g;
  }();
  for (const QStringList& group : groups) {
    QStringList run;
    for (const QString& a : args) {
      if (a == QLatin1String("%f") || a == QLatin1String("%F")) {
        run += group;
      } else if (a == QLatin1String("%u") || a == QLatin1String("%U")) {
        // %u and %U become percent-encoded file: URLs.
        for (const QString& p : group) run << QString::fromUtf8(QUrl::fromLocalFile(p).toEncoded());
      } else {
        // %c is the name; other field codes (%i, %k, the deprecated ones) are dropped; %% is a
        // percent sign.
        QString text;
        for (qsizetype i = 0; i < a.size(); ++i) {
          // A lone % at the end of an argument is kept.
          if (a[i] != QLatin1Char('%') || i + 1 == a.size()) text += a[i];
          else if (a[++i] == QLatin1Char('%')) text += QLatin1Char('%');
          else if (a[i] == QLatin1Char('c')) text += app.name;
        }
        // An argument that expands to nothing, such as a bare %i, is dropped rather than passed as
        // an empty string.
        if (!text.isEmpty()) run << text;
      }
    }
    // "editor --new" with path a gives [editor --new a].
    if (!hasFiles) run += group;
    // An Exec= that splits into nothing starts nothing, so every run has a first element for
    // launch.
    if (!run.isEmpty()) runs << run;
  }
  return runs;
}

bool DesktopApplications::launch(const DesktopApplication& app, const QStringList& paths) {
  bool all = true;
  for (const QStringList& run : commandLines(app, paths))
    all = QProcess::startDetached(run.first(), run.mid(1)) && all;
  return all;
}

}  // namespace morvane
