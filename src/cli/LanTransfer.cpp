/*
 * Builds a file transfer on the engine's LAN peer, settings, folders and log, reading shared
 * files' text through the extractor, and starts it.
 */
#include "cli/LanTransfer.h"

namespace morvane::cli {

std::unique_ptr<lan::FileTransmission> startTransfer(CliContext& ctx) {
  Engine& engine = ctx.engine();
  auto transfer = std::make_unique<lan::FileTransmission>(lan::TransferDeps{
      engine.lan(), engine.settings(), engine.folders(), engine.log(),
      [&engine](const std::string& path) { return engine.extractor().ReadFileContent(path); }});
  transfer->start();
  return transfer;
}

}  // namespace morvane::cli
