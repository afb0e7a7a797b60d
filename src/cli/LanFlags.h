#pragma once

#include "cli/CliContext.h"
#include "lan/LanService.h"

#include <cstdint>
#include <string>

namespace morvane::cli {

// The options every LAN command shares.
struct LanFlags {
  uint16_t port = lan::kLanPort;
  std::string name;
};

void addLanFlags(CLI::App* command, LanFlags& flags);
// Configures and starts the engine's LAN peer (networking still off). `remember`: switching
// networking on or off is stored as "NetworkStatus".
lan::LanService& startLan(CliContext& ctx, const LanFlags& flags, bool remember);
// The failure of networkOn as the command reports it.
int joinFailure(lan::LanService::NetworkOnResult result, uint16_t port);

}  // namespace morvane::cli
