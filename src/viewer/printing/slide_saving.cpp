/*
 * Decides what bytes a Save writes. A main picture with a JPEG extension goes out unchanged under
 * its own name. Anything else is decoded through the QVGF loader and written again as BMP, and a
 * QVGF file that fails to decode is reported as damaged. The screen picture is encoded as BMP or
 * PNG and named after its slide.
 */
#include "viewer/printing/slide_saving.h"

#include <array>
#include <string_view>

#include "base/stream.h"
#include "base/text.h"
#include "image/loaders/bmp_loader.h"
#include "image/loaders/png_loader.h"
#include "image/loaders/qvgf_loader.h"

namespace viv {
namespace {

constexpr std::array<std::string_view, 4> kJpegExtensions = {".jpg", ".jpeg", ".jpe", ".jfif"};

// The last component of a show's name, whichever separator it uses.
std::string BaseName(const std::string& name) {
  size_t slash = name.find_last_of("\\/");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Works on a base name, so dots in folders never count. "a.b.jpg" gives ".jpg". A leading dot
// gives no extension, so ".jpg" alone is not taken for a JPEG.
std::string ExtensionOf(const std::string& fileName) {
  size_t dot = fileName.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? std::string() : fileName.substr(dot);
}

}  // namespace

std::string UndecodedPictureMessage(const std::string& name) {
  return "The picture " + BaseName(name) + " is damaged and cannot be decoded.";
}

std::optional<TSaveContent> MainPictureForSaving(const std::string& name, const std::string& bytes,
                                                 std::string* error) {
  std::string fileName = BaseName(name);
  std::string extension = ExtensionOf(fileName);
  for (std::string_view jpeg : kJpegExtensions)
    if (SameText(extension, jpeg))
      return TSaveContent{fileName, extension.substr(1), bytes};

  auto undecoded = [&]() -> std::optional<TSaveContent> {
    if (error) *error = UndecodedPictureMessage(name);
    return std::nullopt;
  };
  // The magic check separates a damaged QVGF file, which gets an error message, from a file of
  // some other kind, which is simply none.
  bool qvgf = bytes.compare(0, kQvgfMagic.size(), kQvgfMagic) == 0;
  TMemoryStream stream(bytes);
  TRef<TSysBitmapStore> store = LoadQvgfPicture(stream, fileName);
  if (!store) return qvgf ? undecoded() : std::nullopt;
  TRef<TBitmap> picture = store->GetMipLevel(0);
  // A payload that does not decode gives a grey picture for the screen; a
  // saved file of it would pass for the picture.
  auto* gfx = dynamic_cast<TGfxBitmapStore*>(store.Get());
  if (!picture || (gfx && gfx->Image().Failed())) return undecoded();
  // Only the extension is dropped: "pic.qvgf" becomes "pic.bmp", and "pic" with no extension
  // becomes "pic.bmp" as well.
  std::string stem = fileName.substr(0, fileName.size() - extension.size());
  return TSaveContent{stem + ".bmp", "bmp", EncodeBmp(*picture)};
}

std::optional<TSaveContent> ScreenPictureForSaving(const TBitmap& picture, int32_t slideIndex,
                                                   TScreenFormat format) {
  if (picture.Width() <= 0 || picture.Height() <= 0) return std::nullopt;
  // The index is widened before adding one, so INT32_MAX cannot overflow. Index 0 gives "Slide1".
  std::string stem = "Slide" + std::to_string(int64_t{slideIndex} + 1);
  if (format == TScreenFormat::Png) return TSaveContent{stem + ".png", "png", EncodePng(picture)};
  return TSaveContent{stem + ".bmp", "bmp", EncodeBmp(picture)};
}

}  // namespace viv
