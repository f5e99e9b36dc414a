// What Save writes: the main picture's own file where it can be written as
// it is, else the picture on the screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "image/bitmap.h"

namespace viv {

// A file to offer for saving: the proposed name, its extension without the
// point ("" when it has none) and the bytes.
struct TSaveContent {
  std::string FileName;
  std::string Extension;
  std::string Bytes;
};

// The main picture's file (name as the show names it, and its bytes): a
// JPEG (".jpg", ".jpeg", ".jpe", ".jfif", any case) as it is under its own
// name; anything else is read as a QVGF picture and becomes a BMP named with
// ".bmp". None when it is neither. A QVGF file (it begins with "QVGF") that
// does not decode is none as well, and error, if given, says why: such a
// file is damaged, which the user is to hear of.
std::optional<TSaveContent> MainPictureForSaving(const std::string& name, const std::string& bytes,
                                                 std::string* error = nullptr);

// The message for a main picture that is stored as QVGF and does not decode.
std::string UndecodedPictureMessage(const std::string& name);

enum class TScreenFormat { Bmp, Png };

// The screen picture as "Slide" + (slide index + 1) + ".bmp" (or ".png").
// None for an empty picture.
std::optional<TSaveContent> ScreenPictureForSaving(const TBitmap& picture, int32_t slideIndex,
                                                   TScreenFormat format = TScreenFormat::Bmp);

}  // namespace viv
