#pragma once

#include "base/FileDataRecord.h"

#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QString>

namespace morvane {

// Icons of the result list, from the desktop's icon theme. A file type's icon is looked up once
// per run and kept; ".ico" file-name rows show their own picture, kept per path until the next
// result set. A lookup is allowed only when the caller says so (not while scrolling or while a
// search runs); until then a row shows the plain file picture.
class ResultIconCache {
public:
  ResultIconCache();

  // The picture of column 0 for `row`.
  QIcon iconFor(const FileDataRecord& row, bool mayFetch);
  // The mark of rows holding the whole query as a phrase (Word column).
  const QIcon& phraseMark() const { return phraseMark_; }
  // A new result set: per-path pictures are dropped.
  void clearPathIcons() { pathIcons_.clear(); }

  // How many type lookups were made (each type is looked up once).
  int typeLookups() const { return typeLookups_; }

  // The lower-cased extension of `path` with its dot; empty when the name has none.
  static QString extensionOf(const QString& path);

private:
  QIcon typeIcon(const QString& extension);

  QMimeDatabase mimes_;
  QIcon fileIcon_, folderIcon_, phraseMark_;
  QHash<QString, QIcon> typeIcons_;
  QHash<QString, QIcon> pathIcons_;
  int typeLookups_ = 0;
};

}  // namespace morvane
