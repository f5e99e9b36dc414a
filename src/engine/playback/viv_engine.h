// The engine: plays an opened show on a thread of its own. It keeps the show
// clock (following the music), decides when playback runs, draws a frame
// whenever something changed, hands input to the objects on screen and
// reports progress to the user-interface thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "audio/player/viv_music_player.h"
#include "base/viv_thread.h"
#include "engine/composition/third_slide.h"
#include "engine/loading/slide_loader.h"
#include "engine/playback/draw_controller.h"
#include "engine/playback/engine_events.h"
#include "engine/playback/frame_interpolator.h"
#include "render/drawer/root_item.h"

namespace viv {

class TVivEngine : public TVivThread, public TCustomVivEngine {
 public:
  static constexpr int32_t kNoPosition = -2147483647;
  static constexpr int kCacheSlides = 3;
  static constexpr int32_t kMinOutputSide = 10;
  static constexpr double kReportStep = 20;  // ms of show time between position reports
  static constexpr auto kShortSleep = std::chrono::milliseconds(3);
  static constexpr auto kLongSleep = std::chrono::milliseconds(1);
  static constexpr double kLongPass = 16;  // ms
  // Stopped with nothing changing: the loop waits this long at most for a
  // message, a window event or a flag of the viewer, or until the overlay's
  // next change of its own (a fade). Whatever else changes wakes the loop.
  static constexpr auto kIdleWait = std::chrono::milliseconds(1000);
  // How far the show's time at a pause may be from the music's for the show to
  // take the music's (ms): the music stops where its sound does, and a device
  // running behind the clock (a loaded machine) leaves the pictures that far
  // ahead of it.
  static constexpr double kResumeSlack = 1000;

  // The engine is created paused, without a show and with its thread not
  // running. engine: the device layer (none: GL).
  explicit TVivEngine(TRef<TDrawTarget> target, TRef<T3DEngine> device = nullptr);

  // Synchronous open, before the thread runs. Raises "Assertion failure"
  // without a project.
  void OpenShow(TRef<TFileAccessor> accessor, TRef<TIniFile> project, double time);

  // --- requests of the viewer (posted; the thread handles them in order)
  void RequestOpen(TRef<TOpenParams> params) { Events().Post(EngineEventCode::Open, params); }
  void RequestPause(bool paused) {
    Events().Post(EngineEventCode::PauseMode, MakeRef<TModeData>(paused));
  }
  void RequestMouse(TRef<TMouseData> data) { Events().Post(EngineEventCode::Mouse, data); }
  void RequestCapture() { Events().Post(EngineEventCode::Capture); }
  void RequestCloseDialog() { Events().Post(EngineEventCode::CloseDialog); }
  void RequestHelp() { Events().Post(EngineEventCode::ShowHelp); }
  // A dialog of the window over the show (its picture and place in window
  // pixels); no picture takes it away.
  void RequestWindowDialog(TRef<TBitmap> picture, const TPixelRect& place) {
    Events().Post(EngineEventCode::WindowDialog,
                  MakeRef<TWindowDialogData>(std::move(picture), place));
  }
  // The slide area covers the window instead of fitting into it (the
  // player's "-cover"); taken at the next open.
  void SetCover(bool cover) { fCover.store(cover); }
  bool Cover() const { return fCover.load(); }
  // Whether the programs slides start when they begin are run.
  void SetSlideActionsEnabled(bool enabled) { fSlideActionsEnabled.store(enabled); }
  bool SlideActionsEnabled() const { return fSlideActionsEnabled.load(); }
  // The volume the loop gives the music (0 to 1).
  void SetVolume(float volume) {
    fMasterVolume.store(volume);
    Events().WakeUp();
  }
  float Volume() const { return fMasterVolume.load(); }

  // --- read by the viewer without waiting for the engine
  bool HeldAtBarrier() const { return fHeldAtBarrier.load(); }
  // A key press handled by the viewer lets a show held at a pause barrier go on.
  void ClearBarrierHold() {
    fHeldAtBarrier.store(false);
    Events().WakeUp();
  }
  bool DialogOpen() const { return fDialogOpen.load(); }
  bool Hover() const { return fHover.load(); }
  std::string HoverClassName() const;
  bool Playing() const { return fPlaying; }

  TVivDrawController& DrawController() const { return *fDrawController; }

  // The show clock while playing comes from the music; tests give their own
  // clock (ms) instead, so that time moves only when they say.
  void SetTestClock(std::function<double()> clock) { fTestClock = std::move(clock); }

  // The longest wait of a loop with nothing changing; tests lengthen it to
  // show that whatever changes wakes the loop. Set before Start.
  void SetIdleWait(std::chrono::milliseconds wait) { fIdleWait = wait; }
  // Passes of the loop so far; from any thread.
  size_t Passes() const { return fPasses.load(); }

  // One pass of the loop, for tests that drive the engine without its thread.
  // Such a pass never waits long: the test, not the loop, decides when the
  // next one comes.
  void Pass() {
    fDriven = true;
    LoopBody();
  }
  // The show time of the frames, as the engine last set it; from any thread.
  double CurrentTime() const { return fPublishedTime.load(); }
  TVivSource* Source() const { return fSource.Get(); }
  TThirdSlide* Overlay() const { return fOverlay.Get(); }
  TVivMusicPlayer* MusicPlayer() const { return fMusicPlayer.Get(); }
  const TScheduleMarks& Marks() const { return fMarks; }
  size_t SlideCount() const { return fSlideList.size(); }
  // Frames drawn since the engine was made.
  size_t FramesDrawn() const { return fFramesDrawn.load(); }
  // Told on the engine thread right after each frame the engine shows in its
  // target (not frames drawn for a capture), with the show time (ms) the frame
  // shows. For watching how evenly frames come; may be set or cleared while
  // the engine runs, and must not call back into the engine.
  void SetFrameObserver(std::function<void(double showTime)> observer);

 protected:
  void Cleanup() override;
  void HandleMessage(int32_t code, TRefObject* data) override;
  void OnStart() override;
  void OnStop() override;
  void LoopBody() override;

 private:
  void OpenInt(TRef<TVivSource> source, bool reopen, double time);
  void ProcessAsyncOpen();
  void SetActive(bool on);
  double Clock();
  // The loader's current time, which slides are drawn at (engine thread).
  double Now() const;
  void SetNow(double time);
  // rounds: how far the music has gone back at loops (ms), when it says.
  double MusicPosition(double* rounds);
  // The music goes round the loop barrier ahead by itself, joined to the sample.
  bool MusicLoops() const;
  // Once the music player has taken a pause, the show takes its time.
  void FollowPausedMusic();
  bool IsMusicReady();
  bool SlidesReady(bool forStart) const;
  bool CheckEnd();
  void StopLoader();
  void NewMusicPlayer();
  void FreeMusicPlayer();
  void ComputeMarks(double time);
  bool DrawFrame(bool forced);
  // How long the loop may wait for work after a pass: a short pause while a
  // frame was drawn or something is in flight that nobody announces, up to
  // the next frame's time while playing, and long while nothing changes.
  std::chrono::microseconds WaitAfterPass(bool busy, double passMs) const;
  // A stopped loop's wait: the idle wait, or less when the overlay is due to change.
  std::chrono::microseconds IdleWait() const;
  void HitTest(const TMouseInput& data);
  void ExecuteAction(const TVivActionInfo& action);
  void Capture();
  void HandleSlideList(TSlideData& data);
  // Makes the textures of the slides due next (the slide shown now and the
  // one after it) to be filled between frames, once each; true when it
  // made any.
  bool PrepareDueResources();
  // Lets go of the textures of the slides in the list that have left.
  void ReleaseLeftSlides();
  void HandleOpenRequest(TOpenParams& params);
  void HandlePauseRequest(bool paused);
  void UpdateDialogFlag();

  TRef<TVivDrawController> fDrawController;
  TRef<TRootItem> fRootItem;
  TRef<TVivSource> fSource;
  bool fShowOpen = false;
  bool fPaused = true;
  // Written by the engine thread; read by the loader's callback and the viewer.
  std::atomic<bool> fPlaying{false};
  double fPausedTime = 0;  // stopped: the show time; playing: the clock offset
  // Stopped while playing: once the music player has stopped too, the show
  // takes the music's time, so that both resume where the sound stopped.
  bool fResumeInPlace = false;
  TFrameInterpolator fInterpolator;
  // The music's loop rounds the clock has taken up (ms; -1: take the next reading's).
  double fMusicRounds = -1;
  TRef<TOpenParams> fPending, fInProgress;
  TRef<TThirdSlide> fOverlay;
  // The window's dialog, kept for an overlay made anew while it is up.
  TRef<TWindowDialogData> fWindowDialog;
  TRef<TVivMusicPlayer> fMusicPlayer;
  const TVivSource* fMusicSource = nullptr;  // what the player plays (kept alive by it)
  TRef<TVivSlideLoader> fLoader;
  std::vector<TRef<TDrawContainer>> fSlideList;
  TScheduleMarks fMarks;
  bool fEndReported = false;
  int32_t fLastReportedPosition = kNoPosition;
  bool fFirstFrame = false;
  std::optional<TMouseInput> fLastMouse;
  std::chrono::steady_clock::time_point fLastLoop;
  double fShowDuration = 0;
  int32_t fCookie = 0;
  std::function<double()> fTestClock;

  std::atomic<float> fMasterVolume{1.0f};
  std::atomic<bool> fCover{false};
  std::atomic<bool> fSlideActionsEnabled{true};
  std::atomic<bool> fHeldAtBarrier{false};
  std::atomic<bool> fDialogOpen{false};
  std::atomic<bool> fHover{false};
  std::atomic<size_t> fFramesDrawn{0};
  std::atomic<size_t> fPasses{0};
  std::chrono::microseconds fIdleWait = kIdleWait;
  bool fDriven = false;  // passes come from Pass(), not the thread
  std::atomic<double> fPublishedTime{0};
  mutable std::mutex fHoverLock;
  std::string fHoverClass;
  // The hover state last reported to the window (the engine's thread only).
  bool fReportedHover = false;
  std::string fReportedHoverClass;
  std::mutex fObserverLock;
  std::function<void(double)> fFrameObserver;
};

}  // namespace viv
