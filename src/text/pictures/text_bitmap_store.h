// The picture of a "Text: " name: measured at once, rasterized when level 0
// is first asked for, with the line boxes of the picture kept for hit testing.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "container/file_accessor.h"
#include "image/bitmap_store.h"
#include "model/text_picture_services.h"
#include "text/layout/text_layout.h"
#include "text/names/text_picture_name.h"
#include "text/vector/font_cache.h"

namespace viv {

// The vector text of a "Text: " name: the show's stored entry when there is
// one (its glyph caches loaded into the stored cache as they are referred
// to), else vectorized live into the live cache.
struct TTextSource {
  TRef<TVectorText> Text;
  bool Stored = false;
};
TTextSource LoadTextOfName(std::string_view name, TFileAccessor& accessor,
                           TFontCache& stored = GlobalFontCache(),
                           TFontCache& live = LiveFontCache());

class TTextBitmapStore : public TSysBitmapStore, public TTextPictureInfo {
 public:
  using TReadyCallback = std::function<void()>;
  // Raises nothing: a text that cannot be had is an empty text of 1 × 1.
  static TRef<TTextBitmapStore> Make(std::string name, TFileAccessor& accessor,
                                     TReadyCallback ready = nullptr);

  std::string_view ClassName() const override { return "TTextBitmapStore"; }
  std::string_view LoaderName() const override { return "generated"; }

  const TTextParams& Params() const { return fParams; }
  const TVectorText& Text() const { return *fText; }
  bool Stored() const { return fStored; }
  // The scale the picture is drawn at: the name's, halved while the picture
  // would pass the size limits.
  double Scale() const { return fScale; }
  TMeasuredSize MeasuredSize() const;
  TLayoutBox LayoutBox() const { return LayoutBoxAt(fScale); }
  TLayoutBox LayoutBoxAt(double scale) const;
  double LineHeight() const;
  // The line boxes of the picture, in its pixels; empty until it is drawn.
  std::vector<TLineBox> LineBoxes() const;
  // Whether a point in picture pixels lies in one of the line boxes (the
  // picture is drawn first when it has not been).
  bool HitsLine(double x, double y);

  double PictureScale() const override { return fScale; }
  TRectF TextLayoutBox() const override { return TextLayoutBoxAt(fScale); }
  TRectF TextLayoutBoxAt(double scale) const override;
  float TextLineHeight() const override { return static_cast<float>(LineHeight()); }
  bool HitsTextLine(float x, float y) override { return HitsLine(x, y); }

 protected:
  TRef<TBitmap> DecodeLevel(int level) override;

 private:
  TTextBitmapStore(std::string name, int32_t width, int32_t height, TTextParams params,
                   double scale, TTextSource source, TReadyCallback ready);

  TTextParams fParams;
  double fScale;
  TRef<TVectorText> fText;
  bool fStored;
  TReadyCallback fReady;
  mutable std::mutex fBoxesLock;
  std::vector<TLineBox> fLineBoxes;
};

}  // namespace viv
