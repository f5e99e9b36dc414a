#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/output/sdl_wave_out.h"

namespace viv {

namespace {
constexpr auto SyncPeriod = std::chrono::milliseconds(10);
// The most the clock is moved per sync step.
constexpr double SyncStepMs = 1.0;
// Read no more often than this (a paused show), the clock is not stepped: each
// read brings it to the device's time at once, and the steps go on when reads
// come often again.
constexpr double IdleReadsMs = 250;
// Differences smaller than a step are left alone, so the clock does not dither.
constexpr double SyncDeadBandMs = 1.0;
constexpr double MixingBytesPerMs = kMixingPcm.BytesPerSecond() / 1000.0;
}  // namespace

TSdlTimerChannel::TSdlTimerChannel(TRef<TSdlWaveOutDevice> device) : fDevice(std::move(device)) {
  fClockOffset.store(SystemMs());
}

TSdlTimerChannel::~TSdlTimerChannel() { StopTimer(); }

double TSdlTimerChannel::HeardMs() const {
  return fCounter.HeardBytes(SystemMs(), MixingBytesPerMs) / MixingBytesPerMs;
}

double TSdlTimerChannel::GetTimerTime() {
  double now = SystemMs();
  double last = fLastRead.exchange(now);
  if (fRunning.load()) {
    if (now - last >= IdleReadsMs) {
      SyncStep(std::numeric_limits<double>::infinity());
    } else if (fSleeping.load()) {
      std::lock_guard lock(fWakeLock);
      fSleeping.store(false);
      fWakeSignal.notify_one();
    }
  }
  return ReadTime();
}

double TSdlTimerChannel::ReadTime() {
  double time =
      (fRunning.load() && !fWaiting.load()) ? SystemMs() - fClockOffset.load() : fStoredTime.load();
  // The sync steps move the offset, so two readings close together could go back
  // by up to a step; the highest time handed out is the floor.
  double floor = fFloor.load();
  while (time > floor && !fFloor.compare_exchange_weak(floor, time)) {
  }
  return std::max(time, floor);
}

void TSdlTimerChannel::SetTimeLocked(double ms) {
  fStoredTime.store(ms);
  fClockOffset.store(SystemMs() - ms);
  fBaseTime = ms;
  fHeardAtBase = HeardMs();
  fFloor.store(ms);
}

void TSdlTimerChannel::SetTimerTime(double ms) {
  std::lock_guard lock(fCritical);
  SetTimeLocked(ms);
}

void TSdlTimerChannel::StartTimer() {
  std::lock_guard control(fControl);
  if (fRunning.load()) return;
  {
    std::lock_guard lock(fCritical);
    fCounter.Reset();
    fDeviceFrames = 0;
    fFirstDeviceFrame.store(-1);
    fDevice->AddVoice(this);
    SetTimeLocked(fStoredTime.load());
    fWaiting.store(true);
    fRunning.store(true);
  }
  SyncStep(SyncStepMs);
  {
    std::lock_guard lock(fWakeLock);
    fQuit = false;
    fSleeping.store(false);
  }
  fThread = std::thread(&TSdlTimerChannel::ThreadMain, this);
}

void TSdlTimerChannel::StopTimer() {
  std::lock_guard control(fControl);
  if (!fRunning.load()) return;
  {
    std::lock_guard lock(fCritical);
    // The time handed out last, so that a restart continues without a step back.
    fStoredTime.store(ReadTime());
    fRunning.store(false);
    fWaiting.store(false);
  }
  {
    std::lock_guard lock(fWakeLock);
    fQuit = true;
  }
  fWakeSignal.notify_one();
  if (fThread.joinable()) fThread.join();
  std::lock_guard lock(fCritical);
  fDevice->RemoveVoice(this);
}

void TSdlTimerChannel::ThreadMain() {
  std::unique_lock lock(fWakeLock);
  while (!fQuit) {
    if (SystemMs() - fLastRead.load() >= IdleReadsMs) {
      // Nobody reads the clock: the next reads sync it themselves, and the
      // second one close after another wakes the steps again.
      fSleeping.store(true);
      fWakeSignal.wait(lock, [this] { return fQuit || !fSleeping.load(); });
      continue;
    }
    if (fWakeSignal.wait_for(lock, SyncPeriod, [this] { return fQuit; })) break;
    lock.unlock();
    SyncStep(SyncStepMs);
    lock.lock();
  }
}

void TSdlTimerChannel::SyncStep(double maxStepMs) {
  std::lock_guard lock(fCritical);
  if (!fRunning.load()) return;
  double heard = HeardMs();
  double now = SystemMs();
  if (fWaiting.load()) {
    if (heard <= 0) return;
    // The device plays: the clock starts here, at the stored time.
    double stored = fStoredTime.load();
    fClockOffset.store(now - stored);
    fBaseTime = stored;
    fHeardAtBase = heard;
    fWaiting.store(false);
  }
  double bufferTime = fBaseTime + (heard - fHeardAtBase);
  double difference = bufferTime - (now - fClockOffset.load());
  double step = std::min(std::abs(difference), maxStepMs);
  if (difference >= SyncDeadBandMs) {
    fClockOffset.store(fClockOffset.load() - step);
  } else if (difference <= -SyncDeadBandMs) {
    fClockOffset.store(fClockOffset.load() + step);
  }
}

int64_t TSdlTimerChannel::DeviceFrameAt(double ms) {
  std::lock_guard lock(fCritical);
  int64_t first = fFirstDeviceFrame.load();
  if (!fRunning.load() || fWaiting.load() || first < 0) return -1;
  // The clock follows the buffer time, fBaseTime at fHeardAtBase heard: the
  // frame heard at ms lies as far from there.
  double heardMs = fHeardAtBase + (ms - fBaseTime);
  double frames = std::round(heardMs * double(fDevice->OutputFormat().Rate) / 1000.0);
  if (!(frames >= 0) || frames > 9e15) return -1;
  return first + int64_t(frames);
}

double TSdlTimerChannel::TimeAtFrame(int64_t deviceFrame) {
  std::lock_guard lock(fCritical);
  int64_t first = fFirstDeviceFrame.load();
  if (!fRunning.load() || fWaiting.load() || first < 0 || deviceFrame < first) return -1;
  double heardMs = double(deviceFrame - first) * 1000.0 / double(fDevice->OutputFormat().Rate);
  return fBaseTime + (heardMs - fHeardAtBase);
}

void TSdlTimerChannel::Render(int32_t*, size_t frames, double nowMs, uint64_t firstFrame) {
  // Silence adds nothing to the mix; only the position moves, counted in the
  // mixing format whatever rate the device runs at.
  const TPcmFormat& out = fDevice->OutputFormat();
  if (fDeviceFrames == 0) fFirstDeviceFrame.store(int64_t(firstFrame));
  fDeviceFrames += frames;
  uint64_t mixingFrames = fDeviceFrames * kMixingPcm.Rate / out.Rate;
  fCounter.Advance(mixingFrames * kMixingPcm.BlockAlign(), nowMs);
}

}  // namespace viv
