// The messages between the viewer, the engine and the slide loader, and the
// reports the engine posts to the user-interface thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/ref_object.h"
#include "container/file_accessor.h"
#include "image/bitmap.h"
#include "project/ini_tree.h"
#include "render/device/device.h"
#include "show/action_info.h"

namespace viv {

namespace EngineEventCode {
inline constexpr int32_t FirstFrame = 1;  // engine to UI
inline constexpr int32_t Position = 2;    // engine to UI: cookie, position, total, finished
inline constexpr int32_t Mouse = 11;      // UI to engine: TMouseData
inline constexpr int32_t Action = 12;     // engine to UI: kind, number, optional text
inline constexpr int32_t Capture = 13;    // UI to engine
inline constexpr int32_t Picture = 14;    // engine to UI: the captured picture
inline constexpr int32_t CloseDialog = 15;
inline constexpr int32_t ShowHelp = 16;
inline constexpr int32_t WindowMode = 17;    // engine to UI: width, height, window mode
inline constexpr int32_t WindowDialog = 18;  // UI to engine: TWindowDialogData
inline constexpr int32_t Hover = 19;         // engine to UI: what is under the pointer changed
inline constexpr int32_t SlideList = 101;    // loader to engine: TSlideData
inline constexpr int32_t Open = 102;         // UI to engine: TOpenParams
inline constexpr int32_t PauseMode = 103;    // UI to engine: TModeData
}  // namespace EngineEventCode

// A report of the engine on its way to the user-interface thread.
class TVivEventData : public TRefObject {
 public:
  int32_t Code = 0;
  std::vector<int32_t> Values;
  std::optional<std::string> Text;
  TRef<TRefObject> Object;  // the picture of a capture
};

class TOpenParams : public TRefObject {
 public:
  int32_t Cookie = 0;
  TRef<TFileAccessor> Accessor;
  TRef<TIniFile> Project;  // none: a set-position request
  int32_t Position = 0;
  bool Paused = true;
};

class TModeData : public TRefObject {
 public:
  explicit TModeData(bool paused) : Paused(paused) {}
  bool Paused;
};

// The picture of a dialog the window shows over the show and its place in
// window pixels; no picture when the dialog has gone.
class TWindowDialogData : public TRefObject {
 public:
  TWindowDialogData(TRef<TBitmap> picture, const TPixelRect& place)
      : Picture(std::move(picture)), Place(place) {}
  TRef<TBitmap> Picture;
  TPixelRect Place;
};

enum class TMouseEventType : uint8_t { Move = 0, Press = 1, Release = 2, Other = 3 };

struct TMouseInput {
  uint8_t Shift = 0;
  int32_t X = 0, Y = 0;
  int32_t Button = 0;
  TMouseEventType Event = TMouseEventType::Move;
  std::optional<TVivActionInfo> Action;  // the viewer's own mapping of the event
};

class TMouseData : public TRefObject, public TMouseInput {
 public:
  TMouseData() = default;
  explicit TMouseData(const TMouseInput& input) : TMouseInput(input) {}
};

// Carries reports to the user-interface thread and hands them, there, to the
// viewer's callbacks. Posting is safe from any thread; Dispatch runs on the
// user-interface thread in posting order.
class TCustomVivEngine {
 public:
  // Delivers a report to the user-interface thread (an SDL user event in the
  // player; a queue in tests). Set before the engine thread starts.
  std::function<void(TRef<TVivEventData>)> PostToViewer;

  std::function<void()> OnFirstFrame;
  std::function<void(int32_t position, int32_t total, bool finished)> OnPosition;
  std::function<void(const TVivEventData&)> OnEvent;

  // Each new open or set-position request takes the next cookie.
  int32_t RequestCookie() { return ++fRequestCounter; }
  int32_t CurrentRequest() const { return fRequestCounter.load(); }

  // On the user-interface thread: position reports of older requests are dropped.
  void Dispatch(const TVivEventData& data) const;

 protected:
  void Report(int32_t code, std::vector<int32_t> values = {},
              std::optional<std::string> text = std::nullopt, TRef<TRefObject> object = nullptr);

 private:
  std::atomic<int32_t> fRequestCounter{0};
};

}  // namespace viv
