#include "cli/CliContext.h"
#include "lan/LanService.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <chrono>
#include <iostream>
#include <thread>

namespace morvane::cli {
namespace {

struct LanFlags {
  uint16_t port = lan::kLanPort;
  std::string name;
};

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

std::string stateText(const lan::LanPeerRow& row) {
  return row.state ? std::to_string(*row.state) : "";
}

// Prints each peer that comes or goes, as the tray notices would show it.
class PrintingEvents : public lan::LanEvents {
public:
  void balloon(const std::string& text) override { std::cout << text << std::endl; }
};

int joinFailure(lan::LanService::NetworkOnResult result, uint16_t port) {
  if (result == lan::LanService::NetworkOnResult::PortInUse)
    return fail(lan::portInUseMessage(port) + " (choose another with --port)");
  return fail("cannot listen on UDP port " + std::to_string(port) + " (see DebugLog.txt)");
}

// Blocks the calling thread until SIGINT or SIGTERM.
void waitForStopSignal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  int signal = 0;
  sigwait(&set, &signal);
}

void setupDaemon(CLI::App& app, CliContext& ctx) {
  auto* daemon = app.add_subcommand("daemon", "keep running as a background peer until stopped");
  auto lanOn = std::make_shared<bool>(false);
  auto flags = std::make_shared<LanFlags>();
  daemon->add_flag("--lan", *lanOn, "join the LAN: presence and share state");
  addLanFlags(daemon, *flags);
  daemon->callback([&ctx, lanOn, flags] {
    ctx.action = [&ctx, lanOn, flags] {
      if (!*lanOn) return fail("nothing to run: give --lan");
      // Signals are taken by sigwait only; every thread started below inherits the mask.
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, SIGINT);
      sigaddset(&set, SIGTERM);
      pthread_sigmask(SIG_BLOCK, &set, nullptr);
      PrintingEvents events;
      ctx.engine().lan().setEvents(&events);
      auto& service = startLan(ctx, *flags, true);
      auto result = service.networkOn();
      if (result != lan::LanService::NetworkOnResult::On) return joinFailure(result, flags->port);
      service.setMyStatus(1);
      service.BrocastShareSetting();
      std::cout << "joined the LAN as " << service.MyPcName() << " " << service.MyIp()
                << " on port " << service.port() << std::endl;
      waitForStopSignal();
      service.stop();
      ctx.engine().lan().setEvents(nullptr);
      return 0;
    };
  });
}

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
          std::cout << row.dump() << "\n";
        } else {
          std::cout << r.name << "\t" << r.ip << "\t" << stateText(r) << "\t"
                    << r.share.value_or("") << "\n";
        }
      }
      return 0;
    };
  });
}

const CommandRegistration daemonRegistration("daemon", setupDaemon);
const CommandRegistration lanRegistration("lan", setupLan);

}  // namespace
}  // namespace morvane::cli
