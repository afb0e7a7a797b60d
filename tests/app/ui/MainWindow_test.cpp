/*
 * Opens a TMainForm over a bare Engine in its own QApplication and temporary home, checks its
 * caption and minimum size once exposed, then closes it.
 */
#include "app/Engine.h"
#include "app/ui/TMainForm.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(MainWindow, OpensWithItsCaptionAndClosesCleanly) {
  int argc = 1;
  char name[] = "morvane_ui_tests";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  test::TempDir home;
  Engine engine({home.path(), home.path() + "/data", {}});
  {
    TMainForm window(engine);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), "Morvane  V1.2.5");
    EXPECT_GE(window.width(), 790);
    EXPECT_GE(window.height(), 516);
    // Here close() must succeed, returning true, and the window is then destroyed at the end of
    // the block.
    EXPECT_TRUE(window.close());
  }
}

}  // namespace
}  // namespace morvane
