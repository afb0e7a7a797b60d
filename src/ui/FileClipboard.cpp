/*
 * Builds the mime data that puts files on the clipboard for copying or cutting, and hands it to a
 * QClipboard.
 */
#include "ui/FileClipboard.h"

#include <QClipboard>
#include <QMimeData>
#include <QUrl>

namespace morvane {

QMimeData* fileClipboardData(const QStringList& paths, bool cut) {
  auto* data = new QMimeData;
  QList<QUrl> urls;
  QByteArray gnome = cut ? "cut" : "copy";
  for (const QString& path : paths) {
    const QUrl url = QUrl::fromLocalFile(path);
    urls << url;
    gnome += '\n' + url.toEncoded();
  }
  data->setUrls(urls);
  data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
  if (cut) data->setData(QStringLiteral("application/x-kde-cutselection"), "1");
  data->setText(paths.join(QLatin1Char('\n')));
  return data;
}

void putFilesOnClipboard(QClipboard& clipboard, const QStringList& paths, bool cut) {
  // The clipboard takes ownership of the new object.
  clipboard.setMimeData(fileClipboardData(paths, cut));
}

}  // namespace morvane
