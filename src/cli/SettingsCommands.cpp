/*
 * Adds `settings get` and `settings set`. Their arguments land in shared strings that the deferred
 * actions read after parsing. get prints a value and tells a file that cannot be read apart from a
 * key that is absent. set first passes the value through refusedSettingValue, then writes it and
 * reports the file's last error if writing fails.
 */
#include "base/SettingValues.h"
#include "cli/CliContext.h"

#include <iostream>

namespace morvane::cli {
namespace {

void setupSettings(CLI::App& app, CliContext& ctx) {
  auto* settings = app.add_subcommand("settings", "read or write one value of Setting.ini");
  // Exactly one of get or set must follow, so `settings` alone is a parse error.
  settings->require_subcommand(1);

  auto* get = settings->add_subcommand("get", "print the value of KEY");
  auto key = std::make_shared<std::string>();
  get->add_option("KEY", *key, "key (and section) name")->required();
  get->callback([&ctx, key] {
    ctx.action = [&ctx, key] {
      const SettingsFile& settings = ctx.engine().settings();
      auto value = settings.get(*key);
      if (!value) {
        // Unreadable is not "not set": the key may well be there.
        if (auto error = settings.unreadable()) return fail(*error);
        return fail("\"" + *key + "\" is not set");
      }
      std::cout << *value << "\n";
      return 0;
    };
  });

  auto* set = settings->add_subcommand("set", "write VALUE under KEY");
  auto setKey = std::make_shared<std::string>();
  auto setValue = std::make_shared<std::string>();
  set->add_option("KEY", *setKey, "key (and section) name")->required();
  set->add_option("VALUE", *setValue, "the new value")->required();
  set->callback([&ctx, setKey, setValue] {
    ctx.action = [&ctx, setKey, setValue] {
      // A refused value stops the command before the file is touched.
      if (const auto refused = refusedSettingValue(*setKey, *setValue)) return fail(*refused);
      if (!ctx.engine().settings().set(*setKey, *setValue))
        return fail(ctx.engine().settings().lastError());
      return 0;
    };
  });
}

const CommandRegistration registration("settings", setupSettings);

}  // namespace
}  // namespace morvane::cli
