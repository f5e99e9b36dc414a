/*
 * Owns the scene drawer for one draw target and turns changes to the device into GetState flags.
 * The drawer is made on the first Drawer() call and dropped by Close. Other threads add to an
 * atomic refresh counter or set the active flag, then call the wake-up. The drawing thread polls
 * GetState, which compares counters, sizes and renderer generations, and it confirms each
 * presented frame with FrameDrawn.
 */
#include "engine/playback/draw_controller.h"

#include "base/log.h"

namespace viv {

TVivDrawController::TVivDrawController(TRef<T3DEngine> engine, TRef<TDrawTarget> target)
    : fEngine(std::move(engine)), fTarget(std::move(target)) {}

void TVivDrawController::Cleanup() {
  Close();
  TRefObject::Cleanup();
}

T3DDrawer& TVivDrawController::Drawer() {
  if (!fDrawer) {
    fDrawer = MakeRef<T3DDrawer>(fEngine);
    fDrawer->BindTarget(fTarget);
  }
  return *fDrawer;
}

void TVivDrawController::Close() {
  if (!fDrawer) return;
  fDrawer->Close();
  fDrawer.Reset();
}

void TVivDrawController::DeviceRefresh() {
  LogLine("TVivDrawController.DeviceRefresh: DrawDevice Refresh!");
  fRefreshRequests.fetch_add(1);
  if (fWakeUp) fWakeUp();
}

void TVivDrawController::SetActive(bool active) {
  fActive.store(active);
  if (fWakeUp) fWakeUp();
}

// Marks as answered only the requests counted by the last GetState. A request that arrives between
// GetState and the draw stays pending for the next pass.
void TVivDrawController::FrameDrawn() { fRefreshDrawn = fRefreshSeen; }

uint32_t TVivDrawController::GetState() {
  uint32_t flags = 0;
  if (fActive.load()) flags |= kStateActive;
  fRefreshSeen = fRefreshRequests.load();
  if (fRefreshSeen != fRefreshDrawn) flags |= kStateRefresh;
  if (fDrawer) {
    TPixelRect client = fTarget->ClientRect();
    TPixelSize drawn = fDrawer->Screen().TargetSize();
    // An empty client rect with a zero-sized drawn screen counts as a match, so an empty window
    // does not ask for a refresh on every pass.
    bool bothEmpty = client.IsEmpty() && (drawn.Width <= 0 || drawn.Height <= 0);
    if (!bothEmpty && (client.Width() != drawn.Width || client.Height() != drawn.Height))
      flags |= kStateRefresh;
    // A renderer made again after the first one: the device was lost meanwhile.
    int64_t generation = fDrawer->Screen().RendererGeneration();
    // fGeneration stays 0 until a pass sees a drawer, so the first renderer never counts as lost.
    // For example, generation 1 followed by generation 2 sets fLost.
    if (fGeneration > 0 && generation != fGeneration) {
      LogLine("TVivDrawController.RndLost");
      fLost = true;
    }
    // A window of a new size needs its slides laid out again, as after a
    // device reset (a GL context survives the resize itself).
    if (fGeneration > 0 && !fClientKnown.IsEmpty() && client != fClientKnown) fLost = true;
    fClientKnown = client;
    fGeneration = generation;
    if (generation > 0) {
      flags |= kStateReady;
      // Lost is reported only together with Ready and is cleared once reported. While the
      // generation is 0, it waits for a later pass.
      if (fLost) {
        flags |= kStateLost;
        fLost = false;
        LogLine("TVivDrawController.GetState: Inited, not Reinited");
      }
    }
  }
  return flags;
}

}  // namespace viv
