// Any bytes as a grid-style navigation bar description ("NavBar.ini")
// after a few bytes of request: the bar is loaded with small textures for
// every name, given every button, sized, hovered, pressed and drawn onto a
// small target. Rectangles, cells and offsets may say anything; nothing is
// read or written outside a bitmap and the bar stays within its limits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "nav/bmp_cache.h"
#include "nav/grid_nav_bar.h"
#include "project/ini_tree.h"

namespace {

using namespace viv;

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "nav_bar: %s\n", what);
  std::abort();
}

constexpr size_t kRequestBytes = 6;
constexpr int32_t kTargetSide = 64;
constexpr int32_t kLargestBar = 4096;

}  // namespace

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kRequestBytes) return 0;
  const double scale = (1 + data[0]) / 64.0;
  const int32_t hue = static_cast<int8_t>(data[1]) * 3;
  const int32_t x = data[2], y = data[3];
  const int32_t textureSide = 1 + data[4] % 24;
  const bool background = data[5] & 1;
  const std::string text(reinterpret_cast<const char*>(data) + kRequestBytes, size - kRequestBytes);

  TIniFile file;
  if (!file.LoadFromText(text)) return 0;
  TBmpCache cache([&](const std::string&) {
    auto bitmap = MakeRef<TBitmap>(textureSide, textureSide, TPixelFormat::Argb32);
    bitmap->Fill(0x80FF8040);
    return bitmap;
  });
  TNavBarSetup setup;
  setup.Hue = hue;
  setup.ShowBackground = background;
  auto bar = MakeRef<TGridNavBar>();
  try {
    bar->Load(file, "skin\\", cache, setup);
  } catch (const ENavBarError&) {
    return 0;
  }
  bar->SetButtons({TNavCommand::Home, TNavCommand::Backward, TNavCommand::Pause,
                   TNavCommand::Forward, TNavCommand::Print, TNavCommand::Help, TNavCommand::Exit});
  bar->SetScale(scale);
  Check(bar->Width() >= 0 && bar->Width() <= kLargestBar, "width out of bounds");
  Check(bar->Height() >= 0 && bar->Height() <= kLargestBar, "height out of bounds");
  auto target = MakeRef<TBitmap>(kTargetSide, kTargetSide, TPixelFormat::Argb32);
  bar->Draw(*target, -x / 2, -y / 2, 100);
  bar->Mouse(TNavMouseEvent::Move, x, y);
  bar->Mouse(TNavMouseEvent::Press, x, y);
  bar->Draw(*target, 0, 0, 50);
  TNavMouseResult result = bar->Mouse(TNavMouseEvent::Release, x, y);
  Check(result.Command == TNavCommand::None || bar->OverButton(x, y), "a click off every button");
  return 0;
}
