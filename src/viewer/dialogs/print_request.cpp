/*
 * Collects what printing or saving the current slide needs: the show, the screen picture and the
 * slide index. From these it gets the slide's main picture, either as a decoded bitmap or as file
 * bytes. PrintRequestPicture and SaveRequestContent use the main picture when asked and the screen
 * picture otherwise. SaveFolder picks where saved files go from the environment.
 */
#include "viewer/dialogs/print_request.h"

#include <cstdlib>
#include <filesystem>

#include "base/log.h"
#include "image/loaders/qvgf_loader.h"
#include "image/picture_registry.h"

namespace viv {

TPrintRequest::TPrintRequest(TRef<TVivShowLocator> show, TRef<TBitmap> screen, int32_t slideIndex)
    : fShow(std::move(show)), fScreen(std::move(screen)), fSlideIndex(slideIndex) {}

std::string TPrintRequest::MainPictureName() const {
  if (!fShow || fSlideIndex < 0 || !fShow->Project()) return {};
  // Slide sections count from 1, so index 0 reads "slide1". Widening to int64 lets the largest
  // index add 1 without overflow.
  TIniSection* slide = fShow->Project()->FindSection("slide" + std::to_string(int64_t{fSlideIndex} + 1));
  return slide ? slide->ReadText("picture") : std::string();
}

TRef<TBitmap> TPrintRequest::MainPicture(std::string* error) const {
  std::string name = MainPictureName();
  if (name.empty()) return nullptr;
  try {
    TRef<TStream> stream = fShow->Accessor().OpenStream(name);
    if (!stream) return nullptr;
    TImage image = OpenImage(*stream, name);
    if (!image.Source()) return nullptr;
    TRef<TBitmap> picture = image.Source()->GetMipLevel(0);
    // The grey that stands in on the screen for a damaged payload is not the picture.
    auto* gfx = dynamic_cast<TGfxBitmapStore*>(image.Source());
    // A payload that failed to decode reports the undecoded-picture message and no picture,
    // instead of the grey shown on screen.
    if (gfx && gfx->Image().Failed()) {
      if (error) *error = UndecodedPictureMessage(name);
      return nullptr;
    }
    return picture;
  } catch (const std::exception& e) {
    LogLine("Main picture " + name + " not read: " + e.what());
    return nullptr;
  }
}

std::optional<TSaveContent> TPrintRequest::MainPictureFile(std::string* error) const {
  std::string name = MainPictureName();
  if (name.empty()) return std::nullopt;
  try {
    TRef<TStream> stream = fShow->Accessor().OpenStream(name);
    if (!stream) return std::nullopt;
    // Reads at most kMaxPictureFileBytes of the file.
    return MainPictureForSaving(name, stream->ReadRest(kMaxPictureFileBytes), error);
  } catch (const std::exception& e) {
    LogLine("Main picture " + name + " not read: " + e.what());
    return std::nullopt;
  }
}

TPrintResult PrintRequestPicture(const TPrintRequest& request, bool onlyMainImage,
                                 const std::string& printer, std::string* mainPictureError) {
  TRef<TBitmap> picture = onlyMainImage ? request.MainPicture(mainPictureError) : nullptr;
  // Also falls back when the main picture was asked for but not obtained; its error text, if any,
  // is still set for the caller.
  if (!picture) picture = request.ScreenPicture();
  if (!picture) return {false, 0, "No picture to print"};
  return PrintPicture(*picture, printer);
}

std::optional<TSaveContent> SaveRequestContent(const TPrintRequest& request, bool onlyMainImage,
                                               TScreenFormat screenFormat,
                                               std::string* mainPictureError) {
  // A main picture that is missing or unreadable falls back to saving the screen picture.
  if (onlyMainImage)
    if (auto file = request.MainPictureFile(mainPictureError)) return file;
  if (!request.ScreenPicture()) return std::nullopt;
  return ScreenPictureForSaving(*request.ScreenPicture(), request.SlideIndex(), screenFormat);
}

std::string SaveFolder() {
  std::error_code error;
  // Each variable must be set, non-empty and name an existing directory. The error_code form keeps
  // is_directory from throwing, and with neither variable usable the current directory is used.
  for (const char* variable : {"XDG_PICTURES_DIR", "HOME"}) {
    const char* value = std::getenv(variable);
    if (value && *value && std::filesystem::is_directory(value, error)) return value;
  }
  return ".";
}

}  // namespace viv
