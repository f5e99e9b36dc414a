// What the slide loader does to a new slide before the engine gets it, so
// that drawing the slide for the first time decodes nothing.
#pragma once

#include "model/objects/viv_slide.h"

namespace viv {

// Decodes every picture of the slide's images at the level its texture
// will be made at (from the drawn sizes the slide estimated), on the
// calling thread. Returns how many levels were decoded; a picture that
// fails to decode is left to the drawing, which shows it without pixels.
int PrepareSlidePictures(TVivSlide& slide);

}  // namespace viv
