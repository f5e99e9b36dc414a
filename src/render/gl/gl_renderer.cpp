/*
 * Drives one draw target through GL. Frames are drawn into a back-buffer texture, or straight into
 * the window, and are copied or swapped to the screen on present. Each public call first passes
 * Usable, which checks the state, makes the context current and on first use builds the frame
 * buffer objects, samplers and priming strip; all but SetPresentFlag and SetCulling take the
 * device mutex first. Targets are bound through Attach or AttachWindow, and GLRect, the clip
 * origin and the flipped blit in Present keep callers' coordinates top row first whichever is
 * bound. Transforms, shaders, constants and culling are only recorded and are applied in
 * DrawVertexList.
 */
#include "render/gl/gl_renderer.h"

#include <algorithm>
#include <cstring>

#include "base/log.h"
#include "render/device/device_mutex.h"

namespace viv {
namespace {

constexpr float kAnisotropyLimit = 4;
// The priming strip: four transparent corners just off the target.
constexpr float kPrimeCorner = -0.05f;

// Wrap and Mirror map directly; Clamp and any value outside the enum fall through to
// clamp-to-edge.
GLenum AddressMode(TAddressing addressing) {
  switch (addressing) {
    case TAddressing::Wrap: return GL_REPEAT;
    case TAddressing::Mirror: return GL_MIRRORED_REPEAT;
    case TAddressing::Clamp: break;
  }
  return GL_CLAMP_TO_EDGE;
}

// Strips and fans map directly; lists and any other value draw as separate triangles.
GLenum PrimitiveMode(TPrimitive primitive) {
  switch (primitive) {
    case TPrimitive::TriangleStrip: return GL_TRIANGLE_STRIP;
    case TPrimitive::TriangleFan: return GL_TRIANGLE_FAN;
    case TPrimitive::TriangleList: break;
  }
  return GL_TRIANGLES;
}

// Gives null for surfaces of any other type, which every caller treats as a refusal.
TGLLevelSurface* AsGLSurface(T3DSurface* surface) {
  return dynamic_cast<TGLLevelSurface*>(surface);
}

}  // namespace

TGLRenderer::TGLRenderer(TRef<TGLDevice> device, TRef<TDrawTarget> target)
    : fDevice(std::move(device)),
      fTarget(std::move(target)),
      fPrograms(std::make_unique<TGLPrograms>(*fDevice)),
      fPacer(std::make_unique<TPresentPacer>()) {}

// Holds the device mutex while the references to the target surface, back buffer, shaders and
// programs are dropped, all before the device is killed.
TGLRenderer::~TGLRenderer() {
  std::lock_guard guard(DeviceMutex());
  fTargetSurface.Reset();
  fBackBuffer.Reset();
  fVertexShader.Reset();
  fPixelShader.Reset();
  fPrograms.reset();
  // The frame buffers, samplers and buffers die with the context; resources
  // that outlive the renderer find their device gone.
  fDevice->Kill();
}

// Always returns false so callers can write return Lost(...); the log lines and the state change
// happen only on the first loss.
bool TGLRenderer::Lost(std::string_view what) {
  if (fState == TRendererState::Lost) return false;
  LogLine("T3DRenderer9: DEVICE LOST!");
  LogLine(std::string(what) + ": the device is gone");
  fState = TRendererState::Lost;
  return false;
}

// The context must be current (Use) before Prepare issues GL calls; a failed Use marks the
// renderer lost.
bool TGLRenderer::Usable() {
  if (fState != TRendererState::Ready) return false;
  if (!fDevice->Use()) return Lost("Use");
  return Prepare();
}

bool TGLRenderer::Prepare() {
  // fFrame doubles as the done flag: it is 0 only until the first glGenFramebuffers, so the rest
  // runs once per renderer.
  if (fFrame) return true;
  GLuint frames[3];
  glGenFramebuffers(3, frames);
  fFrame = frames[0], fRead = frames[1], fDraw = frames[2];
  // One sampler per stage, reconfigured for each draw from its texture; fBoundSampler is the fixed
  // linear, clamped one for BindTexture and volume textures.
  glGenSamplers(kMaxTextureStages, fSamplers.data());
  glGenSamplers(1, &fBoundSampler);
  glSamplerParameteri(fBoundSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glSamplerParameteri(fBoundSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
    glSamplerParameteri(fBoundSampler, wrap, GL_CLAMP_TO_EDGE);
  // fMaxAnisotropy stays 1 without GL 4.6 or the extension, which ApplyTexture reads as no
  // anisotropy.
  if (epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic"))
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &fMaxAnisotropy);
  // Checked once here; without it BeginWindowFrame falls back to drawing into the back buffer.
  fClipControl = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
  // Position and colour, 16 bytes a vertex.
  struct TPrimeVertex {
    float X, Y, Z;
    uint32_t Colour;
  };
  // Colour 0 is fully transparent, so under DefaultStates' blending every channel becomes
  // dst*(1-0) and the strip leaves every pixel as it was.
  const TPrimeVertex corners[] = {{kPrimeCorner, kPrimeCorner, 0, 0},
                                  {kPrimeCorner, 0, 0, 0},
                                  {0, kPrimeCorner, 0, 0},
                                  {0, 0, 0, 0}};
  glGenVertexArrays(1, &fPrimeArray);
  glGenBuffers(1, &fPrimeBuffer);
  glBindVertexArray(fPrimeArray);
  glBindBuffer(GL_ARRAY_BUFFER, fPrimeBuffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(TPrimeVertex), nullptr);
  glEnableVertexAttribArray(1);
  // GL_BGRA as the size reads the four bytes in B, G, R, A order and normalises them to 0..1,
  // which is how a packed 0xAARRGGBB value lies in memory on a little-endian host.
  glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(TPrimeVertex),
                        reinterpret_cast<const void*>(12));
  return fDevice->Check("Prepare");
}

bool TGLRenderer::EnsureBackBuffer() {
  TPixelRect client = fTarget->ClientRect();
  // A zero-sized client still gets a back buffer: a 0 x 0 client gives size {1, 1}.
  TPixelSize size{std::max(1, client.Width()), std::max(1, client.Height())};
  // Only a size change rebuilds; if CreateGLTexture fails the old back buffer stays.
  if (fBackBuffer && fBackBuffer->Size() == size) return true;
  GLuint name = CreateGLTexture(*fDevice, size, 1, TSurfaceFormat::Argb32);
  if (!name) return false;
  fBackBuffer =
      MakeRef<TGLTexture>(fDevice, name, size, 1, kRenderTargetTexture, TSurfaceFormat::Argb32);
  // One depth-stencil buffer of the back buffer's size, shared by every
  // target that fits into it.
  if (!fDepthStencil) glGenRenderbuffers(1, &fDepthStencil);
  glBindRenderbuffer(GL_RENDERBUFFER, fDepthStencil);
  // The renderbuffer name is made once and reused; only its storage is replaced when the back
  // buffer's size changes.
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size.Width, size.Height);
  fDepthStencilSize = size;
  return fDevice->Check("GetBackBuffer");
}

// Binds the shared frame buffer object fFrame to one mip level of a texture; Present reattaches
// fFrame, so it calls this again afterwards to restore the target.
bool TGLRenderer::Attach(TGLLevelSurface& surface) {
  glBindFramebuffer(GL_FRAMEBUFFER, fFrame);
  // Resets the clip origin that AttachWindow may have turned to the upper left.
  if (fClipControl) glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
  fWindowBound = false;
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                         surface.Texture().Name(), surface.Level());
  TPixelSize size = surface.GetSize();
  // With an 800 x 600 depth-stencil buffer, a 512 x 512 target gets it and a 1024 x 256 target
  // does not, so Clear then skips that target's stencil.
  fTargetHasStencil = fDepthStencil && size.Width <= fDepthStencilSize.Width &&
                      size.Height <= fDepthStencilSize.Height;
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            fTargetHasStencil ? fDepthStencil : 0);
  // The device check runs first so any pending GL error is recorded before the log line.
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    fDevice->Check("SetTarget");
    LogLine("SetTarget: the surface cannot be drawn into");
    return false;
  }
  glViewport(0, 0, size.Width, size.Height);
  glDepthRange(0, 1);
  return fDevice->Check("SetTarget");
}

// Callers reach this only while fWindowFrame is set, and BeginWindowFrame sets that only after
// checking fClipControl, so glClipControl is available here.
bool TGLRenderer::AttachWindow() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The window's first row is its bottom one. With the clip origin at the
  // upper left, clip space's top goes to the window's top row as it goes to
  // a texture's first row, with the same rule for pixels on an edge and the
  // same facing: the frame's pixels are those the back buffer would hold.
  glClipControl(GL_UPPER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
  fWindowBound = true;
  fTargetHasStencil = false;
  TPixelRect client = fTarget->ClientRect();
  // Kept for GLRect, which flips rectangles by this height.
  fWindowHeight = client.Height();
  glViewport(0, 0, client.Width(), client.Height());
  glDepthRange(0, 1);
  return fDevice->Check("SetTarget");
}

TPixelRect TGLRenderer::GLRect(const TPixelRect& rect) const {
  if (!fWindowBound) return rect;
  return {rect.Left, fWindowHeight - rect.Bottom, rect.Right, fWindowHeight - rect.Top};
}

// Every frame starts with depth, scissor and stencil tests off, straight alpha blending for all
// four channels and every channel writable.
void TGLRenderer::DefaultStates() {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void TGLRenderer::UpdateBounds() {
  std::lock_guard guard(DeviceMutex());
  if (!Usable()) return;
  // Resizes the back buffer to the client area between frames; the result is not reported.
  EnsureBackBuffer();
}

bool TGLRenderer::BeginFrame() {
  std::lock_guard guard(DeviceMutex());
  if (!Usable() || !EnsureBackBuffer()) return false;
  // A new frame forgets any earlier explicit target and starts on the back buffer.
  fTargetSurface.Reset();
  fWindowFrame = false;
  auto* level = AsGLSurface(fBackBuffer->GetLevel(0).Get());
  if (!level || !Attach(*level)) return false;
  // PrimeDraw also applies DefaultStates before drawing.
  return PrimeDraw();
}

bool TGLRenderer::BeginWindowFrame() {
  std::lock_guard guard(DeviceMutex());
  if (!Usable() || !EnsureBackBuffer()) return false;
  // Without a window or clip control the frame goes to the back buffer through BeginFrame, and
  // fWindowFrame stays false.
  if (!fTarget->Window() || !fClipControl) return BeginFrame();
  fTargetSurface.Reset();
  fWindowFrame = true;
  if (!AttachWindow()) return false;
  return PrimeDraw();
}

bool TGLRenderer::EndFrame() {
  std::lock_guard guard(DeviceMutex());
  if (!Usable()) return false;
  // Only flushes queued commands; the swap happens in Present.
  glFlush();
  return fDevice->Check("EndFrame");
}

bool TGLRenderer::Present(const std::vector<TPixelRect>& sourceRects,
                          const std::vector<TPixelRect>& targetRects) {
  std::lock_guard guard(DeviceMutex());
  if (!Usable() || !fBackBuffer) return false;
  // Off screen, Present succeeds without pacing, copying or swapping.
  if (!fTarget->Window()) return true;  // off screen the back buffer is the picture
  fPacer->WaitBeforePresent(fTarget->RefreshRate());
  // A frame drawn into the window is already there, all of it.
  if (!fWindowFrame) {
    TPixelSize size = fBackBuffer->Size();
    std::vector<TPixelRect> sources = sourceRects, targets = targetRects;
    // Partial copies need matching, non-empty lists; otherwise, or when whole frames were asked
    // for, the whole back buffer is stretched over the whole client area.
    if (fWholeFrames || sources.empty() || sources.size() != targets.size()) {
      sources = {{0, 0, size.Width, size.Height}};
      TPixelRect client = fTarget->ClientRect();
      targets = {client};
    }
    // fFrame serves as the read buffer by taking the back buffer as its attachment, which replaces
    // the current target's; the Attach calls after the swap restore it.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fFrame);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           fBackBuffer->Name(), 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    int32_t windowHeight = fTarget->ClientRect().Height();
    // Each destination has y0 above y1, which turns the rows over: in a 600-row window, target {0,
    // 0, 800, 600} runs from 600 down to 0, so the picture's top row lands on the window's top
    // row.
    for (size_t i = 0; i < sources.size(); ++i) {
      const TPixelRect& s = sources[i];
      const TPixelRect& t = targets[i];
      // The window's first row is its bottom one.
      glBlitFramebuffer(s.Left, s.Top, s.Right, s.Bottom, t.Left, windowHeight - t.Top, t.Right,
                        windowHeight - t.Bottom, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
  }
  // Errors are read before the swap so the result covers the copy; the swap and the pacer update
  // happen even when the check fails.
  bool ok = fDevice->Check("Present");
  fDevice->Context()->Swap();
  fPacer->Presented();
  // Rebinds whatever was bound before the present: the explicit target, the window, or the back
  // buffer.
  if (fTargetSurface)
    Attach(*fTargetSurface);
  else if (fWindowFrame)
    AttachWindow();
  else if (auto* level = AsGLSurface(fBackBuffer->GetLevel(0).Get()))
    Attach(*level);
  return ok;
}

bool TGLRenderer::Clear(const std::vector<TPixelRect>& rects, uint32_t flags, uint32_t colour,
                        float depth) {
  std::lock_guard guard(DeviceMutex());
  if (!Usable()) return false;
  GLbitfield mask = 0;
  if (flags & kClearColour) {
    mask |= GL_COLOR_BUFFER_BIT;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The colour is packed ARGB: 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128/255, about
    // 0.5. The mask is reopened so an earlier colour mask cannot block the clear.
    glClearColor(static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(colour & 0xFF) / 255.0f,
                 static_cast<float>(colour >> 24) / 255.0f);
  }
  // Only targets with a stencil buffer clear it.
  if ((flags & kClearStencil) && fTargetHasStencil) {
    mask |= GL_STENCIL_BUFFER_BIT;
    glStencilMask(0xFF);
    glClearStencil(0);
  }
  glClearDepth(depth);
  // When nothing is left to clear, e.g. only the stencil flag on a target without stencil, this
  // returns true having set only the clear values.
  if (mask == 0) return true;
  if (rects.empty()) {
    glDisable(GL_SCISSOR_TEST);
    glClear(mask);
  } else {
    glEnable(GL_SCISSOR_TEST);
    for (const TPixelRect& r : rects) {
      // Empty rectangles are skipped; the rest are turned into GL window coordinates and each
      // cleared through the scissor, which is switched off afterwards.
      if (r.IsEmpty()) continue;
      TPixelRect g = GLRect(r);
      glScissor(g.Left, g.Top, g.Width(), g.Height());
      glClear(mask);
    }
    glDisable(GL_SCISSOR_TEST);
  }
  return fDevice->Check("Clear");
}

// Draws the transparent priming strip with the textureless fixed program and an identity
// transform; fails if that program cannot be made.
bool TGLRenderer::PrimeDraw() {
  std::lock_guard guard(DeviceMutex());
  if (!Usable()) return false;
  DefaultStates();
  const TGLProgram* program = fPrograms->FixedStages(0);
  if (!program) return false;
  glUseProgram(program->Name);
  TMatrix4 identity = IdentityMatrix();
  glUniformMatrix4fv(program->Transform, 1, GL_FALSE, identity.data());
  glBindVertexArray(fPrimeArray);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  return fDevice->Check("PrimeDraw");
}

bool TGLRenderer::SetTarget(T3DSurface* surface) {
  std::lock_guard guard(DeviceMutex());
  if (!Usable() || !EnsureBackBuffer()) return false;
  // A non-null surface must be a level of a render-target texture of this engine; otherwise
  // nothing changes.
  TGLLevelSurface* level = surface ? AsGLSurface(surface) : nullptr;
  if (surface && (!level || !level->Texture().IsRenderTarget())) {
    LogLine("SetTarget: not a render-target surface");
    return false;
  }
  // A null surface means the frame's own target: the window in window frames, else the back
  // buffer.
  if (!level && fWindowFrame) {
    fTargetSurface.Reset();
    return AttachWindow();
  }
  if (!level) level = AsGLSurface(fBackBuffer->GetLevel(0).Get());
  if (!level || !Attach(*level)) return false;
  // fTargetSurface stays null when the back buffer was chosen, so Present and GetTarget treat it
  // as the default.
  fTargetSurface = surface ? TRef<TGLLevelSurface>(level) : nullptr;
  return true;
}

TRef<T3DSurface> TGLRenderer::GetTarget() {
  std::lock_guard guard(DeviceMutex());
  if (fTargetSurface) return fTargetSurface;
  if (fWindowFrame) return nullptr;  // the window's own buffer is no surface
  return fBackBuffer ? fBackBuffer->GetLevel(0) : nullptr;
}

bool TGLRenderer::GetBackBuffer(TRef<T3DSurface>& surface) {
  std::lock_guard guard(DeviceMutex());
  // A frame drawn into the window left the back buffer as it was.
  if (!Usable() || fWindowFrame || !EnsureBackBuffer()) return false;
  surface = fBackBuffer->GetLevel(0);
  return surface != nullptr;
}

bool TGLRenderer::SetViewport(const TPixelRect& rect, float minZ, float maxZ) {
  std::lock_guard guard(DeviceMutex());
  if (!Usable()) return false;
  // Rectangles arrive top row first; GLRect flips them only while the window is bound.
  TPixelRect g = GLRect(rect);
  glViewport(g.Left, g.Top, g.Width(), g.Height());
  glDepthRange(minZ, maxZ);
  return fDevice->Check("SetViewport");
}

// Premultiplied gives src + dst*(1-srcA); Maximum keeps the larger of source and destination per
// channel; the other modes weight the colour by source alpha.
void TGLRenderer::ApplyBlend(TBlendMode mode) {
  glEnable(GL_BLEND);
  switch (mode) {
    case TBlendMode::Premultiplied:
      glBlendEquation(GL_FUNC_ADD);
      glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case TBlendMode::Maximum:
      glBlendEquation(GL_MAX);
      glBlendFunc(GL_ONE, GL_ONE);
      break;
    case TBlendMode::Untextured:
    case TBlendMode::Opaque:
    case TBlendMode::Alpha:
      // Alpha accumulates coverage, so a render target drawn over transparency
      // holds premultiplied colours that can be drawn onwards with mode 7.
      glBlendEquation(GL_FUNC_ADD);
      // With source alpha 0.5 over destination alpha 0, alpha becomes 0.5*1 + 0*0.5 = 0.5 while
      // colour becomes src*0.5, which is premultiplied.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
  }
}

// Textures of any other type return without changing the stage's bindings.
void TGLRenderer::ApplyTexture(int32_t stage, TBaseTexture* texture, bool ownSettings) {
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(stage));
  // A null texture clears both the 2D and the 3D binding of the stage, since either may have been
  // bound there.
  if (!texture) {
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_3D, 0);
    glBindSampler(static_cast<GLuint>(stage), 0);
    return;
  }
  if (auto* volume = dynamic_cast<TGLVolumeTexture*>(texture)) {
    glBindTexture(GL_TEXTURE_3D, volume->Name());
    glBindSampler(static_cast<GLuint>(stage), fBoundSampler);
    return;
  }
  auto* flat = dynamic_cast<TGLTexture*>(texture);
  if (!flat) return;
  glBindTexture(GL_TEXTURE_2D, flat->Name());
  // BindTexture's path: the shared linear, clamped sampler, ignoring the texture's own settings.
  if (!ownSettings) {
    glBindSampler(static_cast<GLuint>(stage), fBoundSampler);
    return;
  }
  // The stage's sampler is set again on each bind, since textures with different settings share
  // the stage.
  GLuint sampler = fSamplers[static_cast<size_t>(stage)];
  auto [u, v] = flat->GetAddressing();
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(u)));
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(v)));
  bool linear = flat->GetFiltering();
  // Mip filtering needs both the texture's wish and more than one level, so a one-level texture
  // never gets a mipmapped minify filter.
  bool mips = flat->MipFiltering() && flat->GetLevelCount() > 1;
  // Nearest filtering with mips still blends between levels (GL_NEAREST_MIPMAP_LINEAR).
  GLenum minify = linear ? (mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR)
                         : (mips ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST);
  glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minify));
  glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
  glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, flat->LodBias());
  // A device maximum of 16 gives 4 and a maximum of 2 gives 2; nearest filtering or no wish sets
  // 1, so an earlier value on this shared sampler does not linger.
  if (fMaxAnisotropy > 1) {
    float anisotropy =
        fAnisotropyWanted && linear ? std::min(kAnisotropyLimit, fMaxAnisotropy) : 1.0f;
    glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY, anisotropy);
  }
  glBindSampler(static_cast<GLuint>(stage), sampler);
}

bool TGLRenderer::DrawVertexList(T3DVertexList& list, TBaseTexture* const* textures, int32_t count,
                                 TBlendMode mode) {
  std::lock_guard guard(DeviceMutex());
  if (!Usable()) return false;
  auto* glList = dynamic_cast<TGLVertexList*>(&list);
  // count is both the number of textures and the program's stage count, so it must lie in
  // 0..kMaxTextureStages.
  if (!glList || count < 0 || count > kMaxTextureStages) return false;
  // A set shader of either kind selects a linked program; a stage without a shader goes in as name
  // 0.
  const TGLProgram* program =
      (fVertexShader || fPixelShader)
          ? fPrograms->Linked(fVertexShader ? fVertexShader->Name() : 0,
                              fPixelShader ? fPixelShader->Name() : 0, count)
          : fPrograms->FixedStages(count);
  if (!program) return false;
  glUseProgram(program->Name);
  // Row vectors times row-major matrices read as GL's column-major ones.
  TMatrix4 transform = Multiply(Multiply(fWorld, fView), fProjection);
  glUniformMatrix4fv(program->Transform, 1, GL_FALSE, transform.data());
  // Constants go only to programs that declare them; GL reports -1 for absent uniforms.
  if (program->PixelConstants >= 0)
    glUniform4fv(program->PixelConstants, kShaderConstants, fPixelConstants.data());
  if (program->VertexConstants >= 0)
    glUniform4fv(program->VertexConstants, kShaderConstants, fVertexConstants.data());
  // Only stages below count are set; higher stages keep their earlier bindings.
  for (int32_t i = 0; i < count; ++i) ApplyTexture(i, textures[i], true);
  glDisable(GL_DEPTH_TEST);
  ApplyBlend(mode);
  if (fCulling) {
    // Counter-clockwise faces on the screen are culled; turned over into the
    // frame buffer object they wind the other way.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
  } else {
    glDisable(GL_CULL_FACE);
  }
  // The list binds its own buffer and layout after the program and state are set, then all its
  // vertices are drawn.
  if (!glList->Bind()) return false;
  glDrawArrays(PrimitiveMode(list.Format().Primitive), 0, list.VertexCount());
  return fDevice->Check("DrawVertexList");
}

bool TGLRenderer::BindTexture(int32_t stage, TBaseTexture* texture) {
  std::lock_guard guard(DeviceMutex());
  // Valid stages run from 0 to kMaxTextureStages - 1.
  if (!Usable() || stage < 0 || stage >= kMaxTextureStages) return false;
  ApplyTexture(stage, texture, false);
  return fDevice->Check("BindTexture");
}

TRef<T3DTexture> TGLRenderer::CreateTexture(int32_t width, int32_t height, int32_t levels,
                                            int32_t kind, TSurfaceFormat format) {
  std::lock_guard guard(DeviceMutex());
  if (!Usable()) return nullptr;
  TPixelSize size{width, height};
  // Zero or negative levels ask for the full chain, and larger requests are cut to it.
  if (levels <= 0) levels = FullMipChainLength(size);
  levels = std::min(levels, FullMipChainLength(size));
  GLuint name = CreateGLTexture(*fDevice, size, levels, format);
  if (!name) {
    LogLine("CreateTexture: " + std::to_string(width) + " x " + std::to_string(height) +
            " cannot be made");
    return nullptr;
  }
  return MakeRef<TGLTexture>(fDevice, name, size, levels, kind, format);
}

TRef<TVolumeTexture> TGLRenderer::CreateVolumeTexture(int32_t width, int32_t height,
                                                      int32_t depth) {
  std::lock_guard guard(DeviceMutex());
  if (!Usable() || width <= 0 || height <= 0 || depth <= 0) return nullptr;
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_3D, name);
  glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, width, height, depth, 0, GL_BGRA,
               GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
  // With one level and a maximum level of 0, the texture is complete without mipmaps whatever the
  // minify filter.
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, 0);
  // On a GL error the new name is deleted before returning null.
  if (!fDevice->Check("CreateVolumeTexture")) {
    glDeleteTextures(1, &name);
    return nullptr;
  }
  return MakeRef<TGLVolumeTexture>(fDevice, name, width, height, depth);
}

TRef<T3DVertexList> TGLRenderer::CreateVertexList(int32_t capacity, TVertexFormat format) {
  std::lock_guard guard(DeviceMutex());
  if (!Usable() || capacity <= 0 || format.TextureCount < 0 ||
      format.TextureCount > kMaxTextureStages)
    return nullptr;
  return MakeRef<TGLVertexList>(fDevice, capacity, format);
}

bool TGLRenderer::StretchCopy(T3DSurface& source, const TPixelRect& sourceRect, T3DSurface& target,
                              const TPixelRect& targetRect, bool linear) {
  std::lock_guard guard(DeviceMutex());
  if (!Usable()) return false;
  auto* from = AsGLSurface(&source);
  auto* to = AsGLSurface(&target);
  if (!from || !to) return false;
  // Separate read and draw frame buffer objects leave fFrame, and with it the current target,
  // untouched.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fRead);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                         from->Texture().Name(), from->Level());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fDraw);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                         to->Texture().Name(), to->Level());
  // The blit obeys the scissor, so that is switched off; rectangles go in as given because both
  // surfaces are textures with the same row order.
  glDisable(GL_SCISSOR_TEST);
  glBlitFramebuffer(sourceRect.Left, sourceRect.Top, sourceRect.Right, sourceRect.Bottom,
                    targetRect.Left, targetRect.Top, targetRect.Right, targetRect.Bottom,
                    GL_COLOR_BUFFER_BIT, linear ? GL_LINEAR : GL_NEAREST);
  bool ok = fDevice->Check("StretchCopy");
  // Rebinds the current target for drawing, replacing the split read and draw bindings of the
  // copy.
  glBindFramebuffer(GL_FRAMEBUFFER, fWindowBound ? 0 : fFrame);
  return ok;
}

bool TGLRenderer::SetPresentFlag(bool wholeFrames) {
  // Only recorded, with no lock or context, and read by the next Present.
  fWholeFrames = wholeFrames;
  return true;
}

bool TGLRenderer::SetTransform(TTransformKind kind, const TMatrix4& matrix) {
  std::lock_guard guard(DeviceMutex());
  switch (kind) {
    case TTransformKind::World: fWorld = matrix; break;
    case TTransformKind::View: fView = matrix; break;
    case TTransformKind::Projection: fProjection = matrix; break;
  }
  // The matrix is kept even when the renderer is not ready; the return reports readiness.
  return fState == TRendererState::Ready;
}

bool TGLRenderer::SetCulling(bool enabled) {
  fCulling = enabled;
  return fState == TRendererState::Ready;
}

TRef<T3DShader> TGLRenderer::CreateShader(const std::string& code, TShaderKind kind) {
  std::lock_guard guard(DeviceMutex());
  if (!Usable()) return nullptr;
  GLuint name =
      fPrograms->Compile(kind == TShaderKind::Pixel ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER, code);
  if (!name) return nullptr;
  return MakeRef<TGLShader>(fDevice, name, kind);
}

bool TGLRenderer::UseShader(T3DShader* shader) {
  std::lock_guard guard(DeviceMutex());
  // Null clears both slots, so the next draw uses the fixed stages.
  if (!shader) {
    fVertexShader.Reset();
    fPixelShader.Reset();
    return fState == TRendererState::Ready;
  }
  auto* glShader = dynamic_cast<TGLShader*>(shader);
  if (!glShader || !Usable()) return false;
  // A pixel shader replaces only the pixel slot and a vertex shader only the vertex slot.
  if (glShader->Kind() == TShaderKind::Pixel)
    fPixelShader = TRef<TGLShader>(glShader);
  else
    fVertexShader = TRef<TGLShader>(glShader);
  return true;
}

bool TGLRenderer::SetShaderConstants(int32_t start, const float* values, int32_t count,
                                     bool vertex) {
  std::lock_guard guard(DeviceMutex());
  // Units are four-float vectors: start 2 and count 3 fill floats 8 to 19 of the array.
  if (start < 0 || count < 0 || start + count > kShaderConstants) return false;
  auto& constants = vertex ? fVertexConstants : fPixelConstants;
  std::memcpy(constants.data() + 4 * start, values, sizeof(float) * 4 * static_cast<size_t>(count));
  return fState == TRendererState::Ready;
}

void TGLRenderer::SimulateDeviceLoss() {
  std::lock_guard guard(DeviceMutex());
  // Runs only from Ready; afterwards the state is Lost and Usable fails.
  if (fState != TRendererState::Ready) return;
  // Every GL object dies with the context, as with a lost device.
  fDevice->Kill();
  // The programs are dropped after the device is killed, then the state is marked lost and the
  // target told.
  fPrograms.reset();
  Lost("SimulateDeviceLoss");
  fTarget->ReportDeviceKilled();
}

}  // namespace viv
