// objects
#include "model/objects/viv_image.h"
#include "model/objects/viv_slide.h"
#include "show/viv_source.h"
#include "tool.h"

namespace viv::tool {
namespace {

// A vector as the JSON array [X, Y, Z].
TJson Vector(const TVec3& v) { return TJson::array({v.X, v.Y, v.Z}); }

// Builds the JSON of one object and, recursively, of its children in depth-first order; an object
// without props gets empty name, guid and class.
TJson ObjectJson(TVivObject& object) {
  TVivObjectProps* node = object.Props();
  TJson out;
  out["name"] = node ? node->Name : "";
  out["guid"] = node ? node->Guid : "";
  // The class is printed only when the props and their Block are both present.
  out["class"] = node && node->Block ? node->Block->ClassName() : "";
  out["kind"] = static_cast<int>(object.Kind());
  out["visible"] = object.IsShown();
  TJson values = TJson::array();
  // Every object lists kParamCount values, indexed from 0.
  for (int i = 0; i < kParamCount; ++i) values.push_back(object.Value(i));
  out["values"] = values;
  out["size"] = TJson::array({object.Size().Width, object.Size().Height});
  out["origin"] = Vector(object.Frame().Origin);
  out["axis_x"] = Vector(object.Frame().AxisX);
  out["axis_y"] = Vector(object.Frame().AxisY);
  out["axis_z"] = Vector(object.Frame().AxisZ);
  out["frame_valid"] = object.FrameValid();
  // Only image objects have a source rectangle; all others print null for it.
  if (auto* image = dynamic_cast<TVivImage*>(&object)) {
    const TRectF& r = image->SourceRect();
    out["source_rect"] = TJson::array({r.Left, r.Top, r.Right, r.Bottom});
  } else {
    out["source_rect"] = nullptr;
  }
  out["opacity"] = object.GetOpacity();
  TJson children = TJson::array();
  // Recursion depth follows the depth of the object tree.
  for (size_t i = 0; i < object.ChildCount(); ++i) children.push_back(ObjectJson(object.Child(i)));
  out["children"] = children;
  return out;
}

// Prints the top-level objects of one slide animated to a slide-relative time.
int RunObjects(const std::string& path, int32_t slideNumber, double time) {
  auto source = OpenShowSource(path);
  if (!source) return kExitFailure;
  try {
    auto slide = AnimatedSlide(*source, slideNumber, time);
    // AnimatedSlide has already reported why the slide number was refused.
    if (!slide) return kExitFailure;
    TJson out;
    out["slide"] = slideNumber;
    out["size"] = TJson::array({source->PresentationWidth(), source->PresentationHeight()});
    TJson objects = TJson::array();
    for (size_t i = 0; i < slide->ChildCount(); ++i) objects.push_back(ObjectJson(slide->Child(i)));
    out["objects"] = objects;
    PrintJson(out);
  } catch (const TCommonException& e) {
    return Fail(e.Message());
  }
  return kExitOk;
}

}  // namespace

void AddModelCommands(CLI::App& app, TToolState& state) {
  auto show = std::make_shared<std::string>();
  // The default of 1 is never read, since SLIDE is required.
  auto slide = std::make_shared<int32_t>(1);
  auto time = std::make_shared<double>(0);
  CLI::App* objects = app.add_subcommand("objects", "the live objects of a slide at a time");
  objects->add_option("SHOW", *show)->required();
  objects->add_option("SLIDE", *slide, "slide number, from 1")->required();
  objects->add_option("TIME", *time, "slide-relative time in ms")->required();
  objects->callback(
      [show, slide, time, &state] { state.ExitCode = RunObjects(*show, *slide, *time); });
}

}  // namespace viv::tool
