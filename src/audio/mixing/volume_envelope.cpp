/*
 * Turns envelope points (ms, volume per mille) into segments on mixing-format byte positions and
 * evaluates their gain frame by frame. Prepare must run before positioning. After that,
 * SetPosition finds a frame's gain by search, and StepTo moves one frame forward with a single
 * slope addition, recomputing exactly whenever a new segment is entered. TVolumeParamsList
 * multiplies the gains of an item's or the main mix's envelopes, adding an automatic anti-click
 * fade to item lists.
 */
#include "audio/mixing/volume_envelope.h"

#include <algorithm>
#include <limits>

#include "audio/mixing/mixing_format.h"

namespace viv {

namespace {

constexpr int32_t kUnityVolume = 1000;
// Gain change per frame = volume change / 1000 per (bytes / 4) frames.
constexpr double kSlopeScale = 1000.0 / kMixFrameBytes;

int32_t ClampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

// For example, points (0, 0) and (10, 1000) for an item of 100 ms gain the end point (100, 1000).
// The second segment ends at byte 1764 with slope 1000 / (250 * 1764) = 1/441 per frame, so the
// gain reaches 1 after 441 frames.
void TVolumeParams::Prepare(int64_t lengthMs) {
  std::vector<TVolumeItem> points = fPoints;
  const int32_t lastVolume = fPoints.empty() ? kUnityVolume : fPoints.back().Volume;
  points.push_back({ClampToInt32(lengthMs), lastVolume});
  std::stable_sort(points.begin(), points.end(),
                   [](const TVolumeItem& a, const TVolumeItem& b) { return a.Time < b.Time; });
  points.erase(
      std::unique(points.begin(), points.end(),
                  [](const TVolumeItem& a, const TVolumeItem& b) { return a.Time == b.Time; }),
      points.end());

  fSegments.clear();
  fSegments.reserve(points.size());
  // The line into the first segment starts from the first point as added, or from unity when there
  // are no points.
  const int32_t startVolume = fPoints.empty() ? kUnityVolume : fPoints.front().Volume;
  // A point before the item start begins the line there, not at 0.
  int64_t previousPosition = std::min<int64_t>(0, MixBytes(points.front().Time));
  int32_t previousVolume = startVolume;
  for (const TVolumeItem& point : points) {
    TVolumeItem2 segment;
    segment.Position = MixBytes(point.Time);
    if (segment.Position == previousPosition) {
      segment.Flat = true;
    } else {
      segment.Slope = (static_cast<double>(point.Volume) - previousVolume) /
                      (kSlopeScale * static_cast<double>(segment.Position - previousPosition));
      segment.Flat = point.Volume == previousVolume;
    }
    segment.EndGain = point.Volume / 1000.0;
    fSegments.push_back(segment);
    previousPosition = segment.Position;
    previousVolume = point.Volume;
  }
  fSegments.back().Last = true;
  // Leaves the gain ready for the item's first frame.
  SetPosition(0);
}

// The segment chosen is the first one ending after the position, so a position exactly on a point
// belongs to the next segment. With the example in Prepare, byte 880 lies 221 frames before 1764,
// giving 1 - 221/441, about 0.499.
void TVolumeParams::SetPosition(int64_t position) {
  auto it = std::upper_bound(fSegments.begin(), fSegments.end(), position,
                             [](int64_t p, const TVolumeItem2& s) { return p < s.Position; });
  fSegment = static_cast<size_t>(it - fSegments.begin());
  if (it == fSegments.end()) {
    fEnded = true;
    SetGain(0);
    return;
  }
  fEnded = false;
  SetGain(it->EndGain - static_cast<double>(it->Position - position) * it->Slope / kMixFrameBytes);
}

// Skips every segment whose end has been reached, in case a step jumps over more than one.
void TVolumeParams::StepIntoNextSegment(int64_t position) {
  size_t segment = fSegment;
  while (segment < fSegments.size() && fSegments[segment].Position <= position) ++segment;
  fSegment = segment;
  if (segment == fSegments.size()) {
    fEnded = true;
    SetGain(0);
    return;
  }
  // Entering a new line: start it exactly, so that long envelopes do not drift.
  SetPosition(position);
}

void TVolumeParamsList::Prepare(int64_t lengthMs) {
  // Removing the old automatic envelopes first keeps a repeated Prepare from stacking anti-click
  // fades.
  std::erase_if(fEnvelopes, [](const TVolumeParams& e) { return e.Automatic(); });
  const int64_t length = std::max<int64_t>(lengthMs, 0);
  for (TVolumeParams& envelope : fEnvelopes) envelope.Prepare(length);
  if (fAntiClick) {
    // Items shorter than both ramps fade in and out over half their length
    // each, so the ramps never reach past the item's end.
    const int32_t a = ClampToInt32(length);
    // A 100 ms item gets a ramp of 10 ms. A 12 ms item gets 6 ms, and its two points at 6 ms merge
    // into one in TVolumeParams::Prepare.
    const int32_t ramp = std::min(kAntiClickMs, a / 2);
    TVolumeParams& fade = fEnvelopes.emplace_back(
        std::vector<TVolumeItem>{{0, 0}, {ramp, 1000}, {a - ramp, 1000}, {a, 0}}, true);
    fade.Prepare(length);
  }
}

void TVolumeParamsList::SetPosition(int64_t position) {
  for (TVolumeParams& envelope : fEnvelopes) envelope.SetPosition(position);
}

void TVolumeParamsList::StepTo(int64_t position) {
  for (TVolumeParams& envelope : fEnvelopes) envelope.StepTo(position);
}

double TVolumeParamsList::Gain() const {
  double gain = 1;
  for (const TVolumeParams& envelope : fEnvelopes) {
    // Gains inside the unity band count as exactly 1.
    if (!envelope.Unity()) gain *= envelope.Gain();
  }
  return gain;
}

bool TVolumeParamsList::AllUnity() const {
  return std::all_of(fEnvelopes.begin(), fEnvelopes.end(),
                     [](const TVolumeParams& e) { return e.Unity(); });
}

bool TVolumeParamsList::Ended() const {
  // An empty list never counts as ended.
  return !fEnvelopes.empty() && std::all_of(fEnvelopes.begin(), fEnvelopes.end(),
                                            [](const TVolumeParams& e) { return e.Ended(); });
}

}  // namespace viv
