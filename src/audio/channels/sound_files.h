// How sound files are opened and closed: every file a channel or a composite
// description plays goes through these (the music player installs its loader's).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/ref_object.h"
#include "base/stream.h"

namespace viv {

struct TSoundFileCallbacks {
  // The file of that name, or none.
  std::function<TRef<TStream>(const std::string& name)> Open;
  // Hands a stream from Open back.
  std::function<void(TRef<TStream> stream)> Close;
};

// The file name part of a sound name: everything before its last "?" (what
// follows selects a stream inside the file).
std::string SoundFileName(std::string_view name);

}  // namespace viv
