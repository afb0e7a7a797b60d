/*
 * Writes the debug log by opening, writing and closing the file for each line under one mutex, so
 * lines from different threads do not interleave.
 */
#include "base/DebugLog.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

namespace morvane {
namespace {

std::string nowText(const char* format) {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char buf[64];
  size_t n = std::strftime(buf, sizeof buf, format, &local);
  return std::string(buf, n);
}

void putLine(const std::string& path, const char* mode, const std::string& line) {
  std::FILE* f = std::fopen(path.c_str(), mode);
  if (!f) return;
  std::fwrite(line.data(), 1, line.size(), f);
  std::fclose(f);
}

}  // namespace

DebugLog::DebugLog(std::string path) : path_(std::move(path)) {}

void DebugLog::start() {
  std::lock_guard lock(mutex_);
  startLocked();
}

void DebugLog::startLocked() {
  putLine(path_, "wb", "[" + nowText("%Y-%m-%d %H:%M:%S") + "] program start\r\n");
}

void DebugLog::write(const std::string& text) {
  std::lock_guard lock(mutex_);
  struct stat st {};
  // startLocked is called because the mutex is already held here, and start would lock it a second
  // time. A deleted log is begun anew before the line is appended.
  if (::stat(path_.c_str(), &st) != 0) startLocked();
  putLine(path_, "ab", "[" + nowText("%H:%M:%S") + "]  " + text + "\r\n");
}

}  // namespace morvane
