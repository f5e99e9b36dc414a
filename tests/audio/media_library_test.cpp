// The door to FFmpeg: what it decodes and what it refuses to open. ctest runs
// this suite under valgrind as well, so it stays small.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/decoders/media_info_extractor.h"
#include "audio/media/media_container.h"
#include "audio/media/media_library.h"
#include "audio/media/media_video.h"
#include "audio/streams/stream_callbacks.h"
#include "base/stream.h"
#include "base/viv_thread.h"
#include "sound_checks.h"
#include "support/loopback_listener.h"

namespace viv {
namespace {

using test::OpenFixture;

// The fixtures hold a 441 Hz sine at half amplitude in both channels.
constexpr double kToneRms = 16422 / 1.4142135623730951;
constexpr double kCrossingsPerSecond = 2 * 441;

// Streams whose channel layout FFmpeg names (here stereo) have it copied into
// the conversion, which once read an uninitialised layout.
// A video decodes on the graphics card when its decoder offers the card's
// picture format for the stream, else in memory: a stream the card cannot
// take still plays.
TEST(MediaVideoTest, TheGraphicsCardDecodesOnlyWhatItsDecoderOffersIt) {
  const int vaapi = MediaPixelFormat("vaapi"), cuda = MediaPixelFormat("cuda"),
            yuv = MediaPixelFormat("yuv420p"), nv12 = MediaPixelFormat("nv12");
  ASSERT_TRUE(vaapi >= 0 && cuda >= 0 && yuv >= 0 && nv12 >= 0);
  EXPECT_EQ(MediaPixelFormat("no such format"), -1);
  const struct {
    std::vector<int> Offered;
    int Device;
    int Chosen;
  } cases[] = {
      {{vaapi, yuv}, vaapi, vaapi},
      {{cuda, vaapi, nv12}, vaapi, vaapi},
      {{yuv, nv12}, vaapi, yuv},         // a profile the card lacks
      {{cuda, nv12, yuv}, vaapi, nv12},  // another card's format holds no picture in memory
      {{vaapi, yuv}, -1, yuv},           // no card
      {{cuda}, vaapi, -1},
      {{}, vaapi, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(ChooseDecodingFormat(c.Offered, c.Device), c.Chosen);
  }
}

TEST(MediaLibraryTest, DecodesStreamsWithANamedChannelLayout) {
  struct {
    const char* File;
    uint32_t LengthMs;  // the container's; Opus adds its pre-skip
  } cases[] = {{"tone.m4a", 1000}, {"tone.flac", 1000}, {"tone.opus", 1007}};
  for (const auto& c : cases) {
    TMediaInfo info;
    auto converter = OpenFixture(c.File, &info);
    ASSERT_TRUE(converter) << c.File;
    EXPECT_EQ(info.Kind, TMediaKind::MediaLibrary) << c.File;
    EXPECT_EQ(info.Length, c.LengthMs) << c.File;
    std::vector<int16_t> all = test::DecodeAll(*converter);
    ASSERT_GT(all.size(), 2u * 44100 * 95 / 100) << c.File;
    // The middle half second, away from encoder delays.
    std::vector<int16_t> middle(all.begin() + 2 * 11025, all.begin() + 2 * 33075);
    for (int ch = 0; ch < 2; ++ch) {
      EXPECT_NEAR(test::ZeroCrossingsPerSecond(middle, 2, ch, 44100), kCrossingsPerSecond, 8)
          << c.File;
      EXPECT_NEAR(test::Rms(middle, 2, ch), kToneRms, 1200) << c.File;
    }
  }
}

// An HLS playlist (or an ffconcat list) in the show naming sound elsewhere:
// before, FFmpeg opened the local file or connected to the address. Nothing
// is opened now, the playlist itself is no sound, and nothing waits.
TEST(MediaLibraryTest, PlaylistsOpenNothingOutsideTheShow) {
  test::TLoopbackListener listener;
  ASSERT_TRUE(listener.Listening());
  const std::string local = test::FixturePath("tone.flac");
  auto hls = [](const std::string& entry) {
    return "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" + entry + "\n#EXT-X-ENDLIST\n";
  };
  const struct {
    const char* Name;
    std::string Text;
  } cases[] = {
      {"music\\a.m3u8", hls(local)},
      {"music\\a.m3u8", hls("file:" + local)},
      {"music\\a.m3u8", hls(listener.Url("/tone.flac"))},
      {"music\\a.m3u8",
       "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n" + listener.Url("/list.m3u8") + "\n"},
      {"music\\a.m4a", hls(local)},  // the name does not matter, the bytes do
      {"music\\a.ffconcat", "ffconcat version 1.0\nfile " + local + "\n"},
  };
  for (const auto& c : cases) {
    auto stream = MakeRef<TMemoryStream>(c.Text);
    EXPECT_EQ(TMediaInfoExtractor::Extract(*stream, c.Name).Kind, TMediaKind::Unknown) << c.Text;
  }
  EXPECT_EQ(listener.Connections(), 0);
}

// The same file through the door under the conditions that end its work.
class MediaStopTest : public ::testing::Test {
 protected:
  // The fixture's bytes, counting the reads made after stop() was called
  // from inside the first one.
  class TStoppingStream : public TMemoryStream {
   public:
    TStoppingStream(std::string bytes, std::function<void()> stop)
        : TMemoryStream(std::move(bytes)), fStop(std::move(stop)) {}
    size_t Read(void* buffer, size_t count) override {
      if (fStop) {
        std::exchange(fStop, nullptr)();
      } else {
        ++ReadsAfterStop;
      }
      return TMemoryStream::Read(buffer, count);
    }
    int ReadsAfterStop = 0;

   private:
    std::function<void()> fStop;
  };

  // Runs work once on a player thread.
  class TWorker : public TVivThread {
   public:
    explicit TWorker(std::function<void(TWorker&)> work) : fWork(std::move(work)) {}
    std::atomic<bool> Done{false};

   protected:
    void LoopBody() override {
      if (!Done.load()) {
        fWork(*this);
        Done = true;
      }
      Pause(std::chrono::milliseconds(5));
    }

   private:
    std::function<void(TWorker&)> fWork;
  };

  const std::string fBytes = ReadFileBytes(test::FixturePath("tone.flac"));
};

TEST_F(MediaStopTest, AnOpenEndsWhenItsThreadIsAskedToStop) {
  for (bool stop : {false, true}) {
    TRef<TStoppingStream> stream;
    bool opened = false;
    auto worker = MakeRef<TWorker>([&](TWorker& self) {
      stream = MakeRef<TStoppingStream>(fBytes, [&self, stop] {
        if (stop) self.Terminate();
      });
      opened = TMediaFile::Open(stream, ".flac", -1) != nullptr;
    });
    worker->Start();
    while (!worker->Done.load() && worker->Running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker->StopAndWait();
    EXPECT_EQ(opened, !stop);
    if (stop) {
      EXPECT_EQ(stream->ReadsAfterStop, 0);
    }
  }
}

TEST_F(MediaStopTest, AnOpenWithoutTimeLeftReadsNothing) {
  for (auto budget : {TMediaContainer::kOpenBudget, std::chrono::milliseconds(0)}) {
    auto stream = MakeRef<TStoppingStream>(fBytes, [] {});
    std::lock_guard lock(MediaLibraryLock());
    auto container = TMediaContainer::Open(stream.Get(), PlayerStreamCallbacks(), ".flac", budget);
    EXPECT_EQ(container != nullptr, budget.count() > 0);
  }
}

TEST_F(MediaStopTest, AnInterruptedFileDecodesNoMore) {
  auto file = TMediaFile::Open(MakeRef<TMemoryStream>(fBytes), ".flac", -1);
  ASSERT_TRUE(file);
  std::vector<uint8_t> pcm;
  EXPECT_TRUE(file->DecodeNext(pcm));
  file->Interrupt();
  pcm.clear();
  EXPECT_FALSE(file->DecodeNext(pcm));
  EXPECT_TRUE(pcm.empty());
  EXPECT_FALSE(file->Seek(0));
}

}  // namespace
}  // namespace viv
