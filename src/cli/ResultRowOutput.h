#pragma once

#include "base/FileDataRecord.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::cli {

// How rows are printed, from the global options (--json, --color, --null, --limit) and whether
// standard output is a terminal.
struct RowFormat {
  bool json = false;
  bool terminal = false;  // aligned columns under a header; otherwise tab-separated, no header
  bool color = false;     // kinds coloured and matches highlighted (terminal form only)
  bool nulls = false;     // only the paths, each ended by NUL (for xargs -0)
  int64_t limit = -1;     // rows printed at most; -1: all
};

// --color auto|always|never as a RowFormat: "auto" takes the terminal form and colour when
// standard output is a terminal (colour not when NO_COLOR is set), "always" forces both (so the
// terminal form can be seen through a pipe), "never" keeps the layout and drops the colour.
RowFormat rowFormatFor(bool json, const std::string& color, bool nulls, int64_t limit, bool stdoutIsTerminal);

// The one printer of result rows (search, scan, catalogue --list). Text columns: the kind in
// words (folder, file, content), the path, the size as BytesToStr, the date as YYYY-MM-DD HH:MM,
// the matched words. JSON: one object per row with the keys RecordType, filePath, Size1,
// FileDate1 (DOS date-time) and WordStr. Rows of a LAN peer name it: a PEER column first, or
// "peer" in JSON.
class ResultRowOutput {
public:
  // `query`: what the rows matched, highlighted in names and words when colour is on.
  // `peerColumn`: the rows come from LAN peers (add's `peer`).
  ResultRowOutput(const RowFormat& format, std::string_view query, bool peerColumn = false);
  ~ResultRowOutput();
  ResultRowOutput(const ResultRowOutput&) = delete;
  ResultRowOutput& operator=(const ResultRowOutput&) = delete;

  // Prints the row unless the limit is reached; false once no more rows will be printed.
  bool add(const FileDataRecord& row, const std::string* peer = nullptr);
  // Writes out what is buffered (rows that are found one by one show at once on a terminal).
  void flush();
  // Flushes, then the closing count ("N rows", "N of M rows" when the limit held rows back):
  // on standard output on a terminal, on standard error when piped (so that the rows alone
  // reach the next program); none with --json or --null.
  void finish();

  size_t printed() const { return printed_; }

private:
  void text(const FileDataRecord& row, const std::string* peer);
  std::string highlighted(std::string_view escaped) const;

  RowFormat format_;
  std::vector<std::string> terms_;  // lower-cased pieces of the query to highlight
  std::string out_;
  size_t printed_ = 0, seen_ = 0;
  bool headerShown_ = false;
  bool peerColumn_ = false;
};

// Every row of a search through one ResultRowOutput, then its closing count.
void printRows(const RowFormat& format, std::string_view query, const std::vector<FileDataRecord>& rows);

}  // namespace morvane::cli
