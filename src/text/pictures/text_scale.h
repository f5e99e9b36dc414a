// The size limits of text pictures and the halving that keeps a scale within them.
#pragma once

#include <cstdint>

namespace viv {

inline constexpr double kMaxTextPictureSide = 30000;
inline constexpr double kMaxTextPicturePixels = 10000000;

// Halves s while s × height or s × width passes the side limit or
// s² × width × height the pixel limit. A scale that is not a positive finite
// number is returned as it is.
double LimitTextScale(double scale, double width, double height);
// Whether a picture of this size is within the limits.
bool TextPictureSizeAllowed(double width, double height);

}  // namespace viv
