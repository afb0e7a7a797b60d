/*
 * Runs the CLI's lines command on temporary files and checks three things: the plain listing when
 * output goes to a pipe, the cap on how many matches are printed, and the error given for a
 * missing file.
 */
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

using test::TempDir;

TEST(LinesCli, PrintsTheTextLocationListingPlainWhenNotATerminal) {
  TempDir home;
  const std::string file = home.write("cats.txt", "The big cat sat.\nA category\nbigger dogs\na bobcat\n");
  int status = -1;
  // Lines are numbered from 0. The expected output shows "bigger dogs" and "a bobcat" are left
  // out. It also shows that --exact still matches regardless of case.
  EXPECT_EQ(test::runCli(home, "lines 'big cat' " + file, &status),
            "Line 0         The big cat sat.\nLine 1         A category\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(test::runCli(home, "lines --exact 'BIG CAT' " + file, &status), "Line 0         The big cat sat.\n");

  std::string many;
  for (int i = 0; i < 1100; ++i) many += "cat\n";
  const std::string out = test::runCli(home, "lines cat " + home.write("many.txt", many), &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(out.ends_with("Line 1000      cat\n.\n.\n.\n")) << out.substr(out.size() - 60);
  EXPECT_EQ(out.find("\x1b["), std::string::npos) << "no colour into a pipe";
}

TEST(LinesCli, AMissingFileIsAnError) {
  TempDir home;
  int status = 0;
  const std::string out = test::runCli(home, "lines cat " + home.file("gone.txt"), &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("no such file"), std::string::npos) << out;
}

}  // namespace
}  // namespace morvane
