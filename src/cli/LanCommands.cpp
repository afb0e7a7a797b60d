#include "base/Text.h"
#include "cli/CliContext.h"
#include "cli/DaemonRoles.h"
#include "cli/LanFlags.h"
#include "cli/LanTransfer.h"
#include "lan/LanService.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <iostream>
#include <thread>

namespace morvane::cli {

void addLanFlags(CLI::App* command, LanFlags& flags) {
  command->add_option("--port", flags.port, "LAN port (default 9862)")->check(CLI::Range(1, 65535));
  command->add_option("--name", flags.name, "computer name shown to peers (default: host name)");
}

lan::LanService& startLan(CliContext& ctx, const LanFlags& flags, bool remember) {
  lan::LanOptions options;
  options.port = flags.port;
  options.pcName = flags.name;
  options.rememberNetworkStatus = remember;
  auto& service = ctx.engine().lan();
  service.configure(options);
  ctx.engine().state().ProgramRunning = true;
  service.start();
  return service;
}

int joinFailure(lan::LanService::NetworkOnResult result, uint16_t port) {
  if (result == lan::LanService::NetworkOnResult::PortInUse)
    return fail(lan::portInUseMessage(port) + " (choose another with --port)");
  return fail("cannot listen on UDP port " + std::to_string(port) + " (see DebugLog.txt)");
}

namespace {

std::string stateText(const lan::LanPeerRow& row) {
  return row.state ? std::to_string(*row.state) : "";
}

// Prints each peer that comes or goes, as the tray notices would show it.
class PrintingEvents : public lan::LanEvents {
public:
  // The peer's name in a notice comes escaped and capped (lan::Presence).
  void balloon(const std::string& text) override { std::cout << text << std::endl; }
};

// `daemon --lan`: joins the LAN as a headless peer (presence, share state, file transfer and
// line views of the shared files) and leaves it with [UserOffline] when the daemon stops.
class LanDaemonRole : public DaemonRole {
public:
  void addOptions(CLI::App& daemon) override {
    daemon.add_flag("--lan", on_, "join the LAN: presence, share state, shared files and line views");
    addLanFlags(&daemon, flags_);
  }
  bool enabled() const override { return on_; }
  int start(CliContext& ctx) override {
    ctx.engine().lan().setEvents(&events_);
    auto& service = startLan(ctx, flags_, true);
    auto result = service.networkOn();
    if (result != lan::LanService::NetworkOnResult::On) {
      stop(ctx);
      return joinFailure(result, flags_.port);
    }
    // Headless, there is no catalogue to wait for: idle at once (1, or 5 when sharing).
    service.setMyStatus(1);
    service.BrocastShareSetting();
    transfer_ = startTransfer(ctx);
    std::cout << "joined the LAN as " << service.MyPcName() << " " << service.MyIp()
              << " on port " << service.port() << std::endl;
    return 0;
  }
  void stop(CliContext& ctx) override {
    transfer_.reset();  // before the LAN peer it sends through
    ctx.engine().lan().stop();
    ctx.engine().lan().setEvents(nullptr);
  }

private:
  bool on_ = false;
  LanFlags flags_;
  PrintingEvents events_;
  std::unique_ptr<lan::FileTransmission> transfer_;
};

void setupLan(CLI::App& app, CliContext& ctx) {
  auto* lanCommand = app.add_subcommand("lan", "talk to the other computers of the LAN");
  lanCommand->require_subcommand(1);
  auto* peers = lanCommand->add_subcommand("peers", "announce this computer, list the peers heard");
  auto flags = std::make_shared<LanFlags>();
  auto wait = std::make_shared<double>(6.0);
  peers->add_option("--wait", *wait, "seconds to listen (default 6, longer than a ping period)")
      ->check(CLI::Range(0.0, 3600.0));
  addLanFlags(peers, *flags);
  peers->callback([&ctx, flags, wait] {
    ctx.action = [&ctx, flags, wait] {
      auto& service = startLan(ctx, *flags, false);
      auto result = service.networkOn();
      if (result != lan::LanService::NetworkOnResult::On) return joinFailure(result, flags->port);
      std::this_thread::sleep_for(std::chrono::duration<double>(*wait));
      auto rows = service.rows();
      service.stop();
      for (size_t i = 1; i < rows.size(); ++i) {
        const auto& r = rows[i];
        if (ctx.json) {
          nlohmann::json row = {{"name", r.name}, {"ip", r.ip}, {"state", nullptr},
                                {"share", r.share.value_or("")}};
          if (r.state) row["state"] = *r.state;
          std::cout << row.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        } else {
          // Every text here comes from a peer: escaped, so it cannot break the columns or
          // send the terminal control sequences.
          std::cout << escapeControlCharacters(r.name) << "\t" << r.ip << "\t" << stateText(r) << "\t"
                    << escapeControlCharacters(r.share.value_or("")) << "\n";
        }
      }
      return 0;
    };
  });
}

const DaemonRoleRegistration lanRole([]() -> std::unique_ptr<DaemonRole> {
  return std::make_unique<LanDaemonRole>();
});
const CommandRegistration lanRegistration("lan", setupLan);

}  // namespace
}  // namespace morvane::cli
