#include "base/Text.h"
#include "cli/CliContext.h"
#include "cli/DaemonRoles.h"
#include "cli/LanFlags.h"
#include "cli/LanTransfer.h"
#include "cli/ResultRowOutput.h"
#include "cli/SearchFilterOptions.h"
#include "lan/LanRemoteSearch.h"
#include "lan/LanService.h"
#include "platform/NetworkAdapters.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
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

// `daemon --lan`: joins the LAN as a headless peer (presence, share state, the searches peers
// ask for, served from the catalogue and the index, file transfer and line views of the shared
// files) and leaves it with [UserOffline] when the daemon stops.
class LanDaemonRole : public DaemonRole {
public:
  void addOptions(CLI::App& daemon) override {
    daemon.add_flag("--lan", on_, "join the LAN: presence, share state, serving peers' searches, shared files and line views");
    addLanFlags(&daemon, flags_);
    daemon_ = &daemon;
  }
  bool enabled() const override { return on_; }
  int start(CliContext& ctx) override {
    // With --index the start-up sequence loads the catalogue and the index and keeps them
    // current; alone, this role reads them once, as a search does, so there is something to
    // serve. Peers asking meanwhile get what is loaded so far.
    if (daemon_->count("--index") == 0) loadData(ctx.engine());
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
    ctx.engine().lanSearch().stop();
    transfer_.reset();  // before the LAN peer it sends through
    ctx.engine().lan().stop();
    ctx.engine().lan().setEvents(nullptr);
    if (loader_.joinable()) {
      ctx.engine().catalogue().stopLoading();
      loader_.join();
    }
  }

private:
  void loadData(Engine& engine) {
    loader_ = std::thread([&engine] {
      engine.loadCatalogue();
      if (!engine.state().CatalogueLoaded) return;  // stopped while loading
      engine.loadStoredIndex();
      engine.checkIndex(false, false);
      std::cerr << "serving searches from the catalogue and the index" << std::endl;
    });
  }

  bool on_ = false;
  LanFlags flags_;
  PrintingEvents events_;
  CLI::App* daemon_ = nullptr;
  std::thread loader_;
  std::unique_ptr<lan::FileTransmission> transfer_;
};

struct LanSearchOptions {
  LanFlags lan;
  std::vector<std::string> peers;
  SearchFilterOptions filter;
  double wait = 3.0;
  std::string query;
};

// Counts the peers whose end marker has come.
class AnswerWait : public lan::RemoteSearchEvents {
public:
  void showResult(int, const lan::UserInfoRecord&, const std::vector<lan::UserDataRecord>&) override {
    std::lock_guard lock(mutex_);
    ++answered_;
    changed_.notify_all();
  }
  // Waits until `count` peers answered or `limit` passed; returns how many answered.
  size_t waitFor(size_t count, std::chrono::duration<double> limit) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return answered_ >= count; });
    return answered_;
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t answered_ = 0;
};

// The rows to ask: the given addresses, or the peers heard (in list order).
std::vector<lan::LanPeerRow> peersToAsk(lan::LanService& service, const std::vector<std::string>& given) {
  std::vector<lan::LanPeerRow> rows = service.rows();
  if (given.empty()) {
    for (size_t i = 1; i < rows.size(); ++i) rows[i].checked = true;
    return rows;
  }
  std::vector<lan::LanPeerRow> asked{rows.at(0)};
  for (const auto& ip : given) {
    lan::LanPeerRow row{ip, ip, std::nullopt, std::nullopt, true, 0};
    for (size_t i = 1; i < rows.size(); ++i)
      if (rows[i].ip == ip) row.name = rows[i].name;
    asked.push_back(row);
  }
  return asked;
}

int runLanSearch(CliContext& ctx, const LanSearchOptions& o) {
  std::string error;
  const std::optional<FilterState> filters = filterStateOf(o.filter, &error);
  if (!filters) return fail(error);
  for (const auto& ip : o.peers)
    if (uint32_t address; !platform::parseIpv4(ip, address)) return fail("--peer: not an IPv4 address: " + ip);
  auto& service = startLan(ctx, o.lan, false);
  auto result = service.networkOn();
  if (result != lan::LanService::NetworkOnResult::On) return joinFailure(result, o.lan.port);
  // The peers answer the announcement at once; a second is ample on a LAN.
  if (o.peers.empty()) std::this_thread::sleep_for(std::chrono::seconds(1));
  const auto rows = peersToAsk(service, o.peers);
  if (rows.size() <= 1) {
    service.stop();
    return fail("no peer heard on port " + std::to_string(service.port()) + " (name one with --peer)");
  }
  if (rows.size() - 1 > lan::LanSearchAsker::kSlots)
    std::cerr << "morvane-cli: " << rows.size() - 1 << " peers heard; asking the first "
              << lan::LanSearchAsker::kSlots << "\n";
  AnswerWait answers;
  auto& asker = ctx.engine().lanSearch().asker();
  asker.setEvents(&answers);
  const auto asked = asker.AskForSearch(lan::makeRemoteSearchRequest(o.query, *filters, o.filter.sources()), rows);
  const size_t answered = answers.waitFor(asked.size(), std::chrono::duration<double>(o.wait));
  asker.setEvents(nullptr);
  ctx.engine().lanSearch().stop();
  service.stop();
  const auto slots = asker.peerSlots();
  ResultRowOutput output(ctx.rowFormat(), o.query, true);
  for (size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i].hasBeenShow) continue;
    for (const auto& record : asker.records(static_cast<int>(i))) output.add(lan::rowOfRecord(record), &slots[i].IP);
  }
  output.flush();
  for (const auto& slot : slots) {
    // The peer's name is its own choice: escaped before it reaches the terminal.
    const std::string who =
        slot.UserName == slot.IP ? slot.IP : escapeControlCharacters(slot.UserName) + " (" + slot.IP + ")";
    if (!slot.hasBeenShow) std::cerr << "morvane-cli: no answer from " << who << "\n";
    else if (!ctx.json && !ctx.nulls) std::cout << slot.FileNum << " rows from " << who << "\n";
  }
  if (answered == 0) return fail("no peer answered within " + std::to_string(o.wait) + " s");
  return 0;
}

void setupLanSearch(CLI::App* lanCommand, CliContext& ctx) {
  auto o = std::make_shared<LanSearchOptions>();
  auto* cmd = lanCommand->add_subcommand("search", "ask the peers of the LAN to search their shared files");
  cmd->add_option("QUERY", o->query, "what to look for")->required();
  cmd->add_option("--peer", o->peers, "ask this address (repeatable; default: the peers heard)")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  addSearchFilterOptions(cmd, o->filter);
  cmd->add_option("--wait", o->wait, "seconds to wait for the peers' answers (default 3)")->check(CLI::Range(0.0, 3600.0));
  addLanFlags(cmd, o->lan);
  cmd->callback([&ctx, o] { ctx.action = [&ctx, o] { return runLanSearch(ctx, *o); }; });
}

void setupLan(CLI::App& app, CliContext& ctx) {
  auto* lanCommand = app.add_subcommand("lan", "talk to the other computers of the LAN");
  lanCommand->require_subcommand(1);
  setupLanSearch(lanCommand, ctx);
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
