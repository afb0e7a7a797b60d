/*
 * Adds two commands. catalogue builds the name catalogue over the chosen drives and either lists
 * it as result rows or prints entry, folder and memory figures. watch starts a change notifier on
 * the drive roots and prints each queued event until SIGINT or SIGTERM. Each setup only stores an
 * action in the context, so the engine is made only when that action runs. Both register from
 * static objects, so linking this file is enough to add them.
 */
#include "base/Text.h"
#include "catalogue/Catalogue.h"
#include "cli/CliContext.h"
#include "platform/MountTable.h"

#include <nlohmann/json.hpp>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <shared_mutex>

namespace morvane::cli {
namespace {

// Shows the load's status texts: one rewritten line on a terminal, plain lines otherwise (every
// drive and "Ready", not every 300 files).
class ProgressLine : public CatalogueListener {
public:
  ProgressLine() : terminal_(::isatty(STDERR_FILENO)) {}
  void catalogueStatus(const std::string& text, bool finished) override {
    // Texts without "files info" count as per-drive lines; the frequent file counts are printed
    // off a terminal only when finished.
    bool perDrive = text.find("files info") == std::string::npos;
    if (terminal_) {
      // The carriage return and erase-line sequence overwrite the previous status in place; a
      // finished text ends the line so later output starts fresh.
      std::fprintf(stderr, "\r\033[K%s%s", text.c_str(), finished ? "\n" : "");
    } else if (perDrive || finished) {
      std::fprintf(stderr, "%s\n", text.c_str());
    }
  }

private:
  bool terminal_;
};

// Every file, then every folder, as result rows of the one row printer, so that a listing and
// a search read alike (and --json gives the same keys).
void listCatalogue(const CatalogueTables& t, const RowFormat& format) {
  ResultRowOutput output(format, "");
  FileDataRecord row;
  // Once the row printer refuses a row, `more` goes false and stops the file walk through the
  // callback's return value, and then both folder loops.
  bool more = true;
  forEachFilePath(t, [&](const std::string& path, const FileInfo& f) {
    row.filePath = path;
    row.RecordType = kFileNameRow;
    row.Size1 = f.size();
    row.FileDate1 = f.AlteredTime;
    return more = output.add(row);
  });
  for (size_t d = 0; more && d < t.DriveFolders.size(); ++d) {
    const auto& arr = t.DriveFolders[d].FolderArr;
    for (size_t n = 0; more && n < arr.size(); ++n) {
      // A zero-length name is skipped here and also left out of the folder count below.
      if (arr[n].FolderName.length == 0) continue;
      row.filePath = folderPath(t, int32_t(d), int32_t(n));
      // Folders whose parent chain cannot be followed are left out, as the --list help states.
      if (isBrokenPath(row.filePath)) continue;
      row.RecordType = kFolderNameRow;
      row.Size1 = 0;
      row.FileDate1 = arr[n].AlteredTime;
      more = output.add(row);
    }
  }
  output.finish();
}

void setupCatalogue(CLI::App& app, CliContext& ctx) {
  auto* cmd = app.add_subcommand(
      "catalogue", "build the name catalogue of the local disks (or --drive roots) and report it");
  // The shared bool outlives setupCatalogue: CLI11 writes the flag into it while parsing, and the
  // action reads it later.
  auto list = std::make_shared<bool>(false);
  cmd->add_flag("--list", *list,
                "print every file, then every folder, in table order, as search prints its rows; "
                "entries whose folder chain is broken are left out");
  cmd->callback([&ctx, list] {
    ctx.action = [&ctx, list] {
      Engine& engine = ctx.engine();
      Catalogue& catalogue = engine.catalogue();
      auto drives = catalogueDrives(ctx.options.drives);
      if (drives.empty()) return fail("no local disk to catalogue (try --drive DIR)");
      ProgressLine progress;
      auto start = std::chrono::steady_clock::now();
      catalogue.LoadCatalogue(drives, &progress);
      double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // The shared side of the catalogue's lock is held while the tables are counted or listed.
      std::shared_lock lock(catalogue.CatalogueLock());
      const CatalogueTables& t = catalogue.tables();
      if (*list) {
        listCatalogue(t, ctx.rowFormat());
        return 0;
      }
      size_t folders = 0;
      for (const auto& r : t.DriveFolders)
        for (const auto& f : r.FolderArr) folders += f.FolderName.length != 0;
      // Entries are files plus named folders: 9000 files and 1000 folders with 640000 table bytes
      // give 10000 entries at 64.0 bytes each; no entries gives 0, not a division by zero.
      size_t entries = t.FileInfoArr.size() + folders;
      double perEntry = entries ? double(t.memoryBytes()) / double(entries) : 0.0;
      if (ctx.json) {
        std::cout << nlohmann::json{{"entries", entries}, {"files", t.FileInfoArr.size()},
                                    {"folders", folders}, {"drives", t.DriveCount()},
                                    {"seconds", seconds}, {"bytesPerEntry", perEntry}}
                         .dump()
                  << "\n";
      } else {
        std::printf("entries: %zu\nfolders: %zu\nseconds: %.3f\nbytes per entry: %.1f\n", entries,
                    folders, seconds, perEntry);
      }
      return 0;
    };
  });
}

const CommandRegistration registration("catalogue", setupCatalogue);

}  // namespace
}  // namespace morvane::cli

#include "platform/ChangeNotifier.h"

#include <csignal>

namespace morvane::cli {
namespace {

// Written only by the signal handlers; volatile sig_atomic_t lets the loop see the change.
volatile std::sig_atomic_t interrupted = 0;

void setupWatch(CLI::App& app, CliContext& ctx) {
  auto* cmd = app.add_subcommand(
      "watch", "print file changes below the local disks (or --drive roots) until interrupted");
  auto inotify = std::make_shared<bool>(false);
  cmd->add_flag("--inotify", *inotify, "use inotify even where fanotify is permitted");
  cmd->callback([&ctx, inotify] {
    ctx.action = [&ctx, inotify] {
      std::vector<std::string> roots;
      for (const auto& d : catalogueDrives(ctx.options.drives)) roots.push_back(d.root);
      if (roots.empty()) return fail("no local disk to watch (try --drive DIR)");
      ChangeQueue queue;
      std::string error;
      std::unique_ptr<ChangeNotifier> notifier;
      if (*inotify) {
        notifier = makeInotifyNotifier(queue);
        // A failed start drops the notifier, so the check below reports the error for both ways of
        // starting.
        if (!notifier->start(roots, &error)) notifier.reset();
      } else {
        notifier = startChangeNotifier(queue, roots, &error);
      }
      if (!notifier) return fail("cannot watch: " + error);
      std::fprintf(stderr, "watching with %s\n", notifier->mechanism());
      // The handlers capture nothing, so they convert to the plain function pointers that signal()
      // takes.
      std::signal(SIGINT, [](int) { interrupted = 1; });
      std::signal(SIGTERM, [](int) { interrupted = 1; });
      while (!interrupted) {
        // The 200 ms timeout lets the loop see the interrupt flag even when no change arrives.
        auto e = queue.pop(std::chrono::milliseconds(200));
        if (!e) continue;
        if (ctx.json) {
          nlohmann::json j{{"kind", kindName(e->kind)}, {"path", e->path}, {"folder", e->folder}};
          if (!e->path2.empty()) j["path2"] = e->path2;
          // The replace handler keeps dump from throwing on paths that are not valid UTF-8.
          std::printf("%s\n", j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
        } else {
          // Control characters are escaped so a file name cannot break the tab-separated line; the
          // second path and its tab appear only when the event has one.
          std::printf("%s\t%s%s%s\n", kindName(e->kind), escapeControlCharacters(e->path).c_str(),
                      e->path2.empty() ? "" : "\t", escapeControlCharacters(e->path2).c_str());
        }
        // Flushing each line lets a reader on a pipe see changes as they arrive.
        std::fflush(stdout);
      }
      // Events still queued at this point are not printed.
      notifier->stop();
      return 0;
    };
  });
}

const CommandRegistration watchRegistration("watch", setupWatch);

}  // namespace
}  // namespace morvane::cli
