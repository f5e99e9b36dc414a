// Where the lines of a vector text go in its picture, and how big the picture
// is, at a line spacing and a scale.
#pragma once

#include <cstdint>
#include <vector>

#include "text/vector/vector_text.h"

namespace viv {

// A line's box relative to its origin, in picture pixels.
struct TLineBox {
  int64_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct TLayoutBox {
  double Left = 0, Top = 0, Width = 0, Height = 0;
};

struct TTextLayout {
  double Scale = 1;
  double FaceAscent = 0, FaceHeight = 0;  // Af × s and Hf × s
  std::vector<TLineMetrics> Metrics;
  std::vector<TLineBox> Boxes;
  std::vector<double> LineY;  // line origins y_i
  double ContentWidth = 0;    // Wc
  double ContentHeight = 0;   // Hc
  double LeftMargin = 0, RightMargin = 0;
  double TopReach = 0, BottomReach = 0;  // a_max and d_max
  int64_t TopExtra = 0, BottomExtra = 0;
  double Width = 1, Height = 1;  // the measured picture size
};

TTextLayout LayOutText(const TVectorText& text, int32_t lineSpacing, double scale);

struct TMeasuredSize {
  double Width = 1, Height = 1;
};
TMeasuredSize MeasureText(const TVectorText& text, int32_t lineSpacing, double scale);
TLayoutBox GetLayoutBox(const TVectorText& text, int32_t lineSpacing, double scale);
double GetLineHeight(const TVectorText& text, double scale);

}  // namespace viv
