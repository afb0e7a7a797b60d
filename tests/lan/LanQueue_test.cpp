#include "lan/DuplicateFilter.h"
#include "lan/LanMessageQueue.h"

#include <gtest/gtest.h>

namespace morvane::lan {
namespace {

TEST(LanDuplicates, CopiesOfOneSendAreHandledOnce) {
  struct Step {
    const char* sender;
    const char* exactTime;
    bool accepted;
  } steps[] = {
      {"id|A", "100", true},
      {"id|A", "100", false},  // second adapter's copy
      {"id|A", "101", true},   // same content, new send
      {"id|B", "100", true},   // another sender with the same time
      {"id|A", "100", false},  // a late copy behind a newer message is still a copy
      {"id|A", "", true},      // no ExactTime: never dropped
      {"id|A", "", true},
  };
  DuplicateFilter filter;
  for (const auto& s : steps)
    EXPECT_EQ(filter.accept(s.sender, s.exactTime), s.accepted) << s.sender << " " << s.exactTime;
}

TEST(LanDuplicates, InventedSendersCostBoundedMemory) {
  DuplicateFilter filter;
  for (int i = 0; i < 5000; ++i) filter.accept("flood|" + std::to_string(i), "1");
  EXPECT_EQ(filter.senderCount(), DuplicateFilter::kMaxSenders);
}

ReceivedMessage from(uint32_t source, std::string text) {
  return {std::move(text), LanCommand::Ping, source, ""};
}

TEST(LanQueue, ServesSendersInTurnSoAFloodDelaysOnlyItself) {
  LanMessageQueue queue;
  for (int i = 0; i < 1000; ++i) queue.push(from(1, "flood" + std::to_string(i)));
  queue.push(from(2, "peer"));
  // The peer's message comes second, behind one flood message rather than a thousand.
  // Source 1 kept its newest 128 messages, so its oldest left is flood872.
  EXPECT_EQ(queue.pop()->text, "flood872");
  EXPECT_EQ(queue.pop()->text, "peer");
  auto stats = queue.stats();
  EXPECT_EQ(stats.queuedMessages, LanMessageQueue::Limits{}.messagesPerSource - 1);
  EXPECT_EQ(stats.dropped, 1000 - LanMessageQueue::Limits{}.messagesPerSource);
  // The oldest flood messages were the ones dropped.
  EXPECT_EQ(queue.pop()->text, "flood873");
}

TEST(LanQueue, ByteAndSourceBudgetsHold) {
  LanMessageQueue::Limits limits{8, 100, 3, 230};
  LanMessageQueue queue(limits);
  std::string forty(40, 'x');
  EXPECT_TRUE(queue.push(from(1, forty)).queued);
  EXPECT_TRUE(queue.push(from(1, forty)).queued);
  auto third = queue.push(from(1, forty));  // drops source 1's oldest to stay within 100
  EXPECT_TRUE(third.queued);
  EXPECT_EQ(third.dropped, 1u);
  EXPECT_EQ(queue.stats().queuedBytes, 80u);
  EXPECT_TRUE(queue.push(from(2, forty)).queued);
  EXPECT_TRUE(queue.push(from(2, forty)).queued);
  EXPECT_TRUE(queue.push(from(3, forty)).queued);
  EXPECT_FALSE(queue.push(from(3, forty)).queued);  // 200 + 40 passes the total budget
  EXPECT_FALSE(queue.push(from(4, "x")).queued);    // a fourth source
  EXPECT_FALSE(queue.push(from(5, std::string(101, 'x'))).queued);
  auto stats = queue.stats();
  EXPECT_LE(stats.peakBytes, limits.totalBytes);
  EXPECT_EQ(stats.sources, 3u);
  int n = 0;
  while (queue.pop()) ++n;
  EXPECT_EQ(n, 5);
  EXPECT_EQ(queue.stats().queuedBytes, 0u);
  EXPECT_TRUE(queue.push(from(4, "x")).queued);  // room again once served
}

}  // namespace
}  // namespace morvane::lan
