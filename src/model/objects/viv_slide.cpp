/*
 * Turns a show's ini sections into a live slide root object. The Load variants set the slide's
 * times and then call BuildContent, which reads the background, builds or rebuilds the root node,
 * and makes the child objects. AnimateSlide evaluates the tree and skips repeat calls through
 * fLastAnimated. EstimateDrawnSizes replays the keyframe times, MouseEvent turns pointer input
 * into button and text states and actions, and the picture lookup chain finds a subtree's main
 * picture.
 */
#include "model/objects/viv_slide.h"

#include <cmath>
#include <mutex>
#include <numbers>
#include <set>

#include "base/clamped_numbers.h"
#include "base/text.h"
#include "container/picture_services.h"
#include "model/objects/viv_button.h"
#include "model/objects/viv_image.h"
#include "model/objects/viv_text.h"
#include "show/viv_source.h"

namespace viv {
namespace {

// Cotangent of 30 degrees (the square root of 3), the base of the perspective factor in
// BuildContent.
constexpr double kCotangent30 = 1.7320508075688772;
constexpr std::string_view kRootClass = "Root";

// 0x00BBGGRR as the project writes integer colours, to opaque 0xAARRGGBB.
uint32_t SystemColour(int32_t value) {
  // Swaps the low and high bytes and forces full alpha, e.g. 0x00123456 becomes 0xFF563412.
  uint32_t v = static_cast<uint32_t>(value);
  return 0xFF000000 | ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

// A "Container" object named Root comes first; otherwise the first block whose class matches by
// SameText. Returns null when neither exists, and BuildContent then makes an empty root block.
TIniObject* FindRootBlock(TIniSection& section) {
  if (TIniObject* root = section.FindObject("Container", kRootClass)) return root;
  for (TIniObject* block = section.FirstObject(); block; block = section.NextObject(*block))
    if (SameText(block->ClassName(), kRootClass)) return block;
  return nullptr;
}

std::mutex gLookupLock;
std::vector<TPictureLookupLink>& LookupLinks();

// The default link. It answers only for images with an image index, and loads the image so its
// picture has a width and height to report.
std::optional<TMainPicture> ImageLookup(TVivObject& object) {
  auto* image = dynamic_cast<TVivImage*>(&object);
  if (!image || !image->HasImageIndex()) return std::nullopt;
  image->LoadImage();
  return TMainPicture{image->ImageName(), image->Picture().Width(), image->Picture().Height()};
}

// The list is function-local, so ImageLookup is in it before any install. Because installs insert
// at the front, ImageLookup always stays last.
std::vector<TPictureLookupLink>& LookupLinks() {
  static std::vector<TPictureLookupLink> links{&ImageLookup};
  return links;
}

}  // namespace

TSlideBackground ReadSlideBackground(const TIniSection* slide, const TIniSection* main) {
  const TIniSection* source = slide;
  std::string prefix;
  // A missing slide section, or a slide "bstyle" of 0, sends every read to the main section with
  // the "opt_" prefix.
  if (!slide || slide->ReadInteger("bstyle", 0) == 0) {
    source = main;
    prefix = "opt_";
  }
  TSlideBackground background;
  if (!source) return background;
  auto key = [&](const char* name) { return prefix + name; };
  int32_t style = source->ReadInteger(key("bstyle"), 0);
  background.Picture = source->ReadText(key("bfn"));
  background.TileSize = source->ReadInteger(key("bsize"), 100);
  using TStyle = TSlideBackground::TStyle;
  if (!background.Picture.empty() || style == 2) {
    background.Style = TStyle::Picture;
  } else if (style == 3) {
    // Style 3 is a two-colour fill: bcolorstyle 1 gives VGradient, 2 gives HGradient, and anything
    // else gives Solid.
    int32_t direction = source->ReadInteger(key("bcolorstyle"), 0);
    background.Style = direction == 1   ? TStyle::VGradient
                       : direction == 2 ? TStyle::HGradient
                                        : TStyle::Solid;
    background.Colour1 = SystemColour(source->ReadInteger(key("bcolor1"), 0));
    background.Colour2 = SystemColour(source->ReadInteger(key("bcolor2"), 0));
    // A solid fill keeps both colours equal, so the second colour never differs from the first.
    if (background.Style == TStyle::Solid) background.Colour2 = background.Colour1;
    return background;
  }
  background.Colour1 = background.Colour2 = SystemColour(source->ReadInteger(key("bcolor"), 0));
  return background;
}

// The slide has no parent and starts with no node; BuildContent creates the node. Its size is the
// presentation size, and its origin is the centre, e.g. (960, 540, 0) for 1920 by 1080.
TVivSlide::TVivSlide(TRef<TVivSlideHost> host, int32_t number)
    : TVivObject(nullptr, nullptr), fHost(std::move(host)), fNumber(number) {
  VIV_ASSERT(fHost, "TVivSlide needs a slide host");
  fSize = {static_cast<float>(fHost->PresentationWidth()),
           static_cast<float>(fHost->PresentationHeight())};
  fOrigin = {fSize.Width / 2, fSize.Height / 2, 0};
  fFitMode = TFitMode::PlaceInto;
  fVisible = true;
}

void TVivSlide::Cleanup() {
  // Objects go before the nodes they point at.
  TemplateObjects.clear();
  BackgroundSlideObjects.clear();
  TVivObject::Cleanup();
  fRoot.Reset();
}

void TVivSlide::Load(const TVivSource& source, bool keepCopies) {
  TIniSection* section = source.SlideSection(fNumber);
  TIniSection* main = source.MainSection();
  TIniSection* times = source.TimesSection();
  // Each non-null section pointer is replaced by a copy, and fCopies keeps the copies alive for as
  // long as the slide lives.
  if (keepCopies) {
    // The slide works on copies so that later edits of the project leave it alone.
    for (TIniSection** block : {&section, &main, &times}) {
      if (!*block) continue;
      auto copy = DynamicRefCast<TIniSection>((*block)->Copy());
      fCopies.push_back(copy);
      *block = copy.Get();
    }
  }
  fSectionName = SlideSectionName(fNumber);
  // Video clips read both while the objects are built.
  fTimes = TRef<TIniSection>(times);
  fTracks = TRef<TIniSection>(source.Project().FindSection("Tracks"));

  // Times of the slide and of the next one, from the timeline keys.
  int32_t count = times ? times->ReadInteger("opt_slidescount", 0) : 0;
  // Slides outside 1..count start at 0. The last slide's next start equals its own start, so its
  // length is 0 apart from the out effect.
  fStartTime = (fNumber >= 1 && fNumber <= count) ? SynchPosition(fNumber) : 0;
  fNextStartTime =
      (int64_t{fNumber} + 1 > count) ? fStartTime : SynchPosition(int64_t{fNumber} + 1);
  const TSlideTimeline& timeline = source.Timeline();
  TSlideInfo info = timeline.SlideInfo(fNumber);
  fInEffect = info.InEffectTime;
  fOutEffect = info.OutEffectTime;
  // Length runs from this slide's start to the next slide's start, plus the out effect. For
  // example, start 2000, next 7000 and out 500 give 5500. A saturating add and clamps keep huge
  // times within int32 instead of letting them wrap.
  TNodeTiming actual{ClampToInt<int32_t>(SaturatingAdd(RoundTime(fNextStartTime - fStartTime),
                                                       RoundTime(fOutEffect))),
                     ClampToInt<int32_t>(RoundTime(fInEffect)),
                     ClampToInt<int32_t>(RoundTime(fOutEffect))};
  BuildContent(section, main, actual, timeline.KeyframeScaling(fNumber));
}

void TVivSlide::LoadDialog(const TVivSource& source, TIniSection& section) {
  fSectionName = section.Name();
  fStartTime = fNextStartTime = fInEffect = fOutEffect = 0;
  BuildContent(&section, source.MainSection(), TNodeTiming{}, TKeyframeScaling{});
}

void TVivSlide::LoadLeadIn(const TVivSource& source, double start, double outEffect) {
  fSectionName = "LeadIn";
  fStartTime = start;
  fNextStartTime = 0;
  fInEffect = 0;
  fOutEffect = outEffect;
  // No objects: only the background of the first slide.
  BuildContent(nullptr, source.MainSection(), TNodeTiming{}, TKeyframeScaling{});
  // The first slide's background replaces the main-section background that BuildContent just read,
  // so this step must come after that call.
  fBackground = ReadSlideBackground(source.SlideSection(0), source.MainSection());
  ManageBackgroundColours();
}

void TVivSlide::LoadEffect(const TVivSource& source, TRef<TIniSection> section, double length) {
  VIV_ASSERT(section, "An effect slide needs its section");
  // Kept in fCopies so the section outlives the build that reads it.
  fCopies.push_back(section);
  fSectionName = section->Name();
  fStartTime = fInEffect = fOutEffect = 0;
  // Non-finite or non-positive lengths become 0, and others are rounded, e.g. 1234.6 becomes 1235.
  int32_t whole = std::isfinite(length) && length > 0 ? ClampToInt32(std::round(length)) : 0;
  fNextStartTime = whole;
  BuildContent(section.Get(), source.MainSection(), TNodeTiming{whole, 0, 0}, TKeyframeScaling{});
}

void TVivSlide::ManageBackgroundColours() {
  // The second colour is converted on its own only where it is used.
  fBackground.ManagedColour1 = fHost->ManagedColour(fBackground.Colour1);
  // The second conversion runs only for a gradient or picture whose colours differ; otherwise the
  // first result is reused.
  bool second = fBackground.Colour2 != fBackground.Colour1 &&
                fBackground.Style != TSlideBackground::TStyle::Solid;
  fBackground.ManagedColour2 =
      second ? fHost->ManagedColour(fBackground.Colour2) : fBackground.ManagedColour1;
}

void TVivSlide::BuildContent(TIniSection* section, TIniSection* main, const TNodeTiming& actual,
                             const TKeyframeScaling& scaling) {
  fBackground = ReadSlideBackground(section, main);
  ManageBackgroundColours();

  TVec3 camera = fHost->Camera();
  // Scales the camera distance by the slide height, e.g. a camera Z of -540 and a height of 1080
  // give 540 × 1.732 / 1080 ≈ 0.866. A camera at or in front of the plane gives the bare
  // cotangent.
  fPerspective = -camera.Z > 0 ? static_cast<float>(-camera.Z * kCotangent30 / fSize.Height)
                               : static_cast<float>(kCotangent30);

  TIniObject* rootBlock = section ? FindRootBlock(*section) : nullptr;
  if (!rootBlock) {
    fEmptyRoot = MakeRef<TIniObject>("Container", std::string(kRootClass));
    rootBlock = fEmptyRoot.Get();
  }
  // The root node is made once and reused on later builds. fProps points at it, so Value() reads
  // the root's animated values.
  if (!fRoot) {
    fRoot = MakeRef<TVivObjectProps>();
    fRoot->Owner = this;
    fProps = fRoot.Get();
  }
  // With a keyframe ratio, keys are built at the authored timing and then stretched to the actual
  // timing. Otherwise they are built at the actual timing directly.
  if (scaling.Ratio != 0) {
    TNodeTiming authored{static_cast<int32_t>(scaling.Length),
                         static_cast<int32_t>(scaling.InEffect),
                         static_cast<int32_t>(scaling.OutEffect)};
    fRoot->Build(*rootBlock, authored);
    fRoot->Rescale(scaling.Ratio, actual);
  } else {
    fRoot->Build(*rootBlock, actual);
  }
  fRoot->Name = fSectionName;
  // Keys are read before the children are made. fLastAnimated is then reset so that the next
  // AnimateSlide call always evaluates the tree.
  ReadKeys(*rootBlock);
  CreateChildren();
  fLastAnimated = -1e300;
}

double TVivSlide::GetSlideTime(int origin) const {
  switch (origin) {
    case 0: return fStartTime;
    case 1: return fStartTime + fInEffect;
    case 2: return fNextStartTime;
    // Any origin other than 0 to 2 is treated as 3, the end of the out effect.
    default: return fNextStartTime + fOutEffect;
  }
}

void TVivSlide::UpdateGeometry(bool recursive) {
  // The base pass runs without recursion. The slide's origin then overwrites the computed one
  // before the children update, because the children place themselves in this frame.
  TVivObject::UpdateGeometry(false);
  // The slide sits where the composition put it; its axes are its own turn and scale.
  fFrame.Origin = fOrigin;
  fFrame.UpdateDeterminant();
  if (recursive)
    for (auto& child : fChildren) child->UpdateGeometry(true);
}

void TVivSlide::AnimateSlide(double time) {
  // Evaluation is skipped only when the time repeats, nothing is marked changed, and
  // ContinuousUpdate is off.
  if (time == fLastAnimated && !IsChanged() && !ContinuousUpdate) return;
  fLastAnimated = time;
  Animate(true, time);
}

void TVivSlide::Draw(TObjectDrawer& drawer) { drawer.DrawSlide(*this); }

void TVivSlide::PrepareFrame(TObjectDrawer& drawer, double time) {
  for (auto& item : BackgroundSlideObjects)
    if (item) item->PrepareFrame(drawer, time);
  for (auto& item : TemplateObjects)
    if (item) item->PrepareFrame(drawer, time);
  TVivObject::PrepareFrame(drawer, time);
}

double TVivSlide::SynchPosition(int64_t k) const {
  if (k == 0 || !fTimes) return 0;
  return static_cast<double>(fTimes->ReadInteger("opt_synchpos" + std::to_string(k), 0));
}

void TVivSlide::ForEachObject(const std::function<void(TVivObject&)>& visit) {
  std::vector<TVivObject*> stack{this};
  while (!stack.empty()) {
    TVivObject* object = stack.back();
    stack.pop_back();
    visit(*object);
    // Children are pushed in reverse, so they pop in index order. This gives a pre-order walk with
    // parents before children.
    for (size_t i = object->ChildCount(); i-- > 0;) stack.push_back(&object->Child(i));
  }
}

void TVivSlide::EstimateDrawnSizes() {
  // Every distinct keyframe time of the tree, in the order found depth first.
  std::vector<double> times;
  std::set<double> seen;
  std::vector<TVivObjectProps*> nodes{fRoot.Get()};
  while (!nodes.empty()) {
    TVivObjectProps* node = nodes.back();
    nodes.pop_back();
    for (const auto& key : node->KeyFrames)
      if (seen.insert(key->Time).second) times.push_back(key->Time);
    for (size_t i = node->Children.size(); i-- > 0;) nodes.push_back(node->Children[i].Get());
  }
  // Back to where the slide was last evaluated, however it was animated.
  double current = fRoot && fRoot->Time >= 0 ? fStartTime + fRoot->Time : fStartTime;
  const TVec3& camera = fHost->Camera();
  ResetDrawnSize();
  for (double t : times) {
    // The host's optional interrupt check can stop the replay early. The sizes found so far are
    // still finished.
    if (fHost->Interrupted && fHost->Interrupted()) break;
    Animate(true, fStartTime + t);
    AccumulateDrawnSize(camera);
  }
  if (times.empty()) {
    Animate(true, current);
    AccumulateDrawnSize(camera);
  }
  FinishDrawnSize(camera);
  // The slide's own value is its size at its scale.
  fMaxDrawnSize = {fSize.Width * Value(kScaleX) * 0.01f, fSize.Height * Value(kScaleY) * 0.01f};
  // The slide is restored to its earlier time, and fLastAnimated is set so that an AnimateSlide at
  // that time is skipped.
  Animate(true, current);
  fLastAnimated = current;
  // Texts are drawn at the largest size they will be shown at.
  ForEachObject([](TVivObject& object) {
    if (auto* text = dynamic_cast<TVivText*>(&object)) text->RebuildPicture();
  });
}

TPictureMetadata TVivSlide::MainPictureMetadata(const std::string& fileName) {
  // The lock is held across the file read, so concurrent callers for the same file read it once.
  // The cache holds one file, and a result that failed to load is cached as well.
  std::lock_guard guard(fMetadataLock);
  if (fMetadata && fMetadata->first == fileName) return fMetadata->second;
  TPictureMetadata metadata;
  TPictureServices services = PictureServices();
  if (services.ReadMetadata && fHost)
    if (auto stream = fHost->Accessor().OpenStream(fileName))
      services.ReadMetadata(*stream, metadata);
  fMetadata.emplace(fileName, metadata);
  return metadata;
}

TMouseResult TVivSlide::MouseEvent(TPointF point, int buttonState, int button, TMouseEvent event) {
  TMouseResult result;
  constexpr int kLeftButton = 1;
  // Every button and text not named here goes back to state 0; states are
  // only set where they change, since a change makes a button's picture anew.
  TVivObject* stateOwner = nullptr;
  int state = 0;
  // Hit testing runs only with no button down or with the left button held, and it skips objects
  // that are transparent for clicks.
  if (buttonState == 0 || buttonState == kLeftButtonHeld) {
    TVivObject* found =
        FindAt(point, [](const TVivObject& o, void*) { return !o.TranspForClick(); });
    if (found) {
      const TVivActionInfo& action = found->ParsedAction();
      bool clickable = (dynamic_cast<TVivText*>(found) || dynamic_cast<TVivButton*>(found)) &&
                       action.ActionKind != TActionKind::None;
      if (clickable) stateOwner = found;
      // On a clickable text or button, a move gives hover state 1, or state 2 while the left
      // button is held. A left press marks whatever was found as pressed.
      if (event == TMouseEvent::Move && clickable) {
        state = buttonState == kLeftButtonHeld ? 2 : 1;
      } else if (event == TMouseEvent::Press && button == kLeftButton) {
        state = 2;
        found->SetPressed(true);
      } else if (event == TMouseEvent::Release && button == kLeftButton) {
        state = 1;
        // An action is returned only when the same object saw the press, because a left release
        // clears every pressed flag below.
        if (found->Pressed()) result.Action = action;
      } else {
        // Any other event leaves every object at state 0.
        stateOwner = nullptr;
      }
    }
    result.Object = found;
  }
  ForEachObject([&](TVivObject& object) {
    // A button's caption follows its button.
    bool owned = &object == stateOwner ||
                 (stateOwner && object.Parent() == stateOwner &&
                  dynamic_cast<TVivButton*>(stateOwner) && &stateOwner->Child(0) == &object);
    if (auto* text = dynamic_cast<TVivText*>(&object)) text->SetState(owned ? state : 0);
    if (auto* pushButton = dynamic_cast<TVivButton*>(&object))
      pushButton->SetState(owned ? state : 0);
  });
  if (event == TMouseEvent::Release && button == kLeftButton) {
    // A press counts only for a release on the same object: every press ends here.
    ForEachObject([](TVivObject& object) { object.SetPressed(false); });
  }
  return result;
}

void InstallPictureLookupLink(TPictureLookupLink link) {
  std::lock_guard guard(gLookupLock);
  LookupLinks().insert(LookupLinks().begin(), link);
}

std::optional<TMainPicture> FindMainPicture(TVivObject& subtree) {
  // Links are copied under the lock and called without it, so a link may itself install links. The
  // first answer, in pre-order and link order, wins.
  std::vector<TPictureLookupLink> links;
  {
    std::lock_guard guard(gLookupLock);
    links = LookupLinks();
  }
  // Drawing order, searching into children.
  std::vector<TVivObject*> stack{&subtree};
  while (!stack.empty()) {
    TVivObject* object = stack.back();
    stack.pop_back();
    for (TPictureLookupLink link : links)
      if (auto found = link(*object)) return found;
    for (size_t i = object->ChildCount(); i-- > 0;) stack.push_back(&object->Child(i));
  }
  return std::nullopt;
}

}  // namespace viv
