#pragma once

#include "base/FileDataRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

class CatalogueRows;
class ContentRows;

// What one row of a result set refers to: a row held whole (rows of the folder scan, the index
// builder and phrase rows), a file entry or a folder slot of the catalogue, or a row of the
// set's content rows. A name or content row costs this reference, not a path: its texts are
// made when the row is read.
struct ResultRef {
  enum Kind : uint8_t { kBuilt, kFile, kFolder, kContent };
  uint32_t id = 0;     // index into the built rows, FileInfoArr index, folder number or content row
  int32_t drive = 0;   // folder rows: the drive slot
  Kind kind = kBuilt;
};

// A result set. Once published it is immutable, so a list view may read any row of it from any
// thread while the worker builds the next one. Every reader (the list, sorts, export, the first
// rows, LAN serving, the command line) reads rows through row(): a name row is made from the
// catalogue as it is when read (under CatalogueLock), the same row the search found unless the
// entry changed since; a content row from the set's own ContentRows.
class ResultSet {
public:
  uint64_t stamp = 0;      // the request that produced it
  bool complete = false;   // false for the early set of the first rows

  ResultSet() = default;
  explicit ResultSet(std::vector<FileDataRecord> rows);

  size_t size() const { return refs_.size(); }
  bool empty() const { return refs_.empty(); }
  // Row i as the result list shows it.
  FileDataRecord row(size_t i) const;
  // Only the "File Path" text, the size and the date of row i (export, sorts).
  std::string path(size_t i) const;
  // The "File Name" text of row i (the part of its path after the last "/").
  std::string name(size_t i) const;
  int64_t size(size_t i) const;
  DosDateTime date(size_t i) const;
  int32_t recordType(size_t i) const;
  // The path of a row that holds its own (kinds kBuilt and kContent); valid as long as the set.
  std::string_view heldPath(size_t i) const;
  // Every row, in order.
  std::vector<FileDataRecord> rows() const;

  // Building (the search worker, copies that replace a shown set).
  size_t append(FileDataRecord row);
  void appendRef(ResultRef ref) { refs_.push_back(ref); }
  void appendRefs(const ResultRef* refs, size_t n) { refs_.insert(refs_.end(), refs, refs + n); }
  void reserve(size_t rows) { refs_.reserve(rows); }
  void setCatalogueRows(std::shared_ptr<const CatalogueRows> rows) { catalogue_ = std::move(rows); }
  const std::shared_ptr<const CatalogueRows>& catalogueRows() const { return catalogue_; }
  // Where the rows of kind kContent are (one block per set).
  void setContentRows(std::shared_ptr<const ContentRows> rows) { content_ = std::move(rows); }
  const std::shared_ptr<const ContentRows>& contentRows() const { return content_; }
  const ResultRef& ref(size_t i) const { return refs_[i]; }
  // The row held whole behind row i; only for rows of kind kBuilt.
  FileDataRecord& builtRow(size_t i) { return built_[refs_[i].id]; }
  const FileDataRecord& builtRow(size_t i) const { return built_[refs_[i].id]; }
  // Row i becomes a row held whole (a phrase row that replaces a content row).
  void replaceRow(size_t i, FileDataRecord row);
  // A set of the first n rows (the first-results snapshot), sharing nothing mutable: content
  // rows are made whole as they are at this moment.
  ResultSet firstRows(size_t n) const;
  // The rows in the order `order` gives (row numbers of this set).
  void reorder(const std::vector<uint32_t>& order);
  // Rows added after the existing ones.
  void appendRows(std::vector<FileDataRecord> rows);

private:
  std::vector<ResultRef> refs_;
  std::vector<FileDataRecord> built_;
  std::shared_ptr<const CatalogueRows> catalogue_;
  std::shared_ptr<const ContentRows> content_;
};

using ResultSetPtr = std::shared_ptr<const ResultSet>;

}  // namespace morvane
