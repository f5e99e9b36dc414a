// Custom transitions: a small slide of its own, played over the transition's
// length, whose pictures marked "ReplaceWithEffectBuffer" show the old slide
// (1) or the new slide (2), over a background taken from either or both.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "project/ini_tree.h"
#include "render/drawer/device_picture.h"
#include "transitions/core/draw_filter.h"

namespace viv {

// A slide rendered for the transition, as a picture the effect slide's
// objects show; its render target changes with every frame.
class TEffectBufferPicture : public TDevicePicture {
 public:
  TEffectBufferPicture(int32_t width, int32_t height) : fWidth(width), fHeight(height) {}
  int32_t Width() const override { return fWidth; }
  int32_t Height() const override { return fHeight; }
  T3DTexture* DeviceTexture(T3DRenderer& renderer) override;
  void SetTarget(TRenderTargetTexture* target) { fTarget = TRef<TRenderTargetTexture>(target); }

 private:
  int32_t fWidth, fHeight;
  TRef<TRenderTargetTexture> fTarget;
};

// The effect slide as the slide producer builds it.
class TEffectSlide : public TRefObject {
 public:
  virtual TDrawItem& Item() = 0;
  // Its own time: its start + (end − start) × progress.
  virtual void SetProgress(double progress) = 0;
};

// What the show a transition belongs to lends the maker of its effect slide
// (its files, its picture services); the filter hands it over untouched.
class TEffectSlideContext : public TRefObject {};

struct TEffectSlideRequest {
  TIniSection* Section = nullptr;
  TEffectSlideContext* Context = nullptr;  // none: the maker knows no show to build with
  // Keys the slide is built with, over those of the section.
  std::vector<std::pair<std::string, std::string>> Keys;
  int32_t Width = 0, Height = 0;  // the slide area
  // The pictures of "ReplaceWithEffectBuffer" 1 and 2.
  std::function<TRef<TPictureStore>(int number)> Buffers;
};

using TEffectSlideMaker = std::function<TRef<TEffectSlide>(const TEffectSlideRequest&)>;
// The engine installs its maker at start-up (none: custom effects draw as a
// cross-fade).
void SetEffectSlideMaker(TEffectSlideMaker maker);

// The keys an effect section is built with: its background keys with their
// defaults, "TransparentBg", "CoverMode" and the area size.
std::vector<std::pair<std::string, std::string>> EffectSlideKeys(const TIniSection& section,
                                                                 int32_t width, int32_t height);

class TRealSlideFilter : public TDrawFilter {
 public:
  enum class TBackground { Own, OldSlide, NewSlide, Blend };

  explicit TRealSlideFilter(TIniSection* section, TRef<TEffectSlideContext> context = nullptr);
  // Before the filter is initialised: the show its slide is built for.
  void SetContext(TRef<TEffectSlideContext> context) { fContext = std::move(context); }

  TKind Kind() const override { return TKind::SlideEffect; }
  bool Draw(TTileTarget& target, bool second) override;
  bool DrawEffect(TSlideEffecter& effecter, TRenderTargetTexture& a,
                  TRenderTargetTexture& b) override;
  TDrawItem* HeldSlide() override;

  TBackground Background() const { return fBackground; }
  bool HasSlide() const { return fSlide != nullptr; }

 protected:
  void Setup() override;

 private:
  TRef<TIniSection> fSection;
  TRef<TEffectSlideContext> fContext;
  TBackground fBackground = TBackground::Own;
  bool fTransparent = false;
  TRef<TEffectBufferPicture> fBuffers[2];
  TRef<TEffectSlide> fSlide;
  TPixelRect fMadeFor;
};

}  // namespace viv
