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

std::string ExtensionOf(const std::string& fileName) {
  size_t dot = fileName.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? std::string() : fileName.substr(dot);
}

}  // namespace

std::optional<TSaveContent> MainPictureForSaving(const std::string& name,
                                                 const std::string& bytes) {
  std::string fileName = BaseName(name);
  std::string extension = ExtensionOf(fileName);
  for (std::string_view jpeg : kJpegExtensions)
    if (SameText(extension, jpeg))
      return TSaveContent{fileName, extension.substr(1), bytes};

  TMemoryStream stream(bytes);
  TRef<TSysBitmapStore> store = LoadQvgfPicture(stream, fileName);
  if (!store) return std::nullopt;
  TRef<TBitmap> picture = store->GetMipLevel(0);
  if (!picture) return std::nullopt;
  std::string stem = fileName.substr(0, fileName.size() - extension.size());
  return TSaveContent{stem + ".bmp", "bmp", EncodeBmp(*picture)};
}

std::optional<TSaveContent> ScreenPictureForSaving(const TBitmap& picture, int32_t slideIndex,
                                                   TScreenFormat format) {
  if (picture.Width() <= 0 || picture.Height() <= 0) return std::nullopt;
  std::string stem = "Slide" + std::to_string(int64_t{slideIndex} + 1);
  if (format == TScreenFormat::Png) return TSaveContent{stem + ".png", "png", EncodePng(picture)};
  return TSaveContent{stem + ".bmp", "bmp", EncodeBmp(picture)};
}

}  // namespace viv
