// The viewer: connects the main window to its engine thread. Every request
// is an engine message; the engine's reports come back on the window's
// thread and are handed to the window's callbacks.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/playback/viv_engine.h"
#include "image/bitmap.h"
#include "render/device/draw_target.h"
#include "show/action_info.h"

namespace viv {

class TVivShowViewer : public TRefObject {
 public:
  // target: the window the engine draws in; post: how engine reports reach
  // the window's thread (they come back through Dispatch).
  TVivShowViewer(TRef<TDrawTarget> target, std::function<void(TRef<TVivEventData>)> post);

  // The first call makes the engine, opens the show on it and starts its
  // thread; later calls ask the running engine to open the show.
  void Open(const TFileAccessor& accessor, const TIniFile& project, int32_t position);
  void SetPause(bool paused);
  // Negative positions are ignored.
  void SetPosition(int64_t position);
  void SetPositionAndPause(int64_t position, bool paused);
  void Mouse(uint8_t shift, int32_t x, int32_t y, int32_t button, TMouseEventType type,
             std::optional<TVivActionInfo> action = std::nullopt);
  void ShowHelp();
  void CloseDialog();
  // A dialog of the window drawn over the show at place (window pixels); no
  // picture takes it away.
  void ShowWindowDialog(TRef<TBitmap> picture, const TPixelRect& place);
  void CapturePicture();
  void SetVolume(float volume);

  // On the window's thread: an engine report (position reports of older
  // requests are dropped).
  void Receive(const TVivEventData& data);

  bool Paused() const { return fPaused; }
  int32_t Position() const { return fPosition; }
  int32_t Total() const { return fTotal; }
  TVivEngine* Engine() const { return fEngine.Get(); }
  bool Running() const { return fEngine && fEngine->Started(); }
  // Given to the engine when it is made, and to a made engine at once.
  bool SlideActionsEnabled() const { return fSlideActionsEnabled; }
  void SetSlideActionsEnabled(bool enabled);
  // "-cover": the slide area covers the window; given to the engine when it is made.
  bool Cover = false;
  // Given to the engine when it is made: the show clock of tests (ms).
  std::function<double()> TestClock;

  std::function<void()> OnFirstFrame;
  std::function<void(bool finished)> OnPosition;
  std::function<void(const TVivActionInfo&)> OnAction;
  std::function<void(TRef<TBitmap>)> OnPicture;
  std::function<void(int32_t width, int32_t height, int32_t mode)> OnWindowMode;
  // What lies under the pointer changed (the engine's Hover and HoverClassName).
  std::function<void()> OnHover;

 protected:
  void Cleanup() override;

 private:
  void HandleReport(const TVivEventData& data);

  TRef<TDrawTarget> fTarget;
  std::function<void(TRef<TVivEventData>)> fPost;
  TRef<TVivEngine> fEngine;
  bool fPaused = true;
  bool fSlideActionsEnabled = true;
  int32_t fPosition = 0, fTotal = 0;
};

}  // namespace viv
