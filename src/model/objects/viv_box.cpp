/*
 * Reads a box's fill keys, decides whether it is visible, and drives drawing and shadow requests.
 * ReadKeys stores each colour as 0xAARRGGBB built from separate colour and alpha keys. It caches
 * their display forms after the base class has read its keys. DrawSelf and UpdateGeometry both go
 * through IsInvisible, so a box that draws nothing also requests no shadow.
 */
#include "model/objects/viv_box.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace viv {
namespace {

uint32_t BoxColour(const TIniObject& block, std::string_view colourKey, std::string_view alphaKey) {
  // Only the RGB of the colour key is kept, and the alpha comes from its own key clamped to
  // 0..255. For example, an RGB of 0xFF0000 with alpha 128 gives 0x80FF0000, and an alpha of 300
  // is taken as 255.
  uint32_t rgb = block.ReadColour(colourKey, 0xFF000000) & 0xFFFFFF;
  int32_t alpha = std::clamp(block.ReadInteger(alphaKey, 255), 0, 255);
  return (static_cast<uint32_t>(alpha) << 24) | rgb;
}

}  // namespace

void TVivBox::ReadKeys(const TIniObject& block) {
  SetSize(ReadSizeKey(block, {0, 0}));
  fFillMode = static_cast<TFillMode>(block.ReadIndex(
      "FillMode", {"Solid", "HGradient", "VGradient", "TLBRGradient", "TRBLGradient"}, 0));
  fColour1 = BoxColour(block, "Color1", "Alpha1");
  fColour2 = BoxColour(block, "Color2", "Alpha2");
  fAntialiased = block.ReadBool("Antialiased", false);
  TVivObject::ReadKeys(block);
  // Fully transparent colours skip conversion and keep their value.
  fManaged1 = (fColour1 >> 24) != 0 ? ManagedColour(fColour1) : fColour1;
  fManaged2 = (fColour2 >> 24) != 0 ? ManagedColour(fColour2) : fColour2;
}

bool TVivBox::IsInvisible() const {
  if (IsSplitter() || GetOpacity() <= kInvisibleOpacity) return true;
  if (fFillMode == TFillMode::Solid) return (fColour1 >> 24) == 0;
  // A gradient is invisible only when both of its ends are fully transparent.
  return (fColour1 >> 24) == 0 && (fColour2 >> 24) == 0;
}

void TVivBox::DrawSelf(TObjectDrawer& drawer) {
  TakeArrivedShadow();
  if (!IsInvisible()) drawer.DrawBox(*this);
}

void TVivBox::UpdateGeometry(bool recursive) {
  TVivObject::UpdateGeometry(recursive);
  if (!IsInvisible()) RequestShadow(ShadowSourceName());
}

std::string TVivBox::ShadowSourceName() const {
  // Each side is rounded and at least 1, so 0.4 gives 1.
  auto side = [](float v) { return std::to_string(std::max(1L, std::lround(v))); };
  // Shape 1, a rectangle reaching the edges, without a soft border.
  return "PresetedMask:" + side(fSize.Width) + ":" + side(fSize.Height) + ":1:100:0";
}

float TVivBox::ShadowBaseSize() const {
  auto padded = [&](float side) { return side + 2.0f * static_cast<float>(ShadowPadding()); };
  // The geometric mean of the padded sides: a 100 x 25 box with padding 10 gives sqrt(120 x 45),
  // about 73.5.
  return std::sqrt(padded(fSize.Width) * padded(fSize.Height));
}

}  // namespace viv
