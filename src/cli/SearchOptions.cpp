/*
 * Declares the `search` subcommand on app and binds each option to a field of o, reusing
 * addSearchFilterOptions for the filter options. It returns the command so the caller can attach
 * its own callback.
 */
#include "cli/SearchOptions.h"

namespace morvane::cli {

CLI::App* addSearchCommand(CLI::App& app, SearchOptions& o) {
  auto* cmd = app.add_subcommand("search", "search file names, folder names and indexed content");
  cmd->add_option("QUERY", o.query, "what to look for (a trailing blank asks for whole words)")->required();
  addSearchFilterOptions(cmd, o.filter);
  cmd->add_option("--sort", o.sort, "name, date or size")->check(CLI::IsMember({"name", "date", "size"}));
  cmd->add_flag("--desc", o.desc, "sort descending");
  cmd->add_option("--repeat", o.repeat, "run the search N more times and print median and p95 times (in this process)")
      ->check(CLI::NonNegativeNumber);
  // A standalone search never asks the running window or daemon.
  cmd->add_flag("--standalone", o.standalone, "search in this process even when the window or the daemon runs");
  return cmd;
}

}  // namespace morvane::cli
