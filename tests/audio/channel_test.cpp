// Sound channels on SDL's disk driver: what a channel plays lands in a file,
// frame by frame, so starts, fades, stops, resumes and moves can be checked there.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "audio/channels/channel_killer.h"
#include "audio/channels/channel_music.h"
#include "audio/channels/music_player_class.h"
#include "audio/music/composite_params.h"
#include "support/scratch_folder.h"
#include "wave_bytes.h"

namespace viv {
namespace {

using namespace std::chrono_literals;

std::vector<int16_t> ReadSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// An engine on the disk driver whose files come from memory.
class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override { OpenEngine(); }
  void OpenEngine() {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", fOutput.c_str(), 1);
    fEngine = CreateMusicPlayer();
    ASSERT_TRUE(fEngine->DeviceOK());
    fEngine->SetOpenCallback([this](std::string_view name) -> TRef<TStream> {
      auto found = fFiles.find(std::string(name));
      if (found == fFiles.end()) return nullptr;
      ++fOpened;
      return MakeRef<TMemoryStream>(found->second);
    });
    fEngine->SetCloseCallback([this](TStream&) { ++fClosed; });
  }
  void TearDown() override {
    fEngine.Reset();
    // Instances are freed (and their files closed) on the killer's thread, which
    // may come after a channel has gone; the callbacks use this fixture.
    EXPECT_TRUE(test::WaitFor([&] { return fOpened.load() == fClosed.load(); }));
    // What still fades is freed now, not after the program's statics (the log)
    // are gone at its exit.
    TChannelKiller::Shutdown();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }
  // Frees the engine and waits for the killer to free what still fades (so the
  // device closes its file), then reads what was played.
  std::vector<int16_t> Played() {
    fEngine.Reset();
    EXPECT_TRUE(test::WaitFor([] { return TChannelKiller::Pending() == 0; }));
    return ReadSamples(fOutput);
  }
  // The first frame from `from` on where the left channel holds `count` frames of
  // the test sound starting with its frame `frame`; npos when there is none.
  static size_t FindRun(const std::vector<int16_t>& s, size_t from, int64_t frame, int64_t count) {
    for (size_t f = from; f + size_t(count) <= s.size() / 2; ++f) {
      int64_t n = 0;
      while (n < count && s[2 * (f + size_t(n))] == test::CounterLeft(frame + n)) ++n;
      if (n == count) return f;
    }
    return std::string::npos;
  }
  // Plays a counter sound of `frames` through and checks every frame heard.
  void PlayToTheEnd(int64_t frames);
  static int64_t RunLength(const std::vector<int16_t>& s, size_t f, int64_t frame) {
    int64_t n = 0;
    while (f + size_t(n) < s.size() / 2 && s[2 * (f + size_t(n))] == test::CounterLeft(frame + n))
      ++n;
    return n;
  }

  test::TScratchFolder fScratch;
  std::string fOutput = fScratch / "out.raw";
  std::map<std::string, std::string> fFiles;
  std::atomic<int> fOpened{0}, fClosed{0};
  TRef<TMusicPlayerClass> fEngine;
};

TEST_F(ChannelTest, DescriptionsThatCannotPlayGiveNoChannel) {
  fFiles["noise.wav"] = std::string(5000, 'x');
  fFiles["empty.wav"] = "";
  for (const char* name : {"missing.wav", "noise.wav", "empty.wav"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(fEngine->CreateChannel(name, -1));
  }
  EXPECT_EQ(fEngine->ChannelCount(), 0u);
  // Every file opened for its media info was handed back.
  EXPECT_EQ(fOpened.load(), fClosed.load());
}

// Played from 0 with a 10 ms fade-in: frame i of the first 441 is scaled by i / 441,
// everything after it is the file as it stands, and after the file's end silence.
// Half a second ends inside the 1.5 s queued before playing; two seconds end in
// the second part of the first refill, where it wraps round the 2 s ring, and
// are heard to their end all the same.
TEST_F(ChannelTest, PlaysAFileWithItsFadeInThenEnds) {
  for (int64_t frames : {int64_t(44100 / 2), int64_t(2 * 44100)}) {
    SCOPED_TRACE(frames);
    if (!fEngine) OpenEngine();
    PlayToTheEnd(frames);
  }
}

void ChannelTest::PlayToTheEnd(int64_t frames) {
  fFiles["a.wav"] = test::CounterWave(frames);
  TRef<TChannel> channel = fEngine->CreateChannel("a.wav", -1);
  ASSERT_TRUE(channel);
  EXPECT_EQ(channel->GetLength(), double(frames) * 1000 / 44100);
  EXPECT_EQ(fEngine->ChannelCount(), 1u);
  channel->Play(10);
  EXPECT_TRUE(channel->IsPlaying());
  // The sound runs out; the killer frees its instance once it has been heard.
  ASSERT_TRUE(test::WaitFor([&] { return !channel->IsPlaying(); }));
  auto* music = static_cast<TChannelMusic*>(channel.Get());
  EXPECT_EQ(music->InstanceCount(), 0u);
  channel.Reset();
  EXPECT_EQ(fEngine->ChannelCount(), 0u);
  // The device goes on a while: what it plays after the sound is recorded too.
  std::this_thread::sleep_for(200ms);
  std::vector<int16_t> s = Played();
  size_t full = FindRun(s, 0, 441, 100);
  ASSERT_NE(full, std::string::npos);
  size_t start = full - 441;
  ASSERT_GE(s.size() / 2, start + size_t(frames) + 4410);
  for (int64_t n = 0; n < frames; ++n) {
    double gain = n < 441 ? double(n) / 441 : 1.0;
    size_t f = start + size_t(n);
    ASSERT_NEAR(s[2 * f], std::nearbyint(gain * test::CounterLeft(n)), n < 441 ? 1 : 0) << n;
    ASSERT_NEAR(s[2 * f + 1], std::nearbyint(gain * -test::CounterLeft(n)), n < 441 ? 1 : 0) << n;
  }
  for (size_t f = start + size_t(frames); f < s.size() / 2; ++f) ASSERT_EQ(s[2 * f], 0) << f;
  // The killer closes the file when it frees the instance.
  EXPECT_TRUE(test::WaitFor([&] { return fOpened.load() == fClosed.load(); }));
}

// Stopped with a fade-out and played again, the channel resumes at the place the
// stop saved, in a new instance with a 10 ms fade-in.
TEST_F(ChannelTest, ResumesWhereItStopped) {
  const int64_t frames = 44100 * 4;
  fFiles["a.wav"] = test::CounterWave(frames);
  TRef<TChannel> channel = fEngine->CreateChannel("a.wav", 1000);
  ASSERT_TRUE(channel);
  EXPECT_EQ(channel->GetPosition(), 1000.0);
  channel->Play(10);
  ASSERT_TRUE(test::WaitFor([&] { return channel->GetPosition() >= 1300; }));
  channel->Stop(10);
  EXPECT_FALSE(channel->IsPlaying());
  double saved = channel->GetPosition();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(channel->GetPosition(), saved);
  channel->Play(10);
  ASSERT_TRUE(test::WaitFor([&] { return channel->GetPosition() >= saved + 300; }));
  channel->Stop(10);
  channel.Reset();
  std::vector<int16_t> s = Played();

  // First run: from frame 44100 (1000 ms) on, past its fade-in.
  size_t first = FindRun(s, 0, 44100 + 441, 4410);
  ASSERT_NE(first, std::string::npos);
  // Its fade-out ends in silence; the second run begins at the saved place.
  size_t f = first;
  while (s[2 * f] != 0) ++f;
  int64_t resume = int64_t(std::llround(saved / 1000 * 176400)) / 4;
  size_t second = FindRun(s, f, resume + 441, 4410);
  ASSERT_NE(second, std::string::npos);
  // Nothing between the two runs but the fades and silence: no sound of the
  // places in between.
  for (size_t g = f; g < second - 441; ++g) ASSERT_EQ(s[2 * g], 0) << g;
}

// A move while playing fades the old instance out and starts a new one at the
// wanted place; freeing the channel empties the engine.
TEST_F(ChannelTest, MovesWhilePlayingThroughANewInstance) {
  fFiles["a.wav"] = test::CounterWave(44100 * 4);
  TRef<TChannel> channel = fEngine->CreateChannel("a.wav", -1);
  ASSERT_TRUE(channel);
  channel->Play(10);
  ASSERT_TRUE(test::WaitFor([&] { return channel->GetPosition() >= 200; }));
  channel->SeekTo(3000);
  EXPECT_TRUE(channel->IsPlaying());
  ASSERT_TRUE(test::WaitFor([&] { return channel->GetPosition() >= 3300; }));
  channel.Reset();
  EXPECT_EQ(fEngine->ChannelCount(), 0u);
  std::vector<int16_t> s = Played();
  // Once the old instance has faded (within about 60 ms), the file from 3000 ms
  // on sounds alone and at full level.
  EXPECT_NE(FindRun(s, 0, 132300 + 4410, 8820), std::string::npos);
}

// Releasing a playing channel never waits for its buffered sound: the channel
// is gone at once while its instance fades out on its own, and the killer frees
// the instance (closing its file) once that has been heard. The fade-out starts
// right away: the sound stops long before the second still buffered has played.
TEST_F(ChannelTest, ReleasingAPlayingChannelHandsItsFadeToTheKiller) {
  fFiles["a.wav"] = test::CounterWave(44100 * 6);
  const size_t before = TChannelKiller::Pending();
  TRef<TChannel> channel = fEngine->CreateChannel("a.wav", -1);
  ASSERT_TRUE(channel);
  channel->Play(10);
  ASSERT_TRUE(test::WaitFor([&] { return channel->GetPosition() >= 300; }));
  channel.Reset();
  EXPECT_EQ(fEngine->ChannelCount(), 0u);
  // Still buffered and fading when the release returned.
  EXPECT_EQ(TChannelKiller::Pending(), before + 1);
  EXPECT_LT(fClosed.load(), fOpened.load());
  std::vector<int16_t> s = Played();
  EXPECT_EQ(TChannelKiller::Pending(), 0u);
  EXPECT_EQ(fOpened.load(), fClosed.load());
  size_t start = FindRun(s, 0, 441, 4410);
  ASSERT_NE(start, std::string::npos);
  int64_t heard = 441 + RunLength(s, start, 441);
  // 300 ms and a little more were heard, never the 1.5 s queued behind them.
  EXPECT_GE(heard, 300 * 441 / 10);
  EXPECT_LT(heard, 800 * 441 / 10);
}

TEST_F(ChannelTest, MasterVolumeReachesEveryChannel) {
  // A constant level: 10000 at -6 dB (volume 0.5) is 10000 * 10^(-0.3).
  std::string data;
  for (int n = 0; n < 44100; ++n) data += test::Samples16({10000, 10000});
  fFiles["tone.wav"] = test::WaveFile(MakePcmFormat(2, 44100, 16), data);
  TRef<TChannel> channel = fEngine->CreateChannel("tone.wav", -1);
  ASSERT_TRUE(channel);
  fEngine->SetEngineVolume(0.5f);
  EXPECT_EQ(channel->GetMasterVolume(), 0.5f);
  channel->Play(10);
  ASSERT_TRUE(test::WaitFor([&] { return channel->GetPosition() >= 400; }));
  channel.Reset();
  // The stop's silent tail aside, the level is the attenuated one.
  std::map<int16_t, size_t> counts;
  for (int16_t v : Played())
    if (v != 0) ++counts[v];
  auto most = std::max_element(counts.begin(), counts.end(),
                               [](auto& x, auto& y) { return x.second < y.second; });
  EXPECT_EQ(most->first, 5012);
}

TEST(MusicEngine, ClockAndChannelsWithoutADevice) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  TRef<TMusicPlayerClass> engine = CreateMusicPlayer();
  unsetenv("SDL_AUDIODRIVER");
  EXPECT_FALSE(engine->DeviceOK());
  EXPECT_EQ(engine->GetEngineTime(), 0.0);
  EXPECT_FALSE(engine->CreateChannel("a.wav", -1));
}

TEST(MusicEngine, ClockStartsOnFirstUseAndRuns) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  TRef<TMusicPlayerClass> engine = CreateMusicPlayer();
  unsetenv("SDL_AUDIODRIVER");
  ASSERT_TRUE(engine->DeviceOK());
  double first = engine->GetEngineTime();
  EXPECT_LT(first, 100.0);
  EXPECT_TRUE(test::WaitFor([&] { return engine->GetEngineTime() >= first + 200; }));
}

}  // namespace
}  // namespace viv

namespace viv {
namespace {

// A composite description plays its items through the mixer: past the item's
// 10 ms anti-click fade and the instance's fade-in, the item's sound unchanged.
TEST_F(ChannelTest, PlaysACompositeDescription) {
  fFiles["a.wav"] = test::CounterWave(44100 * 2);
  TCompositeParams params;
  params.Duration = 2000;
  params.AddItem("a.wav", 0, 0, 2000);
  TRef<TChannel> channel = fEngine->CreateChannel(params.SaveDescription(), -1);
  ASSERT_TRUE(channel);
  EXPECT_EQ(channel->GetLength(), 2000.0);
  channel->Play(10);
  ASSERT_TRUE(test::WaitFor([&] { return channel->GetPosition() >= 800; }));
  channel.Reset();
  std::vector<int16_t> s = Played();
  size_t full = FindRun(s, 0, 441, 100);
  ASSERT_NE(full, std::string::npos);
  EXPECT_GE(RunLength(s, full, 441), 22050);
}

}  // namespace
}  // namespace viv
