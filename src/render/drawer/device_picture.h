// Pictures that already live on the device: a slide rendered for a
// transition, handed to objects that show it. The drawer draws their
// texture as it is.
#pragma once

#include "container/picture_store.h"
#include "render/device/device.h"
#include "render/textures/render_target_pool.h"

namespace viv {

class TDevicePicture : public TPictureStore {
 public:
  // None when the device cannot make it.
  virtual T3DTexture* DeviceTexture(T3DRenderer& renderer) = 0;
  // Texels carry colours multiplied by their alpha.
  virtual bool PremultipliedTexels() const { return true; }
};

// A render target's contents as a picture of the target's size.
class TRenderTargetPicture : public TDevicePicture {
 public:
  explicit TRenderTargetPicture(TRef<TRenderTargetTexture> target) : fTarget(std::move(target)) {}
  int32_t Width() const override { return fTarget->GetSize().Width; }
  int32_t Height() const override { return fTarget->GetSize().Height; }
  T3DTexture* DeviceTexture(T3DRenderer& renderer) override {
    return fTarget->GetTexture(renderer);
  }

 private:
  TRef<TRenderTargetTexture> fTarget;
};

}  // namespace viv
