#pragma once

// The real window objects on a temporary home running the engine's real start-up on a fixture
// tree as the only drive, with small real searches over that tree in place of the catalogue and
// the word index: a name pass that walks the tree and a content pass over words read from its
// files before the window starts.

#include "app/TMainForm.h"
#include "base/DosDateTime.h"
#include "engine/Engine.h"
#include "search/ContentQuery.h"
#include "search/TSearchClass.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace morvane::test {

inline QApplication& uiApp() {
  static int argc = 1;
  static char name[] = "morvane_ui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

inline std::string lowered(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

inline DosDateTime dosDateOf(const std::filesystem::path& p) {
  const auto t = std::filesystem::last_write_time(p);
  const auto sys = std::chrono::file_clock::to_sys(t);
  return dosDateTimeOf(std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(sys)));
}

// File and folder names holding the query (any case), walked from the roots.
inline SearchPass fixtureNamePass(std::vector<std::string> roots, bool folders) {
  return [roots, folders](SearchRun& run) {
    const std::string q = lowered(run.query());
    for (const auto& root : roots) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (run.cancelled()) return;
        if (entry.is_directory() != folders) continue;
        if (lowered(entry.path().filename().string()).find(q) == std::string::npos) continue;
        const int64_t size = folders ? 0 : static_cast<int64_t>(entry.file_size());
        if (!folders && !run.filters().passesSize(size)) continue;
        run.append({entry.path().string(), "", size, dosDateOf(entry.path()),
                    folders ? kFolderNameRow : kFileNameRow});
      }
    }
  };
}

// Words of the fixture's files, read once: each file listed with the words beginning with the
// (single-word) query, as the word index lists them.
inline SearchPass fixtureContentPass(std::vector<std::string> roots) {
  auto words = std::make_shared<std::map<std::string, std::set<std::string>>>();  // word -> files
  for (const auto& root : roots)
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      for (const auto& w : contentQueryWords(text.str())) (*words)[w].insert(entry.path().string());
    }
  return [words](SearchRun& run) {
    const auto query = contentQueryWords(run.query());
    if (query.size() != 1) return;
    std::map<std::string, std::string> wordsOfFile;
    for (auto it = words->lower_bound(query[0]); it != words->end() && it->first.starts_with(query[0]); ++it)
      for (const auto& file : it->second)
        wordsOfFile[file] += (wordsOfFile[file].empty() ? "" : ", ") + it->first;
    for (const auto& [file, found] : wordsOfFile) {
      if (run.cancelled()) return;
      run.append({file, found, static_cast<int64_t>(std::filesystem::file_size(file)), dosDateOf(file), kContentRow});
    }
  };
}

// A fixture tree: names holding "fox" in files, a folder and a nested file; words in contents.
struct FixtureTree {
  TempDir dir;
  FixtureTree() {
    dir.write("fox.txt", "The quick brown fox jumps over the lazy dog.");
    dir.write("Foxglove.md", "A garden plant.");
    dir.write("FoxDen/notes/foxes.txt", "Foxes live in dens. A fox hunts at night.");
    dir.write("other.txt", "Nothing to see: foxtrot is a dance.");
    dir.write("big/fox-large.bin", std::string(200 * 1024, 'x'));
  }
  std::string root() const { return dir.path(); }
};

// One start of the program: engine on `home`, the window with the fixture searches.
struct UiProgram {
  Engine engine;
  std::vector<std::string> steps;  // the window's own start-up steps in the order they ran
  bool indexEmpty = false;
  std::unique_ptr<TMainForm> form;

  // `adjust` may change the hooks before the window is made (the LAN tests put in the real
  // network step).
  UiProgram(const std::string& home, const std::string& fixtureRoot,
            const std::function<void(MainFormHooks&)>& adjust = {})
      : engine(EngineOptions{home, home + "/data", {fixtureRoot}}) {
    uiApp();
    MainFormHooks hooks;
    hooks.computerName = "testpc";
    const std::vector<std::string> roots = engine.options().drives;
    hooks.makeWorker = [this, roots](RunState& state, SearchEvents& events) {
      steps.push_back("worker");
      auto worker = std::make_unique<TSearchClass>(state, events);
      worker->setContentPass(fixtureContentPass(roots));
      worker->setFileNamePass(fixtureNamePass(roots, false));
      worker->setFolderNamePass(fixtureNamePass(roots, true));
      return worker;
    };
    hooks.applyNetworkStatus = [this](TMainForm&) { steps.push_back("network"); };
    hooks.showIndexSettings = [this] { steps.push_back("indexSettings"); };
    hooks.indexIsEmpty = [this] { return indexEmpty; };
    if (adjust) adjust(hooks);
    form = std::make_unique<TMainForm>(engine, std::move(hooks));
  }

  // Shows the window and waits until the catalogue is ready and the stored mode applied.
  bool start() {
    QSignalSpy ready(form.get(), &TMainForm::catalogueReady);
    form->show();
    if (!ready.wait(10000)) return false;
    return QTest::qWaitFor([&] { return form->fileNameButton()->isChecked() || form->contentButton()->isChecked(); }, 10000);
  }

  // Types `text` into the search box key by key and waits for its published result set.
  int type(const QString& text) {
    QSignalSpy published(form.get(), &TMainForm::resultsPublished);
    QTest::keyClicks(form->searchBox(), text);
    if (!QTest::qWaitFor([&] { return !published.isEmpty() && form->searchWorker() &&
                                       !engine.state().SearchRunning; }, 10000))
      return -1;
    QTest::qWait(50);  // a later set of the same text would follow at once
    return published.last().at(0).toInt();
  }

  QString cell(int row, int column) const {
    auto* model = form->resultList()->model();
    return model->data(model->index(row, column)).toString();
  }
  std::vector<std::string> column(int c) const {
    std::vector<std::string> out;
    for (int r = 0; r < form->resultList()->model()->rowCount(); ++r) out.push_back(cell(r, c).toStdString());
    std::sort(out.begin(), out.end());
    return out;
  }
};

}  // namespace morvane::test
