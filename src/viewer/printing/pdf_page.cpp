/*
 * Builds a one-page PDF in memory: the picture's pixels become a deflated RGB image object, a
 * content stream places it, and a cross-reference table records each object's byte offset. Objects
 * are numbered by their position in the list, which the references inside them depend on.
 */
#include "viewer/printing/pdf_page.h"

#include <zlib.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace viv {
namespace {

std::string Number(double value) {
  char text[32];
  // Two decimals, e.g. 595.2756 becomes 595.28.
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// The picture's pixels as rows of red, green, blue bytes, deflated.
std::string DeflatedRgb(const TBitmap& picture) {
  std::string rgb;
  rgb.reserve(static_cast<size_t>(picture.Width()) * static_cast<size_t>(picture.Height()) * 3);
  for (int32_t y = 0; y < picture.Height(); ++y)
    for (int32_t x = 0; x < picture.Width(); ++x) {
      uint32_t colour = picture.Pixel(x, y);
      // Bits 16 to 23 give red, 8 to 15 green and 0 to 7 blue; the top byte is dropped.
      rgb += static_cast<char>(colour >> 16);
      rgb += static_cast<char>(colour >> 8);
      rgb += static_cast<char>(colour);
    }
  uLongf size = compressBound(static_cast<uLong>(rgb.size()));
  std::string out(size, '\0');
  // compress2 writes zlib format, which the image's FlateDecode filter reads; a failure throws out
  // of PdfPageWithPicture to its caller.
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(rgb.data()), static_cast<uLong>(rgb.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    throw std::runtime_error("Picture not compressed for printing");
  out.resize(size);
  return out;
}

}  // namespace

std::string PdfPageWithPicture(const TBitmap& picture, double pageWidth, double pageHeight,
                               const TPdfRect& where) {
  std::string pixels = DeflatedRgb(picture);
  // PDF measures from the bottom-left corner; the image fills its unit square.
  std::string content = "q " + Number(where.Width) + " 0 0 " + Number(where.Height) + " " +
                        Number(where.Left) + " " +
                        Number(pageHeight - where.Top - where.Height) + " cm /Im0 Do Q\n";
  // Object n is entry n-1: catalog 1, pages 2, page 3, image 4, content 5.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + Number(pageWidth) + " " +
          Number(pageHeight) +
          "] /Resources << /XObject << /Im0 4 0 R >> >> /Contents 5 0 R >>",
      "<< /Type /XObject /Subtype /Image /Width " + std::to_string(picture.Width()) +
          " /Height " + std::to_string(picture.Height()) +
          " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /Length " +
          std::to_string(pixels.size()) + " >>\nstream\n" + pixels + "\nendstream",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
  };
  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[24];
    // Each xref entry must be exactly 20 bytes: ten-digit offset, generation, type and a two-byte
    // line end.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace viv
