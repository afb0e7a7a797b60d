#pragma once

#include <string_view>

namespace morvane::lan {

// The commands in dispatch order: a message selects the first of these whose bracketed text
// occurs anywhere in it. The numbers are the dispatch positions.
enum class LanCommand : int {
  None = 0,
  NewUser = 1,
  MyInfo = 2,
  SearchSonsult = 3,
  ConsultResult = 4,
  viewFileContent = 5,
  UserOffline = 6,
  AskForFile = 7,
  CheckFileExist = 8,
  CheckFileExistYes = 9,
  FileGetOk = 10,
  ShareState = 11,
  SynFileName = 12,
  SynCrc = 13,
  SysFile = 14,
  AskForSys = 15,
  SysOk = 16,
  AskSendSysFile = 17,
  GetSysFileReady = 18,
  Ping = 19,
  AskForSearch = 20,
  FoundFileText = 21,
  SearchingProgress = 22,
  StopSearchForOtherUser = 23,
  ViewFileFullContent = 24,
  AskForSearch2 = 25,
  FindAResult = 26,
  AskViewWordMatch = 27,
  FindAWordMatch = 28,
  StateChange = 29,
  ShareSetting = 30,
};

inline constexpr int kLanCommandCount = 30;

// "[NewUser]" and so on; empty for None.
std::string_view commandText(LanCommand command);

// The command that dispatch selects for `message`, or None.
LanCommand findLanCommand(std::string_view message);

// True when every byte is printable ASCII (blank to "~") and there is at least one: the only
// text a well-formed message can hold, since every value is escaped.
bool isWireText(std::string_view bytes);

}  // namespace morvane::lan
