/*
 * Implements `index build`, `index resume` and `index add`. Build and resume take the data
 * folder's writer lock and turn Ctrl-C into a pause request. They set up the builder and start its
 * pass, then poll it in followPass until the pass ends, drawing a progress bar. Add loads the
 * whole stored index, adds one file through the change monitor and saves. Setup hangs all three on
 * the shared index group; each callback only stores the action that the context runs after
 * parsing.
 */
#include "base/PathText.h"
#include "base/Text.h"
#include "changes/ChangeMonitor.h"
#include "cli/BuildProgressBar.h"
#include "cli/IndexCommands.h"
#include "platform/MountTable.h"

#include <csignal>
#include <filesystem>
#include <iostream>
#include <thread>

namespace morvane::cli {
namespace {

// Set by the signal handlers and read by followPass's polling loop.
volatile std::sig_atomic_t interrupted = 0;

std::string absoluteFolder(const std::string& dir) {
  // Relative folders become absolute and normalised without a trailing slash, e.g.
  // "docs/../notes/" under /home/u gives "/home/u/notes".
  return withoutTrailingSlash(std::filesystem::absolute(dir).lexically_normal().string());
}

// ".txt,.PDF,doc" as the lower-cased types with their dots.
std::vector<std::string> parseTypes(const std::string& list) {
  std::vector<std::string> out;
  for (auto t : splitList(list, ',')) {
    for (char& c : t)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Entries with a space or a slash are dropped, not reported.
    if (t.find_first_of(" /") != std::string::npos) continue;
    if (t[0] != '.') t = "." + t;
    // A lone "." is dropped. ".txt,.PDF,doc" gives ".txt", ".pdf", ".doc".
    if (t.size() > 1) out.push_back(t);
  }
  return out;
}

// From the moment a command holds the data folder, Ctrl-C asks for a pause instead of ending
// the process (a Ctrl-C during the catalogue load pauses after the first file).
class InterruptAsksPause {
public:
  InterruptAsksPause() {
    interrupted = 0;
    // The previous handlers are kept so that the destructor puts them back on every return path.
    previousInt_ = std::signal(SIGINT, [](int) { interrupted = 1; });
    previousTerm_ = std::signal(SIGTERM, [](int) { interrupted = 1; });
  }
  ~InterruptAsksPause() {
    std::signal(SIGINT, previousInt_);
    std::signal(SIGTERM, previousTerm_);
  }
  // Copying is deleted because each copy would restore the saved handlers again in its destructor.
  InterruptAsksPause(const InterruptAsksPause&) = delete;
  InterruptAsksPause& operator=(const InterruptAsksPause&) = delete;

private:
  void (*previousInt_)(int);
  void (*previousTerm_)(int);
};

// Runs the pass the builder has started until it ends; Ctrl-C asks for a pause, which writes
// the resume record. 0 when the pass completed or paused and its index was stored.
int followPass(CliContext& ctx, BuildProgressBar& bar) {
  IndexBuilder& builder = ctx.engine().indexBuilder();
  bool pauseAsked = false;
  while (builder.IndexingRunning) {
    // Pause is asked once only, however many signals arrive while the builder winds down.
    if (interrupted && !pauseAsked) {
      builder.Pause();
      pauseAsked = true;
    }
    bar.draw();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // After IndexingRunning goes false, wait lets the builder's work end before the bar reports
  // save, pause or completion.
  builder.wait();
  bar.finish();
  // The save error is checked first, so a paused pass whose index could not be stored still fails.
  if (!bar.saveError().empty())
    return fail("the index could not be saved; the stored index is the previous one: " + bar.saveError());
  if (bar.paused()) {
    // The file the pass stopped after, as recorded in the settings for resume.
    auto path = ctx.engine().settings().read("CurrentIndexFiles", "CurrentIndexFiles");
    std::cerr << "paused after " << escapeControlCharacters(path.value_or(""))
              << "; continue with: morvane-cli index resume\n";
    return 0;
  }
  if (!bar.complete()) return fail("the stored index could not be loaded; nothing was resumed");
  return 0;
}

// One writer per data folder: a second build, add or daemon refuses, naming the holder.
bool takeWriterLock(Engine& engine, int& status) {
  std::string error;
  if (engine.indexStore().acquireWriter(&error)) return true;
  status = fail(error);
  return false;
}

int runBuild(CliContext& ctx, const std::vector<std::string>& dirs, const std::string& types,
             int speed) {
  Engine& engine = ctx.engine();
  int status = 0;
  // Installed before the lock is taken and kept for the whole build, including the catalogue load.
  InterruptAsksPause interrupt;
  if (!takeWriterLock(engine, status)) return status;
  const auto typeList = parseTypes(types);
  // The type list is checked before anything is written, so a bad --types leaves the index
  // settings as they were.
  if (typeList.empty()) return fail("Index file type can not be empty.");
  if (const std::string unreadable = engine.indexSettings().unreadable(); !unreadable.empty())
    return fail("the index settings could not be read and are not written over: " + unreadable);
  std::vector<std::string> roots;
  for (const auto& d : catalogueDrives(ctx.options.drives)) roots.push_back(d.root);
  IndexScopeTree tree = IndexScopeTree::defaultTree(roots);
  // Every node starts unchecked, so only the --scope folders end up in the scope.
  for (size_t i = 0; i < tree.nodes().size(); ++i) tree.setCheck(i, IndexScopeTree::kUnchecked);
  for (const auto& dir : dirs) {
    const std::string folder = absoluteFolder(dir);
    if (!std::filesystem::is_directory(folder)) return fail("not a folder: " + dir);
    // npos means the folder lies under none of the catalogued roots.
    if (tree.checkFolder(folder, roots) == IndexScopeTree::npos)
      return fail("not on a catalogued disk: " + dir + " (see --drive)");
  }
  // The settings are written only after every folder has passed, so one bad folder changes
  // nothing.
  engine.indexSettings().setTree(tree);
  engine.indexSettings().setIndexFileTypes(typeList);
  if (engine.indexSettings().IndexScopeList().empty()) return fail("Index scope can not be empty.");

  engine.state().ProgramRunning = true;
  IndexBuilder& builder = engine.indexBuilder();
  builder.IndexSpeed = speed;
  BuildProgressBar bar;
  builder.setListener(&bar);
  // The pass is started before the catalogue is loaded on this thread; the builder waits for the
  // load.
  builder.StartCreatIndex(engine.indexScope());
  // The builder waits for the catalogue, as it does when the program has just started.
  engine.loadCatalogue();
  return followPass(ctx, bar);
}

int runResume(CliContext& ctx, int speed) {
  Engine& engine = ctx.engine();
  int status = 0;
  InterruptAsksPause interrupt;
  if (!takeWriterLock(engine, status)) return status;
  engine.state().ProgramRunning = true;
  IndexBuilder& builder = engine.indexBuilder();
  // startupCheck reports whether a resume record exists and its last path; without one nothing is
  // started.
  const PausedBuild paused = builder.startupCheck();
  if (!paused.paused) return fail("there is no paused build to resume");
  std::cerr << "resuming after " << escapeControlCharacters(paused.path) << "\n";
  builder.IndexSpeed = speed;
  BuildProgressBar bar;
  builder.setListener(&bar);
  builder.ResumeCreatIndex();
  return followPass(ctx, bar);
}

int runAdd(CliContext& ctx, const std::string& file) {
  Engine& engine = ctx.engine();
  const std::string path = std::filesystem::absolute(file).lexically_normal().string();
  // The type is checked before the writer lock, so a wrong type fails without touching the data
  // folder.
  if (!isReadableFileType(path))
    return fail("not a type the index reads (" + std::string(kReadableFileTypes) + "): " + file);
  int status = 0;
  if (!takeWriterLock(engine, status)) return status;
  engine.state().ProgramRunning = true;
  const IndexStore::LoadResult loaded = engine.loadStoredIndex();
  // Adding to an index that was read only in part would store that part over the whole.
  if (!loaded.completed)
    return fail("the stored index could not be read (" + loaded.failure + "); nothing was added");
  switch (engine.changeMonitor().AddOneFileToIndex(path)) {
    case AddOneResult::NotPossible: return fail("no such file: " + file);
    case AddOneResult::AlreadyIndexed: std::cout << "File already indexed\n"; return 0;
    case AddOneResult::Added: break;
  }
  // flush writes the added file; on failure the previous stored index remains.
  if (!engine.indexSaver().flush())
    return fail("the index could not be saved; the stored index is the previous one: " +
                engine.indexStore().lastError());
  // The read lock is held while fileCount is read; the new file's number is that count.
  auto lock = engine.wordIndex().readLock();
  std::cout << "added as file " << engine.wordIndex().fileCount() << "\n";
  return 0;
}

void setupIndexBuild(CLI::App& app, CliContext& ctx) {
  CLI::App& group = indexCommandGroup(app);
  const std::string speedHelp = "0 slow (low CPU use), 1 medium, 2 fast: both cores (default)";

  auto* build = group.add_subcommand("build", "build a new word index; Ctrl-C pauses it");
  auto dirs = std::make_shared<std::vector<std::string>>();
  auto types = std::make_shared<std::string>();
  auto speed = std::make_shared<int>(2);
  // take_all collects folders from every --scope occurrence.
  build->add_option("--scope", *dirs, "folders to index")->required()->take_all();
  build->add_option("--types", *types, "file types, e.g. .txt,.pdf")->required();
  build->add_option("--speed", *speed, speedHelp)->check(CLI::Range(0, 2));
  // The shared values are filled during parsing and read only when the stored action runs.
  build->callback([&ctx, dirs, types, speed] {
    ctx.action = [&ctx, dirs, types, speed] { return runBuild(ctx, *dirs, *types, *speed); };
  });

  auto* resume = group.add_subcommand("resume", "continue a paused build after its last file");
  auto resumeSpeed = std::make_shared<int>(2);
  resume->add_option("--speed", *resumeSpeed, speedHelp)->check(CLI::Range(0, 2));
  resume->callback([&ctx, resumeSpeed] {
    ctx.action = [&ctx, resumeSpeed] { return runResume(ctx, *resumeSpeed); };
  });

  auto* add = group.add_subcommand("add", "add one file to the index, whatever the scope");
  auto file = std::make_shared<std::string>();
  add->add_option("FILE", *file, "the file")->required();
  add->callback([&ctx, file] { ctx.action = [&ctx, file] { return runAdd(ctx, *file); }; });
}

const CommandRegistration registration("index-build", setupIndexBuild);

}  // namespace
}  // namespace morvane::cli
