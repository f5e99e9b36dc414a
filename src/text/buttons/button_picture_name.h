// The name under which a button object asks for its picture:
// "Button: " theme ":" state ":" width ":" hue ":" saturation ":" lightness.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace viv {

inline constexpr std::string_view kButtonPicturePrefix = "Button: ";

struct TButtonPictureParams {
  std::string Theme;
  int32_t State = 0;       // 0 normal, 1 hover, 2 pressed
  int32_t Width = 0;       // pixels
  int32_t Hue = 0;         // degrees
  int32_t Saturation = 0;  // percent
  int32_t Lightness = 0;   // percent
  bool operator==(const TButtonPictureParams&) const = default;
};

std::string MakeButtonPictureName(const TButtonPictureParams& params);
// Fields cut at ":" after the prefix (which is not checked); a missing or
// unparsable number is 0, fields after the sixth are ignored.
TButtonPictureParams ParseButtonPictureName(std::string_view name);

}  // namespace viv
