#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/output/sdl_wave_out.h"
#include "base/exceptions.h"

namespace viv {

namespace {
constexpr auto RefillPeriod = std::chrono::milliseconds(100);
// Bounds on a format read from a show.
constexpr uint32_t MinRate = 1000;
constexpr uint32_t MaxRate = 384000;
constexpr uint16_t MaxChannels = 8;

SDL_AudioFormat SdlSampleFormat(const TPcmFormat& format) {
  return format.Bits == 8 ? AUDIO_U8 : AUDIO_S16SYS;
}
}  // namespace

bool IsPlayableFormat(const TPcmFormat& format) {
  return format.Rate >= MinRate && format.Rate <= MaxRate && format.Channels >= 1 &&
         format.Channels <= MaxChannels && (format.Bits == 8 || format.Bits == 16);
}

TSdlWaveOutBuffer::TSdlWaveOutBuffer(TRef<TSdlWaveOutDevice> device, const TPcmFormat& format,
                                     TWaveOutSource* source)
    : fDevice(std::move(device)), fFormat(format), fSource(source) {
  if (!fDevice->DeviceOK() || !IsPlayableFormat(format) || source == nullptr) {
    VIV_TRACE_OUT("!!!", "SoundBuffer = nil");
    fDead = true;
    return;
  }
  const TPcmFormat& out = fDevice->OutputFormat();
  if (!(format == out)) {
    fConverter = SDL_NewAudioStream(SdlSampleFormat(format), Uint8(format.Channels),
                                    int(format.Rate), AUDIO_S16SYS, Uint8(out.Channels),
                                    int(out.Rate));
    if (fConverter == nullptr) {
      VIV_TRACE_OUT("!!!", std::string("SDL_NewAudioStream: ") + SDL_GetError());
      fDead = true;
      return;
    }
  }
  fShape = MakeRingShape(format.BytesPerSecond(), format.BlockAlign());
  fPrefill = PrefillBytes(fShape);
  // 25 ms ahead of the first byte the device may still take without asking again:
  // its next callback's worth (in this ring's frames, one more for the resampler).
  size_t deviceAhead = fDevice->CallbackFrames() * format.Rate / out.Rate + 1;
  fStopLead = (format.Rate / kStopLeadDivisor + deviceAhead) * format.BlockAlign();
  fRing.assign(fShape.Size, format.Bits == 8 ? 0x80 : 0);
  fStaging.resize(fShape.Size);
  fAlive = true;
}

TSdlWaveOutBuffer::~TSdlWaveOutBuffer() {
  Close();
  if (fConverter) SDL_FreeAudioStream(fConverter);
}

float TSdlWaveOutBuffer::GetBufferVolume() {
  float cached = fCachedVolume.load();
  if (cached >= 0) return cached;
  return HundredthsDbToVolume(fHundredths.load());
}

void TSdlWaveOutBuffer::SetBufferVolume(float volume) {
  fHundredths.store(VolumeToHundredthsDb(volume));
  fCachedVolume.store(std::max(volume, 0.0f));
}

void TSdlWaveOutBuffer::StartBuffer() {
  std::lock_guard lock(fCloseLock);
  if (!fAlive || fStarted) return;
  fStarted = true;
  fThread = std::thread(&TSdlWaveOutBuffer::ThreadMain, this);
}

int64_t TSdlWaveOutBuffer::FirstFrame() const {
  int64_t heard = fHeardFrom.load();
  return heard >= 0 ? heard : fStartFrame.load();
}

double TSdlWaveOutBuffer::StartWaitMs() const {
  int64_t start = fStartFrame.load();
  if (fHeardFrom.load() >= 0 || start < 0) return 0;
  int64_t wait = start - int64_t(fDevice->MixedFrames());
  return wait > 0 ? double(wait) * 1000.0 / fDevice->OutputFormat().Rate : 0;
}

void TSdlWaveOutBuffer::StopAtFrame(int64_t deviceFrame, int32_t fadeMs) {
  if (!fAlive) return;
  const TPcmFormat& out = fDevice->OutputFormat();
  int64_t fade = std::max<int64_t>(int64_t(fadeMs) * out.Rate / 1000, 1);
  int64_t start = std::max(fStartFrame.load(), int64_t(0));
  int64_t heard = fHeardFrom.load();
  if (heard >= 0 && deviceFrame - fade < int64_t(fDevice->MixedFrames())) {
    // Too late for the whole fade: the quickest stop comes closest.
    RequestStop();
    return;
  }
  // Never before the first frame: a sound stopped before it starts stays silent.
  int64_t from = std::max(deviceFrame - fade, start);
  int64_t origin = heard >= 0 ? heard : std::max(start, int64_t(fDevice->MixedFrames()));
  // Where the fade begins in this buffer's bytes (its rate may differ from the device's).
  int64_t bytes =
      std::max<int64_t>(from - origin, 0) * fFormat.Rate / out.Rate * fFormat.BlockAlign();
  fStopFadeStart.store(bytes);
  fEndFadeFrames.store(std::max<int64_t>(deviceFrame - from, 1));
  fEndFrame.store(std::max(deviceFrame, start));
  std::lock_guard lock(fWakeLock);
  fWake = true;
  fWakeSignal.notify_one();
}

void TSdlWaveOutBuffer::RequestStop() {
  if (fHeardFrom.load() < 0 && fStartFrame.load() >= 0 && fEndFrame.load() < 0) {
    // Stopped before its scheduled start: none of it is heard.
    fStopFadeStart.store(0);
    fEndFadeFrames.store(1);
    fEndFrame.store(fStartFrame.load());
  }
  {
    // Written at once where the ring already plays, so that the caller knows
    // where its sound ends (a pause resumes exactly there); the refill thread
    // does it for a ring that has not started yet.
    std::lock_guard lock(fCritical);
    if (!fDead && fPlaying) {
      fStopRequested.store(false);
      WriteStopFade();
      return;
    }
  }
  fStopRequested.store(true);
  {
    std::lock_guard lock(fWakeLock);
    fWake = true;
  }
  fWakeSignal.notify_one();
}

size_t TSdlWaveOutBuffer::QueuedBytes() const {
  uint64_t written = fWritten.load() + fFilling.load();
  uint64_t taken = fCounter.Taken();
  return written > taken ? size_t(written - taken) : 0;
}

double TSdlWaveOutBuffer::PlayedTime() const {
  if (!fAlive) return 0;
  double bytesPerMs = fFormat.BytesPerSecond() / 1000.0;
  return fCounter.HeardBytes(SystemMs(), bytesPerMs) / bytesPerMs;
}

void TSdlWaveOutBuffer::Close() {
  std::lock_guard closing(fCloseLock);
  {
    std::lock_guard lock(fCritical);
    fDead = true;
    if (fPlaying) {
      fDevice->RemoveVoice(this);
      fPlaying = false;
    }
  }
  {
    std::lock_guard lock(fWakeLock);
    fQuit = true;
  }
  fWakeSignal.notify_one();
  if (fThread.joinable()) {
    VIV_ASSERT(fThread.get_id() != std::this_thread::get_id(), "Buffer closed by its own thread");
    fThread.join();
  }
}

void TSdlWaveOutBuffer::ThreadMain() {
  StartStep();
  std::unique_lock lock(fWakeLock);
  while (true) {
    fWakeSignal.wait_for(lock, RefillPeriod, [this] { return fQuit || fWake; });
    if (fQuit) break;
    fWake = false;
    lock.unlock();
    Refill();
    lock.lock();
  }
}

void TSdlWaveOutBuffer::StartStep() {
  std::lock_guard lock(fCritical);
  if (fDead) return;
  // Nothing plays yet, so the first fill goes straight into the ring.
  fSource->FirstFill(*this, fRing.data(), fPrefill);
  fWritten.store(fPrefill);
  fDevice->AddVoice(this);
  fPlaying = true;
}

void TSdlWaveOutBuffer::Refill() {
  std::lock_guard lock(fCritical);
  if (fDead) return;
  if (fStopRequested.exchange(false)) WriteStopFade();
  int64_t end = fEndFrame.load();
  if (!fEndStopDone && end >= 0 && int64_t(fDevice->MixedFrames()) >= end) {
    // What the device takes from here on is silenced anyway; the stop's fade
    // lets the owner know its sound has ended.
    fEndStopDone = true;
    WriteStopFade();
  }
  TRingRegion region = PlanRefill(fShape, fWritten.load(), fCounter.Taken());
  if (region.Bytes() == 0) return;
  size_t at = 0;
  for (size_t i = 0; i < region.Count; ++i) {
    // The parts before this one are queued as well: a sound that ends in this
    // part is heard only after them.
    fFilling.store(at);
    fSource->Fill(*this, fStaging.data() + at, region.Parts[i].Bytes);
    at += region.Parts[i].Bytes;
  }
  CopyIn(region);
  fWritten.store(region.Start + region.Bytes());
  fFilling.store(0);
}

void TSdlWaveOutBuffer::WriteStopFade() {
  TRingRegion region = PlanStopFade(fShape, fWritten.load(), fCounter.Taken(), fStopLead);
  // With less than the lead queued the fade begins with the next fill. A timed
  // end has told where its fade begins already.
  if (fEndFrame.load() < 0)
    fStopFadeStart.store(int64_t(region.Bytes() > 0 ? region.Start : fWritten.load()));
  // Piece by piece from the front, so that the part the device reaches first is
  // faded first, however long the whole region is.
  for (size_t i = 0; i < region.Count; ++i) {
    const TRingPart& part = region.Parts[i];
    for (size_t done = 0; done < part.Bytes;) {
      size_t bytes = std::min(part.Bytes - done, fStopLead);
      uint8_t* piece = fRing.data() + part.Offset + done;
      {
        std::lock_guard lock(fDataLock);
        std::memcpy(fStaging.data(), piece, bytes);
      }
      fSource->StopFill(*this, fStaging.data(), bytes);
      {
        // Bytes the device took meanwhile are rewritten harmlessly: they are behind it.
        std::lock_guard lock(fDataLock);
        std::memcpy(piece, fStaging.data(), bytes);
      }
      done += bytes;
    }
  }
}

void TSdlWaveOutBuffer::CopyIn(const TRingRegion& region) {
  std::lock_guard lock(fDataLock);
  size_t at = 0;
  for (size_t i = 0; i < region.Count; ++i) {
    std::memcpy(fRing.data() + region.Parts[i].Offset, fStaging.data() + at,
                region.Parts[i].Bytes);
    at += region.Parts[i].Bytes;
  }
}

void TSdlWaveOutBuffer::Render(int32_t* mix, size_t frames, double nowMs, uint64_t firstFrame) {
  const TPcmFormat& out = fDevice->OutputFormat();
  // A start scheduled for a later device frame: silence up to it.
  size_t skip = 0;
  if (fHeardFrom.load() < 0) {
    int64_t start = fStartFrame.load();
    if (start >= int64_t(firstFrame + frames)) return;
    if (start > int64_t(firstFrame)) skip = size_t(start - int64_t(firstFrame));
    fHeardFrom.store(int64_t(firstFrame + skip));
  }
  size_t count = frames - skip;
  size_t samples = count * out.Channels;
  float gain = HundredthsDbToGain(fHundredths.load());
  std::lock_guard lock(fDataLock);
  TakeFrames(count);
  ApplyTimedEnd(count, firstFrame + skip);
  // The first frame is heard skip frames into this piece.
  fCounter.Advance(fTaken, nowMs + double(skip) * 1000.0 / out.Rate);
  int32_t* target = mix + skip * out.Channels;
  if (gain == 1.0f) {
    for (size_t i = 0; i < samples; ++i) target[i] += fConverted[i];
  } else if (gain > 0.0f) {
    for (size_t i = 0; i < samples; ++i) target[i] += int32_t(std::lrint(gain * fConverted[i]));
  }
}

void TSdlWaveOutBuffer::TakeFrames(size_t frames) {
  const TPcmFormat& out = fDevice->OutputFormat();
  size_t samples = frames * out.Channels;
  fConverted.resize(samples);
  uint64_t taken = fTaken;
  if (fConverter == nullptr) {
    TRingRegion region = RingRegion(fShape.Size, taken, samples * sizeof(int16_t));
    size_t at = 0;
    for (size_t i = 0; i < region.Count; ++i) {
      std::memcpy(reinterpret_cast<uint8_t*>(fConverted.data()) + at,
                  fRing.data() + region.Parts[i].Offset, region.Parts[i].Bytes);
      at += region.Parts[i].Bytes;
    }
    taken += region.Bytes();
  } else {
    int wanted = int(samples * sizeof(int16_t));
    // The resampler holds a few frames back; a frame more than the ratio asks for
    // keeps it fed without piling up.
    size_t sourceFrames = frames * fFormat.Rate / out.Rate + 1;
    for (int round = 0; round < 4 && SDL_AudioStreamAvailable(fConverter) < wanted; ++round) {
      TRingRegion region =
          RingRegion(fShape.Size, taken, sourceFrames * fFormat.BlockAlign());
      for (size_t i = 0; i < region.Count; ++i)
        SDL_AudioStreamPut(fConverter, fRing.data() + region.Parts[i].Offset,
                           int(region.Parts[i].Bytes));
      taken += region.Bytes();
    }
    int got = std::max(SDL_AudioStreamGet(fConverter, fConverted.data(), wanted), 0);
    std::fill(fConverted.begin() + got / int(sizeof(int16_t)), fConverted.end(), int16_t(0));
  }
  fTaken = taken;
}

void TSdlWaveOutBuffer::ApplyTimedEnd(size_t frames, uint64_t firstFrame) {
  int64_t end = fEndFrame.load();
  if (end < 0) return;
  int64_t fade = fEndFadeFrames.load();
  int64_t fadeFrom = end - fade;
  if (int64_t(firstFrame + frames) <= fadeFrom) return;
  size_t channels = fDevice->OutputFormat().Channels;
  for (size_t i = 0; i < frames; ++i) {
    int64_t frame = int64_t(firstFrame + i);
    if (frame < fadeFrom) continue;
    // Frame fadeFrom keeps (fade - 0) / fade of its level, the frame before the end 1 / fade.
    double keep = frame >= end ? 0.0 : double(end - frame) / double(fade);
    for (size_t c = 0; c < channels; ++c) {
      int16_t& sample = fConverted[i * channels + c];
      sample = int16_t(std::lrint(keep * sample));
    }
  }
}

}  // namespace viv
