// The main music as a list of descriptions on the show's time line, read as if
// it repeated for ever.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace viv {

struct TMusicItemInfo {
  std::string Description;
  double Start = 0;  // ms
  double Spare = 0;
  double Duration = 0;  // ms
};

class TPlayList {
 public:
  void Add(TMusicItemInfo item);
  size_t Count() const { return fCount; }
  size_t Capacity() const { return fCapacity; }
  // The largest start + duration.
  double TotalLength() const { return fTotalLength; }
  bool Repeat() const { return fRepeat; }
  void SetRepeat(bool repeat) { fRepeat = repeat; }

  // Entry k; past the end, entry k mod count moved later by whole list lengths.
  // An empty list gives an empty entry.
  TMusicItemInfo Item(size_t k) const;

 private:
  std::unique_ptr<TMusicItemInfo[]> fItems;
  size_t fCount = 0;
  size_t fCapacity = 0;
  double fTotalLength = 0;
  bool fRepeat = false;
};

}  // namespace viv
