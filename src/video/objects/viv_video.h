// Video objects: the frames of a video file or an animated GIF shown in step
// with the slide's time, alone or as a clip that runs across slides.
#pragma once

#include <cstdint>
#include <string>

#include "model/objects/viv_image.h"
#include "video/objects/extractor_wrapper.h"
#include "video/objects/video_clip.h"
#include "video/objects/video_time.h"

namespace viv {

class T3DYUV;
class TDeviceDrawer;

class TVivVideo : public TVivImage {
 public:
  // The chroma key's colour when the object names none (0xAARRGGBB).
  static constexpr uint32_t kDefaultChromaKey = 0xFF00FF00;
  // Without a frame source: the size the object is laid out at.
  static constexpr float kDefaultWidth = 320, kDefaultHeight = 240;

  using TVivImage::TVivImage;

  void ReadKeys(const TIniObject& block) override;
  bool SetTime(bool recursive, double time) override;
  TSizeF GetSourceSize() const override;
  void LoadImage() override;
  void PrepareFrame(TObjectDrawer& drawer, double time) override;
  void DrawSelf(TObjectDrawer& drawer) override;

  // --- what the keys and the clip make of the object
  const std::string& ClipGuid() const { return fClipGuid; }
  const std::string& FileName() const { return fFileName; }
  bool LoadFromDisk() const { return fLoadFromDisk; }
  bool Mute() const { return fMute; }
  // The timing in force: the clip's keys when a clip is named, its start
  // moved to this slide's time base, limited to the file.
  const TVideoTiming& Timing() const { return fTiming; }
  TDeinterlaceType Deinterlace() const { return fDeinterlace; }
  bool ChromaEnabled() const { return fChromaEnable; }
  uint32_t ChromaKey() const { return fChromaKey; }
  float ChromaDelta() const { return fChromaDelta; }
  bool WaitForConvert() const { return fWaitForConvert; }
  TExtractorWrapper* Holder() const { return fHolder.Get(); }
  TVideoClip2* Clip() const { return fClip.Get(); }

  // --- at the time last set
  double VideoTime() const { return fPosition; }
  int64_t WantedFrame() const { return fWantedFrame; }
  int Field() const { return fField; }
  // The frame in the texture (-1 none yet).
  int64_t ShownFrame() const { return fShownFrame; }

 protected:
  void Cleanup() override;
  void InitDefaults() override;
  void UpdateSize() override;
  bool ConvertsPicture() const override { return false; }

 private:
  // The picture size: the frame's pixels, widened by its pixel aspect.
  TSizeF DisplaySize() const;
  void OpenHolder(const TIniList& keys, double clipStart, bool isClip);
  bool UpdateTexture(TDeviceDrawer& drawer, bool wait);
  void DropHolder();

  std::string fClipGuid, fFileName;
  bool fLoadFromDisk = false;
  bool fMute = false;
  TVideoTiming fKeys;    // as read
  TVideoTiming fTiming;  // in force
  TDeinterlaceType fDeinterlace = TDeinterlaceType::Auto;
  bool fChromaEnable = false;
  uint32_t fChromaKey = kDefaultChromaKey;
  float fChromaDelta = 0;
  bool fWaitForConvert = false;

  TRef<TVideoFileList> fFiles;  // the host's, where the holder came from
  TRef<TExtractorWrapper> fHolder;
  TRef<TVideoClip2> fClip;
  bool fLoaded = false;
  bool fPlainTable = false;  // the frames' table is the plain YUV one or the identity

  double fPosition = 0;
  int64_t fWantedFrame = -1;
  int fField = 0;
  // The frame's textures, made by the drawer that draws them.
  TRef<T3DYUV> fTexture;
  TDeviceDrawer* fTextureDrawer = nullptr;
  int64_t fShownFrame = -1;
};

// Installs the factory link that makes video objects.
void InstallVideoObjects();

}  // namespace viv
