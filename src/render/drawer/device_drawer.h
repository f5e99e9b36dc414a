// The scene drawer: turns draw items into pixels. TDeviceDrawer holds what
// every drawer shares (the frame lock and nesting, the logical view, the
// offset and the clip) and draws the slide objects through its primitives;
// T3DDrawer implements the primitives on the device layer.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/ref_object.h"
#include "container/picture_store.h"
#include "image/bitmap.h"
#include "model/color_grade_wrapper.h"
#include "model/geometry.h"
#include "model/objects/viv_object.h"
#include "model/objects/viv_slide.h"
#include "render/device/device.h"
#include "render/device/draw_target.h"
#include "render/device/edge_quads.h"
#include "render/textures/colour_lookup_texture.h"

namespace viv {

class T3DYUV;
class TTransitionFilter;
class TBitmapStore;

// The one lock held for every whole frame, across all drawers of the program.
std::recursive_mutex& DrawingLock();

enum class TDrawFiltering : uint8_t { Nearest = 0, Bilinear = 1, Default = 2 };

// Colour grading of a picture: none, a 3D lookup, or 1D curves.
enum class TColourGrading : uint8_t { None = 0, Grid = 1, Curves = 2 };

// What an image object hands to DrawImage.
struct TImageDrawParams {
  bool Antialiased = false;  // edges ramped (never for animated pictures)
  float Opacity = 0;         // percent
  TDrawFiltering Filtering = TDrawFiltering::Default;
  TRectF Source;  // picture pixels; empty: the whole picture
  bool Premultiplied = false;
  uint32_t TextColour = 0xFFFFFF;  // 0xRRGGBB: the vertex colour (text pictures: their colour)
  int32_t MipLevel = 0;     // the picture is used at 1 / 2^level of its size
  float LodBias = 0;
  bool Animated = false;
  int32_t Columns = 1, Rows = 1;  // of an animated sheet
  uint32_t BorderColour = 0;      // 0xAARRGGBB; 0 without a border
  float ColourFraction = 0;       // between the lower and upper lookups
  TRef<TColorLookupTexture> Lower, Upper;
  TColourGrading Grading = TColourGrading::None;
};

// A filled quad: fill code (0 to 8), two colours (0xAARRGGBB), opacity in
// percent and the antialiased edges.
struct TBoxFill {
  int FillCode = 8;
  uint32_t Colour1 = 0xFF000000, Colour2 = 0xFF000000;
  float Opacity = 100;
  uint8_t Edges = 0;
};

// How a video frame is drawn: its shader follows the flags; the colour
// grading is that of the object, or none.
struct TVideoDrawParams {
  float Opacity = 100;  // percent
  TRectF TexRect{0, 0, 1, 1};  // the part of the frame shown, as fractions of it
  bool Deinterlace = false;
  int32_t FieldOffset = 0;  // 0 or 1: which field is kept
  bool ChromaKey = false;
  float KeyThreshold = 0, KeySoftness = 0;
  float KeyU = 0, KeyV = 0;  // 0 to 1
  float ColourFraction = 0;
  // 3D lookups, for planes and RGBA frames alike; none: as decoded.
  TRef<TColorLookupTexture> Lower, Upper;
  // Planes whose lookups are the plain YUV table alone (no colour profile,
  // no filters): the drawer may compute the table's arithmetic instead of
  // reading it (it does for frames shown whole).
  bool PlainYuv = false;
};

// The logical view: which part of the presentation (in its units) shows in
// the target rectangle, and the pixels per unit along x, y and depth.
struct TLogicalView {
  TRectF Rect;
  TSizeF Size;
  TVec3 Scale{1, 1, 1};
};

class TDeviceDrawer : public TRefObject, public TObjectDrawer {
 public:
  // --- frames
  virtual bool BeginDraw() = 0;
  virtual bool EndDraw() = 0;
  virtual bool IsReady() = 0;
  void SetClip(const TPixelRect& clip) { fClip = clip; }
  const TPixelRect& Clip() const { return fClip; }
  virtual bool InEffect() const = 0;
  virtual void BindTarget(TRef<TDrawTarget> target) = 0;
  virtual void Close() = 0;
  virtual void PrepareImage(TPictureStore& picture, const TImageDrawParams& params) = 0;
  virtual void ReleaseImage(TPictureStore& picture) = 0;
  virtual void SetFixedViewSize(int32_t width, int32_t height) = 0;
  virtual bool PrimeDevice() = 0;
  // Clears the target (flag: the stencil too).
  virtual bool Clear(uint32_t colour, bool stencil) = 0;
  virtual bool Fill(uint32_t colour, const TPixelRect& rect) = 0;
  // The displacement (target pixels) of everything drawn; true when not (0, 0).
  bool SetOffset(TPointF offset) {
    fOffset = offset;
    return offset.X != 0 || offset.Y != 0;
  }
  TPointF Offset() const { return fOffset; }

  // Outermost: takes the drawing lock, begins the frame, draws the item when
  // the screen is ready, ends the frame; the item hears FrameDone even when
  // drawing raised. Nested: draws the item when the screen is ready.
  bool DrawItem(TDrawItem& item) override;
  // Two slides mixed by a transition filter.
  virtual bool DrawTransition(TDrawItem* a, TDrawItem* b, TTransitionFilter* filter) = 0;

  // --- primitives (positions in logical units)
  // The picture on the quad origin + x axisX + y axisY, 0 <= x <= size.Width,
  // 0 <= y <= size.Height.
  virtual bool DrawImage(TPictureStore& picture, const TVec3& origin,
                         const TImageDrawParams& params, const TVec3& axisY, const TVec3& axisX,
                         TSizeF size) = 0;
  virtual bool DrawBox(const TVec3& origin, TSizeF size, const TBoxFill& fill,
                       const TVec3& axisY, const TVec3& axisX) = 0;
  // Four boxes of the colour between the outer rectangle (at outerOrigin)
  // and the inner one, centred in it.
  bool DrawBorder(const TPlacementFrame& frame, TPointF outerOrigin, bool antialias,
                  uint32_t colour, float opacity, TSizeF innerSize, TSizeF outerSize);
  virtual TRef<T3DYUV> CreateVideoFrame(int32_t width, int32_t height, int kind) = 0;
  virtual bool DrawVideoFrame(T3DYUV& frame, const TVec3& origin, const TVideoDrawParams& params,
                              const TVec3& axisY, const TVec3& axisX, TSizeF size) = 0;
  virtual bool DrawSegment(const TVec3& from, const TVec3& to, uint32_t colour) = 0;
  // The stencil drawn off screen, the content (or the content picture when
  // the content item is none) likewise, composed onto the frame.
  virtual bool DrawMask(TDrawItem& stencil, TDrawItem* content, float opacity,
                        TPictureStore* contentPicture) = 0;
  virtual bool BeginSharpen() = 0;
  virtual bool EndSharpen(float amount) = 0;
  // The frame as drawn so far, into a 32-bit bitmap of the target size.
  virtual bool CaptureFrame(TBitmap& sink) = 0;
  TRef<TBitmap> CaptureBitmap();
  // With clear, the whole target is cleared first.
  virtual void SetLogicalView(const TRectF& rect, TSizeF size, bool clear, const TVec3& scale);
  const TLogicalView& LogicalView() const { return fView; }
  // The target rectangle the logical view maps to.
  const TPixelRect& TargetRect() const { return fTargetRect; }

  // --- the slide objects, drawn with the primitives
  void DrawImage(TVivImage& image) override;
  void DrawBox(TVivBox& box) override;
  void DrawViewPort(TVivViewPort& viewport) override;
  void DrawSlide(TVivSlide& slide) override;
  // Makes the texture sets of the slide's images and shadows as their first
  // drawing will ask for them (PrepareImage), so that it fills nothing.
  void PrepareResources(TVivSlide& slide);
  // The pictures whose textures PrepareResources makes: images' and their shadows'.
  static std::vector<TPictureStore*> PreparedPictures(TVivSlide& slide);
  // Lets go of the texture sets of the slide's pictures but those kept
  // (pictures other slides show too).
  void ReleaseResources(TVivSlide& slide, const std::vector<TPictureStore*>& kept);
  // A lookup texture of this device, remade from its table and chain after a lost device.
  virtual TRef<TColorLookupTexture> MakeLookupTexture(TColorLookupTexture::TKind kind,
                                                      std::vector<uint32_t> base,
                                                      TFilterChain chain) = 0;
  // The keyframe's lookup texture of a kind, made again when its wrapper changed.
  TRef<TColorLookupTexture> LookupTexture(TColorGradeWrapper& wrapper, int kind);
  // An object's drop shadow, under what it draws: the source rectangle of
  // its picture at `at` (rectangle coordinates) and this size, at an opacity.
  void DrawShadow(const TVivObject& object, TPictureStore& shadow, float opacity,
                  const TRectF& source, TPointF at, TSizeF shown);
  // The slide's background over a rectangle of its own units, with an alpha.
  virtual void DrawBackground(const TVivSlide& slide, const TRectF& rect, uint8_t alpha);
  void DrawBackgroundDescription(const TVivSlide& slide, const TSlideBackground& background,
                                 const TRectF& rect, uint8_t alpha);
  // What draw draws, rendered apart and laid over the frame with an alpha.
  virtual bool DrawOffscreen(const std::function<void()>& draw, uint8_t alpha) = 0;

  // Whether the object, drawn now, leaves nothing of the target under it
  // visible: a picture without alpha at full opacity, unblurred, whose quad
  // reaches past every edge of the target.
  bool HidesTarget(TVivObject& object) const;
  // Whether a quad (target pixels, as drawn) covers the whole target with a
  // margin for antialiased edges; false where the drawer cannot tell.
  virtual bool QuadHidesTarget(const TVec3 (&)[4]) const { return false; }
  // Whether the item is a slide whose first drawing is a picture that
  // hides the whole target (so it draws no background either).
  bool SlideCoversTarget(TDrawItem& item);
  // The picture of a slide that draws nothing but it, opaque over the whole
  // target, with nothing under or around it that an opacity would show
  // (shadow, border, tint, grading): such a slide can be drawn from its
  // picture's textures alone. None for any other item.
  TVivImage* SoleCoveringPicture(TDrawItem& item);

  // What a viewport without content of its own shows: the transition's slide.
  virtual TPictureStore* TransitionPicture() const { return nullptr; }
  // The texture reduction of image objects: pixels per presentation unit.
  float DisplayScale() const { return fView.Scale.X; }

 protected:
  // Drawing an item, nested or not, past the readiness test.
  virtual void DrawReadyItem(TDrawItem& item) { item.Draw(*this); }
  // A logical point in target pixels (with its depth), the offset added.
  TVec3 ToPixels(const TVec3& point) const;
  TVec3 ToPixelVector(const TVec3& vector) const;
  // A background picture file, opened once (the last few are kept).
  TPictureStore* BackgroundSource(const TVivSlide& slide, const std::string& name);
  // Its copy reduced for tiles of a size, kept by its "SlideBg: " name.
  TPictureStore* BackgroundPicture(const TVivSlide& slide, const std::string& name,
                                   TPictureStore& source, TSizeF tile);

  // Reduced slide background pictures by their "SlideBg: " name, newest last.
  static constexpr size_t kCachedBackgrounds = 2;
  std::vector<std::pair<std::string, TRef<TPictureStore>>> fBackgrounds;
  std::vector<std::pair<std::string, TRef<TPictureStore>>> fBackgroundSources;
  int fNesting = 0;
  TPointF fOffset;
  TLogicalView fView;
  bool fViewSet = false;
  TPixelRect fTargetRect;
  TPixelRect fClip;
};

}  // namespace viv
