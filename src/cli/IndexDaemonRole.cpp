#include "base/Text.h"
#include "catalogue/CatalogueListener.h"
#include "cli/DaemonRoles.h"
#include "engine/StartupSequence.h"

#include <iostream>

namespace morvane::cli {
namespace {

class StatusLines : public CatalogueListener {
public:
  void catalogueStatus(const std::string& text, bool finished) override {
    if (finished) std::cerr << "catalogue: " << escapeControlCharacters(text) << "\n";
  }
};

// Keeps the catalogue and the word index current from file changes, through the same start-up
// and shut-down as the window. It is what `daemon` runs when no other role is chosen, and joins
// them with --index.
class IndexDaemonRole : public DaemonRole {
public:
  void addOptions(CLI::App& daemon) override {
    daemon.add_flag("--index", on_, "keep the catalogue and the word index current (the default role)");
  }
  bool enabled() const override { return on_; }
  bool isDefault() const override { return true; }

  int start(CliContext& ctx) override {
    Engine& engine = ctx.engine();
    // One writer per data folder: a second daemon (or one beside the window) refuses.
    if (std::string error; !engine.indexStore().acquireWriter(&error)) return fail(error);
    StartupHooks hooks;
    // These texts name paths from the disk: escaped before they reach the terminal.
    hooks.storeProblem = [](const std::string& text) { std::cerr << escapeControlCharacters(text) << std::endl; };
    hooks.catalogueStatus = std::make_shared<StatusLines>();
    hooks.catalogueNote = [](const std::string& text) {
      std::cerr << "catalogue: " << escapeControlCharacters(text) << std::endl;
    };
    hooks.queryProgram = "daemon";
    hooks.monitorFailed = [this](const std::string& reason) { monitorFailure_ = reason; };
    hooks.indexChecked = [](const CheckResult& check) {
      if (check.status == CheckResult::Status::Completed)
        std::cerr << "index check: " << check.removed << " removed, " << check.modified
                  << " read again, " << check.added << " added" << std::endl;
    };
    sequence_ = std::make_unique<StartupSequence>(engine, std::move(hooks));
    sequence_->run();
    if (!monitorFailure_.empty()) {
      stop(ctx);
      return fail("cannot watch for changes: " + monitorFailure_);
    }
    if (engine.state().ChangeMonitoringOn)
      std::cerr << "watching with " << engine.changeMechanism() << "\n";
    else
      std::cerr << "change monitoring is off (monitorFilesChange is NO in Setting.ini)\n";
    std::cerr << "running; Ctrl-C stops" << std::endl;
    return 0;
  }

  void stop(CliContext&) override {
    if (!sequence_) return;
    sequence_->shutDown();
    sequence_.reset();
  }

private:
  bool on_ = false;
  std::unique_ptr<StartupSequence> sequence_;
  std::string monitorFailure_;  // set by the sequence's monitor step
};

const DaemonRoleRegistration registration([]() -> std::unique_ptr<DaemonRole> {
  return std::make_unique<IndexDaemonRole>();
});

}  // namespace
}  // namespace morvane::cli
