/*
 * Fetches one shared file from a LAN peer and waits until it has arrived. runGet starts the
 * engine's LAN peer, turns networking on and resolves the peer to an address with peerAddress. It
 * then starts a file transfer, queues a single get and polls that queue entry, drawing the
 * progress bar, until the entry is received or failed. The transfer is reset before the LAN peer
 * stops. On success the saved path goes to standard output, and the size and time go to standard
 * error.
 */
#include "base/FileIO.h"
#include "base/BytesToStr.h"
#include "base/Text.h"
#include "cli/CliContext.h"
#include "cli/LanFlags.h"
#include "cli/LanTransfer.h"
#include "cli/TransferProgressBar.h"
#include "lan/FileTransmission.h"
#include "lan/LanService.h"
#include "platform/NetworkAdapters.h"

#include <chrono>
#include <iostream>
#include <thread>

namespace morvane::cli {

namespace {

using namespace std::chrono_literals;

struct GetArgs {
  std::string peer;
  std::string path;
  std::string to;
  double wait = 6.0;
  LanFlags flags;
};

// The address of `peer`: itself when it is one, else the address of the peer listed under that
// name within `wait` seconds.
std::string peerAddress(lan::LanService& service, const std::string& peer, double wait) {
  // A dotted IPv4 address is used as given, with no wait; anything else is taken as a computer
  // name.
  uint32_t address;
  if (platform::parseIpv4(peer, address)) return peer;
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait);
  // A do-while, so even --wait 0 reads the peer list once; with the default 6 s the list is read
  // about every 100 ms, some 60 times.
  do {
    auto rows = service.rows();
    // Row 0 is skipped, as in the peers listing; the first row whose name matches wins.
    for (size_t i = 1; i < rows.size(); ++i)
      if (rows[i].name == peer) return rows[i].ip;
    std::this_thread::sleep_for(100ms);
  } while (std::chrono::steady_clock::now() < until);
  return {};
}

int runGet(CliContext& ctx, const GetArgs& args) {
  // An empty --to leaves the choice of folder to the transfer (SaveFilePath, else the receive
  // folder).
  if (!args.to.empty() && !isFolder(args.to)) return fail("not a folder: " + args.to);
  auto& service = startLan(ctx, args.flags, false);
  auto result = service.networkOn();
  if (result != lan::LanService::NetworkOnResult::On) return joinFailure(result, args.flags.port);
  std::string ip = peerAddress(service, args.peer, args.wait);
  if (ip.empty()) {
    service.stop();
    return fail("no peer called " + escapeControlCharacters(args.peer) + " was heard");
  }
  auto transfer = startTransfer(ctx);
  TransferProgressBar bar;
  transfer->setEvents(&bar);
  // getFiles returns how many files it queued; anything but 1 means this get was not queued.
  if (transfer->getFiles({{args.peer, ip, args.path, ""}}, args.to) != 1) return fail("the queue is full");
  lan::QueueRecord entry;
  for (;;) {
    // The entry just queued is read as the last of the queue; its status is polled every 200 ms
    // until it settles.
    entry = transfer->queue().entries().back();
    if (entry.Status == lan::QueueRecord::Received || entry.Status == lan::QueueRecord::Failed) break;
    bar.draw();
    std::this_thread::sleep_for(200ms);
  }
  bar.finish();
  transfer->setEvents(nullptr);
  // Reset before service.stop(), as startTransfer requires.
  transfer.reset();
  service.stop();
  if (entry.Status != lan::QueueRecord::Received)
    return fail("cannot get " + escapeControlCharacters(args.path) + " from " + ip + ": " +
                escapeControlCharacters(entry.progress));
  double seconds = bar.seconds();
  std::cout << entry.savePath + entry.filename << "\n";
  // BytesToStr ends in a blank, which separates the size from "in".
  std::cerr << BytesToStr(static_cast<int64_t>(entry.received)) << "in " << std::fixed;
  std::cerr.precision(2);
  std::cerr << seconds << " s\n";
  return 0;
}

// `lan get PEER PATH [--to DIR]`: fetches one file of a peer as "Get  File" does.
void setupLanGet(CLI::App& app, CliContext& ctx) {
  auto* lanCommand = app.get_subcommand("lan");
  auto args = std::make_shared<GetArgs>();
  auto* get = lanCommand->add_subcommand("get", "fetch a shared file from a peer");
  get->add_option("PEER", args->peer, "the peer's address, or its computer name")->required();
  get->add_option("PATH", args->path, "the file's full path on the peer")->required();
  get->add_option("--to", args->to, "folder to save into (default: SaveFilePath, else the receive folder)");
  get->add_option("--wait", args->wait, "seconds to listen for a peer named by its name (default 6)")
      ->check(CLI::Range(0.0, 3600.0));
  addLanFlags(get, args->flags);
  get->callback([&ctx, args] {
    ctx.action = [&ctx, args] { return runGet(ctx, *args); };
  });
}

// Sorted after "lan", whose command it joins.
const CommandRegistration registration("lan-get", setupLanGet);

}  // namespace
}  // namespace morvane::cli
