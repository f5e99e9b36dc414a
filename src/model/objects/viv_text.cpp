#include "model/objects/viv_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/animation/anim_params.h"
#include "model/animation/keyframe.h"
#include "model/animation/object_props.h"
#include "model/objects/picture_name_parameters.h"
#include "model/objects/viv_button.h"
#include "model/objects/viv_slide.h"
#include "model/text_macros.h"
#include "project/value_syntax.h"

namespace viv {
namespace {

// Lines of a text value: escapes decoded, split at line ends.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string decoded = DecodeEscaped(text);
  size_t start = 0;
  for (;;) {
    size_t end = decoded.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(decoded.substr(start));
      return lines;
    }
    lines.push_back(decoded.substr(start, end - start));
    start = end + 2;
  }
}

constexpr double kNoScaleKeyframes = 100;  // percent: the keyframes' default scale

std::string FormatReal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

// The largest absolute ScaleX or ScaleY of the keyframes that set the scale.
double LargestKeyframeScale(const TVivObject& object) {
  double largest = 0;
  if (const TVivObjectProps* props = object.Props())
    for (const auto& key : props->KeyFrames)
      if (key->SetsGroup(kGroupScale))
        largest = std::max({largest, std::fabs(static_cast<double>(key->Value(kScaleX))),
                            std::fabs(static_cast<double>(key->Value(kScaleY)))});
  return largest > 0 ? largest : kNoScaleKeyframes;
}

// The parent's largest drawn size; before the slide has estimated its drawn
// sizes, the presentation's.
TSizeF LargestDrawnSize(const TVivObject* parent, const TVivSlideHost* host) {
  TSizeF size = parent ? parent->MaxDrawnSize() : TSizeF{};
  if (host) {
    if (!(size.Width > 0)) size.Width = static_cast<float>(host->PresentationWidth());
    if (!(size.Height > 0)) size.Height = static_cast<float>(host->PresentationHeight());
  }
  return size;
}

std::string ColourText(uint32_t colour) {
  char text[16];
  std::snprintf(text, sizeof text, "#%06X,%u", colour & 0xFFFFFF, colour >> 24);
  return text;
}

}  // namespace

void TVivText::InitDefaults() {
  TVivImage::InitDefaults();
  fShadow.Enabled = true;
  fColour = fHoverColour = fClickColour = 0xFFFFFFFF;
  fAlign = TTextAlign::Center;
  if (IsButtonCaption()) {
    // A button's caption is part of the button: clicks go through it and it
    // starts without shadow.
    fTranspForClick = true;
    fShadow.Enabled = false;
    // Its colours start as the theme's caption colour.
    if (auto* button = dynamic_cast<const TVivButton*>(fParent);
        button && !button->ThemeName().empty())
      fColour = fHoverColour = fClickColour = button->Theme().CaptionColour;
  }
}

bool TVivText::IsButtonCaption() const {
  return fParent && fParent->Kind() == TObjectKind::Button && fParent->ChildCount() > 0 &&
         &fParent->Child(0) == this;
}

void TVivText::ReadKeys(const TIniObject& block) {
  SetText(block.ReadText("Text"));
  fColour = block.ReadColour("TextColor", fColour);
  fHoverColour = block.ReadColour("TextColorHover", fColour);
  fClickColour = block.ReadColour("TextColorClick", fColour);
  fFontName = block.ReadText("FontName");
  fFontStyle = block.ReadText("FontStyle");
  fAlign = static_cast<TTextAlign>(block.ReadIndex("TextAlign", {"Left", "Center", "Right"}, 1));
  fLineSpacing = block.ReadInteger("LineSpacing", 0);
  fRasterize = block.ReadBool("Rasterize", false);
  fRasterizedGuid = block.ReadText("RasterizedGUID");
  fIsComment = block.ReadBool("IsComment", false);
  if (fIsComment) {
    // At most one text of a slide is its comment: the latest one read.
    if (TVivSlide* slide = GetSlide()) {
      std::vector<TVivObject*> stack{slide};
      while (!stack.empty()) {
        TVivObject* object = stack.back();
        stack.pop_back();
        if (auto* text = dynamic_cast<TVivText*>(object); text && text != this)
          text->fIsComment = false;
        for (size_t i = 0; i < object->ChildCount(); ++i) stack.push_back(&object->Child(i));
      }
    }
  }
  TVivImage::ReadKeys(block);
  // Texts ignore the key: their quads are always drawn without smoothing.
  fAntialiased = false;
  RebuildPicture();
}

void TVivText::SetText(const std::string& value) {
  if (value == fText && !fLines.empty()) return;
  fText = value;
  fLines = SplitLines(value);
  if (IsButtonCaption()) fLines.resize(1);
  bool allEmpty =
      std::all_of(fLines.begin(), fLines.end(), [](const std::string& l) { return l.empty(); });
  if (allEmpty) fLines = {" "};
  fChanged = true;
}

std::vector<std::string> TVivText::ExpandedLines() const {
  TTextMacroValues values{};
  TVivSlide* slide = GetSlide();
  values.SlideIndex = slide ? slide->Number() + 1 : 1;
  values.SlidesCount = slide && slide->GetHost() ? slide->GetHost()->SlideCount : 0;
  if (slide) {
    if (auto main = FindMainPicture(*slide)) {
      values.HasMainPicture = true;
      values.MainWidth = main->Width;
      values.MainHeight = main->Height;
      values.MainFileName = main->FileName;
      // Reading metadata inflates the whole picture file: only for the texts
      // that show it.
      if (NeedsPictureMetadata(fLines, main->FileName))
        values.Metadata = slide->MainPictureMetadata(main->FileName);
    }
  }
  std::vector<std::string> lines;
  for (const auto& line : fLines) lines.push_back(ExpandTextMacros(line, values));
  return lines;
}

uint32_t TVivText::TextColour(int state) const {
  uint32_t colour = state != 2 ? fColour : Pressed() ? fClickColour : fHoverColour;
  return ManagedColour(colour);
}

uint32_t TVivText::StateColour() const {
  constexpr int kHovered = 1, kPressed = 2;
  uint32_t colour = fState == kHovered ? fHoverColour : fState == kPressed ? fClickColour : fColour;
  return ManagedColour(colour);
}

float TVivText::GetDrawOpacity() const {
  float opacity = GetOpacity();
  if (IsButtonCaption())
    if (auto* button = dynamic_cast<const TVivButton*>(fParent))
      opacity *= button->CaptionOpacity() / 100;
  return opacity;
}

void TVivText::SetState(int state) {
  if (state == fState) return;
  fState = state;
  fChanged = true;
}

TTextPictureSettings TVivText::Settings() const {
  TTextPictureSettings settings;
  settings.FontName = fFontName;
  settings.StyleWords = fFontStyle;
  settings.Alignment = static_cast<uint8_t>(fAlign);
  settings.LineSpacing = fLineSpacing;
  return settings;
}

double TVivText::PictureScale(float baseHeight) const {
  if (!(baseHeight > 0)) return 1;
  TVivSlideHost* host = GetHost();
  double s = 0;
  auto* base = dynamic_cast<TTextPictureInfo*>(fBasePicture.Store());
  TRectF unit = base ? base->TextLayoutBoxAt(1) : TRectF{};
  TSizeF drawn = MaxDrawnSize();
  if (IsButtonCaption()) {
    const TVivObject* button = fParent;
    s = Value(kScaleY) * LargestKeyframeScale(*button) *
        LargestDrawnSize(button->Parent(), host).Height / 10000 / baseHeight;
  } else if (drawn.Width > 0 && drawn.Height > 0 && unit.Width() > 0 && unit.Height() > 0) {
    // Once the slide has estimated the text's own largest drawn size, its
    // layout box grows to it: that size holds how the text fits into its
    // parent (a long line is limited by the width) and its own perspective
    // (a text toward the viewer is drawn larger than its parent).
    s = std::max(drawn.Width / unit.Width(), drawn.Height / unit.Height());
  } else {
    // Fitted into the parent's largest drawn size as the placement fits it.
    TSizeF parent = LargestDrawnSize(fParent, host);
    s = LargestKeyframeScale(*this) / 100 *
        std::min(parent.Width / fBaseSize.Width, parent.Height / baseHeight);
  }
  if (!std::isfinite(s) || s <= 0) return 1;
  return LimitTextScale(s, fBaseSize.Width, fBaseSize.Height);
}

void TVivText::RebuildPicture() {
  TTextPictureServices services = TextPictureServices();
  TVivSlideHost* host = GetHost();
  if (!services.MakeName || !host) {
    fTextPictureName.clear();
    RequestPicture();
    return;
  }
  std::vector<std::string> lines = ExpandedLines();
  TTextPictureSettings settings = Settings();
  // The base size: the picture at scale 1, measured again only when its name changes.
  std::string baseName = services.MakeName(settings, lines);
  double previousHeight = fBaseName.empty() ? 0 : fBaseSize.Height;
  if (baseName != fBaseName || fBasePicture.Empty()) {
    fBasePicture = host->OpenPicture(baseName);
    fBaseName = baseName;
    fBaseSize = {static_cast<float>(fBasePicture.Width()),
                 static_cast<float>(fBasePicture.Height())};
  }
  double ratio = 1;
  if (!IsButtonCaption() && previousHeight > 0 && fBaseSize.Height > 0)
    ratio = fBaseSize.Height / previousHeight;
  if (ratio != 1) {
    fHeightRatio = ratio;
    fRatioPending = true;
  }
  settings.Scale = PictureScale(fBaseSize.Height);
  settings.HeightRatio = ratio;
  // The picture's pixels on the screen's: the fractions of where it falls.
  if (FrameValid()) {
    double whole;
    settings.SubPixelX = static_cast<float>(std::modf(Frame().Origin.X, &whole));
    settings.SubPixelY = static_cast<float>(std::modf(Frame().Origin.Y, &whole));
  }
  fTextPictureName = services.MakeName(settings, lines);
  RequestPicture();
}

void TVivText::LoadImage() {
  bool loading = !fPictureRequested;
  TVivImage::LoadImage();
  if (!loading) return;
  auto* info = dynamic_cast<TTextPictureInfo*>(fPicture.Store());
  if (!info) return;
  TRectF box = info->TextLayoutBox();
  fLayoutOffset = {box.Left + 1, box.Top + 1};
  fLineHeight = info->TextLineHeight();
  if (!fRatioPending) return;
  fRatioPending = false;
  // The letters keep their size when the text gains or loses lines.
  if (!fProps) return;
  for (const auto& key : fProps->KeyFrames) {
    if (!key->SetsGroup(kGroupScale) || !key->Block) continue;
    float x = key->Value(kScaleX), y = key->Value(kScaleY);
    key->Block->WriteText("ScaleX", FormatReal(x * fHeightRatio));
    key->Block->WriteText("ScaleY", FormatReal(y * fHeightRatio));
  }
  if (fProps->Time >= 0) fProps->EvaluateSelf(fProps->Time);
  fChanged = true;
}

void TVivText::UpdateSize() {
  TVivImage::UpdateSize();
  auto* info = dynamic_cast<TTextPictureInfo*>(fPicture.Store());
  if (!info) return;
  // The object is its layout box, drawn from where that box lies in the picture.
  TRectF box = info->TextLayoutBox();
  TRectF source{fLayoutOffset.X, fLayoutOffset.Y, fLayoutOffset.X + box.Width(),
                fLayoutOffset.Y + box.Height()};
  if (!(source == fSourceRect)) fGeometryChanged = true;
  fSourceRect = source;
  SetSize({box.Width(), box.Height()});
}

bool TVivText::HitsContent(TPointF local) const {
  auto* info = dynamic_cast<TTextPictureInfo*>(fPicture.Store());
  if (!info) return true;
  return info->HitsTextLine(local.X + fLayoutOffset.X, local.Y + fLayoutOffset.Y);
}

std::string TVivText::PictureRequestName() const {
  if (TextPictureServices().MakeName) return fTextPictureName;
  return ParameterName();
}

std::string TVivText::ParameterName() const {
  std::string text;
  for (size_t i = 0; i < fLines.size(); ++i) text += (i ? "\r\n" : "") + fLines[i];
  return ParameterPictureName("Text: ",
                              {{"Font", fFontName},
                               {"Style", fFontStyle},
                               {"Align", std::to_string(static_cast<int>(fAlign))},
                               {"LineSpacing", std::to_string(fLineSpacing)},
                               {"Color", ColourText(fColour)},
                               {"Rasterized", fRasterize ? fRasterizedGuid : std::string()},
                               {"Text", EncodeEscaped(text)}});
}

}  // namespace viv
