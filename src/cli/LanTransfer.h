#pragma once

#include "cli/CliContext.h"
#include "lan/FileTransmission.h"

#include <memory>

namespace morvane::cli {

// File transfer and line views on the engine's LAN peer, started: it serves the shared files
// and fetches. Reset it before the LAN peer stops.
std::unique_ptr<lan::FileTransmission> startTransfer(CliContext& ctx);

}  // namespace morvane::cli
