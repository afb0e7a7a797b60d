/*
 * Serves the newest "  Text Location" request on a NewestRequest worker. serve reports loading,
 * reads the file, and gives the full-text viewer either the text (when isExcelPath holds) or the
 * path. It then lists the matching lines, checking current(stamp) between steps, so a superseded
 * run reports nothing further.
 */
#include "viewers/TLocalViewWordMatch.h"

#include "viewers/ViewText.h"

#include <filesystem>

namespace morvane {

TLocalViewWordMatch::TLocalViewWordMatch(ReadText read, ViewWordMatchEvents& events)
    : read_(std::move(read)), events_(events),
      worker_([this](uint64_t stamp, const Request& request) { serve(stamp, request); }) {}

uint64_t TLocalViewWordMatch::goViewText(std::string fileName, bool viewIfExactMatch, std::string query) {
  return worker_.post({std::move(fileName), viewIfExactMatch, std::move(query)});
}

void TLocalViewWordMatch::serve(uint64_t stamp, const Request& request) {
  // A file that is gone leaves the view as it is.
  std::error_code ec;
  // exists sets ec and returns false when the check itself fails, so such a file is also left
  // alone.
  if (!std::filesystem::exists(request.fileName, ec)) return;
  events_.loading(stamp);
  const std::string text = read_(request.fileName);
  if (!current(stamp)) return;
  if (isExcelPath(request.fileName)) events_.showFullText(stamp, text);
  else events_.loadFileContent(stamp, request.fileName);
  if (!current(stamp)) return;
  const LineListing listing = ListMatchingLines(text, request.query, request.viewIfExactMatch,
                                                [this, stamp] { return !current(stamp); });
  if (!current(stamp)) return;
  events_.listed(stamp, request.fileName, listing);
}

}  // namespace morvane
