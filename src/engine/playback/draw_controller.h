// The engine's hold on its output: the scene drawer for the window (or an
// off-screen picture), and what changed about the device since the last look.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "render/device/draw_target.h"
#include "render/drawer/t3d_drawer.h"

namespace viv {

class TVivDrawController : public TRefObject {
 public:
  // GetState flags.
  static constexpr uint32_t kStateReady = 1;
  static constexpr uint32_t kStateLost = 2;
  static constexpr uint32_t kStateRefresh = 4;
  static constexpr uint32_t kStateActive = 8;

  TVivDrawController(TRef<T3DEngine> engine, TRef<TDrawTarget> target);

  TDrawTarget& Target() const { return *fTarget; }
  // Made on first use (when a show is opened), on the drawing thread.
  T3DDrawer& Drawer();
  bool HasDrawer() const { return bool(fDrawer); }

  // Told of every change below, on the thread that makes it: the drawing
  // thread sleeps while nothing changes. Set before other threads use this.
  void SetWakeUp(std::function<void()> wakeUp) { fWakeUp = std::move(wakeUp); }

  // From any thread: the window needs drawing again (exposed, resized).
  void DeviceRefresh();
  // From the window's thread: whether the window has the focus.
  void SetActive(bool active);

  // Drawing thread. A refresh request stays reported until FrameDrawn() says a
  // frame was drawn after it was seen: a pass that draws nothing (slides not
  // ready yet) must not swallow it, or a still picture would never appear.
  uint32_t GetState();
  // Drawing thread: a frame was drawn after the last GetState().
  void FrameDrawn();

  // Drops the drawer and everything made on its device (drawing thread).
  void Close();

 protected:
  void Cleanup() override;

 private:
  TRef<T3DEngine> fEngine;
  TRef<TDrawTarget> fTarget;
  TRef<T3DDrawer> fDrawer;
  std::function<void()> fWakeUp;
  std::atomic<uint64_t> fRefreshRequests{0};
  uint64_t fRefreshSeen = 0;   // requests counted at the last GetState()
  uint64_t fRefreshDrawn = 0;  // requests a drawn frame has answered
  std::atomic<bool> fActive{true};
  bool fLost = false;
  int64_t fGeneration = 0;
  TPixelRect fClientKnown;
};

}  // namespace viv
