/*
 * Drives the engine through GL with SDL and libepoxy: it picks the display a rectangle overlaps
 * most, reports display modes, and makes each renderer with a GL context of its own. Capabilities
 * are read from a current context once per engine and kept in fCapabilities, taken from the first
 * renderer's device or from a short-lived surfaceless context, and GetCapInt and GetCapText answer
 * for any card from that one record. Filling the record and making a renderer both hold the device
 * mutex.
 */
#include "render/gl/gl_engine.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <mutex>
#include <optional>

#include "base/log.h"
#include "base/text.h"
#include "render/device/device_mutex.h"
#include "render/device/draw_target.h"
#include "render/gl/gl_context.h"
#include "render/gl/gl_device.h"
#include "render/gl/gl_renderer.h"

namespace viv {
namespace {

constexpr size_t kMaxDescription = 512;

struct TVendorName {
  std::string_view Word;
  int32_t Id;
};
// PCI vendor ids by the words GL's vendor and renderer strings use.
constexpr TVendorName kVendors[] = {{"intel", kIntelVendor}, {"nvidia", 0x10DE}, {"amd", 0x1002},
                                    {"ati ", 0x1002},        {"radeon", 0x1002}, {"vmware", 0x15AD},
                                    {"apple", 0x106B}};

struct TCapabilities {
  int32_t PixelShaderVersion = 0;
  int32_t MaxTextureWidth = 0, MaxTextureHeight = 0;
  int32_t MaxAnisotropy = 0;
  int32_t Raster = 0;
  int32_t Vendor = 0;
  std::string Description;
};

// GLSL 1.30 and later do what shader model 3.0 does; 1.10 and 1.20 what 2.0 does.
int32_t ShaderModelOf(int glslVersion) {
  // With major × 100 + minor, "4.60" gives 460 and model 3.0, "1.20" gives 120 and model 2.0, and
  // an unparsed string gives 0.
  if (glslVersion >= 130) return PixelShaderVersion(3, 0);
  if (glslVersion >= 110) return PixelShaderVersion(2, 0);
  return 0;
}

TCapabilities ReadCapabilities() {
  TCapabilities caps;
  GLint size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  caps.MaxTextureWidth = caps.MaxTextureHeight = size;
  int glsl = 0;
  if (const auto* text = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION))) {
    int major = 0, minor = 0;
    if (std::sscanf(text, "%d.%d", &major, &minor) == 2) glsl = major * 100 + minor;
  }
  caps.PixelShaderVersion = ShaderModelOf(glsl);
  caps.Raster = kRasterMipMapLodBias;  // core GL has the LOD bias
  // epoxy_gl_version gives major × 10 + minor, so 46 is GL 4.6, whose core has anisotropic
  // filtering.
  if (epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) {
    float anisotropy = 0;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &anisotropy);
    caps.MaxAnisotropy = static_cast<int32_t>(anisotropy);
    // A maximum of 1 means no anisotropy, so the flag needs more than 1.
    if (caps.MaxAnisotropy > 1) caps.Raster |= kRasterAnisotropy;
  }
  auto text = [](GLenum name) {
    const auto* value = reinterpret_cast<const char*>(glGetString(name));
    return std::string(value ? value : "");
  };
  std::string vendor = text(GL_VENDOR), renderer = text(GL_RENDERER);
  // Vendor and renderer are joined with a space before lowercasing, so a word like "ati " can
  // match across them.
  caps.Description = (vendor + " " + renderer).substr(0, kMaxDescription);
  std::string words = LowerCase(caps.Description);
  // The first listed word found wins; with none, Vendor stays 0.
  for (const TVendorName& known : kVendors) {
    if (words.find(known.Word) != std::string::npos) {
      caps.Vendor = known.Id;
      break;
    }
  }
  // Clears any error the queries raised so it is not reported by a later check.
  glGetError();
  return caps;
}

class TGLEngine : public T3DEngine {
 public:
  int32_t CardForRect(const TPixelRect& rect) override {
    // Without SDL video every rectangle maps to card 0.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return 0;
    int32_t best = 0;
    int64_t bestArea = 0;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
      SDL_Rect bounds;
      if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
      TPixelRect overlap =
          Intersect(rect, {bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h});
      int64_t area = int64_t{overlap.Width()} * overlap.Height();
      // Strictly greater, so ties keep the lower display and a rectangle overlapping none gives 0.
      if (area > bestArea) best = i, bestArea = area;
    }
    return best;
  }

  // Names are matched case-insensitively; the card is not used, and unknown names or unreadable
  // capabilities give 0.
  int32_t GetCapInt(std::string_view name, int32_t card) override {
    const TCapabilities* caps = Capabilities(card);
    if (!caps) return 0;
    std::string key = LowerCase(name);
    if (key == "pixelshaderversion") return caps->PixelShaderVersion;
    if (key == "maxtexwidth") return caps->MaxTextureWidth;
    if (key == "maxtexheight") return caps->MaxTextureHeight;
    if (key == "maxanisotropy") return caps->MaxAnisotropy;
    if (key == "raster") return caps->Raster;
    if (key == "vendor") return caps->Vendor;
    return 0;
  }

  std::string GetCapText(std::string_view name, int32_t card) override {
    const TCapabilities* caps = Capabilities(card);
    // Only "vendor" has text, the joined vendor and renderer strings.
    return caps && LowerCase(name) == "vendor" ? caps->Description : std::string();
  }

  bool GetDisplayMode(int32_t card, TDisplayMode& mode) override {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    SDL_Rect bounds;
    SDL_DisplayMode display;
    if (SDL_GetDisplayBounds(card, &bounds) != 0 || SDL_GetCurrentDisplayMode(card, &display) != 0)
      return false;
    mode.Bounds = {bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
    // SDL reports 0 for an unknown rate, which takes the target's default.
    mode.RefreshRate =
        display.refresh_rate > 0 ? display.refresh_rate : TDrawTarget::kDefaultRefreshRate;
    // A 16-bit desktop is R5G6B5; any other depth is treated as Xrgb32.
    mode.Format =
        SDL_BITSPERPIXEL(display.format) == 16 ? TSurfaceFormat::R5g6b5 : TSurfaceFormat::Xrgb32;
    return true;
  }

  TRef<T3DRenderer> CreateRenderer(TDrawTarget& target, const TPixelRect&) override {
    std::lock_guard guard(DeviceMutex());
    std::unique_ptr<TGLContext> context;
    auto* window = dynamic_cast<TWindowTarget*>(&target);
    if (window && window->OwnerRunner()) {
      // The window's own thread makes its context and lets go of it there.
      window->OwnerRunner()([&] {
        context = CreateWindowContext(window->Window());
        if (context) context->ReleaseCurrent();
      });
    } else {
      // Without a window, the renderer draws into a surfaceless context.
      context = target.Window() ? CreateWindowContext(target.Window()) : CreateSurfacelessContext();
    }
    if (!context) {
      LogLine("Can't init");
      return nullptr;
    }
    auto device = MakeRef<TGLDevice>(std::move(context));
    // Only the first renderer whose context can be made current fills the record; later ones reuse
    // it.
    if (!fCapabilities && device->Use()) fCapabilities = ReadCapabilities();
    // A window's context goes to the drawing thread, which takes it on first use.
    if (target.Window()) device->Context()->ReleaseCurrent();
    return MakeRef<TGLRenderer>(device, TRef<TDrawTarget>(&target));
  }

  // A GL context is not lost the way a Direct3D device is; a renderer that
  // lost its context is replaced by a new one.
  bool CheckDevice() override { return true; }

 private:
  // All cards are driven by one GL implementation: read once, from the first
  // context made (a surfaceless one when none was made yet).
  const TCapabilities* Capabilities(int32_t) {
    std::lock_guard guard(DeviceMutex());
    if (!fCapabilities) {
      // The probe context is released and destroyed at the end of this block; if it cannot be
      // made, the record stays empty and the next call tries again.
      if (auto probe = CreateSurfacelessContext()) {
        fCapabilities = ReadCapabilities();
        probe->ReleaseCurrent();
      }
    }
    return fCapabilities ? &*fCapabilities : nullptr;
  }

  std::optional<TCapabilities> fCapabilities;
};

}  // namespace

TRef<T3DEngine> CreateGLEngine() { return MakeRef<TGLEngine>(); }

}  // namespace viv
