// text
#include <cmath>

#include "model/slide_host.h"
#include "show/viv_source.h"
#include "text/names/text_picture_name.h"
#include "text/pictures/text_bitmap_store.h"
#include "tool.h"

namespace viv::tool {
namespace {

// Values bound to the "text" subcommand's options; a default stands when its option is not given,
// so Align is 1 (centre) and Scale is 1 unless set.
struct TTextArgs {
  std::string Show;
  std::vector<std::string> Lines;
  std::string Font{kDefaultFontName};
  std::string Style;
  int Align = 1;
  int32_t Spacing = 0;
  double Scale = 1;
};

// Builds text parameters from the arguments, turns them and the encoded lines into a picture name,
// opens that picture through a slide host over the show's files, and prints its name, key, stored
// flag, line metrics, measured size and layout box as JSON.
int RunText(const TTextArgs& args) {
  auto source = OpenShowSource(args.Show);
  if (!source) return kExitFailure;
  TTextParams params;
  params.FontName = args.Font;
  params.Style = ParseStyleWords(args.Style);
  // CLI::Range(0, 2) on --align keeps the value within what a uint8_t holds.
  params.Alignment = static_cast<uint8_t>(args.Align);
  params.LineSpacing = args.Spacing;
  params.Scale = args.Scale;
  std::string name = MakeTextPictureName(params, EncodeCaseRuns(args.Lines));
  // The host reads through the show's own accessor at the presentation's size; the last argument
  // is an empty string.
  auto host = MakeRef<TVivSlideHost>(TRef<TFileAccessor>(&source->Accessor()),
                                     source->PresentationWidth(), source->PresentationHeight(), "");
  THostPicture picture = host->OpenPicture(name);
  // Null both when the picture has no store and when its store is of another kind; either way the
  // command fails with kExitFailure.
  auto* store = dynamic_cast<TTextBitmapStore*>(picture.Store());
  if (!store) return Fail("no text picture for " + name);
  TJson out;
  out["name"] = name;
  out["key"] = MakeVectorTextKey(name);
  out["stored"] = store->Stored();
  TJson lines = TJson::array();
  const TVectorText& text = store->Text();
  // One JSON object per line of the vector text, in line order.
  for (int32_t i = 0; i < text.LineCount(); ++i) {
    TLineMetrics m = text.GetLineMetrics(i);
    TJson line;
    line["left_overhang"] = m.LeftOverhang;
    line["black_width"] = m.BlackWidth;
    line["right_overhang"] = m.RightOverhang;
    line["advance_width"] = m.AdvanceWidth;
    line["ascent"] = m.Ascent;
    line["descent"] = m.Descent;
    lines.push_back(line);
  }
  out["lines"] = lines;
  TMeasuredSize size = store->MeasuredSize();
  // Measured sizes are whole pixels.
  out["size"] = TJson::array({std::llround(size.Width), std::llround(size.Height)});
  TLayoutBox box = store->LayoutBox();
  out["layout_box"] = TJson::array({box.Left, box.Top, box.Width, box.Height});
  PrintJson(out);
  return kExitOk;
}

}  // namespace

void AddTextCommands(CLI::App& app, TToolState& state) {
  // Held by shared_ptr so the option bindings and the callback still have it after this function
  // returns.
  auto args = std::make_shared<TTextArgs>();
  CLI::App* text = app.add_subcommand(
      "text", "the text picture name, vector text key, line metrics and measured size of lines");
  text->add_option("SHOW", args->Show, "show package or project")->required();
  text->add_option("LINE", args->Lines, "the text's lines")->required();
  text->add_option("--font", args->Font, "font family (default Arial)");
  text->add_option("--style", args->Style, "style words: Bold,Italic,Underline,StrikeOut");
  text->add_option("--align", args->Align, "0 left, 1 centre, 2 right")->check(CLI::Range(0, 2));
  text->add_option("--spacing", args->Spacing, "extra line spacing");
  text->add_option("--scale", args->Scale, "picture pixels per font unit (default 1)")
      ->check(CLI::PositiveNumber);
  // state is captured by reference, so it must outlive parsing.
  text->callback([args, &state] { state.ExitCode = RunText(*args); });
}

}  // namespace viv::tool
