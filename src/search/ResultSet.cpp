#include "search/ResultSet.h"

#include "search/CatalogueRows.h"
#include "search/ResultSorts.h"

namespace morvane {

ResultSet::ResultSet(std::vector<FileDataRecord> rows) { appendRows(std::move(rows)); }

FileDataRecord ResultSet::row(size_t i) const {
  const ResultRef& r = refs_[i];
  switch (r.kind) {
    case ResultRef::kFile: return catalogue_->fileRow(r.id);
    case ResultRef::kFolder: return catalogue_->folderRow(r.drive, r.id);
    case ResultRef::kBuilt: break;
  }
  return built_[r.id];
}

std::string ResultSet::path(size_t i) const {
  const ResultRef& r = refs_[i];
  switch (r.kind) {
    case ResultRef::kFile: return catalogue_->filePath(r.id);
    case ResultRef::kFolder: return catalogue_->folderPath(r.drive, r.id);
    case ResultRef::kBuilt: break;
  }
  return built_[r.id].filePath;
}

std::string ResultSet::name(size_t i) const {
  const ResultRef& r = refs_[i];
  switch (r.kind) {
    case ResultRef::kFile: return catalogue_->fileName(r.id);
    case ResultRef::kFolder: return catalogue_->folderName(r.drive, r.id);
    case ResultRef::kBuilt: break;
  }
  return std::string(fileNamePart(built_[r.id].filePath));
}

int64_t ResultSet::size(size_t i) const {
  const ResultRef& r = refs_[i];
  if (r.kind == ResultRef::kBuilt) return built_[r.id].Size1;
  return r.kind == ResultRef::kFile ? catalogue_->fileSize(r.id) : 0;
}

DosDateTime ResultSet::date(size_t i) const {
  const ResultRef& r = refs_[i];
  switch (r.kind) {
    case ResultRef::kFile: return catalogue_->fileDate(r.id);
    case ResultRef::kFolder: return catalogue_->folderDate(r.drive, r.id);
    case ResultRef::kBuilt: break;
  }
  return built_[r.id].FileDate1;
}

std::vector<FileDataRecord> ResultSet::rows() const {
  std::vector<FileDataRecord> out;
  out.reserve(size());
  for (size_t i = 0; i < size(); ++i) out.push_back(row(i));
  return out;
}

size_t ResultSet::append(FileDataRecord row) {
  refs_.push_back({static_cast<uint32_t>(built_.size()), 0, ResultRef::kBuilt});
  built_.push_back(std::move(row));
  return refs_.size() - 1;
}

ResultSet ResultSet::firstRows(size_t n) const {
  ResultSet first;
  first.stamp = stamp;
  first.catalogue_ = catalogue_;
  for (size_t i = 0; i < std::min(n, size()); ++i) {
    if (refs_[i].kind == ResultRef::kBuilt) first.append(built_[refs_[i].id]);
    else first.refs_.push_back(refs_[i]);
  }
  return first;
}

void ResultSet::reorder(const std::vector<uint32_t>& order) {
  std::vector<ResultRef> sorted;
  sorted.reserve(order.size());
  for (uint32_t i : order) sorted.push_back(refs_[i]);
  refs_ = std::move(sorted);
}

void ResultSet::appendRows(std::vector<FileDataRecord> rows) {
  refs_.reserve(refs_.size() + rows.size());
  for (auto& r : rows) append(std::move(r));
}

}  // namespace morvane
