// The main play list: growth, total length and reading past its end.
#include <gtest/gtest.h>

#include "audio/music/play_list.h"

namespace viv::test {
namespace {

// The checks show Capacity is 0 when empty, becomes 1 on the first Add, jumps to 8 on the second,
// then doubles whenever Count passes it: 9 items give 16 and 17 give 32. The final checks confirm
// items keep their order across each growth.
TEST(PlayList, GrowsFromOneToEightThenDoubles) {
  TPlayList list;
  EXPECT_EQ(list.Capacity(), 0u);
  const std::pair<size_t, size_t> counts[] = {{1, 1}, {2, 8}, {8, 8}, {9, 16}, {17, 32}};
  size_t added = 0;
  for (auto [count, capacity] : counts) {
    while (added < count) {
      list.Add({"d" + std::to_string(added), static_cast<double>(added) * 100, 0, 100});
      ++added;
    }
    EXPECT_EQ(list.Count(), count);
    EXPECT_EQ(list.Capacity(), capacity) << count;
  }
  EXPECT_EQ(list.Item(16).Description, "d16");
  EXPECT_EQ(list.Item(0).Description, "d0");
}

// TotalLength is the latest end among the items, not their sum. Item(k) past Count wraps round the
// list and shifts Start by one TotalLength per round. For example, k = 7 is round 3, item 1: "b"
// at 1000 + 3 * 5000 = 16000.
TEST(PlayList, EntriesPastTheEndRepeatTheListLater) {
  TPlayList list;
  list.Add({"a", 0, 0, 5000});
  list.Add({"b", 1000, 0, 2000});  // ends at 3000: the total stays 5000
  EXPECT_EQ(list.TotalLength(), 5000);
  const struct {
    size_t K;
    const char* Description;
    double Start;
  } cases[] = {{0, "a", 0}, {1, "b", 1000}, {2, "a", 5000}, {3, "b", 6000}, {7, "b", 16000}};
  for (const auto& c : cases) {
    const TMusicItemInfo item = list.Item(c.K);
    EXPECT_EQ(item.Description, c.Description) << c.K;
    EXPECT_EQ(item.Start, c.Start) << c.K;
  }
  // On an empty list Item returns an entry with an empty description and zero duration.
  EXPECT_EQ(TPlayList().Item(3).Description, "");
  EXPECT_EQ(TPlayList().Item(3).Duration, 0);
}

}  // namespace
}  // namespace viv::test
