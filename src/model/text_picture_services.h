// What text objects need of the text library, which sits above the object
// model: the picture name of a text, installed at start-up, and what a text
// picture tells its object beyond its size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/geometry.h"

namespace viv {

// Text pictures stay within these sizes.
inline constexpr double kMaxTextPictureSide = 30000;
inline constexpr double kMaxTextPicturePixels = 10000000;

// Halves s while s × h1 or s × w1 passes the side limit or s² × w1 × h1 the
// pixel limit (w1 × h1: the text's size at scale 1). A scale that is not a
// positive finite number is returned as it is.
double LimitTextScale(double scale, double w1, double h1);
// Whether a picture of this size is within the limits.
bool TextPictureSizeAllowed(double width, double height);

struct TTextPictureSettings {
  std::string FontName;    // empty: the default family
  std::string StyleWords;  // as the object's key holds them
  uint8_t Alignment = 1;
  int32_t LineSpacing = 0;
  double Scale = 1;
  double HeightRatio = 1;
  float SubPixelX = 0, SubPixelY = 0;
};

struct TTextPictureServices {
  // The picture name of lines (as the object shows them, not yet case-encoded).
  std::string (*MakeName)(const TTextPictureSettings& settings,
                          const std::vector<std::string>& lines) = nullptr;
};
void InstallTextPictureServices(const TTextPictureServices& services);
TTextPictureServices TextPictureServices();

// Implemented by text pictures; all values in picture pixels.
class TTextPictureInfo {
 public:
  virtual ~TTextPictureInfo() = default;
  // The scale the picture is drawn at (picture pixels per font unit).
  virtual double PictureScale() const = 0;
  // The layout box at the picture's scale, or at another scale.
  virtual TRectF TextLayoutBox() const = 0;
  virtual TRectF TextLayoutBoxAt(double scale) const = 0;
  virtual float TextLineHeight() const = 0;
  // Whether a point of the picture lies in one of its line boxes.
  virtual bool HitsTextLine(float x, float y) = 0;
};

}  // namespace viv
