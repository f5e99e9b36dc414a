/*
 * Backend device objects are made lazily from what each resource keeps: a shader compiles its
 * code, and a texture is created and then filled whenever construction or DropBackend left it
 * without one.
 */
#include "render/device/device_resource.h"

#include "render/device/screen.h"

namespace viv {

TDeviceResource::~TDeviceResource() {
  if (fScreen) fScreen->Unregister(*this);
}

T3DShader* TShader::Backend(T3DRenderer& renderer) {
  if (!fBackend) fBackend = renderer.CreateShader(fCode, fKind);
  return fBackend.Get();
}

T3DTexture* TCustomTexture::GetTexture(T3DRenderer& renderer) {
  if (Orphaned()) return nullptr;
  if (!fBackend) {
    fBackend = renderer.CreateTexture(fSize.Width, fSize.Height, fLevels, fKind, fFormat);
    // A freshly created texture holds nothing yet, whatever the old one held.
    fContentsValid = false;
    if (!fBackend) return nullptr;
  }
  if (!fContentsValid) fContentsValid = FillContents(*fBackend);
  fBackend->SetFiltering(Filtering);
  fBackend->SetMipFiltering(MipMapping);
  fBackend->SetLodBias(LodBias);
  return fBackend.Get();
}

void TCustomTexture::DropBackend() {
  fBackend.Reset();
  fContentsValid = false;
}

}  // namespace viv
