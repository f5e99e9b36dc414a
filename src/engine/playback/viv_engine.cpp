#include "engine/playback/viv_engine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "audio/output/play_counter.h"
#include "base/exceptions.h"
#include "base/log.h"
#include "container/load_callback.h"
#include "engine/composition/frame_composition.h"
#include "engine/loading/slide_cache.h"
#include "model/objects/viv_box.h"
#include "model/objects/viv_button.h"
#include "model/objects/viv_image.h"
#include "model/objects/viv_text.h"
#include "render/gl/gl_engine.h"
#include "render/textures/texture_tiles.h"

namespace viv {
namespace {

constexpr auto kLoaderStopPause = std::chrono::milliseconds(3);
// A hit test at the very start of the show counts as just after it.
constexpr double kHitTimeAtZero = 0.1;
// Tiles of the coming slides filled per pass, between frames: about one
// 512 x 512 tile on the software renderer.
constexpr auto kUploadBudget = std::chrono::duration<double, std::milli>(4);

std::string BoolText(bool value) { return value ? "True" : "False"; }

// The program of the slide start the time has reached, with the marks moved to
// the next start. Only a slide still on at the time has really started:
// starts passed over within one pass (a clock that jumped, slides shorter than
// a pass) run nothing, so a slide's programs run once per start it shows.
std::string ReachedAction(const TSlideTimeline& timeline, double current, TScheduleMarks& marks) {
  int64_t index = marks.ActionIndex;
  std::string file = marks.ActionFile;
  timeline.FindNextAction(marks.ActionTime, marks);
  if (current >= marks.ActionTime) {
    // More starts were passed: the latest is the slide on now, if it has one.
    index = timeline.FindSlideAtTime(current);
    file.clear();
    const int32_t count = timeline.SlideCount();
    if (index >= 0 && count > 0 && timeline.SlideInfo(index).StartTime + 1 <= current)
      timeline.GetRunApp(static_cast<int32_t>(index % count), &file);
    timeline.FindNextAction(current, marks);
  }
  if (index < 0 || current > timeline.SlideInfo(index).EndTime) return {};
  return file;
}
std::string TimeText(double value) { return std::to_string(std::llround(value)); }
int32_t Truncated(double value) {
  return static_cast<int32_t>(std::clamp(std::trunc(value), -2147483647.0, 2147483647.0));
}

const char* ObjectClassName(const TVivObject& object) {
  if (dynamic_cast<const TVivButton*>(&object)) return "TVivButton";
  if (dynamic_cast<const TVivText*>(&object)) return "TVivText";
  if (dynamic_cast<const TVivImage*>(&object)) return "TVivImage";
  if (dynamic_cast<const TVivBox*>(&object)) return "TVivBox";
  return "TVivObject";
}

TMouseEvent SlideEvent(TMouseEventType type) {
  switch (type) {
    case TMouseEventType::Press: return TMouseEvent::Press;
    case TMouseEventType::Release: return TMouseEvent::Release;
    default: return TMouseEvent::Move;
  }
}

}  // namespace

TVivEngine::TVivEngine(TRef<TDrawTarget> target, TRef<T3DEngine> device) {
  fDrawController =
      MakeRef<TVivDrawController>(device ? std::move(device) : CreateGLEngine(), std::move(target));
  fRootItem = MakeRef<TRootItem>();
  fDrawController->SetWakeUp([this] { Events().WakeUp(); });
}

void TVivEngine::Cleanup() {
  // The loader may be blocked sending its list to this queue: keep taking it.
  // Closing the queue releases a loader blocked in sending to it.
  StopAndWait();
  fDrawController->SetWakeUp(nullptr);
  StopLoader();
  FreeMusicPlayer();
  fLoader.Reset();
  fSlideList.clear();
  fLastMouse.reset();
  fRootItem->Items.clear();
  fRootItem->Filter.Reset();
  fOverlay.Reset();
  fDrawController->Close();
  fPending.Reset();
  fInProgress.Reset();
  fSource.Reset();
  TVivThread::Cleanup();
}

void TVivEngine::OnStart() { fLastLoop = std::chrono::steady_clock::now(); }

void TVivEngine::OnStop() {
  SetLoadCallbackMode(TLoadCallbackMode::Idle);
  // What was made on the device goes on the thread that drew with it.
  fSlideList.clear();
  fRootItem->Items.clear();
  fRootItem->Filter.Reset();
  fDrawController->Close();
}

std::string TVivEngine::HoverClassName() const {
  std::lock_guard lock(fHoverLock);
  return fHoverClass;
}

double TVivEngine::Now() const { return fLoader ? fLoader->Timing().CurrentTime() : 0; }

void TVivEngine::SetNow(double time) {
  fLoader->Timing().SetCurrentTime(time);
  fPublishedTime.store(time);
}

// --- opening

void TVivEngine::OpenShow(TRef<TFileAccessor> accessor, TRef<TIniFile> project, double time) {
  VIV_ASSERT(project, "Assertion failure");
  // A running music player keeps the source it plays alive by its own
  // reference; it goes with the player.
  auto source = MakeRef<TVivSource>(std::move(accessor), std::move(project));
  OpenInt(source, false, time);
  fSource = std::move(source);
  fShowDuration = fSource->Timeline().ShowDuration();
  fShowOpen = true;
}

void TVivEngine::OpenInt(TRef<TVivSource> source, bool reopen, double time) {
  auto started = std::chrono::steady_clock::now();
  fEndReported = false;
  LogLine((reopen ? "Reopen from new position>>>>>>>> " : "Open from new position>>>>>>>> ") +
          TimeText(time));
  if (fPaused) SetActive(false);
  StopLoader();
  if (fPaused) FreeMusicPlayer();
  fLoader.Reset();
  fOverlay.Reset();
  fSlideList.clear();
  fRootItem->Items.clear();
  fRootItem->Filter.Reset();

  TPixelRect client = fDrawController->Target().ClientRect();
  int32_t width = std::max(client.Width(), kMinOutputSide);
  int32_t height = std::max(client.Height(), kMinOutputSide);
  fLoader = MakeRef<TVivSlideLoader>(source, kCacheSlides, width, height);
  fLoader->SetContainerCreated([this](TDrawContainer& container) {
    if (fPlaying) LogLine("preload from callback.............");
    PreloadContainer(container);
  });
  fLoader->SetTarget(&Events(), EngineEventCode::SlideList);

  if (fPaused) {
    fSource = source;  // the new player plays the new show
    NewMusicPlayer();
  }
  if (!reopen) {
    Report(EngineEventCode::WindowMode,
           {fLoader->OutputWidth, fLoader->OutputHeight, fLoader->ViewerWindowMode()});
    fDrawController->Drawer();
  }
  fLoader->SetOutputSize(width, height, fCover.load());

  TThirdSlide::TCallbacks callbacks;
  callbacks.SetVolume = [this](double volume) {
    fMasterVolume.store(static_cast<float>(volume));
    if (fMusicPlayer) fMusicPlayer->SetVolume(static_cast<float>(volume));
  };
  callbacks.GoToPosition = [this](int32_t position) {
    ExecuteAction({TActionKind::GotoPosition, position, {}});
  };
  callbacks.IsPlaying = [this] { return !fPaused; };
  callbacks.Volume = [this] { return static_cast<double>(fMasterVolume.load()); };
  fOverlay = MakeRef<TThirdSlide>(fLoader->Producer(), width, height, callbacks);
  TRgb hider = source->HiderColour();
  fRootItem->BackgroundColour =
      0xFF000000u | (uint32_t(hider.R) << 16) | (uint32_t(hider.G) << 8) | uint32_t(hider.B);
  fRootItem->SharpenAmount = static_cast<float>(source->UnsharpAmount());
  fOverlay->BackgroundColour = fRootItem->BackgroundColour;
  if (fWindowDialog) fOverlay->SetWindowDialog(fWindowDialog->Picture, fWindowDialog->Place);

  if (fPaused) {
    fResumeInPlace = false;
    fPausedTime = time;
    SetNow(time);
    fLoader->Timing().SetDrawTime(time);
    fLastReportedPosition = kNoPosition;
    fMarks = {};
    source->Timeline().FindNextAction(time, fMarks);
    source->Timeline().FindNextBarrier(time, fMarks);
    fHeldAtBarrier.store(false);
  }
  auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started);
  LogLine("Loader Inited To Time : " + TimeText(took.count()));
}

void TVivEngine::StopLoader() {
  if (!fLoader) return;
  fLoader->Terminate();
  // A loader blocked in sending its list needs this queue to move.
  while (fLoader->Running()) {
    Events().Process();
    std::this_thread::sleep_for(kLoaderStopPause);
  }
  fLoader->StopAndWait();
}

void TVivEngine::NewMusicPlayer() {
  FreeMusicPlayer();
  if (!fSource) return;
  fMusicPlayer = MakeRef<TVivMusicPlayer>(fSource);
  fMusicSource = fSource.Get();
  fMusicPlayer->StartThreads();
  fMusicPlayer->SetRunning(false);
}

void TVivEngine::FreeMusicPlayer() {
  fMusicPlayer.Reset();
  fMusicSource = nullptr;
}

// --- messages

void TVivEngine::HandleMessage(int32_t code, TRefObject* data) {
  switch (code) {
    case EngineEventCode::Mouse: {
      const TMouseInput& mouse = *static_cast<TMouseData*>(data);
      // Kept for re-testing the hover state on every drawn frame.
      TMouseInput kept;
      kept.Shift = mouse.Shift;
      kept.X = mouse.X;
      kept.Y = mouse.Y;
      fLastMouse = kept;
      fHover.store(false);
      HitTest(mouse);
      break;
    }
    case EngineEventCode::Capture: Capture(); break;
    case EngineEventCode::CloseDialog:
      if (fOverlay) fOverlay->CloseDialog();
      break;
    case EngineEventCode::ShowHelp: ExecuteAction({TActionKind::Help, 0, {}}); break;
    case EngineEventCode::WindowDialog: {
      auto* dialog = static_cast<TWindowDialogData*>(data);
      fWindowDialog = dialog->Picture ? TRef<TWindowDialogData>(dialog) : nullptr;
      if (fOverlay) fOverlay->SetWindowDialog(dialog->Picture, dialog->Place);
      break;
    }
    case EngineEventCode::SlideList: HandleSlideList(*static_cast<TSlideData*>(data)); break;
    case EngineEventCode::Open: HandleOpenRequest(*static_cast<TOpenParams*>(data)); break;
    case EngineEventCode::PauseMode:
      HandlePauseRequest(static_cast<TModeData*>(data)->Paused);
      break;
    default: VIV_FAIL("Assertion failure");
  }
  UpdateDialogFlag();
}

void TVivEngine::UpdateDialogFlag() { fDialogOpen.store(fOverlay && fOverlay->DialogCount() > 0); }

void TVivEngine::HandleSlideList(TSlideData& data) {
  // Their textures are made by the next pass, once the frame has let go of
  // the slides that left.
  fSlideList = data.Containers();
  std::string line = ">>>>>>>>>>>>> slide list synched : ";
  for (const auto& container : fSlideList)
    line += "  " + std::to_string(Truncated(container->Info.StartTime)) + "-" +
            std::to_string(Truncated(container->Info.VisibleEndTime));
  LogLine(line);
}

bool TVivEngine::PrepareDueResources() {
  // Before the first frame the drawer has no scale: the levels are not known yet.
  if (!fDrawController->HasDrawer() || !(fDrawController->Drawer().DisplayScale() > 0))
    return false;
  bool prepared = false;
  TDueContainers due = DueContainers(fSlideList, Now());
  for (size_t i = due.First; i < due.End; ++i) {
    TDrawContainer& container = *fSlideList[i];
    // A slide the loader is still decoding comes again with the list it
    // sends once done; its textures are made then.
    if (container.ResourcesPrepared || !container.PicturesReady.load(std::memory_order_acquire))
      continue;
    container.ResourcesPrepared = true;
    if (!container.Slide) continue;
    fDrawController->Drawer().PrepareResources(*container.Slide);
    prepared = true;
  }
  return prepared;
}

void TVivEngine::ReleaseLeftSlides() {
  if (!fDrawController->HasDrawer()) return;
  TDeviceDrawer& drawer = fDrawController->Drawer();
  double now = Now();
  // A picture a slide still to come shows too keeps its textures.
  std::vector<TPictureStore*> kept;
  for (const auto& container : fSlideList) {
    if (!container->Slide || SlideHasLeft(*container, now)) continue;
    std::vector<TPictureStore*> pictures = TDeviceDrawer::PreparedPictures(*container->Slide);
    kept.insert(kept.end(), pictures.begin(), pictures.end());
    if (container->ResourcesReleased) {
      // The clock went back to it before the loader let it go: made again.
      container->ResourcesReleased = false;
      container->ResourcesPrepared = false;
    }
  }
  for (const auto& container : fSlideList) {
    if (!container->Slide || container->ResourcesReleased || !SlideHasLeft(*container, now))
      continue;
    container->ResourcesReleased = true;
    drawer.ReleaseResources(*container->Slide, kept);
  }
}

void TVivEngine::HandleOpenRequest(TOpenParams& params) {
  bool paused = fPending ? fPending->Paused : fPaused;
  if (params.Project) {
    LogLine("TVivEngine: OpenShow Async");
    auto request = MakeRef<TOpenParams>();
    request->Cookie = params.Cookie;
    request->Accessor = params.Accessor;
    request->Project = params.Project;
    request->Position = params.Position;
    request->Paused = paused;
    fPending = request;
  } else {
    LogLine("TVivEngine: SetPosition Async");
    if (!fPending) {
      fPending = MakeRef<TOpenParams>();
      fPending->Paused = paused;
    }
    fPending->Cookie = params.Cookie;
    fPending->Position = params.Position;
  }
  LogLine("TVivEngine: Current Pause Status: " + BoolText(fPaused));
  LogLine("TVivEngine: Async Pause Status: " + BoolText(fPending->Paused));
}

void TVivEngine::HandlePauseRequest(bool paused) {
  if (fPending || fInProgress) {
    (fPending ? fPending : fInProgress)->Paused = paused;
    LogLine("TVivEngine: SetPauseEvent Async: " + BoolText(paused));
    return;
  }
  LogLine("TVivEngine: Before Pause Status: " + BoolText(fPaused));
  fPaused = paused;
  LogLine("TVivEngine: SetPauseEvent Direct: " + BoolText(fPaused));
}

void TVivEngine::ProcessAsyncOpen() {
  fInProgress = std::move(fPending);
  LogLine("TVivEngine: Begin ProcessAsyncOpen");
  TOpenParams& request = *fInProgress;
  if (request.Project) {
    LogLine("TVivEngine: Process AsyncEvent Open");
    try {
      OpenShow(request.Accessor, request.Project, request.Position);
    } catch (const std::exception& error) {
      // The show source is made before anything changes: the old show plays on.
      LogLine(std::string("TVivEngine: show not opened: ") + error.what());
    }
  } else if (fSource && fLoader) {
    LogLine("TVivEngine: Process AsyncEvent SetPosition");
    SetActive(false);
    fResumeInPlace = false;
    // From a new position the show may end again, and says so again.
    fEndReported = false;
    fPausedTime = request.Position;
    SetNow(request.Position);
    fLastReportedPosition = kNoPosition;
    fMarks = {};
    fSource->Timeline().FindNextAction(request.Position, fMarks);
    fSource->Timeline().FindNextBarrier(request.Position, fMarks);
    fHeldAtBarrier.store(false);
  }
  fCookie = request.Cookie;
  LogLine("TVivEngine: Process AsyncEvent Curren Pause Status: " + BoolText(fPaused));
  fPaused = request.Paused;
  LogLine("TVivEngine: Process AsyncEvent New Pause Status: " + BoolText(fPaused));
  fInProgress.Reset();
}

// --- playing

double TVivEngine::MusicPosition(double* rounds) {
  if (fTestClock) return fTestClock();
  return fMusicPlayer ? fMusicPlayer->GetTime(rounds) : SystemMs();
}

double TVivEngine::Clock() {
  if (!fPlaying) return fPausedTime;
  double rounds = fMusicRounds;
  double music = MusicPosition(&rounds);
  // The music went back at a loop: so does the show, at once.
  if (fMusicRounds >= 0 && rounds != fMusicRounds) fInterpolator.Shift(fMusicRounds - rounds);
  fMusicRounds = rounds;
  return fInterpolator.Step(music - fPausedTime);
}

static double MusicBarrier(const TScheduleMarks& marks) {
  return marks.BarrierPresent ? marks.BarrierTime : TVivMusicPlayer::kNoLimit;
}

// The loop at the barrier that the music goes round by itself (0: none).
static double MusicLoop(const TScheduleMarks& marks) {
  double loop = std::abs(marks.LoopLength);
  return marks.BarrierPresent && loop >= TVivMusicPlayer::kMinLoopMs ? loop : 0;
}

bool TVivEngine::MusicLoops() const {
  // A test's clock is not the music's: the engine goes back itself then.
  return !fTestClock && fMusicPlayer && MusicLoop(fMarks) > 0 &&
         fMusicPlayer->LoopSeen() == MusicLoop(fMarks) &&
         fMusicPlayer->LimitSeen() == MusicBarrier(fMarks);
}

void TVivEngine::SetActive(bool on) {
  if (on == fPlaying) return;
  if (!on) {
    fInterpolator.SetPassThrough(true);
    fPlaying = false;
    fResumeInPlace = true;
    if (fMusicPlayer) fMusicPlayer->SetRunning(false);
    fPausedTime = Now();
    double loop = MusicLoop(fMarks);
    if (loop > 0 && fPausedTime >= fMarks.BarrierTime) {
      // Stopped while waiting at a loop the music goes round: the show stands
      // where the music went back to, never at the barrier itself.
      fPausedTime -= loop * (std::floor((fPausedTime - fMarks.BarrierTime) / loop) + 1);
      SetNow(fPausedTime);
    }
    SetLoadCallbackMode(TLoadCallbackMode::Idle);
    // The music of an earlier show played on until now; the current show gets its own.
    if (fMusicPlayer && fShowOpen && fSource && fMusicSource != fSource.Get()) NewMusicPlayer();
    return;
  }
  for (const auto& container : fSlideList) {
    LogLine("PreloadEx Time: " + TimeText(fPausedTime - container->Info.StartTime));
    PreloadContainer(*container);
  }
  double barrier = MusicBarrier(fMarks);
  double loop = MusicLoop(fMarks);
  if (fMusicPlayer && (fMusicPlayer->LimitSeen() != barrier || fMusicPlayer->LoopSeen() != loop))
    fMusicPlayer->SetLimit(barrier, loop);
  if (fMusicPlayer) fMusicPlayer->SetRunning(true);
  fPlaying = true;
  fMusicRounds = -1;
  // The interpolator still passes through: this is the music position minus the show time.
  fPausedTime = Clock();
  SetLoadCallbackMode(TLoadCallbackMode::YieldSleep);
  fInterpolator.SetPassThrough(false);
}

void TVivEngine::FollowPausedMusic() {
  if (fPlaying || !fResumeInPlace || !fMusicPlayer || fMusicPlayer->IsRunning()) return;
  fResumeInPlace = false;
  // The show stopped a few ms from where the music did (the clock is smoothed,
  // the pause travels to the player's thread, queued sound plays up to its
  // fade): the show follows the music instead of moving it, which would play
  // the same sound again. A test's clock, not the music, is the show's then.
  double music = fMusicPlayer->GetTime();
  double now = Now();
  // The music went back at its loop a moment before the show would have.
  double loop = MusicLoop(fMarks);
  if (loop > 0 && music < now - loop / 2) now -= loop;
  if (!fTestClock && std::abs(music - now) <= kResumeSlack) {
    fPausedTime = music;
    SetNow(music);
  }
}

bool TVivEngine::IsMusicReady() {
  if (!fMusicPlayer) return false;
  // The pause is handled on the player's thread: until then its time moves.
  if (!fPlaying && fResumeInPlace) return false;
  if (!fPlaying) {
    double current = Now();
    double barrier = MusicBarrier(fMarks);
    double loop = MusicLoop(fMarks);
    // The player never reports a time beyond its barrier.
    if (fMusicPlayer->GetTime() != std::min(current, barrier) ||
        fMusicPlayer->LimitSeen() != barrier || fMusicPlayer->LoopSeen() != loop)
      fMusicPlayer->SetTime(barrier, current, loop);
  }
  bool ready = fMusicPlayer->IsReady();
  if (fPlaying && !ready) LogLine("TVivEngine.IsMusicReady: False");
  return ready;
}

bool TVivEngine::SlidesReady(bool forStart) const {
  if (fPlaying && !forStart) return true;
  double t = Now();
  size_t count = fSlideList.size();
  auto fromStart = [](const TDrawContainer& c) { return c.Info.StartTime + c.Info.InEffectTime; };
  if (!forStart && count == 1) {
    const TDrawContainer& c = *fSlideList[0];
    return fromStart(c) <= t && t <= c.Info.EndTime;
  }
  if (!forStart && count == 2) {
    // Either one may be the slide on screen: the first one up to the end of its
    // way out (the second one is then loaded for the transition), or the
    // second one (the last slide of a show, after the first one has gone). A
    // first slide standing still before the second one begins is drawable.
    const TDrawContainer& a = *fSlideList[0];
    const TDrawContainer& b = *fSlideList[1];
    return (fromStart(a) <= t && t <= a.Info.VisibleEndTime) ||
           (fromStart(b) <= t && t <= b.Info.EndTime);
  }
  if (count != static_cast<size_t>(kCacheSlides)) return false;
  return fromStart(*fSlideList.front()) <= t && t <= fSlideList.back()->Info.VisibleEndTime;
}

bool TVivEngine::CheckEnd() {
  if (!fShowOpen || !fSource || !fLoader || fSource->RepeatMode() == TRepeatMode::Repeat)
    return false;
  double now = Now();
  if (now < fShowDuration) return false;
  if (now > fShowDuration) SetNow(fShowDuration);
  // Standing exactly at the end (a jump there) is not the end of playing it.
  if (!fEndReported && (now > fShowDuration || fPlaying)) {
    fEndReported = true;
    // It is a position report as well: the same position is not sent again.
    fLastReportedPosition = Truncated(fShowDuration);
    Report(EngineEventCode::Position,
           {fCookie, Truncated(fShowDuration), Truncated(fShowDuration), 1});
  }
  return true;
}

void TVivEngine::LoopBody() {
  fPasses.fetch_add(1);
  if (fMusicPlayer && fMusicPlayer->HasAudio() && fMusicPlayer->GetVolume() != fMasterVolume.load())
    fMusicPlayer->SetVolume(fMasterVolume.load());
  if (Events().Closed()) return;
  Events().Process();
  if (fPending) ProcessAsyncOpen();
  UpdateDialogFlag();
  if (fLoader && !fLoader->Started()) fLoader->Start();

  FollowPausedMusic();
  uint32_t flags = fDrawController->GetState();
  // The loader swaps one container at a time: while playing, a window of two
  // for a moment must not stop the show.
  bool run = fShowOpen && !fPaused && !fHeldAtBarrier.load() &&
             !(fOverlay && fOverlay->HoldsPlayback()) && (fPlaying || SlidesReady(true)) &&
             IsMusicReady();
  if (fShowOpen && fSource->PauseWhenInactive() && !(flags & TVivDrawController::kStateActive))
    run = false;
  // A show that has ended stays there until a new position comes; testing
  // this only while playing would start and stop it on every pass.
  if (run && (fPlaying || fEndReported) && CheckEnd()) run = false;

  if (!run) {
    if (fPlaying) {
      LogLine("TVivEngine.MainLoop: SetActive(False) - Stop by not NewActive");
      flags |= TVivDrawController::kStateRefresh;
    }
    SetActive(false);
  }
  constexpr uint32_t kReinited = TVivDrawController::kStateLost | TVivDrawController::kStateReady;
  if ((flags & kReinited) == kReinited && fShowOpen) {
    fFirstFrame = false;
    run = false;
    if (fPlaying) LogLine("TVivEngine.MainLoop: SetActive(False) - Stop by Reinited");
    SetActive(false);
    // Textures went with the old device and come back as the slides draw.
    TPixelRect client = fDrawController->Target().ClientRect();
    if (client.Width() != fLoader->OutputWidth || client.Height() != fLoader->OutputHeight) {
      LogLine("OpenInt on diff size: " + std::to_string(client.Width()) + ", " +
              std::to_string(client.Height()));
      OpenInt(fSource, true, Now());
    }
    for (size_t i = 1; i < fSlideList.size(); ++i) PreloadContainer(*fSlideList[i]);
    LogLine("DrawDevice Reinited (Slides:" + std::to_string(fSlideList.size()) + ")");
  }
  if (run && !fPlaying) {
    LogLine("TVivEngine.MainLoop: SetActive(True) - Start by NewActive");
    SetActive(true);
  }
  if (Terminated() || !fLoader) {
    // Without a show only a message (an open) can change anything.
    if (!fLoader) Events().WaitForWork(fDriven ? kShortSleep : fIdleWait);
    return;
  }

  TTiming& timing = fLoader->Timing();
  double t = Clock();
  if (fOverlay) fOverlay->Update(t);
  timing.SetDrawTime(t);
  double current = t;
  bool held = false;
  if (fPlaying && fMarks.BarrierPresent && t >= fMarks.BarrierTime && MusicLoops()) {
    // The music goes back at the loop by itself, its next round joined to this
    // one: the show waits at the barrier for the moment the music turns.
    current = fMarks.BarrierTime;
  } else if (fPlaying && fMarks.BarrierPresent && t >= fMarks.BarrierTime) {
    LogLine("TVivEngine.MainLoop: SetActive(False) - Stop by Barrier");
    SetActive(false);
    if (fMarks.LoopLength != 0) {
      double length = std::abs(fMarks.LoopLength);
      // At most one step short of the barrier however far the clock ran past it.
      if (current >= fMarks.BarrierTime)
        current -= std::floor((current - fMarks.BarrierTime) / length + 1) * length;
    } else {
      held = true;
      current = fMarks.BarrierTime;
      fSource->Timeline().FindNextBarrier(current, fMarks);
    }
    fPausedTime = current;
    if (fMusicPlayer) fMusicPlayer->SetTime(MusicBarrier(fMarks), current, MusicLoop(fMarks));
  }
  SetNow(current);
  // Whoever sees the hold sees the time it holds at.
  if (held) fHeldAtBarrier.store(true);
  CheckEnd();
  current = Now();

  if (fPlaying && fMarks.ActionIndex >= 0 && current >= fMarks.ActionTime) {
    std::string file = ReachedAction(fSource->Timeline(), current, fMarks);
    if (!file.empty() && fSlideActionsEnabled.load()) ExecuteAction({TActionKind::RunApp, 0, file});
  }

  // Shadows made in the background reach their objects here, on the thread that draws them.
  fLoader->Producer().PictureQueue().Deliver();
  bool drawn = false;
  if (!fSlideList.empty() && SlidesReady(false))
    drawn = DrawFrame(
        (flags & (TVivDrawController::kStateRefresh | TVivDrawController::kStateLost)) != 0);
  // Pictures still waiting for the device keep the loop going until they are up.
  bool uploading = fDrawController->HasDrawer() && fDrawController->Drawer().UploadsPending() > 0;
  if (uploading) fDrawController->Drawer().UploadAhead(kUploadBudget);
  // After the frame and the queue let go of the slides that left, so that
  // the tiles those gave back hold the slides due next. A slide that left is
  // let go of here, not when the loader, which may be busy building the next
  // one, drops it: a show of large pictures holds two of them, not three.
  ReleaseLeftSlides();
  if (PrepareDueResources()) uploading = true;
  // Tiles the slides that left gave back, beyond a few, go with their textures.
  if (fDrawController->HasDrawer()) fDrawController->Drawer().Textures().TrimFreeTiles();

  auto now = std::chrono::steady_clock::now();
  double passed = std::chrono::duration<double, std::milli>(now - fLastLoop).count();
  Events().WaitForWork(WaitAfterPass(drawn || uploading, passed));
  fLastLoop = std::chrono::steady_clock::now();

  // Where the show comes to rest is reported even within the step of the last report.
  bool resting = !fPlaying && Truncated(current) != fLastReportedPosition;
  if (std::abs(current - fLastReportedPosition) > kReportStep || resting) {
    fLastReportedPosition = Truncated(current);
    Report(EngineEventCode::Position,
           {fCookie, fLastReportedPosition, fShowOpen ? Truncated(fShowDuration) : 0, 0});
  }
}

std::chrono::microseconds TVivEngine::WaitAfterPass(bool busy, double passMs) const {
  using std::chrono::microseconds;
  microseconds pacing = passMs <= kLongPass ? kShortSleep : kLongSleep;
  // Passes a test drives, a frame was drawn or pictures are going up to the
  // device: more may follow at once (an animation, a fade, the next tiles). The loop also polls
  // what changes without a message: a start waiting for the music or the slides, a pause the music
  // player has yet to take, shadows being made in the background.
  bool waitingToStart = fShowOpen && !fPlaying && !fPaused && !fHeldAtBarrier.load() &&
                        !(fOverlay && fOverlay->HoldsPlayback());
  if (fDriven || busy || waitingToStart || fResumeInPlace ||
      (fLoader && fLoader->Producer().PictureQueue().Pending() > 0))
    return pacing;
  if (!fPlaying) return std::max<microseconds>(IdleWait(), pacing);
  // Playing a still frame: nothing can change before the next refresh.
  int32_t rate = fDrawController->Target().RefreshRate();
  if (rate <= 0) rate = TDrawTarget::kDefaultRefreshRate;
  double periodMs = 1000.0 / rate;
  auto left = microseconds(static_cast<int64_t>((periodMs - passMs) * 1000));
  return std::max<microseconds>(left, pacing);
}

std::chrono::microseconds TVivEngine::IdleWait() const {
  using std::chrono::microseconds;
  double in = fOverlay ? fOverlay->NextUpdateIn() : std::numeric_limits<double>::infinity();
  if (!(in * 1000 < static_cast<double>(fIdleWait.count()))) return fIdleWait;
  return microseconds(static_cast<int64_t>(std::ceil(in * 1000)));
}

// --- drawing

void TVivEngine::SetFrameObserver(std::function<void(double showTime)> observer) {
  std::lock_guard lock(fObserverLock);
  fFrameObserver = std::move(observer);
}

bool TVivEngine::DrawFrame(bool forced) {
  const TSlideArea& area = fLoader->SlideArea();
  try {
    if (!ComposeFrame(*fRootItem, fSlideList, fOverlay.Get(), area.Rect)) return false;
    T3DDrawer& drawer = fDrawController->Drawer();
    // Video frames decoded meanwhile become textures before the change test.
    fRootItem->PrepareFrame(drawer, fLoader->Timing().CurrentTime());
    if (!forced && !fRootItem->IsChanged()) return false;
    if (fLastMouse) HitTest(*fLastMouse);
    const TPixelRect& rect = area.Rect;
    drawer.SetViewRect(rect);
    drawer.SetCamera(fLoader->Producer().Host().Camera());
    drawer.SetLogicalView({static_cast<float>(rect.Left), static_cast<float>(rect.Top),
                           static_cast<float>(rect.Right), static_cast<float>(rect.Bottom)},
                          {static_cast<float>(rect.Width()), static_cast<float>(rect.Height())},
                          false, {1, 1, 1});
    TFrameItem frame(*fRootItem, fRootItem->BackgroundColour);
    if (!drawer.DrawItem(frame)) return false;
    fFramesDrawn.fetch_add(1);
    if (drawer.PresentFrames) fDrawController->FrameDrawn();
    if (drawer.PresentFrames) {
      std::lock_guard lock(fObserverLock);
      if (fFrameObserver) fFrameObserver(fLoader->Timing().CurrentTime());
    }
  } catch (const std::exception& error) {
    LogLine(std::string("Frame not drawn: ") + error.what());
    return false;
  }
  if (!fFirstFrame) {
    fFirstFrame = true;
    Report(EngineEventCode::FirstFrame);
  }
  return true;
}

void TVivEngine::Capture() {
  TRef<TBitmap> picture;
  if (fLoader && fOverlay && !fSlideList.empty()) {
    T3DDrawer& drawer = fDrawController->Drawer();
    fOverlay->Capturing = true;
    drawer.PresentFrames = false;
    try {
      TPixelRect client = fDrawController->Target().ClientRect();
      if (DrawFrame(true) && !client.IsEmpty()) {
        auto bitmap = MakeRef<TBitmap>(client.Width(), client.Height(), TPixelFormat::Argb32);
        if (drawer.CaptureFrame(*bitmap)) picture = bitmap;
      }
    } catch (const std::exception& error) {
      LogLine(std::string("Capture failed: ") + error.what());
    }
    drawer.PresentFrames = true;
    fOverlay->Capturing = false;
    // What the window shows was not presented: draw it again.
    fDrawController->DeviceRefresh();
  }
  if (picture) {
    LogLine("********************* Image " + std::to_string(picture->Width()) + " " +
            std::to_string(picture->Height()));
    Report(EngineEventCode::Picture, {}, std::nullopt, picture);
  } else {
    LogLine("********************* Image not Assigned");
  }
}

void TVivEngine::HitTest(const TMouseInput& data) {
  fHover.store(false);
  std::string hoverClass;
  std::optional<TVivActionInfo> action;
  bool consumed = false;
  bool onPanel = false;
  if (fOverlay) {
    TThirdSlide::THit hit =
        fOverlay->HitTest(data.X, data.Y, data.Shift, data.Button, SlideEvent(data.Event));
    consumed = hit.Consumed;
    // Clicks and drags on a bar in sight are the bar's, not the show's.
    onPanel = hit.OverPanel && fOverlay->PanelOpacity() > 0;
    if (hit.OverPanel) hoverClass = "NavPanel";
    if (hit.OverButton) fHover.store(true);  // the hand cursor
    if (hit.Action && hit.Action->ActionKind != TActionKind::None) action = hit.Action;
  }
  if (!consumed && data.Event != TMouseEventType::Other) {
    double t = Now();
    if (t == 0) t = kHitTimeAtZero;
    TPointF point{static_cast<float>(data.X), static_cast<float>(data.Y)};
    for (size_t i = fSlideList.size(); i-- > 0;) {
      TDrawContainer& container = *fSlideList[i];
      if (!container.Slide || !(container.Info.StartTime < t && t <= container.Info.VisibleEndTime))
        continue;
      TMouseResult result =
          container.Slide->MouseEvent(point, data.Shift, data.Button, SlideEvent(data.Event));
      if (result.Object && !result.Object->Action().empty()) {
        fHover.store(true);
        hoverClass = ObjectClassName(*result.Object);
      }
      if (result.Action && result.Action->ActionKind != TActionKind::None) {
        action = result.Action;
        break;
      }
    }
  }
  {
    std::lock_guard lock(fHoverLock);
    fHoverClass = hoverClass;
  }
  // The window shapes the pointer from these; it is told only of changes
  // instead of asking on every tick.
  if (fHover.load() != fReportedHover || hoverClass != fReportedHoverClass) {
    fReportedHover = fHover.load();
    fReportedHoverClass = hoverClass;
    Report(EngineEventCode::Hover);
  }
  if (action) {
    ExecuteAction(*action);
  } else if (!onPanel && data.Action && data.Action->ActionKind != TActionKind::None) {
    ExecuteAction(*data.Action);
  }
}

void TVivEngine::ExecuteAction(const TVivActionInfo& action) {
  switch (action.ActionKind) {
    case TActionKind::PrevSlide:
    case TActionKind::NextSlide:
    case TActionKind::GotoSlide:
    case TActionKind::RunPresentation:
      if (fOverlay) fOverlay->ClosePausingDialogs();
      break;
    case TActionKind::Help:
    case TActionKind::OpenDialog: {
      if (!fLoader || !fOverlay) return;
      std::string name = action.ActionKind == TActionKind::Help ? "help" : action.Text;
      if (TRef<TVivDialog> dialog = fLoader->Producer().CreateDialog(name))
        fOverlay->OpenDialog(dialog);
      UpdateDialogFlag();
      return;
    }
    case TActionKind::CloseDialog:
      if (fOverlay && fOverlay->DialogCount() > 0) {
        fOverlay->CloseDialog();
        return;
      }
      break;
    default: break;
  }
  Report(EngineEventCode::Action, {static_cast<int32_t>(action.ActionKind), action.Number},
         action.Text.empty() ? std::nullopt : std::optional<std::string>(action.Text));
}

}  // namespace viv
