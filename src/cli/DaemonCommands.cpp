#include "cli/DaemonCommands.h"

#include "app/DosDateTime.h"

#include <csignal>
#include <iostream>
#include <map>
#include <thread>

namespace morvane::cli {
namespace {

volatile std::sig_atomic_t stopRequested = 0;

// The parts of each CLI context (one per process in practice; keyed so that nothing is global
// state shared between contexts).
std::map<CliContext*, std::vector<DaemonPart>>& partsByContext() {
  static std::map<CliContext*, std::vector<DaemonPart>> parts;
  return parts;
}

class StatusLines : public CatalogueListener {
public:
  void catalogueStatus(const std::string& text, bool finished) override {
    if (finished) std::cerr << "catalogue: " << text << "\n";
  }
};

int runDaemon(CliContext& ctx) {
  Engine& engine = ctx.engine();
  RunState& state = engine.state();
  state.ProgramRunning = true;
  state.ChangeMonitoringOn = true;

  // The stored index first, then the notifier, so that what changes while the catalogue is
  // read is not lost; the check then brings the index up to date with the catalogue.
  engine.loadStoredIndex();
  std::string error;
  if (!engine.startChangeMonitoring(&error)) return fail("cannot watch for changes: " + error);
  std::cerr << "watching with " << engine.changeMechanism() << "\n";
  StatusLines status;
  engine.loadCatalogue(&status);
  const CheckResult check = engine.checkIndex(true);
  if (check.status == CheckResult::Status::Completed)
    std::cerr << "index check: " << check.removed << " removed, " << check.modified
              << " read again, " << check.added << " added\n";

  auto& parts = partsByContext()[&ctx];
  size_t started = 0;
  int result = 0;
  for (; started < parts.size(); ++started) {
    std::string partError;
    if (!parts[started].start(engine, &partError)) {
      result = fail(parts[started].name + ": " + partError);
      break;
    }
  }
  if (result == 0) {
    stopRequested = 0;
    std::signal(SIGINT, [](int) { stopRequested = 1; });
    std::signal(SIGTERM, [](int) { stopRequested = 1; });
    std::cerr << "running; Ctrl-C stops\n";
    while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  while (started-- > 0)
    if (parts[started].stop) parts[started].stop();
  state.ProgramRunning = false;
  engine.indexMonitor().stop();
  engine.indexSaver().flush();
  // The next start reads again only what was written after this moment.
  engine.settings().set("ExitTime", std::to_string(nowDosDateTime()));
  return result;
}

void setupDaemon(CLI::App& app, CliContext& ctx) { daemonCommand(app, ctx); }

const CommandRegistration registration("daemon", setupDaemon);

}  // namespace

CLI::App& daemonCommand(CLI::App& app, CliContext& ctx) {
  auto found = app.get_subcommands([](CLI::App* s) { return s->get_name() == "daemon"; });
  if (!found.empty()) return *found.front();
  auto* cmd = app.add_subcommand(
      "daemon", "keep the catalogue and the word index current from file changes until stopped");
  cmd->callback([&ctx] { ctx.action = [&ctx] { return runDaemon(ctx); }; });
  return *cmd;
}

void addDaemonPart(CliContext& ctx, DaemonPart part) { partsByContext()[&ctx].push_back(std::move(part)); }

}  // namespace morvane::cli
