// A playback instance: one converter feeding one streaming buffer of the device,
// with its own fades. A sound channel plays through a row of them so that one can
// fade out while the next already starts.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "audio/decoders/media_info.h"
#include "audio/decoders/wav_converter.h"
#include "audio/mixing/composite_converter.h"
#include "audio/mixing/instance_fade.h"
#include "audio/output/wave_out.h"

namespace viv {

class TChannelMusic;

class TMusicChannel : public TRefObject, public TWaveOutSource {
 public:
  enum class TState { Idle = 0, Playing = 1, Stopping = 2 };

  // The output format is the file's, except that compressed, float, 24- and
  // 32-bit data become 16-bit PCM with the same rate and channels.
  TMusicChannel(TChannelMusic* owner, TWaveOutDevice& device, const TMediaInfo& info,
                std::string description, TSoundLoader files);

  // Opens the file (none for a composite description) and its converter; false
  // when it cannot be played.
  bool Open();
  // Only while idle: moves to ms and decodes the prebuffer (what the buffer
  // queues before it plays).
  void Seek(double ms);
  // startFrame: the device frame it starts at; endPosition: the ms of its sound
  // it ends at, the fade-out before it (-1: as soon as it can).
  void Start(int32_t fadeInMs, int64_t startFrame = -1);
  void Stop(int32_t fadeOutMs, double endPosition = -1);

  TState State() const { return fState.load(); }
  // Seek base + what the device has played.
  double Position() const;
  // After Stop: where its sound ends (the fade-out begins), in ms of the
  // description; -1 while that is not known yet.
  double StoppedAt() const;
  // The device frame at which ms of its sound is heard; -1 when not known.
  int64_t FrameOfPosition(double ms) const;
  // The device frame its sound was first heard at; -1 until then.
  int64_t HeardFrame() const { return fBuffer->HeardFrame(); }
  void SetVolume(float volume);
  const TWaveFormat& OutputFormat() const { return fOutputFormat; }

  // The killer's questions: is the end scheduled and has its delay passed?
  // An instance handed over before its fade reached silence is due at the
  // latest a few seconds after the hand-over.
  bool EndIsDue(double nowMs) const;
  bool EndScheduled() const;
  // The owner lets go of a stopping instance: the killer frees it once its
  // fade has been heard, and the owner does not wait for that.
  void HandToKiller();
  // Leaves the owner's list of instances (the killer frees it right after).
  void LeaveOwner();
  // The owner goes away without waiting for this instance any longer.
  void DetachOwner();

  void FirstFill(TWaveOutBuffer& buffer, uint8_t* data, size_t bytes) override;
  void Fill(TWaveOutBuffer& buffer, uint8_t* data, size_t bytes) override;
  void StopFill(TWaveOutBuffer& buffer, uint8_t* data, size_t bytes) override;

 protected:
  void Cleanup() override;

 private:
  // Copies with the fade; a fade-out that reaches silence schedules the end.
  void CopyFaded(uint8_t* data, size_t bytes);
  void ScheduleEnd(size_t extraBytes);

  std::mutex fOwnerLock;
  TChannelMusic* fOwner;
  std::string fDescription;
  TSoundLoader fFiles;
  TMediaInfo fInfo;
  TWaveFormat fOutputFormat;
  TRef<TWaveOutBuffer> fBuffer;
  TRef<TStream> fStream;
  TRef<TWavConverter> fConverter;
  std::atomic<TState> fState{TState::Idle};
  double fSeekBase = 0;
  bool fEndOfData = false;
  bool fPrebuffered = false;
  std::vector<uint8_t> fPrebuffer;

  // The fade is set by channel operations and applied by the buffer's thread.
  std::mutex fFadeLock;
  TInstanceFade fFade;
  int32_t fPendingFadeOut = -1;  // ms, applied at the next fill

  mutable std::mutex fEndLock;
  double fKillDelay = -1;  // ms; -1 = not scheduled
  uint64_t fEndBytes = 0;  // the buffer's bytes up to the end of its sound
  double fKillClock = 0;
  bool fHandedOver = false;
  double fHandedClock = 0;
};

}  // namespace viv
