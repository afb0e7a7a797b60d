#include "ui/AutostartEntry.h"

#include "base/FileIO.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace morvane {

QString userConfigFolder() {
  const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
  return xdg.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : xdg;
}

QString execWord(const QString& path) {
  QString word = path;
  word.replace(QLatin1Char('%'), QStringLiteral("%%"));
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._+,:@=-]+$"));
  if (plain.match(word).hasMatch()) return word;
  QString quoted = QStringLiteral("\"");
  for (const QChar c : word) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    quoted += c;
  }
  quoted += QLatin1Char('"');
  // The value's own string escape comes on top: each backslash is written twice.
  return quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

AutostartRefresh refreshAutostartEntry(const QString& configFolder, const QString& executable) {
  const std::string file = (configFolder + QStringLiteral("/autostart/Quendel.desktop")).toStdString();
  const QFileInfo info(QString::fromStdString(file));
  if (!info.exists() && !info.isSymLink()) return AutostartRefresh::Absent;
  std::string text;
  // An entry that cannot be read is never written over.
  if (!readWholeFile(file, text)) return AutostartRefresh::Failed;
  if (executable.contains(QLatin1Char('\n')) || executable.contains(QLatin1Char('\r'))) return AutostartRefresh::Failed;
  const std::string exec = "Exec=" + execWord(executable).toStdString();
  // Exec= of the [Desktop Entry] group is replaced (or added at its end); other groups, such
  // as desktop actions with their own Exec=, stay as they are.
  std::string out;
  bool inEntry = false, done = false, sawEntry = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    const size_t next = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(at, next - at);
    std::string bare = line;
    while (!bare.empty() && (bare.back() == '\n' || bare.back() == '\r')) bare.pop_back();
    if (!bare.empty() && bare[0] == '[') {
      if (inEntry && !done) out += exec + "\n", done = true;
      inEntry = bare == "[Desktop Entry]";
      sawEntry = sawEntry || inEntry;
    } else if (inEntry && !done && bare.rfind("Exec", 0) == 0 &&
               bare.find_first_not_of(" \t", 4) != std::string::npos && bare[bare.find_first_not_of(" \t", 4)] == '=') {
      line = exec + "\n";
      done = true;
    }
    out += line;
    at = next;
  }
  if (!sawEntry) return AutostartRefresh::Failed;  // no entry group: not a file we understand
  if (!done) {
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += exec + "\n";
  }
  if (out == text) return AutostartRefresh::Rewritten;
  // Written through a link as the link's target, so that the user's link stays.
  const std::string target = info.isSymLink() ? info.canonicalFilePath().toStdString() : file;
  if (target.empty() || !writeFileAtomically(target, out)) return AutostartRefresh::Failed;
  return AutostartRefresh::Rewritten;
}

}  // namespace morvane
