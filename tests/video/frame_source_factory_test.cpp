// Which source a file gets, by its name and by what its bytes are.
#include <gtest/gtest.h>

#include "image/image_test_support.h"
#include "support/log_capture.h"
#include "video/sources/frame_source_factory.h"
#include "video_fixtures.h"

namespace viv {
namespace {

TEST(FrameSourceFactory, ChoosesByNameAndBytes) {
  const std::string gif = test::MakeGif(1, 1, {{0, 0, 1, 1, {1}, 10}, {0, 0, 1, 1, {2}, 10}});
  const std::string mp4 = test::VideoFixtureBytes("counter.mp4");
  const struct {
    std::string Name;
    const std::string* Bytes;
    const char* Kind;  // null: not playable
  } cases[] = {
      {"anim\\a.gif", &gif, "gif"},
      {"anim\\a.GiF", &gif, "gif"},
      {"clips\\a.mp4", &mp4, "ffmpeg"},
      {"clips\\a.avi", &mp4, "ffmpeg"},  // the bytes decide, the name only helps
      {"clips\\a", &mp4, "ffmpeg"},
      // A GIF goes to the GIF reader only: FFmpeg does not open pictures.
      {"anim\\a.mp4", &gif, nullptr},
      // A video named ".gif" is no GIF.
      {"clips\\a.gif", &mp4, nullptr},
  };
  for (const auto& c : cases) {
    test::TLogCapture log;
    auto source = CreateFrameSource(MakeRef<TMemoryStream>(*c.Bytes), c.Name);
    EXPECT_EQ(IsPlayableVideo(MakeRef<TMemoryStream>(*c.Bytes), c.Name), c.Kind != nullptr)
        << c.Name;
    if (!c.Kind) {
      EXPECT_FALSE(source) << c.Name;
      EXPECT_TRUE(log.Contains("No frame source plays \"" + c.Name + "\"")) << c.Name;
      continue;
    }
    ASSERT_TRUE(source) << c.Name;
    EXPECT_EQ(source->KindName(), c.Kind) << c.Name;
  }
  EXPECT_FALSE(CreateFrameSource(nullptr, "a.mp4"));
}

}  // namespace
}  // namespace viv
