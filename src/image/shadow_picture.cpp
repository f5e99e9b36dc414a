/*
 * Builds drop-shadow pictures from a picture's alpha, and builds and parses their names.
 * MakeShadowBitmap copies the alpha into a padded float plane. It shrinks the plane to about one
 * sample per radius with a separable cubic B-spline Resample, applies the spread curve to the
 * small plane, and enlarges it back to the padded size, which blurs it. Generate turns that 8-bit
 * result into a white 32-bit picture with the shadow as its alpha. ShadowRadius and ShadowPadding
 * derive the blur and the padding from the same parameters. ShadowPictureName and
 * ParseShadowPictureName put those parameters and the source name into one picture name and read
 * them back.
 */
#include "image/shadow_picture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace viv {
namespace {

constexpr double kRadiusPerSize = 0.25;
constexpr double kMinRadius = 1;
constexpr double kMaxRadius = 256;
constexpr double kPaddingPerRadius = 2.5;
constexpr int32_t kMaxSpreadIndex = 8;
constexpr float kSpreadGainPerIndex = 0.5f;

// The cubic B-spline, support (-2, 2).
double BSpline(double t) {
  t = std::fabs(t);
  // B(0) is 2/3 and B(1) is 1/6, where the two pieces meet; from 2 on the weight is 0.
  if (t < 1) return (4 - 6 * t * t + 3 * t * t * t) / 6;
  if (t < 2) return (2 - t) * (2 - t) * (2 - t) / 6;
  return 0;
}

// The taps of one output sample: the first input index and its weights.
struct TTaps {
  int32_t First = 0;
  std::vector<float> Weights;
};

// Resampling from `in` samples to `out` samples at `scale` output samples per
// input sample; the kernel widens by 1 / scale when reducing.
std::vector<TTaps> MakeTaps(int32_t in, int32_t out, double scale) {
  // When reducing, the kernel is stretched by 1/scale so each output sample averages all the input
  // it covers. For example, scale 0.25 gives width 4 and taps spanning about 16 inputs; when
  // enlarging, the span is about 4.
  double width = scale < 1 ? 1 / scale : 1;
  std::vector<TTaps> taps(out);
  for (int32_t o = 0; o < out; ++o) {
    // Maps the centre of output sample o to input coordinates: with scale 0.5, output 0 lies at
    // 0.5, between inputs 0 and 1.
    double centre = (o + 0.5) / scale - 0.5;
    auto first = static_cast<int32_t>(std::ceil(centre - 2 * width));
    auto last = static_cast<int32_t>(std::floor(centre + 2 * width));
    // Taps beyond the edges are cut off rather than mirrored; the normalising below rescales the
    // remaining weights to sum to 1, so edges keep their level.
    first = std::max(first, 0);
    last = std::min(last, in - 1);
    TTaps& t = taps[o];
    t.First = first;
    double sum = 0;
    for (int32_t i = first; i <= last; ++i) {
      double w = BSpline((i - centre) / width);
      t.Weights.push_back(static_cast<float>(w));
      sum += w;
    }
    // An empty or all-zero weight set is left as is, which makes that output sample 0.
    if (sum > 0)
      for (float& w : t.Weights) w = static_cast<float>(w / sum);
  }
  return taps;
}

struct TPlane {
  int32_t Width = 0, Height = 0;
  std::vector<float> Values;
  float& At(int32_t x, int32_t y) { return Values[static_cast<size_t>(y) * Width + x]; }
};

// Separable: each input row is first resampled along x into a width x in.Height plane, then the
// columns are resampled along y.
TPlane Resample(TPlane& in, int32_t width, int32_t height, double scaleX, double scaleY) {
  std::vector<TTaps> tx = MakeTaps(in.Width, width, scaleX);
  std::vector<TTaps> ty = MakeTaps(in.Height, height, scaleY);
  TPlane rows{width, in.Height, std::vector<float>(static_cast<size_t>(width) * in.Height)};
  for (int32_t y = 0; y < in.Height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      float v = 0;
      for (size_t i = 0; i < tx[x].Weights.size(); ++i)
        v += tx[x].Weights[i] * in.At(tx[x].First + static_cast<int32_t>(i), y);
      rows.At(x, y) = v;
    }
  TPlane out{width, height, std::vector<float>(static_cast<size_t>(width) * height)};
  // Rows are accumulated into the zero-initialised output one weighted source row at a time.
  for (int32_t y = 0; y < height; ++y)
    for (size_t i = 0; i < ty[y].Weights.size(); ++i) {
      float w = ty[y].Weights[i];
      int32_t sy = ty[y].First + static_cast<int32_t>(i);
      for (int32_t x = 0; x < width; ++x) out.At(x, y) += w * rows.At(x, sy);
    }
  return out;
}

// Gives alpha 0..255 by format; Rgb24 has no alpha and counts as opaque, as does any other format.
uint8_t AlphaOf(const TBitmap& source, int32_t x, int32_t y) {
  switch (source.Format()) {
    case TPixelFormat::Gray8: return source.Row(y)[x];
    case TPixelFormat::Argb32: return source.Row(y)[static_cast<size_t>(x) * 4 + 3];
    case TPixelFormat::Rgb24: return 0xFF;
  }
  return 0xFF;
}

// %g keeps six significant digits, so 16 gives "16" and 1.23456789 gives "1.23457" in the name.
std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

}  // namespace

double ShadowRadius(const TShadowPictureParams& params) {
  double radius = params.Size * params.PictureScale * kRadiusPerSize;
  // The negated test also catches NaN, which fails every comparison. For example, Size 16 and
  // scale 1 give 4, while Size 2 gives 0.5, which is raised to 1.
  if (!(radius >= kMinRadius)) return kMinRadius;  // also for NaN
  return std::min(radius, kMaxRadius);
}

int32_t ShadowPadding(const TShadowPictureParams& params) {
  // For example, radius 4 gives 10 pixels on each side.
  return static_cast<int32_t>(std::ceil(kPaddingPerRadius * ShadowRadius(params)));
}

float ShadowSpread(int32_t index, float value) {
  if (index <= 0) return value;
  // For example, index 2 turns 0.4 into 0.4 x 2 = 0.8, and index 20 acts as 8, a factor of 5.
  index = std::min(index, kMaxSpreadIndex);
  return std::min(1.0f, value * (1 + index * kSpreadGainPerIndex));
}

std::string ShadowPictureName(const TShadowPictureParams& params, std::string_view source) {
  // For example, Size 16, spread 2, scale 1.5 and source "a:b" give "Shadow: 16:2:1.5:a:b".
  return std::string(kShadowPrefix) + Number(params.Size) + ":" +
         std::to_string(params.SpreadIndex) + ":" + Number(params.PictureScale) + ":" +
         std::string(source);
}

bool ParseShadowPictureName(std::string_view name, TShadowPictureParams& params,
                            std::string& source) {
  if (!name.starts_with(kShadowPrefix)) return false;
  name.remove_prefix(kShadowPrefix.size());
  // Exactly three colon-ended fields are split off; the rest, colons included, is the source, so
  // the name above gives back "a:b".
  std::string_view fields[3];
  for (std::string_view& field : fields) {
    size_t colon = name.find(':');
    if (colon == std::string_view::npos) return false;
    field = name.substr(0, colon);
    name.remove_prefix(colon + 1);
  }
  TShadowPictureParams parsed;
  // Serves both the float and the int32_t fields; the whole text must be consumed, so "16x" or an
  // empty field fails.
  auto number = [](std::string_view text, auto& value) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size();
  };
  if (!number(fields[0], parsed.Size) || !number(fields[1], parsed.SpreadIndex) ||
      !number(fields[2], parsed.PictureScale) || name.empty())
    return false;
  // The outputs are written only after every check, so on failure params and source are left
  // untouched.
  params = parsed;
  source = std::string(name);
  return true;
}

TRef<TBitmap> MakeShadowBitmap(const TBitmap& source, const TShadowPictureParams& params) {
  double radius = ShadowRadius(params);
  int32_t pad = ShadowPadding(params);
  // The size is computed in int64_t so that it is checked before narrowing.
  int64_t width = int64_t{source.Width()} + 2 * pad, height = int64_t{source.Height()} + 2 * pad;
  if (!PictureSizeAllowed(width, height, "shadow")) return nullptr;
  auto w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);

  // The padding starts at zero so that the blur can spread out into it.
  TPlane alpha{w, h, std::vector<float>(static_cast<size_t>(w) * h)};
  for (int32_t y = 0; y < source.Height(); ++y)
    for (int32_t x = 0; x < source.Width(); ++x)
      alpha.At(x + pad, y + pad) = AlphaOf(source, x, y) / 255.0f;

  // About one sample per radius: a 120 x 80 plane with radius 4 becomes 30 x 20. The exact ratio
  // sw/w is passed as the scale, so the reduced plane covers the whole padded plane.
  auto sw = static_cast<int32_t>(std::ceil(w / radius));
  auto sh = static_cast<int32_t>(std::ceil(h / radius));
  TPlane small = Resample(alpha, sw, sh, sw / double(w), sh / double(h));
  // Spread is applied at the reduced size, before enlarging blurs it again.
  for (float& v : small.Values) v = ShadowSpread(params.SpreadIndex, v);
  TPlane blurred = Resample(small, w, h, w / double(sw), h / double(sh));

  auto out = MakeRef<TBitmap>(w, h, TPixelFormat::Gray8);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      out->Row(y)[x] =
          static_cast<uint8_t>(std::lround(std::clamp(blurred.At(x, y), 0.0f, 1.0f) * 255));
  return out;
}

TRef<TSysBitmapStore> TShadowGenerator::Generate(TBitmapStore& source,
                                                 const TShadowPictureParams& params,
                                                 std::string name) const {
  // The full-size level 0 is used; a padded size beyond the limits gives nullptr here.
  TRef<TBitmap> shadow = MakeShadowBitmap(*source.GetMipLevel(0), params);
  if (!shadow) return nullptr;
  // White with the shadow as its alpha: drawn tinted with the shadow colour.
  auto tinted = MakeRef<TBitmap>(shadow->Width(), shadow->Height(), TPixelFormat::Argb32);
  for (int32_t y = 0; y < shadow->Height(); ++y) {
    const uint8_t* in = shadow->Row(y);
    uint8_t* out = tinted->Row(y);
    for (int32_t x = 0; x < shadow->Width(); ++x, out += 4) {
      // Byte 3 is alpha, as AlphaOf reads it for Argb32.
      out[0] = out[1] = out[2] = 0xFF;
      out[3] = in[x];
    }
  }
  return MakeRef<TWrapperBitmapStore>(std::move(name), tinted, "generated");
}

}  // namespace viv
