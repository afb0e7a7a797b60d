#pragma once

// The window as the program runs it: the real engine (catalogue, change monitoring, word index,
// builder) on one fixture drive and a temporary home, with the window's default parts.
// Networking stays off: "NetworkStatus" is "Off" and the LAN step does nothing.

#include "app/MainFormHooks.h"
#include "app/TMainForm.h"
#include "base/SettingsFile.h"
#include "engine/Engine.h"
#include "search/ui/ResultListModel.h"
#include "support/UiProgram.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace morvane::test {

inline std::string networkOff(const std::string& home) {
  SettingsFile(home + "/Setting.ini").set("NetworkStatus", "Off");
  return home;
}

struct RealProgram {
  Engine engine;
  std::unique_ptr<TMainForm> form;

  static EngineOptions optionsFor(const std::string& home, const std::string& drive) {
    return EngineOptions{home, home + "/data", {drive}};
  }

  RealProgram(const std::string& home, const std::string& drive)
      : engine(optionsFor(networkOff(home), drive)) {
    uiApp();
    MainFormHooks hooks = defaultMainFormHooks(engine);
    hooks.computerName = "testpc";
    hooks.applyNetworkStatus = {};  // never the machine's network
    form = std::make_unique<TMainForm>(engine, std::move(hooks));
  }

  bool start() {
    QSignalSpy ready(form.get(), &TMainForm::catalogueReady);
    form->show();
    if (!ready.wait(20000)) return false;
    if (engine.settings().get("NetworkStatus") != "Off") return false;
    return QTest::qWaitFor([&] { return form->fileNameButton()->isChecked() || form->contentButton()->isChecked(); },
                           10000);
  }
  TSettingForm& settings() { return *form->indexSettingForm(); }
  TCreatIndexForm& progress() { return *form->creatIndexForm(); }
  QString mainStatus() const { return form->statusPanel(0)->text(); }

  // Types `text` in `mode` and waits for its published set; the paths it lists, sorted.
  std::vector<std::string> search(int mode, const QString& text) {
    form->SetSearchMode(mode);
    form->searchBox()->clear();
    QSignalSpy published(form.get(), &TMainForm::resultsPublished);
    QTest::keyClicks(form->searchBox(), text);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !published.isEmpty() && !engine.state().SearchRunning; }, 10000));
    QTest::qWait(50);
    std::vector<std::string> paths = form->resultModel()->paths();
    std::sort(paths.begin(), paths.end());
    return paths;
  }
  std::vector<std::string> contentSearch(const QString& text) { return search(TMainForm::kContentMode, text); }
};

}  // namespace morvane::test
