// The output device on SDL's disk driver (everything played lands in a file) and
// its dummy driver (played in real time, nowhere).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>
#include <vector>

#include "audio/output/wave_out.h"
#include "support/scratch_folder.h"
#include "wave_bytes.h"

namespace viv {
namespace {

using namespace std::chrono_literals;

class TDriver {
 public:
  explicit TDriver(const char* driver, const std::string& file = {}) {
    setenv("SDL_AUDIODRIVER", driver, 1);
    if (!file.empty()) setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  }
  ~TDriver() {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }
};

std::vector<int16_t> ReadSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

size_t FirstNonZero(const std::vector<int16_t>& samples) {
  for (size_t i = 0; i < samples.size(); ++i)
    if (samples[i] != 0) return i;
  return samples.size();
}

// Stereo 16-bit frames of a counter: frame n has left 1 + n mod 30000 and right its
// negative, so any lost, repeated or misplaced frame shows.
class TCounterSource : public TWaveOutSource {
 public:
  static int16_t Left(uint64_t frame) { return int16_t(1 + frame % 30000); }
  void FirstFill(TWaveOutBuffer&, uint8_t* data, size_t bytes) override { Write(data, bytes); }
  void Fill(TWaveOutBuffer&, uint8_t* data, size_t bytes) override {
    fFillCalls.fetch_add(1);
    Write(data, bytes);
  }
  void StopFill(TWaveOutBuffer&, uint8_t*, size_t) override {}
  uint64_t Frames() const { return fFrames.load(); }
  int FillCalls() const { return fFillCalls.load(); }

 private:
  void Write(uint8_t* data, size_t bytes) {
    auto* out = reinterpret_cast<int16_t*>(data);
    for (size_t i = 0; i < bytes / 4; ++i) {
      uint64_t frame = fFrames.fetch_add(1);
      out[2 * i] = Left(frame);
      out[2 * i + 1] = int16_t(-Left(frame));
    }
  }
  std::atomic<uint64_t> fFrames{0};
  std::atomic<int> fFillCalls{0};
};

// A constant level on every channel. A stop fades the data it is handed from the
// level down over fadeFrames (frame i of the fade: level * (n - 1 - i) / n), and
// everything after it is silence.
class TToneSource : public TWaveOutSource {
 public:
  TToneSource(int16_t level, uint16_t channels, uint16_t bits = 16, size_t fadeFrames = 441)
      : fLevel(level), fChannels(channels), fBits(bits), fFadeFrames(fadeFrames) {}
  void FirstFill(TWaveOutBuffer&, uint8_t* data, size_t bytes) override { Write(data, bytes); }
  void Fill(TWaveOutBuffer&, uint8_t* data, size_t bytes) override { Write(data, bytes); }
  void StopFill(TWaveOutBuffer&, uint8_t* data, size_t bytes) override {
    if (!fStopping.exchange(true)) fProducedAtStop = fProduced;
    fFaded += bytes;
    Write(data, bytes);
  }
  int16_t FadeValue(size_t i) const {
    return i >= fFadeFrames ? 0
                            : int16_t(std::lround(double(fLevel) * double(fFadeFrames - 1 - i) /
                                                  double(fFadeFrames)));
  }
  uint64_t ProducedAtStop() const { return fProducedAtStop; }
  uint64_t Faded() const { return fFaded; }
  bool Stopped() const { return fStopping.load(); }

 private:
  void Write(uint8_t* data, size_t bytes) {
    size_t frameBytes = size_t(fChannels) * fBits / 8;
    bool stopping = fStopping.load();
    for (size_t f = 0; f < bytes / frameBytes; ++f) {
      int16_t value = stopping ? FadeValue(fFadePosition++) : fLevel;
      for (size_t c = 0; c < fChannels; ++c) {
        if (fBits == 8)
          data[f * frameBytes + c] = uint8_t(128 + value / 256);
        else
          reinterpret_cast<int16_t*>(data)[f * fChannels + c] = value;
      }
    }
    if (!stopping) fProduced += bytes;
  }
  int16_t fLevel;
  uint16_t fChannels, fBits;
  size_t fFadeFrames;
  std::atomic<bool> fStopping{false};
  size_t fFadePosition = 0;
  uint64_t fProduced = 0, fProducedAtStop = 0, fFaded = 0;
};

TEST(WaveOut, NoDriverMeansNoDevice) {
  TDriver driver("no-such-driver");
  TRef<TWaveOutDevice> device = CreateWaveOutDevice();
  EXPECT_FALSE(device->DeviceOK());
  EXPECT_FALSE(device->CreateTimer());
  TCounterSource source;
  TRef<TWaveOutBuffer> buffer = device->CreateBuffer(kMixingPcm, &source);
  ASSERT_TRUE(buffer);
  EXPECT_FALSE(buffer->IsAlive());
  buffer->StartBuffer();
  buffer->RequestStop();
  buffer->Close();
  EXPECT_EQ(buffer->PlayedTime(), 0.0);
  EXPECT_EQ(buffer->QueuedBytes(), 0u);
  EXPECT_EQ(source.Frames(), 0u);
}

TEST(WaveOut, FormatsBeyondBoundsGiveDeadBuffers) {
  TDriver driver("dummy");
  TRef<TWaveOutDevice> device = CreateWaveOutDevice();
  ASSERT_TRUE(device->DeviceOK());
  TCounterSource source;
  // A show may claim anything; none of these may allocate a ring.
  const TPcmFormat refused[] = {{0, 2, 16},     {44100, 0, 16}, {4000000000u, 65535, 16},
                                {44100, 2, 24}, {999, 1, 8},    {44100, 9, 16}};
  for (const auto& format : refused) {
    SCOPED_TRACE(format.Rate);
    TRef<TWaveOutBuffer> buffer = device->CreateBuffer(format, &source);
    EXPECT_FALSE(buffer->IsAlive());
    EXPECT_EQ(buffer->PrefillSize(), 0u);
  }
  EXPECT_TRUE(device->CreateBuffer({8000, 8, 8}, &source)->IsAlive());
}

// Played across more than one round of the 2-second ring, every frame reaches the
// device once and in order.
TEST(WaveOut, StreamsEveryFrameInOrderAcrossWraps) {
  test::TScratchFolder scratch;
  std::string file = scratch / "out.raw";
  TCounterSource source;
  double played = 0;
  {
    TDriver driver("disk", file);
    TRef<TWaveOutDevice> device = CreateWaveOutDevice();
    ASSERT_TRUE(device->DeviceOK());
    ASSERT_EQ(device->OutputFormat(), kMixingPcm);
    TRef<TWaveOutBuffer> buffer = device->CreateBuffer(kMixingPcm, &source);
    EXPECT_EQ(buffer->PrefillSize(), 264600u);
    buffer->StartBuffer();
    ASSERT_TRUE(test::WaitFor([&] { return buffer->PlayedTime() >= 2300; }));
    EXPECT_LE(buffer->QueuedBytes(), 352800u);
    EXPECT_GE(source.FillCalls(), 2);
    buffer->Close();
    played = buffer->PlayedTime();
  }
  std::vector<int16_t> samples = ReadSamples(file);
  size_t first = FirstNonZero(samples);
  size_t frames = size_t(played * 44.1);
  ASSERT_GE(samples.size(), first + 2 * frames);
  ASSERT_LE(frames, source.Frames());
  for (size_t n = 0; n < frames; ++n) {
    ASSERT_EQ(samples[first + 2 * n], TCounterSource::Left(n)) << "frame " << n;
    ASSERT_EQ(samples[first + 2 * n + 1], -TCounterSource::Left(n)) << "frame " << n;
  }
}

// A stop fades the queued data in place, from 25 ms ahead of the device, instead of
// letting 1.5 s of queued sound play out.
TEST(WaveOut, StopFadesQueuedDataInPlace) {
  test::TScratchFolder scratch;
  std::string file = scratch / "out.raw";
  const int16_t level = 10000;
  TToneSource source(level, 2);
  int64_t fadeStartTold = -1;
  {
    TDriver driver("disk", file);
    TRef<TWaveOutDevice> device = CreateWaveOutDevice();
    ASSERT_TRUE(device->DeviceOK());
    TRef<TWaveOutBuffer> buffer = device->CreateBuffer(kMixingPcm, &source);
    buffer->StartBuffer();
    ASSERT_TRUE(test::WaitFor([&] { return buffer->PlayedTime() >= 200; }));
    buffer->RequestStop();
    ASSERT_TRUE(test::WaitFor([&] { return source.Stopped(); }));
    double stoppedAt = buffer->PlayedTime();
    ASSERT_TRUE(test::WaitFor([&] { return buffer->PlayedTime() >= stoppedAt + 300; }));
    fadeStartTold = buffer->StopFadeStart();
    buffer->Close();
  }
  ASSERT_GT(source.Faded(), 0u);
  // The faded region ends at the written end, and the buffer tells where it began.
  size_t fadeStart = size_t(source.ProducedAtStop() - source.Faded()) / 4;
  EXPECT_EQ(fadeStartTold, int64_t(fadeStart) * 4);
  std::vector<int16_t> samples = ReadSamples(file);
  size_t first = FirstNonZero(samples) / 2;
  ASSERT_GE(samples.size() / 2, first + fadeStart + 441 + 4410);
  // The device hears the level up to the fade's start and the fade from there on.
  // A refill thread slowed down (as under a thread checker) may let the device take
  // a few frames of the region before the faded data is back; it then joins the fade
  // late, but still inside it.
  size_t joined = fadeStart;
  while (samples[2 * (first + joined)] == level && joined < fadeStart + 441) ++joined;
  for (size_t f = 0; f < fadeStart; ++f) ASSERT_EQ(samples[2 * (first + f)], level) << f;
  ASSERT_LT(joined, fadeStart + 441);
  for (size_t i = joined - fadeStart; i < 441 + 4410; ++i) {
    size_t f = first + fadeStart + i;
    ASSERT_EQ(samples[2 * f], source.FadeValue(i)) << i;
    ASSERT_EQ(samples[2 * f + 1], source.FadeValue(i)) << i;
  }
}

// Two rings are summed with their volumes (hundredths of a decibel) and clipped.
TEST(WaveOut, MixesRingsWithVolumesAndClips) {
  const struct {
    int16_t a, b;
    float volumeA, volumeB;
    int16_t expected;
  } cases[] = {
      // 10000 * 10^(-0.3) + 4000 * 10^(-0.6) = 5011.9 + 1004.8
      {10000, 4000, 0.5f, 0.25f, 5012 + 1005},
      {30000, 30000, 1.0f, 1.0f, 32767},
      {-30000, -30000, 1.0f, 1.0f, -32768},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    test::TScratchFolder scratch;
    std::string file = scratch / "out.raw";
    TToneSource a(c.a, 2), b(c.b, 2);
    {
      TDriver driver("disk", file);
      TRef<TWaveOutDevice> device = CreateWaveOutDevice();
      ASSERT_TRUE(device->DeviceOK());
      TRef<TWaveOutBuffer> ringA = device->CreateBuffer(kMixingPcm, &a);
      TRef<TWaveOutBuffer> ringB = device->CreateBuffer(kMixingPcm, &b);
      ringA->SetBufferVolume(c.volumeA);
      ringB->SetBufferVolume(c.volumeB);
      EXPECT_FLOAT_EQ(ringA->GetBufferVolume(), c.volumeA);
      ringA->StartBuffer();
      ringB->StartBuffer();
      ASSERT_TRUE(
          test::WaitFor([&] { return ringA->PlayedTime() >= 400 && ringB->PlayedTime() >= 400; }));
      // From here on both play: a second more of the sum outweighs any start-up.
      double from = ringB->PlayedTime();
      ASSERT_TRUE(test::WaitFor([&] { return ringB->PlayedTime() >= from + 1000; }));
    }
    // The silence before the rings start aside.
    std::map<int16_t, size_t> counts;
    for (int16_t s : ReadSamples(file))
      if (s != 0) ++counts[s];
    auto most = std::max_element(counts.begin(), counts.end(),
                                 [](auto& x, auto& y) { return x.second < y.second; });
    EXPECT_EQ(most->first, c.expected);
  }
}

// A ring whose format is not the device's is converted on its way to the device:
// 22050 Hz mono (16-bit, and 8-bit) into a 48000 Hz stereo device.
TEST(WaveOut, ConvertsOtherFormatsToTheDevice) {
  const struct {
    uint16_t bits;
    int16_t level, expected;
  } cases[] = {{16, 1000, 1000}, {8, 256 * 20, 256 * 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    test::TScratchFolder scratch;
    std::string file = scratch / "out.raw";
    TToneSource source(c.level, 1, c.bits);
    double played = 0;
    {
      TDriver driver("disk", file);
      TRef<TWaveOutDevice> device = CreateWaveOutDevice({48000, 2, 16});
      ASSERT_TRUE(device->DeviceOK());
      ASSERT_EQ(device->OutputFormat(), (TPcmFormat{48000, 2, 16}));
      TRef<TWaveOutBuffer> buffer = device->CreateBuffer({22050, 1, c.bits}, &source);
      ASSERT_TRUE(buffer->IsAlive());
      buffer->StartBuffer();
      ASSERT_TRUE(test::WaitFor([&] { return buffer->PlayedTime() >= 700; }));
      played = buffer->PlayedTime();
    }
    std::vector<int16_t> samples = ReadSamples(file);
    size_t first = FirstNonZero(samples) / 2;
    // Past the resampler's first few frames the level holds on both channels for as
    // long as the ring played (in device frames); the resampler's filter passes a
    // constant level within 0.5 %.
    size_t settle = 200, frames = size_t((played - 100) * 48);
    ASSERT_GE(samples.size() / 2, first + settle + frames);
    for (size_t f = first + settle; f < first + settle + frames; ++f) {
      ASSERT_NEAR(samples[2 * f], c.expected, c.expected / 200 + 1) << f;
      ASSERT_NEAR(samples[2 * f + 1], c.expected, c.expected / 200 + 1) << f;
    }
  }
}

// The clock starts at 0, follows the device (whose silent ring wraps every 2 s)
// and never goes back, also across a stop and a restart.
TEST(TimerChannel, StartsAtZeroFollowsTheDeviceNeverGoesBack) {
  TDriver driver("dummy");
  TRef<TWaveOutDevice> device = CreateWaveOutDevice();
  ASSERT_TRUE(device->DeviceOK());
  TRef<TTimerChannel> timer = device->CreateTimer();
  ASSERT_TRUE(timer);
  EXPECT_EQ(timer->GetTimerTime(), 0.0);
  EXPECT_FALSE(timer->IsTimerRunning());
  timer->StartTimer();
  EXPECT_TRUE(timer->IsTimerRunning());
  std::vector<double> readings{timer->GetTimerTime()};
  EXPECT_TRUE(test::WaitFor([&] {
    readings.push_back(timer->GetTimerTime());
    return readings.back() >= 2500;
  }));
  for (size_t i = 1; i < readings.size(); ++i) ASSERT_GE(readings[i], readings[i - 1]) << i;
  EXPECT_LT(readings.front(), 100.0);

  timer->StopTimer();
  EXPECT_FALSE(timer->IsTimerRunning());
  double stopped = timer->GetTimerTime();
  EXPECT_GE(stopped, readings.back());
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(timer->GetTimerTime(), stopped);

  timer->StartTimer();
  double restarted = timer->GetTimerTime();
  EXPECT_GE(restarted, stopped);
  EXPECT_TRUE(test::WaitFor([&] { return timer->GetTimerTime() >= stopped + 300; }));
  timer->StopTimer();

  timer->SetTimerTime(5000);
  EXPECT_EQ(timer->GetTimerTime(), 5000.0);
  timer->StartTimer();
  EXPECT_GE(timer->GetTimerTime(), 5000.0);
  timer->StopTimer();
}

// Read rarely (a paused show), the clock is at the device's time at each read,
// although its steps of at most 1 ms each 10 ms could not follow this device:
// the disk driver made to take a callback every 30 ms plays 23.2 ms in each.
TEST(TimerChannel, ReadRarelyItIsAtTheDevicesTimeAtEachRead) {
  test::TScratchFolder scratch;
  TDriver driver("disk", scratch / "out.raw");
  setenv("SDL_DISKAUDIODELAY", "30", 1);
  TRef<TWaveOutDevice> device = CreateWaveOutDevice();
  unsetenv("SDL_DISKAUDIODELAY");
  ASSERT_TRUE(device->DeviceOK());
  TRef<TTimerChannel> timer = device->CreateTimer();
  timer->StartTimer();
  ASSERT_TRUE(test::WaitFor([&] { return timer->GetTimerTime() > 0; }));

  // The device's time: the frames it has mixed, known a callback at a time.
  const double rate = device->OutputFormat().Rate;
  std::vector<double> times, mixed;
  auto began = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(400ms);
    times.push_back(timer->GetTimerTime());
    mixed.push_back(static_cast<double>(device->MixedFrames()) * 1000 / rate);
  }
  double wallMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  // Within about a callback and a half over 1.6 s; stepped, the clock would
  // have run at least 0.9 times the real pace: 200 ms ahead.
  EXPECT_NEAR(times.back() - times.front(), mixed.back() - mixed.front(), 40);
  // The device did run well behind the real time, or this shows nothing.
  EXPECT_LT(mixed.back() - mixed.front(), 0.85 * (wallMs - 400));
  timer->StopTimer();
}

}  // namespace
}  // namespace viv
