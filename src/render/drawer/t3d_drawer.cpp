/*
 * Implements the device drawer over a 3D screen. Every primitive becomes a quad in target pixels,
 * and each quad drawn widens fDirty, the pixel rectangle touched since BeginDraw. Off-screen work
 * (Gaussian blur, unsharp masking, masks, transitions) takes render targets from a full-size pool
 * and a half-size pool, redirects the screen to them, and lays the result back on the target it
 * came from, restoring fDirty around the work. Pixel shaders are built once per name and switched
 * by UseShader and StopShader, which flush batched quads first. BeginDraw must open each frame and
 * EndDraw close it, and fLock guards the texture sets and uploads shared with the preparing calls.
 */
#include "render/drawer/t3d_drawer.h"

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "image/bitmap_store.h"
#include "model/generated_pictures.h"
#include "model/objects/viv_image.h"
#include "render/device/edge_quads.h"
#include "render/drawer/box_fill.h"
#include "render/drawer/device_picture.h"
#include "render/drawer/gauss_blur_schedule.h"
#include "render/shaders/pixel_shaders.h"
#include "render/textures/texture_store.h"

namespace viv {
namespace {

// Maps a percentage to an alpha byte: 100 gives 255, 50 gives lround(127.5) = 128, and values
// below 0 or above 100 clamp to 0 or 255.
uint8_t OpacityByte(float percent) {
  return static_cast<uint8_t>(std::clamp(std::lround(percent * 2.55f), 0L, 255L));
}

// An empty rectangle adds nothing, so an empty fDirty widened by one quad's box equals that box.
TPixelRect Union(const TPixelRect& a, const TPixelRect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

// Every texture stage gets the same coordinate. A caller that needs a second set overwrites Tex[1]
// afterwards.
TScreenVertex Vertex(const TVec3& at, uint32_t colour, TPointF tex) {
  TScreenVertex v;
  v.X = at.X, v.Y = at.Y, v.Z = at.Z, v.Colour = colour;
  v.Tex.fill(tex);
  return v;
}

}  // namespace

// The pools, the effecter and the antialiaser are built on *fScreen, and the effecter on
// *fFullPool as well, so those must already exist when they are made.
T3DDrawer::T3DDrawer(TRef<T3DEngine> engine)
    : fScreen(MakeRef<T3DScreen>(std::move(engine))),
      fFullPool(std::make_unique<TRenderTargetManager>(*fScreen)),
      fHalfPool(std::make_unique<TRenderTargetManager>(*fScreen)),
      fEffecter(std::make_unique<TSlideEffecter>(*fScreen, *fFullPool)),
      fAntialiaser(std::make_unique<TBoxAntialiaser>(*fScreen)),
      fTextures(MakeRef<TTextureManager6>(*fScreen)) {}

// Runs under the lock, while the screen these targets and frames were made on still exists.
T3DDrawer::~T3DDrawer() {
  std::lock_guard guard(fLock);
  fEffecter->Reset();
  fSharpenTarget.Reset();
  fVideoFrames.clear();
}

// --- binding

void T3DDrawer::BindTarget(TRef<TDrawTarget> target) {
  // Every pixel shader is built and registered as soon as a target is bound, so none is first
  // built in the middle of a frame.
  std::lock_guard guard(fLock);
  fScreen->BindTarget(std::move(target));
  for (const std::string_view name : PixelShaderNames()) Shader(std::string(name));
}

void T3DDrawer::Close() {
  // Pending uploads are dropped and effect targets returned before the target is unbound.
  std::lock_guard guard(fLock);
  fUploads.Clear();
  fEffecter->Reset();
  fScreen->BindTarget(nullptr);
}

TShader& T3DDrawer::Shader(const std::string& name) {
  // Each shader is made once per name and registered with the screen; later calls return the
  // cached one.
  auto found = fShaders.find(name);
  if (found != fShaders.end()) return *found->second;
  auto shader = MakeRef<TShader>(std::string(PixelShaderSource(name)), TShaderKind::Pixel);
  fScreen->Register(*shader);
  return *fShaders.emplace(name, shader).first->second;
}

bool T3DDrawer::UseShader(const std::string& name) {
  // Pending quads are flushed first, so they are drawn with the shader that was active when they
  // were queued. Fails with no renderer, with a failed flush, or when the shader has no backend on
  // this renderer.
  T3DRenderer* renderer = Renderer();
  if (!renderer || !fScreen->Flush()) return false;
  T3DShader* backend = Shader(name).Backend(*renderer);
  return backend && renderer->UseShader(backend);
}

void T3DDrawer::StopShader() {
  // Unbinds stages 1 and up as well, so lookup tables bound for a shader are not sampled by later
  // quads.
  if (T3DRenderer* renderer = Renderer()) {
    fScreen->Flush();
    renderer->UseShader(nullptr);
    for (int32_t stage = 1; stage < kMaxTextureStages; ++stage) renderer->BindTexture(stage, nullptr);
  }
}

int T3DDrawer::QualityTier() const { return fScreen->Engine().QualityTier(fScreen->Card()); }

// --- frames

bool T3DDrawer::BeginDraw() {
  // The target rectangle is the view rectangle clipped to the target. Failing that, it is the
  // fixed view size, centred and clipped; failing that, the whole target. For example, a 1920 by
  // 1080 target with a fixed 1280 by 720 view gives left 320 and top 180. Each frame also resets
  // fDirty, the effect and blur flags and the pool sizes; the half pool gets half the target,
  // rounded down.
  std::lock_guard guard(fLock);
  // A frame only shown goes straight into the window; one that is read back
  // (CaptureFrame) is drawn into the back buffer.
  if (!fScreen->BeginScene(PresentFrames)) return false;
  TPixelSize size = fScreen->TargetSize();
  TPixelRect whole{0, 0, size.Width, size.Height};
  fTargetRect = whole;
  if (TPixelRect inside = Intersect(fViewRect, whole); !inside.IsEmpty()) {
    fTargetRect = inside;
  } else if (fFixedView.Width > 0 && fFixedView.Height > 0) {
    int32_t w = std::min(fFixedView.Width, size.Width), h = std::min(fFixedView.Height, size.Height);
    int32_t left = (size.Width - w) / 2, top = (size.Height - h) / 2;
    fTargetRect = {left, top, left + w, top + h};
  }
  float cx = static_cast<float>(fTargetRect.Left + fTargetRect.Right) / 2;
  float cy = static_cast<float>(fTargetRect.Top + fTargetRect.Bottom) / 2;
  // Without a set camera, it sits over the rectangle's centre at a distance equal to the
  // rectangle's height, and at least 1.
  fScreen->SetCamera(
      fCamera ? *fCamera : TVec3{cx, cy, -static_cast<float>(std::max(fTargetRect.Height(), 1))});
  fScreen->SetScreenShift({});
  fFullPool->SetSize(size);
  fHalfPool->SetSize({size.Width / 2, size.Height / 2});
  // Until SetLogicalView is called, one view unit is one target pixel.
  if (!fViewSet) {
    fView.Rect = {0, 0, static_cast<float>(fTargetRect.Width()),
                  static_cast<float>(fTargetRect.Height())};
    fView.Size = {fView.Rect.Right, fView.Rect.Bottom};
    fView.Scale = {1, 1, 1};
  }
  fDirty = {};
  fInEffect = false;
  fBlurring = false;
  return true;
}

bool T3DDrawer::EndDraw() {
  // A sharpen still open is closed with amount 0, which lays its content back on the frame. The
  // effecter's targets are returned before the scene ends.
  std::lock_guard guard(fLock);
  StopShader();
  if (fSharpenTarget) EndSharpen(0);
  fEffecter->Reset();
  return fScreen->EndScene(PresentFrames);
}

bool T3DDrawer::IsReady() { return fScreen->Drawing() && Renderer(); }

void T3DDrawer::SetFixedViewSize(int32_t width, int32_t height) {
  // Negative sizes become 0, and a zero side makes BeginDraw ignore the fixed view.
  fFixedView = {std::max(width, 0), std::max(height, 0)};
}

bool T3DDrawer::PrimeDevice() {
  T3DRenderer* renderer = Renderer();
  return renderer && fScreen->Flush() && renderer->PrimeDraw();
}

bool T3DDrawer::Clear(uint32_t colour, bool stencil) {
  return fScreen->Clear(colour, {}, kClearColour | (stencil ? kClearStencil : 0));
}

bool T3DDrawer::Fill(uint32_t colour, const TPixelRect& rect) {
  // An empty rectangle counts as success and draws nothing.
  if (rect.IsEmpty()) return true;
  float l = static_cast<float>(rect.Left), t = static_cast<float>(rect.Top),
        r = static_cast<float>(rect.Right), b = static_cast<float>(rect.Bottom);
  const TVec3 corners[4] = {{l, t, 0}, {r, t, 0}, {r, b, 0}, {l, b, 0}};
  const uint32_t colours[4] = {colour, colour, colour, colour};
  const TPointF tex[4] = {};
  return DrawPixelQuad(corners, colours, tex, {}, 0);
}

void T3DDrawer::SetLogicalView(const TRectF& rect, TSizeF size, bool clear, const TVec3& scale) {
  // A scale side that is zero or negative is derived from the target rectangle: a view 960 wide on
  // a target rectangle 1920 wide gets X scale 2. An unset Z takes the Y scale. The clear happens
  // only while a scene is open.
  fView = {rect, size, scale};
  // Without a scale the view fills the target rectangle.
  if (fView.Scale.X <= 0 && rect.Width() > 0)
    fView.Scale.X = static_cast<float>(fTargetRect.Width()) / rect.Width();
  if (fView.Scale.Y <= 0 && rect.Height() > 0)
    fView.Scale.Y = static_cast<float>(fTargetRect.Height()) / rect.Height();
  if (fView.Scale.Z <= 0) fView.Scale.Z = fView.Scale.Y;
  fViewSet = true;
  if (clear && fScreen->Drawing()) Clear(0xFF000000, false);
}

// --- quads

void T3DDrawer::ExtendDirty(const TVec3 (&corners)[4]) {
  // Projects the four corners and widens fDirty by their bounding box, clamped to the target. A
  // corner at or behind the camera cannot be projected, so it stands for the target's edge on its
  // side of the camera.
  TPixelSize size = fScreen->TargetSize();
  const TVec3& camera = fScreen->Camera();
  float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
  for (const TVec3& corner : corners) {
    TPointF p;
    if (corner.Z <= camera.Z) {
      // Behind the camera: the edge of the target it points to.
      p.X = corner.X < camera.X ? 0.0f : static_cast<float>(size.Width);
      p.Y = corner.Y < camera.Y ? 0.0f : static_cast<float>(size.Height);
    } else {
      p = fScreen->Project(corner);
    }
    // The screen shift is added after projection.
    p.X += fScreen->ScreenShift().X, p.Y += fScreen->ScreenShift().Y;
    left = std::min(left, p.X), right = std::max(right, p.X);
    top = std::min(top, p.Y), bottom = std::max(bottom, p.Y);
  }
  auto clampTo = [](float v, int32_t limit) {
    return static_cast<int32_t>(std::clamp(v, 0.0f, static_cast<float>(limit)));
  };
  // Left and top round down and right and bottom round up, so pixels the quad only partly covers
  // are included.
  TPixelRect box{clampTo(std::floor(left), size.Width), clampTo(std::floor(top), size.Height),
                 clampTo(std::ceil(right), size.Width), clampTo(std::ceil(bottom), size.Height)};
  fDirty = Union(fDirty, box);
}

bool T3DDrawer::QuadHidesTarget(const TVec3 (&corners)[4]) const {
  // An antialiased edge fades from half a pixel inside it to half a pixel
  // outside, and the target's pixel centres lie half a pixel or more inside
  // its corners: with the corners on or inside the quad's edges, every pixel
  // centre takes the quad at full strength. So a picture that fills the
  // target exactly (a photo fitted to the slide, not zoomed) hides it too.
  // The margin allows for the projection's rounding (a thousandth of a pixel
  // moves a full pixel's alpha by less than a fifth of a level).
  constexpr double kMargin = -1e-3;
  TPixelSize size = fScreen->TargetSize();
  const TVec3& camera = fScreen->Camera();
  TPointF p[4];
  for (int i = 0; i < 4; ++i) {
    // A corner at or behind the camera cannot be projected, so no claim is made.
    if (corners[i].Z <= camera.Z) return false;
    p[i] = fScreen->Project(corners[i]);
    p[i].X += fScreen->ScreenShift().X, p[i].Y += fScreen->ScreenShift().Y;
  }
  // Every corner of the target lies inside the quad, at least the margin
  // away from each of its edges (on the inner side, whichever way it turns).
  double area = 0;
  // Twice the signed area (the shoelace sum) gives the quad's winding. turn makes the inside test
  // work either way round, and a zero area never hides the target.
  for (int i = 0; i < 4; ++i) {
    const TPointF& a = p[i];
    const TPointF& b = p[(i + 1) % 4];
    area += static_cast<double>(a.X) * b.Y - static_cast<double>(b.X) * a.Y;
  }
  if (area == 0) return false;
  double turn = area > 0 ? 1 : -1;
  auto w = static_cast<double>(size.Width), h = static_cast<double>(size.Height);
  const double targetCorners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  for (int i = 0; i < 4; ++i) {
    const TPointF& a = p[i];
    const TPointF& b = p[(i + 1) % 4];
    double ex = b.X - a.X, ey = b.Y - a.Y;
    double length = std::hypot(ex, ey);
    if (length == 0) return false;
    for (const auto& c : targetCorners) {
      // This is the signed distance of the target corner from the edge line, positive on the inner
      // side. Any corner more than the margin outside any edge fails.
      double inside = turn * (ex * (c[1] - a.Y) - ey * (c[0] - a.X)) / length;
      if (inside < kMargin) return false;
    }
  }
  return true;
}

bool T3DDrawer::DrawPixelQuad(const TVec3 (&corners)[4], const uint32_t (&colours)[4],
                              const TPointF (&texCoords)[4],
                              std::span<const TBatchTexture> textures, uint8_t edges) {
  // edges selects the antialiased sides. An untextured quad goes through the box antialiaser and a
  // textured one through edge quads; with no edges a plain quad is drawn.
  ExtendDirty(corners);
  TScreenVertex v[4];
  for (int i = 0; i < 4; ++i) v[i] = Vertex(corners[i], colours[i], texCoords[i]);
  if (edges) {
    if (textures.empty()) return fAntialiaser->DrawBox(*fScreen, v, edges);
    return DrawEdgeAntialiasedQuad(*fScreen, v, textures, edges);
  }
  return fScreen->DrawQuad(v, textures);
}

// Texture coordinates are the rectangle's pixels over targetSize: a rectangle from 0 to 960 on a
// 1920-wide target samples u from 0 to 0.5.
bool T3DDrawer::DrawTargetRect(const TPixelRect& rect, TSizeF targetSize,
                               std::span<const TBatchTexture> textures, uint32_t colour) {
  float l = static_cast<float>(rect.Left), t = static_cast<float>(rect.Top),
        r = static_cast<float>(rect.Right), b = static_cast<float>(rect.Bottom);
  const TVec3 corners[4] = {{l, t, 0}, {r, t, 0}, {r, b, 0}, {l, b, 0}};
  const uint32_t colours[4] = {colour, colour, colour, colour};
  float w = targetSize.Width, h = targetSize.Height;
  const TPointF tex[4] = {{l / w, t / h}, {r / w, t / h}, {r / w, b / h}, {l / w, b / h}};
  return DrawPixelQuad(corners, colours, tex, textures, 0);
}

bool T3DDrawer::DrawImage(TPictureStore& picture, const TVec3& origin,
                          const TImageDrawParams& params, const TVec3& axisY, const TVec3& axisX,
                          TSizeF size) {
  T3DRenderer* renderer = Renderer();
  // Zero opacity or an empty picture returns true, since having nothing to draw is not a failure.
  if (!renderer || !fScreen->Drawing()) return false;
  uint8_t opacity = OpacityByte(params.Opacity);
  if (opacity == 0 || picture.Width() <= 0 || picture.Height() <= 0) return true;
  TVec3 o = ToPixels(origin), ax = ToPixelVector(axisX) * size.Width,
        ay = ToPixelVector(axisY) * size.Height;
  const TVec3 corners[4] = {o, o + ax, o + ax + ay, o + ay};
  uint8_t edges = params.Antialiased && !params.Animated ? kAllEdges : 0;
  float width = static_cast<float>(picture.Width()), height = static_cast<float>(picture.Height());
  // An empty source means the whole picture.
  TRectF source = params.Source.IsEmpty() ? TRectF{0, 0, width, height} : params.Source;

  // A picture standing in for a transition's slide shows the slide's target.
  TPictureStore* shown = &picture;
  // A sized wrapper around a device picture is drawn from the wrapped picture's texture. Its
  // source rectangle is still divided by the wrapper's own width and height.
  if (auto* sized = dynamic_cast<TSizedPicture*>(&picture);
      sized && dynamic_cast<TDevicePicture*>(sized->Source()))
    shown = sized->Source();
  if (auto* device = dynamic_cast<TDevicePicture*>(shown)) {
    T3DTexture* texture = device->DeviceTexture(*renderer);
    if (!texture) return false;
    texture->SetFiltering(params.Filtering != TDrawFiltering::Nearest);
    texture->SetAddressing(TAddressing::Clamp, TAddressing::Clamp);
    // Opacity goes into the vertex alpha, and texture colours pass through unchanged.
    uint32_t colour = static_cast<uint32_t>(opacity) << 24 | 0xFFFFFF;
    const uint32_t colours[4] = {colour, colour, colour, colour};
    const TPointF tex[4] = {{source.Left / width, source.Top / height},
                            {source.Right / width, source.Top / height},
                            {source.Right / width, source.Bottom / height},
                            {source.Left / width, source.Bottom / height}};
    const TBatchTexture textures[] = {{texture, device->PremultipliedTexels(), true}};
    return DrawPixelQuad(corners, colours, tex, textures, edges);
  }
  auto* store = dynamic_cast<TBitmapStore*>(&picture);
  if (!store) return false;

  // The texture sets are shared with PrepareImage, UploadAhead and ReleaseImage, so the rest of
  // the drawing runs under the lock.
  std::lock_guard guard(fLock);
  int level = std::clamp(params.MipLevel, 0, kMaxMipLevel);
  TMultiTexture6* set = TextureSetFor(*store, *fTextures, level, params.Columns, params.Rows,
                                      params.Antialiased, params.Animated);
  if (!set) return false;
  bool grading = params.Grading != TColourGrading::None && params.Lower && params.Upper;
  set->SetPremultiplied(params.Premultiplied || grading);
  set->TextColour = params.TextColour & 0xFFFFFF;
  set->Opacity = opacity;
  set->Linear = params.Filtering != TDrawFiltering::Nearest;
  set->LodBias = params.LodBias;
  // The texture addresses the reduced picture.
  float reduce = std::ldexp(1.0f, -level);
  // Level 2 gives reduce 0.25, so a source from 0 to 800 addresses 0 to 200 of the reduced
  // picture.
  TRectF reduced{source.Left * reduce, source.Top * reduce, source.Right * reduce,
                 source.Bottom * reduce};
  bool ok = true;
  if (grading) {
    // Filling a tile binds its texture to the active stage: the tiles are
    // made before the lookups take stages 1 and 2.
    for (const auto& tile : set->Tiles())
      if (tile->Screen() == fScreen.Get()) tile->GetTexture(*renderer);
    bool grid = params.Grading == TColourGrading::Grid;
    ok = UseShader(grid ? "color_grading" : "color_grade_linear");
    TBaseTexture* lower = params.Lower->GetTexture(*renderer);
    TBaseTexture* upper = params.Upper->GetTexture(*renderer);
    const float constants[4] = {params.ColourFraction, 0, 0, 0};
    ok = ok && lower && upper && renderer->BindTexture(1, lower) &&
         renderer->BindTexture(2, upper) && renderer->SetShaderConstants(0, constants, 1, false);
  }
  // The texture set draws itself instead of going through DrawPixelQuad, so the dirty box is
  // widened here.
  ExtendDirty(corners);
  ok = ok && set->Draw(*fScreen, reduced, {corners[0], corners[1], corners[2], corners[3]}, edges);
  // The grading shader is switched off even when drawing failed.
  if (grading) StopShader();
  return ok;
}

bool T3DDrawer::DrawBox(const TVec3& origin, TSizeF size, const TBoxFill& fill,
                        const TVec3& axisY, const TVec3& axisX) {
  if (!fScreen->Drawing()) return false;
  // Opacity is applied to each corner colour after the fill's colours are chosen. An opacity of
  // zero or less draws nothing and succeeds.
  std::array<uint32_t, 4> colours = BoxCornerColours(fill.FillCode, fill.Colour1, fill.Colour2);
  if (fill.Opacity <= 0) return true;
  for (uint32_t& colour : colours) colour = ApplyBoxOpacity(colour, fill.Opacity);
  TVec3 o = ToPixels(origin), ax = ToPixelVector(axisX) * size.Width,
        ay = ToPixelVector(axisY) * size.Height;
  const TVec3 corners[4] = {o, o + ax, o + ax + ay, o + ay};
  const uint32_t vertexColours[4] = {colours[0], colours[1], colours[2], colours[3]};
  const TPointF tex[4] = {};
  return DrawPixelQuad(corners, vertexColours, tex, {}, fill.Edges);
}

bool T3DDrawer::DrawSegment(const TVec3& from, const TVec3& to, uint32_t colour) {
  if (!fScreen->Drawing()) return false;
  // One pixel wide across the line, on the screen.
  TVec3 a = ToPixels(from), b = ToPixels(to);
  float dx = b.X - a.X, dy = b.Y - a.Y, length = std::hypot(dx, dy);
  if (length <= 0) return true;
  // Half a pixel on either side of the line, at right angles to it. A segment from (0,0) to (10,0)
  // in pixels gives across = (0, 0.5), a quad one pixel high. A zero-length segment draws nothing.
  TVec3 across{-dy / length * 0.5f, dx / length * 0.5f, 0};
  const TVec3 corners[4] = {a - across, b - across, b + across, a + across};
  const uint32_t colours[4] = {colour, colour, colour, colour};
  const TPointF tex[4] = {};
  return DrawPixelQuad(corners, colours, tex, {}, 0);
}

// --- video

TRef<T3DYUV> T3DDrawer::CreateVideoFrame(int32_t width, int32_t height, int kind) {
  // The frame is also kept in fVideoFrames, so it lives until the destructor clears that list,
  // whatever the caller does with its own reference.
  std::lock_guard guard(fLock);
  // Every GL 3.3 device samples one-channel textures, and the shaders make
  // RGB from the planes.
  auto frame = MakeRef<T3DYUV>(*fScreen, width, height, kind, true);
  fVideoFrames.push_back(frame);
  return frame;
}

bool T3DDrawer::DrawVideoFrame(T3DYUV& frame, const TVec3& origin, const TVideoDrawParams& params,
                               const TVec3& axisY, const TVec3& axisX, TSizeF size) {
  // There are three ways to draw a frame: a single-picture frame drawn directly or through the
  // object's tables; planes converted by plain YUV arithmetic; or planes through lookup tables,
  // with optional deinterlacing and chroma key. TexRect is used as texture coordinates as it
  // stands.
  T3DRenderer* renderer = Renderer();
  if (!renderer || !fScreen->Drawing()) return false;
  uint8_t opacity = OpacityByte(params.Opacity);
  if (opacity == 0) return true;
  TVec3 o = ToPixels(origin), ax = ToPixelVector(axisX) * size.Width,
        ay = ToPixelVector(axisY) * size.Height;
  const TVec3 corners[4] = {o, o + ax, o + ax + ay, o + ay};
  uint32_t colour = static_cast<uint32_t>(opacity) << 24 | 0xFFFFFF;
  const uint32_t colours[4] = {colour, colour, colour, colour};
  const TRectF& r = params.TexRect;
  const TPointF tex[4] = {
      {r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
  std::vector<TBatchTexture> textures;
  for (int32_t i = 0; i < frame.PlaneCount(); ++i) {
    T3DTexture* texture = frame.Plane(i).GetTexture(*renderer);
    if (!texture) return false;
    texture->SetAddressing(TAddressing::Clamp, TAddressing::Clamp);
    texture->SetFiltering(true);
    // Planes are not marked as carrying alpha, and each is sampled with clamped bilinear
    // filtering.
    textures.push_back({texture, false, false});
  }
  if (frame.Kind() != T3DYUV::TKind::Planes) {
    // One picture: RGBA as it is, grey through the fixed stages.
    textures[0].HasAlpha = frame.Kind() == T3DYUV::TKind::Rgba;
    // Grey frames, and RGBA frames without both tables, go through the fixed stages.
    if (frame.Kind() != T3DYUV::TKind::Rgba || !params.Lower || !params.Upper)
      return DrawPixelQuad(corners, colours, tex, textures, 0);
    // RGBA frames through the object's tables, as pictures are: the RGB video
    // table's conversion for the display and the object's colour filters.
    TBaseTexture* lower = params.Lower->GetTexture(*renderer);
    TBaseTexture* upper = params.Upper->GetTexture(*renderer);
    const float constants[4] = {params.ColourFraction, 0, 0, 0};
    bool ok = UseShader("color_grading") && lower && upper && renderer->BindTexture(1, lower) &&
              renderer->BindTexture(2, upper) &&
              renderer->SetShaderConstants(0, constants, 1, false);
    ok = ok && DrawPixelQuad(corners, colours, tex, textures, 0);
    StopShader();
    return ok;
  }
  float lines = static_cast<float>(frame.Height());
  if (params.PlainYuv && !params.Deinterlace) {
    // No lookup to read: the YUV arithmetic itself, a third of the texture
    // reads of the table's way (most of a frame's cost on a software renderer).
    float key[20] = {};
    // The twenty floats fill five constant registers of four. Only the key entries in registers 3
    // and 4 are set; the rest stay zero.
    key[12] = params.KeyThreshold;
    key[13] = params.KeySoftness;
    key[14] = params.ChromaKey ? 1.0f : 0.0f;
    key[16] = params.KeyU;
    key[17] = params.KeyV;
    bool ok = UseShader("yuv_video") && renderer->SetShaderConstants(0, key, 5, false) &&
              DrawPixelQuad(corners, colours, tex, textures, 0);
    StopShader();
    return ok;
  }
  // The identity grid is made once, from an empty base and an empty filter chain. It stands in for
  // whichever table the parameters lack.
  if (!fIdentityGrid) {
    fIdentityGrid = MakeRef<TColorLookupTexture>(TColorLookupTexture::TKind::Grid,
                                                 std::vector<uint32_t>{}, TFilterChain{});
    fScreen->Register(*fIdentityGrid);
  }
  // Chroma key and deinterlacing each pick a variant of the grading shader.
  const char* shader = params.ChromaKey
                           ? (params.Deinterlace ? "color_grade_chroma_deinter"
                                                 : "color_grade_chromakey")
                           : (params.Deinterlace ? "color_grade_deinter" : "color_grade_video");
  TBaseTexture* lower = (params.Lower ? params.Lower : fIdentityGrid)->GetTexture(*renderer);
  TBaseTexture* upper = (params.Upper ? params.Upper : fIdentityGrid)->GetTexture(*renderer);
  // Registers: 0 holds the colour fraction, 1 the line count and its inverse, 2 the field offset,
  // 3 the key threshold and softness, and 4 the key's U and V.
  const float constants[20] = {params.ColourFraction, 0, 0, 0,
                               lines, 1 / lines, 0, 0,
                               static_cast<float>(params.FieldOffset), 0, 0, 0,
                               params.KeyThreshold, params.KeySoftness, 0, 0,
                               params.KeyU, params.KeyV, 0, 0};
  // Here the tables go to stages 3 and 4, not to 1 and 2 as they do for pictures and RGBA frames.
  bool ok = UseShader(shader) && lower && upper && renderer->BindTexture(3, lower) &&
            renderer->BindTexture(4, upper) && renderer->SetShaderConstants(0, constants, 5, false);
  ok = ok && DrawPixelQuad(corners, colours, tex, textures, 0);
  StopShader();
  return ok;
}

// --- off-screen passes

void T3DDrawer::DrawReadyItem(TDrawItem& item) {
  // Blur is in thousandths of a display unit: blur 5000 at display scale 2 is a 10-pixel radius.
  // fBlurring keeps a blurred item nested in another blur from starting a second Gaussian; such an
  // item is drawn plainly inside the outer one.
  float blur = item.GetBlur();
  if (blur > 0 && !fBlurring) {
    DrawGaussian(item, blur / 1000.0 * DisplayScale());
  } else if (blur < 0 && QualityTier() == 2 && !fSharpenTarget) {
    // Negative blur sharpens, but only at quality tier 2 and when no sharpen is open. The amount
    // is −blur / 100 times the display scale, so −50 at scale 1 gives 0.5. On an exception the
    // sharpen is closed with amount 0 before the exception goes on.
    if (!BeginSharpen()) {
      item.Draw(*this);
      return;
    }
    try {
      item.Draw(*this);
    } catch (...) {
      EndSharpen(0);
      throw;
    }
    EndSharpen(-blur / 100.0f * DisplayScale());
  } else {
    item.Draw(*this);
  }
}

// Runs one separable seven-tap pass from a half-size target. The step becomes texture units: step
// 4 on a half target 960 wide gives 4 / 960. Register 0 holds the weights from GaussWeights and
// register 1 the step.
bool T3DDrawer::BlurPass(const char* shader, TRenderTargetTexture& source, const TPixelRect& rect,
                         double strength, int32_t step, bool horizontal, bool toFrame) {
  T3DRenderer* renderer = Renderer();
  T3DTexture* texture = renderer ? source.GetTexture(*renderer) : nullptr;
  if (!texture || !UseShader(shader)) return false;
  std::array<double, 4> w = GaussWeights(strength);
  TPixelSize half = source.GetSize();
  float stepUnit = static_cast<float>(step) /
                   static_cast<float>(horizontal ? std::max(half.Width, 1) : std::max(half.Height, 1));
  const float constants[8] = {static_cast<float>(w[0]), static_cast<float>(w[1]),
                              static_cast<float>(w[2]), static_cast<float>(w[3]),
                              stepUnit, 0, 0, 0};
  texture->SetFiltering(true);
  texture->SetAddressing(TAddressing::Clamp, TAddressing::Clamp);
  renderer->SetShaderConstants(0, constants, 2, false);
  const TBatchTexture textures[] = {{texture, true, true}};
  bool ok;
  // The final pass writes to the frame at full size: pixel coordinates double, while texture
  // coordinates stay those of the half rectangle.
  if (toFrame) {
    // Back at full size, where the item is.
    float l = static_cast<float>(rect.Left), t = static_cast<float>(rect.Top),
          r = static_cast<float>(rect.Right), b = static_cast<float>(rect.Bottom);
    float hw = static_cast<float>(half.Width), hh = static_cast<float>(half.Height);
    const TVec3 corners[4] = {{2 * l, 2 * t, 0}, {2 * r, 2 * t, 0}, {2 * r, 2 * b, 0}, {2 * l, 2 * b, 0}};
    const uint32_t colours[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    const TPointF tex[4] = {{l / hw, t / hh}, {r / hw, t / hh}, {r / hw, b / hh}, {l / hw, b / hh}};
    ok = DrawPixelQuad(corners, colours, tex, textures, 0);
  } else {
    ok = DrawTargetRect(rect, {static_cast<float>(half.Width), static_cast<float>(half.Height)},
                        textures, 0xFFFFFFFF);
  }
  StopShader();
  return ok;
}

void T3DDrawer::DrawGaussian(TDrawItem& item, double radiusPixels) {
  // Draws the item alone into a full-size target, halves that into a half-size target, blurs
  // there, and lays the result back on the frame. If either target is missing, the item is drawn
  // unblurred. The schedule works in half-size texels, hence radiusPixels / 2.
  T3DRenderer* renderer = Renderer();
  T3DTexture* frameTarget = fScreen->CurrentTarget();
  TRef<TRenderTargetTexture> full = fFullPool->Take();
  TRef<TRenderTargetTexture> small = fHalfPool->Take();
  T3DTexture* fullTexture = full && renderer ? full->GetTexture(*renderer) : nullptr;
  T3DTexture* smallTexture = small && renderer ? small->GetTexture(*renderer) : nullptr;
  if (!fullTexture || !smallTexture) {
    item.Draw(*this);
    return;
  }
  // fDirty is cleared so that the item's own drawing measures its rectangle. The saved value comes
  // back at the end with that rectangle added, and on an exception without it.
  TPixelRect savedDirty = fDirty;
  auto giveBack = [&] {
    fBlurring = false;
    fScreen->SetTarget(frameTarget);
    fFullPool->GiveBack(full);
    fHalfPool->GiveBack(small);
  };
  // The item alone, at full size.
  fBlurring = true;
  fDirty = {};
  fScreen->SetTarget(fullTexture);
  fScreen->Clear(0);
  try {
    item.Draw(*this);
  } catch (...) {
    giveBack();
    fDirty = savedDirty;
    throw;
  }
  TPixelRect itemRect = fDirty;
  TPixelSize fullSize = full->GetSize(), halfSize = small->GetSize();
  // Reduced to half size.
  fScreen->SetTarget(smallTexture);
  fScreen->Clear(0);
  fullTexture->SetFiltering(true);
  fullTexture->SetAddressing(TAddressing::Clamp, TAddressing::Clamp);
  {
    const TBatchTexture textures[] = {{fullTexture, true, true}};
    // u and v cover exactly twice the half target's pixels. For a 1921-wide full target the half
    // is 960 wide and u = 1920 / 1921, so each half texel falls between two whole full pixels.
    float u = 2.0f * static_cast<float>(halfSize.Width) / static_cast<float>(fullSize.Width);
    float v = 2.0f * static_cast<float>(halfSize.Height) / static_cast<float>(fullSize.Height);
    float w = static_cast<float>(halfSize.Width), h = static_cast<float>(halfSize.Height);
    const TVec3 corners[4] = {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}};
    const uint32_t colours[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    const TPointF tex[4] = {{0, 0}, {u, 0}, {u, v}, {0, v}};
    DrawPixelQuad(corners, colours, tex, textures, 0);
  }
  TGaussSchedule schedule = GaussScheduleFor(radiusPixels / 2);
  // The item rectangle in half texels, rounded outwards: 101..301 becomes 50..151.
  TPixelRect halfItem{itemRect.Left / 2, itemRect.Top / 2, (itemRect.Right + 1) / 2,
                      (itemRect.Bottom + 1) / 2};
  TPixelRect halfWhole{0, 0, halfSize.Width, halfSize.Height};
  // Each pass reaches kTapsRadius steps, so its area grows by 7 × step texels on each side,
  // clipped to the half target.
  auto grown = [&](int32_t step) {
    int32_t by = static_cast<int32_t>(kTapsRadius) * step;
    return Intersect({halfItem.Left - by, halfItem.Top - by, halfItem.Right + by,
                      halfItem.Bottom + by},
                     halfWhole);
  };
  // Under one texel of radius, the full and half pictures are blended in gauss_mix by MixAlpha
  // over the item's rectangle. The second set of coordinates addresses the half target at twice
  // its pixel size.
  if (schedule.MixOnly) {
    fScreen->SetTarget(frameTarget);
    if (UseShader("gauss_mix")) {
      const float constants[4] = {static_cast<float>(schedule.MixAlpha), 0, 0, 0};
      renderer->SetShaderConstants(0, constants, 1, false);
      smallTexture->SetFiltering(true);
      const TBatchTexture textures[] = {{fullTexture, true, true}, {smallTexture, true, true}};
      float l = static_cast<float>(itemRect.Left), t = static_cast<float>(itemRect.Top),
            r = static_cast<float>(itemRect.Right), b = static_cast<float>(itemRect.Bottom);
      float fw = static_cast<float>(fullSize.Width), fh = static_cast<float>(fullSize.Height);
      float sw = 2.0f * static_cast<float>(halfSize.Width), sh = 2.0f * static_cast<float>(halfSize.Height);
      TScreenVertex v[4];
      const float xy[4][2] = {{l, t}, {r, t}, {r, b}, {l, b}};
      for (int i = 0; i < 4; ++i) {
        v[i] = Vertex({xy[i][0], xy[i][1], 0}, 0xFFFFFFFF, {xy[i][0] / fw, xy[i][1] / fh});
        v[i].Tex[1] = {xy[i][0] / sw, xy[i][1] / sh};
      }
      fScreen->DrawQuad(v, textures);
      StopShader();
    }
  } else {
    TRef<TRenderTargetTexture> other = fHalfPool->Take();
    T3DTexture* otherTexture = other ? other->GetTexture(*renderer) : nullptr;
    if (otherTexture) {
      // The passes ping-pong: horizontal from small into other, then vertical back into small, and
      // each pass k uses step 2^k. The shift is capped at 30 to stay inside int32_t.
      for (int32_t k = 0; k < schedule.FullPasses; ++k) {
        int32_t step = 1 << std::min(k, 30);
        fScreen->SetTarget(otherTexture);
        fScreen->Clear(0);
        BlurPass("gauss_blur_h7", *small, grown(step), 1, step, true, false);
        fScreen->SetTarget(smallTexture);
        fScreen->Clear(0);
        BlurPass("gauss_blur_v7", *other, grown(step), 1, step, false, false);
      }
      int32_t step = schedule.FinalStep;
      fScreen->SetTarget(otherTexture);
      fScreen->Clear(0);
      // The final horizontal pass runs at the schedule's step and strength. The final vertical
      // pass writes straight onto the frame target at full size.
      BlurPass("gauss_blur_h7", *small, grown(step), schedule.FinalStrength, step, true, false);
      fScreen->SetTarget(frameTarget);
      BlurPass("gauss_blur_v7", *other, grown(step), schedule.FinalStrength, step, false, true);
      fHalfPool->GiveBack(other);
    }
  }
  giveBack();
  fDirty = Union(savedDirty, itemRect);
}

// Redirects drawing into a full-size target cleared to transparent, remembering the current
// target. Only one sharpen may be open, and only at quality tier 2. When the sharpen is refused
// before the redirect, the drawing target stays as it was.
bool T3DDrawer::BeginSharpen() {
  T3DRenderer* renderer = Renderer();
  if (!renderer || fSharpenTarget || QualityTier() != 2) return false;
  TRef<TRenderTargetTexture> target = fFullPool->Take();
  T3DTexture* texture = target ? target->GetTexture(*renderer) : nullptr;
  if (!texture) return false;
  fSharpenReturn = fScreen->CurrentTarget();
  if (!fScreen->SetTarget(texture)) return false;
  fScreen->Clear(0);
  fSharpenTarget = std::move(target);
  return true;
}

bool T3DDrawer::EndSharpen(float amount) {
  if (!fSharpenTarget) return false;
  // The target leaves fSharpenTarget first, so the sharpen counts as closed even if laying it back
  // fails. The target always goes back to the pool.
  TRef<TRenderTargetTexture> target = std::move(fSharpenTarget);
  T3DRenderer* renderer = Renderer();
  bool ok = fScreen->SetTarget(fSharpenReturn);
  T3DTexture* texture = renderer ? target->GetTexture(*renderer) : nullptr;
  if (ok && texture && UseShader("unsharp")) {
    TPixelSize size = target->GetSize();
    // Register 0 holds the texel size and register 2 the amount as a hundredth. Unfiltered
    // sampling reads neighbouring texels exactly.
    const float constants[12] = {1.0f / static_cast<float>(size.Width),
                                 1.0f / static_cast<float>(size.Height), 0, 0, 0, 0, 0, 0,
                                 amount / 100.0f, 0, 0, 0};
    renderer->SetShaderConstants(0, constants, 3, false);
    texture->SetFiltering(false);
    texture->SetAddressing(TAddressing::Clamp, TAddressing::Clamp);
    const TBatchTexture textures[] = {{texture, true, true}};
    ok = DrawTargetRect({0, 0, size.Width, size.Height},
                        {static_cast<float>(size.Width), static_cast<float>(size.Height)},
                        textures, 0xFFFFFFFF);
    StopShader();
  }
  fFullPool->GiveBack(std::move(target));
  return ok;
}

// Draws the content only where the stencil drew, at the given opacity. The stencil is rendered
// into one full-size target, and its dirty rectangle becomes the area. The content is rendered
// into another, and premul3 combines the two over that area onto the frame. Zero opacity with a
// renderer succeeds and draws nothing.
bool T3DDrawer::DrawMask(TDrawItem& stencil, TDrawItem* content, float opacity,
                         TPictureStore* contentPicture) {
  T3DRenderer* renderer = Renderer();
  uint8_t alpha = OpacityByte(opacity);
  if (!renderer || alpha == 0) return renderer != nullptr;
  T3DTexture* frameTarget = fScreen->CurrentTarget();
  TRef<TRenderTargetTexture> mask = fFullPool->Take(), inside = fFullPool->Take();
  T3DTexture* maskTexture = mask ? mask->GetTexture(*renderer) : nullptr;
  T3DTexture* insideTexture = inside ? inside->GetTexture(*renderer) : nullptr;
  bool ok = maskTexture && insideTexture;
  TPixelRect savedDirty = fDirty;
  TPixelRect area;
  // Each render starts from a cleared target and an empty fDirty. On an exception, the frame
  // target, both pool targets and fDirty are restored before the exception goes on.
  auto renderInto = [&](T3DTexture* texture, auto&& draw) {
    fScreen->SetTarget(texture);
    fScreen->Clear(0);
    fDirty = {};
    try {
      draw();
    } catch (...) {
      fScreen->SetTarget(frameTarget);
      fFullPool->GiveBack(mask);
      fFullPool->GiveBack(inside);
      fDirty = savedDirty;
      throw;
    }
  };
  if (ok) {
    renderInto(maskTexture, [&] { DrawItem(stencil); });
    area = fDirty;
    renderInto(insideTexture, [&] {
      if (content) {
        DrawItem(*content);
      } else if (contentPicture) {
        // A picture of the whole target: its slide area onto the slide area,
        // wherever the offset puts what is drawn.
        TImageDrawParams params;
        params.Opacity = 100;
        params.Premultiplied = true;
        // A picture of the whole target's size is cut down to the target rectangle, so only the
        // slide's part of it is drawn.
        bool whole = contentPicture->Width() == fScreen->TargetSize().Width &&
                     contentPicture->Height() == fScreen->TargetSize().Height;
        if (whole)
          params.Source = {
              static_cast<float>(fTargetRect.Left), static_cast<float>(fTargetRect.Top),
              static_cast<float>(fTargetRect.Right), static_cast<float>(fTargetRect.Bottom)};
        const TRectF& view = fView.Rect;
        // Axes of the view's size with a size of 1 by 1 stretch the picture over the view
        // rectangle, placed less the current offset.
        DrawImage(*contentPicture, {view.Left - fOffset.X, view.Top - fOffset.Y, 0}, params,
                  {0, view.Height(), 0}, {view.Width(), 0, 0}, {1, 1});
      }
    });
    fScreen->SetTarget(frameTarget);
    if (!area.IsEmpty() && UseShader("premul3")) {
      TPixelSize size = mask->GetSize();
      maskTexture->SetAddressing(TAddressing::Clamp, TAddressing::Clamp);
      insideTexture->SetAddressing(TAddressing::Clamp, TAddressing::Clamp);
      const TBatchTexture textures[] = {{maskTexture, false, true}, {insideTexture, false, true}};
      // fDirty goes back to its saved value before compositing, so the composite widens the
      // frame's dirty box and not the content's.
      fDirty = savedDirty;
      ok = DrawTargetRect(area, {static_cast<float>(size.Width), static_cast<float>(size.Height)},
                          textures, static_cast<uint32_t>(alpha) << 24 | 0xFFFFFF);
      StopShader();
    }
  } else {
    fScreen->SetTarget(frameTarget);
  }
  // The stencil's area is added to the saved dirty box in every outcome.
  fDirty = Union(savedDirty, area);
  if (mask) fFullPool->GiveBack(mask);
  if (inside) fFullPool->GiveBack(inside);
  return ok;
}

TRef<TColorLookupTexture> T3DDrawer::MakeLookupTexture(TColorLookupTexture::TKind kind,
                                                       std::vector<uint32_t> base,
                                                       TFilterChain chain) {
  auto texture = MakeRef<TColorLookupTexture>(kind, std::move(base), std::move(chain));
  fScreen->Register(*texture);
  return texture;
}

bool T3DDrawer::DrawOffscreen(const std::function<void()>& draw, uint8_t alpha) {
  // Renders draw into an effecter target and lays the whole target on the current one at alpha.
  // The effecter keeps the target until Reset.
  TRenderTargetTexture* target = fEffecter->Render(draw);
  return target && fEffecter->DrawWhole(*target, alpha);
}

// --- transitions

bool T3DDrawer::DrawTransition(TDrawItem* a, TDrawItem* b, TTransitionFilter* filter) {
  // Draws items a and b through the filter. Without a filter, or with progress outside
  // 0..EndProgress, only b is drawn, plainly. Prepare runs before the progress is read.
  auto plain = [&](TDrawItem* item) { return item ? DrawItem(*item) : true; };
  if (!filter) return plain(b);
  filter->Prepare(fTargetRect, filter->Progress());
  double p = filter->Progress();
  if (p < 0 || p >= filter->EndProgress()) return plain(b);
  auto render = [&](TDrawItem* item) -> TRenderTargetTexture* {
    if (!item) return nullptr;
    return fEffecter->Render([&] { DrawItem(*item); });
  };
  // Draws one item through the filter. A slide that is one covering picture goes straight from its
  // tiles when the filter draws in place; anything else is first rendered into an effecter target.
  auto through = [&](TDrawItem* item, bool second) {
    // A slide that is one opaque picture goes through the filter straight
    // from the picture's tiles: no pass into a render target and back.
    if (TSlideTiles tiles; item && filter->DrawsInPlace() && PictureTiles(*item, tiles)) {
      bool ok = filter->DrawTiles(*fScreen, tiles, second);
      // Drawn, as DrawSlide and the picture's drawing would have marked it.
      if (auto* object = dynamic_cast<TVivObject*>(item)) object->CommitState(true);
      return ok;
    }
    TRenderTargetTexture* texture = render(item);
    return texture && filter->DrawSlide(*fEffecter, *texture, second);
  };
  using TKind = TTransitionFilter::TKind;
  bool reversed = filter->Reversed();
  switch (filter->Kind()) {
    // EffectFlag is set on both slides while they are rendered, with fInEffect alongside, and then
    // cleared. The exception path clears fInEffect. The frame is cleared to opaque black before
    // the filter draws the effect.
    case TKind::SlideEffect: {
      auto* slideA = dynamic_cast<TVivSlide*>(a);
      auto* slideB = dynamic_cast<TVivSlide*>(b);
      bool flag = filter->SlideEffectFlag();
      if (slideA) slideA->EffectFlag = flag;
      if (slideB) slideB->EffectFlag = flag;
      fInEffect = true;
      TRenderTargetTexture* ta = nullptr;
      TRenderTargetTexture* tb = nullptr;
      try {
        ta = render(a);
        tb = render(b);
      } catch (...) {
        fInEffect = false;
        throw;
      }
      fInEffect = false;
      if (slideA) slideA->EffectFlag = false;
      if (slideB) slideB->EffectFlag = false;
      if (!ta || !tb) return false;
      Clear(0xFF000000, false);
      bool ok = filter->DrawEffect(*fEffecter, *ta, *tb);
      // A held slide is drawn over the effect, and its viewports that use the transition picture
      // show b's rendered target. The offset is the target rectangle's corner while the slide
      // draws; offset and picture are reset afterwards, also on an exception.
      if (TDrawItem* held = filter->HeldSlide()) {
        // Viewports of the effect slide without content of their own show the new slide.
        SetTransitionPicture(MakeRef<TRenderTargetPicture>(TRef<TRenderTargetTexture>(tb)));
        SetOffset({static_cast<float>(fTargetRect.Left), static_cast<float>(fTargetRect.Top)});
        try {
          ok = DrawItem(*held) && ok;
        } catch (...) {
          SetOffset({0, 0});
          SetTransitionPicture(nullptr);
          throw;
        }
        SetOffset({0, 0});
        SetTransitionPicture(nullptr);
      }
      return ok;
    }
    case TKind::TwoSlides: {
      // The item drawn later lies on top. At progress 0.7, not reversed, a is drawn first and b
      // over it; at 0.3 the order swaps. Reversal flips the choice.
      bool aFirst = (p >= 0.5) != reversed;
      return aFirst ? through(a, false) && through(b, true)
                    : through(b, true) && through(a, false);
    }
    case TKind::Overturn: {
      // Only one item is shown: a before halfway and b from halfway on, swapped when reversed.
      bool showA = (p < 0.5) != reversed;
      return showA ? through(a, false) : through(b, true);
    }
    case TKind::Push:
    case TKind::Plain: {
      // The still item is drawn plainly, shifted by PushOffset for Push. The moving item is then
      // drawn through the filter over it, even when the still one failed.
      TDrawItem* still = reversed ? b : a;
      TDrawItem* moving = reversed ? a : b;
      bool ok;
      if (filter->Kind() == TKind::Push && still) {
        TPointF saved = Offset();
        TPointF push = filter->PushOffset();
        SetOffset({saved.X + push.X, saved.Y + push.Y});
        ok = plain(still);
        SetOffset(saved);
      } else {
        ok = plain(still);
      }
      return through(moving, !reversed) && ok;
    }
  }
  return false;
}

// Builds, for a slide that is one covering picture, a grid of cells over the target rectangle,
// each tied to one texture tile, so the filter can sample the tiles directly. The picture's quad
// must lie at depth 0 with its axes along screen X and Y, both positive. Any other quad, a missing
// tile or a failed upload gives false.
bool T3DDrawer::PictureTiles(TDrawItem& item, TSlideTiles& tiles) {
  T3DRenderer* renderer = Renderer();
  TVivImage* image = renderer ? SoleCoveringPicture(item) : nullptr;
  auto* store = image ? dynamic_cast<TBitmapStore*>(image->ShownPicture().Store()) : nullptr;
  if (!store) return false;
  // The quad DrawImage draws the picture on: it must face the screen unturned.
  const TPlacementFrame& frame = image->Frame();
  float width = static_cast<float>(store->Width()), height = static_cast<float>(store->Height());
  TRectF source = image->SourceRect().IsEmpty() ? TRectF{0, 0, width, height} : image->SourceRect();
  float thickness = image->BorderThickness();
  TPointF rect = image->RectOrigin();
  TVec3 o = ToPixels(frame.Point(rect.X + thickness, rect.Y + thickness));
  TVec3 ax = ToPixelVector(frame.AxisX) * source.Width(),
        ay = ToPixelVector(frame.AxisY) * source.Height();
  if (o.Z != 0 || ax.Y != 0 || ax.Z != 0 || ay.X != 0 || ay.Z != 0 || !(ax.X > 0) || !(ay.Y > 0))
    return false;

  std::lock_guard guard(fLock);
  int level = std::clamp(image->ReductionLevel(DisplayScale()), 0, kMaxMipLevel);
  TMultiTexture6* set = TextureSetFor(*store, *fTextures, level, 1, 1, image->Antialiased(), false);
  if (!set) return false;
  set->SetPremultiplied(true);
  set->Linear = static_cast<TDrawFiltering>(image->Filtering()) != TDrawFiltering::Nearest;
  set->LodBias = image->MipLodBias();
  // The set must be uploaded before its tiles' textures are read.
  if (!set->Upload(*fScreen)) return false;
  float reduce = std::ldexp(1.0f, -level);
  // view is the source rectangle in the set's view coordinates, at the chosen level.
  TRectF view = set->View().ToView(
      {source.Left * reduce, source.Top * reduce, source.Right * reduce, source.Bottom * reduce});
  if (view.IsEmpty()) return false;
  // Target pixels per view pixel, and the target place of a view place.
  float kx = ax.X / view.Width(), ky = ay.Y / view.Height();
  // The cuts are the range's two ends plus each inner edge strictly between them, sorted with
  // duplicates removed.
  auto cuts = [](float from, float to, std::vector<float> inner) {
    std::vector<float> all{from, to};
    for (float at : inner)
      if (at > from && at < to) all.push_back(at);
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
  };
  std::vector<float> xs, ys;
  for (const auto& tile : set->Tiles()) {
    TPixelRect inner = tile->Placement().Inner();
    for (int32_t x : {inner.Left, inner.Right})
      xs.push_back(o.X + (static_cast<float>(x) - view.Left) * kx);
    for (int32_t y : {inner.Top, inner.Bottom})
      ys.push_back(o.Y + (static_cast<float>(y) - view.Top) * ky);
  }
  const TPixelRect& area = fTargetRect;
  tiles.ColumnCuts = cuts(static_cast<float>(area.Left), static_cast<float>(area.Right), xs);
  tiles.RowCuts = cuts(static_cast<float>(area.Top), static_cast<float>(area.Bottom), ys);
  for (size_t row = 0; row + 1 < tiles.RowCuts.size(); ++row)
    for (size_t column = 0; column + 1 < tiles.ColumnCuts.size(); ++column) {
      TRectF cell{tiles.ColumnCuts[column], tiles.RowCuts[row], tiles.ColumnCuts[column + 1],
                  tiles.RowCuts[row + 1]};
      // The tile whose inner part holds the cell's middle, in view pixels.
      float px = view.Left + ((cell.Left + cell.Right) / 2 - o.X) / kx;
      float py = view.Top + ((cell.Top + cell.Bottom) / 2 - o.Y) / ky;
      TTextureTile* found = nullptr;
      for (const auto& tile : set->Tiles()) {
        TPixelRect inner = tile->Placement().Inner();
        if (px >= static_cast<float>(inner.Left) && px < static_cast<float>(inner.Right) &&
            py >= static_cast<float>(inner.Top) && py < static_cast<float>(inner.Bottom)) {
          found = tile.Get();
          break;
        }
      }
      // A cell whose middle lies in no tile's inner part makes the whole call fail.
      if (!found) return false;
      found->Filtering = set->Linear;
      found->LodBias = set->LodBias;
      T3DTexture* texture = found->GetTexture(*renderer);
      if (!texture) return false;
      texture->SetAddressing(TAddressing::Clamp, TAddressing::Clamp);
      // Texel coordinates as TMultiTexture6::Draw gives them: (view - tile start) / tile size.
      const TTilePlacement& p = found->Placement();
      TPixelSize size = found->GetSize();
      float w = static_cast<float>(size.Width), h = static_cast<float>(size.Height);
      // The texture coordinate of target x is x / (kx × w) + (view.Left − o.X / kx − p.X) / w. At
      // x = o.X that is (view.Left − p.X) / w: the view start measured from the tile's start, in
      // tile widths.
      tiles.Tiles.push_back({cell, texture, 1 / (kx * w),
                             (view.Left - o.X / kx - static_cast<float>(p.X)) / w, 1 / (ky * h),
                             (view.Top - o.Y / ky - static_cast<float>(p.Y)) / h});
    }
  const TVec3 corners[4] = {{static_cast<float>(area.Left), static_cast<float>(area.Top), 0},
                            {static_cast<float>(area.Right), static_cast<float>(area.Top), 0},
                            {static_cast<float>(area.Right), static_cast<float>(area.Bottom), 0},
                            {static_cast<float>(area.Left), static_cast<float>(area.Bottom), 0}};
  // The whole target rectangle counts as drawn.
  ExtendDirty(corners);
  return true;
}

// --- pictures

void T3DDrawer::PrepareImage(TPictureStore& picture, const TImageDrawParams& params) {
  // Queues the picture's texture set for UploadAhead, built with the key DrawImage will ask for.
  // The premultiplied flag is set the same way DrawImage sets it. Stores that are not bitmaps are
  // ignored.
  auto* store = dynamic_cast<TBitmapStore*>(&picture);
  if (!store) return;
  std::lock_guard guard(fLock);
  TMultiTexture6* set =
      TextureSetFor(*store, *fTextures, std::clamp(params.MipLevel, 0, kMaxMipLevel),
                    params.Columns, params.Rows, params.Antialiased, params.Animated);
  if (!set) return;
  // Filled as DrawImage will want them, or the first drawing fills them again.
  bool grading = params.Grading != TColourGrading::None && params.Lower && params.Upper;
  set->SetPremultiplied(params.Premultiplied || grading);
  fUploads.Add(TRef<TBitmapStore>(store), TRef<TMultiTexture6>(set));
}

int T3DDrawer::UploadAhead(TTextureUploads::TMilliseconds budget) {
  // Runs queued uploads within the budget and returns what fUploads.Run returns, or 0 without a
  // renderer.
  std::lock_guard guard(fLock);
  if (!Renderer()) return 0;
  return fUploads.Run(*fScreen, budget);
}

void T3DDrawer::ReleaseImage(TPictureStore& picture) {
  // The upload queue forgets the store before its textures are released, so a queued upload cannot
  // fill them again.
  auto* store = dynamic_cast<TBitmapStore*>(&picture);
  if (!store) return;
  std::lock_guard guard(fLock);
  fUploads.Forget(*store);
  ReleaseTextureStore(*store, *fTextures);
}

bool T3DDrawer::CaptureFrame(TBitmap& sink) {
  // Reads the back buffer into sink, which must already be Argb32 and the buffer's size. Pending
  // quads are flushed first so they are in the buffer.
  T3DRenderer* renderer = Renderer();
  if (!renderer) return false;
  fScreen->Flush();
  TRef<T3DSurface> back;
  if (!renderer->GetBackBuffer(back) || !back) return false;
  TPixelSize size = back->GetSize();
  if (sink.Width() != size.Width || sink.Height() != size.Height ||
      sink.Format() != TPixelFormat::Argb32)
    return false;
  return back->CopyTo(sink);
}

// --- slide effecter

TRenderTargetTexture* TSlideEffecter::NewTarget() {
  // Takes a pool target, pushes the current target onto fReturnTo, and redirects drawing into the
  // new target, cleared. The target stays in fTargets until Reset, and RestoreFrame pops the
  // remembered target.
  T3DRenderer* renderer = fScreen.Renderer();
  TRef<TRenderTargetTexture> target = fPool.Take();
  T3DTexture* texture = target && renderer ? target->GetTexture(*renderer) : nullptr;
  if (!texture) return nullptr;
  fReturnTo.push_back(fScreen.CurrentTarget());
  fScreen.SetTarget(texture);
  fScreen.Clear(0);
  fTargets.push_back(target);
  return target.Get();
}

void TSlideEffecter::RestoreFrame() {
  // With nothing remembered, the drawing target becomes none.
  T3DTexture* previous = fReturnTo.empty() ? nullptr : fReturnTo.back();
  if (!fReturnTo.empty()) fReturnTo.pop_back();
  fScreen.SetTarget(previous);
}

bool TSlideEffecter::DrawWhole(TRenderTargetTexture& target, uint8_t alpha) {
  T3DRenderer* renderer = fScreen.Renderer();
  T3DTexture* texture = renderer ? target.GetTexture(*renderer) : nullptr;
  if (!texture) return false;
  // Covers the whole screen target with the texture, 0..1 in both directions, at the given alpha.
  TPixelSize size = fScreen.TargetSize();
  float w = static_cast<float>(size.Width), h = static_cast<float>(size.Height);
  uint32_t colour = static_cast<uint32_t>(alpha) << 24 | 0xFFFFFF;
  const TScreenVertex corners[4] = {Vertex({0, 0, 0}, colour, {0, 0}),
                                    Vertex({w, 0, 0}, colour, {1, 0}),
                                    Vertex({w, h, 0}, colour, {1, 1}),
                                    Vertex({0, h, 0}, colour, {0, 1})};
  texture->SetAddressing(TAddressing::Clamp, TAddressing::Clamp);
  const TBatchTexture textures[] = {{texture, true, true}};
  return fScreen.DrawQuad(corners, textures);
}

void TSlideEffecter::Reset() {
  // Gives every held target back to the pool and empties the return stack. Pointers handed out
  // earlier must not be used after this.
  for (auto& target : fTargets) fPool.GiveBack(std::move(target));
  fTargets.clear();
  fReturnTo.clear();
}

}  // namespace viv
