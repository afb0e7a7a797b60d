#include "search/ui/ResultIconCache.h"

#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace morvane {
namespace {

QIcon themed(const QString& name, QStyle::StandardPixmap fallback) {
  return QIcon::fromTheme(name, QApplication::style()->standardIcon(fallback));
}

// A small drawn tick; no theme carries a dedicated "phrase found" picture.
QIcon drawnPhraseMark() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0, 140, 60), 2.5));
  p.drawPolyline(QPolygonF({{3, 8.5}, {6.5, 12}, {13, 4}}));
  return QIcon(pixmap);
}

constexpr qint64 kLargestOwnPicture = 1 << 20;

}  // namespace

ResultIconCache::ResultIconCache()
    : fileIcon_(themed("text-x-generic", QStyle::SP_FileIcon)),
      folderIcon_(themed("folder", QStyle::SP_DirIcon)),
      phraseMark_(drawnPhraseMark()) {}

QString ResultIconCache::extensionOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf('/');
  const qsizetype dot = path.lastIndexOf('.');
  if (dot < 0 || dot < slash) return {};
  return path.mid(dot).toLower();
}

QIcon ResultIconCache::typeIcon(const QString& extension) {
  auto found = typeIcons_.constFind(extension);
  if (found != typeIcons_.constEnd()) return *found;
  ++typeLookups_;
  // Matching on the name alone: the file itself is never opened for its type.
  const QMimeType type = mimes_.mimeTypeForFile("x" + extension, QMimeDatabase::MatchExtension);
  QIcon icon = QIcon::fromTheme(type.iconName());
  if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
  if (icon.isNull()) icon = fileIcon_;
  typeIcons_.insert(extension, icon);
  return icon;
}

QIcon ResultIconCache::iconFor(const FileDataRecord& row, bool mayFetch) {
  if (row.RecordType == kFolderNameRow) return folderIcon_;
  const QString path = QString::fromStdString(row.filePath);
  const QString extension = extensionOf(path);
  if (extension.isEmpty()) return fileIcon_;
  if (extension == ".ico" && row.RecordType == kFileNameRow) {
    auto found = pathIcons_.constFind(path);
    if (found != pathIcons_.constEnd()) return *found;
    if (!mayFetch) return fileIcon_;
    // The picture is read from the file only when it is small; a bad one falls back to the type.
    const QFileInfo info(path);
    QIcon own;
    if (info.isFile() && info.size() <= kLargestOwnPicture) own = QIcon(path);
    if (own.isNull() || own.availableSizes().isEmpty()) own = typeIcon(extension);
    pathIcons_.insert(path, own);
    return own;
  }
  if (typeIcons_.contains(extension)) return typeIcons_.value(extension);
  return mayFetch ? typeIcon(extension) : fileIcon_;
}

}  // namespace morvane
