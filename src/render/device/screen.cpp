/*
 * Owns the renderer for one draw target and the list of resources whose backend objects must go
 * with it. BeginScene makes a renderer when there is none, or when the old one was killed, lost or
 * bound to another window or mode, then recompiles missing shaders. Triangles collect in a vertex
 * batcher, which is flushed before anything that changes state, clears or ends the frame. Most
 * methods take the recursive device mutex, so nested calls such as EndScene into Flush lock again
 * without deadlock.
 */
#include "render/device/screen.h"

#include <algorithm>

#include "base/log.h"
#include "render/device/device_mutex.h"

namespace viv {

T3DScreen::T3DScreen(TRef<T3DEngine> engine)
    : fEngine(std::move(engine)), fBatcher(MakeRef<TVertexBuffer>()) {
  // The batcher is itself a registered resource, so DropDevice drops its backend along with the
  // others.
  Register(*fBatcher);
}

T3DScreen::~T3DScreen() {
  // The target must stop calling DeviceKilled on a screen that is going away.
  if (fTarget) fTarget->SetMessenger(nullptr);
  DropDevice();
  std::lock_guard guard(DeviceMutex());
  // Resources still alive are orphaned rather than unregistered: with fScreen null their
  // destructor skips Unregister, and GetTexture refuses to make new backends.
  for (TDeviceResource* resource : fResources) {
    resource->fScreen = nullptr;
    resource->fOrphaned = true;
  }
  fResources.clear();
}

void T3DScreen::BindTarget(TRef<TDrawTarget> target) {
  std::lock_guard guard(DeviceMutex());
  // The old target stops reporting to this screen before another is bound.
  if (fTarget) fTarget->SetMessenger(nullptr);
  fTarget = std::move(target);
  if (!fTarget) {
    LogLine("No window to draw");
    DropDevice();
    return;
  }
  fTarget->SetMessenger(this);
}

void T3DScreen::DropDevice() {
  std::lock_guard guard(DeviceMutex());
  for (TDeviceResource* resource : fResources) resource->DropBackend();
  fCurrentTarget.Reset();
  fRenderer.Reset();
  fDrawing = false;
  // Clearing fKilled lets the next BeginScene build a fresh renderer instead of dropping it again.
  fKilled = false;
}

bool T3DScreen::BeginScene(bool presented) {
  std::lock_guard guard(DeviceMutex());
  // Drawing stays off unless every step below succeeds, so draw calls after a failed BeginScene
  // return false.
  fDrawing = false;
  if (!fTarget) {
    LogLine("No window to draw");
    return false;
  }
  TPixelRect client = fTarget->ClientRect();
  // A renderer made for another SDL window or exclusive mode is not reused; switching to exclusive
  // mode, for example, sets rebind.
  bool rebind =
      fRenderer && (fBoundWindow != fTarget->Window() || fBoundExclusive != fTarget->Exclusive());
  // The whole device is dropped, so every resource loses its backend before the new renderer
  // exists.
  if (fKilled || rebind || (fRenderer && fRenderer->State() == TRendererState::Lost)) DropDevice();
  if (!fRenderer) {
    if (!fEngine->CheckDevice()) return false;
    fCard = fEngine->CardForRect(client);
    TDisplayMode mode;
    // A failed display-mode query is only logged; creation goes ahead.
    if (fTarget->Window() && !fEngine->GetDisplayMode(fCard, mode)) LogLine("Can't GetDisplayMode");
    fRenderer = fEngine->CreateRenderer(*fTarget, client);
    if (!fRenderer) {
      LogLine("Can't init");
      return false;
    }
    fBoundWindow = fTarget->Window();
    fBoundExclusive = fTarget->Exclusive();
    fGeneration.fetch_add(1);
  }
  // Shaders come back from their code before anything draws with them.
  for (TDeviceResource* resource : fResources)
    if (auto* shader = dynamic_cast<TShader*>(resource); shader && !shader->HasBackend())
      shader->Backend(*fRenderer);
  fRenderer->UpdateBounds();
  // On failure fDrawing stays false.
  if (!(presented ? fRenderer->BeginWindowFrame() : fRenderer->BeginFrame())) return false;
  // The previous frame's render-to-texture reference is released.
  fCurrentTarget.Reset();
  SetFullViewport({client.Width(), client.Height()});
  fDrawing = true;
  return true;
}

void T3DScreen::SetFullViewport(TPixelSize size) {
  fSize = size;
  fRenderer->SetViewport({0, 0, size.Width, size.Height}, 0, 1);
  fRenderer->SetTransform(TTransformKind::World, IdentityMatrix());
  fRenderer->SetTransform(TTransformKind::View, IdentityMatrix());
  ApplyProjection();
}

void T3DScreen::ApplyProjection() {
  // The pixel centre moves what the perspective made, so that every point
  // shows where Project says, at any depth.
  std::array<float, 2> centre = fRenderer->GetPixelCentre();
  TMatrix4 shift = IdentityMatrix();
  // The screen shift minus the renderer's pixel-centre offset becomes the translation; a centre of
  // 0.5, 0.5 with no shift gives -0.5 each way.
  shift[12] = fShift.X - centre[0], shift[13] = fShift.Y - centre[1];
  fRenderer->SetTransform(
      TTransformKind::Projection,
      Multiply(Multiply(PerspectiveProjection(fCamera), shift), ScreenProjection(fSize)));
}

void T3DScreen::SetCamera(const TVec3& camera) {
  std::lock_guard guard(DeviceMutex());
  if (camera == fCamera) return;
  // Batched triangles were made under the old projection, so they are flushed first; outside a
  // scene only the value is stored, and BeginScene applies it.
  if (fDrawing) Flush();
  fCamera = camera;
  if (fDrawing) ApplyProjection();
}

void T3DScreen::SetScreenShift(TPointF shift) {
  std::lock_guard guard(DeviceMutex());
  if (shift.X == fShift.X && shift.Y == fShift.Y) return;
  if (fDrawing) Flush();
  fShift = shift;
  if (fDrawing) ApplyProjection();
}

bool T3DScreen::EndScene(bool present) {
  std::lock_guard guard(DeviceMutex());
  if (!fDrawing || !fRenderer) return false;
  // Each later step still runs after an earlier failure, so the frame is ended and presented
  // anyway.
  bool ok = Flush();
  ok = fRenderer->EndFrame() && ok;
  if (present) ok = fRenderer->Present({}, {}) && ok;
  fDrawing = false;
  return ok;
}

bool T3DScreen::Clear(uint32_t colour, const std::vector<TPixelRect>& rects, uint32_t flags) {
  std::lock_guard guard(DeviceMutex());
  if (!fDrawing) return false;
  // What was batched before the clear is drawn first, keeping the order of calls.
  return Flush() && fRenderer->Clear(rects, flags, colour, 1);
}

bool T3DScreen::DrawTriangle(const TScreenVertex (&vertices)[3],
                             std::span<const TBatchTexture> textures) {
  std::lock_guard guard(DeviceMutex());
  if (!fDrawing) return false;
  return fBatcher->AddTriangle(*fRenderer, vertices, textures);
}

bool T3DScreen::DrawQuad(const TScreenVertex (&corners)[4],
                         std::span<const TBatchTexture> textures) {
  // The quad splits along the diagonal from corner 0 to 2, keeping the corners' winding; the
  // second triangle is skipped if the first fails.
  const TScreenVertex first[3] = {corners[0], corners[1], corners[2]};
  const TScreenVertex second[3] = {corners[0], corners[2], corners[3]};
  return DrawTriangle(first, textures) && DrawTriangle(second, textures);
}

bool T3DScreen::Flush() {
  std::lock_guard guard(DeviceMutex());
  if (!fRenderer) return false;
  return fBatcher->Flush(*fRenderer);
}

bool T3DScreen::SetTarget(T3DTexture* texture) {
  std::lock_guard guard(DeviceMutex());
  if (!fDrawing || !Flush()) return false;
  // Renders into mip level 0 of the texture; null returns to the draw target itself.
  if (!fRenderer->SetTarget(texture ? texture->GetLevel(0).Get() : nullptr)) return false;
  fCurrentTarget = TRef<T3DTexture>(texture);
  TPixelRect client = fTarget->ClientRect();
  SetFullViewport(texture ? texture->Size() : TPixelSize{client.Width(), client.Height()});
  return true;
}

void T3DScreen::Register(TDeviceResource& resource) {
  std::lock_guard guard(DeviceMutex());
  // Registering twice changes nothing; a resource moving from another screen leaves that list
  // first, so it is on at most one list.
  if (resource.fScreen == this) return;
  if (resource.fScreen) resource.fScreen->Unregister(resource);
  resource.fScreen = this;
  resource.fOrphaned = false;
  fResources.push_back(&resource);
}

void T3DScreen::Unregister(TDeviceResource& resource) {
  std::lock_guard guard(DeviceMutex());
  if (resource.fScreen != this) return;
  resource.fScreen = nullptr;
  fResources.erase(std::remove(fResources.begin(), fResources.end(), &resource), fResources.end());
}

TPointF T3DScreen::Project(const TVec3& point) const {
  // As the projection matrix: no perspective unless the camera is in front.
  if (!(fCamera.Z < 0)) return {point.X, point.Y};
  return ProjectToScreen(point, fCamera);
}

TVec3 T3DScreen::Unproject(const TPointF& screen, float z) const {
  if (!(fCamera.Z < 0)) return {screen.X, screen.Y, z};
  // ProjectToScreen: s = c + c.z (c - p) / (p.z - c.z), solved for p at depth z.
  float k = (z - fCamera.Z) / fCamera.Z;
  return {fCamera.X - (screen.X - fCamera.X) * k, fCamera.Y - (screen.Y - fCamera.Y) * k, z};
}

}  // namespace viv
