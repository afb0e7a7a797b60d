#include "catalogue/CatalogueSaver.h"
#include "catalogue/StoredCatalogue.h"
#include "support/Eventually.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <thread>

namespace morvane {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

// Small changes wait for the next whole save; once enough entries changed, one write follows
// a little later.
TEST(CatalogueSaver, WritesAfterALargeChangeOnly) {
  TempDir drive, data;
  drive.write("a.txt", "a");
  RunState state;
  state.ProgramRunning = true;
  Catalogue catalogue(state);
  CatalogueSaver saver(catalogue, data.file("Catalogue.dat"), 5, 200ms);
  catalogue.setChangeListener([&](uint64_t total) { saver.changed(total); });
  catalogue.LoadCatalogue({{drive.path() + "/", ""}}, nullptr);
  saver.enable(true);
  ASSERT_TRUE(saver.saveNow());
  ASSERT_EQ(saver.lastSave().files, 1u);

  for (int i = 0; i < 4; ++i) ASSERT_TRUE(catalogue.CatalogueAddFile(drive.write("small" + std::to_string(i), "")));
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(readStoredCatalogue(data.file("Catalogue.dat"), {drive.path() + "/"}).header.files, 1u);

  for (int i = 0; i < 20; ++i) ASSERT_TRUE(catalogue.CatalogueAddFile(drive.write("burst" + std::to_string(i), "")));
  // Written by the saver's own thread (a slow machine may write before the burst ends).
  EXPECT_TRUE(test::eventually([&] {
    return readStoredCatalogue(data.file("Catalogue.dat"), {drive.path() + "/"}).header.files > 5u;
  }));
  EXPECT_TRUE(saver.lastSave().ok);
  ASSERT_TRUE(saver.saveNow());
  EXPECT_EQ(readStoredCatalogue(data.file("Catalogue.dat"), {drive.path() + "/"}).header.files, 25u);

  // Off: nothing is written, however much changes.
  saver.enable(false);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(catalogue.CatalogueDeleteFile(drive.file("burst" + std::to_string(i))));
  EXPECT_TRUE(saver.saveNow());
  EXPECT_EQ(readStoredCatalogue(data.file("Catalogue.dat"), {drive.path() + "/"}).header.files, 25u);
}

}  // namespace
}  // namespace morvane
