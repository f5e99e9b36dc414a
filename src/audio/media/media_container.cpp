/*
 * Wraps an FFmpeg format context around the player's stream callbacks. Open builds a custom
 * AVIOContext whose read and seek procedures forward to the callbacks. It limits the context to no
 * protocols, no nested opens and the listed demuxers, then probes the stream info. Each container
 * has a deadline set by StartCall, and Stopped combines it with the interrupt flag and the current
 * thread's termination. Both the read procedure and FFmpeg's interrupt callback check Stopped, so
 * a blocked open or read returns.
 */
#include "audio/media/media_container.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <string>

#include "audio/streams/stream_callbacks.h"
#include "base/viv_thread.h"

namespace viv {
namespace {

// The buffer comes from av_malloc because the AVIOContext may replace it; the destructor frees
// whatever fIo->buffer holds at that point.
constexpr int kIoBufferSize = 32768;

// Every URL a demuxer names (playlist entries, references, keys) goes
// through here: none is opened.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

}  // namespace

std::mutex& MediaLibraryLock() {
  // Function-local statics are created once, on first call, in a thread-safe way.
  static std::mutex lock;
  // Failures are handled here; FFmpeg's own reports would only clutter stderr.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
  return lock;
}

std::unique_ptr<TMediaContainer> TMediaContainer::Open(void* stream,
                                                       const TStreamCallbacks& callbacks,
                                                       std::string_view extension,
                                                       std::chrono::milliseconds budget) {
  // The constructor is private, so new is used here. On each early return the unique_ptr runs the
  // destructor, which frees only what has been set.
  std::unique_ptr<TMediaContainer> container(new TMediaContainer(stream, callbacks));
  // The deadline is set first, so the budget covers the whole open, including the stream-info
  // probe.
  container->StartCall(budget);
  if (container->Stopped()) return nullptr;
  callbacks.Seek64(stream, 0, kCallbackSeekBegin);
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  if (!buffer) return nullptr;
  container->fIo = avio_alloc_context(buffer, kIoBufferSize, 0, container.get(), &ReadPacket,
                                      nullptr, &SeekPacket);
  if (!container->fIo) {
    // The context failed to take the buffer, so nothing else owns it yet.
    av_free(buffer);
    return nullptr;
  }
  AVFormatContext* context = avformat_alloc_context();
  if (!context) return nullptr;
  context->pb = container->fIo;
  // With the custom-I/O flag, closing the input leaves pb alone, and the destructor frees fIo
  // itself.
  context->flags |= AVFMT_FLAG_CUSTOM_IO;
  context->io_open = &RefuseNestedOpen;
  // FFmpeg's blocking loops poll this callback, so a call ends soon after Stopped turns true.
  context->interrupt_callback = {&InterruptRequested, container.get()};
  // An empty protocol list allows none, should a demuxer get past io_open.
  context->protocol_whitelist = av_strdup("");
  context->format_whitelist = av_strdup(kPlayedFormats);
  if (!context->protocol_whitelist || !context->format_whitelist) {
    avformat_free_context(context);
    return nullptr;
  }
  // The name only helps the format guess, as the extension would on disk.
  std::string name = "qwe" + std::string(extension);
  if (avformat_open_input(&context, name.c_str(), nullptr, nullptr) < 0) {
    // fIo still belongs to the container, and its destructor frees it.
    return nullptr;  // the failed open freed the context
  }
  container->fContext = context;
  // Even a successful probe fails the open when it ended after the deadline or an interrupt.
  if (avformat_find_stream_info(context, nullptr) < 0 || container->Stopped()) return nullptr;
  return container;
}

TMediaContainer::~TMediaContainer() {
  // The context is closed before its I/O context, because it still points at fIo.
  if (fContext) avformat_close_input(&fContext);
  if (fIo) {
    av_freep(&fIo->buffer);
    avio_context_free(&fIo);
  }
}

void TMediaContainer::StartCall(std::chrono::milliseconds budget) {
  fDeadline = std::chrono::steady_clock::now() + budget;
}

bool TMediaContainer::Stopped() const {
  return fInterrupted.load() || TVivThread::CurrentTerminated() ||
         std::chrono::steady_clock::now() >= fDeadline;
}

int TMediaContainer::ReadPacket(void* opaque, uint8_t* buffer, int size) {
  auto* self = static_cast<TMediaContainer*>(opaque);
  if (self->Stopped()) return AVERROR_EXIT;
  int64_t got =
      self->fCallbacks->Read64(self->fStream, buffer, static_cast<uint64_t>(std::max(size, 0)));
  if (got < 0) return AVERROR(EIO);
  // A zero-byte read is reported as end of file, never as 0.
  return got == 0 ? AVERROR_EOF : static_cast<int>(got);
}

int64_t TMediaContainer::SeekPacket(void* opaque, int64_t offset, int whence) {
  auto* self = static_cast<TMediaContainer*>(opaque);
  // AVSEEK_SIZE asks for the stream's size, not a move.
  if (whence & AVSEEK_SIZE) return self->fCallbacks->Size64(self->fStream);
  int origin;
  // The force bit is masked off; any other origin is refused.
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: origin = kCallbackSeekBegin; break;
    case SEEK_CUR: origin = kCallbackSeekCurrent; break;
    case SEEK_END: origin = kCallbackSeekEnd; break;
    default: return -1;
  }
  // FFmpeg receives the new position, or a negative value on failure.
  return self->fCallbacks->Seek64(self->fStream, offset, origin);
}

int TMediaContainer::InterruptRequested(void* opaque) {
  // A nonzero return aborts the FFmpeg call in progress.
  return static_cast<const TMediaContainer*>(opaque)->Stopped() ? 1 : 0;
}

}  // namespace viv
