/*
 * Runs the `scan` subcommand, which reads the contents of files under the given folders for a text
 * without using the stored index. runScan checks the options first: it trims the text, reads each
 * type answer through parseFileTypeInput and makes sure every folder is a directory. It then hands
 * a ScanRequest to FolderScan, with a ScanOutput as the listener. ScanOutput prints each found row
 * through ResultRowOutput. On a terminal it also keeps one progress line on standard error and
 * erases it before every row, so a row and the progress text never share a line. setupScan only
 * stores an action in the context, and that action runs after parsing.
 */
#include "base/PathText.h"
#include "base/Text.h"
#include "cli/CliContext.h"
#include "cli/ResultRowOutput.h"
#include "directsearch/FolderScan.h"
#include "index/IndexSettings.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>

namespace morvane::cli {
namespace {

struct ScanOptions {
  std::string text;
  std::string types;
  std::vector<std::string> folders;
};

// Rows to standard output as they are found; on a terminal, one rewritten progress line on
// standard error, taken away before each row and at the end.
class ScanOutput : public ScanListener {
public:
  // terminal_ is fixed once, at construction, from whether standard error is a terminal; every
  // progress, flush and summary step depends on it.
  ScanOutput(const RowFormat& format, const std::string& text)
      : rows_(format, text), terminal_(::isatty(STDERR_FILENO)) {}

  void fileExamined(int64_t examined, int64_t found, const std::string& path) override {
    if (!terminal_) return;
    const auto now = std::chrono::steady_clock::now();
    // Redraws are throttled to at most one every 100 ms, so a fast scan of many small files does
    // not spend its time writing to the terminal.
    if (now - drawn_ < std::chrono::milliseconds(100)) return;
    drawn_ = now;
    // "\r\033[K" returns to the start of the line and erases it before the new text. %.60s prints
    // at most 60 bytes of the path, so the line stays short.
    std::fprintf(stderr, "\r\033[K%lld files scanned    %lld files found  %.60s", static_cast<long long>(examined),
                 static_cast<long long>(found), path.c_str());
    shown_ = true;
  }
  void fileFound(const FileDataRecord& row, int64_t, int64_t) override {
    clearProgress();
    rows_.add(row);
    // Only on a terminal is each row flushed at once, so that it appears as soon as it is found.
    if (terminal_) rows_.flush();
  }
  // Erases the progress line first, so the summary starts on a clean line. Off a terminal nothing
  // is written here at all.
  void scanEnded(int64_t examined, int64_t found) override {
    clearProgress();
    if (terminal_)
      std::fprintf(stderr, "%lld files scanned    %lld files found\n", static_cast<long long>(examined),
                   static_cast<long long>(found));
  }
  void finish() { rows_.finish(); }

private:
  // shown_ keeps this from erasing a line that was never drawn; this is always the case off a
  // terminal, because fileExamined then returns early.
  void clearProgress() {
    if (!shown_) return;
    std::fputs("\r\033[K", stderr);
    shown_ = false;
  }

  ResultRowOutput rows_;
  bool terminal_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point drawn_{};
};

int runScan(CliContext& ctx, const ScanOptions& o) {
  ScanRequest request;
  request.text = std::string(trimmed(o.text));
  // Text made only of blanks trims to empty and is refused before any folder is read.
  if (request.text.empty()) return fail("Enter the text to search.");
  // Types split on ',' and then on '|'. For example ".txt,.c|.h" yields ".txt", ".c" and ".h",
  // each parsed alone. A Message outcome stops the command with its text; any other outcome
  // besides Add skips the answer without failing.
  for (const auto& typed : splitList(o.types, ',')) {
    for (const auto& answer : splitList(typed, '|')) {
      const FileTypeInput type = parseFileTypeInput(answer);
      if (type.outcome == FileTypeInput::Outcome::Message) return fail(type.text);
      if (type.outcome == FileTypeInput::Outcome::Add) request.types.push_back(type.text);
    }
  }
  // Fails when no answer was added, including when every answer was skipped.
  if (request.types.empty()) return fail("Please select file types to search.");
  for (const auto& folder : o.folders) {
    std::error_code ec;
    // The error_code overload makes a missing or unreadable path return false instead of throwing,
    // so it is reported as "not a folder".
    if (!std::filesystem::is_directory(folder, ec)) return fail("not a folder: " + folder);
    request.folders.push_back(withTrailingSlash(folder));
  }

  Engine& engine = ctx.engine();
  engine.state().ProgramRunning = true;
  ScanOutput output(ctx.rowFormat(), request.text);
  FolderScan scan(engine.state(), engine.extractor());
  scan.run(request, output);
  // The rows are finished only after run returns, once FolderScan has stopped calling the
  // listener.
  output.finish();
  // The exit status is 1 when a write to standard output failed at any point, for example a closed
  // pipe, even though the scan itself completed.
  return std::ferror(stdout) ? 1 : 0;
}

void setupScan(CLI::App& app, CliContext& ctx) {
  auto o = std::make_shared<ScanOptions>();
  auto* cmd = app.add_subcommand("scan", "search the contents of files in folders, without the index");
  cmd->add_option("--text", o->text, "the text a line must hold (letter case ignored)")->required();
  cmd->add_option("--types", o->types, "file types to read, such as .txt,.c,.pdf")->required();
  cmd->add_option("DIR", o->folders, "folders to search, in this order")->required();
  // The options live in a shared_ptr that both lambdas capture, so they outlive setupScan. The
  // parser's callback only stores the action, and main runs it after parsing.
  cmd->callback([&ctx, o] { ctx.action = [&ctx, o] { return runScan(ctx, *o); }; });
}

// Registration happens during static initialisation, before main collects the registered commands.
const CommandRegistration registration("scan", setupScan);

}  // namespace
}  // namespace morvane::cli
