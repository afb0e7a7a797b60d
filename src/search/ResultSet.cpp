/*
 * Stores a result set as a list of references. Built rows live in built_, file and folder rows
 * point into the shared catalogue rows, and content rows point into the shared content rows. Each
 * reader switches on the reference kind and either asks the matching source or falls through to
 * built_. Building methods append references or rows, while reorder only permutes references.
 */
#include "search/ResultSet.h"

#include "search/CatalogueRows.h"
#include "search/ContentRows.h"
#include "search/ResultSorts.h"

namespace morvane {

ResultSet::ResultSet(std::vector<FileDataRecord> rows) { appendRows(std::move(rows)); }

FileDataRecord ResultSet::row(size_t i) const {
  const ResultRef& r = refs_[i];
  switch (r.kind) {
    case ResultRef::kFile: return catalogue_->fileRow(r.id);
    case ResultRef::kFolder: return catalogue_->folderRow(r.drive, r.id);
    case ResultRef::kContent: return content_->row(r.id);
    case ResultRef::kBuilt: break;
  }
  return built_[r.id];
}

std::string ResultSet::path(size_t i) const {
  const ResultRef& r = refs_[i];
  switch (r.kind) {
    case ResultRef::kFile: return catalogue_->filePath(r.id);
    case ResultRef::kFolder: return catalogue_->folderPath(r.drive, r.id);
    case ResultRef::kContent:
    case ResultRef::kBuilt: break;
  }
  // Content and built rows answer from their own held path text.
  return std::string(heldPath(i));
}

std::string ResultSet::name(size_t i) const {
  const ResultRef& r = refs_[i];
  switch (r.kind) {
    case ResultRef::kFile: return catalogue_->fileName(r.id);
    case ResultRef::kFolder: return catalogue_->folderName(r.drive, r.id);
    case ResultRef::kContent:
    case ResultRef::kBuilt: break;
  }
  return std::string(fileNamePart(heldPath(i)));
}

std::string_view ResultSet::heldPath(size_t i) const {
  const ResultRef& r = refs_[i];
  // Any kind other than kContent is read as a built row here, so callers pass only kBuilt or
  // kContent rows.
  return r.kind == ResultRef::kContent ? content_->path(r.id) : std::string_view(built_[r.id].filePath);
}

int64_t ResultSet::size(size_t i) const {
  const ResultRef& r = refs_[i];
  switch (r.kind) {
    case ResultRef::kFile: return catalogue_->fileSize(r.id);
    case ResultRef::kFolder: return 0;
    case ResultRef::kContent: return content_->fileSize(r.id);
    case ResultRef::kBuilt: break;
  }
  return built_[r.id].Size1;
}

DosDateTime ResultSet::date(size_t i) const {
  const ResultRef& r = refs_[i];
  switch (r.kind) {
    case ResultRef::kFile: return catalogue_->fileDate(r.id);
    case ResultRef::kFolder: return catalogue_->folderDate(r.drive, r.id);
    case ResultRef::kContent: return content_->date(r.id);
    case ResultRef::kBuilt: break;
  }
  return built_[r.id].FileDate1;
}

int32_t ResultSet::recordType(size_t i) const {
  const ResultRef& r = refs_[i];
  switch (r.kind) {
    // Catalogue and content rows take their kind's fixed record type; only built rows carry their
    // own.
    case ResultRef::kFile: return kFileNameRow;
    case ResultRef::kFolder: return kFolderNameRow;
    case ResultRef::kContent: return kContentRow;
    case ResultRef::kBuilt: break;
  }
  return built_[r.id].RecordType;
}

std::vector<FileDataRecord> ResultSet::rows() const {
  std::vector<FileDataRecord> out;
  out.reserve(size());
  for (size_t i = 0; i < size(); ++i) out.push_back(row(i));
  return out;
}

size_t ResultSet::append(FileDataRecord row) {
  // The new row's id is built_'s size before the push. With two file refs and one built row, the
  // appended row gets id 1 and row number 3.
  refs_.push_back({static_cast<uint32_t>(built_.size()), 0, ResultRef::kBuilt});
  built_.push_back(std::move(row));
  return refs_.size() - 1;
}

void ResultSet::replaceRow(size_t i, FileDataRecord row) {
  ResultRef& r = refs_[i];
  if (r.kind == ResultRef::kBuilt) {
    built_[r.id] = std::move(row);
    return;
  }
  // A catalogue or content row becomes a new built slot; the source it pointed to is left
  // unchanged.
  r = {static_cast<uint32_t>(built_.size()), 0, ResultRef::kBuilt};
  built_.push_back(std::move(row));
}

ResultSet ResultSet::firstRows(size_t n) const {
  ResultSet first;
  first.stamp = stamp;
  first.catalogue_ = catalogue_;
  // Built and content rows are copied whole, so the snapshot needs no content_. Catalogue refs are
  // kept as refs and read through the shared catalogue_.
  for (size_t i = 0; i < std::min(n, size()); ++i) {
    const ResultRef::Kind kind = refs_[i].kind;
    if (kind == ResultRef::kBuilt || kind == ResultRef::kContent) first.append(row(i));
    else first.refs_.push_back(refs_[i]);
  }
  return first;
}

void ResultSet::reorder(const std::vector<uint32_t>& order) {
  std::vector<ResultRef> sorted;
  sorted.reserve(order.size());
  // Each entry picks a row number of the current set, so the new size is order's size and built_
  // ids stay valid.
  for (uint32_t i : order) sorted.push_back(refs_[i]);
  refs_ = std::move(sorted);
}

void ResultSet::appendRows(std::vector<FileDataRecord> rows) {
  refs_.reserve(refs_.size() + rows.size());
  for (auto& r : rows) append(std::move(r));
}

}  // namespace morvane
