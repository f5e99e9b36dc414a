// The pictures the text library makes for others: "Text: " and
// "TextWithSize:" pictures of slide hosts, and the text of placeholders.
#pragma once

#include <string_view>

#include "container/picture_store.h"

namespace viv {

class TVivSlideHost;

// "TextWithSize:" + width + ":" + height, optionally ":" and a sample text
// (the size written "W x H" when none is given).
inline constexpr std::string_view kTextWithSizePrefix = "TextWithSize:";
TRef<TPictureStore> MakeTextWithSizePicture(std::string_view name);

// Installs the producers and the placeholder painter. Safe to call more than once.
void InitTextLibrary();

}  // namespace viv
