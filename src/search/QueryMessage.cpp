/*
 * Encodes and decodes the query socket's request and answer messages. Each encoder puts the four
 * magic letters in a Writer's buffer, then appends fixed-width fields and length-prefixed texts.
 * Each decoder reads them back through Reader. It gives nullopt on a short read, a wrong magic,
 * version, kind or outcome, or bytes left over. The answer carries no kind of its own, so the
 * decoder must be given the kind its answer was encoded for.
 */
#include "search/QueryMessage.h"

#include "base/ByteReader.h"

#include <cstring>

namespace morvane {
namespace {

// Both messages carry this number and a decoder refuses any other, so a change of layout must
// change it.
constexpr uint32_t kVersion = 1;

// Texts are sent behind a 32-bit length.
class Writer {
public:
  // Appends to out, so each encoder assigns the magic to out before its first put.
  template <class T>
  void put(T v) {
    putBytes<T>(out, v);
  }
  void text(std::string_view s) { putText<uint32_t>(out, s); }
  std::string out;
};

class Reader : public ByteReader {
public:
  using ByteReader::ByteReader;
  using ByteReader::text;
  // Copies the text into s only after the read succeeds; on failure s keeps what it held.
  bool text(std::string& s) {
    std::string_view view;
    if (!text<uint32_t>(view)) return false;
    s.assign(view);
    return true;
  }
  // Compares the next four bytes with the first four characters of m, so m must hold at least
  // four.
  bool magic(const char* m) {
    std::string_view view;
    return take(4, view) && view == std::string_view(m, 4);
  }
};

}  // namespace

std::string encodeQueryRequest(const QueryRequest& r) {
  Writer w;
  w.out = "MQRQ";
  w.put<uint32_t>(kVersion);
  w.put<uint8_t>(static_cast<uint8_t>(r.kind));
  if (r.kind == QueryRequest::Kind::Search) {
    w.text(r.query);
    // Bit 0 content, bit 1 file names, bit 2 folder names; file and folder names alone give 6.
    w.put<uint8_t>(static_cast<uint8_t>((r.sources.content ? 1 : 0) | (r.sources.fileNames ? 2 : 0) |
                                        (r.sources.folderNames ? 4 : 0)));
    const FilterState& f = r.filters;
    w.put<int32_t>(f.SizeSetMode);
    w.put<int64_t>(f.SizeMin);
    w.put<int64_t>(f.SizeMax);
    w.put<int32_t>(f.TimeSetMode);
    for (double d : {f.TodayStart, f.WeekStart, f.MonthStart, f.YearStart, f.RangeFrom, f.RangeTo}) w.put<double>(d);
  }
  return w.out;
}

std::optional<QueryRequest> decodeQueryRequest(std::string_view bytes) {
  Reader in(bytes);
  QueryRequest r;
  uint32_t version = 0;
  uint8_t kind = 0;
  if (!in.magic("MQRQ") || !in.get(version) || version != kVersion || !in.get(kind)) return std::nullopt;
  // A status request ends after the kind byte; whole() below refuses anything after it.
  if (kind == uint8_t(QueryRequest::Kind::Status)) {
    r.kind = QueryRequest::Kind::Status;
  } else if (kind == uint8_t(QueryRequest::Kind::Search)) {
    uint8_t sources = 0;
    FilterState& f = r.filters;
    if (!in.text(r.query) || !in.get(sources)) return std::nullopt;
    r.sources = {(sources & 1) != 0, (sources & 2) != 0, (sources & 4) != 0};
    in.get(f.SizeSetMode);
    in.get(f.SizeMin);
    in.get(f.SizeMax);
    in.get(f.TimeSetMode);
    for (double* d : {&f.TodayStart, &f.WeekStart, &f.MonthStart, &f.YearStart, &f.RangeFrom, &f.RangeTo}) in.get(*d);
  } else {
    return std::nullopt;
  }
  if (!in.whole()) return std::nullopt;
  return r;
}

std::string encodeQueryAnswer(const QueryAnswer& a, QueryRequest::Kind kind) {
  Writer w;
  w.out = "MQAN";
  w.put<uint32_t>(kVersion);
  w.put<uint8_t>(static_cast<uint8_t>(a.outcome));
  w.text(a.reason);
  // Any kind other than Search writes the status lines, so a status answer never sends rows.
  if (kind == QueryRequest::Kind::Search) {
    w.put<uint64_t>(a.rows.size());
    for (const FileDataRecord& r : a.rows) {
      w.text(r.filePath);
      w.text(r.WordStr);
      w.put<int64_t>(r.Size1);
      w.put<int32_t>(r.FileDate1);
      w.put<int32_t>(r.RecordType);
    }
  } else {
    w.put<uint32_t>(static_cast<uint32_t>(a.status.size()));
    for (const auto& [name, value] : a.status) {
      w.text(name);
      w.text(value);
    }
  }
  return w.out;
}

std::optional<QueryAnswer> decodeQueryAnswer(std::string_view bytes, QueryRequest::Kind kind) {
  Reader in(bytes);
  QueryAnswer a;
  uint32_t version = 0;
  uint8_t outcome = 0;
  if (!in.magic("MQAN") || !in.get(version) || version != kVersion || !in.get(outcome) || outcome > 3 ||
      !in.text(a.reason))
    return std::nullopt;
  a.outcome = static_cast<QueryAnswer::Outcome>(outcome);
  if (kind == QueryRequest::Kind::Search) {
    uint64_t count = 0;
    // A row takes at least 16 bytes, which bounds what the count may reserve.
    if (!in.get(count) || count > in.left() / 16) return std::nullopt;
    a.rows.resize(count);
    for (FileDataRecord& r : a.rows) {
      int32_t date = 0;
      if (!in.text(r.filePath) || !in.text(r.WordStr) || !in.get(r.Size1) || !in.get(date) || !in.get(r.RecordType))
        return std::nullopt;
      r.FileDate1 = static_cast<DosDateTime>(date);
    }
  } else {
    uint32_t count = 0;
    // Each line holds at least two 4-byte text lengths, so 40 bytes left allow at most 5 lines; a
    // larger count is refused before the resize.
    if (!in.get(count) || count > in.left() / 8) return std::nullopt;
    a.status.resize(count);
    for (auto& [name, value] : a.status)
      if (!in.text(name) || !in.text(value)) return std::nullopt;
  }
  if (!in.whole()) return std::nullopt;
  return a;
}

}  // namespace morvane
