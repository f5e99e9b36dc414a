/*
 * Registers the text library's picture producers and text services, and draws centred text onto
 * generated pictures. InitTextLibrary gives the picture registry two producers keyed by name
 * prefix. One makes a text bitmap store after pointing the global font cache at the host's show
 * identity. The other parses a size and an optional sample out of the name and paints a filled
 * bitmap. DrawCentredLines lays the lines out at scale 1, scales them to fit inside kTextRoom on
 * each side, renders them and composites them pixel by pixel. The placeholder painter and the
 * sized picture both use it, and both log its exceptions instead of passing them on.
 */
#include "text/pictures/text_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "base/log.h"
#include "image/bitmap_store.h"
#include "image/placeholder_picture.h"
#include "model/slide_host.h"
#include "model/text_picture_services.h"
#include "project/value_syntax.h"
#include "text/fonts/live_text.h"
#include "text/layout/text_producer.h"
#include "text/pictures/text_bitmap_store.h"
#include "text/raster/compositing.h"
#include "text/vector/font_cache.h"

namespace viv {
namespace {

// Text on generated pictures keeps this much room to each side, in pixels.
constexpr double kTextRoom = 4;

// The lines drawn centred into the picture, as large as fit, in the colour.
void DrawCentredLines(TBitmap& picture, const std::vector<std::string>& lines, uint32_t colour) {
  auto text = MakeSimpleVectorText({}, lines);
  // Laid out at scale 1, the text's size gives the fit ratio directly: a 200×100 picture leaves
  // 192×92, and a unit layout of 48×23 gives min(192/48, 92/23) = 4.
  TTextLayout unit = LayOutText(*text, 0, 1);
  double room = std::max(1.0, picture.Width() - 2 * kTextRoom);
  double roomHigh = std::max(1.0, picture.Height() - 2 * kTextRoom);
  double scale = std::min(room / std::max(1.0, unit.Width), roomHigh / std::max(1.0, unit.Height));
  // Written as a negation so that a NaN scale also returns, since every comparison with NaN is
  // false.
  if (!(scale > 0)) return;
  TTextProducer producer;
  producer.SetVectorText(text);
  producer.SetAlignment(1);
  TRenderTextOptions options;
  options.Colour = colour;
  // The background is the text colour at zero alpha; CompositeOver returns the destination for a
  // zero source alpha, so such pixels leave the picture unchanged.
  options.Background = colour & 0x00FFFFFF;
  options.Scale = scale;
  TRef<TBitmap> drawn = producer.RenderBitmap(options);
  if (!drawn) return;
  // Centred by integer halving; a rendered bitmap larger than the picture gives negative offsets,
  // and the bounds checks below clip it.
  int32_t left = (picture.Width() - drawn->Width()) / 2;
  int32_t top = (picture.Height() - drawn->Height()) / 2;
  for (int32_t y = 0; y < drawn->Height(); ++y) {
    int32_t ty = top + y;
    if (ty < 0 || ty >= picture.Height()) continue;
    for (int32_t x = 0; x < drawn->Width(); ++x) {
      int32_t tx = left + x;
      if (tx < 0 || tx >= picture.Width()) continue;
      // Each rendered pixel is blended over what the picture already holds, so the placeholder
      // background shows through the antialiased edges.
      picture.SetPixel(tx, ty, CompositeOver(drawn->Pixel(x, y), picture.Pixel(tx, ty)));
    }
  }
}

void PaintPlaceholder(TBitmap& picture, std::string_view first, std::string_view second) {
  // A failure is logged, and the picture keeps whatever was drawn before the throw.
  try {
    DrawCentredLines(picture, {std::string(first), std::string(second)}, kPlaceholderTextColour);
  } catch (const std::exception& e) {
    LogLine(std::string("Placeholder text not drawn: ") + e.what());
  }
}

// A non-empty identity is handed to the global font cache, which clears all its glyph caches only
// when the identity differs from the one it holds.
TRef<TPictureStore> TextPicture(TVivSlideHost& host, std::string_view name) {
  // A show without an identity leaves the glyphs of the last one.
  if (!host.ExeGuid().empty()) GlobalFontCache().SetShowIdentity(host.ExeGuid());
  return TTextBitmapStore::Make(std::string(name), host.Accessor());
}

TRef<TPictureStore> TextWithSize(TVivSlideHost&, std::string_view name) {
  return MakeTextWithSizePicture(name);
}

std::string TextObjectPictureName(const TTextPictureSettings& settings,
                                  const std::vector<std::string>& lines) {
  // An empty font name leaves TTextParams' own default font in place; the style words are parsed
  // into style flags.
  TTextParams params;
  if (!settings.FontName.empty()) params.FontName = settings.FontName;
  params.Style = ParseStyleWords(settings.StyleWords);
  params.Alignment = settings.Alignment;
  params.LineSpacing = settings.LineSpacing;
  params.Scale = settings.Scale;
  params.HeightRatio = settings.HeightRatio;
  params.SubPixelX = settings.SubPixelX;
  params.SubPixelY = settings.SubPixelY;
  return MakeTextPictureName(params, EncodeCaseRuns(lines));
}

}  // namespace

TRef<TPictureStore> MakeTextWithSizePicture(std::string_view name) {
  // The prefix is skipped by length alone; the rest is "W:H" or "W:H:sample".
  // "TextWithSize:640:480" gives width 640 and height 480, and with no second colon the sample
  // becomes "640 x 480".
  std::string_view rest = name.substr(std::min(name.size(), kTextWithSizePrefix.size()));
  size_t first = rest.find(':');
  auto width = ParseInt32(rest.substr(0, first));
  // A width that does not parse, or no colon after it, gives no picture.
  if (!width || first == std::string_view::npos) return nullptr;
  rest.remove_prefix(first + 1);
  size_t second = rest.find(':');
  auto height = ParseInt32(rest.substr(0, second));
  // The height is checked together with the width against the side and pixel limits of text
  // pictures; 0 or 40000 is refused.
  if (!height || !TextPictureSizeAllowed(*width, *height)) return nullptr;
  // Everything after the second colon is the sample, further colons included; "W:H:" gives an
  // empty sample and so no text at all.
  std::string sample = second == std::string_view::npos
                           ? std::to_string(*width) + " x " + std::to_string(*height)
                           : std::string(rest.substr(second + 1));
  auto picture = MakeRef<TBitmap>(*width, *height, TPixelFormat::Argb32);
  picture->Fill(kPlaceholderBackColour);
  if (!sample.empty()) {
    try {
      DrawCentredLines(*picture, {sample}, kPlaceholderTextColour);
    } catch (const std::exception& e) {
      LogLine(std::string("Sample text not drawn: ") + e.what());
    }
  }
  // The store carries the full name, prefix included, as its name.
  return MakeRef<TWrapperBitmapStore>(std::string(name), picture, "generated");
}

void InitTextLibrary() {
  static std::once_flag once;
  // call_once makes repeated and concurrent calls register the producers, painter and services
  // exactly once.
  std::call_once(once, [] {
    RegisterPictureProducer(kTextPicturePrefix, &TextPicture);
    RegisterPictureProducer(kTextWithSizePrefix, &TextWithSize);
    SetPlaceholderPainter(&PaintPlaceholder);
    TTextPictureServices services;
    services.MakeName = &TextObjectPictureName;
    InstallTextPictureServices(services);
  });
}

}  // namespace viv
