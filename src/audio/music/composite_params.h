// Composite descriptions: sound items on one time line with their volume
// envelopes, written as a tagged INI text that can stand wherever a sound file
// name is expected.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/mixing/volume_envelope.h"

namespace viv {

inline constexpr std::string_view kCompositeMagic = "9213AB40-17BB-458F-9C4C-1806F44BEB65";

// True when text begins with the composite tag.
bool IsCompositeDescription(std::string_view text);

struct TCompositeItem {
  std::string FileName;
  int32_t TimeLine = 0;   // start on the description's time line, ms
  int32_t BeginTime = 0;  // offset inside the file, ms
  int32_t Duration = 0;
  TVolumeParamsList Volumes{true};
};

class TCompositeParams {
 public:
  // Envelope counts above this make an item's envelopes unreadable.
  static constexpr int32_t kMaxFadeCount = 1000000;

  int32_t Duration = 0;
  std::vector<TCompositeItem> Items;
  std::optional<TVolumeParamsList> MainVolume;

  TCompositeItem& AddItem(std::string fileName, int32_t timeLine, int32_t beginTime,
                          int32_t duration);
  // The tag followed by the INI text.
  std::string SaveDescription() const;
  // Reads one description or several concatenated ones; true when the result
  // has a positive duration and at least one item.
  bool LoadDescription(std::string_view text);
  bool Valid() const { return Duration > 0 && !Items.empty(); }
};

}  // namespace viv
