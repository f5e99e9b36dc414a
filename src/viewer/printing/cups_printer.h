// Printing through CUPS: the destinations to choose from, the one chosen, and
// one job per print.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "image/bitmap.h"

namespace viv {

inline constexpr const char* kPrintJobTitle = "Slideshow";
// A destination whose settings cannot be read: its page cannot be turned.
inline constexpr const char* kNotSupportedError = "Operation not supported on selected printer";

struct TPrintDestination {
  std::string Name;  // "queue" or "queue/instance"
  bool IsDefault = false;
  bool operator==(const TPrintDestination&) const = default;
};

// The CUPS destinations, the default one first, the others in CUPS's order.
std::vector<TPrintDestination> PrintDestinations();

// The printer Print uses: the one chosen last in this run, else CUPS's default.
void ChoosePrinter(std::string name);
std::string ChosenPrinter();

// The paper of a destination in hundredths of millimetres, and the printable
// area inside it.
struct TPaper {
  int32_t Width = 0, Length = 0;
  int32_t Left = 0, Right = 0, Top = 0, Bottom = 0;  // margins
};
// A4 without margins stands in for a destination that states no paper.
inline constexpr TPaper kFallbackPaper{21000, 29700, 0, 0, 0, 0};

struct TPrintResult {
  bool Printed = false;
  int JobId = 0;
  std::string Error;  // when not printed
};

// Sends one job titled "Slideshow" to the destination (empty: the default):
// a page of the destination's paper, turned landscape for a picture wider than
// high, with the picture fitted into the printable area and centred.
TPrintResult PrintPicture(const TBitmap& picture, const std::string& destination);

}  // namespace viv
