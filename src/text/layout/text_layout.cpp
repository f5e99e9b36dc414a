/*
 * Lays out a vector text at a line spacing and scale: each line gets an integer box around its
 * origin and a y origin, and the overhangs and ascents that pass the face metrics become margins
 * and extras that set the picture's width and height. LayOutText does all the work. MeasureText
 * and GetLayoutBox each run it and keep part of the result, and GetLineHeight needs only the face
 * metrics.
 */
#include "text/layout/text_layout.h"

#include <algorithm>
#include <cmath>

namespace viv {
namespace {

// Whole pixels from values that may come from absurd stored metrics: kept
// inside the range where doubles still hold every integer.
int64_t WholePixels(double value) {
  // Past 2^53 the cast below would lose whole pixels or overflow int64_t, so values are clamped
  // first.
  constexpr double kLimit = 9007199254740992.0;  // 2^53
  // std::clamp passes NaN through, and casting NaN to an integer is undefined, so NaN becomes 0
  // here.
  if (std::isnan(value)) return 0;
  return static_cast<int64_t>(std::clamp(value, -kLimit, kLimit));
}

}  // namespace

TTextLayout LayOutText(const TVectorText& text, int32_t lineSpacing, double s) {
  TTextLayout layout;
  layout.Scale = s;
  // Every line box uses the face ascent and descent, so all lines have the same height; per-line
  // ascents and descents only feed TopReach and BottomReach.
  const double af = text.Face().Ascent, df = text.Face().Descent, hf = af + df;
  layout.FaceAscent = af * s;
  layout.FaceHeight = hf * s;
  const int32_t count = std::max(0, text.LineCount());
  double y = 0;
  for (int32_t i = 0; i < count; ++i) {
    TLineMetrics m = text.GetLineMetrics(i);
    layout.Metrics.push_back(m);
    TLineBox box;
    box.Top = WholePixels(std::floor(-af * s));
    box.Right = WholePixels(std::ceil(static_cast<double>(m.AdvanceWidth) * s));
    box.Bottom = WholePixels(std::ceil(df * s));
    layout.Boxes.push_back(box);
    layout.ContentWidth = std::max(layout.ContentWidth, static_cast<double>(box.Right));
    // Each line after the first moves down by the scaled face height plus lineSpacing/200 of it.
    // With hf 20, s 1 and lineSpacing 50 the step is 20 + 5 = 25, and a negative spacing tightens
    // the lines.
    if (i > 0) y += hf * s + hf * s * lineSpacing / 200.0;
    layout.LineY.push_back(y);
    // A negative overhang means ink passes the line's edge, so it is negated. Starting at 0 and
    // only growing keeps each margin at or above 0.
    layout.LeftMargin = std::max(layout.LeftMargin, -static_cast<double>(m.LeftOverhang) * s);
    layout.RightMargin = std::max(layout.RightMargin, -static_cast<double>(m.RightOverhang) * s);
    layout.TopReach = std::max(layout.TopReach, static_cast<double>(m.Ascent) * s);
    layout.BottomReach = std::max(layout.BottomReach, static_cast<double>(m.Descent) * s);
  }
  // The last origin plus one face height; a text with no line still gets one face height.
  layout.ContentHeight = (count > 0 ? y : 0) + hf * s;
  // How far the tallest line rises above the face ascent, rounded up; it is negative when every
  // line stays inside.
  layout.TopExtra = WholePixels(std::ceil(layout.TopReach - af * s));
  layout.BottomExtra = WholePixels(std::ceil(layout.BottomReach - df * s));
  // Adds 2 for a one-pixel border on each side, and never goes below 1. With margins 0.3 and 0 and
  // a content width of 99.6, the width is 1 + 100 + 0 + 2 = 103.
  layout.Width = std::max(1.0, std::ceil(layout.LeftMargin) + std::round(layout.ContentWidth) +
                                   std::ceil(layout.RightMargin) + 2);
  layout.Height =
      std::max(1.0, static_cast<double>(layout.TopExtra) + std::round(layout.ContentHeight) +
                        static_cast<double>(layout.BottomExtra) + 2);
  return layout;
}

TMeasuredSize MeasureText(const TVectorText& text, int32_t lineSpacing, double scale) {
  TTextLayout layout = LayOutText(text, lineSpacing, scale);
  return {layout.Width, layout.Height};
}

TLayoutBox GetLayoutBox(const TVectorText& text, int32_t lineSpacing, double scale) {
  TTextLayout layout = LayOutText(text, lineSpacing, scale);
  return {layout.LeftMargin, static_cast<double>(layout.TopExtra),
          std::max(1.0, layout.ContentWidth), std::max(1.0, layout.ContentHeight)};
}

double GetLineHeight(const TVectorText& text, double scale) {
  return (static_cast<double>(text.Face().Ascent) + text.Face().Descent) * scale;
}

}  // namespace viv
