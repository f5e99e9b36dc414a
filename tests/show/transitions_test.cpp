// The transition catalogue, slide blocks, effect records, random choices and
// the filters effects select.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <set>

#include "show/effect_catalogue.h"
#include "show/viv_effect.h"
#include "show_test_support.h"

namespace viv::test {
namespace {

using TParams = std::vector<std::pair<std::string, double>>;

// Writes each flag as '1' or '0', so expected flags can be given as short strings; an empty vector
// gives an empty string, which is how custom effects appear as "star:" further down.
std::string FlagText(const std::vector<bool>& flags) {
  std::string text;
  for (bool f : flags) text += f ? '1' : '0';
  return text;
}

// The inverse of FlagText, except that any character other than '1' becomes false, so "x" or a
// space reads as an unset flag.
std::vector<bool> Flags(std::string_view text) {
  std::vector<bool> flags;
  for (char c : text) flags.push_back(c == '1');
  return flags;
}

// A project whose show-wide block (time 1000) holds the given entries, with
// the given slide count (no [Slide] sections: every slide asks for "default").
std::string Catalogue(std::string_view entries, int slides = 1, std::string_view rest = {}) {
  // The project text is a [Main] block named TheEffect with time=1000, then the entries, then
  // "end", then [Times] with one synch position per slide at 5000, 10000, and so on. With slides =
  // 2 it ends in opt_synchpos1=5000 and opt_synchpos2=10000, and rest follows after [Times], which
  // is where slide blocks and effect sections go.
  std::string text = "[Main]\nobject TheEffect:AnEffect\ntime=1000\n" + std::string(entries) +
                     "end\n[Times]\nopt_slidescount=" + std::to_string(slides) + "\n";
  // Slides are numbered from 1 here, while ChooseEffect and SlideEffect count from 0.
  for (int i = 1; i <= slides; ++i)
    text += "opt_synchpos" + std::to_string(i) + "=" + std::to_string(i * 5000) + "\n";
  return text + std::string(rest);
}

// The keys are put in as they are, one per line, so an empty keys string leaves a blank line
// before "end".
std::string Entry(std::string_view name, std::string_view className, std::string_view keys) {
  return "object " + std::string(name) + ":" + std::string(className) + "\n" + std::string(keys) +
         "\nend\n";
}

// [SlideN] is 1-based, so SlideBlock(1, ...) is what SlideEffect(0) and ChooseEffect(0) read. The
// object must be TheEffect:AnEffect: a block of another class falls back to "default", as the
// Slide6 case shows.
std::string SlideBlock(int slide, std::string_view keys) {
  return "[Slide" + std::to_string(slide) + "]\nobject TheEffect:AnEffect\n" + std::string(keys) +
         "\nend\n";
}

// Sets a show-wide centerx of 70 and five entries. dissolve is checked. shapes is partly on, and
// its time=999 is never used by slides that name it. Gates has no direction set, so it is off.
// star's two variant keys name StarA, which has a section, and StarB, which has none. wipe is a
// custom entry that is simply checked.
const char* kCatalogue =
    "centerx=70\n"
    "object dissolve:dissolve\ncaption=Dissolve\nstdidx=2\nchecked=1\nend\n"
    "object shapes:shapes\nstdidx=5\nkey=action,direction\naction=10\ndirection=101\n"
    "centerx=20\ntime=999\nsmoothline=0.2\nend\n"
    "object Gates:gates\nstdidx=6\nkey=direction\ndirection=00000000\nend\n"
    "object star:custom\nkey=action,direction\naction=01\ndirection=101\n"
    "slide_01_100=StarA\nslide_01_001=StarB\nend\n"
    "object wipe:custom\nchecked=1\nend\n";

// The section is written "effect_stara" while the key names "StarA". The tests find it both as
// "effect_StarA" and as "effect_stara", so section lookup ignores case.
const char* kEffectSections =
    "[effect_stara]\nCustomEffTime=1500\n[effect_wipe]\nCustomEffTime=900\n";

// From the table, an empty string or one of only '0' is Off and any '1' makes it at least
// PartlyOn. FullyOn needs a leading '1' and no '0' anywhere, since "1x" counts while "110" and
// "x1" do not.
TEST(OptionModelTest, OptionStrings) {
  const std::pair<const char*, TOptionState> cases[] = {
      {"1", TOptionState::FullyOn},
      {"111", TOptionState::FullyOn},
      {"101", TOptionState::PartlyOn},
      {"110", TOptionState::PartlyOn},
      {"011", TOptionState::PartlyOn},
      // Other characters: fully on needs the leading "1".
      {"x1", TOptionState::PartlyOn},
      {"1x", TOptionState::FullyOn},
      {"0", TOptionState::Off},
      {"000", TOptionState::Off},
      {"", TOptionState::Off},
  };
  // The pairs are copied by the structured binding, which is cheap because they hold only a
  // pointer and an enum.
  for (auto [option, state] : cases) EXPECT_EQ(OptionStringState(option), state) << option;
}

TEST_F(ShowTest, CatalogueEntriesAndTheirStates) {
  // SourceOf comes from the shared test support and parses the text into a source that owns its
  // effect manager.
  auto source = SourceOf(Catalogue(kCatalogue, 1, kEffectSections));
  const TVIVEffectManager& m = source->EffectManager();
  struct TCase {
    const char* Name;
    const char* RefName;
    TOptionState State;
    TBuiltinEffect Builtin;
  };
  // The order matches EntryAt: the five catalogue entries in file order, then the three entries
  // the manager appends, which are never enabled.
  const TCase cases[] = {
      {"dissolve", "dissolve", TOptionState::FullyOn, TBuiltinEffect::Dissolve},
      {"shapes", "shapes", TOptionState::PartlyOn, TBuiltinEffect::Shapes},
      {"Gates", "gates", TOptionState::Off, TBuiltinEffect::Gates},
      {"star", "star", TOptionState::PartlyOn, TBuiltinEffect::Custom},
      {"wipe", "wipe", TOptionState::FullyOn, TBuiltinEffect::Custom},
      // Appended after the real entries, never enabled.
      {"default", "default", TOptionState::Off, TBuiltinEffect::Default},
      {"defowntime", "defowntime", TOptionState::Off, TBuiltinEffect::DefOwnTime},
      {"quick", "quick", TOptionState::Off, TBuiltinEffect::Quick},
  };
  // There are eight entries: five real ones plus default, defowntime and quick.
  ASSERT_EQ(m.EntryCount(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(c.Name);
    const TEffectProp& entry = m.EntryAt(i);
    EXPECT_EQ(entry.Block().Name(), c.Name);
    // RefName is the block name in lower case, so "Gates" gives "gates".
    EXPECT_EQ(entry.RefName(), c.RefName);
    EXPECT_FALSE(entry.IsSlideReference());
    EXPECT_EQ(entry.State(), c.State);
    // Enabled follows the state alone, so PartlyOn counts as enabled just like FullyOn.
    EXPECT_EQ(entry.Enabled(), c.State != TOptionState::Off);
    EXPECT_EQ(entry.Builtin(), c.Builtin);
    // FindEntry returns the very entry EntryAt holds, not a copy, so pointers can be compared.
    EXPECT_EQ(m.FindEntry(c.Name), &entry);
  }
  // Lookup ignores case, so "GATES" finds the entry named "Gates".
  EXPECT_EQ(m.FindEntry("GATES"), &m.EntryAt(2));
  EXPECT_EQ(m.FindEntry("mystery"), nullptr);
  // One enabled entry is enough, and dissolve is checked.
  EXPECT_TRUE(m.AnyEnabled());
  const char* groups[] = {"GroupFromProjectOptions", "GroupFromProjectOptions", "GroupBasic"};
  for (size_t i = 0; i < 3; ++i) {
    // Indexes 5 to 7 are the appended entries. Their caption falls back to their own name, and
    // their group is one of the two shown.
    const TEffectProp& pseudo = m.EntryAt(5 + i);
    EXPECT_EQ(pseudo.ReadText("caption"), pseudo.Block().Name());
    EXPECT_EQ(pseudo.ReadText("group"), groups[i]);
  }

  // A catalogue that has one of them keeps its own and gets the others.
  auto own = SourceOf(Catalogue(Entry("Quick", "quick", "caption=Cut")));
  const TVIVEffectManager& o = own->EffectManager();
  // Quick stands in for the appended quick entry and keeps its place at the front. Only default
  // and defowntime are added after it, so there are three entries, not four.
  ASSERT_EQ(o.EntryCount(), 3u);
  // Quick's own caption survives; it is not replaced by the appended default.
  EXPECT_EQ(o.EntryAt(0).ReadText("caption"), "Cut");
  EXPECT_EQ(o.EntryAt(1).Block().Name(), "default");
  EXPECT_EQ(o.EntryAt(2).Block().Name(), "defowntime");
}

// Flags are the action digits followed by the direction digits. With one action and two directions
// this gives "10" + "101" = "10101".
TEST_F(ShowTest, ShapesWithOneActionAndTwoDirections) {
  // action "10", direction "101": (action 0, circle) and (action 0, square).
  auto source = SourceOf(Catalogue(
      Entry("shapes", "shapes", "stdidx=5\nkey=action,direction\naction=10\ndirection=101")));
  const TEffectProp& entry = source->EffectManager().EntryAt(0);
  EXPECT_TRUE(entry.Enabled());
  // BuildEffect turns the enabled entry into an effect record, passing the effect type to use.
  auto effect = BuildEffect(entry, TEffectType::Shapes);
  ASSERT_TRUE(effect);
  // The variant count is enabled actions times enabled directions, 1 x 2 = 2.
  EXPECT_EQ(effect->VariantCount, 2);
  // Variant 0 keeps direction 0 (circle) and gives "10100"; variant 1 keeps direction 2 (square)
  // and gives "10001". The action flag stays set in both.
  const std::pair<const char*, const char*> variants[] = {{"10100", "TCircleFilter"},
                                                          {"10001", "TSquareFilter"}};
  for (int64_t v = 0; v < 2; ++v) {
    // The effect is copied first because KeepVariant changes Flags and VariantCount in place. The
    // check after the loop shows the prototype still holds both variants.
    auto one = effect->Copy();
    one->KeepVariant(v);
    EXPECT_EQ(FlagText(one->Flags), variants[v].first);
    EXPECT_EQ(one->VariantCount, 1);
    auto filter = DescribeFilter(*one, 1000, 600);
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->ClassName, variants[v].second);
    // For shapes, action 0 gives a reverse parameter of 1.
    EXPECT_EQ(filter->Param("reverse"), 1);  // action 0
  }
  EXPECT_EQ(FlagText(effect->Flags), "10101");  // the copies leave the prototype alone

  // With action "00" no pair can be enabled, so the entry is off even though it has directions.
  auto off = SourceOf(Catalogue(
      Entry("shapes", "shapes", "stdidx=5\nkey=action,direction\naction=00\ndirection=101")));
  EXPECT_FALSE(off->EffectManager().EntryAt(0).Enabled());
  EXPECT_FALSE(off->EffectManager().AnyEnabled());
  // A disabled entry builds no effect and adds nothing to the random list.
  EXPECT_FALSE(BuildEffect(off->EffectManager().EntryAt(0), TEffectType::Shapes));
  EXPECT_TRUE(off->RandomList().empty());
}

// A numeric stdidx in range decides the type even against the class. Out-of-range numbers (99, -1)
// give Custom. Text that is not a number leaves the class to decide, the class name ignores case
// ("PAGE"), and an unknown class is Custom.
TEST_F(ShowTest, EntryTypesFromNumberOrClass) {
  struct TCase {
    const char* ClassName;
    const char* Keys;
    TBuiltinEffect Builtin;
  };
  const TCase cases[] = {
      {"dissolve", "", TBuiltinEffect::Dissolve},
      {"PAGE", "", TBuiltinEffect::Page},
      {"whatever", "stdidx=7", TBuiltinEffect::Page},
      {"custom", "", TBuiltinEffect::Custom},
      {"custom", "stdidx=4", TBuiltinEffect::HourHand},  // the number wins
      {"page", "stdidx=99", TBuiltinEffect::Custom},
      {"page", "stdidx=-1", TBuiltinEffect::Custom},
      {"page", "stdidx=seven", TBuiltinEffect::Page},  // not a number: the class
      {"fancy", "", TBuiltinEffect::Custom},
  };
  // Each case parses its own one-entry project, so the cases do not affect each other.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ClassName) + " " + c.Keys);
    auto source = SourceOf(Catalogue(Entry("e", c.ClassName, c.Keys)));
    EXPECT_EQ(source->EffectManager().EntryAt(0).Builtin(), c.Builtin);
  }
}

// Slide 1 blanks centerx, slide 2 names Shapes in another case, slide 3 names nothing known, slide
// 4 sets its own time and stdidx, slide 5 has no ref, and slide 6 is of another class.
TEST_F(ShowTest, SlideBlocksInheritKeys) {
  auto source = SourceOf(Catalogue(kCatalogue, 6,
                                   SlideBlock(1, "ref=shapes\ncenterx=") +
                                       SlideBlock(2, "ref=Shapes") + SlideBlock(3, "ref=mystery") +
                                       SlideBlock(4, "ref=shapes\ntime=300\nstdidx=9") +
                                       "[Slide5]\nobject TheEffect:AnEffect\ntime=5\nend\n" +
                                       "[Slide6]\nobject TheEffect:Other\nref=quick\nend\n"));
  const TVIVEffectManager& m = source->EffectManager();
  // SlideEffect(0) reads the [Slide1] block.
  const TEffectProp& emptyOwn = m.SlideEffect(0);
  const TEffectProp& inherits = m.SlideEffect(1);
  const TEffectProp& unknown = m.SlideEffect(2);
  const TEffectProp& own = m.SlideEffect(3);

  EXPECT_TRUE(emptyOwn.IsSlideReference());
  // A slide reference points at the catalogue entry it names, found with the same case-blind
  // lookup as FindEntry.
  EXPECT_EQ(emptyOwn.Entry(), m.FindEntry("shapes"));
  // The slide's empty key wins over the entry's 20.
  EXPECT_EQ(emptyOwn.ReadText("centerx", "x"), "");
  // The key exists but is empty, so ReadInteger falls back to the caller's default (50), not to
  // the entry's 20.
  EXPECT_EQ(emptyOwn.ReadInteger("centerx", 50), 50);
  EXPECT_EQ(inherits.RefName(), "shapes");
  // Keys the slide lacks come from the entry it names: centerx 20, smoothline 0.2 and direction
  // "101" are all the shapes entry's values.
  EXPECT_EQ(inherits.ReadInteger("centerx", 50), 20);
  EXPECT_DOUBLE_EQ(inherits.ReadReal("smoothline", 0), 0.2);
  EXPECT_EQ(inherits.ReadText("direction"), "101");
  // "time" never comes from the entry (999) but from the show-wide block.
  EXPECT_DOUBLE_EQ(inherits.ReadReal("time", 0), 1000);
  EXPECT_EQ(inherits.Builtin(), TBuiltinEffect::Shapes);
  // The slide's own time (300) is used as is.
  EXPECT_DOUBLE_EQ(own.ReadReal("time", 0), 300);
  // stdidx=9 on the slide picks Push over the referenced entry's type.
  EXPECT_EQ(own.Builtin(), TBuiltinEffect::Push);  // its own "stdidx"
  // A name the catalogue does not know takes the show-wide block's keys.
  EXPECT_EQ(unknown.Entry(), nullptr);
  // An unknown name has no entry, so keys come from the show-wide [Main] block: centerx 70 and
  // time 1000. Keys that block lacks fall back to the caller's default.
  EXPECT_EQ(unknown.ReadInteger("centerx", 50), 70);
  EXPECT_DOUBLE_EQ(unknown.ReadReal("time", 0), 1000);
  EXPECT_EQ(unknown.ReadText("direction", "none"), "none");
  // A reference that finds no entry is typed Custom.
  EXPECT_EQ(unknown.Builtin(), TBuiltinEffect::Custom);
  // A block without "ref", and a block of another class: "default".
  EXPECT_EQ(m.SlideEffect(4).RefName(), "default");
  EXPECT_EQ(m.SlideEffect(5).RefName(), "default");
  // SlideEffect returns the same stored object on every call.
  EXPECT_EQ(&m.SlideEffect(5), &m.SlideEffect(5));  // kept

  // Entries themselves inherit nothing.
  const TEffectProp& shapes = *m.FindEntry("shapes");
  // An entry read directly keeps its own time of 999 and does not look in the show-wide block.
  EXPECT_DOUBLE_EQ(shapes.ReadReal("time", 0), 999);
  // dissolve has no time key of its own, and FindKey reports that as nullptr rather than reading
  // the show-wide 1000.
  EXPECT_EQ(m.FindEntry("dissolve")->FindKey("time"), nullptr);
  EXPECT_EQ(shapes.FindKey("caption"), nullptr);
}

// A field that is not given takes its default: no flags, no parameters, and a Smoothing of 0.001.
struct TEffectCase {
  const char* ClassName;
  const char* Keys;
  int64_t Variants;  // 0: no effect is made
  const char* Flags = "";
  std::vector<int32_t> Ints = {};
  std::vector<double> Floats = {};
  double Smoothing = 0.001;
};

TEST_F(ShowTest, EffectParametersAndDefaults) {
  // Worked examples. Short option strings are padded with '0' and long ones are cut: hourhand
  // direction "1" becomes "100000000", and shapes action "1" with seven directions gives "10" +
  // "111", that is 1 x 3 variants. Push reads "0110" at positions 1, 0, 2, 3, giving "1010". A
  // non-numeric value falls back to the default: centery=abc gives 50, offset=far gives 0, and
  // depth=deep gives 4.
  const TEffectCase cases[] = {
      {"dissolve", "", 1, "1"},
      {"dissolve", "checked=0", 0},
      {"hourhand", "action=01\ndirection=000010000", 1, "01000010000", {}, {0}, 0.35},
      {"hourhand",
       "action=11\ndirection=110000001\noffset=0.25\nsmoothline=0.05",
       6,
       "11110000001",
       {},
       {0.25},
       0.001},
      {"hourhand",
       "action=10\ndirection=1\noffset=far\nsmoothline=0.5",
       1,
       "10100000000",
       {},
       {0},
       0.5},
      {"shapes", "action=10\ndirection=101\ncenterx=30\ncentery=abc", 2, "10101", {30, 50}},
      {"shapes", "action=1\ndirection=1111111\nsmoothline=0.2", 3, "10111", {50, 50}, {}, 0.2},
      {"shapes", "action=00\ndirection=111", 0},
      {"gates", "direction=10000001\nsmoothline=0.3", 2, "10000001", {}, {}, 0.3},
      {"page", "direction=1", 1, "10000000"},
      {"page", "direction=", 0},
      {"mosaic", "cols=8\nrows=6\nappearence=40", 1, "1", {8, 6, 40, 0}},
      {"mosaic", "", 1, "1", {1, 1, 0, 0}},
      {"mosaic", "checked=0\ncols=8", 0},
      // Four-way effects read "direction" at positions 1, 0, 2, 3.
      {"push", "direction=0110", 2, "1010"},
      {"push", "direction=1000", 1, "0100"},
      {"slide", "direction=0001", 1, "0001"},
      {"slide", "direction=0000", 0},
      // Curling: the direction reversed, then "usecolor" and "usevolume".
      {"curling",
       "action=01\ndirection=10000000\nusecolor=1\ncolor=255",
       1,
       "010000000110",
       {1, -65536},
       {0, 0.125}},
      {"curling",
       "action=11\ndirection=11000000\npipe=0\nradius=0.1\n3dvolume=0.3\nusevolume=1",
       4,
       "110000001101",
       {0, 0},
       {0.1, 0.3}},
      {"flip",
       "direction=1000\nspin_center=1\nnonlinear_speed=0\n3dvolume=0.7",
       1,
       "010010",
       {},
       {0.7}},
      {"flip", "direction=1111", 4, "111100", {}, {0.5}},
      {"flip", "direction=0000\nspin_center=1\nnonlinear_speed=1", 0},  // only four count
      {"swap", "direction=1111", 4, "1111", {}, {4, 1, 60}},
      {"swap", "direction=0100\ndepth=2\ndistance=3\nangle=45", 1, "1000", {}, {2, 3, 45}},
      {"swap", "direction=0100\ndepth=deep", 1, "1000", {}, {4, 1, 60}},
  };
  // Curling "direction=10000000" reversed is "00000001". Followed by usecolor 1 and usevolume 0
  // after action "01", it gives "010000000110".
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ClassName) + " " + c.Keys);
    auto source = SourceOf(Catalogue(Entry("e", c.ClassName, c.Keys)));
    const TEffectProp& entry = source->EffectManager().EntryAt(0);
    // The type comes from the entry's resolved Builtin, so an entry typed by stdidx is built the
    // same way as one typed by class.
    auto effect = BuildEffect(entry, EffectTypeOf(entry.Builtin()));
    if (c.Variants == 0) {
      EXPECT_FALSE(effect);
      continue;
    }
    ASSERT_TRUE(effect);
    // BuiltinByName of the class must lead to the same type, which ties the class spelling to the
    // resolved type.
    EXPECT_EQ(effect->Type, EffectTypeOf(BuiltinByName(c.ClassName)));
    EXPECT_EQ(effect->Name, "e");
    EXPECT_EQ(effect->VariantCount, c.Variants);
    EXPECT_EQ(FlagText(effect->Flags), c.Flags);
    // IntParams and FloatParams are compared whole, so their order is part of the contract: for
    // mosaic it is cols, rows, appearance and a seed of 0; for swap it is depth, distance and
    // angle.
    EXPECT_EQ(effect->IntParams, c.Ints);
    EXPECT_EQ(effect->FloatParams, c.Floats);
    EXPECT_DOUBLE_EQ(effect->Smoothing, c.Smoothing);
  }
}

// The entry enables all eight directions, but the slide's own "00000011" is what counts. Reversed
// it is "11000000", so the flags are "10" + "11000000" + "00", with two variants.
TEST_F(ShowTest, CurlingTakesOnlyItsOwnDirection) {
  const char* entry =
      "object curling:curling\nkey=action,direction\naction=10\ndirection=11111111\nend\n";
  auto source = SourceOf(Catalogue(entry, 2,
                                   SlideBlock(1, "ref=curling\ntime=700\ndirection=00000011") +
                                       SlideBlock(2, "ref=curling\ntime=700")));
  // ChooseEffect(0) reads [Slide1].
  TEffectChoice own = source->ChooseEffect(0);
  ASSERT_TRUE(own.Effect);
  EXPECT_EQ(FlagText(own.Effect->Flags), "101100000000");
  EXPECT_EQ(own.Effect->VariantCount, 2);
  // Without a direction of its own the slide changes with a cut.
  EXPECT_FALSE(source->ChooseEffect(1).Effect);
  // The entry itself reads its own direction.
  ASSERT_EQ(source->RandomList().size(), 1u);
  // The random list's copy uses the entry's own direction: "10" + "11111111" + "00".
  EXPECT_EQ(FlagText(source->RandomList()[0]->Flags), "101111111100");
}

// Variants count through enabled pairs, action first: with n enabled directions, variant v takes
// action v / n and the (v % n)-th enabled direction.
TEST_F(ShowTest, KeepingOneVariant) {
  struct TCase {
    const char* ClassName;
    const char* Keys;
    int64_t Variant;
    const char* Flags;
    const char* Filter;
  };
  // For gates "01011000" the enabled directions are 1, 3 and 4, so variants 0, 1 and 2 keep them
  // in turn. For hourhand with directions 0, 4 and 8, variant 4 is action 1 with direction 4, the
  // clock. For shapes "011", variant 2 is action 1 with direction 1, the rhomb.
  const TCase cases[] = {
      {"gates", "direction=01011000", 0, "01000000", "TVLines"},
      {"gates", "direction=01011000", 1, "00010000", "TDiagLines"},
      {"gates", "direction=01011000", 2, "00001000", "THLines"},
      {"flip", "direction=1111\nspin_center=1\nnonlinear_speed=1", 0, "100011", "TOverturnEffect"},
      {"flip", "direction=1111\nspin_center=1\nnonlinear_speed=1", 3, "000111", "TOverturnEffect"},
      {"dissolve", "", 0, "1", "TAlphaFilter"},
      // Pairs numbered action first: directions 0, 4 and 8 of each action.
      {"hourhand", "action=11\ndirection=100010001", 0, "10100000000", "TBroomEffect"},
      {"hourhand", "action=11\ndirection=100010001", 2, "10000000001", "TBroomEffect"},
      {"hourhand", "action=11\ndirection=100010001", 4, "01000010000", "TClockEffect"},
      {"hourhand", "action=11\ndirection=100010001", 5, "01000000001", "TBroomEffect"},
      {"shapes", "action=11\ndirection=011", 1, "10001", "TSquareFilter"},
      {"shapes", "action=11\ndirection=011", 2, "01010", "TRhombFilter"},
      {"curling", "action=10\ndirection=11000000", 0, "100000001000", "TRollEffect2"},
      {"curling", "action=10\ndirection=11000000", 1, "100000000100", "TRollEffect2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ClassName) + " " + c.Keys + " " + std::to_string(c.Variant));
    auto source = SourceOf(Catalogue(Entry("e", c.ClassName, c.Keys)));
    const TEffectProp& entry = source->EffectManager().EntryAt(0);
    auto effect = BuildEffect(entry, EffectTypeOf(entry.Builtin()));
    ASSERT_TRUE(effect);
    // KeepVariant clears every other direction and action flag but leaves option flags alone:
    // flip's last two flags stay "11".
    effect->KeepVariant(c.Variant);
    EXPECT_EQ(FlagText(effect->Flags), c.Flags);
    EXPECT_EQ(effect->VariantCount, 1);
    auto filter = DescribeFilter(*effect, 1000, 600);
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->ClassName, c.Filter);
  }
}

// The list holds one effect per enabled entry in catalogue order; Gates is off and the appended
// entries are never enabled. star gives two: variant 3 (slide_01_100, StarA, which has a section)
// and variant 5 (slide_01_001, StarB, which has none). A missing section still yields an effect.
TEST_F(ShowTest, TheRandomList) {
  auto source = SourceOf(Catalogue(kCatalogue, 1, kEffectSections));
  const TIniFile& project = source->Project();
  struct TCase {
    const char* Name;
    TEffectType Type;
    TIniSection* Section;
  };
  // Enabled entries in order; the custom one gives an effect per enabled
  // variant with a key, even when its section is missing.
  const TCase expected[] = {
      {"dissolve", TEffectType::Dissolve, nullptr},
      {"shapes", TEffectType::Shapes, nullptr},
      {"star", TEffectType::Custom, project.FindSection("effect_StarA")},
      {"star", TEffectType::Custom, nullptr},
      {"wipe", TEffectType::Custom, project.FindSection("effect_wipe")},
  };
  const auto& list = source->RandomList();
  ASSERT_EQ(list.size(), std::size(expected));
  for (size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list[i]->Name, expected[i].Name);
    EXPECT_EQ(list[i]->Type, expected[i].Type);
    EXPECT_EQ(list[i]->Section.Get(), expected[i].Section);
  }
  ASSERT_NE(expected[2].Section, nullptr);
  ASSERT_NE(expected[4].Section, nullptr);
  // RandomOrder is a permutation of the list's indexes, so once sorted it must be exactly 0 to 4.
  std::vector<size_t> order = source->RandomOrder();
  std::sort(order.begin(), order.end());
  EXPECT_EQ(order, (std::vector<size_t>{0, 1, 2, 3, 4}));
}

TEST_F(ShowTest, CustomVariants) {
  // Three more entries: other, which names a section other than its own; huge, with three options
  // of a hundred digits; and blank, whose only option is empty.
  auto source = SourceOf(
      Catalogue(std::string(kCatalogue) + Entry("other", "custom", "checked=1\nslide_1=elsewhere") +
                    Entry("huge", "custom",
                          "key=a,b,c\na=" + std::string(100, '1') + "\nb=" + std::string(100, '1') +
                              "\nc=" + std::string(100, '1')) +
                    Entry("blank", "custom", "key=a\na="),
                1, std::string(kEffectSections) + "[effect_elsewhere]\n"));
  const TVIVEffectManager& m = source->EffectManager();
  const TEffectProp& star = *m.FindEntry("star");
  // star has 2 actions x 3 directions; each key is "slide_" with the action digits, '_' and the
  // direction digits, one '1' marking the chosen place.
  ASSERT_EQ(star.VariantCount(), 6);
  // Variant v: action digit v / 3, direction digit v % 3.
  const char* keys[] = {"slide_10_100", "slide_10_010", "slide_10_001",
                        "slide_01_100", "slide_01_010", "slide_01_001"};
  // With action "01" and direction "101", only action 1 with direction 0 or 2 is on, which is
  // variants 3 and 5.
  const bool enabled[] = {false, false, false, true, false, true};
  for (int64_t v = 0; v < 6; ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(star.VariantKey(v), keys[v]);
    EXPECT_EQ(star.VariantEnabled(v), enabled[v]);
  }
  EXPECT_EQ(star.VariantSection(3), source->Project().FindSection("effect_stara"));
  EXPECT_EQ(star.VariantSection(5), nullptr);  // no [effect_StarB]
  // slide_10_100 is not a key of the entry, so variant 0 has no section at all.
  EXPECT_EQ(star.VariantSection(0), nullptr);  // no key

  // Without options: one variant, "slide_1", the entry's name when the key is missing.
  const TEffectProp& wipe = *m.FindEntry("wipe");
  // Without a key option there is one enabled variant named "slide_1". As wipe has no such key,
  // its own name picks [effect_wipe].
  EXPECT_EQ(wipe.VariantCount(), 1);
  EXPECT_TRUE(wipe.VariantEnabled(0));
  EXPECT_EQ(wipe.VariantKey(0), "slide_1");
  EXPECT_EQ(wipe.VariantSection(0), source->Project().FindSection("effect_wipe"));
  const TEffectProp& other = *m.FindEntry("other");
  // other's slide_1 names "elsewhere", so it takes [effect_elsewhere], not a section named after
  // the entry.
  EXPECT_EQ(other.VariantSection(0), source->Project().FindSection("effect_elsewhere"));
  ASSERT_NE(other.VariantSection(0), nullptr);

  // 100 x 100 x 100 = 1000000 variants, all enabled since every digit is '1'.
  EXPECT_EQ(m.FindEntry("huge")->VariantCount(), 1000000);
  EXPECT_EQ(m.FindEntry("huge")->EnabledVariantCount(), 1000000);
  // An empty option leaves no variant, so the entry cannot be enabled.
  EXPECT_EQ(m.FindEntry("blank")->VariantCount(), 0);
  EXPECT_FALSE(m.FindEntry("blank")->Enabled());
  // "huge" has no variant keys and adds nothing; "other" adds one.
  EXPECT_EQ(source->RandomList().size(), 6u);
}

// A is a million digits long with only its last one set, and b has two. That makes 1000000 x 2 =
// 2000000 variants, where variant v takes a digit v / 2 and b digit v % 2.
TEST_F(ShowTest, VariantsFarPastAFewThousandAreCountedAndFound) {
  // Options of a million and of two characters: the only enabled variants
  // are the last character of "a" with either "b", numbers 1999998 and
  // 1999999; only the second has a key, as long as both options together.
  const std::string a = std::string(999999, '0') + "1";
  const std::string key = "slide_" + std::string(999999, '0') + "1_01";
  auto source =
      SourceOf(Catalogue(Entry("far", "custom", "key=a,b\na=" + a + "\nb=11\n" + key + "=Far"), 2,
                         "[effect_far]\n" + SlideBlock(2, "ref=far\ntime=500")));
  const TEffectProp& far = *source->EffectManager().FindEntry("far");
  // Only a digit 999999 is on, so the enabled variants are 2 x 999999 = 1999998 and 1999999.
  EXPECT_EQ(far.VariantCount(), 2000000);
  EXPECT_EQ(far.EnabledVariantCount(), 2);
  EXPECT_FALSE(far.VariantEnabled(1999997));
  EXPECT_TRUE(far.VariantEnabled(1999998));
  // Variant 1999999 takes b digit 1, so its key ends "_01", which is the only key the entry has.
  EXPECT_EQ(far.VariantKey(1999999), key);
  TIniSection* section = source->Project().FindSection("effect_far");
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(far.VariantSection(1999999), section);
  ASSERT_EQ(source->RandomList().size(), 1u);
  EXPECT_EQ(source->RandomList()[0]->Section.Get(), section);
  // A slide naming the entry takes its first enabled variant, 1999998, which
  // has no key.
  TEffectChoice named = source->ChooseEffect(1);
  ASSERT_TRUE(named.Effect);
  EXPECT_EQ(named.Effect->Section.Get(), nullptr);

  // Counts past 64 bits stop at the largest number.
  auto vast = SourceOf(Catalogue(
      Entry("vast", "custom", "key=a,a,a,a,a,a,a,a\na=" + std::string(1000, '1') + "\nslide_1=x"),
      1));
  EXPECT_EQ(vast->EffectManager().FindEntry("vast")->VariantCount(), INT64_MAX);
  EXPECT_TRUE(vast->EffectManager().FindEntry("vast")->VariantEnabled(INT64_MAX - 1));
  EXPECT_TRUE(vast->RandomList().empty());  // "slide_1" is not a key of eight options
}

// Nine slides, each naming a different case. The timeline times are given per slide so each case
// can be checked on its own.
TEST_F(ShowTest, ChoosingNamedEffects) {
  auto source = SourceOf(
      Catalogue(kCatalogue, 9,
                std::string(kEffectSections) + SlideBlock(1, "ref=shapes\ntime=1000") +
                    SlideBlock(2, "ref=shapes\nsmoothline=\ntime=400") +
                    SlideBlock(3, "ref=star\ntime=1000") + SlideBlock(4, "ref=ghost\ntime=800") +
                    SlideBlock(5, "ref=dissolve\ntime=0") + SlideBlock(6, "ref=quick\ntime=500") +
                    SlideBlock(7, "ref=wipe\ntime=1000") + SlideBlock(8, "ref=gates\ntime=300") +
                    SlideBlock(9, "ref=mosaic\ntime=200")));
  const TIniFile& project = source->Project();
  struct TCase {
    TEffectType Type;  // None: no effect
    double Time, Smoothing;
    const char* Filter;
    TIniSection* Section;
  };
  // Slide 2's empty smoothline gives 0, not the entry's 0.2. Slide 3 takes star's first enabled
  // variant, slide_01_100, and with it StarA's section. An unknown name stays Custom without a
  // section and so draws as TAlphaFilter.
  const TCase cases[] = {
      {TEffectType::Shapes, 1000, 0.2, "TCircleFilter", nullptr},
      {TEffectType::Shapes, 400, 0, "TCircleFilter", nullptr},  // present but empty: hard edges
      {TEffectType::Custom, 1000, 0, "TRealSlideFilter", project.FindSection("effect_stara")},
      {TEffectType::Custom, 800, 0, "TAlphaFilter", nullptr},  // unknown: custom, no section
      {TEffectType::None, 0, 0, nullptr, nullptr},             // time 0
      {TEffectType::None, 0, 0, nullptr, nullptr},             // quick
      {TEffectType::Custom, 1000, 0, "TRealSlideFilter", project.FindSection("effect_wipe")},
      {TEffectType::None, 0, 0, nullptr, nullptr},              // no direction enabled
      {TEffectType::Mosaic, 200, 0, "TRandomFilter", nullptr},  // not in the catalogue
  };
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(cases)); ++i) {
    SCOPED_TRACE(i);
    const TCase& c = cases[i];
    // ChooseEffect returns an empty Effect when no transition is to run, as for time 0, quick, or
    // gates with no direction enabled.
    TEffectChoice choice = source->ChooseEffect(i);
    if (c.Type == TEffectType::None) {
      EXPECT_FALSE(choice.Effect);
      continue;
    }
    ASSERT_TRUE(choice.Effect);
    EXPECT_EQ(choice.Effect->Type, c.Type);
    EXPECT_DOUBLE_EQ(choice.Time, c.Time);
    EXPECT_DOUBLE_EQ(choice.Smoothing, c.Smoothing);
    EXPECT_EQ(choice.Effect->Section.Get(), c.Section);
    auto filter = DescribeFilter(*choice.Effect, 1920, 1080);
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->ClassName, c.Filter);
    // The filter carries the same section as the effect, which is how custom filters reach their
    // [effect_...] keys.
    EXPECT_EQ(filter->Section, c.Section);
  }
}

// The variants chosen for slides 0 .. n - 1, as "name:flags".
std::vector<std::string> Choices(TVivSource& source, int n) {
  std::vector<std::string> choices;
  for (int i = 0; i < n; ++i) {
    TEffectChoice choice = source.ChooseEffect(i);
    choices.push_back(choice.Effect ? choice.Effect->Name + ":" + FlagText(choice.Effect->Flags)
                                    : "none");
  }
  return choices;
}

// The same seed set before parsing must give the same choices and the same RandomOrder, so the
// shuffle is drawn from ShowRandom while the source is built.
TEST_F(ShowTest, SeededRandomChoicesRepeat) {
  std::string text = Catalogue(kCatalogue, 20, kEffectSections);
  for (uint32_t seed : {1u, 77u, 4000000000u}) {
    SCOPED_TRACE(seed);
    ShowRandom().SetSeed(seed);
    auto first = SourceOf(text);
    std::vector<std::string> a = Choices(*first, 20);
    ShowRandom().SetSeed(seed);
    auto second = SourceOf(text);
    EXPECT_EQ(a, Choices(*second, 20));
    EXPECT_EQ(first->RandomOrder(), second->RandomOrder());
    // With no [Slide] blocks every slide asks for "default", so each choice comes from the random
    // list; the shapes entries show up one variant at a time.
    const std::set<std::string> possible = {"dissolve:1", "shapes:10100", "shapes:10001",
                                            "star:", "wipe:"};
    for (const auto& choice : a) EXPECT_TRUE(possible.count(choice)) << choice;
  }
}

TEST_F(ShowTest, RandomChoicesTakeTheShowTimeAndTheEffectsSmoothing) {
  // Slide 2 names defowntime and slide 3 names default, both with time 650 and smoothline 0.9.
  // Slide 1 has no block, so it also asks for default.
  auto source = SourceOf(Catalogue(
      Entry("shapes", "shapes", "key=action,direction\naction=1\ndirection=1\nsmoothline=0.05"), 3,
      SlideBlock(2, "ref=defowntime\ntime=650\nsmoothline=0.9") +
          SlideBlock(3, "ref=default\ntime=650\nsmoothline=0.9")));
  struct TCase {
    double Time, Smoothing;
  };
  // default always uses the show time of 1000, while defowntime takes the slide's 650. The slides'
  // smoothline of 0.9 is never used; smoothing comes from the chosen effect.
  const TCase cases[] = {{1000, 0.001}, {650, 0.001}, {1000, 0.001}};
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    TEffectChoice choice = source->ChooseEffect(i);
    ASSERT_TRUE(choice.Effect);
    EXPECT_EQ(choice.Effect->Type, TEffectType::Shapes);
    EXPECT_DOUBLE_EQ(choice.Time, cases[i].Time);
    EXPECT_DOUBLE_EQ(choice.Smoothing, cases[i].Smoothing);
  }

  auto soft =
      SourceOf(Catalogue(Entry("g", "gates", "key=direction\ndirection=1\nsmoothline=0.3")));
  // A gates entry with smoothline 0.3 passes that value through to the random choice.
  EXPECT_DOUBLE_EQ(soft->ChooseEffect(0).Smoothing, 0.3);

  // Without enabled entries, or with a show time of 0: no transition.
  auto empty = SourceOf(Catalogue(Entry("g", "gates", "key=direction\ndirection=0")));
  EXPECT_FALSE(empty->ChooseEffect(0).Effect);
  // Here [Main] has no time key, so the show time is 0 and the checked dissolve makes no
  // transition. The nested object ends before [Main]'s own "end".
  auto timeless = SourceOf(
      "[Main]\nobject TheEffect:AnEffect\nobject d:dissolve\nchecked=1\nend\nend\n[Times]\n"
      "opt_slidescount=1\nopt_synchpos1=100\n");
  EXPECT_FALSE(timeless->ChooseEffect(0).Effect);
}

TEST_F(ShowTest, ConsecutiveRandomChoicesAlternateParity) {
  // Four variants: the set flag's position is the variant number.
  std::string text = Catalogue(Entry("page", "page", "key=direction\ndirection=11110000"), 16);
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    ShowRandom().SetSeed(seed);
    auto source = SourceOf(text);
    int previous = -1;
    for (int i = 0; i < 16; ++i) {
      TEffectChoice choice = source->ChooseEffect(i);
      ASSERT_TRUE(choice.Effect);
      const auto& flags = choice.Effect->Flags;
      // Each chosen copy has exactly one direction left after KeepVariant.
      ASSERT_EQ(std::count(flags.begin(), flags.end(), true), 1);
      int variant = static_cast<int>(std::find(flags.begin(), flags.end(), true) - flags.begin());
      if (previous >= 0) {
        // Consecutive random choices never share parity, so an odd variant always follows an even
        // one and the other way round.
        EXPECT_NE(variant % 2, previous % 2) << "choice " << i;
      }
      previous = variant;
    }
  }
}

TEST_F(ShowTest, EveryEntryIsUsedOnceBeforeTheOrderIsShuffledAgain) {
  // Three enabled entries over 60 slides, which makes 20 rounds of three choices.
  std::string text =
      Catalogue(Entry("dissolve", "dissolve", "checked=1") +
                    Entry("fade", "dissolve", "checked=1") + Entry("mosaic", "mosaic", "checked=1"),
                60);
  ShowRandom().SetSeed(3);
  auto source = SourceOf(text);
  std::set<std::vector<std::string>> rounds;
  for (int round = 0; round < 20; ++round) {
    std::vector<std::string> names;
    // Slides 3r to 3r + 2 make round r, and each round must use all three names once.
    for (int k = 0; k < 3; ++k) names.push_back(source->ChooseEffect(round * 3 + k).Effect->Name);
    rounds.insert(names);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dissolve", "fade", "mosaic"})) << round;
  }
  // More than one distinct order over the 20 rounds shows the order is shuffled again between
  // rounds.
  EXPECT_GT(rounds.size(), 1u);
}

// The effect chosen for a slide lasts exactly as long as the transition the
// timeline gives it: a named effect without a "time" of its own has none,
// whatever the catalogue's show-wide time (1000).
TEST_F(ShowTest, ChosenTransitionsLastAsLongAsTheTimelineSays) {
  struct TCase {
    const char* Block;
    double Time;  // 0: no effect
  };
  // A named entry without a time of its own gets 0 and no effect. default ignores the slide's time
  // and uses 1000. defowntime uses the slide's time when there is one. quick is always 0.
  const TCase kCases[] = {
      {"ref=dissolve", 0},
      {"ref=dissolve\ntime=300", 300},
      {"ref=shapes", 0},
      {"ref=wipe", 0},
      {"ref=wipe\ntime=700", 700},
      {"ref=default", 1000},
      {"ref=default\ntime=300", 1000},
      {"ref=defowntime", 1000},
      {"ref=defowntime\ntime=250", 250},
      {"ref=quick\ntime=500", 0},
  };
  std::string slides;
  for (size_t i = 0; i < std::size(kCases); ++i)
    slides += SlideBlock(static_cast<int>(i) + 1, kCases[i].Block);
  auto source = SourceOf(
      Catalogue(kCatalogue, static_cast<int>(std::size(kCases)), kEffectSections + slides));
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kCases)); ++i) {
    SCOPED_TRACE(kCases[i].Block);
    TEffectChoice choice = source->ChooseEffect(i);
    // The timeline's in-effect time must match the choice, including 0 when no effect is made.
    EXPECT_DOUBLE_EQ(source->Timeline().SlideInfo(i).InEffectTime, kCases[i].Time);
    EXPECT_EQ(choice.Effect != nullptr, kCases[i].Time > 0);
    if (choice.Effect) {
      EXPECT_DOUBLE_EQ(choice.Time, kCases[i].Time);
    }
  }
}

TEST_F(ShowTest, MosaicSeeds) {
  // [Main] has no entries, so nothing is shuffled before the mosaic seed is drawn. The slide sets
  // cols=4 and time=500.
  const char* text =
      "[Main]\nobject TheEffect:AnEffect\ntime=1000\nend\n[Times]\nopt_slidescount=1\n"
      "opt_synchpos1=100\n[Slide1]\nobject TheEffect:AnEffect\nref=mosaic\ncols=4\ntime=500\nend\n";
  // No random list to shuffle: the two draws are the first two outputs of the
  // Mersenne Twister after seeding, each taken to 12 bits (draw >> 20).
  const std::pair<uint32_t, int32_t> kSeeds[] = {
      {5, 909 * 4096 + 226}, {6, 3657 * 4096 + 3880}, {123456, 520 * 4096 + 2109}};
  for (auto [seed, expected] : kSeeds) {
    SCOPED_TRACE(seed);
    ShowRandom().SetSeed(seed);
    auto source = SourceOf(text);
    TEffectChoice choice = source->ChooseEffect(0);
    ASSERT_TRUE(choice.Effect);
    // cols 4 comes from the slide, rows 1 and appearance 0 are defaults, and the seed is first
    // draw x 4096 + second draw, so it stays below 4096 x 4096.
    EXPECT_EQ(choice.Effect->IntParams, (std::vector<int32_t>{4, 1, 0, expected}));
  }

  // Random choices seed their copy, never the list's prototype.
  ShowRandom().SetSeed(9);
  // Forty slides all choose the only entry, mosaic, so each choice draws its own seed.
  auto source = SourceOf(Catalogue(Entry("mosaic", "mosaic", "checked=1"), 40));
  std::set<int32_t> seeds;
  for (int i = 0; i < 40; ++i) {
    int32_t s = source->ChooseEffect(i).Effect->IntParams.at(3);
    EXPECT_GE(s, 0);
    EXPECT_LT(s, 4096 * 4096);
    seeds.insert(s);
  }
  EXPECT_GT(seeds.size(), 1u);
  // The list's prototype keeps a seed of 0, which shows each seed goes into a copy.
  EXPECT_EQ(source->RandomList()[0]->IntParams.at(3), 0);
}

// This builds an effect record by hand, with no project behind it, so DescribeFilter can be tested
// on flags and parameters alone. Section stays empty.
TRef<TVivEffect> MakeEffect(TEffectType type, std::string_view flags,
                            std::vector<int32_t> ints = {}, std::vector<double> floats = {}) {
  auto effect = MakeRef<TVivEffect>();
  effect->Type = type;
  effect->Flags = Flags(flags);
  effect->IntParams = std::move(ints);
  effect->FloatParams = std::move(floats);
  return effect;
}

// Params is compared whole, in order, with the filter's list; leaving it out means no parameters.
struct TFilterCase {
  const char* Label;
  TRef<TVivEffect> Effect;
  const char* Class;  // nullptr: no filter
  TParams Params = {};
};

// Examples: broom reach (1000 + 600) / 2 x 0.25 = 200, and 0.5 gives 400. Hourhand direction 4 is
// the clock and wins even when direction 0 is also set. Shapes centre 30, 75 becomes x 0.3, y
// 0.75. Swap floats are depth, distance, angle. Curling colour -16711936 is reported as
// 4278255360, the same 32 bits read as unsigned (-16711936 + 2^32), and radius 0.1234 becomes
// trunc(123.4) = 123.
TEST_F(ShowTest, TheFilterEachEffectSelects) {
  using T = TEffectType;
  // Slide area 1000 x 600.
  const TFilterCase cases[] = {
      {"dissolve", MakeEffect(T::Dissolve, "1"), "TAlphaFilter"},
      {"unknown", MakeEffect(T::None, ""), "TAlphaFilter"},
      {"clock",
       MakeEffect(T::HourHand, "01000010000", {}, {0.25}),
       "TClockEffect",
       {{"x", 0.5}, {"y", 0.5}, {"reverse", 1}}},
      {"clock before brooms",
       MakeEffect(T::HourHand, "10100010000", {}, {0.25}),
       "TClockEffect",
       {{"x", 0.5}, {"y", 0.5}, {"reverse", 0}}},
      // Brooms: reach (1000 + 600) / 2 x 0.25; kinds 8 1 5 4 2 7 3 6, plus 8 for action 1.
      {"broom 0",
       MakeEffect(T::HourHand, "10100000000", {}, {0.25}),
       "TBroomEffect",
       {{"kind", 8}, {"reach", 200}}},
      {"broom 1",
       MakeEffect(T::HourHand, "01010000000", {}, {0.25}),
       "TBroomEffect",
       {{"kind", 9}, {"reach", 200}}},
      {"broom 2",
       MakeEffect(T::HourHand, "10001000000", {}, {0.5}),
       "TBroomEffect",
       {{"kind", 5}, {"reach", 400}}},
      {"broom 3",
       MakeEffect(T::HourHand, "10000100000", {}, {0}),
       "TBroomEffect",
       {{"kind", 4}, {"reach", 0}}},
      {"broom 5",
       MakeEffect(T::HourHand, "10000001000", {}, {0}),
       "TBroomEffect",
       {{"kind", 2}, {"reach", 0}}},
      {"broom 6",
       MakeEffect(T::HourHand, "10000000100", {}, {0}),
       "TBroomEffect",
       {{"kind", 7}, {"reach", 0}}},
      {"broom 7",
       MakeEffect(T::HourHand, "01000000010", {}, {0}),
       "TBroomEffect",
       {{"kind", 11}, {"reach", 0}}},
      {"broom 8",
       MakeEffect(T::HourHand, "10000000001", {}, {0}),
       "TBroomEffect",
       {{"kind", 6}, {"reach", 0}}},
      {"broom first set",
       MakeEffect(T::HourHand, "10011000000", {}, {0}),
       "TBroomEffect",
       {{"kind", 1}, {"reach", 0}}},
      {"hourhand without direction", MakeEffect(T::HourHand, "11000000000", {}, {0}), nullptr},
      {"circle",
       MakeEffect(T::Shapes, "10100", {30, 75}),
       "TCircleFilter",
       {{"x", 0.3}, {"y", 0.75}, {"reverse", 1}}},
      {"rhomb",
       MakeEffect(T::Shapes, "01010", {50, 50}),
       "TRhombFilter",
       {{"x", 0.5}, {"y", 0.5}, {"reverse", 0}}},
      {"square",
       MakeEffect(T::Shapes, "01001", {0, 100}),
       "TSquareFilter",
       {{"x", 0}, {"y", 1}, {"reverse", 0}}},
      {"shapes without direction", MakeEffect(T::Shapes, "10000", {50, 50}), nullptr},
      {"gates 0",
       MakeEffect(T::Gates, "10000000"),
       "THLines",
       {{"x", 0.5}, {"y", 0.5}, {"reverse", 1}}},
      {"gates 1",
       MakeEffect(T::Gates, "01000000"),
       "TVLines",
       {{"x", 0.5}, {"y", 0.5}, {"reverse", 1}}},
      {"gates 2", MakeEffect(T::Gates, "00100000"), "TDiagLines", {{"group", 8}, {"kind", 1}}},
      {"gates 3", MakeEffect(T::Gates, "00010000"), "TDiagLines", {{"group", 8}, {"kind", 3}}},
      {"gates 4",
       MakeEffect(T::Gates, "00001000"),
       "THLines",
       {{"x", 0.5}, {"y", 0.5}, {"reverse", 0}}},
      {"gates 5",
       MakeEffect(T::Gates, "00000100"),
       "TVLines",
       {{"x", 0.5}, {"y", 0.5}, {"reverse", 0}}},
      {"gates 6", MakeEffect(T::Gates, "00000010"), "TDiagLines", {{"group", 8}, {"kind", 2}}},
      {"gates 7", MakeEffect(T::Gates, "00000001"), "TDiagLines", {{"group", 8}, {"kind", 4}}},
      {"gates none", MakeEffect(T::Gates, "00000000"), nullptr},
      {"page 0", MakeEffect(T::Page, "10000000"), "TDiagLines", {{"group", 10}, {"kind", 2}}},
      {"page 1", MakeEffect(T::Page, "01000000"), "TVLines", {{"x", 0}, {"y", 1}, {"reverse", 0}}},
      {"page 2", MakeEffect(T::Page, "00100000"), "TDiagLines", {{"group", 10}, {"kind", 3}}},
      {"page 3", MakeEffect(T::Page, "00010000"), "THLines", {{"x", 1}, {"y", 0}, {"reverse", 0}}},
      {"page 4", MakeEffect(T::Page, "00001000"), "THLines", {{"x", 0}, {"y", 0}, {"reverse", 0}}},
      {"page 5", MakeEffect(T::Page, "00000100"), "TDiagLines", {{"group", 10}, {"kind", 4}}},
      {"page 6", MakeEffect(T::Page, "00000010"), "TVLines", {{"x", 0}, {"y", 0}, {"reverse", 0}}},
      {"page 7", MakeEffect(T::Page, "00000001"), "TDiagLines", {{"group", 10}, {"kind", 1}}},
      {"page first set",
       MakeEffect(T::Page, "00011000"),
       "THLines",
       {{"x", 1}, {"y", 0}, {"reverse", 0}}},
      {"mosaic",
       MakeEffect(T::Mosaic, "1", {8, 6, 40, 12345}),
       "TRandomFilter",
       {{"cols", 8}, {"seed", 12345}, {"rows", 6}, {"appearance", 40}}},
      {"mosaic 99",
       MakeEffect(T::Mosaic, "1", {1, 1, 99, 0}),
       "TRandomFilter",
       {{"cols", 1}, {"seed", 0}, {"rows", 1}, {"appearance", 99}}},
      {"mosaic 100",
       MakeEffect(T::Mosaic, "1", {1, 1, 100, 0}),
       "TRandomFilter",
       {{"cols", 1}, {"seed", 0}, {"rows", 1}, {"appearance", 1000}}},
      {"push 0", MakeEffect(T::Push, "1000"), "TPushFilter", {{"direction", 2}}},
      {"push 1", MakeEffect(T::Push, "0100"), "TPushFilter", {{"direction", 4}}},
      {"push 2", MakeEffect(T::Push, "0010"), "TPushFilter", {{"direction", 1}}},
      {"push 3", MakeEffect(T::Push, "0001"), "TPushFilter", {{"direction", 3}}},
      {"push first set", MakeEffect(T::Push, "0110"), "TPushFilter", {{"direction", 4}}},
      {"push none", MakeEffect(T::Push, "0000"), nullptr},
      {"slide 2", MakeEffect(T::Slide, "0010"), "TSlideFilter", {{"direction", 1}}},
      {"slide 0", MakeEffect(T::Slide, "1000"), "TSlideFilter", {{"direction", 2}}},
      {"flip",
       MakeEffect(T::Flip, "000110", {}, {0.7}),
       "TOverturnEffect",
       {{"direction", 3}, {"nonlinear_speed", 0}, {"spin_center", 1}, {"3dvolume", 0.7}}},
      {"flip nonlinear",
       MakeEffect(T::Flip, "100001", {}, {0.5}),
       "TOverturnEffect",
       {{"direction", 2}, {"nonlinear_speed", 1}, {"spin_center", 0}, {"3dvolume", 0.5}}},
      {"flip none", MakeEffect(T::Flip, "000011", {}, {0.5}), nullptr},
      {"swap",
       MakeEffect(T::Swap, "0010", {}, {2, 3, 45}),
       "TTwoSlidesEffect",
       {{"direction", 1}, {"angle", 45}, {"distance", 3}, {"depth", 2}}},
      {"swap 1",
       MakeEffect(T::Swap, "0100", {}, {4, 1, 60}),
       "TTwoSlidesEffect",
       {{"direction", 4}, {"angle", 60}, {"distance", 1}, {"depth", 4}}},
      // Curling: kind 3 4 4 3 1 2 2 1 by direction, plus 4 for action 1;
      // 15 for directions 0, 2, 5 and 7; radius trunc(1000 x 0.1234).
      {"curling 0",
       MakeEffect(T::Curling, "011000000011", {1, -16711936}, {0.1234, 0.2}),
       "TRollEffect2",
       {{"kind", 7},
        {"second", 15},
        {"radius", 123},
        {"pipe", 1},
        {"use_color", 1},
        {"color", 4278255360.0},
        {"use_volume", 1},
        {"3dvolume", 0.2}}},
      {"curling 1",
       MakeEffect(T::Curling, "100100000000", {2, 0}, {0, 0.125}),
       "TRollEffect2",
       {{"kind", 4},
        {"second", 14},
        {"radius", 0},
        {"pipe", 0},
        {"use_color", 0},
        {"color", 0},
        {"use_volume", 0},
        {"3dvolume", 0.125}}},
      {"curling 2",
       MakeEffect(T::Curling, "100010000000", {1, 0}, {0, 0}),
       "TRollEffect2",
       {{"kind", 4},
        {"second", 15},
        {"radius", 0},
        {"pipe", 1},
        {"use_color", 0},
        {"color", 0},
        {"use_volume", 0},
        {"3dvolume", 0}}},
      {"curling 3",
       MakeEffect(T::Curling, "100001000000", {1, 0}, {0, 0}),
       "TRollEffect2",
       {{"kind", 3},
        {"second", 14},
        {"radius", 0},
        {"pipe", 1},
        {"use_color", 0},
        {"color", 0},
        {"use_volume", 0},
        {"3dvolume", 0}}},
      {"curling 4",
       MakeEffect(T::Curling, "010000100000", {1, 0}, {0.5, 0}),
       "TRollEffect2",
       {{"kind", 5},
        {"second", 14},
        {"radius", 500},
        {"pipe", 1},
        {"use_color", 0},
        {"color", 0},
        {"use_volume", 0},
        {"3dvolume", 0}}},
      {"curling 5",
       MakeEffect(T::Curling, "100000010000", {1, 0}, {0, 0}),
       "TRollEffect2",
       {{"kind", 2},
        {"second", 15},
        {"radius", 0},
        {"pipe", 1},
        {"use_color", 0},
        {"color", 0},
        {"use_volume", 0},
        {"3dvolume", 0}}},
      {"curling 6",
       MakeEffect(T::Curling, "100000001000", {1, 0}, {0, 0}),
       "TRollEffect2",
       {{"kind", 2},
        {"second", 14},
        {"radius", 0},
        {"pipe", 1},
        {"use_color", 0},
        {"color", 0},
        {"use_volume", 0},
        {"3dvolume", 0}}},
      {"curling 7",
       MakeEffect(T::Curling, "100000000100", {1, 0}, {0, 0}),
       "TRollEffect2",
       {{"kind", 1},
        {"second", 15},
        {"radius", 0},
        {"pipe", 1},
        {"use_color", 0},
        {"color", 0},
        {"use_volume", 0},
        {"3dvolume", 0}}},
      {"curling none", MakeEffect(T::Curling, "110000000011", {1, 0}, {0, 0}), nullptr},
      {"custom without section", MakeEffect(T::Custom, ""), "TAlphaFilter"},
  };
  // Every case's filter has a null Section, since MakeEffect never sets one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    auto filter = DescribeFilter(*c.Effect, 1000, 600);
    if (!c.Class) {
      EXPECT_FALSE(filter);
      continue;
    }
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->ClassName, c.Class);
    EXPECT_EQ(filter->Params, c.Params);
    EXPECT_EQ(filter->Section, nullptr);
  }

  // A custom effect built from a section selects TRealSlideFilter and passes that section on
  // instead of any parameters.
  auto project = ParseProject("[effect_x]\nCustomEffTime=10\n");
  auto custom = BuildCustomEffect("x", project->FindSection("effect_x"));
  auto filter = DescribeFilter(*custom, 1000, 600);
  ASSERT_TRUE(filter);
  EXPECT_EQ(filter->ClassName, "TRealSlideFilter");
  EXPECT_EQ(filter->Section, project->FindSection("effect_x"));
  EXPECT_TRUE(filter->Params.empty());
}

}  // namespace
}  // namespace viv::test
