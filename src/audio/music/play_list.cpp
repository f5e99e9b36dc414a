#include "audio/music/play_list.h"

#include <algorithm>

namespace viv {

namespace {
constexpr size_t kFirstGrowth = 8;
}

void TPlayList::Add(TMusicItemInfo item) {
  if (fCount == fCapacity) {
    // 0 -> 1 -> 8 -> doubling: most shows have one entry, a few have many.
    const size_t capacity = fCapacity == 0 ? 1 : fCapacity == 1 ? kFirstGrowth : fCapacity * 2;
    auto items = std::make_unique<TMusicItemInfo[]>(capacity);
    std::move(fItems.get(), fItems.get() + fCount, items.get());
    fItems = std::move(items);
    fCapacity = capacity;
  }
  fTotalLength = std::max(fTotalLength, item.Start + item.Duration);
  fItems[fCount++] = std::move(item);
}

TMusicItemInfo TPlayList::Item(size_t k) const {
  if (fCount == 0) return {};
  TMusicItemInfo item = fItems[k % fCount];
  item.Start += static_cast<double>(k / fCount) * fTotalLength;
  return item;
}

}  // namespace viv
