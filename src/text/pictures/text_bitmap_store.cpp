/*
 * Builds the bitmap store behind a "Text: " picture name. LoadTextOfName finds its vector text:
 * the show's stored entry under the name's vector-text key, with glyph caches read as the text
 * refers to them, or else a live vectorization of the family, style and lines parsed back from
 * that key. Make measures the text, halving the name's scale until TextPictureSizeAllowed accepts
 * the size, and fixes the store's dimensions. DecodeLevel renders level 0 in white with the name's
 * offsets and decorations, keeps the producer's line boxes under fBoxesLock for LineBoxes and
 * HitsLine, and then calls the ready callback.
 */
#include "text/pictures/text_bitmap_store.h"

#include <cmath>
#include <set>

#include "base/log.h"
#include "model/text_picture_services.h"
#include "text/fonts/live_text.h"
#include "text/layout/text_producer.h"
#include "text/vector/font_cache.h"
#include "text/vector/vector_text_io.h"

namespace viv {
namespace {

// The name the rendered picture carries.
constexpr std::string_view kRenderedName = "txtbitmapstore";
// Enough halvings to bring any finite scale down to the limits.
constexpr int kMaxScaleHalvings = 2100;

// Loads the glyph cache of a font key from the show when the font cache has
// none yet; a missing entry is looked for again by later texts.
void LoadGlyphCacheEntry(std::string_view fontKey, TFileAccessor& accessor, TFontCache& cache) {
  // A font key already in the cache is not read again.
  if (cache.FindGlyphCache(fontKey)) return;
  std::string entry(kGlyphCachePrefix);
  entry += fontKey;
  TRef<TStream> stream;
  try {
    stream = accessor.OpenStream(entry);
    // With no stream nothing is inserted, so a later call looks for the entry again.
    if (!stream) return;
    auto glyphs = MakeRef<TGlyphCache>(std::string(fontKey));
    glyphs->LoadGlyphCache(*stream);
    // The cache gets the entry only after a full load, so a load that throws leaves it absent; the
    // error is logged and not passed on.
    cache.InsertGlyphCache(glyphs);
  } catch (const std::exception& e) {
    LogLine("\"" + entry + "\" not read: " + e.what());
  }
}

}  // namespace

TTextSource LoadTextOfName(std::string_view name, TFileAccessor& accessor, TFontCache& stored,
                           TFontCache& live) {
  std::string key = MakeVectorTextKey(name);
  try {
    if (TRef<TStream> stream = accessor.OpenStream(key)) {
      std::set<std::string, std::less<>> tried;
      // The tried set makes each font key looked up at most once while this text is read, even
      // when its entry is missing.
      auto loader = [&](std::string_view fontKey) {
        if (tried.insert(std::string(fontKey)).second)
          LoadGlyphCacheEntry(fontKey, accessor, stored);
      };
      return {ReadVectorText(*stream, stored, loader), true};
    }
  } catch (const std::exception& e) {
    // A stored text that does not read is made live like a missing one.
    LogLine("\"" + key + "\" not read: " + e.what());
  }
  // Reached when the stored entry is missing or failed to read. The family, style and lines come
  // from parsing the key, with case runs decoded.
  TVectorTextKeyParts parts = ParseVectorTextKey(key);
  TFontParams font;
  font.FontName = parts.Family;
  font.Style = parts.Style;
  return {VectorizeText(font, parts.Lines, live), false};
}

TRef<TTextBitmapStore> TTextBitmapStore::Make(std::string name, TFileAccessor& accessor,
                                              TReadyCallback ready) {
  // The settings come from the decoded name, while the text source is found from the name as it
  // stands.
  TTextParams params = ParseTextPictureName(DecodeCaseRuns(name)).Params;
  TTextSource source = LoadTextOfName(name, accessor);
  // A name may ask for any scale: it is halved until the picture fits the limits.
  double scale = params.Scale;
  TMeasuredSize size = MeasureText(*source.Text, params.LineSpacing, scale);
  // Stops once the size is allowed, once the scale is non-finite or not positive, or after 2100
  // halvings. For example, a scale of 8 whose picture first fits at 2 is halved twice.
  for (int i = 0; i < kMaxScaleHalvings && std::isfinite(scale) && scale > 0 &&
                  !TextPictureSizeAllowed(std::ceil(size.Width), std::ceil(size.Height));
       ++i) {
    scale /= 2;
    size = MeasureText(*source.Text, params.LineSpacing, scale);
  }
  if (!TextPictureSizeAllowed(std::ceil(size.Width), std::ceil(size.Height))) {
    LogLine("Text picture \"" + name + "\" has no usable scale");
    scale = 0;
    // Measured again at scale 0 so the store's size matches what DecodeLevel will draw at that
    // scale.
    size = MeasureText(*source.Text, params.LineSpacing, scale);
  }
  auto width = static_cast<int32_t>(std::ceil(size.Width));
  auto height = static_cast<int32_t>(std::ceil(size.Height));
  return TRef<TTextBitmapStore>::Adopt(new TTextBitmapStore(
      std::move(name), width, height, params, scale, std::move(source), std::move(ready)));
}

TTextBitmapStore::TTextBitmapStore(std::string name, int32_t width, int32_t height,
                                   TTextParams params, double scale, TTextSource source,
                                   TReadyCallback ready)
    : TSysBitmapStore(std::move(name), width, height, TPixelFormat::Argb32),
      fParams(std::move(params)),
      fScale(scale),
      fText(std::move(source.Text)),
      fStored(source.Stored),
      fReady(std::move(ready)) {}

TMeasuredSize TTextBitmapStore::MeasuredSize() const {
  return MeasureText(*fText, fParams.LineSpacing, fScale);
}

TLayoutBox TTextBitmapStore::LayoutBoxAt(double scale) const {
  return GetLayoutBox(*fText, fParams.LineSpacing, scale);
}

TRectF TTextBitmapStore::TextLayoutBoxAt(double scale) const {
  TLayoutBox box = LayoutBoxAt(scale);
  return {static_cast<float>(box.Left), static_cast<float>(box.Top),
          static_cast<float>(box.Left + box.Width), static_cast<float>(box.Top + box.Height)};
}

double TTextBitmapStore::LineHeight() const { return GetLineHeight(*fText, fScale); }

std::vector<TLineBox> TTextBitmapStore::LineBoxes() const {
  std::lock_guard guard(fBoxesLock);
  return fLineBoxes;
}

bool TTextBitmapStore::HitsLine(double x, double y) {
  // Asking for level 0 first makes sure the picture, and with it the line boxes, exist. Each box
  // includes its left and top edges and excludes its right and bottom edges.
  GetMipLevel(0);
  std::lock_guard guard(fBoxesLock);
  for (const TLineBox& box : fLineBoxes)
    if (x >= static_cast<double>(box.Left) && x < static_cast<double>(box.Right) &&
        y >= static_cast<double>(box.Top) && y < static_cast<double>(box.Bottom))
      return true;
  return false;
}

TRef<TBitmap> TTextBitmapStore::DecodeLevel(int level) {
  // Only level 0 is rendered; every other level gives null.
  if (level != 0) return nullptr;
  TTextProducer producer;
  producer.SetVectorText(fText);
  producer.SetAlignment(fParams.Alignment);
  producer.SetLineSpacing(fParams.LineSpacing);
  TRenderTextOptions options;
  options.Colour = 0xFFFFFFFF;
  // The background equals the clear colour, so there is no background pass and the text is white
  // on transparent.
  options.Background = options.Colour & 0x00FFFFFF;
  options.Name = std::string(kRenderedName);
  options.SubPixelX = fParams.SubPixelX;
  options.SubPixelY = fParams.SubPixelY;
  options.Underline = (fParams.Style & kStyleUnderline) != 0;
  options.StrikeOut = (fParams.Style & kStyleStrikeOut) != 0;
  options.Scale = fScale;
  TRef<TBitmap> picture = producer.RenderBitmap(options);
  if (!picture) {
    // A declined text shows nothing, and is not tried again at every frame.
    picture = MakeRef<TBitmap>(Width(), Height(), TPixelFormat::Argb32);
    picture->Fill(options.Background);
  }
  {
    std::lock_guard guard(fBoxesLock);
    // The boxes are taken from the producer whether or not the render succeeded.
    fLineBoxes = producer.LineBoxes();
  }
  // Called after the boxes are stored, so a callback that reads them sees this rendering.
  if (fReady) fReady();
  return picture;
}

}  // namespace viv
