/*
 * Keeps a picture source's mip levels: each level is decoded by the source or, failing that,
 * halved from the next larger level, then cached with converted copies per pixel format.
 * GetMipLevel, HoldsLevel, WantsLevel and ForgetLevels take fLock; LevelBitmap and
 * GetLevelInFormat run inside it. Attachments have their own lock.
 */
#include "image/bitmap_store.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "base/exceptions.h"
#include "image/colour/colour_profile.h"

namespace viv {
namespace {

constexpr const char* kIncorrectLevel = "Incorrect MipLevelIndex";

}  // namespace

int32_t MipLevelSide(int32_t side, int level) {
  // Halving rounds up so odd sides keep their last pixel: a side of 5 gives 3, 2, 1 at levels 1 to
  // 3, and a side of 1 stays 1.
  for (int i = 0; i < level && side > 1; ++i) side = (side + 1) / 2;
  return side;
}

int MipLevelForSize(int32_t width, int32_t height, int32_t targetWidth, int32_t targetHeight) {
  int level = 0;
  // Stops once either side is no longer above its target: 1000x500 for 300x300 gives level 1
  // (500x250).
  while (width > targetWidth && height > targetHeight && level < kMaxMipLevel) {
    width = (width + 1) / 2;
    height = (height + 1) / 2;
    ++level;
  }
  return level;
}

TRef<TBitmap> TBitmapStore::GetMipLevel(int level, std::optional<TPixelFormat> format) {
  std::lock_guard guard(fLock);
  TRef<TBitmap> first = LevelBitmap(level);
  // LevelBitmap runs even when a format is asked for, so the level exists before GetLevelInFormat
  // indexes fLevels with it.
  return format ? GetLevelInFormat(level, *format) : first;
}

bool TBitmapStore::HoldsLevel(int level) {
  std::lock_guard guard(fLock);
  return level >= 0 && static_cast<size_t>(level) < fLevels.size() &&
         !fLevels[level].Bitmaps.empty();
}

bool TBitmapStore::WantsLevel(int level) {
  std::lock_guard guard(fLock);
  // Levels beyond the cache have never been made, so any non-negative one is wanted; negative
  // levels never are.
  if (level < 0 || static_cast<size_t>(level) >= fLevels.size()) return level >= 0;
  return fLevels[level].Bitmaps.empty() && !fLevels[level].LetGo;
}

void TBitmapStore::ForgetLevels(int upTo) {
  if (!DecodesAgain() || upTo < 0) return;
  std::vector<TRef<TBitmap>> gone;  // freed after the lock
  std::lock_guard guard(fLock);
  size_t end = std::min(fLevels.size(), static_cast<size_t>(upTo) + 1);
  for (size_t level = 0; level < end; ++level) {
    std::vector<TRef<TBitmap>>& bitmaps = fLevels[level].Bitmaps;
    std::move(bitmaps.begin(), bitmaps.end(), std::back_inserter(gone));
    bitmaps.clear();
  }
  // Only upTo is marked let go; the lower levels cleared here still count as wanted by WantsLevel.
  if (static_cast<size_t>(upTo) < fLevels.size()) fLevels[upTo].LetGo = true;
}

TRef<TBitmap> TBitmapStore::LevelBitmap(int level) {
  if (level < 0 || level > kMaxMipLevel) VIV_FAIL(kIncorrectLevel);
  // Growing first keeps fLevels[level] valid below and in GetLevelInFormat.
  if (fLevels.size() <= static_cast<size_t>(level)) fLevels.resize(level + 1);
  if (!fLevels[level].Bitmaps.empty()) return fLevels[level].Bitmaps.front();

  // Turning and reducing work in ARGB32 when the source has alpha, otherwise RGB24.
  TPixelFormat working = HasAlpha(PixelFormat()) ? TPixelFormat::Argb32 : TPixelFormat::Rgb24;
  TTurning turning = Turning();
  TRef<TBitmap> bitmap = DecodeLevel(level);
  if (bitmap) {
    // A source that decodes a level must deliver exactly its size.
    bool swapped = SwapsSides(turning);
    // SetTurning already swapped Width and Height for a quarter turn, so the unturned bitmap must
    // match the swapped sides.
    if (bitmap->Width() != MipLevelSide(swapped ? Height() : Width(), level) ||
        bitmap->Height() != MipLevelSide(swapped ? Width() : Height(), level))
      VIV_FAIL(kIncorrectLevel);
    if (turning != TTurning::None) bitmap = ApplyTurning(EnsureFormat(bitmap, working), turning);
  } else if (level > 0) {
    // The recursion makes every larger level first: level 2 of a source that decodes only level 0
    // reduces 0 to 1, then 1 to 2.
    LevelBitmap(level - 1);
    bitmap = ReduceHalf(*GetLevelInFormat(level - 1, working));
  }
  // Reached when level 0 decodes to nothing, or when reducing yields nothing.
  if (!bitmap)
    VIV_FAIL("\"" + std::string(ClassName()) + ".GetMipLevel(" + std::to_string(level) +
             ")\" Not Assigned");
  fLevels[level].Bitmaps.push_back(bitmap);
  // Counts made levels only, not conversions or cache hits.
  fLevelsMade.fetch_add(1, std::memory_order_relaxed);
  return bitmap;
}

TRef<TBitmap> TBitmapStore::GetLevelInFormat(int level, TPixelFormat format) {
  TLevelCache& cache = fLevels[level];
  for (const TRef<TBitmap>& bitmap : cache.Bitmaps)
    if (bitmap->Format() == format) return bitmap;
  // Conversions start from the first bitmap, the one made for the level, and stay cached after it.
  TRef<TBitmap> converted = ConvertBitmap(*cache.Bitmaps.front(), format);
  cache.Bitmaps.push_back(converted);
  return converted;
}

TRef<TRefObject> TBitmapStore::Attachment(std::string_view key) const {
  std::lock_guard guard(fAttachLock);
  for (const auto& [name, object] : fAttachments)
    if (name == key) return object;
  return nullptr;
}

void TBitmapStore::Attach(std::string key, TRef<TRefObject> object) {
  std::lock_guard guard(fAttachLock);
  // Keys stay unique: attaching under a known key replaces its object in place.
  for (auto& [name, existing] : fAttachments) {
    if (name == key) {
      existing = std::move(object);
      return;
    }
  }
  fAttachments.emplace_back(std::move(key), std::move(object));
}

TSysBitmapStore::TSysBitmapStore(std::string name, int32_t width, int32_t height,
                                 TPixelFormat format)
    : fName(std::move(name)), fWidth(width), fHeight(height), fFormat(format) {}

void TSysBitmapStore::SetTurning(TTurning turning) {
  // Sides swap only when moving between quarter and other turnings, so repeating a turning of the
  // same kind leaves them alone.
  if (SwapsSides(turning) != SwapsSides(fTurning)) std::swap(fWidth, fHeight);
  fTurning = turning;
}

TWrapperBitmapStore::TWrapperBitmapStore(std::string name, TRef<TBitmap> bitmap,
                                         std::string_view loader)
    : TSysBitmapStore(std::move(name), bitmap->Width(), bitmap->Height(), bitmap->Format()),
      fBitmap(std::move(bitmap)),
      fLoader(loader) {}

TRef<TBitmap> TWrapperBitmapStore::DecodeLevel(int level) { return level == 0 ? fBitmap : nullptr; }

// Without a source the image keeps an empty name and zero size.
TImage::TImage(TRef<TSysBitmapStore> source) : fSource(std::move(source)) {
  if (fSource) {
    fName = fSource->Name();
    fWidth = fSource->Width();
    fHeight = fSource->Height();
  }
}

}  // namespace viv
