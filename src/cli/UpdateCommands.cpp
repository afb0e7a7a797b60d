/*
 * Adds `update check` and `update install`. Both build an Updater from the settings' update
 * source, a target and kVersion, and ask GetUpdateInfo. reportNoUpdate handles every outcome other
 * than a newer version. Check prints the offered version and message. Install resolves the --to
 * folder, downloads into it and prints each file written.
 */
#include "cli/CliContext.h"

#include "base/PathText.h"
#include "base/Text.h"
#include "update/Updater.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>

namespace morvane::cli {
namespace {

// A new Updater is built for each target; install builds one for the check and another for the
// download.
Updater updaterFor(CliContext& ctx, const UpdateTarget& target) {
  return Updater(UpdateSource::fromSettings(ctx.engine().settings()), target, kVersion);
}

// What a check that found no newer version says; the exit status of the command.
int reportNoUpdate(const UpdateCheck& check, bool installing) {
  // The same outcomes are treated differently by the two commands. An unset server or a
  // system-managed install is only a notice for check (status 0) but a failure for install.
  switch (check.outcome) {
    case UpdateCheck::NewestVersion:
      std::cout << "You are using the newest version.\n";
      return 0;
    case UpdateCheck::Off:
      if (installing) return fail("no update server is set (\"UpdateServer\" is empty)");
      std::cout << "No update server is set (\"UpdateServer\" is empty).\n";
      return 0;
    case UpdateCheck::ManagedBySystem:
      if (installing) return fail(kManagedBySystemText);
      std::cout << kManagedBySystemText << "\n";
      return 0;
    default:
      return fail("could not check for updates: " + check.error);
  }
}

int check(CliContext& ctx) {
  const UpdateCheck check = updaterFor(ctx, UpdateTarget::ofRunningProgram()).GetUpdateInfo();
  if (check.outcome != UpdateCheck::NewerVersion) return reportNoUpdate(check, false);
  if (ctx.json) {
    // The JSON holds the version, message and url as the server sent them. The replace handler
    // keeps text that is not valid UTF-8 from making dump throw.
    std::cout << nlohmann::json{{"version", check.info.version}, {"message", check.info.message},
                                {"url", check.info.url}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
              << "\n";
  } else {
    // The server's text reaches the terminal line by line, never a control character raw.
    std::cout << "A newer version " << escapeControlCharacters(check.info.version) << "\n";
    for (const std::string& line : splitLines(check.info.message)) std::cout << escapeControlCharacters(line) << "\n";
  }
  return 0;
}

int install(CliContext& ctx, const std::string& to) {
  UpdateTarget target = UpdateTarget::ofRunningProgram();
  // A folder still to be made is ours when its parent is; Download makes it only once there is
  // something to write, so a refusal leaves no trace.
  const std::filesystem::path dir = std::filesystem::absolute(withoutTrailingSlash(to));
  const std::string folder = withTrailingSlash(dir.string());
  // For a folder that does not exist yet, the check runs against its parent, the place the folder
  // would be created in. With no --to, the running program's own target is kept.
  if (!to.empty())
    target = {std::filesystem::exists(dir) ? folder : withTrailingSlash(dir.parent_path().string()), ""};
  const UpdateCheck check = updaterFor(ctx, target).GetUpdateInfo();
  if (check.outcome != UpdateCheck::NewerVersion) return reportNoUpdate(check, true);
  // After a successful check, the target becomes the requested folder itself, for the download.
  if (!to.empty()) target.folder = folder;
  const Updater updater = updaterFor(ctx, target);
  // The cancel flag is never set, so the download runs to its end or to an error.
  const std::atomic<bool> never{false};
  const InstallResult result = updater.Download(check.info.url, target.folder, false, {}, never);
  if (result.status != InstallResult::Installed)
    return fail("the update was not installed: " + result.error +
                (result.written.empty() ? " (nothing was changed)" : ""));
  for (const std::string& path : result.written) std::cout << path << "\n";
  return 0;
}

void setupUpdate(CLI::App& app, CliContext& ctx) {
  auto* update = app.add_subcommand("update", "ask the update server for a newer version, install it");
  update->require_subcommand(1);
  update->add_subcommand("check", "say whether a newer version is offered")->callback([&ctx] {
    ctx.action = [&ctx] { return check(ctx); };
  });
  auto* installCommand = update->add_subcommand(
      "install", "download, verify and unpack a newer version (no restart); prints the files written");
  auto to = std::make_shared<std::string>();
  installCommand->add_option("--to", *to, "unpack into DIR (default: the folder of this program)");
  installCommand->callback([&ctx, to] {
    ctx.action = [&ctx, to] { return install(ctx, *to); };
  });
}

const CommandRegistration registration("update", setupUpdate);

}  // namespace
}  // namespace morvane::cli
