// The slide objects drawn with the drawer's primitives: pictures with their
// borders, boxes, viewports, and slides with their backgrounds.
#include <algorithm>
#include <cmath>

#include "image/bitmap_store.h"
#include "model/objects/viv_box.h"
#include "model/objects/viv_image.h"
#include "model/objects/viv_mask_layer.h"
#include "model/objects/viv_slide.h"
#include "model/objects/viv_viewport.h"
#include "render/drawer/box_fill.h"
#include "render/drawer/device_drawer.h"

namespace viv {
namespace {

// Maps a box's fill mode to the fill codes the box fill takes. Solid, and any value outside the
// listed cases, falls through to kFillSolid.
int FillCodeOf(TFillMode mode) {
  switch (mode) {
    case TFillMode::HGradient: return kFillHorizontal;
    case TFillMode::VGradient: return kFillVertical;
    case TFillMode::TLBRGradient: return kFillTopLeftToBottomRight;
    case TFillMode::TRBLGradient: return kFillTopRightToBottomLeft;
    case TFillMode::Solid: break;
  }
  return kFillSolid;
}

// A mask layer's children drawn as one item: the layers themselves draw
// nothing, their children go into the mask's render targets.
class TLayerChildren : public TDrawItem {
 public:
  // Holds only a reference. The layer must outlive the item; DrawViewPort keeps the item on its
  // stack for the length of one DrawMask call.
  explicit TLayerChildren(TVivObject& layer) : fLayer(layer) {}
  bool IsChanged() const override { return fLayer.IsChanged(); }
  void Draw(TObjectDrawer& drawer) override {
    // The layer is marked drawn first. Then each child goes through drawer.DrawItem, as any other
    // item would.
    fLayer.CommitState(false);
    for (size_t i = 0; i < fLayer.ChildCount(); ++i) drawer.DrawItem(fLayer.Child(i));
  }

 private:
  TVivObject& fLayer;
};

// Opacity (percent) from which a picture's quad is drawn with alpha 255.
constexpr float kOpaqueOpacity = 100;

}  // namespace

// Answers whether the object, drawn as DrawImage draws it, would leave no pixel of the target
// showing. Only plain shown images qualify: full opacity, no blur, and a bitmap store whose format
// is not Argb32. Any other store, or a frame that is not valid, gives false. The corners are the
// ones DrawImage builds: the origin moved inside the border, and the axes scaled by the source
// rectangle's size.
bool TDeviceDrawer::HidesTarget(TVivObject& object) const {
  auto* image = dynamic_cast<TVivImage*>(&object);
  if (!image || image->Kind() != TObjectKind::Image || !image->IsShown() || image->GetBlur() != 0 ||
      image->GetDrawOpacity() < kOpaqueOpacity)
    return false;
  const TPlacementFrame& frame = image->Frame();
  // Without alpha every texel is opaque, so is the quad at full opacity.
  auto* picture = dynamic_cast<TBitmapStore*>(image->ShownPicture().Store());
  if (!frame.Valid || !picture || picture->PixelFormat() == TPixelFormat::Argb32) return false;
  const TRectF& source = image->SourceRect();
  float thickness = image->BorderThickness();
  TPointF rect = image->RectOrigin();
  TVec3 origin = ToPixels(frame.Point(rect.X + thickness, rect.Y + thickness));
  TVec3 ax = ToPixelVector(frame.AxisX) * source.Width(),
        ay = ToPixelVector(frame.AxisY) * source.Height();
  const TVec3 corners[4] = {origin, origin + ax, origin + ax + ay, origin + ay};
  return QuadHidesTarget(corners);
}

// Used by the root to decide whether a clear can be left out. While InEffect() holds, a slide may
// be drawn without its background or its first children, so no claim is made then. A blurred slide
// is rejected too.
bool TDeviceDrawer::SlideCoversTarget(TDrawItem& item) {
  // As DrawSlide decides to leave the background out; a blurred slide is
  // drawn off screen and laid back with soft edges.
  auto* slide = dynamic_cast<TVivSlide*>(&item);
  return slide && !InEffect() && slide->GetBlur() == 0 && slide->ChildCount() > 0 &&
         slide->TemplateObjects.empty() && slide->BackgroundSlideObjects.empty() &&
         HidesTarget(slide->Child(0));
}

// Narrows SlideCoversTarget to a slide whose single child is a plain picture. That means no draw
// callback, no children of its own, no visible shadow or border, a white draw colour (its alpha
// bits are ignored) and no colour grade. Such a picture looks the same when its texture tiles are
// sampled directly, and PictureTiles relies on that.
TVivImage* TDeviceDrawer::SoleCoveringPicture(TDrawItem& item) {
  auto* slide = dynamic_cast<TVivSlide*>(&item);
  if (!slide || slide->ChildCount() != 1 || slide->DrawCallback || !SlideCoversTarget(*slide))
    return nullptr;
  auto* image = dynamic_cast<TVivImage*>(&slide->Child(0));
  if (!image || image->ChildCount() != 0) return nullptr;
  bool shadow = image->ShadowPicture() && image->Shadow().Enabled;
  bool bordered = image->BorderParams().Border && image->BorderThickness() > 0;
  if (shadow || bordered || (image->DrawColour() & 0xFFFFFF) != 0xFFFFFF ||
      image->ColourGrade().Kind != kLutKindNone)
    return nullptr;
  return image;
}

// Draws in the order shadow, border, picture, so each later layer lies over the earlier ones.
// Nothing is drawn without a store or with a frame that is not valid. Animated images are never
// antialiased and never bordered, though their shadow is still drawn.
void TDeviceDrawer::DrawImage(TVivImage& image) {
  TPictureStore* picture = image.ShownPicture().Store();
  if (!picture) return;
  const TPlacementFrame& frame = image.Frame();
  if (!frame.Valid) return;
  bool animated = image.Kind() == TObjectKind::AniImage;
  TImageDrawParams params;
  params.Antialiased = image.Antialiased() && !animated;
  params.Opacity = image.GetDrawOpacity();
  params.Filtering = static_cast<TDrawFiltering>(image.Filtering());
  params.Source = image.SourceRect();
  params.Premultiplied = true;
  params.TextColour = image.DrawColour();
  params.MipLevel = image.ReductionLevel(DisplayScale());
  params.LodBias = image.MipLodBias();
  params.Animated = animated;
  if (animated) {
    params.Columns = std::max(1, image.Animation().Columns);
    params.Rows = std::max(1, image.Animation().Rows);
  }
  TObjectGrade grade = image.ColourGrade();
  if (grade.Kind != kLutKindNone) {
    params.Grading = grade.Kind == kLutKindGrid ? TColourGrading::Grid : TColourGrading::Curves;
    // A grade kind other than none requires both Lower and Upper to be set, since both are
    // dereferenced here.
    params.Lower = LookupTexture(*grade.Lower, grade.Kind);
    params.Upper = LookupTexture(*grade.Upper, grade.Kind);
    params.ColourFraction = grade.Fraction;
  }
  const TBorderParams& border = image.BorderParams();
  float thickness = image.BorderThickness();
  bool bordered = border.Border && !animated && thickness > 0;
  if (bordered) params.BorderColour = border.ManagedBorderColour;
  TPointF rect = image.RectOrigin();
  // The picture is drawn at the source rectangle's size. The border lies outside it, which is why
  // the picture's origin moves in by thickness on both axes.
  TSizeF shown{params.Source.Width(), params.Source.Height()};
  if (TPictureStore* shadow = image.ShadowPicture(); shadow && image.Shadow().Enabled)
    DrawShadow(image, *shadow, params.Opacity, params.Source,
               {rect.X + thickness, rect.Y + thickness}, shown);
  if (bordered)
    DrawBorder(frame, rect, params.Antialiased, border.ManagedBorderColour, params.Opacity, shown,
               image.Size());
  DrawImage(*picture, frame.Point(rect.X + thickness, rect.Y + thickness), params, frame.AxisY,
            frame.AxisX, shown);
}

// Queues the textures each image of the slide will need, ahead of drawing. The negated test also
// returns when the scale is NaN.
void TDeviceDrawer::PrepareResources(TVivSlide& slide) {
  // Before the first frame the view has no scale: the levels are not known.
  if (!(DisplayScale() > 0)) return;
  slide.ForEachObject([&](TVivObject& object) {
    auto* image = dynamic_cast<TVivImage*>(&object);
    if (!image || !image->Frame().Valid) return;
    bool animated = image->Kind() == TObjectKind::AniImage;
    // The settings of the texture key, as DrawImage makes them.
    TImageDrawParams params;
    // The fields copied here are the ones DrawImage uses to pick a texture set: antialiasing,
    // premultiplying, level and animation grid. Keep the two places in step.
    params.Antialiased = image->Antialiased() && !animated;
    params.Premultiplied = true;
    params.MipLevel = image->ExpectedReductionLevel(DisplayScale());
    params.Animated = animated;
    if (animated) {
      params.Columns = std::max(1, image->Animation().Columns);
      params.Rows = std::max(1, image->Animation().Rows);
    }
    if (TPictureStore* picture = image->ShownPicture().Store()) PrepareImage(*picture, params);
    if (TPictureStore* shadow = image->ShadowPicture(); shadow && image->Shadow().Enabled) {
      TImageDrawParams shadowParams;
      // A shadow is prepared only when it is enabled, with premultiplying set as DrawShadow sets
      // it.
      shadowParams.Premultiplied = true;
      PrepareImage(*shadow, shadowParams);
    }
  });
}

// Collects every picture and shadow store of the slide's images, for ReleaseResources. Unlike
// PrepareResources, it ignores frame validity and whether the shadow is enabled. A store shared by
// two images appears twice.
std::vector<TPictureStore*> TDeviceDrawer::PreparedPictures(TVivSlide& slide) {
  std::vector<TPictureStore*> pictures;
  slide.ForEachObject([&](TVivObject& object) {
    auto* image = dynamic_cast<TVivImage*>(&object);
    if (!image) return;
    if (TPictureStore* picture = image->ShownPicture().Store()) pictures.push_back(picture);
    if (TPictureStore* shadow = image->ShadowPicture()) pictures.push_back(shadow);
  });
  return pictures;
}

// Releases the slide's pictures, except those listed in kept. Each picture is searched for in kept
// linearly.
void TDeviceDrawer::ReleaseResources(TVivSlide& slide, const std::vector<TPictureStore*>& kept) {
  for (TPictureStore* picture : PreparedPictures(slide))
    if (std::find(kept.begin(), kept.end(), picture) == kept.end()) ReleaseImage(*picture);
}

// Returns the wrapper's cached lookup texture unless it is missing, of another class, marked
// Changed, or built for another kind. Otherwise it builds a new one and stores it back in the
// wrapper, clearing Changed. Grid lookups start from the wrapper's grid base; curve lookups start
// from an empty base. Both apply the wrapper's filter chain.
TRef<TColorLookupTexture> TDeviceDrawer::LookupTexture(TColorGradeWrapper& wrapper, int kind) {
  auto* made = dynamic_cast<TColorLookupTexture*>(wrapper.Texture.Get());
  if (made && !wrapper.Changed && wrapper.TextureKind == kind)
    return TRef<TColorLookupTexture>(made);
  TRef<TColorLookupTexture> texture =
      kind == kLutKindGrid
          ? MakeLookupTexture(TColorLookupTexture::TKind::Grid, wrapper.GridBase(), wrapper.Chain())
          : MakeLookupTexture(TColorLookupTexture::TKind::Curve, {}, wrapper.Chain());
  wrapper.Texture = texture;
  wrapper.TextureKind = kind;
  wrapper.Changed = false;
  return texture;
}

// Draws the object's pre-made shadow picture. The opacities multiply: an object at 80 with a
// shadow at 50 gives 40, and a product of zero or less draws nothing. Only the shadow colour's low
// 24 bits go to TextColour.
void TDeviceDrawer::DrawShadow(const TVivObject& object, TPictureStore& shadow, float opacity,
                               const TRectF& source, TPointF at, TSizeF shown) {
  const TShadowParams& settings = object.Shadow();
  TImageDrawParams params;
  params.Opacity = opacity * settings.Opacity / 100;
  if (params.Opacity <= 0) return;
  params.Filtering = TDrawFiltering::Bilinear;
  params.Premultiplied = true;
  params.TextColour = settings.ManagedColour & 0xFFFFFF;
  // The shadow picture is the whole picture padded on every side: the shown
  // part and its padding, around where the picture goes.
  auto pad = static_cast<float>(object.ShadowPadding());
  // The source grows by twice the padding, to the right and down only. With pad 10, a source from
  // 0,0 to 200,100 becomes 0,0 to 220,120.
  params.Source = {source.Left, source.Top, source.Right + 2 * pad, source.Bottom + 2 * pad};
  const TPlacementFrame& frame = object.Frame();
  // The origin moves up and left by the padding, then by the shadow's own shift, which is added in
  // frame space.
  TVec3 origin = frame.Point(at.X - pad, at.Y - pad) + object.ShadowShift();
  DrawImage(shadow, origin, params, frame.AxisY, frame.AxisX,
            {shown.Width + 2 * pad, shown.Height + 2 * pad});
}

// Splitters and invisible boxes draw nothing. A box's shadow is drawn from the whole box, at the
// box's own opacity, before the fill.
void TDeviceDrawer::DrawBox(TVivBox& box) {
  if (box.IsSplitter() || box.IsInvisible()) return;
  const TPlacementFrame& frame = box.Frame();
  if (!frame.Valid) return;
  TBoxFill fill{FillCodeOf(box.FillMode()), box.ManagedColour1(), box.ManagedColour2(),
                box.GetOpacity(), static_cast<uint8_t>(box.Antialiased() ? kAllEdges : 0)};
  TPointF rect = box.RectOrigin();
  TSizeF size = box.Size();
  if (TPictureStore* shadow = box.ShadowPicture(); shadow && box.Shadow().Enabled)
    DrawShadow(box, *shadow, box.GetOpacity(), {0, 0, size.Width, size.Height}, rect, size);
  DrawBox(frame.Point(rect.X, rect.Y), size, fill, frame.AxisY, frame.AxisX);
}

// Needs both a stencil layer and a content layer. The content is either the content layer's own
// children or, when the layer asks for it, the drawer's current transition picture. The viewport
// is marked drawn only after the mask.
void TDeviceDrawer::DrawViewPort(TVivViewPort& viewport) {
  TVivMaskStencil* stencil = viewport.Stencil();
  TVivMaskContent* content = viewport.Content();
  if (!stencil || !content) return;
  TLayerChildren stencilItem(*stencil), contentItem(*content);
  bool ownContent = !content->UsesTransitionPicture();
  DrawMask(stencilItem, ownContent ? &contentItem : nullptr, viewport.GetOpacity(),
           ownContent ? nullptr : TransitionPicture());
  viewport.CommitState(false);
}

void TDeviceDrawer::DrawSlide(TVivSlide& slide) {
  const TPlacementFrame& frame = slide.Frame();
  TSizeF size = slide.Size();
  TPointF origin = slide.RectOrigin();
  // The background reaches 2 units past the slide on every side.
  TRectF area{origin.X - 2, origin.Y - 2, origin.X + size.Width + 2, origin.Y + size.Height + 2};
  // An opaque picture over the whole target first: nothing of the background
  // would show, so it is not drawn (a full-target pass saved).
  bool hidden = slide.ChildCount() > 0 && slide.TemplateObjects.empty() &&
                slide.BackgroundSlideObjects.empty() && HidesTarget(slide.Child(0));
  // The background is left out for effect slides, for frames that are not valid, for slides that
  // draw none, and when the first child hides the target.
  if (!slide.EffectFlag && frame.Valid && slide.DrawsBackground() && !hidden) {
    float mix = std::clamp(slide.BackgroundMix, 0.0f, 1.0f);
    // A mix of 0.25 gives a = lround(191.25) = 191 and through = 64. The second background is then
    // laid at alpha 64 over the first, which is drawn opaque.
    auto a = static_cast<uint8_t>(std::lround((1 - mix) * 255));
    auto through = static_cast<uint8_t>(255 - a);
    DrawBackground(slide, area, 255);
    for (auto& object : slide.TemplateObjects) DrawItem(*object);
    // The second background, with the objects it borrows, shows through by the mix.
    if (through > 0) {
      if (slide.BackgroundSlideObjects.empty()) {
        DrawBackgroundDescription(slide, slide.MixBackground, area, through);
      } else {
        // With borrowed objects, the second background and its objects are drawn off screen
        // together and laid back at alpha through as one picture. The objects then fade with the
        // background, not each on its own.
        DrawOffscreen(
            [&] {
              DrawBackgroundDescription(slide, slide.MixBackground, area, 255);
              for (auto& object : slide.BackgroundSlideObjects) DrawItem(*object);
            },
            through);
      }
    }
  }
  // The callback runs after the backgrounds and template objects and before the children.
  if (slide.DrawCallback) slide.DrawCallback(*this);
  slide.CommitState(false);
  // During a slide effect, a slide marked EffectFlag skips its children up to and including the
  // first Splitter; with no splitter, none are drawn. Outside an effect every child is drawn.
  bool splitterRule = InEffect() && slide.EffectFlag;
  bool past = !splitterRule;
  for (size_t i = 0; i < slide.ChildCount(); ++i) {
    TVivObject& child = slide.Child(i);
    if (!past) {
      if (child.Kind() == TObjectKind::Splitter) past = true;
      continue;
    }
    DrawItem(child);
  }
}

void TDeviceDrawer::DrawBackground(const TVivSlide& slide, const TRectF& rect, uint8_t alpha) {
  DrawBackgroundDescription(slide, slide.Background(), rect, alpha);
}

void TDeviceDrawer::DrawBackgroundDescription(const TVivSlide& slide,
                                              const TSlideBackground& background,
                                              const TRectF& rect, uint8_t alpha) {
  const TPlacementFrame& frame = slide.Frame();
  if (alpha == 0 || !frame.Valid || rect.IsEmpty()) return;
  // Alpha 255 gives opacity 100 and 128 gives about 50.2. Styles other than Picture become a box
  // fill, and every style except the two gradients is drawn solid.
  float opacity = static_cast<float>(alpha) / 2.55f;
  using TStyle = TSlideBackground::TStyle;
  if (background.Style != TStyle::Picture) {
    int code = background.Style == TStyle::HGradient   ? kFillHorizontal
               : background.Style == TStyle::VGradient ? kFillVertical
                                                       : kFillSolid;
    TBoxFill fill{code, background.ManagedColour1, background.ManagedColour2, opacity, 0};
    DrawBox(frame.Point(rect.Left, rect.Top), {rect.Width(), rect.Height()}, fill, frame.AxisY,
            frame.AxisX);
    return;
  }
  TSizeF slideSize = slide.Size();
  TPictureStore* source = BackgroundSource(slide, background.Picture);
  if (!source || source->Width() <= 0 || source->Height() <= 0 || slideSize.Width <= 0 ||
      slideSize.Height <= 0)
    return;
  float pw = static_cast<float>(source->Width()), ph = static_cast<float>(source->Height());
  // TileSize is a percentage clamped to 1..10000, so one tile spans between a hundredth and a
  // hundred times the chosen side of the slide.
  float percent = std::clamp(static_cast<float>(background.TileSize), 1.0f, 10000.0f) / 100;
  // A slide relatively wider than the picture sizes the tiles by its height,
  // so one tile spans the same share of the slide's shorter relative side.
  TSizeF tile;
  // Example: a 1600 by 900 slide (ratio 1.78) with an 800 by 800 picture (ratio 1.0) and TileSize
  // 50 takes this branch, giving tile height 450 and width 450.
  if (slideSize.Width / slideSize.Height > pw / ph) {
    tile.Height = percent * slideSize.Height;
    tile.Width = tile.Height * pw / ph;
  } else {
    tile.Width = percent * slideSize.Width;
    tile.Height = tile.Width * ph / pw;
  }
  TPictureStore* picture = BackgroundPicture(slide, background.Picture, *source, tile);
  if (!picture) return;
  TImageDrawParams params;
  params.Opacity = opacity;
  params.Filtering = TDrawFiltering::Bilinear;
  params.Premultiplied = true;
  // Tiles from the slide centre outwards, one centred on it.
  TPointF origin = slide.RectOrigin();
  float cx = origin.X + slideSize.Width / 2, cy = origin.Y + slideSize.Height / 2;
  float left0 = cx - tile.Width / 2, top0 = cy - tile.Height / 2;
  // Moves start by whole tiles, forward or back, to the last tile position at or before edge. With
  // left0 575, edge −2 and width 450, ceil(577 / 450) = 2, so startX = −325.
  auto first = [](float start, float edge, float step) {
    return start - std::ceil((start - edge) / step) * step;
  };
  float startX = first(left0, rect.Left, tile.Width), startY = first(top0, rect.Top, tile.Height);
  // A show asking for tiny tiles on a huge slide is held to a sane count.
  constexpr int kMaxTilesAcross = 512;
  int across = 0;
  // Each loop stops after 512 tiles, so one background is at most 512 × 512 draws.
  for (float y = startY; y < rect.Bottom && across < kMaxTilesAcross; y += tile.Height, ++across) {
    int down = 0;
    for (float x = startX; x < rect.Right && down < kMaxTilesAcross; x += tile.Width, ++down)
      DrawImage(*picture, frame.Point(x, y), params, frame.AxisY, frame.AxisX, tile);
  }
}

// Opens background pictures through the slide's host and caches up to kCachedBackgrounds of them
// by name, dropping the oldest first. Whatever OpenPicture yields is cached, so a name that opened
// to no store keeps returning none while it stays cached. A slide with no host, or an empty name,
// gets none.
TPictureStore* TDeviceDrawer::BackgroundSource(const TVivSlide& slide, const std::string& name) {
  TVivSlideHost* host = slide.GetHost();
  if (!host || name.empty()) return nullptr;
  for (auto& [key, picture] : fBackgroundSources)
    if (key == name) return picture.Get();
  THostPicture opened = host->OpenPicture(name);
  TRef<TPictureStore> store(opened.Store());
  fBackgroundSources.emplace_back(name, store);
  if (fBackgroundSources.size() > kCachedBackgrounds)
    fBackgroundSources.erase(fBackgroundSources.begin());
  return store.Get();
}

// Returns a reduced copy of a bitmap source suited to the tile size; stores of other kinds are
// returned as they are. The key holds the reduced size and the name, so each level of a picture is
// cached separately. Adding past kCachedBackgrounds releases the oldest entry's device image and
// drops it. A level that cannot be made gives none.
TPictureStore* TDeviceDrawer::BackgroundPicture(const TVivSlide&, const std::string& name,
                                                TPictureStore& source, TSizeF tile) {
  auto* store = dynamic_cast<TBitmapStore*>(&source);
  if (!store) return &source;
  // Halved while both sides stay at least twice the tile.
  int level = 0;
  int32_t w = store->Width(), h = store->Height();
  // Stops at kMaxMipLevel, or before the first level at which either side would fall under twice
  // the tile, in the tile's units.
  while (level < kMaxMipLevel && static_cast<float>(MipLevelSide(w, level + 1)) >= 2 * tile.Width &&
         static_cast<float>(MipLevelSide(h, level + 1)) >= 2 * tile.Height)
    ++level;
  std::string key = "SlideBg: " + std::to_string(MipLevelSide(w, level)) + "x" +
                    std::to_string(MipLevelSide(h, level)) + ":" + name;
  for (auto& [cached, picture] : fBackgrounds)
    if (cached == key) return picture.Get();
  TRef<TBitmap> reduced = store->GetMipLevel(level, TPixelFormat::Argb32);
  if (!reduced) return nullptr;
  TRef<TPictureStore> picture = MakeRef<TWrapperBitmapStore>(key, reduced, "generated");
  fBackgrounds.emplace_back(key, picture);
  if (fBackgrounds.size() > kCachedBackgrounds) {
    ReleaseImage(*fBackgrounds.front().second);
    fBackgrounds.erase(fBackgrounds.begin());
  }
  return picture.Get();
}

}  // namespace viv
