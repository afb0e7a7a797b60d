#pragma once

#include "cli/CliContext.h"

#include <memory>

namespace morvane::cli {

// One job of `morvane-cli daemon` (LAN presence, index maintenance, ...). Each role lives in
// its own file, adds its switch and options to the daemon command, and is started when its
// switch is given (the default role when no switch is); the daemon then runs until SIGINT or SIGTERM and stops the roles in
// reverse order.
class DaemonRole {
public:
  virtual ~DaemonRole() = default;
  virtual void addOptions(CLI::App& daemon) = 0;
  virtual bool enabled() const = 0;
  // Runs when no role is chosen on the command line.
  virtual bool isDefault() const { return false; }
  // 0 when running; otherwise the exit status (after reporting through fail()).
  virtual int start(CliContext& ctx) = 0;
  virtual void stop(CliContext& ctx) = 0;
};

using DaemonRoleFactory = std::unique_ptr<DaemonRole> (*)();
struct DaemonRoleRegistration {
  explicit DaemonRoleRegistration(DaemonRoleFactory factory);
};

}  // namespace morvane::cli
