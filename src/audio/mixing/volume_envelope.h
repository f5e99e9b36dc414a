// Volume envelopes: the points a description gives, prepared into segments on
// the mixing format's byte positions, and evaluated frame by frame by adding a
// slope rather than interpolating afresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace viv {

// One envelope point: ms relative to the item start, volume per mille.
struct TVolumeItem {
  int32_t Time = 0;
  int32_t Volume = 0;
  friend bool operator==(const TVolumeItem&, const TVolumeItem&) = default;
};

// One prepared segment, ending at a point.
struct TVolumeItem2 {
  int64_t Position = 0;  // bytes from the item start
  double Slope = 0;      // gain change per frame on the way to Position
  bool Flat = false;
  bool Last = false;
  double EndGain = 0;  // the point's volume / 1000
};

class TVolumeParams {
 public:
  TVolumeParams() = default;
  explicit TVolumeParams(std::vector<TVolumeItem> points, bool automatic = false)
      : fPoints(std::move(points)), fAutomatic(automatic) {}

  void AddPoint(int32_t time, int32_t volume) { fPoints.push_back({time, volume}); }
  const std::vector<TVolumeItem>& Points() const { return fPoints; }
  // Made by preparation; never written into a description.
  bool Automatic() const { return fAutomatic; }

  // Segments for an item of lengthMs: the points plus (length, last volume),
  // sorted by time, one per time (the first added wins).
  void Prepare(int64_t lengthMs);
  const std::vector<TVolumeItem2>& Segments() const { return fSegments; }

  // The gain at a byte position, by the straight line into the segment that
  // holds it; 0 (and ended) at or after the last point.
  void SetPosition(int64_t position);
  // The gain at position, one frame after the previous set or step.
  void StepTo(int64_t position) {
    if (fEnded) return;
    // Within the current line (nearly always): one addition.
    if (fSegment < fSegments.size() && position < fSegments[fSegment].Position) {
      SetGain(fGain + fSegments[fSegment].Slope);
      return;
    }
    StepIntoNextSegment(position);
  }

  double Gain() const { return fGain; }
  bool Unity() const { return fUnity; }
  bool Ended() const { return fEnded; }

 private:
  void SetGain(double gain) {
    fGain = gain;
    fUnity = gain > 0.99 && gain < 1.01;
  }
  void StepIntoNextSegment(int64_t position);

  std::vector<TVolumeItem> fPoints;
  std::vector<TVolumeItem2> fSegments;
  bool fAutomatic = false;
  double fGain = 1;
  bool fUnity = true;
  bool fEnded = false;
  size_t fSegment = 0;
};

// What a list of envelopes gives at one frame.
struct TGainState {
  double Gain = 1;  // product of the gains off unity
  bool AllUnity = true;
  bool Ended = false;  // every envelope has ended (and there is one)
};

// The envelopes of one item (multiplied together) or of the main mix.
class TVolumeParamsList {
 public:
  // Item lists get the automatic anti-click envelope at preparation.
  explicit TVolumeParamsList(bool antiClick = true) : fAntiClick(antiClick) {}

  static constexpr int32_t kAntiClickMs = 10;

  bool AntiClick() const { return fAntiClick; }
  std::vector<TVolumeParams>& Envelopes() { return fEnvelopes; }
  const std::vector<TVolumeParams>& Envelopes() const { return fEnvelopes; }
  TVolumeParams& Add() { return fEnvelopes.emplace_back(); }
  size_t Count() const { return fEnvelopes.size(); }

  // Drops earlier automatic envelopes, prepares every envelope for an item of
  // lengthMs and, for item lists, adds the anti-click fade of 10 ms each way.
  void Prepare(int64_t lengthMs);
  void SetPosition(int64_t position);
  void StepTo(int64_t position);
  // Steps every envelope and combines them in one pass.
  TGainState StepState(int64_t position) {
    for (TVolumeParams& envelope : fEnvelopes) envelope.StepTo(position);
    return State();
  }
  TGainState State() const {
    TGainState state;
    bool ended = !fEnvelopes.empty();
    for (const TVolumeParams& envelope : fEnvelopes) {
      ended = ended && envelope.Ended();
      if (!envelope.Unity()) {
        state.AllUnity = false;
        state.Gain *= envelope.Gain();
      }
    }
    state.Ended = ended;
    return state;
  }
  // The product of the gains that are not at unity; 1 when all are.
  double Gain() const;
  bool AllUnity() const;
  // True when every envelope has ended (and there is at least one).
  bool Ended() const;

 private:
  std::vector<TVolumeParams> fEnvelopes;
  bool fAntiClick;
};

}  // namespace viv
