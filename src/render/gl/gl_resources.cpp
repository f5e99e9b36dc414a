/*
 * Wraps GL textures, volume textures, vertex buffers and shaders behind the device layer's
 * resource interfaces. Most operations take the device mutex, make the device current with Use,
 * issue GL calls and report errors through Check, so a failure shows as false or an empty lock.
 * Surfaces and volumes are locked by copying into a CPU buffer, fLocked, whose being non-empty
 * marks the lock as held. Unlock and UnlockLevel write that buffer back to GL. Vertex lists keep
 * one buffer sized to capacity times stride and rebuild their attribute layout in Bind after a
 * format change.
 */
#include "render/gl/gl_resources.h"

#include <algorithm>
#include <cstring>

#include "render/device/device_mutex.h"
#include "render/device/surface_formats.h"

namespace viv {
namespace {

// Bytes in a tightly packed row: a 4-byte format 100 pixels wide gives 400. Both level and lock
// pitches come from here, which holds only because PackRows sets alignment 1.
size_t RowBytes(TSurfaceFormat format, int32_t width) {
  return static_cast<size_t>(SurfaceBytesPerPixel(format)) * static_cast<size_t>(width);
}

// Every row packed: GL's default of 4-byte rows does not fit 1 and 3-byte pixels.
void PackRows() {
  // Reads and uploads use separate alignment states, so both are set, and the setting stays in the
  // context after this returns.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

}  // namespace

GLuint CreateGLTexture(TGLDevice& device, TPixelSize size, int32_t levels, TSurfaceFormat format) {
  TGLFormat gl = GLFormatOf(format);
  // An unsupported format, a non-positive size or a device that cannot be made current return 0
  // before any name is made.
  if (!gl.Supported || size.Width <= 0 || size.Height <= 0 || !device.Use()) return 0;
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // Each level is allocated without data, halving the size with a floor of 1: a 100 x 30 texture
  // with 4 levels gets 100x30, 50x15, 25x7 and 12x3.
  for (int32_t level = 0; level < levels; ++level) {
    glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(gl.Internal),
                 std::max(1, size.Width >> level), std::max(1, size.Height >> level), 0, gl.Format,
                 gl.Type, nullptr);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  // Sampling is limited to the levels actually allocated, so the texture is complete even without
  // a full chain.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
  // One-channel formats are spread to red, green and blue with alpha 1; OpaqueAlpha formats keep
  // their colours but read alpha as 1 whatever bytes are stored.
  if (gl.Luminance) {
    const GLint swizzle[] = {GL_RED, GL_RED, GL_RED, GL_ONE};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  } else if (gl.OpaqueAlpha) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
  }
  // Any GL error during creation deletes the name, so the caller gets 0 rather than a half-made
  // texture.
  if (!device.Check("CreateTexture")) {
    glDeleteTextures(1, &name);
    return 0;
  }
  return name;
}

// --- TGLLevelSurface

TSurfaceFormat TGLLevelSurface::GetPixelFormat() const { return fTexture->Format(); }

// Callers hold the device mutex. The whole level is read, whatever part is wanted, and each call
// counts as a readback on the device.
bool TGLLevelSurface::ReadLevel(std::vector<uint8_t>& pixels) {
  TGLDevice& device = fTexture->Device();
  if (!device.Use()) return false;
  TGLFormat gl = GLFormatOf(GetPixelFormat());
  // Sized before the read to exactly width x height x bytes per pixel; PackRows must come first or
  // GL would pad the rows past this size.
  pixels.resize(RowBytes(GetPixelFormat(), fSize.Width) * static_cast<size_t>(fSize.Height));
  PackRows();
  glBindTexture(GL_TEXTURE_2D, fTexture->Name());
  glGetTexImage(GL_TEXTURE_2D, fLevel, gl.Format, gl.Type, pixels.data());
  device.CountReadback();
  return device.Check("Lock");
}

// Only 32-bit ARGB bitmaps of exactly the level's size are accepted, checked before the device is
// touched.
bool TGLLevelSurface::CopyTo(TBitmap& sink) {
  std::lock_guard guard(DeviceMutex());
  if (sink.Format() != TPixelFormat::Argb32 || sink.Width() != fSize.Width ||
      sink.Height() != fSize.Height)
    return false;
  std::vector<uint8_t> pixels;
  if (!ReadLevel(pixels)) return false;
  size_t pitch = RowBytes(GetPixelFormat(), fSize.Width);
  // Each packed row is converted into the bitmap's own row, so the bitmap's pitch may differ from
  // the level's.
  for (int32_t y = 0; y < fSize.Height; ++y) {
    SurfaceRowToArgb(GetPixelFormat(), pixels.data() + pitch * static_cast<size_t>(y), fSize.Width,
                     reinterpret_cast<uint32_t*>(sink.Row(y)));
  }
  return true;
}

TSurfaceLock TGLLevelSurface::Lock(const TPixelRect& rect, TLockMode mode) {
  std::lock_guard guard(DeviceMutex());
  TPixelRect whole{0, 0, fSize.Width, fSize.Height};
  TPixelRect area = rect.IsEmpty() ? whole : Intersect(rect, whole);
  // An area outside the level, or a lock already held, gives an empty lock.
  if (area.IsEmpty() || !fLocked.empty()) return {};
  TSurfaceFormat format = GetPixelFormat();
  size_t pitch = RowBytes(format, area.Width());
  if (mode == TLockMode::WriteOnly) {
    // The caller writes every byte: nothing is read from the device.
    if (!fTexture->Device().Alive()) return {};
    // fLocked is empty here, so the resize yields zeroed bytes for the caller to overwrite.
    fLocked.resize(pitch * static_cast<size_t>(area.Height()));
  } else {
    std::vector<uint8_t> level;
    if (!ReadLevel(level)) return {};
    size_t levelPitch = RowBytes(format, fSize.Width);
    // Level rows are full width and skip is the area's left offset: with 4-byte pixels, a 256-wide
    // level and an area from x 10 to 50, levelPitch is 1024, skip 40 and pitch 160.
    size_t skip = RowBytes(format, area.Left);
    fLocked.resize(pitch * static_cast<size_t>(area.Height()));
    for (int32_t y = 0; y < area.Height(); ++y) {
      std::memcpy(fLocked.data() + pitch * static_cast<size_t>(y),
                  level.data() + levelPitch * static_cast<size_t>(area.Top + y) + skip, pitch);
    }
  }
  // Unlock uploads to exactly this rectangle.
  fLockedRect = area;
  // Unlock matches a lock by this pointer into fLocked; only ReadOnly locks skip the upload.
  return {fLocked.data(), pitch, area, format, mode == TLockMode::ReadOnly};
}

bool TGLLevelSurface::Unlock(TSurfaceLock& lock) {
  std::lock_guard guard(DeviceMutex());
  // A lock that is not the current one, such as a stale copy, is refused and the held buffer
  // stays.
  if (fLocked.empty() || lock.Bits != fLocked.data()) return false;
  bool ok = true;
  if (!lock.ReadOnly) {
    TGLDevice& device = fTexture->Device();
    ok = device.Use();
    if (ok) {
      TGLFormat gl = GLFormatOf(GetPixelFormat());
      PackRows();
      glBindTexture(GL_TEXTURE_2D, fTexture->Name());
      // Only the locked rectangle is uploaded, its rows packed at the rectangle's width.
      glTexSubImage2D(GL_TEXTURE_2D, fLevel, fLockedRect.Left, fLockedRect.Top, fLockedRect.Width(),
                      fLockedRect.Height(), gl.Format, gl.Type, fLocked.data());
      ok = device.Check("Unlock");
    }
  }
  // The buffer is freed even when the upload failed, so a failed Unlock still ends the lock.
  fLocked.clear();
  fLocked.shrink_to_fit();
  lock = {};
  return ok;
}

bool TGLLevelSurface::WriteRows(const uint8_t* rows, size_t pitch) {
  std::lock_guard guard(DeviceMutex());
  TSurfaceFormat format = GetPixelFormat();
  int bytesPerPixel = SurfaceBytesPerPixel(format);
  // Refused while a lock is held, and when pitch is not a whole number of pixels, since GL takes
  // row length in pixels.
  if (!fLocked.empty() || pitch % static_cast<size_t>(bytesPerPixel) != 0) return false;
  TGLDevice& device = fTexture->Device();
  if (!device.Use()) return false;
  TGLFormat gl = GLFormatOf(format);
  // GL reads the rows where they lie: no copy on our side.
  PackRows();
  // A pitch of 1088 with 4-byte pixels gives a row length of 272, letting GL step over padding
  // after each row of the level.
  glPixelStorei(GL_UNPACK_ROW_LENGTH,
                static_cast<GLint>(pitch / static_cast<size_t>(bytesPerPixel)));
  glBindTexture(GL_TEXTURE_2D, fTexture->Name());
  glTexSubImage2D(GL_TEXTURE_2D, fLevel, 0, 0, fSize.Width, fSize.Height, gl.Format, gl.Type, rows);
  // Reset to 0 so later uploads, such as Unlock's, read packed rows again.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  return device.Check("WriteRows");
}

// --- TGLTexture

TGLTexture::TGLTexture(TRef<TGLDevice> device, GLuint name, TPixelSize size, int32_t levels,
                       int32_t kind, TSurfaceFormat format)
    : T3DTexture(size, levels, kind, format), fDevice(std::move(device)), fName(name) {
  // One empty slot per level, filled on demand by GetLevel.
  fSurfaces.resize(static_cast<size_t>(levels));
}

TGLTexture::~TGLTexture() {
  std::lock_guard guard(DeviceMutex());
  if (fDevice->Use()) glDeleteTextures(1, &fName);
}

// The same halving with a floor of 1 as CreateGLTexture, so each surface matches its allocated
// level.
TPixelSize TGLTexture::LevelSize(int32_t level) const {
  return {std::max(1, fSize.Width >> level), std::max(1, fSize.Height >> level)};
}

TRef<T3DSurface> TGLTexture::GetLevel(int32_t index) {
  if (index < 0 || index >= fLevels) return nullptr;
  auto& surface = fSurfaces[static_cast<size_t>(index)];
  // Made once and cached, so every caller shares one surface and therefore one lock state.
  if (!surface) surface = MakeRef<TGLLevelSurface>(*this, index, LevelSize(index));
  return surface;
}

void TGLTexture::GenerateMipLevels() {
  std::lock_guard guard(DeviceMutex());
  // A single level has nothing to generate; the others are computed by GL from level 0.
  if (fLevels < 2 || !fDevice->Use()) return;
  glBindTexture(GL_TEXTURE_2D, fName);
  glGenerateMipmap(GL_TEXTURE_2D);
  fDevice->Check("GenerateMipLevels");
}

// --- TGLVolumeTexture

TGLVolumeTexture::TGLVolumeTexture(TRef<TGLDevice> device, GLuint name, int32_t width,
                                   int32_t height, int32_t depth)
    : TVolumeTexture(width, height, depth), fDevice(std::move(device)), fName(name) {}

TGLVolumeTexture::~TGLVolumeTexture() {
  std::lock_guard guard(DeviceMutex());
  if (fDevice->Use()) glDeleteTextures(1, &fName);
}

TSurfaceLock TGLVolumeTexture::LockLevel(int32_t level) {
  std::lock_guard guard(DeviceMutex());
  if (level != 0 || !fLocked.empty() || !fDevice->Use()) return {};
  // Four bytes per texel. The slices are stacked in the lock, whose rect is fWidth by
  // fHeight*fDepth, so row r of slice z is lock row z*fHeight+r.
  size_t pitch = 4 * static_cast<size_t>(fWidth);
  fLocked.resize(pitch * static_cast<size_t>(fHeight) * static_cast<size_t>(fDepth));
  PackRows();
  glBindTexture(GL_TEXTURE_3D, fName);
  // BGRA with 8_8_8_8_REV gives each texel as a 32-bit value with alpha in the top byte, matching
  // Argb32.
  glGetTexImage(GL_TEXTURE_3D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, fLocked.data());
  fDevice->CountReadback();
  if (!fDevice->Check("LockLevel")) {
    // The buffer is dropped on failure so the volume does not stay locked.
    fLocked.clear();
    return {};
  }
  return {fLocked.data(), pitch, {0, 0, fWidth, fHeight * fDepth}, TSurfaceFormat::Argb32, false};
}

bool TGLVolumeTexture::UnlockLevel(int32_t level, TSurfaceLock& lock) {
  std::lock_guard guard(DeviceMutex());
  if (level != 0 || fLocked.empty() || lock.Bits != fLocked.data()) return false;
  bool ok = fDevice->Use();
  if (ok) {
    PackRows();
    glBindTexture(GL_TEXTURE_3D, fName);
    // The whole volume is written back, whatever the caller changed.
    glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, 0, fWidth, fHeight, fDepth, GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, fLocked.data());
    ok = fDevice->Check("UnlockLevel");
  }
  fLocked.clear();
  fLocked.shrink_to_fit();
  lock = {};
  return ok;
}

// --- TGLVertexList

TGLVertexList::TGLVertexList(TRef<TGLDevice> device, int32_t capacity, TVertexFormat format)
    : T3DVertexList(capacity, format), fDevice(std::move(device)) {
  // With no current device the names stay 0.
  if (!fDevice->Use()) return;
  glGenBuffers(1, &fBuffer);
  glGenVertexArrays(1, &fArray);
}

TGLVertexList::~TGLVertexList() {
  std::lock_guard guard(DeviceMutex());
  if (!fDevice->Use()) return;
  glDeleteBuffers(1, &fBuffer);
  glDeleteVertexArrays(1, &fArray);
}

void TGLVertexList::SetFormat(TVertexFormat format) {
  T3DVertexList::SetFormat(format);
  // A new format changes the stride, so Bind must rebuild the layout and the vertices written so
  // far no longer count.
  fLayoutValid = false;
  fVertexCount = 0;
}

bool TGLVertexList::Write(int32_t first, const void* vertices, int32_t count) {
  std::lock_guard guard(DeviceMutex());
  // first + count is summed in 64 bits so it cannot wrap past the capacity check.
  if (first < 0 || count < 0 || int64_t{first} + count > fCapacity || !fDevice->Use()) return false;
  size_t stride = fFormat.Stride();
  size_t needed = stride * static_cast<size_t>(fCapacity);
  glBindBuffer(GL_ARRAY_BUFFER, fBuffer);
  // The buffer always spans the full capacity at the current stride and is reallocated, discarding
  // its contents, only when that size changes. With capacity 1000 and stride 24 it holds 24000
  // bytes, and writing 10 vertices at first 5 updates bytes 120 to 360.
  if (fBytes != needed) {
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(needed), nullptr, GL_DYNAMIC_DRAW);
    fBytes = needed;
  }
  glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(stride * static_cast<size_t>(first)),
                  static_cast<GLsizeiptr>(stride * static_cast<size_t>(count)), vertices);
  // A high-water mark of written vertices, not a sum of writes.
  fVertexCount = std::max(fVertexCount, first + count);
  return fDevice->Check("Write");
}

bool TGLVertexList::Bind() {
  if (!fDevice->Use()) return false;
  glBindVertexArray(fArray);
  // The colour of vertices without one is white; that value is not held by the array.
  if (!(fFormat.Components & kVertexDiffuse)) glVertexAttrib4f(1, 1, 1, 1, 1);
  // The vertex array keeps its pointers and enables, so after one good setup only the binding is
  // needed until SetFormat.
  if (fLayoutValid) return true;
  glBindBuffer(GL_ARRAY_BUFFER, fBuffer);
  auto stride = static_cast<GLsizei>(fFormat.Stride());
  auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
  // Locations: 0 position, 1 diffuse, 2 specular, 3 normal, 4 + i coordinates.
  for (GLuint i = 0; i < 4 + kMaxTextureStages; ++i) glDisableVertexAttribArray(i);
  glEnableVertexAttribArray(0);
  // Position is always three floats at the start of each vertex.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(0));
  if (fFormat.Components & kVertexDiffuse) {
    glEnableVertexAttribArray(1);
    // GL_BGRA as the size reads the four colour bytes in BGRA order, normalised to 0..1.
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          at(fFormat.DiffuseOffset()));
  }
  if (fFormat.Components & kVertexSpecular) {
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          at(fFormat.SpecularOffset()));
  }
  if (fFormat.Components & kVertexNormal) {
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride, at(fFormat.NormalOffset()));
  }
  for (int32_t i = 0; i < fFormat.TextureCount; ++i) {
    auto location = static_cast<GLuint>(4 + i);
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, 2, GL_FLOAT, GL_FALSE, stride, at(fFormat.TextureOffset(i)));
  }
  // Valid only when GL reported no error, so a failed setup is retried on the next Bind.
  fLayoutValid = fDevice->Check("SetFormat");
  return fLayoutValid;
}

// --- TGLShader

TGLShader::~TGLShader() {
  std::lock_guard guard(DeviceMutex());
  if (fDevice->Use()) glDeleteShader(fName);
}

}  // namespace viv
