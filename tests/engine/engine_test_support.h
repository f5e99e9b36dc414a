// Shows for the engine tests, written as project text.
#pragma once

#include <string>

namespace viv::test {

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

}  // namespace viv::test
