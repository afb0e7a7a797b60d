/*
 * Tests the pure steps behind the update check and restart, each driven by a table.
 * parseUpdateInfo takes each value from the bytes between the first begin marker and the first end
 * marker of its pair. It refuses the reply when any pair is missing or its end comes first.
 * isNewerVersion compares dotted numbers field by field against the running version.
 * restartBatchText must produce a batch script byte for byte.
 */
#include "update/DottedVersion.h"
#include "update/RestartBatch.h"
#include "update/UpdateInfo.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

// parsed says whether parseUpdateInfo must return a value; version, message and url are checked
// only when it does.
struct InfoCase {
  const char* what;
  const char* reply;
  bool parsed;
  const char* version;
  const char* message;
  const char* url;
};

TEST(UpdateInfo, MarkersGiveExactlyTheBytesBetweenThem) {
  const InfoCase cases[] = {
      {"plain", "#version_Begin1.3.0#version_End#message_BeginHello#message_End#URL_Beginhttp://h/u.zip#URL_End",
       true, "1.3.0", "Hello", "http://h/u.zip"},
      {"any order, text around", "junk\n#URL_Beginu#URL_End x #message_Beginm#message_End#version_Begin2#version_End tail",
       true, "2", "m", "u"},
      {"a line break before the end marker is part of the value",
       "#version_Begin1.2.5\r\n#version_End#message_Begin\r\nLine one\r\nLine two\r\n#message_End#URL_Begin u #URL_End",
       true, "1.2.5\r\n", "\r\nLine one\r\nLine two\r\n", " u "},
      {"only the first occurrence counts",
       "#version_Begin1#version_End#version_Begin9#version_End#message_Beginm#message_End#URL_Beginu#URL_End",
       true, "1", "m", "u"},
      {"empty values", "#version_Begin#version_End#message_Begin#message_End#URL_Begin#URL_End", true, "", "", ""},
      {"no version markers", "#message_Beginm#message_End#URL_Beginu#URL_End", false, "", "", ""},
      {"no end of the URL", "#version_Begin1#version_End#message_Beginm#message_End#URL_Beginu", false, "", "", ""},
      {"the first end marker before the begin marker",
       "#version_End#version_Begin1#version_End#message_Beginm#message_End#URL_Beginu#URL_End", false, "", "", ""},
      {"an empty reply", "", false, "", "", ""},
  };
  for (const InfoCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto info = parseUpdateInfo(c.reply);
    // ASSERT_EQ ends the whole test at the first case whose parse result differs, and the trace
    // names that case.
    ASSERT_EQ(info.has_value(), c.parsed);
    if (!info) continue;
    EXPECT_EQ(info->version, c.version);
    EXPECT_EQ(info->message, c.message);
    EXPECT_EQ(info->url, c.url);
  }
}

TEST(DottedVersion, OnlyANumericallyNewerVersionIsNewer) {
  const struct {
    const char* offered;
    bool newer;
  } cases[] = {
      {"1.2.6", true},     {"1.3", true},        {"2", true},          {"1.10.0", true},  // 10 > 2, not text order
      {"1.2.5.1", true},   {"1.2.5", false},     {"1.2.5.0", false},   {"1.2.4", false},  // no rollback
      {"0.9.9", false},    {"1.2.5\r\n", false}, {"1.2.6\n", false},   {" 1.2.6", false},
      {"1..6", false},     {"1.2.x", false},     {"", false},          {"1.2.", false},
      {"9999999999", false},  // more than nine digits is no version
  };
  // The offered text is printed in quotes so that blanks and line breaks show in a failure.
  for (const auto& c : cases) EXPECT_EQ(isNewerVersion(c.offered, "1.2.5"), c.newer) << '"' << c.offered << '"';
}

// The script kills the running executable and deletes it, retrying until it is gone. It then
// renames Morvane2.exe into its place, retrying likewise, starts it and deletes its own tmp3.bat;
// blanks and CR LF must match exactly.
TEST(RestartBatch, NineLinesWithExactBlanksAndCrLf) {
  // The folder ends with a backslash, so file names are appended to it directly.
  const std::string P = "C:\\Program Files\\Morvane\\";
  EXPECT_EQ(restartBatchText(P),
            "taskkill /f /im Morvane.exe\r\n"
            ":Repeat1 \r\n"
            "del \"C:\\Program Files\\Morvane\\Morvane.exe\"\r\n"
            " if   exist   \"C:\\Program Files\\Morvane\\Morvane.exe\"  goto   Repeat1\r\n"
            ":Repeat2 \r\n"
            "rename \"C:\\Program Files\\Morvane\\Morvane2.exe\" \"Morvane.exe\"\r\n"
            " if   exist   \"C:\\Program Files\\Morvane\\Morvane2.exe\"  goto   Repeat2\r\n"
            "\"C:\\Program Files\\Morvane\\Morvane.exe\"\r\n"
            "del \"C:\\Program Files\\Morvane\\tmp3.bat\"\r\n");
}

}  // namespace
}  // namespace morvane
