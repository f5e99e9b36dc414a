// Button objects: a theme picture with its caption as the first child.
#pragma once

#include <optional>
#include <string>

#include "model/objects/viv_image.h"

namespace viv {

// What a button takes from its theme once the theme is loaded.
struct TButtonThemeValues {
  int32_t TemplateWidth = 0, TemplateHeight = 0;
  uint32_t CaptionColour = 0xFF000000;
  float CaptionOffset = 0;
  float MinWidth = 0;
  TFiltering Filtering = TFiltering::Default;
};

// Loads a theme of the host's PathToButtons folder (its button producer) and
// returns its values; none when the theme cannot be loaded. Installed by the
// module that makes button pictures.
using TButtonThemeLoader = std::optional<TButtonThemeValues> (*)(TVivSlideHost& host,
                                                                 std::string_view theme);
void RegisterButtonThemeLoader(TButtonThemeLoader loader);
std::optional<TButtonThemeValues> LoadButtonTheme(TVivSlideHost& host, std::string_view theme);

class TVivButton : public TVivImage {
 public:
  using TVivImage::TVivImage;

  void ReadKeys(const TIniObject& block) override;
  std::string PictureRequestName() const override;
  // 0 normal, 1 hover, 2 pressed: each has its own picture.
  void SetState(int state);
  int State() const { return fState; }
  float ShadowBaseSize() const override { return 3 * fSize.Height; }
  // The button picture at BtnOpacity, the caption at TxtOpacity (percent).
  float GetDrawOpacity() const override { return GetOpacity() * fButtonOpacity / 100; }
  float CaptionOpacity() const { return fCaptionOpacity; }
  // The theme folder found ("Theme", else "aqua"); empty when neither has a btn.ini.
  const std::string& ThemeFolder() const { return fThemeFolder; }
  // That theme's name, and its values (defaults while no theme module is installed).
  const std::string& ThemeName() const { return fThemeName; }
  const TButtonThemeValues& Theme() const { return fThemeValues; }
  // The picture's width: the caption at the template's height with the caption
  // offset on both sides, at least the minimum width; the template's width
  // when there is no caption picture.
  int32_t PictureWidth() const;
  // The minimum width: BtnMinWidth when the block has it, else the theme's.
  float MinWidth() const { return fMinWidth ? *fMinWidth : fThemeValues.MinWidth; }

 protected:
  void InitDefaults() override;
  // The picture follows the caption's size.
  void UpdateSize() override;

 private:
  void LoadTheme();

  std::string fTheme;
  std::string fThemeFolder;
  std::string fThemeName;
  TButtonThemeValues fThemeValues;
  float fButtonOpacity = 100, fCaptionOpacity = 100;
  int32_t fHue = 0, fSaturation = 0, fLightness = 0;
  std::optional<float> fMinWidth;
  float fCaptionOffset = 100;
  int fState = 0;
};

}  // namespace viv
