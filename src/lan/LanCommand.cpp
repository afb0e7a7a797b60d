/*
 * Maps each LanCommand to its bracketed wire text and back, using one table indexed by the enum's
 * number, and checks that received bytes can be a message at all.
 */
#include "lan/LanCommand.h"

#include <array>

namespace morvane::lan {
namespace {

// Entry n is the text of command n and entry 0 (None) is empty. The order must match the enum,
// because commandText indexes this table and findLanCommand scans it upward, so a message holding
// both "[MyInfo]" and "[Ping]" selects MyInfo.
constexpr std::array<std::string_view, kLanCommandCount + 1> kTexts = {
    "",
    "[NewUser]",
    "[MyInfo]",
    "[SearchSonsult]",
    "[ConsultResult]",
    "[viewFileContent]",
    "[UserOffline]",
    "[AskForFile]",
    "[CheckFileExist]",
    "[CheckFileExist=YES]",
    "[FileGetOk]",
    "[ShareState]",
    "[SynFileName]",
    "[SynCrc]",
    "[SysFile]",
    "[AskForSys]",
    "[SysOk]",
    "[AskSendSysFile]",
    "[GetSysFileReady]",
    "[Ping]",
    "[AskForSearch]",
    "[FoundFileText]",
    "[SearchingProgress]",
    "[StopSearchForOtherUser]",
    "[ViewFileFullContent]",
    "[AskForSearch2]",
    "[FindAResult]",
    "[AskViewWordMatch]",
    "[FindAWordMatch]",
    "[StateChange]",
    "[ShareSetting]",
};

}  // namespace

std::string_view commandText(LanCommand command) {
  int n = static_cast<int>(command);
  // None and any number outside 1 to kLanCommandCount give an empty view rather than reading past
  // the table.
  return n > 0 && n <= kLanCommandCount ? kTexts[n] : std::string_view{};
}

LanCommand findLanCommand(std::string_view message) {
  // Every command text starts with "[" and ends with "]"; a message without both cannot
  // hold one, which keeps junk cheap.
  if (message.find('[') == std::string_view::npos) return LanCommand::None;
  // A linear scan of at most kLanCommandCount substring searches; the first text found decides.
  for (int n = 1; n <= kLanCommandCount; ++n)
    if (message.find(kTexts[n]) != std::string_view::npos) return static_cast<LanCommand>(n);
  return LanCommand::None;
}

bool isWireText(std::string_view bytes) {
  if (bytes.empty()) return false;
  // A byte of 0x80 or above fails one of the two tests whether char is signed or not.
  for (char c : bytes)
    if (c < ' ' || c > '~') return false;
  return true;
}

}  // namespace morvane::lan
