#include "cli/ResultRowOutput.h"

#include "base/Text.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace morvane::cli {

void printRow(const FileDataRecord& r, bool json, const std::string* peer) {
  if (json) {
    nlohmann::json row{{"RecordType", r.RecordType},
                       {"filePath", r.filePath},
                       {"Size1", r.Size1},
                       {"FileDate1", r.FileDate1},
                       {"WordStr", r.WordStr}};
    if (peer) row["peer"] = *peer;
    std::cout << row.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  } else {
    if (peer) std::cout << *peer << '\t';
    // A name holding a tab, a newline or ESC must neither break the columns nor reach the
    // terminal raw.
    std::cout << r.RecordType << '\t' << escapeControlCharacters(r.filePath) << '\t' << r.Size1 << '\t'
              << r.FileDate1 << '\t' << escapeControlCharacters(r.WordStr) << '\n';
  }
}

}  // namespace morvane::cli
