// The scene drawer on the device layer: a screen, its render-target pools
// and tiles, the pixel shaders, and the off-screen passes (blur, sharpening,
// masks, transitions).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "render/device/screen.h"
#include "render/drawer/device_drawer.h"
#include "render/drawer/transition_filter.h"
#include "render/drawer/video_frame.h"
#include "render/textures/box_antialiaser.h"
#include "render/textures/render_target_pool.h"
#include "render/textures/texture_tiles.h"
#include "render/textures/texture_uploads.h"

namespace viv {

class T3DDrawer : public TDeviceDrawer {
 public:
  explicit T3DDrawer(TRef<T3DEngine> engine);
  ~T3DDrawer() override;

  T3DScreen& Screen() const { return *fScreen; }

  bool BeginDraw() override;
  bool EndDraw() override;
  bool IsReady() override;
  bool InEffect() const override { return fInEffect; }
  void BindTarget(TRef<TDrawTarget> target) override;
  void Close() override;
  // Makes the picture's texture set and queues its tiles for UploadAhead.
  void PrepareImage(TPictureStore& picture, const TImageDrawParams& params) override;
  // Fills queued tiles for about budget between frames (at least one);
  // returns how many it filled.
  int UploadAhead(TTextureUploads::TMilliseconds budget);
  size_t UploadsPending() const { return fUploads.Pending(); }
  void ReleaseImage(TPictureStore& picture) override;
  void SetFixedViewSize(int32_t width, int32_t height) override;
  // Frames map the logical view onto this rectangle of the target (the part
  // inside the target); an empty one leaves the fixed view size in charge.
  void SetViewRect(const TPixelRect& rect) { fViewRect = rect; }
  // The eye the slides' 3D objects are seen from (target pixels), the one
  // their hit tests use; without one, above the target rectangle's centre at
  // its height.
  void SetCamera(const TVec3& camera) { fCamera = camera; }
  bool PrimeDevice() override;
  bool Clear(uint32_t colour, bool stencil) override;
  bool Fill(uint32_t colour, const TPixelRect& rect) override;
  bool DrawTransition(TDrawItem* a, TDrawItem* b, TTransitionFilter* filter) override;

  bool DrawImage(TPictureStore& picture, const TVec3& origin, const TImageDrawParams& params,
                 const TVec3& axisY, const TVec3& axisX, TSizeF size) override;
  bool DrawBox(const TVec3& origin, TSizeF size, const TBoxFill& fill, const TVec3& axisY,
               const TVec3& axisX) override;
  TRef<T3DYUV> CreateVideoFrame(int32_t width, int32_t height, int kind) override;
  bool DrawVideoFrame(T3DYUV& frame, const TVec3& origin, const TVideoDrawParams& params,
                      const TVec3& axisY, const TVec3& axisX, TSizeF size) override;
  bool DrawSegment(const TVec3& from, const TVec3& to, uint32_t colour) override;
  bool DrawMask(TDrawItem& stencil, TDrawItem* content, float opacity,
                TPictureStore* contentPicture) override;
  bool BeginSharpen() override;
  bool EndSharpen(float amount) override;
  bool CaptureFrame(TBitmap& sink) override;
  bool DrawOffscreen(const std::function<void()>& draw, uint8_t alpha) override;
  bool QuadHidesTarget(const TVec3 (&corners)[4]) const override;
  TRef<TColorLookupTexture> MakeLookupTexture(TColorLookupTexture::TKind kind,
                                              std::vector<uint32_t> base,
                                              TFilterChain chain) override;
  void SetLogicalView(const TRectF& rect, TSizeF size, bool clear, const TVec3& scale) override;

  // Off: EndDraw ends the scene without showing it (snapshots, export), and
  // the frame is drawn into the back buffer, where CaptureFrame reads it. On,
  // a window's frame goes straight into the window and cannot be read back.
  bool PresentFrames = true;
  // The quality tier of the screen's card (0 to 2).
  int QualityTier() const;
  // Pixels of the frame touched by the quads drawn so far (empty: none).
  const TPixelRect& DirtyRect() const { return fDirty; }
  TRenderTargetManager& FullPool() { return *fFullPool; }
  TRenderTargetManager& HalfPool() { return *fHalfPool; }
  TTextureManager6& Textures() { return *fTextures; }
  TSlideEffecter& Effecter() { return *fEffecter; }
  // The picture a viewport without content shows (the transition's slide).
  void SetTransitionPicture(TRef<TPictureStore> picture) { fTransitionPicture = std::move(picture); }
  TPictureStore* TransitionPicture() const override { return fTransitionPicture.Get(); }

 protected:
  void DrawReadyItem(TDrawItem& item) override;

 private:
  // A shader by name, made on its first use with this screen.
  TShader& Shader(const std::string& name);
  bool UseShader(const std::string& name);
  void StopShader();
  // Corners in target pixels, top left, top right, bottom right, bottom left.
  void ExtendDirty(const TVec3 (&corners)[4]);
  bool DrawPixelQuad(const TVec3 (&corners)[4], const uint32_t (&colours)[4],
                     const TPointF (&texCoords)[4], std::span<const TBatchTexture> textures,
                     uint8_t edges);
  // A whole-target texture drawn over pixels of the current target.
  bool DrawTargetRect(const TPixelRect& rect, TSizeF targetSize,
                      std::span<const TBatchTexture> textures, uint32_t colour);
  void DrawGaussian(TDrawItem& item, double radiusPixels);
  // The item as its picture's tiles over the target rectangle, when it is a
  // slide showing only that picture (SoleCoveringPicture) on a plain quad
  // facing the screen; false otherwise (it is then rendered into a target).
  bool PictureTiles(TDrawItem& item, TSlideTiles& tiles);
  // A pass of a blur shader from a half-size target over rect (half-size texels).
  bool BlurPass(const char* shader, TRenderTargetTexture& source, const TPixelRect& rect,
                double strength, int32_t step, bool horizontal, bool toFrame);
  T3DRenderer* Renderer() const { return fScreen->Renderer(); }

  TRef<T3DScreen> fScreen;
  std::unique_ptr<TRenderTargetManager> fFullPool, fHalfPool;
  std::unique_ptr<TSlideEffecter> fEffecter;
  std::unique_ptr<TBoxAntialiaser> fAntialiaser;
  TRef<TTextureManager6> fTextures;
  TTextureUploads fUploads;
  std::vector<TRef<T3DYUV>> fVideoFrames;
  std::map<std::string, TRef<TShader>> fShaders;
  TRef<TColorLookupTexture> fIdentityGrid;
  TPixelRect fDirty;
  bool fInEffect = false;
  bool fBlurring = false;
  TRef<TRenderTargetTexture> fSharpenTarget;
  T3DTexture* fSharpenReturn = nullptr;
  TPixelSize fFixedView;
  TPixelRect fViewRect;
  std::optional<TVec3> fCamera;
  TRef<TPictureStore> fTransitionPicture;
  // Guards the lists that the slide loader may touch while preparing pictures.
  std::recursive_mutex fLock;
};

}  // namespace viv
