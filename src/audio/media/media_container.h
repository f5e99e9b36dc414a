// A container opened through FFmpeg the one way show media may be opened: its
// bytes come only from the show's own stream, FFmpeg opens nothing else (no
// file, no network address, no playlist or reference entry), only the
// container formats the player plays are accepted, and every open and read
// ends when the player thread running it is asked to stop, when its owner
// interrupts it, or when one call overruns its time. Sound decoding reads
// through it, and so does any other use of FFmpeg's demuxers.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "audio/streams/stream_callbacks.h"

struct AVFormatContext;
struct AVIOContext;

namespace viv {

struct TStreamCallbacks;

// Serialises every call into FFmpeg.
std::mutex& MediaLibraryLock();

// What a call into FFmpeg holds: the show's stream lock first, then the
// library's. FFmpeg reads through callbacks that take the stream lock, and
// sound decoding holds the stream lock while it opens media; with the library
// lock taken first anywhere, two threads could each wait for the other.
class TMediaLibraryLocks {
 public:
  TMediaLibraryLocks() = default;
  TMediaLibraryLocks(const TMediaLibraryLocks&) = delete;
  TMediaLibraryLocks& operator=(const TMediaLibraryLocks&) = delete;

 private:
  std::lock_guard<std::recursive_mutex> fStreams{StreamLock()};
  std::lock_guard<std::mutex> fLibrary{MediaLibraryLock()};
};

class TMediaContainer {
 public:
  // How long opening a container may take, and one later read or seek.
  static constexpr std::chrono::milliseconds kOpenBudget{10000};
  static constexpr std::chrono::milliseconds kCallBudget{5000};
  // The demuxers of the containers the player plays, by FFmpeg's short names.
  // Playlists (hls, dash, concat), pipes, images and devices are not among them.
  static constexpr const char* kPlayedFormats =
      "mov,matroska,avi,asf,mpeg,mpegts,mpegvideo,flv,ogg,flac,mp3,wav,w64,aiff,caf,aac,ac3,"
      "eac3,wv,ape,au";

  // The container in stream, read through callbacks from its start; the
  // extension (".m4a") only helps the format guess. None when it is not a
  // container the player plays, or it cannot be opened within budget. Call
  // under TMediaLibraryLocks.
  static std::unique_ptr<TMediaContainer> Open(void* stream, const TStreamCallbacks& callbacks,
                                               std::string_view extension,
                                               std::chrono::milliseconds budget = kOpenBudget);
  ~TMediaContainer();
  TMediaContainer(const TMediaContainer&) = delete;
  TMediaContainer& operator=(const TMediaContainer&) = delete;

  AVFormatContext* Context() const { return fContext; }
  // The next call into FFmpeg on this container may take budget; its reads
  // fail once that has passed. Call under TMediaLibraryLocks.
  void StartCall(std::chrono::milliseconds budget = kCallBudget);
  // Ends the open or read in progress (from any thread) and every later one.
  void Interrupt() { fInterrupted = true; }
  // Whether reading has to stop now.
  bool Stopped() const;

 private:
  TMediaContainer(void* stream, const TStreamCallbacks& callbacks)
      : fStream(stream), fCallbacks(&callbacks) {}
  static int ReadPacket(void* opaque, uint8_t* buffer, int size);
  static int64_t SeekPacket(void* opaque, int64_t offset, int whence);
  static int InterruptRequested(void* opaque);

  void* fStream;
  const TStreamCallbacks* fCallbacks;
  AVFormatContext* fContext = nullptr;
  AVIOContext* fIo = nullptr;
  std::chrono::steady_clock::time_point fDeadline;
  std::atomic<bool> fInterrupted{false};
};

}  // namespace viv
