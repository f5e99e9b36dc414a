// Sound files made to mislead the readers: they fall back, they do not crash
// and they do not allocate what the file claims.
#include <gtest/gtest.h>

#include "audio/decoders/converter_factory.h"
#include "audio/decoders/local_buffer.h"
#include "audio/decoders/media_info_extractor.h"
#include "audio/streams/stream_callbacks.h"
#include "base/stream.h"
#include "sound_checks.h"

namespace viv {
namespace {

// MPEG-1 layer III, 32 kbit/s, 44100 Hz, mono: 144 * 32000 / 44100 = 104 bytes;
// a Xing header would start after 4 + 17 bytes.
const std::string kHeader("\xFF\xFB\x10\xC0", 4);
// Frame() pads or cuts every frame to exactly this size, so frames follow each other without gaps.
constexpr size_t kFrameSize = 104;
constexpr size_t kXingAt = 21;

// resize also truncates a longer body; Frame() alone is the header plus 100 zero bytes.
std::string Frame(std::string body = {}) {
  body.resize(kFrameSize - kHeader.size(), '\0');
  return kHeader + body;
}

// Big-endian: Be32(50) gives the bytes 00 00 00 32.
std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// The loop stops at 28572 copies (200004 bytes); because 104 = 14 * 7 + 6, no false header is
// confirmed by another one a frame later.
TEST(BadMpegTest, OnlyFalseSyncWordsAreUnknown) {
  // A header every 7 bytes: one frame (104 bytes) later there is never one.
  std::string bytes;
  while (bytes.size() < 200000) bytes += kHeader + "abc";
  auto stream = MakeRef<TMemoryStream>(bytes);
  EXPECT_EQ(TMediaInfoExtractor::Extract(*stream, "false.mp3").Kind, TMediaKind::Unknown);
}

TEST(BadMpegTest, Id3TagLargerThanTheFileLeavesNoFrames) {
  // A synch-safe size of 2^28 - 1 bytes in front of real frames.
  std::string bytes = std::string("ID3\x03\x00\x00\x7F\x7F\x7F\x7F", 10);
  // Five frames give 520 bytes after the 10-byte tag header, far less than the tag claims, so
  // skipping the tag runs past the end.
  for (int i = 0; i < 5; ++i) bytes += Frame();
  auto stream = MakeRef<TMemoryStream>(bytes);
  EXPECT_EQ(TMediaInfoExtractor::Extract(*stream, "x.mp3").Kind, TMediaKind::Unknown);
  // Without the tag the frames are found.
  auto plain = MakeRef<TMemoryStream>(bytes.substr(10));
  EXPECT_EQ(TMediaInfoExtractor::Extract(*plain, "x.mp3").Kind, TMediaKind::Mpeg);
}

TEST(BadMpegTest, XingTablePastTheFrameIsIgnored) {
  // Frame count, byte count and a 100-byte table claimed; the table would end
  // at 21 + 4 + 4 + 4 + 4 + 100 = 137, past the 104-byte frame.
  std::string xing = std::string(kXingAt - kHeader.size(), '\0') + "Xing" + Be32(7) + Be32(50) +
                     Be32(5200) + std::string(100, '\x40');
  // Cutting the Xing body to 100 bytes ends the frame at 104, so the claimed table is cut off.
  std::string bytes = kHeader + xing.substr(0, kFrameSize - kHeader.size());
  for (int i = 0; i < 50; ++i) bytes += Frame();
  auto stream = MakeRef<TMemoryStream>(bytes);
  TMediaInfo info = TMediaInfoExtractor::Extract(*stream, "x.mp3");
  ASSERT_EQ(info.Kind, TMediaKind::Mpeg);
  EXPECT_TRUE(info.HasXingHeader);
  EXPECT_EQ(info.XingFrames, 50u);
  EXPECT_FALSE(info.HasXingTable);
  // 1152 * 50 / 44100 s
  EXPECT_EQ(info.Length, 1306u);
  auto converter = OpenConverter(stream, info);
  ASSERT_TRUE(converter);
  // Without a table the seek must still land on audio, so the read succeeds.
  converter->ConverterSeek(1000);
  EXPECT_TRUE(converter->Read(4410));
}

// 0xFFFFFFFF frames would last about 1.12e11 ms, far above uint32 range, so the length expected is
// the clamped maximum.
TEST(BadMpegTest, HugeFrameCountKeepsTheLengthInRange) {
  std::string xing =
      std::string(kXingAt - kHeader.size(), '\0') + "Xing" + Be32(1) + Be32(0xFFFFFFFFu);
  std::string bytes = Frame(xing);
  for (int i = 0; i < 5; ++i) bytes += Frame();
  auto stream = MakeRef<TMemoryStream>(bytes);
  TMediaInfo info = TMediaInfoExtractor::Extract(*stream, "x.mp3");
  ASSERT_EQ(info.Kind, TMediaKind::Mpeg);
  EXPECT_EQ(info.Length, 0xFFFFFFFFu);
  auto converter = OpenConverter(stream, info);
  ASSERT_TRUE(converter);
  // Far past the frames there are: silence, no endless walk.
  converter->ConverterSeek(3.0e9);
  EXPECT_FALSE(converter->Read(4096));
}

// Reads at the start and mid-length must each leave at least the 17640 bytes asked for; Clear
// keeps the second check to its own read.
TEST(BadMpegTest, DecodeFailingPastTheRequestStillAnswers) {
  TMediaInfo info;
  auto converter = test::OpenFixture("fuzz-decode-failure.mp3", &info);
  ASSERT_TRUE(converter);
  converter->SetOutputFormat(MixingFormat());
  constexpr size_t kBytes = 4410 * 4;
  for (double ms : {0.0, info.Length / 2.0}) {
    converter->ConverterSeek(ms);
    converter->Read(kBytes);
    EXPECT_GE(converter->Output().Filled(), kBytes);
    converter->Output().Clear();
  }
}

TEST(BadMediaTest, FramesChangingTheirLayoutAreConvertedOrEndTheSound) {
  TMediaInfo info;
  auto converter = test::OpenFixture("fuzz-layout-change.wav", &info);
  ASSERT_TRUE(converter);
  EXPECT_EQ(info.Kind, TMediaKind::MediaLibrary);
  std::vector<int16_t> all = test::DecodeAll(*converter);
  // Two samples per frame at 44100 Hz with one second of slack: a 1000 ms length allows at most
  // 176400 samples.
  EXPECT_LE(all.size(), 2u * 44100 * (info.Length + 1000) / 1000);
}

TEST(StreamCallbacksTest, ReachTheStreamAndRefuseHugeReads) {
  TMemoryStream stream(std::string("0123456789"));
  const TStreamCallbacks& cb = PlayerStreamCallbacks();
  char buffer[4];
  EXPECT_EQ(cb.Size(&stream), 10);
  EXPECT_EQ(cb.Seek(&stream, 3, kCallbackSeekBegin), 3);
  EXPECT_EQ(cb.Read(&stream, buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "3456");
  EXPECT_EQ(cb.Position64(&stream), 7);
  EXPECT_EQ(cb.Seek64(&stream, -2, kCallbackSeekCurrent), 5);
  EXPECT_EQ(cb.Seek64(&stream, -1, kCallbackSeekEnd), 9);
  // Origin 7 is none of the seek constants, so the seek is refused with -1.
  EXPECT_EQ(cb.Seek64(&stream, 0, 7), -1);
  // The position is 9 of 10, so only one byte is left.
  EXPECT_EQ(cb.Read64(&stream, buffer, 4), 1);
  // A read of exactly kMaxCallbackRead is allowed and gives 0 at the end; one byte more trips the
  // assertion.
  EXPECT_EQ(cb.Read64(&stream, buffer, kMaxCallbackRead), 0);
  try {
    cb.Read64(&stream, buffer, kMaxCallbackRead + 1);
    ADD_FAILURE() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find("'Too many'"), std::string::npos);
  }
}

// b has room for 3 bytes while a holds 4, so the first Append throws; Grow(1) makes it fit
// exactly, and a Drop past the filled size empties the buffer.
TEST(LocalBufferTest, AppendsDropsAndRefusesOverruns) {
  TLocalBuffer a;
  a.Append("abcdef", 6);
  a.Drop(2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.Data()), a.Filled()), "cdef");
  TLocalBuffer b;
  b.Grow(3);
  EXPECT_THROW(b.Append(a), EAssertionFailed);
  b.Grow(1);
  b.Append(a);
  EXPECT_EQ(b.Filled(), 4u);
  EXPECT_EQ(b.Free(), 0u);
  a.Drop(100);
  EXPECT_TRUE(a.Empty());
}

}  // namespace
}  // namespace viv
