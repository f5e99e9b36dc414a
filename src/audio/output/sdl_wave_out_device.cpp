#include <algorithm>
#include <filesystem>
#include <string>

#include "audio/output/sdl_wave_out.h"
#include "base/log.h"

namespace viv {

namespace {
// About 23 ms per callback at 44100 Hz.
constexpr Uint16 WantedCallbackFrames = 1024;
// A new buffer's thread makes its first fill and joins the mix within this (ms).
constexpr double BufferSetUpMs = 12;
// SDL's audio set-up is not made for several threads; the last reference to a
// device may go on any thread (a buffer freed by the channel killer).
std::mutex gSdlAudioLock;
}  // namespace

void TraceOutputCall(std::string_view direction, std::string_view call, const char* file,
                     int line) {
  std::string text(direction);
  text += ' ';
  text += call;
  text += " (" + std::filesystem::path(file).filename().string() +
          ", line: " + std::to_string(line) + ")";
  LogLine(text);
}

TSdlWaveOutDevice::TSdlWaveOutDevice(const TPcmFormat& wanted) {
  std::lock_guard sdl(gSdlAudioLock);
  VIV_TRACE_OUT("->", "SDL_InitSubSystem");
  fSubsystem = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  VIV_TRACE_OUT("<-", "SDL_InitSubSystem");
  if (!fSubsystem) {
    VIV_TRACE_OUT("!!!", std::string("SDL_InitSubSystem: ") + SDL_GetError());
    return;
  }
  SDL_AudioSpec want{};
  want.freq = int(wanted.Rate);
  want.format = AUDIO_S16SYS;
  want.channels = Uint8(wanted.Channels);
  want.samples = WantedCallbackFrames;
  want.callback = &TSdlWaveOutDevice::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  VIV_TRACE_OUT("->", "SDL_OpenAudioDevice");
  // The sample type stays 16-bit (SDL converts to the hardware's); rate and
  // channels are the device's own so that SDL does not resample the whole mix.
  fDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  VIV_TRACE_OUT("<-", "SDL_OpenAudioDevice");
  if (fDevice == 0) {
    VIV_TRACE_OUT("!!!", std::string("SDL_OpenAudioDevice: ") + SDL_GetError());
    return;
  }
  fFormat = {uint32_t(have.freq), uint16_t(have.channels), 16};
  fCallbackFrames = have.samples;
  VIV_TRACE_OUT("->", "SDL_PauseAudioDevice");
  SDL_PauseAudioDevice(fDevice, 0);
  VIV_TRACE_OUT("<-", "SDL_PauseAudioDevice");
}

TSdlWaveOutDevice::~TSdlWaveOutDevice() {
  std::lock_guard sdl(gSdlAudioLock);
  if (fDevice != 0) {
    VIV_TRACE_OUT("->", "SDL_CloseAudioDevice");
    SDL_CloseAudioDevice(fDevice);
    VIV_TRACE_OUT("<-", "SDL_CloseAudioDevice");
  }
  if (fSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

double TSdlWaveOutDevice::StopLeadMs() const {
  if (fFormat.Rate == 0) return 0;
  // The buffers' fade lead (25 ms and a callback), and half a callback the
  // device has taken ahead of what is heard, on average.
  return 1000.0 / kStopLeadDivisor + 1.5 * double(fCallbackFrames) * 1000.0 / fFormat.Rate;
}

double TSdlWaveOutDevice::StartLeadMs() const {
  if (fFormat.Rate == 0) return 0;
  // The device may have taken a whole callback beyond what is heard.
  return double(fCallbackFrames) * 1000.0 / fFormat.Rate + BufferSetUpMs;
}

TRef<TWaveOutBuffer> TSdlWaveOutDevice::CreateBuffer(const TPcmFormat& format,
                                                     TWaveOutSource* source) {
  return MakeRef<TSdlWaveOutBuffer>(TRef<TSdlWaveOutDevice>(this), format, source);
}

TRef<TTimerChannel> TSdlWaveOutDevice::CreateTimer() {
  if (!DeviceOK()) {
    VIV_TRACE_OUT("!!!", "SoundBuffer = nil");
    return nullptr;
  }
  return MakeRef<TSdlTimerChannel>(TRef<TSdlWaveOutDevice>(this));
}

void TSdlWaveOutDevice::AddVoice(TOutputVoice* voice) {
  std::lock_guard lock(fVoicesLock);
  if (std::find(fVoices.begin(), fVoices.end(), voice) == fVoices.end()) fVoices.push_back(voice);
}

void TSdlWaveOutDevice::RemoveVoice(TOutputVoice* voice) {
  std::lock_guard lock(fVoicesLock);
  std::erase(fVoices, voice);
}

void SDLCALL TSdlWaveOutDevice::Callback(void* user, Uint8* stream, int length) {
  auto* self = static_cast<TSdlWaveOutDevice*>(user);
  size_t frames = size_t(length) / self->fFormat.BlockAlign();
  self->Mix(reinterpret_cast<int16_t*>(stream), frames);
}

void TSdlWaveOutDevice::Mix(int16_t* out, size_t frames) {
  size_t samples = frames * fFormat.Channels;
  fMix.assign(samples, 0);
  double now = SystemMs();
  uint64_t first = fMixedFrames.load();
  {
    std::lock_guard lock(fVoicesLock);
    for (TOutputVoice* voice : fVoices) voice->Render(fMix.data(), frames, now, first);
  }
  fMixedFrames.store(first + frames);
  for (size_t i = 0; i < samples; ++i) out[i] = int16_t(std::clamp(fMix[i], -32768, 32767));
}

TRef<TWaveOutDevice> CreateWaveOutDevice(const TPcmFormat& wanted) {
  return MakeRef<TSdlWaveOutDevice>(wanted);
}

}  // namespace viv
