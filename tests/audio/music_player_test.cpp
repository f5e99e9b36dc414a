// The music player on SDL's disk driver: what the show's music and comments
// sound like lands in a file, frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "audio/channels/channel_killer.h"
#include "audio/player/viv_music_player.h"
#include "container/file_accessor.h"
#include "project/ini_tree.h"
#include "show/viv_source.h"
#include "support/log_capture.h"
#include "support/scratch_folder.h"
#include "wave_bytes.h"

namespace viv {
namespace {

using namespace std::chrono_literals;

constexpr size_t npos = std::string::npos;

class MusicPlayerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    fPlayer.Reset();
    // What still fades is freed now, on the killer's thread, not after the
    // program's statics (the log) are gone at its exit.
    TChannelKiller::Shutdown();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }

  // A show of one slide of `slideMs` with `main` in [Main] (and `more` sections),
  // previewed from disk: its sound files are named by their paths.
  void Open(const std::string& main, int slideMs, const std::string& more = {},
            const char* driver = "disk") {
    setenv("SDL_AUDIODRIVER", driver, 1);
    setenv("SDL_DISKAUDIOFILE", fOutput.c_str(), 1);
    auto project = MakeRef<TIniFile>();
    project->LoadFromText("[Main]\n" + main + "\n" + more + "\n[Times]\nopt_slidescount=1\n" +
                          "opt_synchpos1=" + std::to_string(slideMs) + "\n");
    fSource = MakeRef<TVivSource>(NewDiskAccessor(fScratch.Path()), std::move(project));
    fPlayer = MakeRef<TVivMusicPlayer>(fSource);
    fPlayer->StartThreads();
  }
  static std::string Music(const std::string& file, int duration) {
    return "object Music:Music\nobject I:TMusicItem\nFileName=" + file +
           "\nDuration=" + std::to_string(duration) + "\nend\nend\n";
  }
  // Moves the player to `time` and waits until it is ready there.
  void Seek(double time) {
    fPlayer->SetTime(TVivMusicPlayer::kNoLimit, time);
    ASSERT_TRUE(test::WaitFor([&] { return fPlayer->IsReady(); }));
  }
  void PlayUntil(double time) {
    fPlayer->SetRunning(true);
    ASSERT_TRUE(test::WaitFor([&] { return fPlayer->GetTime() >= time; }));
  }
  std::vector<int16_t> Played() {
    fPlayer.Reset();
    // Sounds still fading hold the device (and its file) until the killer frees them.
    EXPECT_TRUE(test::WaitFor([] { return TChannelKiller::Pending() == 0; }));
    std::ifstream in(fOutput, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
  }
  // The first frame from `from` on where `count` frames of the test sound from its
  // frame `frame` sound on the left channel.
  static size_t FindRun(const std::vector<int16_t>& s, size_t from, int64_t frame, int64_t count) {
    for (size_t f = from; f + size_t(count) <= s.size() / 2; ++f) {
      int64_t n = 0;
      while (n < count && s[2 * (f + size_t(n))] == test::CounterLeft(frame + n)) ++n;
      if (n == count) return f;
    }
    return npos;
  }
  // The recorded frame (from `from` on) at which the test sound from its frame
  // `frame` on began to sound, traced back from the first 0.1 s that continue it
  // unmixed within `within` frames of that start (a fade-in, or another sound
  // fading out over it, hides its very beginning); -1 when there is none.
  static int64_t SoundStart(const std::vector<int16_t>& s, size_t from, int64_t frame,
                            int64_t within) {
    constexpr int64_t Period = 20000;  // the counter sound repeats its values
    for (size_t g = from; g < s.size() / 2; ++g) {
      int64_t v = s[2 * g];
      if (v <= 0) continue;
      for (int64_t n = frame + ((v - 1 - frame) % Period + Period) % Period; n <= frame + within;
           n += Period)
        if (RunLength(s, g, n) >= 4410) return int64_t(g) - (n - frame);
    }
    return -1;
  }
  // How many frames from frame f on continue the test sound from its frame `frame`.
  static int64_t RunLength(const std::vector<int16_t>& s, size_t f, int64_t frame) {
    int64_t n = 0;
    while (f + size_t(n) < s.size() / 2 && s[2 * (f + size_t(n))] == test::CounterLeft(frame + n))
      ++n;
    return n;
  }

  // The recorded frames at which `rounds` rounds of the test sound, each
  // `roundFrames` long and starting at its frame 0, began (npos when missing);
  // each is looked for near the end of the one before, since the counter's
  // values come back within a round.
  static std::vector<size_t> RoundStarts(const std::vector<int16_t>& s, size_t roundFrames,
                                         size_t rounds) {
    std::vector<size_t> starts;
    size_t from = 0;
    for (size_t r = 0; r < rounds; ++r) {
      int64_t start = SoundStart(s, from, 0, 2205);
      starts.push_back(start < 0 ? npos : size_t(start));
      if (start < 0) break;
      from = size_t(start) + roundFrames - 2205;
    }
    return starts;
  }
  // The longest stretch of silent frames between two recorded frames.
  static size_t LongestSilence(const std::vector<int16_t>& s, size_t from, size_t to) {
    size_t longest = 0;
    for (size_t f = from, run = 0; f < to && f < s.size() / 2; ++f) {
      run = s[2 * f] == 0 && s[2 * f + 1] == 0 ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    return longest;
  }

  // Four rounds of one second of the counter sound, each starting 44100 frames
  // after the one before. Only where two fades meet is there silence: the
  // counter's first values (1, 2, ...) under the two fade-ins of a start round
  // to 0 for some 45 frames.
  static void ExpectRoundsOfOneSecondJoined(const std::vector<int16_t>& s) {
    std::vector<size_t> starts = RoundStarts(s, 44100, 4);
    ASSERT_EQ(starts.size(), 4u);
    ASSERT_NE(starts[3], npos);
    EXPECT_EQ(starts[1] - starts[0], 44100u);
    EXPECT_EQ(starts[2] - starts[1], 44100u);
    EXPECT_EQ(starts[3] - starts[2], 44100u);
    EXPECT_LE(LongestSilence(s, starts[0] + 441, starts[3] + 441), 50u);
  }

  test::TScratchFolder fScratch;
  std::string fOutput = fScratch / "out.raw";
  TRef<TVivSource> fSource;
  TRef<TVivMusicPlayer> fPlayer;
};

// Synced music played from 0: past the 10 ms fades the file's sound, unchanged.
TEST_F(MusicPlayerTest, PlaysTheShowsMusicFromTheStart) {
  fScratch.Write("a.wav", test::CounterWave(44100 * 10));
  test::TLogCapture log;
  Open("opt_syncmode=1\n" + Music(fScratch / "a.wav", 10000), 10000);
  ASSERT_TRUE(fPlayer->HasAudio());
  Seek(0);
  PlayUntil(1200);
  std::vector<int16_t> s = Played();
  size_t start = FindRun(s, 0, 441, 100);
  ASSERT_NE(start, npos);
  EXPECT_GE(RunLength(s, start, 441), 44100);
  EXPECT_TRUE(log.Contains("+++++++++++++++++++ Play Channel "));
}

// After a seek the sound starts at the new place, and nothing of the places
// before it is heard.
TEST_F(MusicPlayerTest, PlaysFromWhereItWasMovedTo) {
  fScratch.Write("a.wav", test::CounterWave(44100 * 10));
  Open("opt_syncmode=1\n" + Music(fScratch / "a.wav", 10000), 10000);
  Seek(6500);
  EXPECT_EQ(fPlayer->GetTime(), 6500.0);
  PlayUntil(7300);
  std::vector<int16_t> s = Played();
  size_t start = FindRun(s, 0, 286650 + 441, 100);
  ASSERT_NE(start, npos);
  EXPECT_GE(RunLength(s, start, 286650 + 441), 22050);
  // Before it only the fade-in.
  for (size_t f = 0; f + 441 < start; ++f) ASSERT_EQ(s[2 * f], 0) << f;
}

// A move while playing: the old sound fades out while the new one is made, so
// the new place sounds well within 0.3 s of the old one's end (the old channel's
// buffered second never holds up the loader).
TEST_F(MusicPlayerTest, AMoveWhilePlayingLeavesNoHole) {
  fScratch.Write("a.wav", test::CounterWave(44100 * 10));
  Open("opt_syncmode=1\n" + Music(fScratch / "a.wav", 10000), 10000);
  Seek(0);
  PlayUntil(1000);
  Seek(5000);
  PlayUntil(5800);
  std::vector<int16_t> s = Played();
  size_t first = FindRun(s, 0, 441, 4410);
  ASSERT_NE(first, npos);
  size_t firstEnd = first + size_t(RunLength(s, first, 441));
  int64_t second = SoundStart(s, firstEnd, 220500, 44100);
  ASSERT_NE(second, -1);
  EXPECT_LT(second - int64_t(firstEnd), 44100 * 3 / 10 * test::kRealTimeSlowdown);
}

// Pausing synced music stops it; running again resumes it in place, and the
// show's clock stands still while paused and never goes back.
TEST_F(MusicPlayerTest, SyncedMusicPausesAndResumesInPlace) {
  fScratch.Write("a.wav", test::CounterWave(44100 * 10));
  Open("opt_syncmode=1\n" + Music(fScratch / "a.wav", 10000), 10000);
  Seek(0);
  PlayUntil(1000);
  fPlayer->SetRunning(false);
  ASSERT_TRUE(test::WaitFor([&] {
    double t = fPlayer->GetTime();
    std::this_thread::sleep_for(20ms);
    return fPlayer->GetTime() == t;
  }));
  double paused = fPlayer->GetTime();
  double clock = fPlayer->Clock();
  ASSERT_TRUE(test::WaitFor([&] { return fPlayer->Clock() >= clock + 300; }));
  EXPECT_EQ(fPlayer->GetTime(), paused);
  fPlayer->SetRunning(true);
  std::vector<double> readings;
  ASSERT_TRUE(test::WaitFor([&] {
    readings.push_back(fPlayer->GetTime());
    return readings.back() >= paused + 800;
  }));
  EXPECT_GE(readings.front(), paused);
  for (size_t i = 1; i < readings.size(); ++i) ASSERT_GE(readings[i], readings[i - 1]);
  std::vector<int16_t> s = Played();

  size_t first = FindRun(s, 0, 441, 100);
  ASSERT_NE(first, npos);
  int64_t firstLength = RunLength(s, first, 441);
  int64_t lastHeard = 441 + firstLength;
  // The resumed sound continues where the pause's fade-out began (within 10 ms),
  // never from the start again, never repeating what was heard, never skipping
  // ahead: its first 0.1 s unmixed come right after its 10 ms fade-in.
  size_t gap = first + size_t(firstLength);
  int64_t resumedAt = -1;
  for (size_t g = gap; g + 4410 < s.size() / 2 && resumedAt < 0; ++g) {
    if (s[2 * g] <= 0) continue;
    for (int64_t n = lastHeard - 8820; n <= lastHeard + 882; ++n)
      if (s[2 * g] == test::CounterLeft(n) && RunLength(s, g, n) >= 4410) {
        resumedAt = n - 441;
        break;
      }
  }
  ASSERT_GE(resumedAt, 0) << lastHeard;
  EXPECT_NEAR(double(resumedAt), double(lastHeard), 441);
  // The music time stood where that sound resumes: pictures that follow it stay with it.
  EXPECT_NEAR(paused, double(resumedAt) / 44.1, 35);
}

// The music time runs with what is heard: the device frame the clock gives a
// music time is the frame where that place of the sound begins to sound, when
// the music starts and when it resumes after a pause (the sound is set to
// start a little ahead, and the clock stands until then).
TEST_F(MusicPlayerTest, TheClockRunsWithTheSoundFromItsStartAndAfterAPause) {
  fScratch.Write("a.wav", test::CounterWave(44100 * 10));
  Open("opt_syncmode=1\n" + Music(fScratch / "a.wav", 10000), 10000);
  Seek(0);
  fPlayer->SetRunning(true);
  EXPECT_EQ(fPlayer->GetTime(), 0.0);
  ASSERT_TRUE(test::WaitFor([&] { return fPlayer->GetTime() >= 500; }));
  const int64_t zero = fPlayer->ShowTimeFrame(0);
  fPlayer->SetRunning(false);
  ASSERT_TRUE(test::WaitFor([&] { return !fPlayer->IsRunning(); }));
  const double paused = fPlayer->GetTime();
  double clock = fPlayer->Clock();
  ASSERT_TRUE(test::WaitFor([&] { return fPlayer->Clock() >= clock + 300; }));
  fPlayer->SetRunning(true);
  ASSERT_TRUE(test::WaitFor([&] { return fPlayer->GetTime() >= paused + 500; }));
  const int64_t resumed = fPlayer->ShowTimeFrame(paused);
  std::vector<int16_t> s = Played();

  // Within 2 ms (the clock follows the device by steps of 1 ms). SDL's disk
  // driver writes a callback of silence whenever its thread comes round before
  // the device is unpaused just after opening (under a sanitizer or load): the
  // device's frame count never sees those, so the recording may run whole
  // callbacks (1024 frames) behind it. That lead is the same at the start and
  // after the pause.
  constexpr int64_t Slack = 88;
  constexpr int64_t Callback = 1024;
  ASSERT_GE(zero, 0);
  const int64_t started = SoundStart(s, 0, 0, 2205);
  ASSERT_GE(started, 0);
  const int64_t lead = (started - zero + Slack) / Callback * Callback;
  EXPECT_GE(started - zero, -Slack);
  EXPECT_LE(lead, 4 * Callback);
  EXPECT_NEAR(double(started - lead), double(zero), Slack);
  // The resumed sound: its first clean frame comes after its 441-frame fade-in.
  size_t first = FindRun(s, 0, 441, 100);
  ASSERT_NE(first, npos);
  size_t gap = first + size_t(RunLength(s, first, 441));
  size_t clean = gap;
  while (clean < s.size() / 2 &&
         !(s[2 * clean] > 0 && RunLength(s, clean, s[2 * clean] - 1) >= 4410))
    ++clean;
  ASSERT_LT(clean, s.size() / 2);
  EXPECT_NEAR(double(int64_t(clean) - 441 - lead), double(resumed), Slack);
  // And it resumes from the music time the clock stood at: within a ms.
  int64_t expected = std::llround(paused * 44.1) + 441;
  int64_t step = ((s[2 * clean] - 1 - expected) % 20000 + 30000) % 20000 - 10000;
  EXPECT_LE(std::abs(step), 44) << paused << " " << s[2 * clean];
}

// Synced music ends at the player's limit (a pause barrier) to the sample: its
// 10 ms fade ends exactly there, and nothing of what follows is heard.
TEST_F(MusicPlayerTest, SyncedMusicEndsAtTheLimit) {
  fScratch.Write("a.wav", test::CounterWave(44100 * 10));
  Open("opt_syncmode=1\n" + Music(fScratch / "a.wav", 10000), 10000);
  fPlayer->SetTime(1000, 0);
  ASSERT_TRUE(test::WaitFor([&] { return fPlayer->IsReady(); }));
  PlayUntil(1000);
  double clock = fPlayer->Clock();
  ASSERT_TRUE(test::WaitFor([&] { return fPlayer->Clock() >= clock + 300; }));
  std::vector<int16_t> s = Played();
  size_t first = FindRun(s, 0, 441, 4410);
  ASSERT_NE(first, npos);
  int64_t lastHeard = 441 + RunLength(s, first, 441);
  // Frame 44100 - 441 is the fade's first, still at full level; every later
  // one is lower.
  EXPECT_EQ(lastHeard, 44100 - 440);
  // Then only the fade and silence.
  for (size_t f = first + size_t(lastHeard - 441) + 441; f < s.size() / 2; ++f)
    ASSERT_EQ(s[2 * f], 0) << f;
}

// A show of one second that repeats, with synced music of one second: each
// round's music goes to the device ahead of its time and starts on the very
// frame where the round before it ends, so the rounds follow each other to the
// sample, with nothing between them but the music's own 10 ms fades.
TEST_F(MusicPlayerTest, RoundsOfARepeatingShowJoinToTheSample) {
  fScratch.Write("a.wav", test::CounterWave(44100));
  Open("opt_syncmode=1\n" + Music(fScratch / "a.wav", 1000), 1000);
  Seek(0);
  PlayUntil(3500);
  ExpectRoundsOfOneSecondJoined(Played());
}

// A slide that loops: the limit at 2000 ms with a loop of 1000 ms. The music
// goes round by itself: each round of its 1000..2000 ms goes to the device
// ahead and starts on the very frame where the round before ends, while the
// time it reports goes back by the loop there, never reaching the limit.
TEST_F(MusicPlayerTest, ALoopGoesRoundJoinedToTheSample) {
  fScratch.Write("a.wav", test::CounterWave(44100 * 3));
  Open("opt_syncmode=1\n" + Music(fScratch / "a.wav", 3000), 3000);
  fPlayer->SetTime(2000, 0, 1000);
  ASSERT_TRUE(test::WaitFor([&] { return fPlayer->IsReady(); }));
  fPlayer->SetRunning(true);
  double rounds = 0, time = 0, last = 0;
  bool ordered = true;
  ASSERT_TRUE(test::WaitFor([&] {
    time = fPlayer->GetTime(&rounds);
    // Times go on, or back by the loop at most once between two readings.
    if (time < last - 1000 || time >= 2000) ordered = false;
    last = time;
    return rounds >= 3000 && time >= 1300;
  }));
  EXPECT_TRUE(ordered);
  std::vector<int16_t> s = Played();
  int64_t start = SoundStart(s, 0, 0, 2205);
  ASSERT_GE(start, 0);
  // Rounds of music frames 44100..88199, the first where the way to them ends.
  size_t from = size_t(start) + 88200 - 2205;
  for (int64_t round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    int64_t begins = SoundStart(s, from, 44100, 2205);
    EXPECT_EQ(begins, start + 88200 + round * 44100);
    if (begins < 0) break;
    from = size_t(begins) + 44100 - 2205;
  }
  // Nothing between them but the two 10 ms fades meeting.
  EXPECT_LE(LongestSilence(s, size_t(start) + 441, size_t(start) + 88200 + 2 * 44100 + 441), 50u);
}

// Repeating music (IsRepeat) plays every round of its play list on its own
// channel: each joins the one before to the sample, as the rounds of a show do.
TEST_F(MusicPlayerTest, RoundsOfRepeatingMusicJoinToTheSample) {
  fScratch.Write("a.wav", test::CounterWave(44100));
  for (const char* sync : {"0", "1"}) {
    SCOPED_TRACE(sync);
    Open(std::string("opt_syncmode=") + sync +
             "\nobject Music:Music\nobject O:TMusicOptions\nIsRepeat=1\nend\n"
             "object I:TMusicItem\nFileName=" +
             fScratch / "a.wav" + "\nDuration=1000\nend\nend\n",
         30000);
    Seek(0);
    PlayUntil(3500);
    ExpectRoundsOfOneSecondJoined(Played());
  }
}

// Free-running music does not stop when the show pauses.
TEST_F(MusicPlayerTest, FreeRunningMusicPlaysOnThroughAPause) {
  fScratch.Write("a.wav", test::CounterWave(44100 * 10));
  Open("opt_syncmode=0\n" + Music(fScratch / "a.wav", 10000), 10000);
  Seek(0);
  PlayUntil(500);
  fPlayer->SetRunning(false);
  double paused = fPlayer->GetTime();
  double clock = fPlayer->Clock();
  ASSERT_TRUE(test::WaitFor([&] { return fPlayer->Clock() >= clock + 800; }));
  EXPECT_LE(fPlayer->GetTime(), paused + 20);
  std::vector<int16_t> s = Played();
  size_t start = FindRun(s, 0, 441, 100);
  ASSERT_NE(start, npos);
  // One unbroken run well past the place where the show paused.
  EXPECT_GE(RunLength(s, start, 441), int64_t((paused + 500) * 44.1));
}

// A comment is stopped by the player 10 ms before its end, with a fade.
TEST_F(MusicPlayerTest, CommentStopsJustBeforeItsEnd) {
  fScratch.Write("talk.wav", test::CounterWave(44100 * 3));
  test::TLogCapture log;
  Open("opt_fullyplaysound=0", 1000,
       "[Slide1]\nobject Music:Music\nobject C:TSoundComment\nFileName=" + fScratch / "talk.wav" +
           "\n"
           "Duration=3000\nend\nend\n");
  Seek(0);
  PlayUntil(1500);
  EXPECT_TRUE(log.Contains("~~~~~~~~~~~~~~~~~~~~~~~New Comment params 0 0"));
  EXPECT_TRUE(log.Contains("+++++++++++++++++++ Channel "));
  std::vector<int16_t> s = Played();
  size_t start = FindRun(s, 0, 441, 100);
  ASSERT_NE(start, npos);
  int64_t heard = 441 + RunLength(s, start, 441);
  // Cut to its slide (1000 ms): never heard beyond that.
  EXPECT_LE(heard, 44100);
  EXPECT_GE(heard, 22050);
}

// A comment of 8000 ms on a slide from 10000, after a move to 12500: its sound is
// asked for from 2500 ms in, to sound from 12500 on.
TEST_F(MusicPlayerTest, ACommentAfterAMoveStartsInsideIt) {
  test::TLogCapture log;
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  auto project = MakeRef<TIniFile>();
  project->LoadFromText(
      "[Main]\nopt_fullyplaysound=0\n[Times]\nopt_slidescount=2\nopt_synchpos1=10000\n"
      "opt_synchpos2=20000\n[Slide2]\nobject Music:Music\nobject C:TSoundComment\n"
      "FileName=talk.wav\nDuration=8000\nend\nend\n");
  fSource = MakeRef<TVivSource>(NewDiskAccessor(fScratch.Path()), std::move(project));
  fPlayer = MakeRef<TVivMusicPlayer>(fSource);
  fPlayer->StartThreads();
  Seek(12500);
  EXPECT_TRUE(log.Contains("~~~~~~~~~~~~~~~~~~~~~~~New Comment params 12500 2500"));
  EXPECT_FALSE(log.Contains("~~~~~~~~~~~~~~~~~~~~~~~New Comment params 10000 0"));
}

// Repeating music of 6000 ms: its second round is asked for 5000 ms ahead of it,
// the third not yet.
TEST_F(MusicPlayerTest, RepeatingMusicAsksForTheNextRoundAhead) {
  test::TLogCapture log;
  Open(
      "opt_syncmode=0\nobject Music:Music\nobject O:TMusicOptions\nIsRepeat=1\nend\n"
      "object I:TMusicItem\nFileName=a.wav\nDuration=6000\nend\nend\n",
      30000, {}, "no-such-driver");
  Seek(0);
  PlayUntil(1200);
  fPlayer->SetRunning(false);
  EXPECT_TRUE(log.Contains("Preload to time start 6000"));
  EXPECT_FALSE(log.Contains("Preload to time start 12000"));
}

TEST_F(MusicPlayerTest, WithoutADeviceTheClockIsTheSystemsAndTheShowIsSilent) {
  fScratch.Write("a.wav", test::CounterWave(44100));
  Open("opt_syncmode=1\n" + Music(fScratch / "a.wav", 1000), 1000, {}, "no-such-driver");
  EXPECT_FALSE(fPlayer->HasAudio());
  EXPECT_EQ(fPlayer->GetVolume(), 0.0f);
  Seek(300);
  EXPECT_EQ(fPlayer->GetTime(), 300.0);
  PlayUntil(500);
  fPlayer->SetLimit(600);
  EXPECT_TRUE(test::WaitFor([&] { return fPlayer->GetTime() == 600.0; }));
}

}  // namespace
}  // namespace viv
