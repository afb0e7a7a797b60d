/*
 * Formats times for status output: a time_t as local "YYYY-MM-DD HH:MM:SS", and a file's
 * modification time, or "never" whenever stat fails.
 */
#include "engine/StatusText.h"

#include <sys/stat.h>

namespace morvane {

std::string localTimeText(std::time_t t) {
  char text[32];
  std::tm local{};
  ::localtime_r(&t, &local);
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string fileWrittenText(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? localTimeText(st.st_mtime) : std::string("never");
}

}  // namespace morvane
