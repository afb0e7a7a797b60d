#pragma once

#include "base/FileDataRecord.h"
#include "search/FilterState.h"
#include "search/SearchSources.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvane {

// What `morvane-cli` asks the running window or daemon over the query socket, and the
// answer. One request per connection. Integers are little-endian, text is a u32 length
// followed by the bytes.
//
//   request  "MQRQ" u32 version (1), u8 kind (1 search, 2 status); a search adds the query,
//            u8 sources (bit 0 content, 1 file names, 2 folder names), the FilterState fields
//            in declaration order (i32, i64, i64, i32, then seven f64)
//   answer   "MQAN" u32 version, u8 outcome (0 answered, 1 not ready, 2 refused, 3 failed),
//            the reason text, then for a search u64 rows and per row: path, word text, i64
//            size, i32 date, i32 record type; for status u32 lines and per line two texts
//
// What a reader trusts: nothing; every length is checked against what remains, and a
// message that does not decode whole is refused.

inline constexpr size_t kMaxQueryRequestBytes = 64 * 1024;

struct QueryRequest {
  enum class Kind : uint8_t { Search = 1, Status = 2 } kind = Kind::Search;
  std::string query;
  SearchSources sources;
  FilterState filters;
};

struct QueryAnswer {
  using StatusLines = std::vector<std::pair<std::string, std::string>>;
  enum class Outcome : uint8_t { Answered = 0, NotReady = 1, Refused = 2, Failed = 3 } outcome = Outcome::Answered;
  std::string reason;
  std::vector<FileDataRecord> rows;                          // search
  StatusLines status;  // status: name, value
};

std::string encodeQueryRequest(const QueryRequest& request);
std::optional<QueryRequest> decodeQueryRequest(std::string_view bytes);
// `kind` is the request's: it says which part of the answer is written.
std::string encodeQueryAnswer(const QueryAnswer& answer, QueryRequest::Kind kind);
std::optional<QueryAnswer> decodeQueryAnswer(std::string_view bytes, QueryRequest::Kind kind);

}  // namespace morvane
