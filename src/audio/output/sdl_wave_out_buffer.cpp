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

void TSdlWaveOutBuffer::RequestStop() {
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
  // With less than the lead queued the fade begins with the next fill.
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

void TSdlWaveOutBuffer::Render(int32_t* mix, size_t frames, double nowMs) {
  const TPcmFormat& out = fDevice->OutputFormat();
  size_t samples = frames * out.Channels;
  float gain = HundredthsDbToGain(fHundredths.load());
  std::lock_guard lock(fDataLock);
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
  fCounter.Advance(taken, nowMs);
  if (gain == 1.0f) {
    for (size_t i = 0; i < samples; ++i) mix[i] += fConverted[i];
  } else if (gain > 0.0f) {
    for (size_t i = 0; i < samples; ++i) mix[i] += int32_t(std::lrint(gain * fConverted[i]));
  }
}

}  // namespace viv
