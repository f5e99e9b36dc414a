// Shared by the fuzz targets that read any bytes as a project text.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/exceptions.h"
#include "container/file_accessor.h"
#include "project/ini_tree.h"
#include "show/viv_source.h"

namespace viv::fuzz {

// The show the bytes describe, or none when they are no project text or its
// slide end times decrease. Its folder does not exist: the show reads nothing
// beside its text.
inline TRef<TVivSource> ShowFromBytes(const uint8_t* data, size_t size) {
  auto project = MakeRef<TIniFile>();
  if (!project->LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size)))
    return nullptr;
  try {
    return MakeRef<TVivSource>(NewDiskAccessor("/nonexistent/fuzz"), project);
  } catch (const EAssertionFailed&) {
    return nullptr;
  }
}

}  // namespace viv::fuzz
