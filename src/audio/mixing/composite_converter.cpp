/*
 * Turns a composite description into one 16-bit stereo stream by mixing many sound files, each
 * placed on a time line with its own volume envelopes. Every item moves through four lists:
 * waiting (sorted by start), pre-opened (file and decoder ready), active (being mixed) and done.
 * ConverterSeek rebuilds these lists for any time, and ReadBlock mixes one block of kBlockBytes
 * into a 32-bit accumulator, applies the main envelopes, clips to 16 bits and then opens the items
 * due within kPreopenMs. Read repeats ReadBlock until enough bytes are buffered and pads with
 * zeros at the end. Open must run before Read; CreateCompositeConverter does this.
 */
#include "audio/mixing/composite_converter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "audio/decoders/converter_factory.h"
#include "audio/decoders/media_info_extractor.h"
#include "audio/mixing/mixing_format.h"
#include "audio/streams/mp3_shift_stream.h"
#include "audio/streams/stream_callbacks.h"
#include "base/exceptions.h"

namespace viv {

namespace {

// Gains in [kUnityLow, kUnityHigh) are mixed unscaled, so a gain of 0.995 adds samples as they
// are.
constexpr double kUnityLow = 0.99;
constexpr double kUnityHigh = 1.01;
// An item frame whose gain is at or below this is skipped, while main-mix samples are zeroed below
// kMainSilence.
constexpr double kItemSilence = 1e-5;
constexpr double kMainSilence = 0.001;
// A product of gains past this has drifted (or is absurd): it is computed afresh.
constexpr double kGainRunaway = 10;

// Adds in 64 bits and then saturates: 2147483000 + 1000 gives INT32_MAX instead of wrapping.
int32_t SaturateAdd(int32_t a, int64_t b) {
  return static_cast<int32_t>(std::clamp<int64_t>(a + b, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Rounds half to even like nearbyint in the default mode, without a library
// call: adding 1.5 * 2^52 leaves no fraction bits. Beyond +-1e15 everything clips anyway.
int64_t Scaled(double gain, int32_t value) {
  constexpr double kRoundingShift = 6755399441055744.0;
  const double x = std::clamp(gain * value, -1.0e15, 1.0e15);
  // Ties go to even: 0.5 * 3 = 1.5 gives 2, and 0.5 * 5 = 2.5 also gives 2.
  return static_cast<int64_t>((x + kRoundingShift) - kRoundingShift);
}

// Saturates the mixed sum, so 40000 becomes 32767 and -40000 becomes -32768.
int16_t Clip16(int32_t value) {
  return static_cast<int16_t>(std::clamp<int32_t>(value, -32768, 32767));
}

}  // namespace

// Cuts at the last '?', so "x?y?z" gives "x?y".
std::string_view SoundFileName(std::string_view name) {
  const size_t mark = name.rfind('?');
  return mark == std::string_view::npos ? name : name.substr(0, mark);
}

// The description is parsed only for its Duration; on failure info is left untouched, and on
// success it is reset first so no field of an earlier value survives.
bool CompositeMediaInfo(std::string_view text, TMediaInfo& info) {
  TCompositeParams params;
  if (!params.LoadDescription(text)) return false;
  info = TMediaInfo{};
  info.Kind = TMediaKind::Composite;
  info.Length = static_cast<uint32_t>(params.Duration);
  info.PcmFormat = MixingFormat();
  return true;
}

// --- items

TCompositeItem2::~TCompositeItem2() { CloseItem(); }

// Converts TimeLine from ms to bytes from the description start; 1000 ms gives 176400.
int64_t TCompositeItem2::StartPosition() const { return MixBytes(TimeLine); }

// The converter is released before the stream it reads from is given to the loader's Close.
// Calling this twice is harmless because Stream is null the second time, and clearing IsOpen makes
// the next OpenItem open the file afresh.
void TCompositeItem2::CloseItem() {
  Converter.Reset();
  if (Stream && Loader->Close) Loader->Close(*Stream);
  Stream.Reset();
  IsOpen = false;
}

// Returns true at once when already open. Every failure after the stream exists closes the item
// again and returns false instead of throwing, so the caller can leave the item waiting and retry
// it.
bool TCompositeItem2::OpenItem() {
  if (IsOpen) return true;
  try {
    if (!Loader->Open) return false;
    Stream = Loader->Open(SoundFileName(FileName));
    if (!Stream) return false;
    {
      // The position reset and the format detection run under StreamLock().
      std::lock_guard lock(StreamLock());
      Stream->SetPosition(0);
      Info = TMediaInfoExtractor::Extract(*Stream, FileName);
    }
    // Files of unknown kind and nested composite descriptions cannot be items.
    if (Info.Kind == TMediaKind::Unknown || Info.Kind == TMediaKind::Composite) {
      CloseItem();
      return false;
    }
    TRef<TStream> source = Stream;
    if (Info.Kind == TMediaKind::Mpeg && Info.InRiff != 0 && Info.DataOffset != 0) {
      // The MPEG frames inside a RIFF file are decoded as a file of their own.
      source = MakeRef<TMp3ShiftStream>(Stream, Info.DataOffset);
      // Info now describes the shifted stream, whose frames start at offset 0.
      Info.DataOffset = 0;
    }
    Converter = OpenConverter(source, Info);
    if (!Converter) {
      CloseItem();
      return false;
    }
    // Every item's converter delivers the mixing format, so MixItem can read its output as 16-bit
    // stereo frames.
    Converter->SetOutputFormat(MixingFormat());
  } catch (const TCommonException&) {
    CloseItem();
    return false;
  }
  // IsOpen is set only after the stream, the format detection and the converter have all
  // succeeded.
  IsOpen = true;
  return true;
}

// --- converter

TCompositeConverter::TCompositeConverter(std::string description, TSoundLoader loader)
    : fDescription(std::move(description)), fLoader(std::move(loader)) {}

// Ignores its argument and parses the stored description again. Each item's envelopes are limited
// to the part of the item inside the description: an item at 9000 ms lasting 5000 ms in a 10000 ms
// description is prepared for 1000 ms, so it ends where the description ends.
bool TCompositeConverter::Open(const TMediaInfo&) {
  TCompositeParams params;
  if (!params.LoadDescription(fDescription)) return false;
  fParams.Duration = params.Duration;
  fParams.Items.clear();
  fWaiting.clear();
  for (TCompositeItem& item : params.Items) {
    auto& added =
        fParams.Items.emplace_back(std::make_unique<TCompositeItem2>(std::move(item), &fLoader));
    added->Volumes.Prepare(
        std::min<int64_t>(added->Duration, int64_t{fParams.Duration} - added->TimeLine));
    fWaiting.push_back(added.get());
  }
  fParams.MainVolume = std::move(params.MainVolume);
  if (fParams.MainVolume) fParams.MainVolume->Prepare(fParams.Duration);
  // The waiting list must be sorted by start because both scans stop at the first item not yet
  // due.
  SortWaiting();
  // The end as a byte position: 10000 ms gives 1764000.
  fEnd = MixBytes(fParams.Duration);

  TMediaInfo& info = Info();
  info = TMediaInfo{};
  info.Kind = TMediaKind::Composite;
  info.Length = static_cast<uint32_t>(fParams.Duration);
  info.PcmFormat = MixingFormat();
  Output() = TLocalBuffer(MixingFormat());
  Output().Grow(kBlockBytes);
  // Places every item for time 0, so items starting within kPreopenMs are already open before the
  // first Read.
  ConverterSeek(0);
  return true;
}

// Stable, so items with equal TimeLine keep the order of the description.
void TCompositeConverter::SortWaiting() {
  std::stable_sort(
      fWaiting.begin(), fWaiting.end(),
      [](const TCompositeItem2* a, const TCompositeItem2* b) { return a->TimeLine < b->TimeLine; });
}

// Gathers every item back into waiting and then walks them in start order. Items already over by t
// go to done, and items starting within kPreopenMs of t are opened, up to kMaxOpenItems.
void TCompositeConverter::ConverterSeek(double ms) {
  Output().Clear();
  for (TItemList* list : {&fPreopened, &fActive, &fDone}) {
    fWaiting.insert(fWaiting.end(), list->begin(), list->end());
    list->clear();
  }
  SortWaiting();
  // Rounded to whole ms before converting: 1234.6 ms becomes 1235, and MixBytes(1235) is
  // floor(217854000 / 4000) * 4 = 217852.
  const int64_t t = static_cast<int64_t>(std::nearbyint(std::clamp(ms, -9.0e15, 9.0e15)));
  fPosition = MixBytes(t);
  SetCurrentTime(static_cast<double>(t));

  size_t kept = 0;  // items that stay waiting move to the front
  size_t i = 0;
  for (; i < fWaiting.size(); ++i) {
    TCompositeItem2& item = *fWaiting[i];
    // Clears an offset left from before the seek; only ReadBlock sets one for the new position.
    item.BlockOffset = -1;
    // An item of no length never sounds: its envelopes end where it starts.
    if (item.Duration <= 0 || t >= int64_t{item.TimeLine} + item.Duration) {
      fDone.push_back(&item);
      continue;
    }
    // The list is sorted, so every item after the first one beyond the horizon (or past the open
    // limit) stays waiting too.
    if (item.TimeLine - kPreopenMs > t || OpenCount() >= kMaxOpenItems) break;
    const int64_t into = t - item.TimeLine;
    item.Volumes.SetPosition(MixBytes(into));
    if (!item.OpenItem()) {
      // An item that fails to open stays waiting and moves into the kept front part.
      fWaiting[kept++] = &item;
      continue;
    }
    // An item already sounding at t skips pre-opening, and its decoder seeks into the file by
    // BeginTime plus the time it has already played. An item still ahead starts at BeginTime.
    if (into > 0) {
      item.Converter->ConverterSeek(static_cast<double>(int64_t{item.BeginTime} + into));
      fActive.push_back(&item);
    } else {
      item.Converter->ConverterSeek(item.BeginTime);
      fPreopened.push_back(&item);
    }
  }
  // Nothing moves when no item was due, so a long wait costs nothing per block.
  fWaiting.erase(fWaiting.begin() + static_cast<ptrdiff_t>(kept),
                 fWaiting.begin() + static_cast<ptrdiff_t>(i));
  // Closes the items left waiting or done, including items that were open before the seek but are
  // no longer due.
  CloseIdleItems();
  if (fParams.MainVolume) fParams.MainVolume->SetPosition(fPosition);
}

void TCompositeConverter::CloseIdleItems() {
  // A move back opens them again when they are due.
  for (TItemList* list : {&fWaiting, &fDone}) {
    for (TCompositeItem2* item : *list) item->CloseItem();
  }
}

// Closing at once frees a place under kMaxOpenItems for OpenDueItems at the end of the block.
void TCompositeConverter::Finish(TCompositeItem2& item) {
  item.CloseItem();
  fDone.push_back(&item);
}

// An item that starts inside the block reads only the rest of it. For example, BlockOffset 4000
// gives a share of 6000 bytes, which is 1500 frames written from accumulator frame 1000.
void TCompositeConverter::MixItem(TCompositeItem2& item, bool& finished) {
  size_t startByte = 0;
  if (item.BlockOffset >= 0) {
    startByte = static_cast<size_t>(std::min<int64_t>(item.BlockOffset, kBlockBytes));
    item.BlockOffset = -1;
  }
  const size_t share = kBlockBytes - startByte;
  bool real = false;
  try {
    // A false result still mixes whatever the buffer holds, and the item ends after this block.
    real = item.Converter->Read(share);
  } catch (const TCommonException&) {
    // A decoder that fails mid-way ends its item; the others play on.
    finished = true;
    return;
  }
  TLocalBuffer& source = item.Converter->Output();
  const uint8_t* bytes = source.Data();
  const int64_t start = item.StartPosition();
  TVolumeParamsList& volumes = item.Volumes;

  const size_t frames = share / kMixFrameBytes;
  const size_t firstFrame = startByte / kMixFrameBytes;
  for (size_t f = 0; f < frames; ++f) {
    const int64_t framePosition =
        fPosition + static_cast<int64_t>((firstFrame + f) * kMixFrameBytes) - start;
    TGainState state;
    // The first frame finds its segment by search; each later frame costs one slope addition per
    // envelope.
    if (f == 0) {
      volumes.SetPosition(framePosition);
      state = volumes.State();
    } else {
      state = volumes.StepState(framePosition);
    }
    // All envelopes have ended, so the item's prepared length is reached and the rest of the block
    // stays unmixed.
    if (state.Ended) {
      finished = true;
      break;
    }
    if (state.Gain > kGainRunaway) {
      volumes.SetPosition(framePosition);
      state = volumes.State();
    }
    const double gain = state.Gain;
    if (!state.AllUnity && gain <= kItemSilence) continue;
    // A gain of 0.5 turns sample 1001 into 500.5, which rounds to 500.
    const bool scale = !state.AllUnity && (gain >= kUnityHigh || gain < kUnityLow);
    int16_t samples[2];
    // The samples are copied out, so the decoder buffer needs no int16 alignment.
    std::memcpy(samples, bytes + f * kMixFrameBytes, sizeof samples);
    // The accumulator interleaves left and right, two int32 entries per frame.
    int32_t* acc = &fAccumulator[(firstFrame + f) * 2];
    for (int c = 0; c < 2; ++c) {
      acc[c] = SaturateAdd(acc[c], scale ? Scaled(gain, samples[c]) : samples[c]);
    }
  }
  // Exactly the share is consumed, even when the item ended part of the way through it.
  source.Drop(share);
  if (!real) finished = true;
}

// Main envelopes are laid out from the description start, so positions come from fPosition alone.
// Below kMainSilence a frame is zeroed, and outside the unity band it is scaled and clamped back
// into int32.
void TCompositeConverter::ApplyMainVolume(size_t frames) {
  TVolumeParamsList& main = *fParams.MainVolume;
  for (size_t f = 0; f < frames; ++f) {
    const int64_t position = fPosition + static_cast<int64_t>(f * kMixFrameBytes);
    TGainState state;
    if (f == 0) {
      main.SetPosition(position);
      state = main.State();
    } else {
      state = main.StepState(position);
    }
    if (state.AllUnity) continue;
    const double d = state.Gain;
    int32_t* acc = &fAccumulator[f * 2];
    for (int c = 0; c < 2; ++c) {
      if (d < kMainSilence) {
        acc[c] = 0;
      } else if (d >= kUnityHigh || d < kUnityLow) {
        acc[c] = static_cast<int32_t>(std::clamp<int64_t>(Scaled(d, acc[c]),
                                                          std::numeric_limits<int32_t>::min(),
                                                          std::numeric_limits<int32_t>::max()));
      }
    }
  }
}

// The horizon lies 5000 ms of bytes (882000) ahead.
void TCompositeConverter::OpenDueItems() {
  // In start order: items that could not be opened before their start are
  // never heard, but do not hold back the items after them. Past the bound
  // of open items the rest wait for items to finish.
  const int64_t horizon = fPosition + MixBytes(kPreopenMs);
  size_t kept = 0;  // items that stay waiting move to the front
  size_t i = 0;
  for (; i < fWaiting.size(); ++i) {
    TCompositeItem2& item = *fWaiting[i];
    const int64_t start = item.StartPosition();
    if (start > horizon || OpenCount() >= kMaxOpenItems) break;
    // The start has already passed, so the item would begin mid-sound; it goes to done without
    // being heard.
    if (start < fPosition) {
      fDone.push_back(&item);
      continue;
    }
    if (!item.OpenItem()) {
      fWaiting[kept++] = &item;
      continue;
    }
    // The decoder waits at the file's BeginTime until ReadBlock makes the item active.
    item.Converter->ConverterSeek(item.BeginTime);
    fPreopened.push_back(&item);
  }
  // Nothing moves when no item was due, so a long wait costs nothing per block.
  fWaiting.erase(fWaiting.begin() + static_cast<ptrdiff_t>(kept),
                 fWaiting.begin() + static_cast<ptrdiff_t>(i));
}

// A block is mixed in a fixed order: pre-opened items whose start falls inside it become active,
// active items are mixed, the main envelopes are applied, the samples are clipped, the position
// advances, and the items now due are opened.
bool TCompositeConverter::ReadBlock() {
  if (fPosition >= fEnd) return false;
  // Each block starts from silence.
  fAccumulator.fill(0);

  for (auto it = fPreopened.begin(); it != fPreopened.end();) {
    TCompositeItem2& item = **it;
    const int64_t start = item.StartPosition();
    if (start <= fPosition + static_cast<int64_t>(kBlockBytes)) {
      // For example, fPosition 1000000 and start 1004000 give BlockOffset 4000. A start exactly at
      // the block's end gives 10000: the item reads nothing now and starts at the next block's
      // first frame.
      item.BlockOffset = std::max<int64_t>(start - fPosition, 0);
      fActive.push_back(&item);
      it = fPreopened.erase(it);
    } else {
      ++it;
    }
  }

  // The loop uses an index because finished items are erased while it runs.
  for (size_t i = 0; i < fActive.size();) {
    TCompositeItem2& item = *fActive[i];
    bool finished = false;
    MixItem(item, finished);
    if (finished) {
      Finish(item);
      fActive.erase(fActive.begin() + static_cast<ptrdiff_t>(i));
    } else {
      ++i;
    }
  }

  // The block ends with the description: its last part is cut, not dropped.
  const size_t deliver = static_cast<size_t>(std::min<int64_t>(kBlockBytes, fEnd - fPosition)) /
                         kMixFrameBytes * kMixFrameBytes;
  if (fParams.MainVolume && fParams.MainVolume->Count() > 0) {
    ApplyMainVolume(kBlockBytes / kMixFrameBytes);
  }
  std::array<int16_t, kBlockSamples> samples;
  // Only the delivered part is clipped: with 6002 bytes left, deliver is 6000, so 3000 samples.
  for (size_t s = 0; s < deliver / 2; ++s) samples[s] = Clip16(fAccumulator[s]);
  Output().Append(samples.data(), deliver);

  // The position always advances a whole block, so after a cut last block it is past fEnd and the
  // next call returns false.
  fPosition += kBlockBytes;
  // The time advances by what was delivered: a full block adds 10000 * 1000 / 176400, about 56.69
  // ms.
  SetCurrentTime(CurrentTime() + static_cast<double>(deliver) * 1000.0 / kMixBytesPerSecond);
  OpenDueItems();
  // The result is false when less than one frame was left to deliver.
  return deliver > 0;
}

// Buffers at least the requested number of bytes, usually more, because whole blocks are mixed. At
// the end it pads to exactly the request, so asking for 4096 with 1000 bytes left adds 3096 zero
// bytes and returns true; false means nothing real was buffered.
bool TCompositeConverter::Read(size_t bytes) {
  TLocalBuffer& out = Output();
  while (out.Filled() < bytes) {
    if (!ReadBlock()) {
      const bool delivered = out.Filled() > 0;
      out.AppendFill(0, bytes - out.Filled());
      return delivered;
    }
  }
  return true;
}

// Returns null when the description does not parse.
TRef<TWavConverter> CreateCompositeConverter(std::string description, TSoundLoader loader) {
  auto converter = MakeRef<TCompositeConverter>(std::move(description), std::move(loader));
  TMediaInfo info;
  if (!converter->Open(info)) return nullptr;
  return converter;
}

}  // namespace viv
