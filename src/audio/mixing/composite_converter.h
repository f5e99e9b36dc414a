// The converter of composite descriptions: opens the items' sound files ahead
// of time, applies each item's envelopes frame by frame, mixes the items in
// fixed blocks, applies the main envelopes and clips to 16 bits.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "audio/decoders/media_info.h"
#include "audio/decoders/wav_converter.h"
#include "audio/music/composite_params.h"

namespace viv {

// How the sound files a description names are opened and given back.
struct TSoundLoader {
  std::function<TRef<TStream>(std::string_view name)> Open;
  std::function<void(TStream& stream)> Close;  // optional
};

// The part of a sound name before its last "?" (which picks a stream).
std::string_view SoundFileName(std::string_view name);

// The media info of a composite description: kind Composite, its length and
// the mixing format; false when the text is not a valid description.
bool CompositeMediaInfo(std::string_view text, TMediaInfo& info);

// An item on its way through the converter's lists.
struct TCompositeItem2 : TCompositeItem {
  TCompositeItem2(TCompositeItem item, const TSoundLoader* loader)
      : TCompositeItem(std::move(item)), Loader(loader) {}
  ~TCompositeItem2();
  TCompositeItem2(const TCompositeItem2&) = delete;
  TCompositeItem2& operator=(const TCompositeItem2&) = delete;

  const TSoundLoader* Loader;
  TRef<TWavConverter> Converter;
  TRef<TStream> Stream;
  TMediaInfo Info;
  bool IsOpen = false;
  bool OpenFailed = false;
  int64_t BlockOffset = -1;  // where it starts inside the current block; -1: none

  // Opens the file and makes its converter, delivering the mixing format.
  bool OpenItem();
  void CloseItem();
  int64_t StartPosition() const;
};

struct TCompositeParams2 {
  int32_t Duration = 0;
  std::vector<std::unique_ptr<TCompositeItem2>> Items;
  std::optional<TVolumeParamsList> MainVolume;
};

class TCompositeConverter : public TWavConverter {
 public:
  static constexpr size_t kBlockBytes = 10000;
  static constexpr size_t kBlockSamples = kBlockBytes / 2;
  static constexpr int64_t kPreopenMs = 5000;
  static constexpr int64_t kUnknownLengthSlackMs = 10000;
  // Items open at once (pre-opened and sounding): each holds a file and its
  // decoder, so a description of thousands of short items keeps only these.
  static constexpr size_t kMaxOpenItems = 64;

  TCompositeConverter(std::string description, TSoundLoader loader);

  // Parses the description and prepares every envelope; the stream is unused.
  bool Open(const TMediaInfo& info) override;
  void ConverterSeek(double ms) override;
  bool Read(size_t bytes) override;
  // Not used: the items' converters do the decoding.
  bool FillInput() override { return false; }
  bool Decode(TLocalBuffer&) override { return false; }

  // The byte position of the next block.
  int64_t Position() const { return fPosition; }
  bool AtEnd() const { return fPosition >= fEnd; }
  const TCompositeParams2& Params() const { return fParams; }
  size_t WaitingCount() const { return fWaiting.size(); }
  size_t PreopenedCount() const { return fPreopened.size(); }
  size_t ActiveCount() const { return fActive.size(); }
  size_t DoneCount() const { return fDone.size(); }
  size_t OpenCount() const { return fPreopened.size() + fActive.size(); }

 private:
  using TItemList = std::vector<TCompositeItem2*>;
  void SortWaiting();
  void MixItem(TCompositeItem2& item, bool& finished);
  void ApplyMainVolume(size_t frames);
  void OpenDueItems();
  // Closes the items that are neither pre-opened nor sounding.
  void CloseIdleItems();
  void Finish(TCompositeItem2& item);
  // Mixes one block; false at the end of the description.
  bool ReadBlock();

  std::string fDescription;
  TSoundLoader fLoader;
  TCompositeParams2 fParams;
  TItemList fWaiting, fPreopened, fActive, fDone;
  int64_t fPosition = 0;
  int64_t fEnd = 0;
  std::array<int32_t, kBlockSamples> fAccumulator{};
};

// The converter for a composite description, opened; none when the text is
// not a valid description.
TRef<TWavConverter> CreateCompositeConverter(std::string description, TSoundLoader loader);

}  // namespace viv
