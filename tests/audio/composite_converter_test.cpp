// Mixing composite descriptions: placement in blocks, envelopes, main volume,
// clipping, moves to any time and the end of the description.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "audio/decoders/media_info.h"
#include "audio/mixing/composite_converter.h"
#include "audio/mixing/mixing_format.h"
#include "base/stream.h"
#include "support/scratch_folder.h"
#include "wave_bytes.h"

namespace viv::test {
namespace {

// A second of 44100 Hz stereo in which every sample has the same value.
std::string Constant(int16_t value, int ms) {
  const size_t frames = static_cast<size_t>(ms) * 441 / 10;
  std::string data(frames * 4, '\0');
  for (size_t i = 0; i < frames * 2; ++i) std::memcpy(data.data() + 2 * i, &value, 2);
  return WaveFile(MakePcmFormat(2, 44100, 16), data);
}

// Every sample of frame k is k mod 32768: the frame a sample came from shows.
std::string Ramp(int ms) {
  const size_t frames = static_cast<size_t>(ms) * 441 / 10;
  std::string data(frames * 4, '\0');
  for (size_t f = 0; f < frames; ++f) {
    const auto value = static_cast<int16_t>(f % 32768);
    std::memcpy(data.data() + 4 * f, &value, 2);
    std::memcpy(data.data() + 4 * f + 2, &value, 2);
  }
  return WaveFile(MakePcmFormat(2, 44100, 16), data);
}

class CompositeConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fFiles["dc.wav"] = Constant(10000, 4000);
    fFiles["loud.wav"] = Constant(30000, 4000);
    fFiles["quiet.wav"] = Constant(-8000, 4000);
    fFiles["ramp.wav"] = Ramp(700);
  }

  TSoundLoader Loader() {
    return {[this](std::string_view name) -> TRef<TStream> {
              ++fOpened[std::string(name)];
              auto it = fFiles.find(std::string(name));
              if (it == fFiles.end()) return nullptr;
              return MakeRef<TMemoryStream>(it->second);
            },
            nullptr};
  }

  // Left samples of the mix from ms for frames frames.
  std::vector<int16_t> Mix(const std::string& ini, int64_t fromMs, size_t frames,
                           bool* more = nullptr) {
    auto converter = CreateCompositeConverter(std::string(kCompositeMagic) + ini, Loader());
    EXPECT_TRUE(converter);
    if (!converter) return {};
    converter->ConverterSeek(static_cast<double>(fromMs));
    EXPECT_TRUE(converter->Read(frames * 4));
    std::vector<int16_t> left(frames);
    for (size_t f = 0; f < frames; ++f) {
      int16_t pair[2];
      std::memcpy(pair, converter->Output().Data() + 4 * f, 4);
      EXPECT_EQ(pair[0], pair[1]) << f;
      left[f] = pair[0];
    }
    converter->Output().Drop(frames * 4);
    if (more) *more = converter->Read(4);
    return left;
  }

  std::map<std::string, std::string> fFiles;
  std::map<std::string, int> fOpened;
};

struct TFrameCase {
  size_t Frame;
  int16_t Sample;
};

void ExpectFrames(const std::vector<int16_t>& mix, const std::vector<TFrameCase>& cases) {
  for (const auto& c : cases) {
    ASSERT_LT(c.Frame, mix.size());
    EXPECT_EQ(mix[c.Frame], c.Sample) << "frame " << c.Frame;
  }
}

TEST_F(CompositeConverterTest, AnItemWithoutPointsFadesTenMsEachWayAndStopsAtItsLength) {
  bool more = true;
  const auto mix =
      Mix("[Main]\nDuration=2000\n[0]\nFileName=dc.wav\nDuration=1000\n", 0, 88200, &more);
  // Up over 441 frames (gain k/441), down over the last 441 of 44100; the
  // unity band 0.99..1.01 leaves samples as they are.
  ExpectFrames(mix, {{0, 0},
                     {1, 23},
                     {220, 4989},
                     {436, 9887},
                     {437, 10000},
                     {441, 10000},
                     {30000, 10000},
                     {43659, 10000},
                     {43662, 10000},
                     {43665, 9864},
                     {44099, 23},
                     {44100, 0},
                     {60000, 0}});
  EXPECT_FALSE(more);
}

TEST_F(CompositeConverterTest, EnvelopeRisesLinearlyAndIsSetAtOnceAfterAMove) {
  const std::string ini =
      "[Main]\nDuration=3000\n[0]\nFileName=dc.wav\nDuration=3000\nFadeCount=1\n"
      "[Vol_0_0_0]\n0=0\n1=0\n[Vol_0_0_1]\n0=1000\n1=1000\n";
  const auto mix = Mix(ini, 0, 44100);
  ExpectFrames(mix, {{0, 0}, {11025, 2500}, {22050, 5000}, {33075, 7500}});
  // Moved to 500 ms: the gain is 0.5 from the first frame.
  const auto moved = Mix(ini, 500, 10);
  ExpectFrames(moved, {{0, 5000}, {1, 5000}, {5, 5001}});
}

TEST_F(CompositeConverterTest, ItemsStartingInsideABlockFillOnlyTheirPart) {
  // 1 ms is 176 bytes: frame 44 of the first block; 100 ms is frame 4410,
  // 7640 bytes into the second block.
  const auto mix =
      Mix("[Main]\nDuration=1000\n[0]\nFileName=dc.wav\nTimeLine=1\nDuration=500\n"
          "[1]\nFileName=quiet.wav\nTimeLine=100\nDuration=500\n",
          0, 5000);
  ExpectFrames(
      mix, {{43, 0}, {44, 0}, {45, 23}, {4409, 10000}, {4410, 10000}, {4411, 9982}, {4851, 2000}});
}

TEST_F(CompositeConverterTest, AnItemsSoundStartsAtItsBeginTimeWhereverItStarts) {
  // File frame 4410 (100 ms) sounds at mix frame 44 (1 ms), inside the first block.
  const std::string ini =
      "[Main]\nDuration=1000\n[0]\nFileName=ramp.wav\nTimeLine=1\nBeginTime=100\nDuration=600\n";
  const auto mix = Mix(ini, 0, 5000);
  ExpectFrames(mix,
               {{1000, 4410 + 956}, {2499, 4410 + 2455}, {2500, 4410 + 2456}, {4000, 4410 + 3956}});
  // Moved to 500 ms: 499 ms into the item, file frame round(599 ms) = 26416.
  const auto moved = Mix(ini, 500, 10);
  ExpectFrames(moved, {{0, 26416}, {9, 26425}});
}

TEST_F(CompositeConverterTest, MovesBackAndForthGiveWhatAFreshStartGives) {
  const std::string ini =
      "[Main]\nDuration=1500\n[0]\nFileName=ramp.wav\nDuration=600\n"
      "[1]\nFileName=ramp.wav\nTimeLine=800\nBeginTime=50\nDuration=600\n";
  const auto fresh = Mix(ini, 0, 66150);
  auto converter = CreateCompositeConverter(std::string(kCompositeMagic) + ini, Loader());
  ASSERT_TRUE(converter);
  auto* composite = static_cast<TCompositeConverter*>(converter.Get());
  converter->ConverterSeek(1000);  // inside the second item, the first one done
  EXPECT_EQ(composite->ActiveCount(), 1u);
  EXPECT_EQ(composite->DoneCount(), 1u);
  ASSERT_TRUE(converter->Read(4000));
  converter->ConverterSeek(0);
  // Both start within 5 s: both are open and positioned, none sounds yet.
  EXPECT_EQ(composite->PreopenedCount(), 2u);
  EXPECT_EQ(composite->WaitingCount() + composite->ActiveCount() + composite->DoneCount(), 0u);
  ASSERT_TRUE(converter->Read(66150 * 4));
  for (size_t f = 0; f < 66150; f += 7) {
    int16_t left;
    std::memcpy(&left, converter->Output().Data() + 4 * f, 2);
    ASSERT_EQ(left, fresh[f]) << "frame " << f;
  }
}

TEST_F(CompositeConverterTest, OverlapsAddUpAndClip) {
  const auto mix =
      Mix("[Main]\nDuration=1000\n[0]\nFileName=loud.wav\nDuration=1000\n[1]\nFileName=loud.wav\n"
          "Duration=1000\n[2]\nFileName=quiet.wav\nTimeLine=500\nDuration=500\n",
          0, 44100);
  // 30000 + 30000 clips at 32767; with -8000 more the sum 52000 still clips.
  ExpectFrames(mix, {{0, 0}, {1, 136}, {5000, 32767}, {30000, 32767}});
  const auto low =
      Mix("[Main]\nDuration=1000\n[0]\nFileName=quiet.wav\nDuration=1000\n[1]\nFileName=quiet.wav\n"
          "Duration=1000\n[2]\nFileName=quiet.wav\nDuration=1000\n[3]\nFileName=quiet.wav\n"
          "Duration=1000\n[4]\nFileName=quiet.wav\nDuration=1000\n",
          0, 5000);
  ExpectFrames(low, {{4000, -32768}});
}

TEST_F(CompositeConverterTest, MainEnvelopesScaleTheWholeMix) {
  const auto mix =
      Mix("[Main]\nDuration=2000\n[0]\nFileName=dc.wav\nDuration=2000\n[MainVolume]\nFadeCount=1\n"
          "[Vol_MainVolume_0_0]\n0=0\n1=1000\n[Vol_MainVolume_0_1]\n0=1000\n1=0\n",
          500, 30000);
  // 500 ms in, the main line is at 0.5, falling 1/44100 per frame; below
  // 0.001 the mix is silent.
  ExpectFrames(mix, {{0, 5000}, {11025, 2500}, {22000, 11}, {22049, 0}, {22050, 0}});
}

TEST_F(CompositeConverterTest, TheDescriptionEndsWhereItSays) {
  auto converter = CreateCompositeConverter(
      std::string(kCompositeMagic) + "[Main]\nDuration=100\n[0]\nFileName=dc.wav\nDuration=5000\n",
      Loader());
  ASSERT_TRUE(converter);
  // 100 ms is 17640 bytes: one full block and 7640 bytes of the second.
  ASSERT_TRUE(converter->Read(20000));
  EXPECT_EQ(converter->Output().Filled(), 20000u);
  int16_t last[2], after[2];
  std::memcpy(last, converter->Output().Data() + 17636, 4);
  std::memcpy(after, converter->Output().Data() + 17640, 4);
  EXPECT_NE(last[0], 0);
  EXPECT_EQ(after[0], 0);
  converter->Output().Drop(20000);
  EXPECT_FALSE(converter->Read(4));
  EXPECT_EQ(converter->MediaInfo().Kind, TMediaKind::Composite);
  EXPECT_EQ(converter->MediaInfo().Length, 100u);
}

TEST_F(CompositeConverterTest, MissingFilesAreSkippedWithoutHoldingBackLaterItems) {
  const auto mix =
      Mix("[Main]\nDuration=8000\n[0]\nFileName=missing.wav\nTimeLine=1000\nDuration=3000\n"
          "[1]\nFileName=dc.wav?2\nTimeLine=6000\nDuration=1000\n",
          0, 44100 * 7);
  ExpectFrames(mix, {{44100 * 3, 0}, {44100 * 6 + 22050, 10000}});
  // Tried while its start lay ahead, then given up.
  EXPECT_GE(fOpened["missing.wav"], 2);
  EXPECT_EQ(fOpened["dc.wav"], 1);  // the stream number is not part of the file name
}

TEST_F(CompositeConverterTest, ItemsBeforeTheStartAndOfNoLength) {
  const auto mix = Mix(
      "[Main]\nDuration=1000\n[0]\nFileName=dc.wav\nTimeLine=-500\nBeginTime=-20\nDuration=1000\n"
      "[1]\nFileName=loud.wav\nTimeLine=0\nDuration=0\n[2]\nFileName=loud.wav\nDuration=-50\n",
      0, 44100);
  // Half of the first item lies before the description: it sounds at once.
  ExpectFrames(mix, {{0, 10000}, {21000, 10000}, {21612, 10000}, {21615, 9864}, {22050, 0}});
  EXPECT_EQ(fOpened["loud.wav"], 0);
}

size_t OpenDescriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// A track of 3000 items of 20 ms, each a file on disk: finished items are
// closed and only a bounded number are opened ahead, so the process holds no
// more files than that however long it mixes; a move back opens them again.
TEST_F(CompositeConverterTest, FinishedItemsAreClosedAndFewAreOpenAhead) {
  TScratchFolder folder;
  const std::string file = folder.Write("dc.wav", Constant(10000, 100));
  constexpr int kItems = 3000;
  constexpr int kItemMs = 20;
  std::string ini = "[Main]\nDuration=" + std::to_string(kItems * kItemMs) + "\n";
  for (int k = 0; k < kItems; ++k) {
    ini += "[" + std::to_string(k) + "]\nFileName=dc.wav\nTimeLine=" + std::to_string(k * kItemMs) +
           "\nDuration=" + std::to_string(kItemMs) + "\n";
  }
  TSoundLoader loader{[&file](std::string_view) -> TRef<TStream> {
                        return TFileStream::Open(file, TFileMode::Read);
                      },
                      nullptr};
  const size_t before = OpenDescriptors();
  auto converter = CreateCompositeConverter(std::string(kCompositeMagic) + ini, loader);
  ASSERT_TRUE(converter);
  auto& composite = static_cast<TCompositeConverter&>(*converter);
  size_t mostDescriptors = before;
  size_t mostOpen = 0;
  // Each item rises over its first 10 ms (441 frames) and falls over the
  // next: frame 220 at gain 220/441, frame 441 at full volume.
  constexpr size_t kItemFrames = 882;
  const std::vector<TFrameCase> shape = {{0, 0}, {220, 4989}, {441, 10000}};
  std::vector<int16_t> pair(2);
  for (int k = 0; k < kItems; ++k) {
    ASSERT_TRUE(composite.Read(kItemFrames * 4));
    mostDescriptors = std::max(mostDescriptors, OpenDescriptors());
    mostOpen = std::max(mostOpen, composite.OpenCount());
    if (k % 500 == 0 || k == kItems - 1) {
      for (const TFrameCase& c : shape) {
        std::memcpy(pair.data(), composite.Output().Data() + 4 * c.Frame, 4);
        EXPECT_EQ(pair[0], c.Sample) << "item " << k << " frame " << c.Frame;
        EXPECT_EQ(pair[1], c.Sample) << "item " << k << " frame " << c.Frame;
      }
    }
    composite.Output().Drop(kItemFrames * 4);
  }
  EXPECT_LE(mostOpen, TCompositeConverter::kMaxOpenItems);
  EXPECT_LE(mostDescriptors - before, TCompositeConverter::kMaxOpenItems);
  EXPECT_EQ(OpenDescriptors(), before);

  // Back to item 1000: it is opened again and sounds as before.
  composite.ConverterSeek(1000.0 * kItemMs);
  ASSERT_TRUE(composite.Read(kItemFrames * 4));
  std::memcpy(pair.data(), composite.Output().Data() + 4 * 441, 4);
  EXPECT_EQ(pair[0], 10000);
  EXPECT_LE(OpenDescriptors() - before, TCompositeConverter::kMaxOpenItems);
}

TEST_F(CompositeConverterTest, InvalidDescriptionsMakeNoConverter) {
  for (const char* ini : {"[Main]\nDuration=0\n[0]\nFileName=dc.wav\n", "[Main]\nDuration=100\n"}) {
    EXPECT_FALSE(CreateCompositeConverter(std::string(kCompositeMagic) + ini, Loader())) << ini;
    TMediaInfo info;
    EXPECT_FALSE(CompositeMediaInfo(std::string(kCompositeMagic) + ini, info));
  }
  TMediaInfo info;
  ASSERT_TRUE(CompositeMediaInfo(
      std::string(kCompositeMagic) + "[Main]\nDuration=1234\n[0]\nFileName=x\n", info));
  EXPECT_EQ(info.Kind, TMediaKind::Composite);
  EXPECT_EQ(info.Length, 1234u);
  EXPECT_EQ(info.PcmFormat, MixingFormat());
}

}  // namespace
}  // namespace viv::test
