/*
 * Reads picture objects from their INI blocks, asks the slide host for the picture under a name
 * derived from those keys, and works out which part of it is drawn at what size. ReadKeys ends in
 * RequestPicture, which only drops the picture and records the name. The load happens in
 * LoadImage, called from UpdateSize during geometry updates, and until then ShownPicture keeps
 * showing the previous picture. For sprite sheets AnimationFrame maps slide time to a cell, and
 * IsChanged and CommitState compare that frame so a frame step alone causes a redraw.
 */
#include "model/objects/viv_image.h"

#include <algorithm>
#include <cmath>

#include "base/clamped_numbers.h"
#include "base/text.h"
#include "image/bitmap_store.h"
#include "image/colour/colour_management.h"
#include "model/animation/keyframe.h"
#include "model/objects/viv_slide.h"

namespace viv {
namespace {

// Used for every frame when AnimInterval is empty, and for list entries that cannot be read.
constexpr int32_t kDefaultFrameInterval = 100;  // ms
constexpr std::string_view kGifEnding = ".gif";
constexpr std::string_view kSheetEnding = ".gif|framesatlas";

// The name list is in TFiltering's order, so the index casts straight to the enum; current is the
// default passed on.
TFiltering ReadFiltering(const TIniObject& block, TFiltering current) {
  return static_cast<TFiltering>(
      block.ReadIndex("Filtering", {"Nearest", "Bilinear", "Default"}, static_cast<int>(current)));
}

}  // namespace

// --- sprite sheets

int32_t AnimationFrame(const TImageAnimationParams& animation, double time) {
  // Computed in 64 bits so a large column-by-row product does not overflow; the frame count is
  // capped at the cells the sheet has.
  int64_t cells = int64_t{animation.Columns} * animation.Rows;
  int32_t frames = static_cast<int32_t>(std::min<int64_t>(animation.Count, cells));
  // Disabled animation, a single-cell sheet and an AnimCount of 0 or less all show the first cell.
  if (!animation.Enabled || cells <= 1 || frames <= 0) return 0;
  auto interval = [&](int32_t i) -> double {
    // Missing intervals repeat the last one listed and negative ones count as 0:
    // AnimInterval=50,80 with 4 frames gives 50,80,80,80.
    if (animation.Intervals.empty()) return kDefaultFrameInterval;
    size_t index = std::min<size_t>(static_cast<size_t>(i), animation.Intervals.size() - 1);
    return std::max(0, animation.Intervals[index]);
  };
  // Times before AnimOffset hold the first frame.
  double x = std::max(0.0, time - animation.Offset);
  double cycle = 0;
  for (int32_t i = 0; i < frames; ++i) cycle += interval(i);
  int32_t repeats = animation.RepeatCount;
  if (cycle <= 0) return repeats > 0 ? frames - 1 : 0;  // frames of no length never end
  // Whole passes before the one that holds x are skipped at once.
  int64_t passesBefore = x > 0 ? ClampToInt64(std::ceil(x / cycle)) - 1 : 0;
  // Example: 4 frames of 100 ms give a cycle of 400, and x = 900 gives ceil(2.25) - 1 = 2 whole
  // passes; with AnimRepCount 2 that is past the end, so the last cell, 3, is shown.
  if (repeats > 0 && passesBefore >= repeats) return frames - 1;
  // Without that limit x becomes 100, inside the third pass, which the walk below starts at frame
  // 0.
  x -= static_cast<double>(passesBefore) * cycle;
  int64_t pass = passesBefore + 1;
  int32_t i = 0;
  double end = interval(0);
  // The comparison is strict: at x = 100 frame 0 still shows. Zero-length frames are stepped over,
  // and a walk that runs past the last frame wraps to the next pass, stopping on the last cell
  // when the repeats are used up.
  while (end < x) {
    if (i + 1 == frames) {
      if (repeats > 0 && pass >= repeats) return frames - 1;
      i = 0;
      ++pass;
    } else {
      ++i;
    }
    end += interval(i);
  }
  return i;
}

// --- TVivImage

void TVivImage::InitDefaults() {
  fAntialiased = true;
  fFiltering = TFiltering::Default;
  fMipLodBias = -0.5f;
  fImageIndex = kNoImageIndex;
}

// The defaults here are fixed values, unlike the base class, which passes its current ones, so a
// reload without a key resets it.
void TVivImage::ReadKeys(const TIniObject& block) {
  fImageName = block.ReadText("ImageName");
  fAntialiased = block.ReadBool("Antialiased", true);
  fFiltering = ReadFiltering(block, TFiltering::Default);
  fMipLodBias = static_cast<float>(block.ReadReal("MipLodBias", 0));
  fReplaceWithEffectBuffer = block.ReadInteger("ReplaceWithEffectBuffer", 0);
  fBorder.Border = block.ReadBool("EnableBorder", false);
  fBorder.Crop = block.ReadBool("EnableCrop", false);
  fBorder.UseAspect = block.ReadBool("EnableAspect", false);
  fBorder.BorderWidth = static_cast<float>(block.ReadReal("BorderWidth", 1.5));
  fBorder.BorderColour = block.ReadColour("BorderColor", 0xFFFFFFFF);
  // The host's colour conversion is applied only when the border is enabled; otherwise the colour
  // is kept as read.
  fBorder.ManagedBorderColour =
      fBorder.Border ? ManagedColour(fBorder.BorderColour) : fBorder.BorderColour;
  TCommaList crop = block.ReadList("CropRect");
  fBorder.CropRect = {
      static_cast<float>(crop.ReadReal(0, 0)), static_cast<float>(crop.ReadReal(1, 0)),
      static_cast<float>(crop.ReadReal(2, 0)), static_cast<float>(crop.ReadReal(3, 0))};
  fBorder.Aspect = static_cast<float>(block.ReadReal("Aspect", 0));
  fAnimation.Enabled = block.ReadBool("AnimEnable", false);
  fAnimation.Columns = block.ReadInteger("AnimColumns", 1);
  fAnimation.Rows = block.ReadInteger("AnimRows", 1);
  fAnimation.RepeatCount = block.ReadInteger("AnimRepCount", 0);
  fAnimation.Offset = block.ReadReal("AnimOffset", 0);
  fAnimation.Count = block.ReadInteger("AnimCount", 0);
  // Cleared first so that a reload does not append to the previous list.
  fAnimation.Intervals.clear();
  TCommaList intervals = block.ReadList("AnimInterval");
  for (size_t i = 0; i < intervals.Count(); ++i)
    fAnimation.Intervals.push_back(intervals.ReadInteger(i, kDefaultFrameInterval));
  fImageIndex = block.ReadInteger("ImageIndex", kNoImageIndex);
  fRestoreAlpha = block.ReadBool("RestoreAlpha", false);
  TVivObject::ReadKeys(block);
  // Comes after every key, since the requested name depends on ImageName, RestoreAlpha and
  // ReplaceWithEffectBuffer.
  RequestPicture();
}

std::string TVivImage::PictureRequestName() const {
  // An effect buffer wins over a mask, and a mask over the sprite-sheet name; with no buffer of
  // the slide's own this gives e.g. "EffectResource2, logo.png".
  if (fReplaceWithEffectBuffer != 0) {
    TVivSlide* slide = GetSlide();
    std::string_view prefix =
        slide && slide->OwnEffectBuffer ? "SlideEffectBuffer" : "EffectResource";
    return std::string(prefix) + std::to_string(fReplaceWithEffectBuffer) + ", " + fImageName;
  }
  if (fRestoreAlpha) return "Mask: " + fImageName;
  // Example: an animated "walk.gif" is asked for as "walk.gif|framesatlas".
  if (Kind() == TObjectKind::AniImage && EndsWithText(fImageName, kGifEnding))
    return fImageName.substr(0, fImageName.size() - kGifEnding.size()) + std::string(kSheetEnding);
  return fImageName;
}

void TVivImage::RequestPicture() {
  std::string name = PictureRequestName();
  // A name that was never loaded is still reset here.
  if (fPictureRequested && name == fRequestedName) return;
  // The old picture stays until the new one is there, so textures can be reused.
  if (!fPicture.Empty()) fPreviousPicture = fPicture;
  fPicture = {};
  fRequestedName = std::move(name);
  fPictureRequested = false;
  fChanged = true;
}

void TVivImage::LoadImage() {
  // Runs once per request. No host or an empty name leaves the picture empty but counts as loaded,
  // so ShownPicture then shows nothing rather than the previous picture.
  if (fPictureRequested) return;
  fPictureRequested = true;
  TVivSlideHost* host = GetHost();
  if (host && !fRequestedName.empty()) fPicture = host->OpenPicture(fRequestedName);
  // The previous picture is let go once the load is done, whether or not it produced a picture.
  fPreviousPicture = {};
  fColorLut.Reset();
  // Only bitmap-backed pictures get a conversion table from their colour profile, and only when
  // ConvertsPicture allows it.
  if (auto* bitmaps = dynamic_cast<TBitmapStore*>(fPicture.Store()); bitmaps && ConvertsPicture())
    fColorLut = MakePictureLut(bitmaps->ProfileRef(), nullptr);
  if (fProps) {
    TPointF units =
        AspectUnits(fBorder.UseAspect, fBorder.Aspect, static_cast<float>(fPicture.Width()),
                    static_cast<float>(fPicture.Height()));
    fProps->ScaleUnitX = units.X;
    fProps->ScaleUnitY = units.Y;
  }
  fChanged = true;
}

int32_t TVivImage::CurrentFrame() const {
  return AnimationFrame(fAnimation, fProps ? fProps->Time : 0);
}

void TVivImage::UpdateSize() {
  // Loaded here, on the first geometry update after a request, because the size depends on the
  // picture.
  LoadImage();
  float w = static_cast<float>(fPicture.Width()), h = static_cast<float>(fPicture.Height());
  TRectF source;
  TSizeF size;
  float border = 0;
  if (Kind() == TObjectKind::AniImage) {
    // Example: a 512x256 sheet with 4 columns and 2 rows has 128x128 cells; frame 5 is column 1,
    // row 1, so the source is (128,128)-(256,256).
    int32_t columns = std::max(1, fAnimation.Columns), rows = std::max(1, fAnimation.Rows);
    float cw = w / static_cast<float>(columns), ch = h / static_cast<float>(rows);
    int32_t frame = CurrentFrame();
    float left = static_cast<float>(frame % columns) * cw,
          top = static_cast<float>(frame / columns) * ch;
    source = {left, top, left + cw, top + ch};
    size = {cw, ch};
  } else if (Kind() == TObjectKind::Image || Kind() == TObjectKind::Video) {
    TSourceLayout layout = VisibleSource(fBorder, w, h, Zoom(), {Value(kFrameX), Value(kFrameY)});
    source = layout.Source;
    size = layout.Size;
    border = layout.Border;
  } else {
    source = {0, 0, w, h};
    size = {w, h};
  }
  // A new source or border marks the geometry changed; a new size marks the object changed through
  // SetSize.
  if (!(source == fSourceRect) || border != fBorderThickness) fGeometryChanged = true;
  fSourceRect = source;
  fBorderThickness = border;
  SetSize(size);
}

TSizeF TVivImage::GetSourceSize() const {
  return {static_cast<float>(fPicture.Width()), static_cast<float>(fPicture.Height())};
}

TObjectGrade TVivImage::ColourGrade() {
  TObjectGrade grade;
  if (!fProps) return grade;
  const auto& keys = fProps->KeyFrames;
  const TGroupTracker& tracker = fProps->Trackers[kGroupColor];
  // Before the group's first keyframe both ends fall back to First, and a missing Hi repeats lo.
  int lo = tracker.Lo >= 0 ? tracker.Lo : tracker.First;
  int hi = tracker.Hi >= 0 ? tracker.Hi : lo;
  if (lo < 0 && !fColorLut) return grade;
  // One slot per keyframe plus a last one for the table alone; wrappers persist between calls and
  // are refreshed by Update.
  fGrades.resize(keys.size() + 1);
  auto wrapper = [&](int index) -> TColorGradeWrapper& {
    // Without a keyframe of the group the conversion table alone.
    size_t slot = index >= 0 ? static_cast<size_t>(index) : keys.size();
    if (!fGrades[slot]) fGrades[slot] = MakeRef<TColorGradeWrapper>();
    static const TFilterChain kNoFilters;
    fGrades[slot]->Update(index >= 0 ? keys[slot]->Filters : kNoFilters, fColorLut);
    return *fGrades[slot];
  };
  TColorGradeWrapper& lower = wrapper(lo);
  TColorGradeWrapper& upper = wrapper(hi);
  int kind = std::max(lower.ChainKind(), upper.ChainKind());
  if (fColorLut || kind == kLutKindGrid) {
    grade.Kind = kLutKindGrid;
  } else if (kind == kLutKindChannels) {
    grade.Kind = kLutKindChannels;
  } else {
    return grade;
  }
  grade.Lower = &lower;
  grade.Upper = &upper;
  // Two different keyframes are blended by the tracker's fraction clamped to 0..1; one keyframe
  // gives 0.
  grade.Fraction = lo == hi ? 0 : static_cast<float>(std::clamp(tracker.Fraction, 0.0, 1.0));
  return grade;
}

void TVivImage::UpdateGeometry(bool recursive) {
  TVivObject::UpdateGeometry(recursive);
  if (!fPicture.Empty()) RequestShadow(fRequestedName);
}

void TVivImage::DrawSelf(TObjectDrawer& drawer) {
  TakeArrivedShadow();
  if (!ShownPicture().Empty()) drawer.DrawImage(*this);
}

bool TVivImage::IsChanged() const {
  // A frame other than the one last drawn is a change even when nothing else changed.
  if (Kind() == TObjectKind::AniImage && CurrentFrame() != fDrawnFrame) return true;
  return TVivObject::IsChanged();
}

void TVivImage::CommitState(bool recursive) {
  fDrawnFrame = CurrentFrame();
  fCommittedSource = fSourceRect;
  TVivObject::CommitState(recursive);
}

int TVivImage::ReductionLevel(float displayScale) {
  // Remembered so that ExpectedReductionLevel never goes below it afterwards.
  fReductionLevel = ExpectedReductionLevel(displayScale);
  return fReductionLevel;
}

int TVivImage::ExpectedReductionLevel(float displayScale) const {
  // Animated pictures keep every frame at full size.
  if (Kind() == TObjectKind::AniImage) return 0;
  TSizeF drawn = MaxDrawnSize();
  int level = TextureReductionLevel(fSourceRect.Width(), fSourceRect.Height(),
                                    drawn.Width * displayScale, drawn.Height * displayScale);
  // A texture made smaller than full size is not made larger again.
  if (fReductionLevel > 0) level = std::max(level, fReductionLevel);
  return level;
}

}  // namespace viv
