// The document a print job sends: one PDF page of the paper's size with the
// picture drawn into a rectangle of it. PDF is what every CUPS queue takes
// (its filters turn it into what the printer speaks).
#pragma once

#include <string>

#include "image/bitmap.h"

namespace viv {

// Sizes in PDF points (1/72 inch); the rectangle's top-left corner is measured
// from the page's top-left corner, as on the screen.
struct TPdfRect {
  double Left = 0, Top = 0, Width = 0, Height = 0;
};

// A one-page PDF of pageWidth x pageHeight points showing the picture (its
// colour, alpha dropped) stretched into the rectangle.
std::string PdfPageWithPicture(const TBitmap& picture, double pageWidth, double pageHeight,
                               const TPdfRect& where);

}  // namespace viv
