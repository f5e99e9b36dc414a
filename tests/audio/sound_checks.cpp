/*
 * Helpers for the decoder tests. They open a named file under the VIV_TEST_FIXTURES directory,
 * detect its media kind and build a converter for it. They then pull 16-bit output through the
 * converter's output buffer and measure it: RMS level, zero crossings per second, and the largest
 * difference against another signal at an offset. Every read copies from Output().Data() and then
 * Drops the same count, so Read must leave at least the requested bytes buffered.
 */
#include "sound_checks.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "audio/decoders/converter_factory.h"
#include "audio/decoders/media_info_extractor.h"

namespace viv::test {

std::string FixturePath(const std::string& name) {
  return std::string(VIV_TEST_FIXTURES) + "/" + name;
}

// Returns null when the file cannot be opened or its kind is Unknown. info is filled before the
// Unknown check, so a caller still sees what was detected.
TRef<TWavConverter> OpenFixture(const std::string& name, TMediaInfo* info) {
  TRef<TStream> stream = TFileStream::Open(FixturePath(name), TFileMode::Read);
  if (!stream) return nullptr;
  TMediaInfo found = TMediaInfoExtractor::Extract(*stream, name);
  if (info) *info = found;
  if (found.Kind == TMediaKind::Unknown) return nullptr;
  return OpenConverter(stream, found);
}

// The samples are copied even when Read reports false, which then gives the padding the converter
// writes past the end of data.
std::vector<int16_t> Take(TWavConverter& c, size_t bytes, bool* real) {
  bool r = c.Read(bytes);
  if (real) *real = r;
  std::vector<int16_t> out(bytes / 2);
  std::memcpy(out.data(), c.Output().Data(), out.size() * 2);
  c.Output().Drop(bytes);
  return out;
}

// Stops at the first Read that reports false, dropping that all-padding piece. The last piece that
// reports true can still end in padding, which the loop below strips.
std::vector<int16_t> DecodeAll(TWavConverter& c) {
  std::vector<int16_t> all;
  constexpr size_t kPiece = 4096;
  for (;;) {
    bool real = c.Read(kPiece);
    if (!real) break;
    all.resize(all.size() + kPiece / 2);
    std::memcpy(all.data() + all.size() - kPiece / 2, c.Output().Data(), kPiece);
    c.Output().Drop(kPiece);
  }
  // Trailing zeros are the padding (and maybe some quiet samples).
  while (!all.empty() && all.back() == 0) all.pop_back();
  return all;
}

double Rms(const std::vector<int16_t>& s, int channels, int ch) {
  double sum = 0;
  size_t n = 0;
  // Steps by the channel count from offset ch, so n counts frames of that channel.
  for (size_t i = static_cast<size_t>(ch); i < s.size(); i += static_cast<size_t>(channels), ++n) {
    sum += static_cast<double>(s[i]) * s[i];
  }
  return n ? std::sqrt(sum / static_cast<double>(n)) : 0;
}

// Zero samples neither count nor reset the last sign, so +, 0, - is one crossing. The count is
// scaled by rate / frames: 100 crossings over 44100 frames at 44100 Hz give 100 per second, and a
// sine gives two crossings per cycle.
double ZeroCrossingsPerSecond(const std::vector<int16_t>& s, int channels, int ch, double rate) {
  size_t crossings = 0, frames = 0;
  int previous = 0;
  for (size_t i = static_cast<size_t>(ch); i < s.size(); i += static_cast<size_t>(channels)) {
    int sign = s[i] > 0 ? 1 : s[i] < 0 ? -1 : 0;
    if (sign != 0) {
      if (previous != 0 && sign != previous) ++crossings;
      previous = sign;
    }
    ++frames;
  }
  return frames ? static_cast<double>(crossings) * rate / static_cast<double>(frames) : 0;
}

int MaxDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t offset) {
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    // 1 << 20 is larger than any difference of two int16_t values (at most 65535), so it flags b
    // being too short.
    if (offset + i >= b.size()) return 1 << 20;
    worst = std::max(worst, std::abs(a[i] - b[offset + i]));
  }
  return worst;
}

}  // namespace viv::test
