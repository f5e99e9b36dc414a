// What the print dialog works on (the print request context): the show, the
// frame captured when "print" was asked for, and the slide then playing; and
// what its buttons do with them.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "container/show_locator.h"
#include "image/bitmap.h"
#include "viewer/printing/cups_printer.h"
#include "viewer/printing/slide_saving.h"

namespace viv {

class TPrintRequest {
 public:
  // slideIndex: 0-based, -1 when unknown.
  TPrintRequest(TRef<TVivShowLocator> show, TRef<TBitmap> screen, int32_t slideIndex);

  int32_t SlideIndex() const { return fSlideIndex; }
  // The main picture's name: [Slide n] "picture" (n = index + 1); empty when
  // there is none.
  std::string MainPictureName() const;
  // Mode 0: the main picture, decoded through the show's files; none when it
  // cannot be. A main picture stored as QVGF that does not decode is none
  // too, and error, if given, says so (the user is to hear of it).
  TRef<TBitmap> MainPicture(std::string* error = nullptr) const;
  // Mode 1: the captured screen picture.
  TRef<TBitmap> ScreenPicture() const { return fScreen; }
  // Mode 2: the main picture's file as Save writes it (error as above).
  std::optional<TSaveContent> MainPictureFile(std::string* error = nullptr) const;

 private:
  TRef<TVivShowLocator> fShow;
  TRef<TBitmap> fScreen;
  int32_t fSlideIndex;
};

// Print: the main picture when asked for and there, else the screen picture;
// nothing is printed without a picture. mainPictureError: as MainPicture's.
TPrintResult PrintRequestPicture(const TPrintRequest& request, bool onlyMainImage,
                                 const std::string& printer,
                                 std::string* mainPictureError = nullptr);

// Save's file: the main picture's own file when asked for and possible, else
// the screen picture ("Slide" + number + ".bmp", or ".png").
// mainPictureError: as MainPictureFile's.
std::optional<TSaveContent> SaveRequestContent(const TPrintRequest& request, bool onlyMainImage,
                                               TScreenFormat screenFormat,
                                               std::string* mainPictureError = nullptr);

// Where Save proposes to write: $XDG_PICTURES_DIR when it is a folder, else
// the home folder, else the working folder.
std::string SaveFolder();

}  // namespace viv
