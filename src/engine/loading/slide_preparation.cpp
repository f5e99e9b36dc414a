#include "engine/loading/slide_preparation.h"

#include <exception>
#include <string>

#include "base/log.h"
#include "image/bitmap_store.h"
#include "model/objects/viv_image.h"

namespace viv {
namespace {

// Frames take the slide area's pixels as their logical view, one to one, and
// the drawn sizes the slide estimates are in those pixels already.
constexpr float kFrameViewScale = 1;

}  // namespace

int PrepareSlidePictures(TVivSlide& slide) {
  int decoded = 0;
  slide.ForEachObject([&](TVivObject& object) {
    auto* image = dynamic_cast<TVivImage*>(&object);
    // Pictures not loaded yet, or made by the drawer (transition buffers), wait for it.
    auto* picture = image ? dynamic_cast<TBitmapStore*>(image->Picture().Store()) : nullptr;
    if (!picture) return;
    int level = image->ExpectedReductionLevel(kFrameViewScale);
    if (!picture->WantsLevel(level)) return;
    try {
      picture->GetMipLevel(level);
      ++decoded;
    } catch (const std::exception& error) {
      LogLine("Picture not prepared: " + std::string(error.what()));
    }
  });
  return decoded;
}

}  // namespace viv
