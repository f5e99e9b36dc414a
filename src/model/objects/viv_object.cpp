/*
 * Builds and runs the tree of slide objects. Objects are made by kind through a chain of factory
 * links; each loads its keys from its node's INI block and then creates children from the node's
 * children. Per frame, Animate sets the time, evaluating the node and the visibility window, then
 * rebuilds the placement frames top-down, each composed with the parent's. Draw draws a shown
 * object, commits its state and hands the children to the drawer. Shadow pictures are made through
 * the host's task queue and handed over under a lock.
 */
#include "model/objects/viv_object.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <numbers>

#include "base/text.h"
#include "image/shadow_picture.h"
#include "model/objects/viv_box.h"
#include "model/objects/viv_button.h"
#include "model/objects/viv_image.h"
#include "model/objects/viv_mask_layer.h"
#include "model/objects/viv_slide.h"
#include "model/objects/viv_text.h"
#include "model/objects/viv_viewport.h"
#include "model/placement.h"

namespace viv {
namespace {

// Widens the visibility window at both ends so a time on a boundary counts inside despite
// rounding.
constexpr double kWindowTolerance = 0.00001;  // ms
// Shadow blur scales are kept to quarter octaves, so that small changes of the
// drawn size do not make the shadow again.
constexpr double kShadowScaleSteps = 4;
// Position and centre percentages are of half the size: PosX 100 with a parent 800 wide gives 100
// * 800 * 0.005 = 400, the parent's half width.
constexpr float kPercentToHalf = 0.005f;      // percent of a size, measured from the centre
// PosZ is in parts of the parent's height: PosZ 100 is half of it.
constexpr float kDepthDivisor = 200;
// Below this the ray runs along the object's plane and ToLocal gives no point.
constexpr float kMinSolveDeterminant = 1e-12f;
// Of the way from the camera to the screen: planes met no further out are not seen.
constexpr float kMinRayFraction = 1e-6f;

double Radians(double degrees) { return degrees * std::numbers::pi / 180; }

TFitMode ReadFitMode(const TIniObject& block, TFitMode current) {
  // The names are in TFitMode's order, so the index casts straight to the enum; current is the
  // default passed on.
  int index = block.ReadIndex("FitMode", {"None", "PlaceInto", "Cover"}, static_cast<int>(current));
  return static_cast<TFitMode>(index);
}

TUnitMode ReadUnitMode(const TIniObject& block, std::string_view key, TUnitMode current) {
  return static_cast<TUnitMode>(
      block.ReadIndex(key, {"Absolute", "Percent"}, static_cast<int>(current)));
}

// A difference in origin, any axis or validity marks the geometry changed.
bool SameFrame(const TPlacementFrame& a, const TPlacementFrame& b) {
  return a.Origin == b.Origin && a.AxisX == b.AxisX && a.AxisY == b.AxisY && a.AxisZ == b.AxisZ &&
         a.Valid == b.Valid;
}

// The chain, newest link first; the model's own kinds are always at its end.
std::mutex gFactoryLock;
std::vector<TObjectFactoryLink>& FactoryLinks();

// Returning nullptr lets CreateVivObject ask the next link; past the last one the kind gets no
// object.
TRef<TVivObject> BaseKinds(uint8_t kind, TVivObject* parent, TVivObjectProps* node) {
  switch (static_cast<TObjectKind>(kind)) {
    case TObjectKind::Frame:
    case TObjectKind::Box:
    case TObjectKind::Splitter: return TVivObject::New<TVivBox>(parent, node);
    case TObjectKind::Image:
    case TObjectKind::AniImage: return TVivObject::New<TVivImage>(parent, node);
    case TObjectKind::Text: return TVivObject::New<TVivText>(parent, node);
    case TObjectKind::Button: return TVivObject::New<TVivButton>(parent, node);
    default: return nullptr;
  }
}

TRef<TVivObject> ViewPortKinds(uint8_t kind, TVivObject* parent, TVivObjectProps* node) {
  switch (static_cast<TObjectKind>(kind)) {
    case TObjectKind::ViewPort: return TVivObject::New<TVivViewPort>(parent, node);
    case TObjectKind::MaskStencil: return TVivObject::New<TVivMaskStencil>(parent, node);
    case TObjectKind::MaskContent: return TVivObject::New<TVivMaskContent>(parent, node);
    default: return nullptr;
  }
}

std::vector<TObjectFactoryLink>& FactoryLinks() {
  // The model's own links start the chain, the view-port kinds first.
  static std::vector<TObjectFactoryLink> links{&ViewPortKinds, &BaseKinds};
  return links;
}

}  // namespace

// Inserted at the front, so a link installed later is asked first and can take over any kind the
// built-in links make.
void InstallObjectFactoryLink(TObjectFactoryLink link) {
  std::lock_guard guard(gFactoryLock);
  FactoryLinks().insert(FactoryLinks().begin(), link);
}

TRef<TVivObject> CreateVivObject(uint8_t kind, TVivObject* parent, TVivObjectProps* node) {
  std::vector<TObjectFactoryLink> links;
  {
    std::lock_guard guard(gFactoryLock);
    // Copied under the lock and called outside it, so a link can install links itself without
    // deadlocking on the non-recursive mutex.
    links = FactoryLinks();
  }
  for (TObjectFactoryLink link : links)
    if (auto object = link(kind, parent, node)) return object;
  return nullptr;
}

// --- construction and loading

TVivObject::TVivObject(TVivObject* parent, TVivObjectProps* node) : fParent(parent) {
  // A node has at most one object; recording this one as Owner is how CreateChildren later finds
  // objects to keep. The parent holds a reference from construction on, so the object is in its
  // child list before Load runs.
  if (node) {
    VIV_ASSERT(!node->Owner, "TVivObjectProps already has an object");
    node->Owner = this;
    fProps = node;
  }
  if (parent) parent->fChildren.push_back(TRef<TVivObject>(this));
}

std::string TVivObject::TaskOwner() const {
  char address[2 + 2 * sizeof(void*) + 1];
  // The buffer fits a "0x" prefix, two hex digits per pointer byte and the terminator; the address
  // separates two objects with the same GUID.
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return (fProps ? fProps->Guid : std::string()) + "@" + address;
}

void TVivObject::CancelPictureTasks(TPictureTaskQueue& tasks) {
  // Tasks queued by the GUID alone, and this object's own.
  if (fProps && !fProps->Guid.empty()) tasks.Cancel(fProps->Guid);
  tasks.Cancel(TaskOwner());
  // The whole subtree's tasks are cancelled.
  for (auto& child : fChildren) child->CancelPictureTasks(tasks);
}

void TVivObject::Cleanup() {
  // The tree's pictures still waiting in the background are not wanted any
  // more; the children are reached while the host still is.
  if (TVivSlideHost* host = GetHost(); host && host->PictureTasks)
    CancelPictureTasks(*host->PictureTasks);
  // Nothing holds this object any more, so no parent list has it either.
  std::vector<TRef<TVivObject>> children = std::move(fChildren);
  fChildren.clear();
  // Each child is unparented so it no longer points at this object.
  for (auto& child : children) child->Unparent();
  children.clear();
  // The node is freed for another object to own.
  if (fProps) fProps->Owner = nullptr;
  fProps = nullptr;
  Unparent();
  TVivParams::Cleanup();
}

// Without a host the colour stays as read.
uint32_t TVivObject::ManagedColour(uint32_t colour) const {
  TVivSlideHost* host = GetHost();
  return host ? host->ManagedColour(colour) : colour;
}

void TVivObject::NodeDestroyed() {
  // The parent's list may hold the last reference; this one keeps the object alive through
  // RemoveChild.
  TRef<TVivObject> keep(this);
  fProps = nullptr;
  if (fParent) fParent->RemoveChild(*this);
}

void TVivObject::RemoveChild(TVivObject& child) {
  auto it = std::find_if(fChildren.begin(), fChildren.end(),
                         [&](const TRef<TVivObject>& c) { return c.Get() == &child; });
  // Not a child: nothing changes.
  if (it == fChildren.end()) return;
  // Once unparented the child no longer reaches the host to cancel its own.
  if (TVivSlideHost* host = GetHost(); host && host->PictureTasks)
    child.CancelPictureTasks(*host->PictureTasks);
  child.Unparent();
  fChildren.erase(it);
  fChanged = true;
}

void TVivObject::Load(TVivObjectProps& node, bool) {
  ReadKeys(*node.Block);
  CreateChildren();
}

void TVivObject::ReadKeys(const TIniObject& block) {
  // Most keys default to the current value, so a key absent on reload keeps what was there;
  // HideMode, ChildInvis and Action reset instead.
  fFitMode = ReadFitMode(block, fFitMode);
  fPosMode = ReadUnitMode(block, "PosMode", fPosMode);
  fCenterMode = ReadUnitMode(block, "CenterMode", fCenterMode);
  fTranspForClick = block.ReadBool("TranspForClick", fTranspForClick);
  fShadow.Enabled = block.ReadBool("ShadowEnable", fShadow.Enabled);
  fShadow.Size = static_cast<float>(block.ReadReal("ShadowSize", fShadow.Size));
  // Forced opaque: 0x80123456 read gives 0xFF123456.
  if (block.FindItem("ShadowColor"))
    fShadow.Colour = 0xFF000000 | (block.ReadColour("ShadowColor", fShadow.Colour) & 0xFFFFFF);
  fShadow.Opacity = static_cast<float>(block.ReadReal("ShadowOpacity", fShadow.Opacity));
  fShadow.Distance = static_cast<float>(block.ReadReal("ShadowDistance", fShadow.Distance));
  fShadow.Angle = block.ReadReal("ShadowAngle", fShadow.Angle);
  fShadow.SpreadIndex = block.ReadInteger("ShadowSpreadIndex", fShadow.SpreadIndex);
  fShadow.ThreeD = block.ReadBool("3DShadow", fShadow.ThreeD);
  // The host converts the colour only while shadows are enabled.
  fShadow.ManagedColour = fShadow.Enabled ? ManagedColour(fShadow.Colour) : fShadow.Colour;
  fHideMode = block.ReadInteger("HideMode", 0);
  fChildInvis = block.ReadBool("ChildInvis", false);
  fAction = block.ReadText("Action");
  fParsedAction = ParseActionText(fAction);
  fChanged = true;
}

void TVivObject::CreateChildren() {
  // The old list lives in previous until the end, so objects not taken back are released only
  // after the new list is built.
  std::vector<TRef<TVivObject>> previous = std::move(fChildren);
  fChildren.clear();
  if (!fProps) return;
  for (auto& node : fProps->Children) {
    // A node that already has an object keeps it: the object is moved under this parent, listed
    // again and reloaded.
    if (TVivObject* existing = node->Owner) {
      existing->fParent = this;
      fChildren.push_back(TRef<TVivObject>(existing));
      existing->Load(*node, true);
      continue;
    }
    // Kinds the chain does not make get no object: their subtree is not shown.
    if (auto created = CreateVivObject(node->Kind, this, node.Get())) created->Load(*node, false);
  }
  fChanged = true;
}

// --- time and geometry

double TVivObject::GetSlideTime(int origin) const {
  // Without a slide every slide time is 0.
  TVivSlide* slide = GetSlide();
  return slide ? slide->GetSlideTime(origin) : 0;
}

bool TVivObject::SetTime(bool recursive, double time) {
  bool visible = false;
  if (fProps) {
    // The node is evaluated at the time relative to the slide's origin 0.
    fProps->EvaluateSelf(time - GetSlideTime(0));
    // Visible strictly between origin 0 plus DeltaTime1 and origin 3 minus DeltaTime2, each end
    // widened by kWindowTolerance; without a node the object is never visible.
    visible = time > GetSlideTime(0) + fProps->DeltaTime1 - kWindowTolerance &&
              time < GetSlideTime(3) - fProps->DeltaTime2 + kWindowTolerance;
  }
  // Showing or hiding changes what is drawn, so it counts as a geometry change.
  if (visible != fVisible) fGeometryChanged = true;
  fVisible = visible;
  if (recursive)
    for (auto& child : fChildren) child->SetTime(true, time);
  return fVisible;
}

// A root measures against its own size.
TSizeF TVivObject::GetParentSize() const { return fParent ? fParent->fSize : fSize; }

const TPlacementFrame& TVivObject::GetParentFrame() const {
  static const TPlacementFrame identity;
  return fParent ? fParent->fFrame : identity;
}

float TVivObject::FitFactor() const { return viv::FitFactor(fFitMode, fSize, GetParentSize()); }

void TVivObject::UpdateGeometry(bool recursive) {
  // Size first: the fit factor and the rect origin below both read the current size.
  UpdateSize();
  TSizeF parentSize = GetParentSize();
  // The root takes no fit factor; scales are percentages, 100 meaning 1.
  float k = fParent ? FitFactor() : 1;
  double sx = Value(kScaleX) * k * 0.01, sy = Value(kScaleY) * k * 0.01;
  double a = Radians(Value(kAngleX)), b = Radians(Value(kAngleY)), c = Radians(Value(kAngle));
  double cA = std::cos(a), sA = std::sin(a), cB = std::cos(b), sB = std::sin(b), cC = std::cos(c),
         sC = std::sin(c);
  TMat3 r;
  // Rotations about X, Y and Z from the three angles; the first row is scaled by ScaleX, the other
  // two by ScaleY.
  float rows[3][3] = {
      {static_cast<float>(sx * cB * cC), static_cast<float>(sx * cB * sC),
       static_cast<float>(sx * sB)},
      {static_cast<float>(sy * (sA * sB * cC - cA * sC)),
       static_cast<float>(sy * (sA * sB * sC + cA * cC)), static_cast<float>(sy * -sA * cB)},
      {static_cast<float>(sy * -(cA * sB * cC + sA * sC)),
       static_cast<float>(sy * (-cA * sB * sC + sA * cC)), static_cast<float>(sy * cA * cB)},
  };
  std::copy(&rows[0][0], &rows[0][0] + 9, &r.M[0][0]);
  // Composed with the parent's orientation, so a child turns and scales with its parent; the
  // parent must be updated first, as the top-down recursion does.
  fOrientation = fParent ? r * fParent->fOrientation : r;

  TVivSlide* slide = GetSlide();
  float perspective = slide ? slide->PerspectiveFactor() : 1;
  TPlacementFrame frame;
  frame.AxisX = fOrientation.Row(0);
  frame.AxisY = fOrientation.Row(1);
  frame.AxisZ = fOrientation.Row(2);
  // Only the depth components take the slide's perspective factor.
  for (TVec3* axis : {&frame.AxisX, &frame.AxisY, &frame.AxisZ}) axis->Z *= perspective;
  float x = Value(kPosX), y = Value(kPosY);
  if (fPosMode == TUnitMode::Percent) {
    x *= parentSize.Width * kPercentToHalf;
    y *= parentSize.Height * kPercentToHalf;
  }
  float depth = Value(kPosZ) * parentSize.Height / kDepthDivisor;
  // The position is a point in the parent's frame, so the object moves with its parent.
  frame.Origin = GetParentFrame().Point(x, y, depth);
  frame.UpdateDeterminant();

  VIV_ASSERT(fCenterMode == TUnitMode::Percent, "CenterMode Absolute is not supported");
  // CenterX 0 centres the rect on the origin; CenterX 100 on a 200-wide object gives -100 - 100 =
  // -200, so the rect ends at the origin.
  TPointF rectOrigin{-Value(kCenterX) * fSize.Width * kPercentToHalf - fSize.Width / 2,
                     -Value(kCenterY) * fSize.Height * kPercentToHalf - fSize.Height / 2};

  // Hidden when the parent hides its children after failing its side test, or is hidden itself;
  // the top-down pass carries this down the tree.
  bool hidden =
      fParent && ((fParent->fChildInvis && !fParent->SideTestShows()) || fParent->fHiddenByParent);
  // Opacity and blur are compared with the values committed at the last draw, so a fade alone
  // marks a change.
  if (!SameFrame(frame, fFrame) || rectOrigin.X != fRectOrigin.X || rectOrigin.Y != fRectOrigin.Y ||
      hidden != fHiddenByParent || GetOpacity() != fCommittedOpacity || GetBlur() != fCommittedBlur)
    fGeometryChanged = true;
  fFrame = frame;
  fRectOrigin = rectOrigin;
  fHiddenByParent = hidden;
  if (recursive)
    for (auto& child : fChildren) child->UpdateGeometry(true);
}

void TVivObject::Animate(bool recursive, double time) {
  // Time first, so the visibility window and the node's values are set before geometry reads them.
  SetTime(recursive, time);
  UpdateGeometry(recursive);
}

void TVivObject::CommitState(bool recursive) {
  // Remembered for UpdateGeometry's change test.
  fCommittedOpacity = GetOpacity();
  fCommittedBlur = GetBlur();
  fChanged = false;
  fGeometryChanged = false;
  if (fProps) fProps->SeenCounter = fProps->StructureCounter;
  if (recursive)
    for (auto& child : fChildren) child->CommitState(true);
}

void TVivObject::SetSize(TSizeF size) {
  if (size == fSize) return;
  fSize = size;
  fChanged = true;
}

// Geometric mean: 400 x 100 gives 200.
float TVivObject::ShadowBaseSize() const { return std::sqrt(fSize.Width * fSize.Height); }

TPointF TVivObject::ShadowOffset() const {
  return ShadowDisplacement(fFrame.AxisX, fFrame.AxisY, fShadow.Distance, fShadow.Angle,
                            ShadowBaseSize(), fShadow.ThreeD);
}

void TVivObject::RequestShadow(const std::string& sourceName) {
  // Nothing is asked for when disabled, fully transparent, without a source name or with no width.
  if (!fShadow.Enabled || fShadow.Opacity <= 0 || sourceName.empty() || !(fSize.Width > 0)) return;
  TVivSlideHost* host = GetHost();
  if (!host) return;
  // Source pixels per presentation pixel where the object is drawn largest
  // (or now, before its drawn sizes are known).
  TSizeF drawn = MaxDrawnSize();
  // Drawn units per object unit: the largest drawn width over the object's width once known, else
  // the X axis length.
  double outputPerPixel = drawn.Width > 0 ? drawn.Width / fSize.Width : fFrame.AxisX.Length();
  double scale = host->DisplayScale() / outputPerPixel;
  if (!std::isfinite(scale) || scale <= 0) return;
  // Example: a scale of 0.7 has log2 -0.515, times 4 -2.06, rounded to -2, so it becomes 2^-0.5,
  // about 0.707, which nearby scales share.
  scale = std::exp2(std::round(std::log2(scale) * kShadowScaleSteps) / kShadowScaleSteps);
  TShadowPictureParams params{fShadow.Size, fShadow.SpreadIndex, static_cast<float>(scale)};
  std::string name = ShadowPictureName(params, sourceName);
  // Same shadow as already asked for: nothing to do.
  if (name == fShadowName) return;
  // Until the new one is there the object draws without shadow.
  fShadowName = name;
  fShadowPadding = viv::ShadowPadding(params);
  fShadowPicture.Reset();
  fChanged = true;
  TRef<TVivSlideHost> keep(host);
  // The maker holds the host by reference, so the host outlives the queued work.
  auto make = [keep, name]() { return TRef<TPictureStore>(keep->OpenPicture(name).Store()); };
  // Without a task queue the shadow is made at once.
  if (!host->PictureTasks) {
    fShadowPicture = make();
    return;
  }
  TVivSlideHost* ready = host;
  // Queued under TaskOwner, which Cleanup and RemoveChild cancel; the completion hands the picture
  // over through fArrivedLock and fShadowArrived, which TakeArrivedShadow reads when drawing, and
  // calls the host's PictureReady hook.
  host->PictureTasks->Add(TaskOwner(), make, [this, name, ready](TRef<TPictureStore> picture) {
    {
      std::lock_guard guard(fArrivedLock);
      fArrivedName = name;
      fArrivedShadow = std::move(picture);
    }
    fShadowArrived.store(true);
    if (ready->PictureReady) ready->PictureReady();
  });
}

void TVivObject::TakeArrivedShadow() {
  // The flag is cleared as it is read, so each arrival is handled once.
  if (!fShadowArrived.exchange(false)) return;
  std::lock_guard guard(fArrivedLock);
  // A shadow asked for before the picture changed again is not this one's.
  if (fArrivedName == fShadowName) fShadowPicture = std::move(fArrivedShadow);
  // A picture that does not match is dropped.
  fArrivedShadow.Reset();
}

TVec3 TVivObject::ShadowShift() const {
  TPointF screen = ShadowOffset();
  if (!fShadow.ThreeD) return {screen.X, screen.Y, 0};
  // Distance is a percentage of the base size, scaled by the geometric mean of the axis lengths:
  // unit axes, Distance 10 and base 200 give 20, which angle 90 puts wholly along the Y axis.
  double d = std::sqrt(static_cast<double>(fFrame.AxisX.Length()) * fFrame.AxisY.Length()) *
             fShadow.Distance * ShadowBaseSize() / 100;
  double theta = Radians(fShadow.Angle);
  auto unit = [](const TVec3& v) {
    float length = v.Length();
    return length > 0 ? v * (1 / length) : TVec3{};
  };
  return unit(fFrame.AxisX) * static_cast<float>(d * std::cos(theta)) +
         unit(fFrame.AxisY) * static_cast<float>(d * std::sin(theta));
}

void TVivObject::SetShadowEnable(bool enabled) {
  // The object is marked changed only when the value differs, as in the two setters below.
  if (enabled == fShadow.Enabled) return;
  fShadow.Enabled = enabled;
  fChanged = true;
}

void TVivObject::SetShadowDistance(float distance) {
  if (distance == fShadow.Distance) return;
  fShadow.Distance = distance;
  fChanged = true;
}

void TVivObject::SetShadowAngle(double angle) {
  if (angle == fShadow.Angle) return;
  fShadow.Angle = angle;
  fChanged = true;
}

// --- drawing

bool TVivObject::IsChanged() const {
  // A shadow that arrived but was not yet taken also needs a draw, as does any changed descendant.
  if (fChanged || fGeometryChanged || fShadowArrived.load()) return true;
  return std::any_of(fChildren.begin(), fChildren.end(),
                     [](const TRef<TVivObject>& child) { return child->IsChanged(); });
}

float TVivObject::GetBlur() const {
  // The slide's width as drawn: the same show blurs alike in any window.
  TVivSlide* slide = GetSlide();
  // Without a slide the object's own width is used.
  float width = slide ? slide->Size().Width : fSize.Width;
  TVivSlideHost* host = GetHost();
  float scale = host ? host->DisplayScale() : 1;
  return width * scale * Value(kBlur);
}

float TVivObject::GetOpacity() const {
  TVivSlide* slide = GetSlide();
  // The slide's opacity scale is a percentage: 50 halves Opacity; without a slide Opacity is
  // unchanged.
  float scale = slide ? slide->GetOpacityScale() : 100;
  return scale * Opacity() / 100;
}

void TVivObject::FrameDone(TObjectDrawer& drawer) {
  for (auto& child : fChildren) child->FrameDone(drawer);
}

void TVivObject::PrepareFrame(TObjectDrawer& drawer, double time) {
  for (auto& child : fChildren) child->PrepareFrame(drawer, time);
}

bool TVivObject::SideTestShows() const {
  // HideMode 0 shows both sides, as does an object without a host.
  if (fHideMode == 0) return true;
  TVivSlideHost* host = GetHost();
  if (!host) return true;
  float facing = SideFacing(fFrame, host->Camera());
  // Facing below 0 shows only HideMode 1; facing 0 or more shows even modes, so mode 1 shows one
  // side, 2 the other and 3 neither.
  if (facing < 0) return fHideMode == 0 || fHideMode == 1;
  return (fHideMode & 1) == 0;
}

bool TVivObject::IsShown() const { return fVisible && !fHiddenByParent && SideTestShows(); }

void TVivObject::Draw(TObjectDrawer& drawer) {
  // The state is committed even when not shown, clearing its flags; children go to the drawer
  // whether this object shows or not.
  if (IsShown()) DrawSelf(drawer);
  CommitState(false);
  for (auto& child : fChildren) drawer.DrawItem(*child);
}

// --- services

TVivSlideHost* TVivObject::GetHost() const { return fParent ? fParent->GetHost() : nullptr; }

TVivSlide* TVivObject::GetSlide() const {
  // An object's tree never changes its root, and geometry asks for it often.
  if (!fSlide) {
    const TVivObject* root = this;
    while (root->fParent) root = root->fParent;
    // A root that is not a slide gives null, which is not cached, so the walk repeats on every
    // call.
    fSlide = dynamic_cast<TVivSlide*>(const_cast<TVivObject*>(root));
  }
  return fSlide;
}

// --- interaction

bool TVivObject::ToLocal(TPointF screen, TPointF& local) const {
  if (!fFrame.Valid) return false;
  TVivSlideHost* host = GetHost();
  // Without a host the ray runs straight along Z from one unit behind the point.
  TVec3 camera = host ? host->Camera() : TVec3{screen.X, screen.Y, -1};
  // The ray from the camera through the screen point meets the object's plane:
  // origin + u X + v Y = camera + t (point - camera).
  TVec3 direction = TVec3{screen.X, screen.Y, 0} - camera;
  TVec3 rhs = camera - fFrame.Origin;
  TVec3 negative = direction * -1;
  // Cramer's rule on [X Y -d](u, v, t) = camera - origin; a near-zero determinant means the ray
  // runs along the plane.
  float det = Dot(fFrame.AxisX, Cross(fFrame.AxisY, negative));
  if (std::fabs(det) < kMinSolveDeterminant) return false;
  float u = Dot(rhs, Cross(fFrame.AxisY, negative)) / det;
  float v = Dot(fFrame.AxisX, Cross(rhs, negative)) / det;
  // An edge-on plane through the camera meets every ray at the camera itself,
  // and planes behind it are not seen at all.
  float t = Dot(fFrame.AxisX, Cross(fFrame.AxisY, rhs)) / det;
  if (t <= kMinRayFraction) return false;
  // The rect's edges count as inside.
  local = {u - fRectOrigin.X, v - fRectOrigin.Y};
  return local.X >= 0 && local.Y >= 0 && local.X <= fSize.Width && local.Y <= fSize.Height;
}

TVivObject* TVivObject::FindAt(TPointF screen, TObjectFilterProc filter, void* argument) {
  // A hidden parent hides its whole subtree from hits.
  if (fHiddenByParent) return nullptr;
  // Children are tried last first, the one drawn on top before those under it, and before this
  // object, even when this object is not visible.
  for (auto it = fChildren.rbegin(); it != fChildren.rend(); ++it)
    if (TVivObject* found = (*it)->FindAt(screen, filter, argument)) return found;
  if (!fVisible || !SideTestShows()) return nullptr;
  TPointF local;
  if (!ToLocal(screen, local) || !HitsContent(local)) return nullptr;
  // A refused object gives null, so the caller goes on with its remaining children.
  if (filter && !filter(*this, argument)) return nullptr;
  return this;
}

TVivObject* TVivObject::HitTest(TPointF screen, bool recurse) {
  // Only this object's rect is tested, without visibility, side test or content.
  if (recurse) return FindAt(screen);
  TPointF local;
  return ToLocal(screen, local) ? this : nullptr;
}

// --- drawn-size estimate

void TVivObject::ResetDrawnSize() {
  // The estimate runs ResetDrawnSize, then AccumulateDrawnSize, which may run several times and
  // keeps the largest values, then FinishDrawnSize.
  fMaxWidthRaw = fMaxHeightRaw = 0;
  fMinDepth = 0;
  fDrawnSizeStarted = false;
  for (auto& child : fChildren) child->ResetDrawnSize();
}

void TVivObject::AccumulateDrawnSize(const TVec3& camera) {
  float x0 = fRectOrigin.X, y0 = fRectOrigin.Y, x1 = x0 + fSize.Width, y1 = y0 + fSize.Height;
  TVec3 p0 = fFrame.Point(x0, y0), p1 = fFrame.Point(x1, y0), p2 = fFrame.Point(x1, y1),
        p3 = fFrame.Point(x0, y1);
  float zoom = Zoom() * 0.01f;
  // The longer of two opposite edges, so a foreshortened quad counts at its widest; Zoom is in
  // percent.
  float width = zoom * std::max((p1 - p0).Length(), (p2 - p3).Length());
  float height = zoom * std::max((p3 - p0).Length(), (p2 - p1).Length());
  float depth = std::min({p0.Z, p1.Z, p2.Z, p3.Z});
  fMaxWidthRaw = std::max(fMaxWidthRaw, width);
  fMaxHeightRaw = std::max(fMaxHeightRaw, height);
  // The first accumulation takes the depth as it is, later ones keep the nearest.
  fMinDepth = fDrawnSizeStarted ? std::min(fMinDepth, depth) : depth;
  fDrawnSizeStarted = true;
  for (auto& child : fChildren) child->AccumulateDrawnSize(camera);
}

void TVivObject::FinishDrawnSize(const TVec3& camera) {
  // Perspective enlargement at the nearest corner: camera Z -1000 and depth -200 give 1 / (1 -
  // 0.2) = 1.25, depth 500 gives 1 / 1.5, and a depth not above the camera's Z gives 1.
  float q = fMinDepth > camera.Z ? 1 / (1 - fMinDepth / camera.Z) : 1;
  fMaxDrawnSize = {fMaxWidthRaw * q, fMaxHeightRaw * q};
  for (auto& child : fChildren) child->FinishDrawnSize(camera);
}

TSizeF ReadSizeKey(const TIniObject& block, TSizeF fallback) {
  // Without a Size key the fallback is returned; entries are read as whole numbers, missing ones
  // as 0.
  if (!block.FindItem("Size")) return fallback;
  TCommaList size = block.ReadList("Size");
  return {static_cast<float>(size.ReadInteger(0, 0)), static_cast<float>(size.ReadInteger(1, 0))};
}

}  // namespace viv
