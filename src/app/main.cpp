#include "engine/Engine.h"
#include "app/SingleInstance.h"
#include "app/TMainForm.h"
#include "index/ui/TCreatIndexForm.h"
#include "index/ui/TSettingForm.h"
#include "lan/LanService.h"
#include "lan/ui/TShareSettingForm.h"
#include "lan/ui/UserListController.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

namespace {

// --screenshot: once the catalogue is ready (or after a few seconds without one), and for a
// content search once the stored index is loaded too, types the query, waits for its published
// result set and saves a picture of the main window.
void takeScreenshot(morvane::Engine& engine, morvane::TMainForm& window, const QString& file,
                    const QString& query, bool content) {
  auto typed = std::make_shared<bool>(false);
  auto save = [&window, file] {
    QTimer::singleShot(200, &window, [&window, file] {
      QApplication::exit(window.grab().save(file) ? 0 : 1);
    });
  };
  auto type = [&window, query, content, typed, save] {
    if (*typed) return;
    *typed = true;
    if (content) window.SetSearchMode(morvane::TMainForm::kContentMode);
    if (query.isEmpty()) {
      save();
      return;
    }
    QObject::connect(&window, &morvane::TMainForm::resultsPublished, &window, save);
    QTimer::singleShot(15000, &window, save);  // nothing published: show the window as it is
    window.searchBox()->setText(query);
  };
  // The stored search mode is applied half a second after start; typing waits for it. The
  // stored index is loaded two seconds after start.
  QObject::connect(&window, &morvane::TMainForm::catalogueReady, &window, [&engine, type, content] {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [&engine, type, content, poll] {
      if (content && !engine.state().IndexLoaded) return;
      poll->deleteLater();
      QTimer::singleShot(600, type);
    });
    poll->start(100);
  });
  QTimer::singleShot(content ? 10000 : 5000, &window, type);
}

// --window share: the "Share My Files" window once its folder tree is in, the first drive
// opened one level.
void takeShareScreenshot(morvane::TMainForm& window, const QString& file) {
  QTimer::singleShot(1500, &window, [&window, file] {
    morvane::TShareSettingForm* form = window.shareSettingForm();
    form->showForm();
    if (QTreeWidgetItem* drive = form->folderTree()->topLevelItem(0)) drive->setExpanded(true);
    QTimer::singleShot(300, form, [form, file] { QApplication::exit(form->grab().save(file) ? 0 : 1); });
  });
}

// --window settings: the index settings window, the first drive opened one level.
// --window indexing: the indexing progress window as the builder last left it.
void takeIndexScreenshot(morvane::TMainForm& window, const QString& file, bool settings) {
  QTimer::singleShot(2500, &window, [&window, file, settings] {
    QWidget* form = nullptr;
    if (settings) {
      morvane::TSettingForm* s = window.indexSettingForm();
      s->showForm();
      if (QTreeWidgetItem* drive = s->scopeTree()->topLevelItem(0)) drive->setExpanded(true);
      form = s;
    } else {
      window.creatIndexForm()->showForm();
      form = window.creatIndexForm();
    }
    QTimer::singleShot(300, form, [form, file] { QApplication::exit(form->grab().save(file) ? 0 : 1); });
  });
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Morvane");
  QApplication::setApplicationVersion(morvane::kVersion);
  // Closing the window keeps the program in the tray; only Exit ends it.
  QApplication::setQuitOnLastWindowClosed(false);

  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addVersionOption();
  QCommandLineOption screenshot("screenshot", "Save a picture of the main window to FILE and exit.", "FILE");
  QCommandLineOption query("query", "With --screenshot: type TEXT into the search box first.", "TEXT");
  QCommandLineOption content("content", "With --screenshot: search file contents.");
  QCommandLineOption which("window", "With --screenshot: the window to picture (main, share, settings, indexing).", "NAME", "main");
  QCommandLineOption network("network", "With --screenshot: join the LAN as a normal start does.");
  QCommandLineOption home("home", "Program folder (Setting.ini).", "DIR");
  QCommandLineOption data("data", "Application-data folder.", "DIR");
  parser.addOptions({screenshot, query, content, which, network, home, data});
  parser.process(app);

  // A second start shows the running one and ends before anything (the settings file
  // included) is touched. A screenshot run is a look at the window, not a start of the program.
  morvane::SingleInstance instance(morvane::SingleInstance::defaultKey(),
                                   morvane::SingleInstance::defaultFolder());
  if (!parser.isSet(screenshot) && !instance.claim()) return 0;

  morvane::EngineOptions options;
  options.home = parser.value(home).toStdString();
  options.data = parser.value(data).toStdString();
  morvane::Engine engine(options);

  morvane::MainFormHooks hooks = morvane::defaultMainFormHooks(engine);
  // A look at the window does not join the network unless asked: networking stays off and
  // the stored choice is left alone.
  if (parser.isSet(screenshot) && !parser.isSet(network))
    hooks.applyNetworkStatus = [&engine](morvane::TMainForm& form) {
      engine.lan().start();
      form.lanList()->attach();
    };
  morvane::TMainForm window(engine, std::move(hooks));
  QObject::connect(&instance, &morvane::SingleInstance::showRequested, &window, &morvane::TMainForm::showMainForm);
  QObject::connect(&window, &morvane::TMainForm::exitRequested, &app, &QApplication::quit, Qt::QueuedConnection);
  window.show();

  if (parser.isSet(screenshot) && parser.value(which) == QStringLiteral("share"))
    takeShareScreenshot(window, parser.value(screenshot));
  else if (parser.isSet(screenshot) && (parser.value(which) == QStringLiteral("settings") ||
                                        parser.value(which) == QStringLiteral("indexing")))
    takeIndexScreenshot(window, parser.value(screenshot), parser.value(which) == QStringLiteral("settings"));
  else if (parser.isSet(screenshot))
    takeScreenshot(engine, window, parser.value(screenshot), parser.value(query), parser.isSet(content));
  return app.exec();
}
