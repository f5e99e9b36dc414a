/*
 * Turns button picture parameters into the name a picture is requested by, and parses such a name
 * back.
 */
#include "text/buttons/button_picture_name.h"

#include <vector>

#include "project/value_syntax.h"

namespace viv {

std::string MakeButtonPictureName(const TButtonPictureParams& params) {
  std::string name(kButtonPicturePrefix);
  name += params.Theme;
  for (int32_t number :
       {params.State, params.Width, params.Hue, params.Saturation, params.Lightness}) {
    // For example, theme Blue, state 1, width 120 and no shifts give "Button: Blue:1:120:0:0:0".
    name += ':';
    name += std::to_string(number);
  }
  return name;
}

TButtonPictureParams ParseButtonPictureName(std::string_view name) {
  TButtonPictureParams params;
  // The prefix's length is dropped whatever the name starts with, and a shorter name becomes
  // empty.
  name = name.substr(std::min(name.size(), kButtonPicturePrefix.size()));
  std::vector<std::string_view> fields = SplitFields(name, ':');
  auto number = [&](size_t index) {
    return index < fields.size() ? ParseInt32(fields[index]).value_or(0) : 0;
  };
  if (!fields.empty()) params.Theme = std::string(fields[0]);
  params.State = number(1);
  params.Width = number(2);
  params.Hue = number(3);
  params.Saturation = number(4);
  params.Lightness = number(5);
  return params;
}

}  // namespace viv
