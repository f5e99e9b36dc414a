/*
 * Prints one picture per call as a one-page PDF job on a CUPS destination, and keeps the printer
 * chosen for this run. PrintPicture finds the destination, reads its default paper and margins,
 * turns the page to the picture's shape, fits the picture with FitOnPage, converts hundredths of
 * millimetres to points and streams the PDF through the create, start, write and finish job calls.
 * The destination list lives only for one call, so no destination pointer outlives it.
 */
#include "viewer/printing/cups_printer.h"

#include <cups/cups.h>

#include <mutex>

#include "base/log.h"
#include "viewer/printing/pdf_page.h"
#include "viewer/printing/print_layout.h"

namespace viv {
namespace {

// 72 points per inch over 2540 hundredths of a millimetre per inch: A4's 21000 x 29700 becomes
// about 595.28 x 841.89 points.
constexpr double kPointsPerHundredthMm = 72.0 / 2540.0;

// Serialises ChoosePrinter and ChosenPrinter so a reader never sees a half-assigned string.
std::mutex gChoiceLock;
std::string gChosen;

std::string DestName(const cups_dest_t& dest) {
  std::string name = dest.name ? dest.name : "";
  if (dest.instance) name += std::string("/") + dest.instance;
  return name;
}

// The destinations for the length of a call, freed with it.
class TDests {
 public:
  TDests() { fCount = cupsGetDests2(CUPS_HTTP_DEFAULT, &fDests); }
  ~TDests() { cupsFreeDests(fCount, fDests); }
  TDests(const TDests&) = delete;
  TDests& operator=(const TDests&) = delete;
  cups_dest_t* begin() const { return fDests; }
  cups_dest_t* end() const { return fDests + fCount; }
  cups_dest_t* Find(const std::string& name) const {
    for (cups_dest_t& dest : *this)
      if (name.empty() ? dest.is_default != 0 : DestName(dest) == name) return &dest;
    return nullptr;
  }

 private:
  cups_dest_t* fDests = nullptr;
  int fCount = 0;
};

TPaper PaperOf(cups_dest_t* dest, cups_dinfo_t* info) {
  cups_size_t size{};
  // A failed lookup, or a reported size with a zero width or length, counts as no paper.
  if (info && cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, 0, &size) && size.width > 0 &&
      size.length > 0)
    return {size.width, size.length, size.left, size.right, size.top, size.bottom};
  return kFallbackPaper;
}

}  // namespace

std::vector<TPrintDestination> PrintDestinations() {
  TDests dests;
  std::vector<TPrintDestination> list;
  // Two passes put the default destinations ahead of the rest, each group in the order CUPS
  // returned.
  for (const cups_dest_t& dest : dests)
    if (dest.is_default) list.push_back({DestName(dest), true});
  for (const cups_dest_t& dest : dests)
    if (!dest.is_default) list.push_back({DestName(dest), false});
  return list;
}

void ChoosePrinter(std::string name) {
  std::lock_guard lock(gChoiceLock);
  gChosen = std::move(name);
}

std::string ChosenPrinter() {
  std::lock_guard lock(gChoiceLock);
  return gChosen;
}

TPrintResult PrintPicture(const TBitmap& picture, const std::string& destination) {
  TPrintResult result;
  if (picture.Width() <= 0 || picture.Height() <= 0) {
    result.Error = "No picture to print";
    return result;
  }
  TDests dests;
  cups_dest_t* dest = dests.Find(destination);
  if (!dest) {
    result.Error = destination.empty() ? "No printer" : "No printer " + destination;
    return result;
  }
  cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
  if (!info) {
    // Without its attributes the page cannot be turned to the picture.
    result.Error = kNotSupportedError;
    LogLine("Not printed: " + result.Error + " (" + cupsLastErrorString() + ")");
    return result;
  }
  TPaper paper = PaperOf(dest, info);
  int32_t pageWidth = paper.Width, pageLength = paper.Length;
  int32_t areaLeft = paper.Left, areaTop = paper.Top;
  int32_t areaWidth = paper.Width - paper.Left - paper.Right;
  int32_t areaHeight = paper.Length - paper.Top - paper.Bottom;
  if (OrientationFor(picture.Width(), picture.Height()) == TPageOrientation::Landscape) {
    // The sheet turned a quarter: what was its left margin is now at the bottom.
    std::swap(pageWidth, pageLength);
    std::swap(areaWidth, areaHeight);
    areaLeft = paper.Top;
    areaTop = paper.Right;
  }
  // Example: A4 with 500 margins all round and a 1600 x 900 picture turns landscape to a 28700 x
  // 20000 area; FitOnPage gives 28700 x 16143 at left 0, top 1928.
  TPagePlacement placed = FitOnPage(picture.Width(), picture.Height(), areaWidth, areaHeight);
  TPdfRect where{(areaLeft + placed.Left) * kPointsPerHundredthMm,
                 (areaTop + placed.Top) * kPointsPerHundredthMm,
                 placed.Width * kPointsPerHundredthMm, placed.Height * kPointsPerHundredthMm};
  std::string document = PdfPageWithPicture(picture, pageWidth * kPointsPerHundredthMm,
                                            pageLength * kPointsPerHundredthMm, where);

  int jobId = 0;
  if (cupsCreateDestJob(CUPS_HTTP_DEFAULT, dest, info, &jobId, kPrintJobTitle, 0, nullptr) !=
      IPP_STATUS_OK) {
    result.Error = cupsLastErrorString();
  } else if (cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest, info, jobId, kPrintJobTitle,
                                   CUPS_FORMAT_PDF, 0, nullptr, 1) != HTTP_STATUS_CONTINUE ||
             cupsWriteRequestData(CUPS_HTTP_DEFAULT, document.data(), document.size()) !=
                 HTTP_STATUS_CONTINUE ||
             cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest, info) != IPP_STATUS_OK) {
    result.Error = cupsLastErrorString();
    // Once a job exists, a failed document step cancels it rather than leaving it open.
    cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest, jobId);
  } else {
    result.Printed = true;
    result.JobId = jobId;
  }
  cupsFreeDestInfo(info);
  if (!result.Printed) LogLine("Not printed: " + result.Error);
  return result;
}

}  // namespace viv
