/*
 * Reads a file's size and last-write time with stat(), converting the time to a DOS date-time for
 * the index record.
 */
#include "index/FileSizeAndDate.h"

#include "base/DosDateTime.h"

#include <sys/stat.h>

namespace morvane {

FileIndexInfoRecord readFileSizeAndDate(const std::string& path) {
  struct stat st {};
  // When stat fails, a value-initialised record is returned.
  if (::stat(path.c_str(), &st) != 0) return {};
  return {static_cast<int64_t>(st.st_size), dosDateTimeOf(st.st_mtime)};
}

}  // namespace morvane
