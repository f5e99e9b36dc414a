// picture: the picture a show's slide host gives for a name, as an object asks for it.
#include "image/bitmap_store.h"
#include "image/loaders/png_loader.h"
#include "model/slide_host.h"
#include "show/viv_source.h"
#include "text/buttons/button_picture_name.h"
#include "text/buttons/button_pictures.h"
#include "tool.h"

namespace viv::tool {
namespace {

// The parsed arguments of the picture command; Level is the mip level, 0 being full size.
struct TPictureArgs {
  std::string Show, Name, Out;
  int Level = 0;
};

int RunPicture(const TPictureArgs& args) {
  auto source = OpenShowSource(args.Show);
  if (!source) return kExitFailure;
  try {
    // The buttons path comes from the show's [Main] section; without that section it is empty.
    std::string buttons =
        source->MainSection() ? source->MainSection()->ReadText("PathToButtons") : "";
    // The host is set up as for an animated slide, so names resolve as they would for an object on
    // a slide.
    auto host =
        MakeRef<TVivSlideHost>(TRef<TFileAccessor>(&source->Accessor()),
                               source->PresentationWidth(), source->PresentationHeight(), buttons);
    host->SlideCount = source->SlideCount();
    // A button object loads its theme before it asks for a picture.
    if (args.Name.starts_with(kButtonPicturePrefix))
      LoadedButtonProducer(*host, ParseButtonPictureName(args.Name).Theme);
    // A missing file would show as the placeholder; here it is no picture.
    bool missingFile =
        GeneratedPrefix(args.Name).empty() && !source->Accessor().OpenStream(args.Name);
    THostPicture picture = missingFile ? THostPicture{} : host->OpenPicture(args.Name);
    // A picture without a bitmap store, like an empty one, yields no level and so the not-found
    // exit.
    auto* store = dynamic_cast<TBitmapStore*>(picture.Store());
    TRef<TBitmap> level = store ? store->GetMipLevel(args.Level, TPixelFormat::Argb32) : nullptr;
    if (!level) {
      Fail("no picture " + args.Name);
      return kExitNotFound;
    }
    WriteFileBytes(args.Out, EncodePng(*level));
    TJson out;
    out["name"] = args.Name;
    out["width"] = level->Width();
    out["height"] = level->Height();
    PrintJson(out);
  } catch (const TCommonException& e) {
    return Fail(e.Message());
  }
  return kExitOk;
}

}  // namespace

void AddPictureCommands(CLI::App& app, TToolState& state) {
  auto args = std::make_shared<TPictureArgs>();
  auto* picture =
      app.add_subcommand("picture", "the picture the show gives for a name, as a 32-bit RGBA PNG");
  picture->add_option("SHOW", args->Show)->required();
  picture
      ->add_option("NAME", args->Name,
                   "\"Text: ...\", \"Button: ...\", \"Shadow: ...\", \"Mask: ...\", "
                   "\"PresetedMask:...\" or a picture file of the show")
      ->required();
  picture->add_option("OUT", args->Out, "PNG file to write")->required();
  // Levels are limited to 0 through 31; a level the picture does not have also ends in not found.
  picture->add_option("--level", args->Level, "mip level (0 is the full size)")
      ->check(CLI::Range(0, 31));
  picture->callback([args, &state] { state.ExitCode = RunPicture(*args); });
}

}  // namespace viv::tool
