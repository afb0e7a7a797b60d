/*
 * Tests the machine identity helpers. An id file's contents become a stable 32-character lowercase
 * hex value that differs per id and does not contain the raw id. The local address and computer
 * name must be usable.
 */
#include "lan/LanIdentity.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace morvane::lan {
namespace {

TEST(LanIdentity, MachineIdIsStableDistinctAndHidesTheRawId) {
  test::TempDir dir;
  std::string raw = "4c4c4544004a3910804ab7c04f4e3732";
  std::string one = machineIdFrom(dir.write("a", raw + "\n"));
  EXPECT_EQ(machineIdFrom(dir.write("b", raw + "\n")), one);
  EXPECT_NE(machineIdFrom(dir.write("c", "4c4c4544004a3910804ab7c04f4e3733\n")), one);
  EXPECT_EQ(one.size(), 32u);
  EXPECT_EQ(one.find_first_not_of("0123456789abcdef"), std::string::npos);
  // A raw id copied into the result would contain its first eight characters, so their absence
  // shows the value is derived.
  EXPECT_EQ(one.find(raw.substr(0, 8)), std::string::npos);
  // Without the file the host name stands in, still stable.
  EXPECT_EQ(machineIdFrom(dir.file("missing")), machineIdFrom(dir.file("missing")));
}

TEST(LanIdentity, MyIpIsNeverALoopbackAddress) {
  std::string ip = getLocalIp();
  // rfind at position 0 matches only a prefix, so this fails only when the address starts with
  // "127.".
  EXPECT_NE(ip.rfind("127.", 0), 0u) << ip;
  EXPECT_FALSE(localPcName().empty());
}

}  // namespace
}  // namespace morvane::lan
