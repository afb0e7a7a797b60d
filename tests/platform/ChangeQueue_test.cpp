/*
 * A ChangeQueue of capacity 3 given six events drops the three oldest and counts them in
 * dropped(). It then yields one overflow marker before the three survivors, and a zero-wait pop
 * returns nothing once it is empty, which ends the loop.
 */
#include "platform/ChangeQueue.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

ChangeEvent created(const std::string& path) {
  ChangeEvent e;
  e.path = path;
  return e;
}

TEST(ChangeQueue, DropsTheOldestWhenFullAndSaysSoOnce) {
  ChangeQueue queue(3);
  for (int i = 0; i < 6; ++i) queue.push(created("/f" + std::to_string(i)));
  EXPECT_EQ(queue.dropped(), 3u);
  std::vector<std::string> got;
  while (auto e = queue.pop(std::chrono::milliseconds(0)))
    got.push_back(e->kind == ChangeEvent::Kind::Overflow ? "overflow" : e->path);
  EXPECT_EQ(got, (std::vector<std::string>{"overflow", "/f3", "/f4", "/f5"}))
      << "one overflow marker first, then the newest events in order";
}

}  // namespace
}  // namespace morvane
