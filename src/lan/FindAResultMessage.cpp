/*
 * Builds and parses the "[FindAResult]" search-result messages: one for each matching row, plus an
 * end marker recognised by its Size node. Parsing turns a message back into a UserDataRecord, and
 * rowOfRecord maps that record to a FileDataRecord.
 */
#include "lan/FindAResultMessage.h"

#include "base/BytesToStr.h"
#include "base/Text.h"
#include "lan/LanMessage.h"

#include <cstdio>

namespace morvane::lan {

std::string modifyText(DosDateTime date) {
  const auto t = unpackDosDateTime(date);
  // -1 and a date that does not unpack both give an empty text; any other date gives a zero-padded
  // "YYYY-MM-DD hh:mm:ss".
  if (date == -1 || !t) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t->year, t->month, t->day,
                t->hour, t->minute, t->second);
  return text;
}

std::string FindAResultMessage(const std::string& myIp, const FileDataRecord& row) {
  // A folder row sends an empty Size and Bytes 0, whatever Size1 holds. Size carries the readable
  // form and Bytes the exact count.
  const bool folder = row.RecordType == kFolderNameRow;
  std::string m = "[FindAResult]";
  m = setNode(std::move(m), "IP", myIp);
  m = setNode(std::move(m), "FilePath", row.filePath);
  m = setNode(std::move(m), "Size", folder ? std::string() : BytesToStr(row.Size1));
  m = setNode(std::move(m), "Modify", modifyText(row.FileDate1));
  m = setNode(std::move(m), "WordStr", row.WordStr);
  m = setNode(std::move(m), "RecordType", std::to_string(row.RecordType));
  m = setNode(std::move(m), "Bytes", std::to_string(folder ? 0 : row.Size1));
  return setNode(std::move(m), "DosDate", std::to_string(row.FileDate1));
}

std::string ResultEndMessage(const std::string& myIp) {
  std::string m = "[FindAResult]";
  m = setNode(std::move(m), "IP", myIp);
  m = setNode(std::move(m), "FilePath", "");
  // The end marker carries kResultEnd in Size and has no Bytes or DosDate node.
  m = setNode(std::move(m), "Size", kResultEnd);
  m = setNode(std::move(m), "Modify", "");
  m = setNode(std::move(m), "WordStr", "");
  return setNode(std::move(m), "RecordType", "0");
}

ReceivedResult parseFindAResult(std::string_view message) {
  ReceivedResult out;
  UserDataRecord& r = out.record;
  r.Size = getNode(message, "Size");
  // Size is read first because it alone marks the end; no other field is read then.
  if (r.Size == kResultEnd) {
    out.end = true;
    return out;
  }
  r.filePath = getNode(message, "FilePath");
  // Either separator ends the folder part, and a path with neither is its own file name.
  const size_t slash = r.filePath.find_last_of("/\\");
  r.FileName = slash == std::string::npos ? r.filePath : r.filePath.substr(slash + 1);
  r.Modify = getNode(message, "Modify");
  r.WordStr = std::string(trimmed(getNode(message, "WordStr")));
  // Missing or non-numeric numbers fall back: RecordType to 0, bytes and date to -1, and a date of
  // -1 gives no text in modifyText.
  r.RecordType = parseDecimal<int32_t>(getNode(message, "RecordType")).value_or(0);
  r.bytes = parseDecimal<int64_t>(getNode(message, "Bytes")).value_or(-1);
  r.date = parseDecimal<int32_t>(getNode(message, "DosDate")).value_or(-1);
  return out;
}

FileDataRecord rowOfRecord(const UserDataRecord& r) {
  return {r.filePath, r.WordStr, r.bytes, r.date, r.RecordType};
}

}  // namespace morvane::lan
