#include "viewers/TViewFileThread.h"

#include "viewers/ViewText.h"

namespace morvane {

TViewFileThread::TViewFileThread(Read readText, Read readExcel, ViewFileEvents& events)
    : readText_(std::move(readText)), readExcel_(std::move(readExcel)), events_(events),
      worker_([this](uint64_t stamp, const std::string& path) { serve(stamp, path); }) {}

uint64_t TViewFileThread::loadFileContent(std::string filePath) { return worker_.post(std::move(filePath)); }

void TViewFileThread::serve(uint64_t stamp, const std::string& filePath) {
  events_.clearView(stamp);
  // The sheets are parsed here, not on the window's thread: a big workbook must not stall it.
  if (isExcelPath(filePath)) events_.workbookLoaded(stamp, filePath, parseWorkbook(readExcel_(filePath)));
  else events_.textLoaded(stamp, filePath, readText_(filePath));
}

}  // namespace morvane
