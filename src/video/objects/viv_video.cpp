#include "video/objects/viv_video.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "base/exceptions.h"
#include "base/log.h"
#include "image/colour/colour_management.h"
#include "model/objects/viv_slide.h"
#include "model/placement.h"
#include "render/drawer/device_drawer.h"
#include "render/drawer/video_frame.h"

namespace viv {
namespace {

constexpr int kFrameKindPlanes = 0, kFrameKindRgba = 1;
constexpr int kFirstField = 1, kSecondField = 2;
// The key tolerance counts chroma levels; an exact key needs at least one.
constexpr float kChromaLevels = 255, kMinChromaDelta = 1;

struct TChroma {
  float U, V;  // 0 to 1, as the planes' textures give them
};

// The key colour's chroma as a limited-range YUV frame carries it.
TChroma ChromaOf(uint32_t colour) {
  double r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
  double u = 128 - 0.148 * r - 0.291 * g + 0.439 * b;
  double v = 128 + 0.439 * r - 0.368 * g - 0.071 * b;
  return {static_cast<float>(u / kChromaLevels), static_cast<float>(v / kChromaLevels)};
}

TRef<TVivObject> VideoKinds(uint8_t kind, TVivObject* parent, TVivObjectProps* node) {
  if (static_cast<TObjectKind>(kind) != TObjectKind::Video) return nullptr;
  return TVivObject::New<TVivVideo>(parent, node);
}

}  // namespace

void InstallVideoObjects() {
  static std::once_flag once;
  std::call_once(once, [] { InstallObjectFactoryLink(&VideoKinds); });
}

void TVivVideo::Cleanup() {
  DropHolder();
  TVivImage::Cleanup();
}

void TVivVideo::DropHolder() {
  // The drawer keeps the textures; the container they show goes back.
  if (fTexture) fTexture->DropFrame();
  fTexture.Reset();
  fTextureDrawer = nullptr;
  fShownFrame = -1;
  fClip.Reset();
  fHolder.Reset();
  if (fFiles) fFiles->DropUnused();
  fFiles.Reset();
}

// --- keys

void TVivVideo::InitDefaults() {
  TVivImage::InitDefaults();
  fKeys = fTiming = TVideoTiming{};
  fMute = false;
  fDeinterlace = TDeinterlaceType::Auto;
  fChromaEnable = false;
  fChromaKey = kDefaultChromaKey;
  fChromaDelta = 0;
  fWaitForConvert = false;
}

void TVivVideo::ReadKeys(const TIniObject& block) {
  TVivImage::ReadKeys(block);
  fAntialiased = block.ReadBool("AntialiasedBorder", true);
  fMute = block.ReadBool("Mute", false);
  fDeinterlace = DeinterlaceTypeOf(block.ReadText("DeinterlaceType", "Auto"));
  fChromaEnable = block.ReadBool("ChromaEnable", false);
  fChromaKey = block.ReadColour("Chromakey", kDefaultChromaKey);
  fChromaDelta = static_cast<float>(block.ReadReal("ChromaDelta", 0));
  fWaitForConvert = block.ReadBool("WaitForConvert", false);

  // A clip named but not described is forgotten: the object's own keys count.
  TVivSlide* slide = GetSlide();
  fClipGuid = block.ReadText("ClipGUID");
  const TIniObject* clip = FindVideoClip(slide ? slide->TracksSection() : nullptr, fClipGuid);
  if (!clip) fClipGuid.clear();
  const TIniList& keys = clip ? static_cast<const TIniList&>(*clip) : block;
  double clipStart = 0;
  if (clip && slide) clipStart = slide->SynchPosition(clip->ReadInteger("StartSlideIdx", 0));
  OpenHolder(keys, clipStart, clip != nullptr);
}

void TVivVideo::OpenHolder(const TIniList& keys, double clipStart, bool isClip) {
  std::string fileName = keys.ReadText("FileName");
  bool fromDisk = keys.ReadBool("LoadFromDisk", false);
  fKeys = ReadVideoTiming(keys);
  if (!fHolder || fileName != fFileName || fromDisk != fLoadFromDisk) {
    DropHolder();
    TVivSlideHost* host = GetHost();
    if (host && !fileName.empty()) {
      fFiles = TVideoFileList::Of(*host);
      if (fFiles) fHolder = fFiles->FindOrMake(*host, fileName, fromDisk);
    }
    fLoaded = false;
  }
  fFileName = std::move(fileName);
  fLoadFromDisk = fromDisk;
  fClip = fHolder ? fHolder->Clip(isClip ? fClipGuid : std::string(), fKeys, clipStart) : nullptr;
  TVideoTiming timing = fKeys;
  if (isClip && fClip) timing = fClip->OnSlide(GetSlideTime(0));
  fTiming = LimitToFile(timing, fHolder ? fHolder->Info().Length() : 0);
  fChanged = true;
}

// --- size

TSizeF TVivVideo::DisplaySize() const {
  if (!fHolder || !fHolder->HasSource()) return {kDefaultWidth, kDefaultHeight};
  const TVideoSourceInfo& info = fHolder->Info();
  double aspect = PixelAspect(info.AspectCode, info.Width, info.Height);
  return {static_cast<float>(info.Width * aspect), static_cast<float>(info.Height)};
}

TSizeF TVivVideo::GetSourceSize() const { return DisplaySize(); }

void TVivVideo::LoadImage() {
  if (fLoaded) return;
  fLoaded = true;
  fColorLut.Reset();
  fPlainTable = false;
  if (fHolder && fHolder->HasSource()) {
    fColorLut = GetVideoColorLut(fHolder->Info().Rgba, nullptr);
    // Without colour management the table is the plain one (YUV, or the
    // identity for RGB frames), converted for no profile.
    fPlainTable = ColorManagementOff();
  }
  TSizeF size = DisplaySize();
  if (fProps) {
    TPointF units = AspectUnits(fBorder.UseAspect, fBorder.Aspect, size.Width, size.Height);
    fProps->ScaleUnitX = units.X;
    fProps->ScaleUnitY = units.Y;
  }
  fChanged = true;
}

void TVivVideo::UpdateSize() {
  LoadImage();
  TSizeF size = DisplaySize();
  TSourceLayout layout =
      VisibleSource(fBorder, size.Width, size.Height, Zoom(), {Value(kFrameX), Value(kFrameY)});
  if (!(layout.Source == fSourceRect) || layout.Border != fBorderThickness) fGeometryChanged = true;
  fSourceRect = layout.Source;
  fBorderThickness = layout.Border;
  SetSize(layout.Size);
}

// --- time

bool TVivVideo::SetTime(bool recursive, double time) {
  bool visible = TVivImage::SetTime(recursive, time);
  double x = fProps ? fProps->Time : time - GetSlideTime(0);
  int fieldBefore = fField;
  double windowStart = fProps ? fProps->DeltaTime1 : 0;
  fPosition = VideoPosition(fTiming, x, windowStart);
  if (fHolder && fHolder->HasSource()) {
    const TVideoSourceInfo& info = fHolder->Info();
    fWantedFrame = VideoFrameNumber(fPosition, info.Fps, info.FrameCount, info.Looping);
    fField = fWantedFrame < 0 ? 0
                              : FieldChoice(fDeinterlace, fPosition, fWantedFrame, info.Fps,
                                            info.Interlaced, info.TopFieldFirst);
  } else {
    fWantedFrame = -1;
    fField = 0;
  }
  // A time that moves draws again only when the picture changes: another
  // field here, another frame once PrepareFrame has it decoded.
  if (fField != fieldBefore) fChanged = true;
  return visible;
}

// --- frames

void TVivVideo::PrepareFrame(TObjectDrawer& drawer, double time) {
  TVivImage::PrepareFrame(drawer, time);
  auto* device = dynamic_cast<TDeviceDrawer*>(&drawer);
  if (!device || !fHolder || !fHolder->HasSource() || fWantedFrame < 0 || !IsShown()) return;
  fHolder->Prefetch(fWantedFrame);
  TVivSlideHost* host = GetHost();
  UpdateTexture(*device, host && host->WaitForVideoFrames);
}

bool TVivVideo::UpdateTexture(TDeviceDrawer& drawer, bool wait) {
  bool ownTexture = fTexture && fTextureDrawer == &drawer;
  if (ownTexture && fShownFrame == fWantedFrame) return true;
  const TVideoSourceInfo& info = fHolder->Info();
  return fHolder->UseNearestFrame(
      fWantedFrame, wait, [&](int64_t number, const TFramePlanes& frame) {
        if (fTexture && fTextureDrawer == &drawer && number == fShownFrame) return;
        if (!fTexture || fTextureDrawer != &drawer) {
          try {
            fTexture = drawer.CreateVideoFrame(info.Width, info.Height,
                                               info.Rgba ? kFrameKindRgba : kFrameKindPlanes);
          } catch (const TCommonException& error) {
            // A frame the device cannot hold: the object shows nothing.
            LogLine("Video " + fFileName + ": " + error.Message());
            fTexture.Reset();
            return;
          }
          fTextureDrawer = &drawer;
        }
        // The planes go up to the device as they lie in the container, when drawn.
        fTexture->ShowFrame(frame.Planes, frame.Pitches, frame.Keeper);
        fShownFrame = number;
        fChanged = true;
      });
}

// A frame drawn late (the decoder behind the show) is not drawn again as it
// is: PrepareFrame looks for a nearer one at every pass of the engine and
// marks the object changed when one has come, so drawing costs new frames only.
void TVivVideo::DrawSelf(TObjectDrawer& drawer) {
  auto* device = dynamic_cast<TDeviceDrawer*>(&drawer);
  const TPlacementFrame& frame = Frame();
  if (!device || !fTexture || fTextureDrawer != device || !frame.Valid) return;
  TSizeF display = DisplaySize();
  TVideoDrawParams params;
  params.Opacity = GetDrawOpacity();
  params.TexRect = {fSourceRect.Left / display.Width, fSourceRect.Top / display.Height,
                    fSourceRect.Right / display.Width, fSourceRect.Bottom / display.Height};
  params.Deinterlace = fField == kFirstField || fField == kSecondField;
  params.FieldOffset = fField == kSecondField ? 1 : 0;
  if (fChromaEnable) {
    TChroma key = ChromaOf(fChromaKey);
    float threshold = std::max(fChromaDelta, kMinChromaDelta) / kChromaLevels;
    params.ChromaKey = true;
    params.KeyU = key.U;
    params.KeyV = key.V;
    params.KeyThreshold = threshold;
    // The key's alpha rises from 0 at the key to full at the tolerance.
    params.KeySoftness = 1 / threshold;
  }
  TObjectGrade grade = ColourGrade();
  bool plain = fPlainTable && grade.Lower && grade.Upper &&
               grade.Lower->ChainKind() == kLutKindNone && grade.Upper->ChainKind() == kLutKindNone;
  bool rgba = fHolder && fHolder->Info().Rgba;
  params.PlainYuv = plain && !rgba;
  // RGBA frames with a plain (identity) table are drawn as they are.
  if (grade.Kind == kLutKindGrid && !(plain && rgba)) {
    params.Lower = device->LookupTexture(*grade.Lower, grade.Kind);
    params.Upper = device->LookupTexture(*grade.Upper, grade.Kind);
    params.ColourFraction = grade.Fraction;
  }
  float thickness = BorderThickness();
  TPointF rect = RectOrigin();
  TSizeF shown{fSourceRect.Width(), fSourceRect.Height()};
  const TBorderParams& border = BorderParams();
  if (border.Border && thickness > 0)
    device->DrawBorder(frame, rect, fAntialiased, border.ManagedBorderColour, params.Opacity, shown,
                       Size());
  device->DrawVideoFrame(*fTexture, frame.Point(rect.X + thickness, rect.Y + thickness), params,
                         frame.AxisY, frame.AxisX, shown);
}

}  // namespace viv
