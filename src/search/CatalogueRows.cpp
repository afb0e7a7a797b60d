/*
 * Turns catalogue entries into display rows and single columns. The static ...Of functions work on
 * tables whose lock the caller already holds. Each member takes the shared lock for one call, or
 * no lock when no mutex was given, and reads through those functions or the tables directly.
 */
#include "search/CatalogueRows.h"

#include "catalogue/CatalogueTables.h"

namespace morvane {
namespace {

// A folder whose stored date does not convert is shown without a date.
DosDateTime shownFolderDate(const FolderInfo& f) {
  // -1 is the date a row carries when the stored date does not convert, and folderRowOf and
  // folderDateOf give the same for a missing slot.
  return dateTimeValueOfDos(f.AlteredTime) ? f.AlteredTime : -1;
}

}  // namespace

FileDataRecord CatalogueRows::fileRowOf(const CatalogueTables& t, uint32_t index) {
  // index must lie within FileInfoArr: neither this nor the members that read FileInfoArr check
  // it.
  const FileInfo& f = t.FileInfoArr[index];
  return {morvane::filePath(t, f), {}, f.size(), f.AlteredTime, kFileNameRow};
}

FileDataRecord CatalogueRows::folderRowOf(const CatalogueTables& t, int32_t drive, uint32_t number) {
  // folder gives null for a slot that does not exist; the row then gets date -1. A folder row's
  // size is always 0.
  const FolderInfo* slot = t.folder(drive, static_cast<int32_t>(number));
  return {morvane::folderPath(t, drive, static_cast<int32_t>(number)), {}, 0,
          slot ? shownFolderDate(*slot) : -1, kFolderNameRow};
}

DosDateTime CatalogueRows::folderDateOf(const CatalogueTables& t, int32_t drive, uint32_t number) {
  const FolderInfo* slot = t.folder(drive, static_cast<int32_t>(number));
  return slot ? shownFolderDate(*slot) : -1;
}

FileDataRecord CatalogueRows::fileRow(uint32_t index) const {
  // The shared lock is held until the row is built, so the tables cannot change partway through.
  auto held = lock();
  return fileRowOf(tables_, index);
}

FileDataRecord CatalogueRows::folderRow(int32_t drive, uint32_t number) const {
  auto held = lock();
  return folderRowOf(tables_, drive, number);
}

std::string CatalogueRows::filePath(uint32_t index) const {
  auto held = lock();
  return morvane::filePath(tables_, tables_.FileInfoArr[index]);
}

std::string CatalogueRows::folderPath(int32_t drive, uint32_t number) const {
  auto held = lock();
  return morvane::folderPath(tables_, drive, static_cast<int32_t>(number));
}

std::string CatalogueRows::fileName(uint32_t index) const {
  auto held = lock();
  return std::string(tables_.fileName(tables_.FileInfoArr[index]));
}

std::string CatalogueRows::folderName(int32_t drive, uint32_t number) const {
  auto held = lock();
  const FolderInfo* slot = tables_.folder(drive, static_cast<int32_t>(number));
  return slot ? std::string(tables_.folderName(*slot)) : std::string();
}

int64_t CatalogueRows::fileSize(uint32_t index) const {
  auto held = lock();
  return tables_.FileInfoArr[index].size();
}

DosDateTime CatalogueRows::fileDate(uint32_t index) const {
  auto held = lock();
  return tables_.FileInfoArr[index].AlteredTime;
}

DosDateTime CatalogueRows::folderDate(int32_t drive, uint32_t number) const {
  auto held = lock();
  return folderDateOf(tables_, drive, number);
}

}  // namespace morvane
