// The binding of one draw target to the device layer: the renderer, the
// batcher and the resources that must be made again after the device is
// lost. The drawer, the textures and the transitions draw through it.
#pragma once

#include <atomic>
#include <span>
#include <vector>

#include "model/geometry.h"
#include "render/device/device.h"
#include "render/device/device_resource.h"
#include "render/device/draw_target.h"
#include "render/device/vertex_batcher.h"

namespace viv {

class T3DScreen : public TRefObject, private TDeviceKilledMessenger {
 public:
  explicit T3DScreen(TRef<T3DEngine> engine);
  ~T3DScreen() override;

  // Binds the screen to a target (none: unbound); the renderer is made by
  // the next BeginScene.
  void BindTarget(TRef<TDrawTarget> target);
  TDrawTarget* Target() const { return fTarget.Get(); }

  // Makes a renderer when there is none (or the target's window or exclusive
  // mode changed, or the device was lost), starts the frame and sets the
  // viewport and projection of the whole target. False: nothing may be drawn.
  // A frame that will be presented and not read back may go straight into
  // the window (T3DRenderer::BeginWindowFrame).
  bool BeginScene(bool presented = false);
  // Draws what is batched, ends the frame and, when asked, presents it.
  bool EndScene(bool present);
  bool Drawing() const { return fDrawing; }
  // How many renderers were made for this screen so far: a change after the
  // first means the device was lost and made again.
  int64_t RendererGeneration() const { return fGeneration.load(); }

  bool Clear(uint32_t colour, const std::vector<TPixelRect>& rects = {},
             uint32_t flags = kClearColour);
  bool DrawTriangle(const TScreenVertex (&vertices)[3], std::span<const TBatchTexture> textures);
  // Corners in order top left, top right, bottom right, bottom left.
  bool DrawQuad(const TScreenVertex (&corners)[4], std::span<const TBatchTexture> textures);
  bool Flush();
  TVertexBuffer& Batcher() { return *fBatcher; }
  // Draws into a render-target texture (none: the target itself), with its
  // viewport and projection.
  bool SetTarget(T3DTexture* texture);
  // What SetTarget last set (none: the target itself).
  T3DTexture* CurrentTarget() const { return fCurrentTarget.Get(); }

  // The renderer of the current scene (none outside one); for shaders and constants.
  T3DRenderer* Renderer() const { return fRenderer.Get(); }
  T3DEngine& Engine() const { return *fEngine; }
  int32_t Card() const { return fCard; }
  TPixelSize TargetSize() const { return fSize; }
  float ReciprocalWidth() const { return 1.0f / static_cast<float>(std::max(fSize.Width, 1)); }
  float ReciprocalHeight() const { return 1.0f / static_cast<float>(std::max(fSize.Height, 1)); }

  // Resources whose backend objects go with a lost device; a resource that
  // goes leaves the list by itself.
  void Register(TDeviceResource& resource);
  void Unregister(TDeviceResource& resource);

  // The camera that Project and the projection of every target look from
  // (screen pixels; z towards the viewer, the camera at a negative depth).
  // Points at depth 0 land where their x and y say; a camera at depth 0 or
  // behind the screen gives no perspective at all.
  void SetCamera(const TVec3& camera);
  const TVec3& Camera() const { return fCamera; }
  // Moves everything drawn by this many pixels on the target (an item drawn
  // off screen at another place than on the frame).
  void SetScreenShift(TPointF shift);
  TPointF ScreenShift() const { return fShift; }
  TPointF Project(const TVec3& point) const;
  // The point at depth z that projects to the screen point.
  TVec3 Unproject(const TPointF& screen, float z) const;

 private:
  void DeviceKilled() override { fKilled = true; }
  // The renderer and every backend object go; the resources stay.
  void DropDevice();
  void SetFullViewport(TPixelSize size);
  void ApplyProjection();

  TRef<T3DEngine> fEngine;
  TRef<TDrawTarget> fTarget;
  TRef<T3DRenderer> fRenderer;
  TRef<TVertexBuffer> fBatcher;
  std::vector<TDeviceResource*> fResources;
  std::atomic<bool> fKilled = false;
  std::atomic<int64_t> fGeneration = 0;
  SDL_Window* fBoundWindow = nullptr;
  bool fBoundExclusive = false;
  int32_t fCard = 0;
  TPixelSize fSize;
  bool fDrawing = false;
  TVec3 fCamera;
  TPointF fShift;
  TRef<T3DTexture> fCurrentTarget;
};

}  // namespace viv
