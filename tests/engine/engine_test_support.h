// Shows for the engine tests, written as project text, and the comparison of
// frames of the same size.
#pragma once

#include <string>

#include "image/bitmap.h"

namespace viv::test {

// How many pixels of two pictures of the same size differ.
inline int DifferingPixels(const TBitmap& a, const TBitmap& b) {
  int differing = 0;
  for (int32_t y = 0; y < a.Height(); ++y)
    for (int32_t x = 0; x < a.Width(); ++x) differing += a.Pixel(x, y) != b.Pixel(x, y);
  return differing;
}

// A show of `count` slides of `length` ms each, every slide coming in with a
// dissolve of `transition` ms; each slide holds a full-size box of its own
// colour (slide i: red 10 x (i + 1)).
inline std::string EvenShow(int count, int length = 1000, int transition = 500,
                            const std::string& mainKeys = {}) {
  std::string text = "[Main]\nopt_scr_width=1920\nopt_scr_height=1080\n" + mainKeys;
  text += "object TheEffect:AnEffect\ntime=" + std::to_string(transition) +
          "\nobject dissolve:dissolve\nstdidx=2\nchecked=1\nend\nend\n";
  text += "[Times]\nopt_slidescount=" + std::to_string(count) + "\n";
  for (int i = 1; i <= count; ++i)
    text += "opt_synchpos" + std::to_string(i) + "=" + std::to_string(i * length) + "\n";
  for (int i = 1; i <= count; ++i) {
    text += "[Slide" + std::to_string(i) + "]\nobject Container:Root\n";
    text += "object B:Box\nGUID=b" + std::to_string(i) +
            "\nSize=1920,1080\nColor1=" + std::to_string(10 * i) + ",0,0\nend\nend\n";
  }
  return text;
}

// Slide 1: red left half, yellow right half. Slide 2: green left half, blue
// right half, coming in with the custom effect "wipe" over 400 ms: its effect
// slide shows the new slide (buffer 2) sliding in from the left over the old
// slide as background, from one width left at its start to its place at its
// end (1000 ms of its own, whatever the transition's length).
inline std::string CustomEffectShow() {
  return "[Main]\nopt_scr_width=320\nopt_scr_height=180\n"
         "object TheEffect:AnEffect\ntime=700\n"
         "object wipe:custom\nchecked=1\nslide_1=wipe\nend\nend\n"
         "[Times]\nopt_slidescount=2\nopt_synchpos1=1000\nopt_synchpos2=2000\n"
         "[Slide1]\nbstyle=1\nbcolor=65535\n"
         "object TheEffect:AnEffect\nref=quick\nend\n"
         "object Container:Root\nobject Left:Box\nGUID=l\nSize=160,180\nColor1=255,0,0\n"
         "object k:KeyPoint\nTime=0\nPosition=-50,0\nend\nend\nend\n"
         "[Slide2]\nbstyle=1\nbcolor=16711680\n"
         "object TheEffect:AnEffect\nref=wipe\ntime=400\nend\n"
         "object Container:Root\nobject Left:Box\nGUID=g\nSize=160,180\nColor1=0,255,0\n"
         "object k:KeyPoint\nTime=0\nPosition=-50,0\nend\nend\nend\n"
         "[effect_wipe]\nCustomEffBg=1\nCustomEffTime=1000\n"
         "object Container:Root\nobject New:Image\nGUID=n\nImageName=new.jpg\n"
         "ReplaceWithEffectBuffer=2\n"
         "object a:KeyPoint\nTime=0\nPosition=-200,0\nend\n"
         "object b:KeyPoint\nTime=1000\nPosition=0,0\nend\nend\nend\n";
}

}  // namespace viv::test
