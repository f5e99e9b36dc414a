/*
 * Turns a show project's [Main] and [Times] options into key and mouse behaviour. The constructor
 * reads the options once and builds a chain of bindings for each virtual key. FindKey walks a
 * key's chain newest first, so a later Bind for the same key and shift state wins. Screen-saver
 * mode answers every key lookup with one Exit binding; that mode and exit-on-move also add a move
 * detector, which MouseAction consults before the button rules. TWheelAccumulator keeps its own
 * remainder between wheel events.
 */
#include "viewer/input/input_mapping.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/composition/third_slide.h"

namespace viv {
namespace {

// Text stays empty. Navigation reads Number as 1-based and clamps it at index 0, so GotoSlide 0
// reaches the first slide.
TVivActionInfo Action(TActionKind kind, int32_t number = 0) { return {kind, number, {}}; }

// The screen saver ends on any key, whatever the shift state.
constexpr TShiftState kAnyShiftMask = 0;

// These are the default Pause and NextSlide keys, except Down.
constexpr TVirtualKey kBarrierKeys[] = {vk::Pause,         vk::Space,          vk::Next,
                                        vk::Right,         vk::BrowserForward, vk::MediaNextTrack,
                                        vk::MediaPlayPause};

}  // namespace

TVivActionInfo MouseActionName(std::string_view text) {
  if (text == "Exit") return Action(TActionKind::Exit);
  if (text == "Next slide") return Action(TActionKind::NextSlide);
  if (text == "Prev. slide") return Action(TActionKind::PrevSlide);
  if (text == "Help") return Action(TActionKind::Help);
  if (text == "Pause") return Action(TActionKind::Pause);
  if (text == "Go to first") return Action(TActionKind::GotoSlide, 0);
  return {};
}

// This is a linear search over the seven keys above.
bool KeyClearsBarrierHold(TVirtualKey key) {
  return std::find(std::begin(kBarrierKeys), std::end(kBarrierKeys), key) != std::end(kBarrierKeys);
}

TInputMappingClass::TInputMappingClass(const TVivSource& source)
    : TInputMappingClass(source.Project()) {}

// FindSection may give null for a missing section; ReadOptions tests each one.
TInputMappingClass::TInputMappingClass(const TIniFile& project) {
  ReadOptions(project.FindSection("Main"), project.FindSection("Times"));
}

TInputMappingClass::~TInputMappingClass() = default;

// Without [Main], every option keeps its member default.
void TInputMappingClass::ReadOptions(const TIniSection* main, const TIniSection* times) {
  if (main) {
    fLeftAction = MouseActionName(main->ReadText("opt_leftmouse"));
    fRightAction = MouseActionName(main->ReadText("opt_rightmouse"));
    fDoubleClickAction = MouseActionName(main->ReadText("opt_dblclick"));
    fScreenSaver = main->ReadBool("opt_ssaver", false);
    fControlPermitted = main->ReadBool("opt_synchpermitcontrol", true);
    fLockF1 = main->ReadBool("opt_lockf1", false);
    // The stored option locks the wheel, so it is inverted here.
    fWheelNavigation = !main->ReadBool("opt_lockwheel", false);
  }
  // exitOnMove is kept only long enough to decide whether a move detector is created.
  bool exitOnMove = main && main->ReadBool("opt_exitonmove", false);
  if (fScreenSaver) {
    // FindKey returns this binding directly without calling Matches, so its mask, value and event
    // kind are not consulted there.
    fScreenSaverBinding =
        MakeRef<TKeyMap>(nullptr, kAnyShiftMask, 0, kKeyDown, Action(TActionKind::Exit));
  }
  if (fScreenSaver || exitOnMove) fMoveDetector = std::make_unique<TMouseMoveDetector>();
  // Without [Times] or the option, the count is 0, and End then lands on the first slide, just
  // like Home.
  BindDefaultKeys(times ? times->ReadInteger("opt_slidescount", 0) : 0);
}

void TInputMappingClass::BindDefaultKeys(int32_t lastSlide) {
  // With value 0 under kDefaultMask, a binding matches only when Shift, Alt and Ctrl are all up;
  // the Windows bit lies outside the mask.
  auto bind = [this](TVirtualKey key, TVivActionInfo action, TShiftState value = 0) {
    Bind(key, kDefaultMask, value, kKeyDown, std::move(action));
  };
  bind(vk::Escape, Action(TActionKind::Exit));
  if (fControlPermitted) {
    for (TVirtualKey key : {vk::Space, vk::Pause, vk::MediaPlayPause})
      bind(key, Action(TActionKind::Pause));
    // Value kShiftCtrl under kDefaultMask requires Ctrl held with neither Shift nor Alt.
    bind(vk::LetterP, Action(TActionKind::Pause), kShiftCtrl);
    bind(vk::MediaStop, Action(TActionKind::Stop));
    for (TVirtualKey key : {vk::Left, vk::Prior, vk::BrowserBack, vk::MediaPrevTrack, vk::Up})
      bind(key, Action(TActionKind::PrevSlide));
    for (TVirtualKey key : {vk::Right, vk::Next, vk::BrowserForward, vk::MediaNextTrack, vk::Down})
      bind(key, Action(TActionKind::NextSlide));
    bind(vk::Home, Action(TActionKind::GotoSlide, 0));
    // A count of n is read as 1-based and reaches index n - 1, the last slide.
    bind(vk::End, Action(TActionKind::GotoSlide, lastSlide));
  }
  // F1 is bound even when control is not permitted.
  if (!fLockF1) bind(vk::F1, Action(TActionKind::Help));
}

void TInputMappingClass::Bind(TVirtualKey key, TShiftState mask, TShiftState value,
                              uint8_t eventKind, TVivActionInfo action) {
  // fChains has exactly kVirtualKeyLimit entries, so this check keeps the index in range.
  if (key >= kVirtualKeyLimit) return;
  TRef<TKeyMap>& chain = fChains[key];
  // The new node holds the old head as Next and becomes the head, so it is found first; nothing
  // here removes bindings.
  chain = MakeRef<TKeyMap>(chain, mask, value, eventKind, std::move(action));
}

const TKeyMap* TInputMappingClass::FindKey(TShiftState shift, uint32_t key,
                                           uint8_t eventKind) const {
  if (fScreenSaver) return fScreenSaverBinding.Get();
  // key arrives as uint32_t, and it is range-checked before indexing.
  if (key >= kVirtualKeyLimit) return nullptr;
  for (const TKeyMap* map = fChains[key].Get(); map; map = map->Next.Get())
    if (map->Matches(shift, eventKind)) return map;
  return nullptr;
}

TVivActionInfo TInputMappingClass::MouseAction(TShiftState shift, int32_t x, int32_t y,
                                               int32_t eventType, int32_t button) {
  // A press carries its own button bit in shift, so in screen-saver mode any press or held
  // modifier exits.
  if (fScreenSaver && shift != 0) return Action(TActionKind::Exit);
  // The detector keeps no idle time here; only whether a move counts matters.
  if (fMoveDetector && fMoveDetector->Move(x, y, 0)) return Action(TActionKind::Exit);
  // Left and right actions fire on release, and the double-click action fires on the press marked
  // as a double click.
  if (eventType == kMouseRelease && button == kMouseLeft) return fLeftAction;
  if (eventType == kMouseRelease && button == kMouseRight) return fRightAction;
  if (eventType == kMouseDoubleClick && button == kMouseLeft) return fDoubleClickAction;
  return {};
}

int32_t TWheelAccumulator::AddUnits(int32_t units) {
  // The sum is taken in 64 bits so that a remainder plus a large input cannot overflow.
  int64_t total = int64_t{fRemainder} + units;
  int64_t notches = total / kUnitsPerNotch;  // towards zero: the rest keeps its sign
  // For example, remainder 0 plus -200 gives -1 notch and a remainder of -80; adding +80 next
  // gives 0 notches and a remainder of 0.
  fRemainder = static_cast<int32_t>(total - notches * kUnitsPerNotch);
  return static_cast<int32_t>(notches);
}

int32_t TWheelAccumulator::AddNotches(float notches) {
  // NaN and infinities add nothing and leave the remainder as it was.
  if (!std::isfinite(notches)) return 0;
  constexpr double kLimit = std::numeric_limits<int32_t>::max() / 2;
  // The clamp keeps the cast to int32_t defined. For example, 0.25 notch becomes 30 units, while
  // less than 1/240 notch rounds to 0 and is lost.
  double units = std::clamp(std::round(double{notches} * kUnitsPerNotch), -kLimit, kLimit);
  return AddUnits(static_cast<int32_t>(units));
}

}  // namespace viv
