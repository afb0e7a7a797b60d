/*
 * Strips markup tags from text in one pass, copying only the runs between them.
 */
#include "extract/readers/TagRemoval.h"

namespace morvane {

std::string removeTags(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  size_t pos = 0;
  while (pos < html.size()) {
    size_t open = html.find('<', pos);
    if (open == std::string_view::npos) {
      out.append(html.substr(pos));
      break;
    }
    out.append(html.substr(pos, open - pos));
    size_t close = html.find('>', open + 1);
    // With no closing ">", the rest of the text is an unfinished tag and is dropped.
    if (close == std::string_view::npos) break;
    pos = close + 1;
  }
  return out;
}

}  // namespace morvane
