/*
 * Asks, for each dropped path that is an existing file of a type isReadableFileType accepts,
 * whether to add it, and passes each confirmed path to the change monitor. Only the AlreadyIndexed
 * result is shown to the user. Any other result gets no message.
 */
#include "index/ui/DroppedFiles.h"

#include "changes/ChangeMonitor.h"

#include <QFileInfo>
#include <QMessageBox>

namespace morvane {

void addDroppedFilesToIndex(QWidget* parent, ChangeMonitor& monitor, const QStringList& paths) {
  for (const QString& path : paths) {
    const QFileInfo info(path);
    if (!info.isFile() || !isReadableFileType(path.toStdString())) continue;
    const QString question = QStringLiteral("Add file to index?");
    QMessageBox ask(QMessageBox::Question, question, question, QMessageBox::Ok | QMessageBox::Cancel, parent);
    ask.setObjectName(QStringLiteral("AddFileToIndex"));
    // Cancel, or closing the box, skips only this file; the loop goes on with the next path.
    if (ask.exec() != QMessageBox::Ok) continue;
    if (monitor.AddOneFileToIndex(path.toStdString()) == AddOneResult::AlreadyIndexed) {
      QMessageBox told(QMessageBox::Information, QString(), QStringLiteral("File already indexed"), QMessageBox::Ok,
                       parent);
      told.exec();
    }
  }
}

}  // namespace morvane
