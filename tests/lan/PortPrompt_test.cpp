/*
 * Tests the LAN port prompt. parsePortEntry accepts only plain decimal text from 1 to 65535, with
 * no blanks, sign or leading zeros. The in-use message and the prompt text are built around the
 * given port number.
 */
#include "lan/PortPrompt.h"

#include <gtest/gtest.h>

namespace morvane::lan {
namespace {

TEST(LanPort, PromptEntriesMustBePortNumbers) {
  struct Case {
    const char* entry;
    std::optional<uint16_t> port;
  } cases[] = {{"9863", 9863}, {"", std::nullopt}, {"98a2", std::nullopt},
               {" 9863", std::nullopt}, {"-1", std::nullopt}, {"0", std::nullopt},
               {"65535", 65535}, {"65536", std::nullopt}, {"0000080", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(parsePortEntry(c.entry), c.port) << c.entry;
  EXPECT_EQ(portInUseMessage(9862), "Morvane default port 9862 is using by other program");
  EXPECT_EQ(portPromptText(9862),
            "Morvane default port 9862 is using by other program,enter new port");
}

}  // namespace
}  // namespace morvane::lan
