#include "audio/channels/music_channel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/channels/channel_killer.h"
#include "audio/channels/channel_music.h"
#include "audio/decoders/converter_factory.h"
#include "audio/output/play_counter.h"
#include "audio/streams/mp3_shift_stream.h"
#include "base/exceptions.h"

namespace viv {

namespace {
// A fade that never reports its end (a buffer that stopped taking data) is
// freed this long after its instance was handed to the killer.
constexpr double UnscheduledKillMs = 5000;

TWaveFormat InstanceOutputFormat(const TWaveFormat& format) {
  bool pcm = format.FormatTag == kWaveFormatPcm;
  if (pcm && (format.BitsPerSample == 8 || format.BitsPerSample == 16)) return format;
  return MakePcmFormat(format.Channels, format.SamplesPerSec, 16);
}

TPcmFormat RingFormat(const TWaveFormat& format) {
  return {format.SamplesPerSec, format.Channels, format.BitsPerSample};
}
}  // namespace

TMusicChannel::TMusicChannel(TChannelMusic* owner, TWaveOutDevice& device, const TMediaInfo& info,
                             std::string description, TSoundLoader files)
    : fOwner(owner),
      fDescription(std::move(description)),
      fFiles(std::move(files)),
      fInfo(info),
      fOutputFormat(InstanceOutputFormat(info.PcmFormat)),
      fFade(fOutputFormat.BitsPerSample, fOutputFormat.Channels,
            int32_t(fOutputFormat.SamplesPerSec)) {
  fBuffer = device.CreateBuffer(RingFormat(fOutputFormat), this);
}

void TMusicChannel::Cleanup() {
  // The buffer's thread calls into this object: it ends first. The buffer (and
  // with it this instance's hold on the device) goes before the file is handed back.
  if (fBuffer) fBuffer->Close();
  bool handed;
  {
    std::lock_guard lock(fEndLock);
    handed = fHandedOver;
  }
  fBuffer.Reset();
  fConverter.Reset();
  if (fStream && fFiles.Close) fFiles.Close(*fStream);
  fStream.Reset();
  if (handed) TChannelKiller::InstanceGone();
}

bool TMusicChannel::Open() {
  if (!fBuffer->IsAlive()) return false;
  if (fInfo.Kind == TMediaKind::Composite) {
    fConverter = CreateCompositeConverter(fDescription, fFiles);
  } else {
    if (!fFiles.Open) return false;
    fStream = fFiles.Open(SoundFileName(fDescription));
    if (!fStream) return false;
    TRef<TStream> source = fStream;
    TMediaInfo info = fInfo;
    if (info.Kind == TMediaKind::Mpeg && info.InRiff != 0 && info.DataOffset != 0) {
      // The decoder sees the MPEG stream as if it were the whole file.
      source = MakeRef<TMp3ShiftStream>(fStream, int64_t(info.DataOffset));
      info.DataOffset = 0;
    }
    fConverter = OpenConverter(source, info);
  }
  if (!fConverter) return false;
  if (!(fConverter->OutputFormat() == fOutputFormat)) fConverter->SetOutputFormat(fOutputFormat);
  return true;
}

void TMusicChannel::Seek(double ms) {
  VIV_ASSERT(fState.load() == TState::Idle, "Seek of a playing instance");
  fSeekBase = ms;
  fConverter->ConverterSeek(ms);
  size_t bytes = fBuffer->PrefillSize();
  fEndOfData = !fConverter->Read(bytes);
  TLocalBuffer& output = fConverter->Output();
  fPrebuffer.assign(output.Data(), output.Data() + std::min(bytes, output.Filled()));
  fPrebuffer.resize(bytes, fOutputFormat.BitsPerSample == 8 ? 128 : 0);
  output.Drop(bytes);
  fPrebuffered = true;
}

void TMusicChannel::Start(int32_t fadeInMs, int64_t startFrame) {
  if (!fPrebuffered) Seek(0);
  fBuffer->SetStartFrame(startFrame);
  fState.store(TState::Playing);
  {
    std::lock_guard lock(fFadeLock);
    fFade.StartFadeIn(fadeInMs);
  }
  fBuffer->StartBuffer();
}

int64_t TMusicChannel::FrameOfPosition(double ms) const {
  int64_t first = fBuffer->FirstFrame();
  if (first < 0 || !fBuffer->IsAlive()) return -1;
  double frames = std::round((ms - fSeekBase) * fBuffer->DeviceRate() / 1000.0);
  if (!(std::abs(frames) < 1e15)) return -1;
  return std::max<int64_t>(first + int64_t(frames), 0);
}

void TMusicChannel::Stop(int32_t fadeOutMs, double endPosition) {
  int64_t endFrame = endPosition >= 0 ? FrameOfPosition(endPosition) : -1;
  {
    std::lock_guard lock(fFadeLock);
    // The fade starts where the buffer's thread next writes: the data it fades in
    // place comes first.
    fPendingFadeOut = fadeOutMs;
  }
  fState.store(TState::Stopping);
  if (endFrame >= 0)
    fBuffer->StopAtFrame(endFrame, fadeOutMs);
  else
    fBuffer->RequestStop();
  // A buffer that never started (or could not be made) fills nothing, so no fade
  // will report the end.
  if (!fBuffer->IsAlive() || fBuffer->PlayedTime() <= 0) ScheduleEnd(0);
}

double TMusicChannel::Position() const { return fSeekBase + fBuffer->PlayedTime(); }

double TMusicChannel::StoppedAt() const {
  int64_t bytes = fBuffer->StopFadeStart();
  if (bytes < 0 || fOutputFormat.AvgBytesPerSec == 0) return -1;
  return fSeekBase + double(bytes) * 1000.0 / double(fOutputFormat.AvgBytesPerSec);
}

void TMusicChannel::SetVolume(float volume) { fBuffer->SetBufferVolume(volume); }

void TMusicChannel::FirstFill(TWaveOutBuffer&, uint8_t* data, size_t bytes) {
  size_t copied = std::min(bytes, fPrebuffer.size());
  std::memcpy(data, fPrebuffer.data(), copied);
  std::memset(data + copied, fOutputFormat.BitsPerSample == 8 ? 128 : 0, bytes - copied);
  fPrebuffer.clear();
  fPrebuffer.shrink_to_fit();
  CopyFaded(data, bytes);
  if (fEndOfData) ScheduleEnd(0);
}

void TMusicChannel::Fill(TWaveOutBuffer&, uint8_t* data, size_t bytes) {
  bool real = !fEndOfData && fConverter->Read(bytes);
  TLocalBuffer& output = fConverter->Output();
  size_t copied = std::min(bytes, output.Filled());
  std::memcpy(data, output.Data(), copied);
  std::memset(data + copied, fOutputFormat.BitsPerSample == 8 ? 128 : 0, bytes - copied);
  output.Drop(bytes);
  CopyFaded(data, bytes);
  // Once: every later fill is silence and must not push the end further away.
  if (!real && !fEndOfData) {
    fEndOfData = true;
    ScheduleEnd(0);
  }
}

void TMusicChannel::StopFill(TWaveOutBuffer&, uint8_t* data, size_t bytes) {
  CopyFaded(data, bytes);
}

void TMusicChannel::CopyFaded(uint8_t* data, size_t bytes) {
  std::optional<size_t> silencedAt;
  {
    std::lock_guard lock(fFadeLock);
    if (fPendingFadeOut >= 0) {
      fFade.StartFadeOut(fPendingFadeOut);
      fPendingFadeOut = -1;
    }
    silencedAt = fFade.Apply({data, bytes});
  }
  if (silencedAt) ScheduleEnd(*silencedAt);
}

void TMusicChannel::ScheduleEnd(size_t extraBytes) {
  // What is queued is heard only once the buffer starts, for one set ahead.
  size_t queued = fBuffer->QueuedBytes();
  double delay = InstanceEndDelayMs(int64_t(queued), int64_t(extraBytes),
                                    int32_t(fOutputFormat.AvgBytesPerSec)) +
                 fBuffer->StartWaitMs();
  uint64_t endBytes = fBuffer->TakenBytes() + queued + extraBytes;
  bool first;
  {
    std::lock_guard lock(fEndLock);
    fEndBytes = endBytes;
    first = !fHandedOver;
    fHandedOver = true;
    fKillDelay = delay;
    fKillClock = SystemMs();
    if (first) fHandedClock = fKillClock;
  }
  if (first) TChannelKiller::Instance().Add(this);
}

void TMusicChannel::HandToKiller() {
  {
    std::lock_guard lock(fEndLock);
    if (fHandedOver) return;
    fHandedOver = true;
    fHandedClock = SystemMs();
  }
  TChannelKiller::Instance().Add(this);
}

bool TMusicChannel::EndIsDue(double nowMs) const {
  std::lock_guard lock(fEndLock);
  if (fKillDelay < 0) return fHandedOver && nowMs - fHandedClock >= UnscheduledKillMs;
  double waited = nowMs - fKillClock;
  // Only once the device has taken the sound up to its end: a device running
  // behind the clock (a loaded machine) would otherwise lose it. One that stops
  // taking anything is let go a while later.
  return (waited >= fKillDelay && fBuffer->TakenBytes() >= fEndBytes) ||
         waited >= fKillDelay + UnscheduledKillMs;
}

bool TMusicChannel::EndScheduled() const {
  std::lock_guard lock(fEndLock);
  return fKillDelay >= 0;
}

void TMusicChannel::LeaveOwner() {
  std::lock_guard lock(fOwnerLock);
  if (fOwner) fOwner->RemoveInstance(this);
  fOwner = nullptr;
}

void TMusicChannel::DetachOwner() {
  std::lock_guard lock(fOwnerLock);
  fOwner = nullptr;
}

}  // namespace viv
