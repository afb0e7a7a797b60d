#pragma once

#include "viewers/NewestRequest.h"
#include "viewers/Workbook.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace morvane {

// What a full-text load reports, from its own thread, with the stamp of its request (the
// FileViewStamp): a receiver drops reports whose stamp is no longer current().
class ViewFileEvents {
public:
  virtual ~ViewFileEvents() = default;
  // The load begins: the text view is cleared.
  virtual void clearView(uint64_t /*stamp*/) {}
  // The text of `path`, not a workbook ("" when it could not be read).
  virtual void textLoaded(uint64_t /*stamp*/, const std::string& /*path*/, std::string /*text*/) {}
  // The sheets of the .xls workbook `path`; none when it yielded no markup.
  virtual void workbookLoaded(uint64_t /*stamp*/, const std::string& /*path*/, std::vector<Sheet> /*sheets*/) {}
};

// The worker of the "  Full-text Content" view. A load is not interrupted; requests made
// meanwhile collapse into the newest, served when it ends.
class TViewFileThread {
public:
  using Read = std::function<std::string(const std::string& path)>;

  // `readText` gives a file's text, `readExcel` a workbook's markup.
  TViewFileThread(Read readText, Read readExcel, ViewFileEvents& events);

  // A new request (safe from any thread); its stamp. The Excel flag follows isExcelPath.
  uint64_t loadFileContent(std::string filePath);
  // Drops the request being loaded: its result is not reported.
  void cancel() { worker_.cancel(); }
  bool current(uint64_t stamp) const { return !worker_.superseded(stamp); }

private:
  void serve(uint64_t stamp, const std::string& filePath);

  Read readText_, readExcel_;
  ViewFileEvents& events_;
  NewestRequest<std::string> worker_;  // last: its thread uses the members above
};

}  // namespace morvane
