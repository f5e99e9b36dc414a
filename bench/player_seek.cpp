// Sound after a jump and after a pause in the player's window, on the real
// clock, with SDL's disk driver writing what the speakers would play: from the
// key press (Right) to the first sound of the new place, and from the key that
// ends a pause (Space) to the sound going on. The music is a counter sound
// (frame n: 1 + n mod 20000), so the recording tells which place sounds.
// Beside it, FFmpeg's ffplay started at the same place of the same file (-ss)
// and timed the same way, from its start to its first sound of that place: a
// player built for seeking, as the peer. Both recordings go through SDL's disk
// driver, which writes through a buffered file: both times include up to a
// buffer of that (about 50 ms).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "audio/channels/channel_killer.h"
#include "player_bench.h"

extern char** environ;

using namespace viv;
using namespace viv::bench;

namespace {

constexpr int kSlideMs = 4000;
constexpr int kSlides = 3;
constexpr int64_t kRate = 44100;
constexpr int64_t kCounterPeriod = 20000;
// Frames of the counter sound in a row that identify a place.
constexpr int64_t kIdentifying = 441;
constexpr auto kGiveUp = std::chrono::seconds(10);

int16_t CounterLeft(int64_t frame) { return static_cast<int16_t>(1 + frame % kCounterPeriod); }

std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  std::memcpy(s.data(), &v, 4);
  return s;
}

std::string CounterWave(int64_t frames) {
  std::string data(static_cast<size_t>(frames) * 4, '\0');
  for (int64_t n = 0; n < frames; ++n) {
    int16_t l = CounterLeft(n), r = static_cast<int16_t>(-l);
    std::memcpy(&data[static_cast<size_t>(n) * 4], &l, 2);
    std::memcpy(&data[static_cast<size_t>(n) * 4 + 2], &r, 2);
  }
  std::string format = std::string("\x01\x00\x02\x00", 4) + Le32(kRate) + Le32(kRate * 4) +
                       std::string("\x04\x00\x10\x00", 4);
  std::string chunks =
      "fmt " + Le32(16) + format + "data" + Le32(static_cast<uint32_t>(data.size())) + data;
  return "RIFF" + Le32(static_cast<uint32_t>(chunks.size() + 4)) + "WAVE" + chunks;
}

// Reads a recording while it grows and finds where a place of the counter
// sound begins to sound.
class TRecording {
 public:
  explicit TRecording(std::string path) : fPath(std::move(path)) {}

  // Takes what was written since the last look; scanning goes on from there.
  void Skip() {
    Read();
    fScanned = fSamples.size() / 2;
  }
  // True once kIdentifying frames of the counter sound from a frame within
  // [from, from + within] have been written after the last Skip().
  bool Heard(int64_t from, int64_t within) {
    Read();
    size_t frames = fSamples.size() / 2;
    for (; fScanned + kIdentifying <= frames; ++fScanned) {
      int64_t v = fSamples[2 * fScanned];
      if (v <= 0) continue;
      int64_t n = from + ((v - 1 - from) % kCounterPeriod + kCounterPeriod) % kCounterPeriod;
      if (n > from + within) continue;
      int64_t k = 0;
      while (k < kIdentifying && fSamples[2 * (fScanned + k)] == CounterLeft(n + k)) ++k;
      if (k == kIdentifying) return true;
    }
    return false;
  }

 private:
  void Read() {
    std::ifstream in(fPath, std::ios::binary);
    if (!in) return;
    in.seekg(static_cast<std::streamoff>(fSamples.size() * 2));
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t whole = bytes.size() / 4 * 4;
    size_t at = fSamples.size();
    fSamples.resize(at + whole / 2);
    std::memcpy(fSamples.data() + at, bytes.data(), whole);
  }

  std::string fPath;
  std::vector<int16_t> fSamples;
  size_t fScanned = 0;
};

void Key(TMainForm& form, SDL_Keycode key) {
  for (uint32_t type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = key;
    form.HandleEvent(event);
  }
}

double MsSince(TClock::time_point start) {
  return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

// ffplay from its start to its first sound of `fromMs` in `file`; -1 when it
// could not be run or never sounded there.
double FfplayStart(const std::string& file, const std::string& recording, double fromMs) {
  std::remove(recording.c_str());
  std::string fileEnv = "SDL_DISKAUDIOFILE=" + recording;
  std::vector<std::string> env = {"SDL_AUDIODRIVER=disk", fileEnv};
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "SDL_AUDIODRIVER=", 16) != 0 &&
        std::strncmp(*e, "SDL_DISKAUDIOFILE=", 18) != 0)
      env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string at = std::to_string(fromMs / 1000);
  std::vector<std::string> args = {"ffplay", "-nodisp", "-autoexit", "-loglevel", "quiet",
                                   "-ss",    at,        "-t",        "2",         file};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto started = TClock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "ffplay", nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  TRecording sound(recording);
  double found = -1;
  int64_t frame = static_cast<int64_t>(fromMs * kRate / 1000);
  while (TClock::now() - started < kGiveUp) {
    if (sound.Heard(frame, kRate / 10)) {
      found = MsSince(started);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return found;
}

int Run(int argc, char** argv) {
  int rounds = static_cast<int>(NumberArgument(argc, argv, "rounds", nullptr, 8));
  PrintNote("player seek: a synced show of " + std::to_string(kSlides) + " slides of " +
            std::to_string(kSlideMs) + " ms with a counter sound as music; " +
            std::to_string(rounds) + " jumps and pauses (--rounds N)");
  PrintNote("machine at start: " + MachineLine());
  TTempFolder folder;
  std::string music = folder.Path() + "/music.wav";
  {
    std::ofstream out(music, std::ios::binary);
    std::string wave = CounterWave(kRate * kSlides * kSlideMs / 1000);
    out.write(wave.data(), static_cast<std::streamsize>(wave.size()));
  }
  std::string times;
  for (int i = 1; i <= kSlides; ++i)
    times += "opt_synchpos" + std::to_string(i) + "=" + std::to_string(i * kSlideMs) + "\n";
  std::string project =
      "[Main]\nopt_scr_full=0\nopt_scr_width=320\nopt_scr_height=180\nopt_syncmode=1\n"
      "object Music:Music\nobject I:TMusicItem\nFileName=music.wav\nDuration=" +
      std::to_string(kSlides * kSlideMs) +
      "\nend\nend\n[Times]\nopt_slidescount=" + std::to_string(kSlides) + "\n" + times;
  std::ifstream in(music, std::ios::binary);
  std::string waveBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string path = WriteShowPackage(folder.Path(), project, {{"music.wav", waveBytes}});

  std::string recording = folder.Path() + "/player.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
  std::vector<double> seeks, resumes, playing;
  {
    TPlayerWindow window(path, false);
    TMainForm& form = window.Form();
    form.SetPause(false);
    auto playingFrom = [&](double time) {
      return window.Engine().Playing() && window.Engine().CurrentTime() >= time;
    };
    TRecording sound(recording);
    for (int round = 0; round < rounds; ++round) {
      if (!window.RunUntil(
              [&] { return playingFrom(1000) && window.Engine().CurrentTime() < kSlideMs; },
              kGiveUp))
        break;
      sound.Skip();
      auto pressed = TClock::now();
      Key(form, SDLK_RIGHT);
      if (!window.RunUntil([&] { return sound.Heard(kSlideMs * kRate / 1000, kRate / 10); },
                           kGiveUp))
        break;
      seeks.push_back(MsSince(pressed));

      if (!window.RunUntil([&] { return playingFrom(kSlideMs + 1000); }, kGiveUp)) break;
      Key(form, SDLK_SPACE);
      if (!window.RunUntil([&] { return !window.Engine().Playing(); }, kGiveUp)) break;
      window.RunFor(std::chrono::milliseconds(300));
      double stopped = window.Engine().CurrentTime();
      sound.Skip();
      pressed = TClock::now();
      Key(form, SDLK_SPACE);
      if (!window.RunUntil([&] { return window.Engine().Playing(); }, kGiveUp)) break;
      playing.push_back(MsSince(pressed));
      int64_t frame = static_cast<int64_t>(stopped * kRate / 1000) - kRate / 20;
      if (!window.RunUntil([&] { return sound.Heard(frame, kRate / 5); }, kGiveUp)) break;
      resumes.push_back(MsSince(pressed));
      Key(form, SDLK_HOME);
    }
  }
  TChannelKiller::Shutdown();

  std::vector<double> peer;
  for (int round = 0; round < rounds; ++round) {
    double ms = FfplayStart(music, folder.Path() + "/ffplay.raw", kSlideMs);
    if (ms < 0) break;
    peer.push_back(ms);
  }

  auto report = [](const std::string& name, const std::vector<double>& values) {
    TSummary s = Summarise(values);
    PrintResult(name + ".count", static_cast<double>(s.Count), "runs");
    if (s.Count == 0) return s;
    PrintResult(name + ".mean", s.Mean, "ms");
    PrintResult(name + ".p95", s.P95, "ms");
    PrintResult(name + ".max", s.Max, "ms");
    return s;
  };
  TSummary seek = report("player_seek.key_to_new_place_heard", seeks);
  report("player_seek.key_to_resumed_sound_heard", resumes);
  report("player_seek.key_to_resumed_show_playing", playing);
  TSummary ffplay = report("player_seek.peer.ffplay_start_at_place_to_heard", peer);
  if (seek.Count > 0 && ffplay.Count > 0 && ffplay.Mean > 0)
    PrintResult("player_seek.ratio_to_ffplay", seek.Mean / ffplay.Mean, "x");
  else if (ffplay.Count == 0)
    PrintNote("ffplay did not run or was never heard: no peer figure");
  return seeks.size() == static_cast<size_t>(rounds) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) { return RunPlayerBench("player_seek", argc, argv, Run); }
