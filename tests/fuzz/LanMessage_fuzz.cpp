// libFuzzer target for everything that reads a received datagram: the wire check, command
// lookup, field lookup and unescaping, and the whole receive path of a peer (queue, duplicate
// filter, presence handlers) with networking off so that nothing is sent.
#include "base/DataFolders.h"
#include "base/DebugLog.h"
#include "base/RunState.h"
#include "base/SettingsFile.h"
#include "lan/LanCommand.h"
#include "lan/LanMessage.h"
#include "lan/LanService.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// The peer's folders, settings, log and run state, as the program would hand them over.
struct FuzzPeer {
  explicit FuzzPeer(const std::string& base)
      : folders(base + "/home", base + "/data"),
        settings(folders.settingsFilePath()),
        log(folders.debugLogPath()),
        lan(morvane::lan::LanDeps{settings, folders, log, state}) {}

  morvane::RunState state;
  morvane::DataFolders folders;
  morvane::SettingsFile settings;
  morvane::DebugLog log;
  morvane::lan::LanService lan;
};

morvane::lan::LanService* peer = nullptr;

const char* const kFields[] = {"IP", "UserName", "Status", "HardCode", "HardcodeAndPcName",
                               "ExactTime", "ShareFileName", "ShareFileText", ""};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string base = std::filesystem::temp_directory_path() / ("morvane-fuzz-" + std::to_string(::getpid()));
  static FuzzPeer p(base);
  morvane::lan::LanOptions options;
  options.pcName = "fuzz";
  options.myIp = "192.0.2.1";
  p.lan.configure(options);
  p.state.ProgramRunning = true;
  p.lan.start();
  peer = &p.lan;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace morvane::lan;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Unescaping never produces a NUL, and escaping what it produced reads back the same.
  std::u16string value = UnicodeToStr16(bytes);
  if (value.find(u'\0') != std::u16string::npos) std::abort();
  if (UnicodeToStr16(StrToUnicode16(value)) != value) std::abort();
  std::string wire = StrToUnicode(UnicodeToStr(bytes));
  if (!wire.empty() && !isWireText(wire)) std::abort();

  for (const char* field : kFields) {
    std::string v = getNode(bytes, field);
    if (getNode(setNode("[Ping]", field[0] ? field : "X", v), field[0] ? field : "X") != v)
      std::abort();
  }
  LanCommand command = findLanCommand(bytes);
  if (command != LanCommand::None && bytes.find(commandText(command)) == std::string_view::npos)
    std::abort();

  peer->receiveDatagram(bytes, 0xC0000202);
  peer->dispatchPending();
  if (peer->rows().size() > PeerList::kMaxRows) std::abort();
  return 0;
}
