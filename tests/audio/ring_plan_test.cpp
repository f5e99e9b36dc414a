/*
 * Checks the arithmetic that plans writes into the output ring buffer and converts volumes.
 * MakeRingShape takes bytes per second and frame size; PrefillBytes, PlanRefill and PlanStopFade
 * then work on written and consumed byte totals that keep counting past the ring's size. A planned
 * region gives an absolute Start and at most two {ring offset, length} parts, the second beginning
 * at 0 when the region wraps past the ring's end. The volume checks pin conversions between linear
 * volume, hundredths of decibels and device gain.
 */
#include <gtest/gtest.h>

#include <vector>

#include "audio/output/ring_plan.h"
#include "audio/output/wave_out.h"

namespace viv {
namespace {

// 44100 Hz stereo 16-bit: 176400 bytes a second, a ring of 352800, refills of 176400.
const TRingShape Stereo = MakeRingShape(176400, 4);

// written and consumed are running byte totals, not ring offsets. start is the absolute position
// where the region begins, and parts are the {offset, length} pieces inside the ring.
struct TRefillCase {
  const char* name;
  uint64_t written, consumed;
  uint64_t start;
  std::vector<TRingPart> parts;
};

TEST(RingPlan, Shapes) {
  EXPECT_EQ(Stereo.Size, 352800u);
  EXPECT_EQ(Stereo.MaxRefill, 176400u);
  // The prefill is three quarters of the ring, 352800 * 3 / 4, rounded down to whole frames as the
  // three-channel case below shows.
  EXPECT_EQ(PrefillBytes(Stereo), 264600u);
  // 22050 Hz mono 8-bit: one byte a frame.
  TRingShape mono8 = MakeRingShape(22050, 1);
  EXPECT_EQ(mono8.Size, 44100u);
  EXPECT_EQ(mono8.MaxRefill, 22050u);
  EXPECT_EQ(PrefillBytes(mono8), 33075u);
  // Three 16-bit channels at 11025 Hz: 6-byte frames; half of 132300 is 66150 = 11025 frames,
  // three quarters 99225 = 16537.5 frames, cut to 16537.
  TRingShape three = MakeRingShape(66150, 6);
  EXPECT_EQ(three.Size, 132300u);
  EXPECT_EQ(three.MaxRefill, 66150u);
  EXPECT_EQ(PrefillBytes(three), 99222u);
}

// The free space is Size minus the queued bytes (written - consumed), capped at MaxRefill. In the
// wrapping case, 100000 bytes are queued, so 252800 are free; that is capped to 176400, of which
// 52800 fit before the ring's end at offset 300000 and 123600 restart at 0.
TEST(RingPlan, Refill) {
  const TRefillCase cases[] = {
      {"after the first fill only the last half second is free", 264600, 0, 264600,
       {{264600, 88200}}},
      {"a full ring takes nothing", 352800 + 4000, 4000, 356800, {}},
      {"one frame free", 352800 + 3996, 4000, 356796, {{3996, 4}}},
      {"at most half the ring, cut at its end", 300000, 200000, 300000,
       {{300000, 52800}, {0, 123600}}},
      {"a region from one frame before the end", 352800 - 4, 176400 - 4, 352796,
       {{352796, 4}, {0, 176396}}},
      {"a region ending exactly at the end is one part", 176400, 176400, 176400,
       {{176400, 176400}}},
      {"after an underrun writing resumes where the device plays", 1000, 5000, 5000,
       {{5000, 176400}}},
      {"several rounds later", 10 * 352800 + 8, 10 * 352800 - 352800 + 12, 10 * 352800 + 8,
       {{8, 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // In the last case written - consumed is 352796, so 4 bytes are free, at offset (10 * 352800 +
    // 8) mod 352800 = 8.
    TRingRegion region = PlanRefill(Stereo, c.written, c.consumed);
    EXPECT_EQ(region.Start, c.start);
    // Stops the case before the loop indexes Parts beyond Count.
    ASSERT_EQ(region.Count, c.parts.size());
    for (size_t i = 0; i < c.parts.size(); ++i) EXPECT_EQ(region.Parts[i], c.parts[i]);
  }
}

// The fade region runs from consumed plus the frame-aligned lead up to written. In the wrapping
// case it starts at 340000 + 4408 = 344408 and holds 95592 bytes: 8392 before the ring's end and
// 87200 from 0.
TEST(RingPlan, StopFade) {
  // 25 ms of 44100 Hz stereo: 4410 bytes, 1102.5 frames, cut to 4408 bytes.
  const TRefillCase cases[] = {
      {"1.5 s queued: from 25 ms ahead up to the written end", 264600, 0, 4408,
       {{4408, 260192}}},
      {"less than 25 ms queued: nothing to fade", 3000, 0, 3000, {}},
      {"exactly 25 ms queued: nothing to fade", 4408 + 800, 800, 5208, {}},
      {"across the end of the ring", 440000, 340000, 344408, {{344408, 8392}, {0, 87200}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRingRegion region = PlanStopFade(Stereo, c.written, c.consumed, 4410);
    // Start is only checked when there is something to fade; for an empty region the test leaves
    // it open.
    if (!c.parts.empty()) {
      EXPECT_EQ(region.Start, c.start);
    }
    ASSERT_EQ(region.Count, c.parts.size());
    for (size_t i = 0; i < c.parts.size(); ++i) EXPECT_EQ(region.Parts[i], c.parts[i]);
  }
  // The lead is cut to whole frames: 6-byte frames, lead 1653 -> 1650.
  TRingShape three = MakeRingShape(66150, 6);
  // 1653 bytes cut to 6-byte frames is 1650, leaving 6000 - 1650 = 4350 bytes; Bytes() adds up the
  // parts.
  TRingRegion region = PlanStopFade(three, 6000, 0, 1653);
  EXPECT_EQ(region.Start, 1650u);
  EXPECT_EQ(region.Bytes(), 4350u);
}

// The cases fit 600 hundredths per halving of volume, so 0.001 (about 2^-9.97) gives -5979.
// Results are clamped to the range -10000 to 0: 2.0 gives 0, while zero, negative and tiny volumes
// give -10000.
TEST(Volume, HundredthsOfDecibels) {
  const struct {
    float volume;
    int hundredths;
  } cases[] = {{1.0f, 0},         {0.5f, -600},         {0.25f, -1200}, {2.0f, 0},
               {0.0f, -10000},    {-1.0f, -10000},      {0.70710678f, -300},
               {1e-6f, -10000},   {0.001f, -5979}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.volume);
    EXPECT_EQ(VolumeToHundredthsDb(c.volume), c.hundredths);
  }
  const struct {
    int hundredths;
    float volume;
  } back[] = {{0, 1.0f}, {-10000, 0.0f}, {-600, 0.5f}, {-1200, 0.25f}, {-300, 0.70710678f}};
  for (const auto& c : back) {
    SCOPED_TRACE(c.hundredths);
    // The reverse mapping takes -10000 to exactly 0 rather than the tiny power of two the
    // 600-per-halving scale would give.
    EXPECT_FLOAT_EQ(HundredthsDbToVolume(c.hundredths), c.volume);
  }
  // The device attenuates by the decibels: -6 dB is a factor of 10^(-0.3).
  EXPECT_FLOAT_EQ(HundredthsDbToGain(-600), 0.50118723f);
  EXPECT_FLOAT_EQ(HundredthsDbToGain(0), 1.0f);
  EXPECT_FLOAT_EQ(HundredthsDbToGain(-10000), 0.0f);
}

}  // namespace
}  // namespace viv
