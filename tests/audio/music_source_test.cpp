// The music of a show as composite descriptions: tracks, cross-fades, forced
// starts, envelopes, comments, video sounds and the repeat rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/music/music_options_reader.h"
#include "audio/music/viv_music_source.h"
#include "base/exceptions.h"
#include "container/file_accessor.h"
#include "project/ini_tree.h"
#include "show/viv_source.h"
#include "support/log_capture.h"

namespace viv::test {
namespace {

using TPoints = std::vector<TVolumeItem>;
using TEnvelopes = std::vector<TPoints>;

// Parses the show text into a fresh ini tree and gives it to a source whose file accessor is
// rooted at /tmp. Each call builds its own source, so no test shares project state with another.
TRef<TVivSource> SourceOf(const std::string& text) {
  auto project = MakeRef<TIniFile>();
  project->LoadFromText(text);
  return MakeRef<TVivSource>(NewDiskAccessor("/tmp"), std::move(project));
}

// A show of slides ending at the given times, with [Main] lines and more sections.
std::string Show(const std::vector<int>& ends, const std::string& main,
                 const std::string& more = {}) {
  // The [Main] lines come first, then any extra sections, then [Times] with one end per slide. For
  // example, ends {3000, 7000} give opt_slidescount=2, opt_synchpos1=3000 and opt_synchpos2=7000.
  std::string text = "[Main]\n" + main + "\n" + more +
                     "\n[Times]\nopt_slidescount=" + std::to_string(ends.size()) + "\n";
  // Slides are numbered from 1 here, while the reader's per-slide tables index them from 0.
  for (size_t i = 0; i < ends.size(); ++i) {
    text += "opt_synchpos" + std::to_string(i + 1) + "=" + std::to_string(ends[i]) + "\n";
  }
  return text;
}

// Each helper closes its block with "end", so nesting the calls by string concatenation builds the
// object tree that the reader walks.
std::string Item(const std::string& keys) { return "object I:TMusicItem\n" + keys + "\nend\n"; }
std::string Music(const std::string& body) { return "object Music:Music\n" + body + "end\n"; }
std::string Track(const std::string& body) { return "object T:TMusicTrack\n" + body + "end\n"; }

// Flattens each envelope to its points so that an item's whole volume shape compares in one
// EXPECT_EQ. An item without envelopes gives an empty vector, which matches {}.
TEnvelopes EnvelopesOf(const TCompositeItem& item) {
  TEnvelopes out;
  for (const auto& e : item.Volumes.Envelopes()) out.push_back(e.Points());
  return out;
}

// The fields follow the order of the braced lists in the tests: start on the timeline, offset into
// the file, length played, then the envelopes.
struct TExpectedItem {
  const char* File;
  int32_t TimeLine, BeginTime, Duration;
  TEnvelopes Envelopes;
};

void ExpectItems(const TCompositeParams& params, const std::vector<TExpectedItem>& expected) {
  // Asserting the count first ends the test before params.Items is indexed past its end.
  ASSERT_EQ(params.Items.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const TCompositeItem& item = params.Items[i];
    EXPECT_EQ(item.FileName, expected[i].File);
    EXPECT_EQ(item.TimeLine, expected[i].TimeLine);
    EXPECT_EQ(item.BeginTime, expected[i].BeginTime);
    EXPECT_EQ(item.Duration, expected[i].Duration);
    EXPECT_EQ(EnvelopesOf(item), expected[i].Envelopes);
  }
}

// The main description of a show, read back from the text the player plays.
TCompositeParams MainOf(const std::string& show) {
  // Reads the Music object of [Main] through the reader, then reloads the description text the
  // reader produced, as the player would.
  auto source = SourceOf(show);
  TMusicOptionsReader reader(&source->Project());
  const TIniObject* music = source->MainSection()->FindObject("Music", "Music");
  reader.ReadMusic(music, {});
  TCompositeParams params;
  params.LoadDescription(reader.MainDescription());
  // The duration written into the description must agree with the total the reader computed
  // itself.
  EXPECT_EQ(params.Duration, reader.MainDuration());
  return params;
}

TEST(MusicDescription, CrossFadeOverlapsTheNextItem) {
  const auto params = MainOf(Show(
      {30000},
      Music(
          Track(Item("FileName=a.mp3\nDuration=10000") +
                Item("FileName=b.mp3\nDuration=10000\nStartTime=300\nCrossMode=0\nCross=2000")))));
  EXPECT_EQ(params.Duration, 18000);
  ExpectItems(params, {{"a.mp3", 0, 0, 10000, {{{8000, 1000}, {10000, 0}}}},
                       {"b.mp3", 8000, 300, 10000, {{{0, 0}, {2000, 1000}}}}});
}

// CrossMode=1 uses Pause and ignores Cross: b starts at 10000 + 1500 = 11500, with no envelopes,
// and ends at 21500.
TEST(MusicDescription, PauseLeavesSilenceBeforeTheItem) {
  const auto params = MainOf(Show(
      {30000}, Music(Item("FileName=a.mp3\nDuration=10000") +
                     Item("FileName=b.mp3\nDuration=10000\nCrossMode=1\nPause=1500\nCross=700"))));
  EXPECT_EQ(params.Duration, 21500);
  ExpectItems(params, {{"a.mp3", 0, 0, 10000, {}}, {"b.mp3", 11500, 0, 10000, {}}});
}

// CrossMode=2 uses neither Pause nor Cross, so b starts where a ends, at 4000, and the total is
// 4000 + 3000.
TEST(MusicDescription, OtherCrossModesJoinItemsEndToEnd) {
  const auto params = MainOf(Show(
      {30000}, Music(Item("FileName=a.mp3\nDuration=4000") +
                     Item("FileName=b.mp3\nDuration=3000\nCrossMode=2\nPause=1500\nCross=700"))));
  EXPECT_EQ(params.Duration, 7000);
  ExpectItems(params, {{"a.mp3", 0, 0, 4000, {}}, {"b.mp3", 4000, 0, 3000, {}}});
}

// b is the first item of its own track, so its Cross has nothing to overlap. It stays at 0 and
// only fades in, and tracks run side by side from 0.
TEST(MusicDescription, FirstItemOfATrackFadesInWithoutMovingEarlier) {
  const auto params =
      MainOf(Show({30000}, Music(Item("FileName=a.mp3\nDuration=5000") +
                                 Track(Item("FileName=b.mp3\nDuration=6000\nCross=3000")))));
  EXPECT_EQ(params.Duration, 6000);  // the longer of the two tracks
  ExpectItems(params, {{"a.mp3", 0, 0, 5000, {}}, {"b.mp3", 0, 0, 6000, {{{0, 0}, {3000, 1000}}}}});
}

// Slide starts are 0, 3000 and 7000. Slide 3 links {B}, while {NOTHERE} matches no item and is
// ignored.
TEST(MusicDescription, LinkedItemStartsWithItsSlideAndCutsTheOneBefore) {
  const std::string slides = "[Slide1]\n[Slide2]\n[Slide3]\nLinkedAudio={B}{NOTHERE}\n";
  const auto params =
      MainOf(Show({3000, 7000, 20000},
                  Music(Track(Item("FileName=a.mp3\nDuration=10000") +
                              Item("GUID={B}\nFileName=b.mp3\nDuration=5000\nFadeOut=1000") +
                              Item("GUID={C}\nFileName=c.mp3\nDuration=4000\nCross=2500"))),
                  slides));
  // b starts at slide 3 (7000) and gives a no fade-out; c follows b with its cross-fade.
  EXPECT_EQ(params.Duration, 13500);
  // a is cut to 7000 where b is forced in. b carries two envelopes: its own FadeOut over
  // 4000..5000 and the cross-fade for c over 2500..5000. c starts at 7000 + 5000 - 2500 = 9500 and
  // ends at 13500.
  ExpectItems(params,
              {{"a.mp3", 0, 0, 7000, {}},
               {"b.mp3", 7000, 0, 5000, {{{4000, 1000}, {5000, 0}}, {{2500, 1000}, {5000, 0}}}},
               {"c.mp3", 9500, 0, 4000, {{{0, 0}, {2500, 1000}}}}});
}

// Slide 2 starts at 3000. The linked b moves 1000 earlier, to 2000, and a is cut there. The total
// is 2000 + 5000.
TEST(MusicDescription, LinkedItemWithACrossStartsThatMuchEarlier) {
  const std::string slides = "[Slide2]\nLinkedAudio={B}\n";
  const auto params =
      MainOf(Show({3000, 20000},
                  Music(Item("FileName=a.mp3\nDuration=10000") +
                        Item("GUID={B}\nFileName=b.mp3\nDuration=5000\nCross=1000")),
                  slides));
  // Forced to 3000 - 1000; its own cross is then ignored.
  ExpectItems(params, {{"a.mp3", 0, 0, 2000, {}}, {"b.mp3", 2000, 0, 5000, {}}});
  EXPECT_EQ(params.Duration, 7000);
}

TEST(MusicDescription, FadesAndVolume) {
  struct TCase {
    const char* Keys;
    TEnvelopes Envelopes;
  };
  // Volume is scaled by 10 into envelope levels (50 gives 500, 150 gives 1500). VolumeParams turn
  // 220500 samples into 5000 ms at 44100 Hz and 65536 into 1000. StartTime shifts those points
  // 1000 ms earlier. Fades of zero or below give no envelope.
  const TCase cases[] = {
      {"FadeIn=1000\nFadeOut=2000\nVolume=50", {{{0, 0}, {1000, 500}, {8000, 500}, {10000, 0}}}},
      {"FadeIn=1000", {{{0, 0}, {1000, 1000}}}},
      {"Volume=150", {{{0, 1500}, {10000, 1500}}}},
      {"FadeIn=-5\nFadeOut=0", {}},
      {"VolumeParams=0:65536,220500:0", {{{0, 1000}, {5000, 0}}}},
      {"StartTime=1000\nVolumeParams=0:65536,220500:0", {{{-1000, 1000}, {4000, 0}}}},
      // A typo drops the envelope, not the item.
      {"FadeIn=1000\nVolumeParams=0:65536,x:0", {{{0, 0}, {1000, 1000}}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Keys);
    TLogCapture log;
    const auto params = MainOf(
        Show({30000}, Music(Item(std::string("FileName=a.mp3\nDuration=10000\n") + c.Keys))));
    // If the item were dropped, the test stops here instead of reading Items[0].
    ASSERT_EQ(params.Items.size(), 1u);
    EXPECT_EQ(EnvelopesOf(params.Items[0]), c.Envelopes);
  }
}

// The silent a and the nameless item are dropped, but their 1000 + 2000 ms still move later items
// to 3000. A negative duration becomes 0, so d runs from 3000 to 3500.
TEST(MusicDescription, SilentAndNamelessItemsKeepTheirPlaceOnly) {
  const auto params =
      MainOf(Show({30000}, Music(Item("FileName=a.mp3\nDuration=1000\nVolume=0") +
                                 Item("Duration=2000") + Item("FileName=c.mp3\nDuration=-3000") +
                                 Item("FileName=d.mp3\nDuration=500"))));
  ExpectItems(params, {{"c.mp3", 3000, 0, 0, {}}, {"d.mp3", 3000, 0, 500, {}}});
  EXPECT_EQ(params.Duration, 3500);
}

// The muted track and its 9000 ms child add nothing, not even time: a still starts at 0.
TEST(MusicDescription, MutedTracksAreSkippedWithTheirChildren) {
  const auto params = MainOf(Show(
      {30000}, Music("object M:TMusicTrack\nIsMute=1\n" + Item("FileName=x.mp3\nDuration=9000") +
                     "end\n" + Track(Item("FileName=a.mp3\nDuration=1000")))));
  ExpectItems(params, {{"a.mp3", 0, 0, 1000, {}}});
}

TEST(VolumeParams, EntriesBecomePointsUpToTheItemLength) {
  struct TCase {
    const char* Text;
    int64_t Start, Length;
    TPoints Points;
  };
  // Entries are samples:level at 44100 Hz with 65536 as 1000. A point past the length is clipped
  // to the length at the interpolated level: 500 ms into a 1000 ms ramp gives 500. A time at or
  // before the previous one moves to 1 ms after it. An entry without a colon is skipped. Start
  // shifts the points earlier: 1000 - 1500 = -500.
  const TCase cases[] = {
      {"0:65536,44100:0", 0, 5000, {{0, 1000}, {1000, 0}}},
      {"0:65536,44100:0", 0, 500, {{0, 1000}, {500, 500}}},
      {"44100:0,0:65536", 0, 5000, {{1000, 0}, {1001, 1000}}},  // never earlier than before
      {"0:65536,0:0", 0, 5000, {{0, 1000}, {1, 0}}},
      {"0:32768,noColon,22050:98304", 0, 5000, {{0, 500}, {500, 1500}}},
      {"88200:65536", 0, 1000, {{1000, 1000}}},  // past the end without a point before
      {"0:65536,44100:0,88200:65536", 0, 1000, {{0, 1000}, {1000, 0}}},  // later ones ignored
      {"44100:65536", 1500, 5000, {{-500, 1000}}},
      {"", 0, 1000, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ParseVolumeParams(c.Text, c.Start, c.Length), c.Points);
  }
  // A level that is not an integer throws, instead of being skipped like an entry without a colon.
  try {
    ParseVolumeParams("0:1.5", 0, 1000);
    ADD_FAILURE() << "no conversion error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "\"1.5\" is not a valid integer value");
  }
}

TEST(MusicReader, SlideStartsNeverDecreaseAndLinksMapToSlides) {
  TIniFile project;
  project.LoadFromText(
      "[Times]\nopt_slidescount=4\nopt_synchpos1=5000\nopt_synchpos2=3000\nopt_synchpos3=9000\n"
      "opt_synchpos4=12000\n[Slide1]\nLinkedAudio={A}{B}\n[Slide3]\nLinkedAudio={C}x{D}\n"
      "[Slide4]\nLinkedAudio={A}{E\n");
  TMusicOptionsReader reader(&project);
  // Each slide starts at the largest end among the slides before it, so the out-of-order end of
  // slide 2 (3000) leaves slide 3 at 5000.
  EXPECT_EQ(reader.SlideStarts(), (std::vector<int32_t>{0, 5000, 5000, 9000}));
  // GUIDs map to 0-based slide indexes, and a later slide overrides ({A} ends at slide 4, index
  // 3). In "{C}x{D}", the text outside braces ends the line's list, so {D} is absent. An unclosed
  // "{E" is kept as written.
  const std::unordered_map<std::string, int32_t> expected{
      {"{A}", 3}, {"{B}", 0}, {"{C}", 2}, {"{E", 3}};
  EXPECT_EQ(reader.LinkedItems(), expected);
}

// Only one opt_synchpos key exists, so the start table stays within two entries whatever the
// declared count.
TEST(MusicReader, AHugeSlideCountIsNotAllocated) {
  TIniFile project;
  project.LoadFromText("[Times]\nopt_slidescount=2000000000\nopt_synchpos1=5000\n");
  TMusicOptionsReader reader(&project);
  EXPECT_LE(reader.SlideStarts().size(), 2u);
}

// Builds a section [SlideN] holding one TSoundComment inside a Music object.
std::string CommentSlide(int n, const std::string& keys) {
  return "[Slide" + std::to_string(n) + "]\nobject Music:Music\nobject C:TSoundComment\n" + keys +
         "\nend\nend\n";
}

TEST(MusicSource, CommentsAreCutToTheirSlideUnlessFullyPlayed) {
  const std::string slides = CommentSlide(1, "FileName=talk.mp3\nDuration=12000") +
                             CommentSlide(3, "FileName=next.mp3\nDuration=1000");
  struct TCase {
    const char* Main;
    double Expected;
  };
  // Slide 1 ends at 5000, so the 12000 ms talk is cut to 5000. With full play it runs to 10000,
  // slide 3's start where the next comment sits, rather than its whole 12000.
  const TCase cases[] = {{"opt_fullyplaysound=0", 5000}, {"opt_fullyplaysound=1", 10000}};
  for (const TCase& c : cases) {
    auto music = MakeRef<TVivMusicSource>(SourceOf(Show({5000, 10000, 15000}, c.Main, slides)));
    ASSERT_EQ(music->SlideInfoCount(), 3u);
    EXPECT_EQ(music->SlideInfo(0).CommentDuration, c.Expected) << c.Main;
    TCompositeParams comment;
    ASSERT_TRUE(comment.LoadDescription(music->SlideInfo(0).CommentDescription));
    ExpectItems(comment, {{"talk.mp3", 0, 0, static_cast<int32_t>(c.Expected), {}}});
    EXPECT_EQ(music->SlideInfo(1).CommentDescription, "");
    EXPECT_EQ(music->SlideInfo(2).CommentDuration, 1000);
    EXPECT_EQ(music->SlideInfo(0).SlideNumber, 1);
    EXPECT_EQ(music->SlideInfo(1).SlideNumber, 2);
    EXPECT_EQ(music->SlideInfo(2).SlideNumber, 0);
    EXPECT_EQ(music->SlideInfo(1).Timing.StartTime, 5000);
  }
}

TEST(MusicSource, CommentWithPauseFadesAndSilentVolume) {
  const std::string slides =
      CommentSlide(1,
                   "FileName=talk.mp3\nStartTime=400\nDuration=2000\nPause=500\nFadeIn=300\n"
                   "FadeOut=200\nVolume=0") +
      CommentSlide(2, "FileName=Error\nDuration=2000");
  auto music = MakeRef<TVivMusicSource>(SourceOf(Show({5000, 10000}, "", slides)));
  TCompositeParams comment;
  ASSERT_TRUE(comment.LoadDescription(music->SlideInfo(0).CommentDescription));
  // The 500 ms pause plus the 2000 ms played.
  EXPECT_EQ(comment.Duration, 2500);
  // A comment at volume 0 stays, silent. After its pause it plays its own
  // length and fades out at the end of that.
  ExpectItems(comment, {{"talk.mp3", 500, 400, 2000, {{{0, 0}, {300, 0}, {1800, 0}, {2000, 0}}}}});
  EXPECT_EQ(music->SlideInfo(1).CommentDescription, "");  // "error" names no file
}

// Slide 1 ends at 3000. After the 1000 ms pause, only 2000 ms of talk fit, and the 500 ms fade-out
// ends at that cut, over 1500..2000.
TEST(MusicSource, ACutCommentWithAPauseFadesOutBeforeTheSlideEnds) {
  auto music = MakeRef<TVivMusicSource>(
      SourceOf(Show({3000, 6000}, "",
                    CommentSlide(1, "FileName=talk.mp3\nDuration=9000\nPause=1000\nFadeOut=500"))));
  TCompositeParams comment;
  ASSERT_TRUE(comment.LoadDescription(music->SlideInfo(0).CommentDescription));
  EXPECT_EQ(comment.Duration, 3000);
  ExpectItems(comment, {{"talk.mp3", 1000, 0, 2000, {{{1500, 1000}, {2000, 0}}}}});
}

// Only V1 and the clip V5 yield items. The KeyPoint's video, the FPS-scaled one, the GIF and the
// muted one give none. Times round to whole milliseconds: 500.4 gives 500 and 1000.6 gives 1001.
TEST(MusicSource, VideoSoundsJoinTheComment) {
  const std::string slides = R"(
[Slide1]
object Container:Root
  object P:Picture
    object K:KeyPoint
      object Hidden:Video
        FileName=never.mp4
      end
    end
    object V1:Video
      FileName=clip.mp4
      StartVIVTime=500.4
      StartVideoTime=1000.6
      Duration=20000
      LoadFromDisk=1
    end
  end
  object V2:Video
    FileName=loud.mp4
    FPSMultiplier=2
  end
  object V3:Video
    FileName=anim.GIF
  end
  object V4:Video
    FileName=quiet.mp4
    Mute=1
  end
  object V5:Video
    ClipGUID={CLIP}
  end
end
[Slide2]
object TheEffect:AnEffect
  ref=dissolve
  time=1000
end
object Container:Root
  object V6:Video
    ClipGUID={CLIP}
  end
  object V7:Video
    FileName=muted.mp4
    Mute=1
  end
end
[Tracks]
object Clip:VideoClip
  ClipGUID={CLIP}
  FileName=long.mp4
  StartVIVTime=100
  StartVideoTime=0
  Duration=9000
end
)";
  auto music = MakeRef<TVivMusicSource>(SourceOf(Show({5000, 10000}, "opt_repeat=stop", slides)));
  TCompositeParams comment;
  // V1's length is cut to 5000 + 1000 - 500 = 5500. The clip found through [Tracks] keeps its full
  // 9000 ms from 100.
  ASSERT_TRUE(comment.LoadDescription(music->SlideInfo(0).CommentDescription));
  // Slide 1 lasts 5000 and hands over in 1000: a video from 500 may sound 5500.
  ExpectItems(comment,
              {{"LoadFromDisk:clip.mp4", 500, 1001, 5500, {}}, {"long.mp4", 100, 0, 9000, {}}});
  // The comment lasts until its latest end: the clip's 100 + 9000, past V1's 500 + 5500.
  EXPECT_EQ(comment.Duration, 9100);
  EXPECT_EQ(music->SlideInfo(0).CommentDuration, 9100);
  // The clip began on slide 1; slide 2's muted video gives nothing.
  EXPECT_EQ(music->SlideInfo(1).CommentDescription, "");
}

// music_disable inside the Music object also stops the slide comments from being read.
TEST(MusicSource, DisabledMusicReadsNothing) {
  const std::string main = Music("music_disable=1\n" + Item("FileName=a.mp3\nDuration=1000"));
  auto music = MakeRef<TVivMusicSource>(
      SourceOf(Show({5000}, main, CommentSlide(1, "FileName=t.mp3\nDuration=100"))));
  EXPECT_FALSE(music->MusicEnabled());
  EXPECT_EQ(music->PlayList().Count(), 0u);
  EXPECT_EQ(music->SlideInfoCount(), 0u);
}

TEST(MusicSource, RepeatIsDroppedWhenSyncedMusicCoversTheShow) {
  struct TCase {
    const char* Main;
    int MusicLength;
    bool Repeat;
  };
  // In sync mode, repeat is dropped only when the music plus 200 exceeds the 10000 ms show. 9800 +
  // 200 equals it exactly, so repeat stays. Without sync mode, repeat is kept whatever the length.
  const TCase cases[] = {
      {"opt_syncmode=1", 9801, false},  // 9801 + 200 > 10000
      {"opt_syncmode=1", 9800, true},
      {"opt_syncmode=0", 20000, true},
  };
  for (const TCase& c : cases) {
    const std::string main =
        std::string(c.Main) + "\n" +
        Music("object O:TMusicOptions\nIsRepeat=1\nend\n" +
              Item("FileName=a.mp3\nDuration=" + std::to_string(c.MusicLength)));
    auto music = MakeRef<TVivMusicSource>(SourceOf(Show({10000}, main)));
    EXPECT_EQ(music->RepeatMusic(), c.Repeat) << c.Main << " " << c.MusicLength;
    EXPECT_EQ(music->PlayList().Repeat(), c.Repeat);
    ASSERT_EQ(music->PlayList().Count(), 1u);
    EXPECT_EQ(music->PlayList().TotalLength(), c.MusicLength);
    EXPECT_EQ(music->SyncMode(), std::string(c.Main) == "opt_syncmode=1");
  }
}

}  // namespace
}  // namespace viv::test
