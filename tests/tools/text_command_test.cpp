// The show tool's text command: names, keys, line metrics and measured sizes.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

#include "tool_runner.h"

namespace viv {
namespace {

using json = nlohmann::ordered_json;

const std::string kSample =
    std::string(VIV_SOURCE_DIR) + "/tests/container/fixtures/samples/stored-text.vxshow";

TEST(TextCommand, StoredText) {
  test::TScratchFolder folder;
  test::TRun run = test::RunTool({"text", kSample, "L", "--style", "Bold"}, folder.Path());
  ASSERT_EQ(run.Status, 0) << run.Err;
  json out = json::parse(run.Out);
  EXPECT_EQ(out["name"], "Text: Arial:1:0:0:Bold:1:1:0:\"<L>\"");
  EXPECT_EQ(out["key"], "VectTxt2: Arial:Bold:\"<L>\"");
  EXPECT_EQ(out["stored"], true);
  ASSERT_EQ(out["lines"].size(), 1u);
  // The size the sample's manifest records for this name.
  EXPECT_EQ(out["size"], json::array({28, 42}));
}

// A live text: size and layout box follow from the printed line metrics and
// the face height: at scale 0.5, Wc = max ceil(advance × 0.5), the second line
// 1.25 × Hf × 0.5 below the first at spacing 50.
TEST(TextCommand, LiveTextFollowsTheLayoutRules) {
  test::TScratchFolder folder;
  test::TRun run = test::RunTool(
      {"text", kSample, "Hello", "World", "--align", "2", "--spacing", "50", "--scale", "0.5"},
      folder.Path());
  ASSERT_EQ(run.Status, 0) << run.Err;
  json out = json::parse(run.Out);
  EXPECT_EQ(out["name"], "Text: Arial:0.5:0:0::2:1:50:\"<H>ello\r\n<W>orld\"");
  EXPECT_EQ(out["stored"], false);
  ASSERT_EQ(out["lines"].size(), 2u);
  double wc = 0, ml = 0, mr = 0;
  for (const auto& line : out["lines"]) {
    wc = std::max(wc, std::ceil(line["advance_width"].get<double>() * 0.5));
    ml = std::max(ml, -line["left_overhang"].get<double>() * 0.5);
    mr = std::max(mr, -line["right_overhang"].get<double>() * 0.5);
  }
  double hf = out["lines"][0]["ascent"].get<double>() + out["lines"][0]["descent"].get<double>();
  double hc = hf * 0.5 * 1.25 + hf * 0.5;
  EXPECT_EQ(out["size"][0], std::ceil(ml) + std::round(wc) + std::ceil(mr) + 2);
  EXPECT_EQ(out["size"][1], std::round(hc) + 2);
  EXPECT_DOUBLE_EQ(out["layout_box"][2].get<double>(), wc);
  EXPECT_DOUBLE_EQ(out["layout_box"][3].get<double>(), hc);
}

TEST(TextCommand, Failures) {
  test::TScratchFolder folder;
  EXPECT_EQ(test::RunTool({"text", folder / "missing.vxshow", "x"}, folder.Path()).Status, 2);
  EXPECT_EQ(test::RunTool({"text", kSample, "x", "--align", "3"}, folder.Path()).Status, 2);
  EXPECT_EQ(test::RunTool({"text", kSample, "x", "--scale", "-1"}, folder.Path()).Status, 2);
}

}  // namespace
}  // namespace viv
