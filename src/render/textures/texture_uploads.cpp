#include "render/textures/texture_uploads.h"

#include "render/device/screen.h"

namespace viv {

void TTextureUploads::Add(TRef<TBitmapStore> picture, TRef<TMultiTexture6> set) {
  if (!set || set->Uploaded()) return;
  for (const TEntry& entry : fSets)
    if (entry.Set == set) return;
  fSets.push_back({std::move(picture), std::move(set)});
}

void TTextureUploads::Prune() {
  // Held by the queue alone: the slide went, or its picture let go of the set.
  std::erase_if(fSets, [](const TEntry& entry) {
    return entry.Picture->RefCount() == 1 || entry.Set->RefCount() == 1;
  });
}

void TTextureUploads::Forget(const TBitmapStore& picture) {
  std::erase_if(fSets, [&](const TEntry& entry) { return entry.Picture.Get() == &picture; });
}

int TTextureUploads::Run(T3DScreen& screen, TMilliseconds budget) {
  using TClock = std::chrono::steady_clock;
  auto end = TClock::now() + std::chrono::duration_cast<TClock::duration>(budget);
  int filled = 0;
  Prune();
  while (!fSets.empty()) {
    TMultiTexture6& set = *fSets.front().Set;
    // A set that stopped filling (a lost device, a picture that no longer
    // decodes) is left to its drawing, which tries again.
    if (set.Uploaded() || !set.UploadNext(screen)) {
      fSets.pop_front();
      continue;
    }
    ++filled;
    if (set.Uploaded()) fSets.pop_front();
    if (TClock::now() >= end) break;
  }
  return filled;
}

}  // namespace viv
