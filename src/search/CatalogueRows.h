#pragma once

#include "base/FileDataRecord.h"

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>

namespace morvane {

struct CatalogueTables;
class NameRanks;

// How the name rows of a result set become rows: a file entry or folder slot made into its row
// as the name searches make it (path, size, date, type). Each call takes CatalogueLock shared
// when one is given; none is given where the caller owns the tables (tests, benchmarks). The
// tables must outlive every result set that refers to them.
class CatalogueRows {
public:
  // `ranks`, when given, is where the catalogue keeps its name ranks (read under the lock).
  CatalogueRows(const CatalogueTables& tables, std::shared_mutex* lock,
                const std::shared_ptr<NameRanks>* ranks = nullptr)
      : tables_(tables), lock_(lock), ranks_(ranks) {}

  FileDataRecord fileRow(uint32_t index) const;
  FileDataRecord folderRow(int32_t drive, uint32_t number) const;
  std::string filePath(uint32_t index) const;
  std::string folderPath(int32_t drive, uint32_t number) const;
  std::string fileName(uint32_t index) const;
  std::string folderName(int32_t drive, uint32_t number) const;
  int64_t fileSize(uint32_t index) const;
  DosDateTime fileDate(uint32_t index) const;
  DosDateTime folderDate(int32_t drive, uint32_t number) const;

  const CatalogueTables& tables() const { return tables_; }
  // Calls fn(tables, ranks or nullptr) with the lock held, for a pass over many rows.
  template <class Fn>
  void read(Fn&& fn) const {
    auto held = lock();
    fn(tables_, ranks_ ? ranks_->get() : nullptr);
  }

  // The same, with the lock already held by the caller.
  static FileDataRecord fileRowOf(const CatalogueTables& t, uint32_t index);
  static FileDataRecord folderRowOf(const CatalogueTables& t, int32_t drive, uint32_t number);
  static DosDateTime folderDateOf(const CatalogueTables& t, int32_t drive, uint32_t number);

private:
  std::shared_lock<std::shared_mutex> lock() const {
    return lock_ ? std::shared_lock(*lock_) : std::shared_lock<std::shared_mutex>();
  }

  const CatalogueTables& tables_;
  std::shared_mutex* lock_;
  const std::shared_ptr<NameRanks>* ranks_;
};

}  // namespace morvane
