// Texture sets made ahead of their first drawing and filled a few tiles at a
// time between frames, so that a slide's pictures are on the device before
// its transition starts and no single frame pays for a whole picture.
//
// The tiles are filled on the drawing thread, in its own context, rather
// than through a second context shared with it: on Mesa's software renderer
// a shared context buys no parallelism (the copies run on the CPU either
// way) and every texture it fills would need a fence and a flush the drawing
// context waits on; spread over frames the work stays on one thread, which
// ThreadSanitizer and the device mutex already cover.
#pragma once

#include <chrono>
#include <deque>

#include "base/ref_object.h"
#include "image/bitmap_store.h"
#include "render/textures/texture_tiles.h"

namespace viv {

class T3DScreen;

class TTextureUploads {
 public:
  using TMilliseconds = std::chrono::duration<double, std::milli>;

  // The set's tiles are filled by later runs, in the order sets come; the
  // picture is held until then (the set fetches its pixels from it).
  void Add(TRef<TBitmapStore> picture, TRef<TMultiTexture6> set);
  // Fills tiles until budget has passed (at least one tile when any waits);
  // sets filled, or whose tiles cannot be filled, leave the queue, and so do
  // sets no one but the queue holds any more (their slide went before they
  // were needed): the queue keeps neither them nor their pictures alive.
  // Returns how many tiles were filled.
  int Run(T3DScreen& screen, TMilliseconds budget);
  size_t Pending() const { return fSets.size(); }
  // The picture's sets leave the queue (the picture lets go of its textures).
  void Forget(const TBitmapStore& picture);
  void Clear() { fSets.clear(); }

 private:
  void Prune();

  struct TEntry {
    TRef<TBitmapStore> Picture;
    TRef<TMultiTexture6> Set;
  };
  std::deque<TEntry> fSets;
};

}  // namespace viv
