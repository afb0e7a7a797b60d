#include "cli/ResultRowOutput.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace morvane::cli {

void printRow(const FileDataRecord& r, bool json) {
  if (json) {
    std::cout << nlohmann::json{{"RecordType", r.RecordType},
                                {"filePath", r.filePath},
                                {"Size1", r.Size1},
                                {"FileDate1", r.FileDate1},
                                {"WordStr", r.WordStr}}
                     .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
              << '\n';
  } else {
    std::cout << r.RecordType << '\t' << r.filePath << '\t' << r.Size1 << '\t' << r.FileDate1 << '\t'
              << r.WordStr << '\n';
  }
}

}  // namespace morvane::cli
