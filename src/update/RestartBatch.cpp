/*
 * Builds the Windows restart script line by line. Each path is quoted so that a folder with spaces
 * works, and the two goto loops retry the delete and the rename until they take effect.
 */
#include "update/RestartBatch.h"

namespace morvane {

std::string restartBatchText(const std::string& programFolder) {
  const std::string q = "\"";
  const std::string& P = programFolder;
  const std::string lines[] = {
      "taskkill /f /im Morvane.exe",
      ":Repeat1 ",
      "del " + q + P + "Morvane.exe" + q,
      " if   exist   " + q + P + "Morvane.exe" + q + "  goto   Repeat1",
      ":Repeat2 ",
      "rename " + q + P + "Morvane2.exe" + q + " " + q + "Morvane.exe" + q,
      " if   exist   " + q + P + "Morvane2.exe" + q + "  goto   Repeat2",
      q + P + "Morvane.exe" + q,
      "del " + q + P + "tmp3.bat" + q,
  };
  std::string text;
  // Lines are joined with CR LF, the line ending of batch files.
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace morvane
