// Any bytes as a button theme ("btn.ini") followed by a request: the theme is
// read and a picture of the requested state and width assembled from pieces
// of the template's size, then colour-adjusted. The pieces' rectangles may say
// anything; nothing is read or written outside a picture.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "project/ini_tree.h"
#include "text/buttons/button_assembly.h"
#include "text/buttons/button_picture_name.h"
#include "text/buttons/button_theme.h"

namespace {

using namespace viv;

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "button_theme: %s\n", what);
  std::abort();
}

// Templates up to this side get pieces of their own size; larger or empty
// ones get pieces of the fallback size, which their rectangles overrun.
constexpr int32_t kMaxTemplateSide = 256;
constexpr int32_t kFallbackSide = 16;
constexpr int32_t kMaxWidth = 700;
constexpr size_t kRequestBytes = 7;

}  // namespace

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kRequestBytes) return 0;
  const int32_t width = 1 + (data[0] | data[1] << 8) % kMaxWidth;
  const int32_t state = data[2] % (kButtonStateCount + 1);
  const int32_t hue = static_cast<int8_t>(data[3]) * 7;
  const int32_t saturation = static_cast<int8_t>(data[4]);
  const int32_t lightness = static_cast<int8_t>(data[5]);
  const int stopAfter = data[6];
  const std::string text(reinterpret_cast<const char*>(data) + kRequestBytes, size - kRequestBytes);

  // The text as a picture name too.
  TButtonPictureParams params = ParseButtonPictureName(text);
  Check(ParseButtonPictureName(MakeButtonPictureName(params)) == params ||
            params.Theme.find(':') != std::string::npos,
        "a name did not read back");

  TIniFile file;
  if (!file.LoadFromText(text)) return 0;
  const TButtonTheme theme = ReadButtonTheme(file);
  int32_t w0 = theme.TemplateWidth(), h0 = theme.TemplateHeight();
  if (w0 < 1 || h0 < 1 || w0 > kMaxTemplateSide || h0 > kMaxTemplateSide) w0 = h0 = kFallbackSide;

  std::array<TRef<TBitmap>, kButtonPieceCount> held;
  TButtonPieceBitmaps pictures{};
  for (size_t i = 0; i < kButtonPieceCount; ++i) {
    held[i] = MakeRef<TBitmap>(w0, h0, TPixelFormat::Argb32);
    held[i]->Fill(0xFF000000u | static_cast<uint32_t>(i) * 0x1F1F1F);
    pictures[i] = held[i].Get();
  }
  TButtonPieces pieces;
  if (state < kButtonStateCount) pieces = theme.States[static_cast<size_t>(state)];
  int asked = 0;
  TStopQuery stop = [&] { return ++asked > stopAfter; };
  TRef<TBitmap> picture = AssembleButtonPicture(pieces, pictures, width, h0, stop);
  Check(picture->Width() == width && picture->Height() == h0, "the picture has another size");
  AdjustButtonColours(*picture, hue, saturation, lightness, stop);
  return 0;
}
