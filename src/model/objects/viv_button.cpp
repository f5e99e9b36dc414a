/*
 * Handles button objects: a registered theme loader supplies each theme's values, and the button
 * builds a picture request from its theme, state, width and colour shifts. ReadKeys reads the
 * opacity, colour and width keys. It reloads the theme only when the name changed or no theme
 * folder was found, lets the image base read its keys, then takes filtering from the theme.
 * LoadTheme tries the named theme, then the fallback, by opening its btn.ini. PictureWidth sizes
 * the picture from the first child's caption proportions, and SetState and UpdateSize request a
 * new picture.
 */
#include "model/objects/viv_button.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/clamped_numbers.h"
#include "image/picture_limits.h"
#include "model/objects/viv_text.h"
#include "model/slide_host.h"
#include "model/text_picture_services.h"

namespace viv {
namespace {

constexpr std::string_view kFallbackTheme = "aqua";
constexpr std::string_view kThemeFile = "btn.ini";

// Guards gThemeLoader between RegisterButtonThemeLoader and LoadButtonTheme.
std::mutex gThemeLoaderLock;
TButtonThemeLoader gThemeLoader = nullptr;

}  // namespace

void RegisterButtonThemeLoader(TButtonThemeLoader loader) {
  std::lock_guard guard(gThemeLoaderLock);
  gThemeLoader = loader;
}

std::optional<TButtonThemeValues> LoadButtonTheme(TVivSlideHost& host, std::string_view theme) {
  // The loader is copied under the lock and called outside it, so the lock is not held while the
  // loader runs.
  TButtonThemeLoader loader;
  {
    std::lock_guard guard(gThemeLoaderLock);
    loader = gThemeLoader;
  }
  // Without a registered loader no values are loaded, and LoadTheme keeps the defaults.
  if (!loader) return std::nullopt;
  return loader(host, theme);
}

void TVivButton::InitDefaults() {
  TVivImage::InitDefaults();
  fButtonOpacity = fCaptionOpacity = 100;
}

void TVivButton::ReadKeys(const TIniObject& block) {
  std::string theme = block.ReadText("Theme");
  fButtonOpacity = ClampToFloat(block.ReadReal("BtnOpacity", 100));
  fCaptionOpacity = ClampToFloat(block.ReadReal("TxtOpacity", 100));
  fHue = block.ReadInteger("Hue", 0);
  fSaturation = block.ReadInteger("Saturation", 0);
  fLightness = block.ReadInteger("Lightness", 0);
  fMinWidth.reset();
  // A missing BtnMinWidth leaves fMinWidth empty, which is distinct from an explicit 0.
  if (block.FindItem("BtnMinWidth")) fMinWidth = ClampToFloat(block.ReadReal("BtnMinWidth", 0));
  fCaptionOffset = ClampToFloat(block.ReadReal("BtnOffsetX", 100));
  // An empty folder means the last load found no theme, so it is tried again on every read.
  bool themeChanged = theme != fTheme || fThemeFolder.empty();
  fTheme = theme;
  if (themeChanged) LoadTheme();
  // Filtering is assigned after the base class's ReadKeys, so the theme's value is the one kept.
  TVivImage::ReadKeys(block);
  // The theme decides how the picture is filtered.
  fFiltering = fThemeValues.Filtering;
  fMipLodBias = 0;
}

void TVivButton::LoadTheme() {
  fThemeFolder.clear();
  fThemeName.clear();
  fThemeValues = {};
  TVivSlideHost* host = GetHost();
  if (!host) return;
  // An empty name is skipped, and the first theme whose btn.ini opens wins. If neither opens, the
  // name stays empty and PictureRequestName returns an empty string.
  for (std::string theme : {fTheme, std::string(kFallbackTheme)}) {
    if (theme.empty()) continue;
    if (host->Accessor().OpenStream(host->ButtonPath(theme + "\\" + std::string(kThemeFile)))) {
      fThemeFolder = host->ButtonPath(theme);
      fThemeName = theme;
      break;
    }
  }
  if (!fThemeName.empty()) {
    if (auto values = LoadButtonTheme(*host, fThemeName)) fThemeValues = *values;
  }
  // Set even when no theme was found.
  fChanged = true;
}

int32_t TVivButton::PictureWidth() const {
  double width = fThemeValues.TemplateWidth;
  const TVivText* caption = ChildCount() > 0 ? dynamic_cast<const TVivText*>(&Child(0)) : nullptr;
  // The caption's proportions: its layout box when its picture tells it,
  // else the picture's own size.
  double captionWidth = 0, captionHeight = 0;
  if (caption) {
    if (auto* info = dynamic_cast<const TTextPictureInfo*>(caption->Picture().Store())) {
      TRectF box = info->TextLayoutBox();
      captionWidth = box.Width(), captionHeight = box.Height();
    } else {
      captionWidth = caption->Picture().Width(), captionHeight = caption->Picture().Height();
    }
  }
  // For example, a 200 x 50 caption, template height 30, ScaleX 100, theme CaptionOffset 10 and
  // BtnOffsetX 100 give 200 x 30 / 50 + 20 = 140.
  if (captionWidth > 0 && captionHeight > 0) {
    // The caption drawn at the template's height, as wide as its scale makes it.
    double scale = std::abs(static_cast<double>(caption->Value(kScaleX))) / 100;
    width = captionWidth * fThemeValues.TemplateHeight / captionHeight * scale +
            2.0 * fThemeValues.CaptionOffset * fCaptionOffset / 100;
  }
  // Rounded up, raised to the rounded minimum width, then kept within 1..kMaxPictureSide.
  width = std::max(std::ceil(width), std::round(static_cast<double>(MinWidth())));
  return std::clamp(ClampToInt32(width), 1, kMaxPictureSide);
}

void TVivButton::SetState(int state) {
  // Setting the same state again requests nothing.
  if (state == fState) return;
  fState = state;
  RequestPicture();
}

void TVivButton::UpdateSize() {
  if (ChildCount() > 0) {
    // The caption is reloaded first, so PictureWidth sees its current size.
    if (auto* caption = dynamic_cast<TVivText*>(&Child(0))) caption->LoadImage();
  }
  RequestPicture();
  TVivImage::UpdateSize();
}

std::string TVivButton::PictureRequestName() const {
  if (fThemeName.empty()) return {};
  // Hue, saturation and lightness as the block gives them; the producer wraps
  // and clamps them.
  return "Button: " + fThemeName + ":" + std::to_string(fState) + ":" +
         std::to_string(PictureWidth()) + ":" + std::to_string(fHue) + ":" +
         std::to_string(fSaturation) + ":" + std::to_string(fLightness);
}

}  // namespace viv
