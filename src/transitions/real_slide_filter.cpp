/*
 * Builds and plays custom transitions whose effect slide comes from a process-wide maker,
 * installed under a lock. TRealSlideFilter::Setup gathers the section's keys and background mode,
 * makes two buffer pictures and asks the maker for a slide for the area. Each frame, DrawEffect
 * paints the chosen background, points the buffers at the old and new render targets and sets the
 * slide's progress. HeldSlide hands the slide's item out for drawing. Without a maker or a built
 * slide, the filter draws as a cross-fade.
 */
#include "transitions/real_slide_filter.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/log.h"
#include "model/objects/viv_slide.h"
#include "render/device/screen.h"
#include "render/textures/render_target_pool.h"

namespace viv {
namespace {

// gMakerLock guards gMaker, which SetEffectSlideMaker replaces while filters copy it in Setup.
std::mutex gMakerLock;
TEffectSlideMaker gMaker;

constexpr int kOwnBackground = 4;  // "bstyle" of a background from the transition's slides

}  // namespace

T3DTexture* TEffectBufferPicture::DeviceTexture(T3DRenderer& renderer) {
  return fTarget ? fTarget->GetTexture(renderer) : nullptr;
}

void SetEffectSlideMaker(TEffectSlideMaker maker) {
  std::lock_guard guard(gMakerLock);
  gMaker = std::move(maker);
}

std::vector<std::pair<std::string, std::string>> EffectSlideKeys(const TIniSection& section,
                                                                 int32_t width, int32_t height) {
  std::vector<std::pair<std::string, std::string>> keys;
  // keep stores the section's value for key, or otherwise when the section has none.
  auto keep = [&](const char* key, const char* otherwise) {
    keys.emplace_back(key, section.ReadText(key, otherwise));
  };
  // A missing "bstyle" means 4, whose "CustomEffBg" defaults to 3, a blend.
  std::string style = section.ReadText("bstyle", std::to_string(kOwnBackground));
  keys.emplace_back("bstyle", style);
  if (style == "1") {
    keep("bcolor", "");
  } else if (style == "2") {
    keep("bfn", "");
    keep("bsize", "100");
  } else if (style == "3") {
    keep("bcolor1", "16711680");
    keep("bcolor2", "");
    keep("bcolorStyle", "1");
  } else if (style == "4") {
    keep("CustomEffBg", "3");
  }
  keep("TransparentBg", "0");
  // These three keys always take these values, whatever the section holds.
  keys.emplace_back("CoverMode", "1");
  keys.emplace_back("opt_scr_width", std::to_string(width));
  keys.emplace_back("opt_scr_height", std::to_string(height));
  return keys;
}

TRealSlideFilter::TRealSlideFilter(TIniSection* section, TRef<TEffectSlideContext> context)
    : fSection(section), fContext(std::move(context)) {}

void TRealSlideFilter::Setup() {
  // A slide built for the same area is kept, and a new area rebuilds it. The reset ensures a
  // failed rebuild leaves no stale slide.
  if (fSlide && fMadeFor == fArea) return;
  fSlide.Reset();
  fMadeFor = fArea;
  fBackground = TBackground::Own;
  if (!fSection || fArea.IsEmpty()) return;
  TEffectSlideRequest request;
  request.Section = fSection.Get();
  request.Context = fContext.Get();
  request.Width = fArea.Width();
  request.Height = fArea.Height();
  request.Keys = EffectSlideKeys(*fSection, request.Width, request.Height);
  for (const auto& [key, value] : request.Keys) {
    if (key == "TransparentBg") fTransparent = value == "1";
    // "1" selects the old slide, "2" the new one, and any other value a blend. When this key is
    // absent (bstyle is not 4), the background stays Own.
    if (key == "CustomEffBg") {
      fBackground = value == "1"   ? TBackground::OldSlide
                    : value == "2" ? TBackground::NewSlide
                                   : TBackground::Blend;
    }
  }
  for (auto& buffer : fBuffers)
    buffer = MakeRef<TEffectBufferPicture>(request.Width, request.Height);
  // The lambda holds its own references to the buffers, so they stay alive as long as the slide
  // keeps it.
  request.Buffers = [old = fBuffers[0], next = fBuffers[1]](int number) -> TRef<TPictureStore> {
    if (number == 1) return old;
    if (number == 2) return next;
    return nullptr;
  };
  TEffectSlideMaker maker;
  {
    std::lock_guard guard(gMakerLock);
    // The maker is copied under the lock and called outside it, so a slow build does not block
    // SetEffectSlideMaker.
    maker = gMaker;
  }
  if (!maker) return;
  try {
    fSlide = maker(request);
  } catch (const std::exception& error) {
    // Without its slide the effect draws as a cross-fade.
    LogLine(std::string("Effect slide not built: ") + error.what());
  }
}

bool TRealSlideFilter::Draw(TTileTarget& target, bool) {
  // The cross-fade a custom effect falls back to.
  auto alpha = static_cast<float>(std::clamp(Progress() * 255, 0.0, 255.0));
  auto l = static_cast<float>(fArea.Left), t = static_cast<float>(fArea.Top);
  auto r = static_cast<float>(fArea.Right), b = static_cast<float>(fArea.Bottom);
  return target.DrawPolygon({TTileTarget::At(l, t, alpha), TTileTarget::At(r, t, alpha),
                             TTileTarget::At(r, b, alpha), TTileTarget::At(l, b, alpha)});
}

bool TRealSlideFilter::DrawEffect(TSlideEffecter& effecter, TRenderTargetTexture& a,
                                  TRenderTargetTexture& b) {
  double p = Progress();
  // For example, progress 0.25 gives lround(63.75) = 64.
  auto blend = static_cast<uint8_t>(std::lround(std::clamp(p, 0.0, 1.0) * 255));
  if (!fSlide) return effecter.DrawWhole(a, 255) && effecter.DrawWhole(b, blend);
  bool ok = true;
  switch (fBackground) {
    case TBackground::Own: break;
    case TBackground::OldSlide: ok = effecter.DrawWhole(a, 255); break;
    case TBackground::NewSlide: ok = effecter.DrawWhole(b, 255); break;
    case TBackground::Blend: ok = effecter.DrawWhole(a, 255) && effecter.DrawWhole(b, blend); break;
  }
  // The buffers are pointed at this frame's targets before the slide is moved to this frame's
  // progress.
  fBuffers[0]->SetTarget(&a);
  fBuffers[1]->SetTarget(&b);
  fSlide->SetProgress(p);
  return ok;
}

TDrawItem* TRealSlideFilter::HeldSlide() {
  if (!fSlide) return nullptr;
  TDrawItem& item = fSlide->Item();
  // Over a background from the transition's slides, or when asked to be
  // transparent, the effect slide brings no background of its own.
  if (auto* slide = dynamic_cast<TVivSlide*>(&item))
    slide->EffectFlag = fBackground != TBackground::Own || fTransparent;
  return &item;
}

}  // namespace viv
