// Decoded frames handed to the scene drawer as the video objects hand them:
// containers' planes into the drawer's video textures, drawn off screen and
// read back. Without a colour table the drawer shows the lookup point
// (V, U, luma) as red, green and blue.
#include <gtest/gtest.h>

#include <functional>

#include "../render/render_test_support.h"
#include "image/image_test_support.h"
#include "render/drawer/t3d_drawer.h"
#include "render/drawer/video_frame.h"
#include "render/gl/gl_engine.h"
#include "video/sources/gif_video_source.h"
#include "video/sources/win_video_source.h"
#include "video_fixtures.h"

namespace viv {
namespace {

using test::ChannelDistance;

class TFrameItem : public TDrawItem {
 public:
  explicit TFrameItem(std::function<void(TDeviceDrawer&)> draw) : fDraw(std::move(draw)) {}
  bool IsChanged() const override { return true; }
  float GetBlur() const override { return 0; }
  void Draw(TObjectDrawer& drawer) override { fDraw(dynamic_cast<TDeviceDrawer&>(drawer)); }
  void FrameDone(TObjectDrawer&) override {}

 private:
  std::function<void(TDeviceDrawer&)> fDraw;
};

class FramesDrawn : public ::testing::Test {
 protected:
  // The container's frame drawn over the whole target (black beneath).
  TRef<TBitmap> Draw(const TYUVImage& image) {
    int32_t width = image.Width(), height = image.Height();
    auto target = MakeRef<TOffscreenTarget>(width, height);
    auto drawer = MakeRef<T3DDrawer>(CreateGLEngine());
    drawer->PresentFrames = false;
    drawer->BindTarget(target);
    int kind = image.WantsRgba() ? 1 : 0;
    TRef<T3DYUV> frame = drawer->CreateVideoFrame(width, height, kind);
    if (kind == 1) {
      frame->SetFrame({image.Plane(kPlaneRgba), nullptr, nullptr}, {image.Pitch(kPlaneRgba), 0, 0});
    } else {
      frame->SetFrame({image.Plane(kPlaneY), image.Plane(kPlaneU), image.Plane(kPlaneV)},
                      {image.Pitch(kPlaneY), image.Pitch(kPlaneU), image.Pitch(kPlaneV)});
    }
    auto item = MakeRef<TFrameItem>([&](TDeviceDrawer& d) {
      d.Clear(0xFF000000, false);
      TVideoDrawParams params;
      d.DrawVideoFrame(*frame, {0, 0, 0}, params, {0, static_cast<float>(height), 0},
                       {static_cast<float>(width), 0, 0}, {1, 1});
    });
    EXPECT_TRUE(drawer->DrawItem(*item));
    return drawer->CaptureBitmap();
  }
};

TEST_F(FramesDrawn, DecodedPlanesShowTheirFrame) {
  auto source = TWinVideoSource::Open(test::OpenVideoFixture("counter.mp4"), "counter.mp4");
  ASSERT_TRUE(source);
  TYUVImage image(64, 48, TYUVImage::TWants::Planes);
  for (int64_t n : {3, 17, 39}) {
    ASSERT_TRUE(source->GetFrame(n, image));
    TRef<TBitmap> frame = Draw(image);
    ASSERT_TRUE(frame);
    // V 128, U 128, luma n x 6.
    uint32_t expected = 0xFF808000u | static_cast<uint32_t>(n * test::kCounterLumaStep);
    EXPECT_LE(ChannelDistance(frame->Pixel(32, 24), expected), 3) << n;
    EXPECT_LE(ChannelDistance(frame->Pixel(63, 47), expected), 3) << n;
  }
}

TEST_F(FramesDrawn, RgbaFramesShowAsTheyAre) {
  // Frame 3 of the 32-bit video: grey 18, the top left quarter transparent
  // over black.
  auto video = TWinVideoSource::Open(test::OpenVideoFixture("counter-argb.mov"), "a.mov");
  ASSERT_TRUE(video);
  TYUVImage rows(64, 48, TYUVImage::TWants::Rgba);
  ASSERT_TRUE(video->GetFrame(3, rows));
  TRef<TBitmap> frame = Draw(rows);
  ASSERT_TRUE(frame);
  EXPECT_LE(ChannelDistance(frame->Pixel(40, 30), 0xFF121212u), 1);
  EXPECT_LE(ChannelDistance(frame->Pixel(5, 5), 0xFF000000u), 1);

  // A GIF: red on the left half, blue on the right.
  std::string gif = test::MakeGif(
      4, 2, {{0, 0, 4, 2, std::vector<uint8_t>(8, 1), 10}, {2, 0, 2, 2, {3, 3, 3, 3}, 10}});
  auto animation = TGifVideoSource::Open(MakeRef<TMemoryStream>(gif), "a.gif");
  ASSERT_TRUE(animation);
  TYUVImage picture(4, 2, TYUVImage::TWants::Rgba);
  ASSERT_TRUE(animation->GetFrame(1, picture));
  frame = Draw(picture);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->Pixel(0, 1), 0xFFFF0000u);
  EXPECT_EQ(frame->Pixel(3, 0), 0xFF0000FFu);
}

}  // namespace
}  // namespace viv
