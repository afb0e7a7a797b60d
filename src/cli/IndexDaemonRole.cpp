#include "cli/DaemonRoles.h"

#include "base/DosDateTime.h"

#include <iostream>

namespace morvane::cli {
namespace {

class StatusLines : public CatalogueListener {
public:
  void catalogueStatus(const std::string& text, bool finished) override {
    if (finished) std::cerr << "catalogue: " << text << "\n";
  }
};

// Keeps the catalogue and the word index current from file changes. It is what `daemon` runs
// when no other role is chosen, and joins them with --index.
class IndexDaemonRole : public DaemonRole {
public:
  void addOptions(CLI::App& daemon) override {
    daemon.add_flag("--index", on_, "keep the catalogue and the word index current (the default role)");
  }
  bool enabled() const override { return on_; }
  bool isDefault() const override { return true; }

  int start(CliContext& ctx) override {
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
    std::cerr << "running; Ctrl-C stops\n";
    return 0;
  }

  void stop(CliContext& ctx) override {
    Engine& engine = ctx.engine();
    engine.state().ProgramRunning = false;
    engine.changeMonitor().stop();
    engine.indexSaver().flush();
    // The next start reads again only what was written after this moment.
    engine.settings().set("ExitTime", std::to_string(nowDosDateTime()));
  }

private:
  bool on_ = false;
};

const DaemonRoleRegistration registration([]() -> std::unique_ptr<DaemonRole> {
  return std::make_unique<IndexDaemonRole>();
});

}  // namespace
}  // namespace morvane::cli
