/*
 * Holds the installed panel maker under a lock. A reader gets a copy, which a later install does
 * not change.
 */
#include "engine/composition/overlay_panel.h"

#include <mutex>

namespace viv {
namespace {

std::mutex gMakerLock;
TOverlayPanelMaker gMaker;

}  // namespace

void InstallOverlayPanelMaker(TOverlayPanelMaker maker) {
  std::lock_guard lock(gMakerLock);
  gMaker = std::move(maker);
}

TOverlayPanelMaker OverlayPanelMaker() {
  std::lock_guard lock(gMakerLock);
  return gMaker;
}

}  // namespace viv
