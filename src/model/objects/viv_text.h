// Text objects: their lines, colours and the picture that draws them.
#pragma once

#include <string>
#include <vector>

#include "model/objects/viv_image.h"
#include "model/text_picture_services.h"

namespace viv {

enum class TTextAlign : uint8_t { Left = 0, Center = 1, Right = 2 };

class TVivText : public TVivImage {
 public:
  using TVivImage::TVivImage;

  void ReadKeys(const TIniObject& block) override;
  std::string PictureRequestName() const override;
  void LoadImage() override;
  bool HitsContent(TPointF local) const override;

  // Makes the picture name again from the text, its settings and the drawn-size
  // estimate, and asks for the picture when the name changed.
  void RebuildPicture();
  // From the last picture: new text height ÷ previous one, where the layout
  // box starts in the picture (picture pixels), the height of one line.
  double HeightRatio() const { return fHeightRatio; }
  TPointF LayoutOffset() const { return fLayoutOffset; }
  float LineHeight() const { return fLineHeight; }
  // The scale a picture is made at: the largest keyframe scale (percent)
  // times the parent's largest drawn height, over the base height.
  double PictureScale(float baseHeight) const;

  // The lines to draw, before macro expansion.
  const std::vector<std::string>& Lines() const { return fLines; }
  // The lines with the slide's macros expanded.
  std::vector<std::string> ExpandedLines() const;
  uint32_t TextColour(int state) const;  // state 1 normal, 2 hover or pressed
  // The colour of the state the pointer leaves it in: TextColor when not
  // under it, TextColorHover while over it, TextColorClick while pressing it.
  uint32_t StateColour() const;
  uint32_t DrawColour() const override { return StateColour() & 0xFFFFFF; }
  // A button's caption shows at the button's caption opacity.
  float GetDrawOpacity() const override;
  void SetState(int state);
  int State() const { return fState; }
  bool IsButtonCaption() const;
  bool IsComment() const { return fIsComment; }
  const std::string& FontName() const { return fFontName; }

 protected:
  void InitDefaults() override;
  void UpdateSize() override;
  // Its colour is a colour key, converted on its own.
  bool ConvertsPicture() const override { return false; }

 private:
  void SetText(const std::string& value);
  std::string ParameterName() const;
  TTextPictureSettings Settings() const;

  std::string fText;  // as written (escaped)
  std::vector<std::string> fLines;
  uint32_t fColour = 0xFFFFFFFF, fHoverColour = 0xFFFFFFFF, fClickColour = 0xFFFFFFFF;
  std::string fFontName;
  std::string fFontStyle;
  TTextAlign fAlign = TTextAlign::Center;
  int32_t fLineSpacing = 0;
  bool fRasterize = false;
  std::string fRasterizedGuid;
  bool fIsComment = false;
  int fState = 0;

  // The picture name the text asks for; the measuring picture at scale 1 and
  // its name, kept while that name stays.
  std::string fTextPictureName;
  std::string fBaseName;
  THostPicture fBasePicture;
  TSizeF fBaseSize;
  double fHeightRatio = 1;
  bool fRatioPending = false;
  TPointF fLayoutOffset;
  float fLineHeight = 0;
};

}  // namespace viv
