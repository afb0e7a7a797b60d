/*
 * Builds the `daemon` subcommand from the roles registered through DaemonRoleRegistration. At
 * setup, each registered factory makes one role, which adds its own switch and options. When the
 * command runs, the roles whose switch was given start in registration order, or the default roles
 * when none was given. The thread then waits for SIGINT or SIGTERM and stops the started roles in
 * reverse order.
 */
#include "cli/DaemonRoles.h"

#include <csignal>
#include <vector>

namespace morvane::cli {
namespace {

// A function-local static is built on first call, so registrations in other files' static
// initialisers can push to it whatever their initialisation order.
std::vector<DaemonRoleFactory>& factories() {
  static std::vector<DaemonRoleFactory> list;
  return list;
}

void setupDaemon(CLI::App& app, CliContext& ctx) {
  auto* daemon = app.add_subcommand(
      "daemon", "keep the catalogue and index current (and serve what is chosen) until stopped");
  daemon->footer(
      "The daemon runs in the foreground until Ctrl+C (SIGINT) or SIGTERM; it does not fork.\n"
      "To run it at login, enable the systemd user unit that the package installs:\n"
      "  systemctl --user enable --now morvane-daemon.service\n"
      "(without the package: copy lib/systemd/user/morvane-daemon.service from an install prefix\n"
      "to ~/.config/systemd/user/, or start `morvane-cli daemon` from your session's autostart).");
  // Shared ownership keeps the roles alive in the callback and the action, which run after setup
  // returns.
  auto roles = std::make_shared<std::vector<std::unique_ptr<DaemonRole>>>();
  for (auto factory : factories()) {
    roles->push_back(factory());
    roles->back()->addOptions(*daemon);
  }
  daemon->callback([&ctx, roles] {
    ctx.action = [&ctx, roles] {
      std::vector<DaemonRole*> chosen;
      for (auto& role : *roles)
        if (role->enabled()) chosen.push_back(role.get());
      if (chosen.empty())
        for (auto& role : *roles)
          if (role->isDefault()) chosen.push_back(role.get());
      if (chosen.empty()) return fail("nothing to run: choose a role (see daemon --help)");
      // Only sigwait below takes the stop signals; every thread started from here on inherits
      // the mask.
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, SIGINT);
      sigaddset(&set, SIGTERM);
      // The mask is set before any role starts, so threads a role creates never receive these
      // signals themselves.
      pthread_sigmask(SIG_BLOCK, &set, nullptr);
      size_t started = 0;
      int status = 0;
      for (; started < chosen.size(); ++started)
        if ((status = chosen[started]->start(ctx)) != 0) break;
      if (status == 0) {
        int signal = 0;
        // Blocks until SIGINT or SIGTERM is pending; the signal's number is not used.
        sigwait(&set, &signal);
      }
      while (started > 0) chosen[--started]->stop(ctx);
      return status;
    };
  });
}

const CommandRegistration registration("daemon", setupDaemon);

}  // namespace

DaemonRoleRegistration::DaemonRoleRegistration(DaemonRoleFactory factory) {
  factories().push_back(factory);
}

}  // namespace morvane::cli
