#pragma once

#include "base/FileDataRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvane::lan {

// The Size text of an end marker.
inline constexpr std::string_view kResultEnd = "ResultEnd";

// One "[FindAResult]" as the asker keeps it (a `UserDataRecord`).
struct UserDataRecord {
  std::string FileName;  // the name part of filePath
  std::string filePath;
  std::string Size;      // as received: the size text, empty for a folder
  std::string Modify;    // as received: the last-write time as text
  std::string WordStr;   // trimmed
  int32_t RecordType = 0;
  int32_t FileState = 0;
  // The exact figures a Morvane server adds beside the texts ("Bytes", "DosDate"); -1 when the
  // server sent none (the texts alone are what every peer understands).
  int64_t bytes = -1;
  DosDateTime date = -1;

  bool operator==(const UserDataRecord&) const = default;
};

// One result message for `row` (found on this server, `myIp`): path, size text (empty for a
// folder), date text, words and RecordType, plus the exact size and date.
std::string FindAResultMessage(const std::string& myIp, const FileDataRecord& row);
// The end marker: FilePath empty, Size "ResultEnd", RecordType 0.
std::string ResultEndMessage(const std::string& myIp);

// The last-write time as the result's date text, "YYYY-MM-DD HH:MM:SS"; empty when `date` is
// no date.
std::string modifyText(DosDateTime date);

// A received result: nullopt for the end marker. Trusts nothing: a RecordType that is not a
// number is 0, figures that are not numbers are -1.
struct ReceivedResult {
  bool end = false;
  UserDataRecord record;
};
ReceivedResult parseFindAResult(std::string_view message);

// The row a received record stands for (the CLI prints it as a local one): the exact figures
// when the server sent them, else -1.
FileDataRecord rowOfRecord(const UserDataRecord& record);

}  // namespace morvane::lan
