/*
 * Implements a bordered container window around an optional inner control, together with its
 * style, the controller that shares one style among many, and the view info that paints it. Style
 * getters look for an assigned value in the style itself, then along its chain of controllers, and
 * fall back to a default. Changes of style, focus, size or mouse position lead to
 * RefreshContainerState, which recalculates the view info, places the inner control, shapes the
 * window and invalidates it; Paint then works from the view info. Handlers reached on the way may
 * free these objects, hence the TLiveToken checks before members are touched again.
 */
#include "kxContainer.h"

#include <algorithm>
#include <cctype>

#include "Messages.h"
#include "kxThemeManager.h"
#include "kxUxTheme.h"

namespace {

// Tells each of a controller's styles in turn while it is still one of
// them: a handler an earlier style reached (an editor's resize) may free the
// later ones with their editors (a freed style leaves the list), or the
// controller with its form.
template <class F>
void TellStyles(const TObject* AController, const std::vector<TkxContainerStyle*>& AStyles,
                F Tell) {
  TLiveToken alive(AController);
  // The walk uses a copy because telling a style can change AStyles. A pointer from the copy is
  // used only after it has been found in the live list again.
  const std::vector<TkxContainerStyle*> styles = AStyles;
  for (TkxContainerStyle* s : styles) {
    if (std::find(AStyles.begin(), AStyles.end(), s) == AStyles.end()) continue;
    Tell(s);
    // AStyles is a member of the controller, so it must not be read once the controller is gone.
    if (!alive) return;
  }
}

constexpr int kShadowSize = 3;
constexpr int kTmtBorderColor = 3801;
constexpr int kTmtFillColor = 3802;
constexpr int kObjIdHScroll = -6;
constexpr int kObjIdVScroll = -5;
constexpr DWORD kStateUnavailable = 0x1;
constexpr DWORD kStateInvisible = 0x8000;
constexpr DWORD kStateOffscreen = 0x10000;

// GetStyleValueName indexes this table with the style value itself, so the order must follow the
// values 0 to 7.
const char* const kStyleValueNames[8] = {
    "BorderColor", "BorderStyle", "Color",  "Edges",
    "Font",        "HotTrack",    "Shadow", "TransparentBorder"};

struct TContainerUnitState {
  TkxScreenCanvas* screenCanvas = nullptr;
  TkxGetScrollBarInfo getScrollBarInfo = nullptr;
  long long cursorQueries = 0;
};

// The state is built on first use, so it does not depend on the order in which static objects are
// initialised.
TContainerUnitState& ContainerUnitState() {
  static TContainerUnitState state;
  return state;
}

// The four strips of R outside AInner.
void ContainerStripsOutside(const TRect& R, const TRect& AInner, TRect (&AStrips)[4]) {
  // The top and bottom strips take the full width and the side strips only the inner height, so no
  // corner is covered twice. For 0,0,10,10 around 2,2,8,8 the top strip is 0,0,10,2 and the left
  // one 0,2,2,8. A strip may be empty, and callers check for that.
  AStrips[0] = TRect(R.Left, R.Top, R.Right, AInner.Top);
  AStrips[1] = TRect(R.Left, AInner.Bottom, R.Right, R.Bottom);
  AStrips[2] = TRect(R.Left, AInner.Top, AInner.Left, AInner.Bottom);
  AStrips[3] = TRect(AInner.Right, AInner.Top, R.Right, AInner.Bottom);
}

bool IsEmptyContainerRect(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

}  // namespace

// The states combine by addition: active and hot together give 1 + 4 = 5.
int ContainerStateBits(TkxContainerState AState) {
  int bits = 0;
  if (AState.Contains(csActive)) bits |= 1;
  if (AState.Contains(csDisabled)) bits |= 2;
  if (AState.Contains(csHotTrack)) bits |= 4;
  if (AState.Contains(csNormal)) bits |= 8;
  return bits;
}

TkxContainerStyle* TkxContainerStyleMeta::Create(TPersistent* AOwner, bool ADirectMode) const {
  return ::Create<TkxContainerStyle>(AOwner, ADirectMode);
}

TkxContainerViewInfo* TkxContainerViewInfoMeta::Create() const {
  return ::Create<TkxContainerViewInfo>();
}

// ---------------------------------------------------------------------------
// TkxContainerStyle

TkxContainerStyle::TkxContainerStyle(TPersistent* AOwner, bool ADirectMode)
    : TkxInterfacedPersistent(AOwner), directMode_(ADirectMode) {
  // In direct mode no font is created; the style merely borrows the one passed to SetFont, and
  // colour and font count as assigned from the start.
  if (!directMode_) {
    font_ = ::Create<TFont>();
    ownsFont_ = true;
    font_->OnChange = TNotifyEvent(this, &TkxContainerStyle::FontChanged);
  } else {
    assigned_ = {csvColor, csvFont};
  }
  lookAndFeel_ = ::Create<TkxLookAndFeel>(this);
  lookAndFeel_->OnChanged =
      TkxLookAndFeelChangedEvent(this, &TkxContainerStyle::LookAndFeelChanged);
}

const TPropTable& TkxContainerStyle::PublishedProperties() {
  using S = TkxContainerStyle;
  // AssignedValues itself is not stored. The setters called on reading mark their own values as
  // assigned, which rebuilds the set.
  static constexpr TPropInfo props[] = {
      Published<&S::AssignedValues, &S::SetAssignedValues>("AssignedValues").Stored(false),
      Published<&S::BorderColor, &S::SetBorderColor>("BorderColor")
          .StoredIf<&S::IsBorderColorStored>(),
      Published<&S::BorderStyle, &S::SetBorderStyle>("BorderStyle")
          .StoredIf<&S::IsBorderStyleStored>(),
      Published<&S::Color, &S::SetColor>("Color").StoredIf<&S::IsColorStored>(),
      Published<&S::Edges, &S::SetEdges>("Edges").StoredIf<&S::IsEdgesStored>(),
      Published<&S::Font, &S::SetFont>("Font").StoredIf<&S::IsFontStored>(),
      Published<&S::HotTrack, &S::SetHotTrack>("HotTrack").StoredIf<&S::IsHotTrackStored>(),
      Published<&S::LookAndFeel, &S::SetLookAndFeel>("LookAndFeel"),
      Published<&S::Shadow, &S::SetShadow>("Shadow").StoredIf<&S::IsShadowStored>(),
      Published<&S::StyleController, &S::SetStyleController>("StyleController"),
      Published<&S::TransparentBorder, &S::SetTransparentBorder>("TransparentBorder")
          .StoredIf<&S::IsTransparentBorderStored>(),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

TkxContainerStyle::~TkxContainerStyle() {
  FreeAndNil(lookAndFeel_);
  if (ownsFont_) FreeAndNil(font_);
}

void TkxContainerStyle::BeforeDestruction() {
  // Set before the controller is left: RemoveStyle changes the look-and-feel, and Changed must not
  // call the owner's handler for a style that is going away.
  destroying_ = true;
  if (controller_) controller_->RemoveStyle(this);
  controller_ = nullptr;
  TkxInterfacedPersistent::BeforeDestruction();
}

TkxContainer* TkxContainerStyle::OwnerContainer() const {
  // Null when the owner is something else, such as a style controller; callers must test the
  // result.
  return dynamic_cast<TkxContainer*>(Owner());
}

// Returns the nearest style holding the value: this one, then its controller's style, then that
// style's controller's, and so on. Null means nobody assigned it and the caller must use the
// default.
TkxContainerStyle* TkxContainerStyle::FindAssigned(TkxContainerStyleValue AValue) {
  // SetStyleController keeps the chain free of rings, so the walk ends.
  for (TkxContainerStyle* s = this; s;) {
    if (s->assigned_.Contains(AValue)) return s;
    s = s->controller_ ? s->controller_->Style() : nullptr;
  }
  return nullptr;
}

TkxContainerStyleValues TkxContainerStyle::AssignedValues() const {
  // A direct style reports all eight values as assigned, whatever assigned_ holds.
  if (!directMode_) return assigned_;
  TkxContainerStyleValues all;
  for (int i = 0; i < 8; ++i) all.Include(i);
  return all;
}

void TkxContainerStyle::SetAssignedValues(TkxContainerStyleValues Value) {
  TkxContainerStyleValues v;
  for (int i = 0; i < 32; ++i)
    if (Value.Contains(i)) v.Include(i);
  assigned_ = v;
  // If the new set lacks the font, the controller's font has to be fetched before the owner is
  // told.
  UpdateFont();
  Changed();
}

template <class T>
void TkxContainerStyle::SetValue(T& AField, const T& Value, TkxContainerStyleValue AIndex) {
  // An equal value still goes through when it was not assigned before: from then on the style
  // holds it itself and no longer follows its controller.
  if (assigned_.Contains(AIndex) && AField == Value) return;
  AField = Value;
  assigned_.Include(AIndex);
  Changed();
}

TColor TkxContainerStyle::BorderColor() {
  if (directMode_) return clDefault;
  TkxContainerStyle* s = FindAssigned(csvBorderColor);
  return s ? s->borderColor_ : DefaultBorderColor();
}
void TkxContainerStyle::SetBorderColor(TColor Value) {
  SetValue(borderColor_, Value, csvBorderColor);
}

TkxContainerBorderStyle TkxContainerStyle::BorderStyle() {
  // A direct style looks only at its own assignment and does not consult a controller.
  if (directMode_) return assigned_.Contains(csvBorderStyle) ? borderStyle_ : DefaultBorderStyle();
  TkxContainerStyle* s = FindAssigned(csvBorderStyle);
  return s ? s->borderStyle_ : DefaultBorderStyle();
}
void TkxContainerStyle::SetBorderStyle(TkxContainerBorderStyle Value) {
  SetValue(borderStyle_, Value, csvBorderStyle);
}

void TkxContainerStyle::SetColor(TColor Value) { SetValue(color_, Value, csvColor); }

TkxBorders TkxContainerStyle::Edges() {
  if (directMode_) return {};
  TkxContainerStyle* s = FindAssigned(csvEdges);
  return s ? s->edges_ : DefaultEdges();
}
void TkxContainerStyle::SetEdges(TkxBorders Value) { SetValue(edges_, Value, csvEdges); }

bool TkxContainerStyle::HotTrack() {
  if (directMode_) return assigned_.Contains(csvHotTrack) ? hotTrack_ : DefaultHotTrack();
  TkxContainerStyle* s = FindAssigned(csvHotTrack);
  return s ? s->hotTrack_ : DefaultHotTrack();
}
void TkxContainerStyle::SetHotTrack(bool Value) { SetValue(hotTrack_, Value, csvHotTrack); }

bool TkxContainerStyle::Shadow() {
  if (directMode_) return false;
  TkxContainerStyle* s = FindAssigned(csvShadow);
  return s ? s->shadow_ : DefaultShadow();
}
void TkxContainerStyle::SetShadow(bool Value) { SetValue(shadow_, Value, csvShadow); }

bool TkxContainerStyle::TransparentBorder() {
  if (directMode_) return true;
  TkxContainerStyle* s = FindAssigned(csvTransparentBorder);
  return s ? s->transparentBorder_ : DefaultTransparentBorder();
}
void TkxContainerStyle::SetTransparentBorder(bool Value) {
  SetValue(transparentBorder_, Value, csvTransparentBorder);
}

void TkxContainerStyle::SetFont(TFont* Value) {
  if (directMode_) {
    // Only the pointer is kept, so the caller's font must outlive its use here.
    font_ = Value;
    assigned_.Include(csvFont);
    Changed();
    return;
  }
  if (!Value) return;
  // Assigning the font raises FontChanged. The flag mutes it, so that the change is reported once,
  // by the call to Changed below.
  internalFont_ = true;
  font_->Assign(Value);
  internalFont_ = false;
  assigned_.Include(csvFont);
  Changed();
}

void TkxContainerStyle::SetFontColor(TColor Value) {
  if (directMode_) {
    fontColor_ = Value;
    Changed();
  } else {
    // This route reports through FontChanged, which also marks the font as assigned.
    font_->SetColor(Value);
  }
}

void TkxContainerStyle::FontChanged(TObject*) {
  if (internalFont_) return;
  assigned_.Include(csvFont);
  Changed();
}

TColor TkxContainerStyle::GetColor() {
  if (directMode_) return color_;
  TkxContainer* owner = OwnerContainer();
  // With ParentColor on, the parent's colour wins here even over an assigned one.
  // GetEffectiveColor asks in the opposite order: for an assigned white on a grey parent this
  // method gives grey and that one white.
  if (owner && owner->ParentColor() && owner->Parent()) return owner->Parent()->Color();
  TkxContainerStyle* s = FindAssigned(csvColor);
  return s ? s->color_ : DefaultColor();
}

TColor TkxContainerStyle::GetEffectiveColor() {
  if (directMode_) return color_;
  if (TkxContainerStyle* s = FindAssigned(csvColor)) return s->color_;
  TkxContainer* owner = OwnerContainer();
  if (owner && owner->ParentColor() && owner->Parent()) return owner->Parent()->Color();
  return DefaultColor();
}

bool TkxContainerStyle::IsValueAssigned(TkxContainerStyleValue AValue) {
  if (AValue < 0 || AValue > 7) return false;
  // Counts a value assigned anywhere along the controller chain, while IsValueStored looks at this
  // style alone.
  return FindAssigned(AValue) != nullptr;
}

bool TkxContainerStyle::IsValueStored(TkxContainerStyleValue AValue) {
  if (!assigned_.Contains(AValue)) return false;
  TkxContainer* owner = OwnerContainer();
  // Values the container hides are not written out, even when they are assigned.
  return !(owner && owner->GetHiddenStyleValues().Contains(AValue));
}

bool TkxContainerStyle::GetStyleValueName(TkxContainerStyleValue AValue, AnsiString& AName) {
  if (AValue < 0 || AValue > 7) return false;
  AName = kStyleValueNames[AValue];
  return true;
}

TkxContainerBorderStyle TkxContainerStyle::DefaultBorderStyle() {
  switch (lookAndFeel_->Kind()) {
    case lfFlat:
      return cbsFlat;
    case lfStandard:
      return cbs3D;
    default:
      return cbsUltraFlat;
  }
}

void TkxContainerStyle::UpdateFont() {
  // An assigned font is the style's own and must not be overwritten by the controller's.
  if (directMode_ || assigned_.Contains(csvFont) || !controller_ || !controller_->Style()) return;
  TkxContainerStyle* s = controller_->Style()->FindAssigned(csvFont);
  if (!s || !s->font_) return;
  // The font is copied into the style's own object. Without the flag, FontChanged would mark the
  // copy as assigned and the style would stop following its controller.
  internalFont_ = true;
  font_->Assign(s->font_);
  internalFont_ = false;
}

void TkxContainerStyle::Changed() {
  // Any number of changes under the lock leave just this flag, so they end in a single notice.
  if (updateLock_ > 0) {
    changedWhileLocked_ = true;
    return;
  }
  changedWhileLocked_ = false;
  // The owner's handler may free the owner, and the style with it.
  if (!directMode_ && OnChanged && !destroying_) OnChanged(this);
}

void TkxContainerStyle::EndUpdate() {
  if (updateLock_ < 1) return;
  --updateLock_;
  // In nested locks the inner call merely sets the flag again. With two locks and one change, the
  // first EndUpdate leaves the count at 1 and reports nothing; the second brings it to 0 and
  // reports.
  if (changedWhileLocked_) Changed();
}

void TkxContainerStyle::LookAndFeelChanged(TkxLookAndFeel*, TkxLookAndFeelValues) { Changed(); }

void TkxContainerStyle::ControllerStyleChanged() {
  // The font comes first, so that the owner already finds the new one when Changed reaches it.
  UpdateFont();
  Changed();
}

void TkxContainerStyle::StyleControllerChanged() {
  UpdateFont();
  Changed();
}

void TkxContainerStyle::ControllerRemoved(TkxStyleController* AController) {
  // A notice from a controller this style has already left is ignored.
  if (controller_ != AController) return;
  // The look-and-feel's change restyles the owner, whose resize handler may
  // free it with this style.
  TLiveToken alive(this);
  // The link to the departing controller's look-and-feel must be cut before that object is freed
  // with its style.
  lookAndFeel_->SetMasterLookAndFeel(nullptr);
  if (!alive) return;
  controller_ = nullptr;
  TkxStyleController* fallback = GetDefaultStyleController();
  // The default controller may be the very one going away; the style is then left without any.
  if (fallback && fallback != AController) {
    controller_ = fallback;
    fallback->AddStyle(this);
    if (!alive) return;
  }
  StyleControllerChanged();
}

// The default controller is reported as null, and SetStyleController turns null back into the
// default. A copied or stored style thus follows whatever default is in force, not one particular
// object.
TkxStyleController* TkxContainerStyle::GetStyleController() {
  return controller_ == GetDefaultStyleController() ? nullptr : controller_;
}

void TkxContainerStyle::SetStyleController(TkxStyleController* Value) {
  if (!Value) Value = GetDefaultStyleController();
  // Refuse any controller whose chain leads back here: the value lookup
  // would otherwise go round the ring for ever.
  for (TkxStyleController* c = Value; c && c->Style();) {
    if (c->Style() == this) return;
    c = c->Style()->controller_;
  }
  if (Value == controller_) return;
  // Leaving the old controller and joining the new one each change the
  // look-and-feel, which restyles the owner, whose handlers may free it with
  // this style.
  TLiveToken alive(this);
  if (controller_) {
    controller_->RemoveStyle(this);
    if (!alive) return;
  }
  controller_ = Value;
  if (controller_) {
    controller_->AddStyle(this);
    if (!alive) return;
  }
  StyleControllerChanged();
}

void TkxContainerStyle::RestoreDefaults() {
  // The lock gathers the changes made to this style below into one notice.
  BeginUpdate();
  if (TkxContainer* owner = OwnerContainer()) {
    owner->SetParentColor(false);
    owner->SetParentFont(true);
  }
  lookAndFeel_->SetAssignedValues({});
  SetAssignedValues({});
  EndUpdate();
}

void TkxContainerStyle::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TkxContainerStyle*>(Source);
  if (!src) {
    TkxInterfacedPersistent::Assign(Source);
    return;
  }
  BeginUpdate();
  // The setter is used, not the field, because the style has to enter the controller's list. A
  // controller that would close a ring is refused, and the present one stays.
  SetStyleController(src->GetStyleController());
  lookAndFeel_->Assign(src->lookAndFeel_);
  borderColor_ = src->borderColor_;
  borderStyle_ = src->borderStyle_;
  edges_ = src->edges_;
  hotTrack_ = src->hotTrack_;
  shadow_ = src->shadow_;
  transparentBorder_ = src->transparentBorder_;
  color_ = src->color_;
  // A direct source keeps its font colour apart from its font, so the colour is read and applied
  // separately.
  const TColor fontColor = src->FontColor();
  if (directMode_) {
    font_ = src->font_;
    fontColor_ = fontColor;
  } else if (src->font_) {
    internalFont_ = true;
    font_->Assign(src->font_);
    font_->SetColor(fontColor);
    internalFont_ = false;
  }
  // The flags are copied as they stand, so a value the source takes from its controller stays
  // inherited here too.
  assigned_ = src->assigned_;
  Changed();
  EndUpdate();
}

// ---------------------------------------------------------------------------
// TkxStyleController

TkxStyleController::TkxStyleController(TComponent* AOwner) : TComponent(AOwner) {}

const TPropTable& TkxStyleController::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TkxStyleController::Style, &TkxStyleController::SetStyle>("Style"),
      Published<&TkxStyleController::OnStyleChanged, &TkxStyleController::OnStyleChanged>(
          "OnStyleChanged"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

void TkxStyleController::AfterConstruction() {
  // The style is made here and not in the constructor, where the class reference of a descendant
  // could not be reached yet.
  style_ = GetStyleClass()->Create(this, false);
  style_->OnChanged = TNotifyEvent(this, &TkxStyleController::StyleChanged);
  TComponent::AfterConstruction();
}

void TkxStyleController::BeforeDestruction() {
  // From here on StyleChanged no longer passes changes on to the attached styles.
  destroying_ = true;
  // Each style falls back to its default controller.
  TellStyles(this, styles_, [this](TkxContainerStyle* s) { s->ControllerRemoved(this); });
  styles_.clear();
  TComponent::BeforeDestruction();
}

TkxStyleController::~TkxStyleController() {
  // The event is detached first, so freeing the style cannot call back into a controller that is
  // half gone.
  if (style_) style_->OnChanged = {};
  FreeAndNil(style_);
}

void TkxStyleController::Loaded() {
  TComponent::Loaded();
  // Attached styles are told once more after loading, when the values read from the form are
  // complete.
  StyleChanged(style_);
}

void TkxStyleController::StyleChanged(TObject*) {
  TLiveToken alive(this);
  // The event comes first with the controller's own style; NotifyStyleChanged then raises it again
  // for the attached styles, with the attached style as argument.
  if (OnStyleChanged) OnStyleChanged(this, style_);
  if (!alive || destroying_) return;
  TellStyles(this, styles_, [this](TkxContainerStyle* s) { NotifyStyleChanged(s); });
}

void TkxStyleController::NotifyStyleChanged(TkxContainerStyle* AStyle) {
  TLiveToken alive(this);
  AStyle->ControllerStyleChanged();
  if (alive && OnStyleChanged) OnStyleChanged(this, AStyle);
}

void TkxStyleController::AddStyle(TkxContainerStyle* AStyle) {
  // A style joining twice is listed once, so it is told of a change once; its look-and-feel is
  // tied to the controller's in either case.
  if (std::find(styles_.begin(), styles_.end(), AStyle) == styles_.end()) styles_.push_back(AStyle);
  AStyle->LookAndFeel()->SetMasterLookAndFeel(style_->LookAndFeel());
}

void TkxStyleController::RemoveStyle(TkxContainerStyle* AStyle) {
  styles_.erase(std::remove(styles_.begin(), styles_.end(), AStyle), styles_.end());
  AStyle->LookAndFeel()->SetMasterLookAndFeel(nullptr);
}

// ---------------------------------------------------------------------------
// TkxContainerViewInfo

void TkxContainerViewInfo::Assign(TObject* Source) {
  // Only ClientRect is taken over; the other members come from the next calculation. A source of
  // another class changes nothing.
  if (auto* src = dynamic_cast<TkxContainerViewInfo*>(Source)) ClientRect = src->ClientRect;
}

HRGN TkxContainerViewInfo::GetChangedRegion(TkxContainerViewInfo*) {
  // The base reports no changed area, as an empty region. Every call creates a new GDI object,
  // which the receiver has to delete.
  return CreateRectRgn(0, 0, 0, 0);
}

void TkxContainerViewInfo::OffsetRects(int DX, int DY) {
  OffsetRect(BorderRect.Ptr(), DX, DY);
  OffsetRect(Bounds.Ptr(), DX, DY);
  OffsetRect(ClientRect.Ptr(), DX, DY);
}

void TkxContainerViewInfo::Paint(TkxCanvas* ACanvas) {
  if (ACanvas->RectVisible(Bounds)) InternalPaint(ACanvas);
}

// The flat and 3D styles are drawn as two nested rings, the second one pixel further in. R is
// passed by value, so shrinking it does not touch the caller's rectangle.
void TkxContainerViewInfo::DrawBorder(TkxCanvas* ACanvas, TRect R) {
  switch (BorderStyle) {
    case cbsSingle:
    case cbsThick:
    case cbsUltraFlat:
      ACanvas->FrameRect(R, BorderColor, BorderWidth);
      break;
    case cbsFlat:
      ACanvas->Draw3DEdge(R, true, true, Edges);
      InflateRect(R.Ptr(), -1, -1);
      ACanvas->FrameRect(R, clBtnFace, 1);
      break;
    case cbs3D:
      ACanvas->Draw3DEdge(R, true, true, Edges);
      InflateRect(R.Ptr(), -1, -1);
      ACanvas->DrawSideFrame(R, cl3DDkShadow, cl3DLight, Edges, 1);
      break;
    case cbsNone:
      break;
  }
}

void TkxContainerViewInfo::InternalPaint(TkxCanvas* ACanvas) {
  if (NativeStyle) {
    HTHEME theme = GetThemeHandle(ThemeClassIndex);
    // Starting from Bounds means that if the theme call fills in nothing, the whole area is
    // background and the frame strips are empty.
    TRect content = Bounds;
    ::GetThemeBackgroundContentRect(theme, ACanvas->Handle(), NativePart, NativeState, Bounds.Ptr(),
                                    content.Ptr());
    ACanvas->SetBrushColor(BackgroundColor);
    ACanvas->FillRect(content);
    // The frame takes the border colour of the combo box theme whatever theme class the container
    // itself uses.
    COLORREF border = 0;
    ::GetThemeColor(GetThemeHandle(totComboBox), 1, 1, kTmtBorderColor, &border);
    ACanvas->SetBrushColor(static_cast<TColor>(border));
    TRect strips[4];
    // Only the strips around the content are filled, so the frame does not paint over the
    // background just drawn.
    ContainerStripsOutside(Bounds, content, strips);
    for (const TRect& s : strips)
      if (!IsEmptyContainerRect(s)) ACanvas->FillRect(s);
    return;
  }
  TRect R = BorderRect;
  // Left and top always grow by the border width, right and bottom only where that edge is shown,
  // so the shadow touches the visible edge. With BorderRect 2,2,98,18, width 2 and no right edge,
  // the shadow is drawn for 0,0,98,20 and the border afterwards for 0,0,100,20.
  R.Left -= BorderWidth;
  R.Top -= BorderWidth;
  if (Edges.Contains(bRight)) R.Right += BorderWidth;
  if (Edges.Contains(bBottom)) R.Bottom += BorderWidth;
  // The shadow must come before the border: it excludes its area from clipping, which keeps the
  // full border rectangle from painting over it.
  if (Shadow) DrawContainerShadow(ACanvas, R);
  if (!Edges.Contains(bRight)) R.Right += BorderWidth;
  if (!Edges.Contains(bBottom)) R.Bottom += BorderWidth;
  DrawBorder(ACanvas, R);
  ACanvas->SetBrushColor(BackgroundColor);
  ACanvas->FillRect(BorderRect);
}

// ---------------------------------------------------------------------------
// Unit routines

bool StringsEqual(const AnsiString& S1, const AnsiString& S2, bool ACaseSensitive) {
  if (ACaseSensitive) return S1 == S2;
  // CharUpperBuffA changes its buffer in place, so the comparison works on copies. It applies the
  // Windows case rules and is not limited to the ASCII letters.
  AnsiString a = S1, b = S2;
  if (!a.empty()) CharUpperBuffA(a.data(), static_cast<DWORD>(a.size()));
  if (!b.empty()) CharUpperBuffA(b.data(), static_cast<DWORD>(b.size()));
  return a == b;
}

// AInsets holds four margins, not a position: 0,0,100,20 less 2,2,5,5 leaves 2,2,95,15. Margins
// larger than the rectangle turn it inside out, as nothing is clamped.
void DeflateRectByRect(TRect& R, const TRect& AInsets) {
  R.Left += AInsets.Left;
  R.Top += AInsets.Top;
  R.Right -= AInsets.Right;
  R.Bottom -= AInsets.Bottom;
}

TRect GetControlRect(TControl* AControl) {
  return TRect(0, 0, AControl->Width(), AControl->Height());
}

bool IsControlHandle(TWinControl* AControl, HWND AWnd) {
  // HandleAllocated is asked first because asking for Handle would create the window.
  return AControl && AControl->HandleAllocated() && AControl->Handle() == AWnd;
}

void InvalidateRectOutside(HWND AWnd, const TRect& R, const TRect& AInnerRect, bool AErase) {
  // With nothing to spare in the middle, the whole of R is invalidated.
  if (IsEmptyContainerRect(AInnerRect)) {
    ::InvalidateRect(AWnd, R.Ptr(), AErase);
    return;
  }
  TRect strips[4];
  ContainerStripsOutside(R, AInnerRect, strips);
  for (const TRect& s : strips)
    if (!IsEmptyContainerRect(s)) ::InvalidateRect(AWnd, s.Ptr(), AErase);
}

void InvalidateControlRect(TWinControl* AControl, const TRect& R, bool AErase) {
  // Without a window there is nothing to repaint, and reading Handle would create one.
  if (AControl->HandleAllocated()) ::InvalidateRect(AControl->Handle(), R.Ptr(), AErase);
}

void DrawContainerShadow(TkxCanvas* ACanvas, const TRect& R) {
  ACanvas->SetBrushColor(clBtnShadow);
  // For R 0,0,100,20 the shadow is a strip 3,20,100,23 below and one 100,3,103,23 at the right;
  // the second includes the corner.
  ACanvas->FillRect(TRect(R.Left + kShadowSize, R.Bottom, R.Right, R.Bottom + kShadowSize));
  ACanvas->FillRect(
      TRect(R.Right, R.Top + kShadowSize, R.Right + kShadowSize, R.Bottom + kShadowSize));
  // The excluded areas start at R's own edges, so they also take in the two unpainted notches at
  // the ends of the shadow. Later drawing through this canvas leaves both strips alone.
  ACanvas->ExcludeClipRect(TRect(R.Left, R.Bottom, R.Right, R.Bottom + kShadowSize));
  ACanvas->ExcludeClipRect(TRect(R.Right, R.Top, R.Right + kShadowSize, R.Bottom + kShadowSize));
}

void SetWindowShadowRegion(HWND AWnd, const TRect& R, bool ANative, bool AShadow,
                           const TRect& AExcludeRect) {
  // GetWindowRgn copies into an existing region, so an empty one has to be made first. ERROR means
  // the window has no region.
  HRGN current = CreateRectRgn(0, 0, 0, 0);
  const bool hasRegion = GetWindowRgn(AWnd, current) != ERROR;
  if (ANative) {
    // A native frame uses the full window. The region is removed only if there is one, which
    // avoids a needless redraw.
    if (hasRegion) SetWindowRgn(AWnd, nullptr, TRUE);
    DeleteObject(current);
    return;
  }
  HRGN wanted = CreateRectRgnIndirect(R.Ptr());
  // The shape is the rectangle joined with a copy of it moved by the shadow size: 0,0,100,20
  // together with 3,3,103,23. The notches at top right and bottom left stay outside the window.
  if (AShadow) {
    TRect moved = R;
    OffsetRect(moved.Ptr(), kShadowSize, kShadowSize);
    HRGN copy = CreateRectRgnIndirect(moved.Ptr());
    CombineRgn(wanted, wanted, copy, RGN_OR);
    DeleteObject(copy);
  }
  if (!AExcludeRect.IsEmpty()) {
    HRGN cut = CreateRectRgnIndirect(AExcludeRect.Ptr());
    CombineRgn(wanted, wanted, cut, RGN_DIFF);
    DeleteObject(cut);
  }
  // SetWindowRgn redraws the window and sends it messages, so an equal region is not set again. It
  // then still belongs to this function and must be deleted.
  if (hasRegion && EqualRgn(current, wanted)) {
    DeleteObject(wanted);
  } else {
    SetWindowRgn(AWnd, wanted, TRUE);  // the system owns it now
  }
  DeleteObject(current);
}

// Null before InitializeContainer and again after FinalizeContainer.
TkxScreenCanvas* GetScreenCanvas() { return ContainerUnitState().screenCanvas; }

int MouseButtonToContainerButton(TMouseButton Button) {
  switch (Button) {
    case mbLeft:
      return 1;
    case mbRight:
      return 2;
    default:
      return 3;
  }
}

TPoint GetCursorScreenPos() {
  ++ContainerUnitState().cursorQueries;
  // The point starts at zero, so a failed query yields 0,0 and not random values.
  POINT p{};
  GetCursorPos(&p);
  return TPoint(p.x, p.y);
}

TPoint GetMessageCursorPos() {
  const DWORD pos = GetMessagePos();
  // The casts to short keep the sign: on a screen left of the primary one the low word FFF6 means
  // -10, not 65526.
  return TPoint(static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos)));
}

long long CursorQueryCount() { return ContainerUnitState().cursorQueries; }

TShiftState GetCurrentShiftState() { return KeyboardStateToShiftState(); }

TkxGetScrollBarInfo& GetScrollBarInfoFunction() { return ContainerUnitState().getScrollBarInfo; }

bool CanGetScrollBarInfo() { return ContainerUnitState().getScrollBarInfo != nullptr; }

void FreeNotificationIfAssigned(TComponent* AComponent, TComponent* AOther) {
  if (AOther) AOther->FreeNotification(AComponent);
}

void RemoveFreeNotificationIfAssigned(TComponent* AComponent, TComponent* AOther) {
  if (AOther) AOther->RemoveFreeNotification(AComponent);
}

void TkxFreeNotificator::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // The event comes for any component whose removal reaches this object, so the handler must
  // compare the argument with the one it cares about.
  if (Operation == opRemove && OnFreeNotification) OnFreeNotification(AComponent);
}

void InitializeContainer() {
  TContainerUnitState& state = ContainerUnitState();
  state.screenCanvas = ::Create<TkxScreenCanvas>();
  // The function is looked up by name at run time. If it is not found, the pointer stays null,
  // CanGetScrollBarInfo answers false and the scroll bars are not mirrored.
  if (HMODULE user = GetModuleHandleA("User32.dll"))
    state.getScrollBarInfo = reinterpret_cast<TkxGetScrollBarInfo>(
        reinterpret_cast<void (*)()>(GetProcAddress(user, "GetScrollBarInfo")));
}

void FinalizeContainer() {
  TContainerUnitState& state = ContainerUnitState();
  FreeAndNil(state.screenCanvas);
  state.getScrollBarInfo = nullptr;
}

// ---------------------------------------------------------------------------
// TkxContainer: construction

TkxContainer::TkxContainer(TComponent* AOwner) : TkxControl(AOwner) { creating_ = true; }

// The style and view info come from the final class's class references.
void TkxContainer::AfterConstruction() {
  // An in-place container gets a direct style, which borrows its font and ignores controllers for
  // most values.
  style_ = GetStyleClass()->Create(this, IsInplace());
  style_->OnChanged = TNotifyEvent(this, &TkxContainer::StyleChangedStep);
  viewInfo_ = GetViewInfoClass()->Create();
  // The container's own look-and-feel follows the style's, so settings made on the style reach it.
  LookAndFeel()->SetMasterLookAndFeel(style_->LookAndFeel());
  TControlStyle cs = ControlStyle();
  cs.Include(csCaptureMouse);
  cs.Include(csSetCaption);
  SetControlStyle(cs);
  TkxControl::AfterConstruction();
  SetTabStop(true);
  // These run while creating_ is still set, so ColorChanged does not record clWindow in the style
  // as an assigned colour.
  SetParentColor(false);
  SetColor(clWindow);
  // From here on changes of colour, font, size and style take effect; until now the handlers
  // returned early.
  creating_ = false;
}

void TkxContainer::BeforeDestruction() {
  destroying_ = true;
  StopMouseTracking(this);
  TkxControl::BeforeDestruction();
}

TkxContainer::~TkxContainer() {
  StopMouseTracking(this);
  FreeAndNil(viewInfo_);
  // The style is freed last and must not report to the container any more, whose view info is
  // already gone.
  if (style_) style_->OnChanged = {};
  FreeAndNil(style_);
}

bool TkxContainer::IsContainerDestroying() {
  return ComponentState().Contains(csDestroying) || destroying_;
}

TWinControl* TkxContainer::GetInnerControl() {
  // Without an inner control the container stands in for it, so the result is not null.
  return innerControl_ ? innerControl_ : static_cast<TWinControl*>(this);
}

void TkxContainer::LockAlignControls(bool ALock) {
  // Locks nest, and an unlock too many is ignored, so the count does not go below zero.
  if (ALock)
    ++alignLock_;
  else if (alignLock_ > 0)
    --alignLock_;
}

// ---------------------------------------------------------------------------
// Geometry and view info

void TkxContainer::GetBorderExtent(TRect& R) {
  // With hot tracking the border may change its width as the mouse comes and goes, for instance
  // from 0 to 2. A constant margin of 2 keeps the inner control from moving each time.
  if (style_->TransparentBorder() || style_->HotTrack()) {
    R = TRect(2, 2, 2, 2);
  } else {
    const int w = viewInfo_->BorderWidth;
    R = TRect(w, w, w, w);
  }
  if (HasShadow()) {
    R.Right += 3;
    R.Bottom += 3;
  }
}

// A native frame has no shadow, so NativeStyle must be up to date before this is asked.
bool TkxContainer::HasShadow() { return style_->Shadow() && !viewInfo_->NativeStyle; }

void TkxContainer::GetVisibleBounds(TRect& R) {
  R = TRect(0, 0, Width(), Height());
  if (viewInfo_->NativeStyle) return;
  TRect extent;
  GetBorderExtent(extent);
  // First the full margin is taken off, then the border width is given back on the sides that show
  // an edge. A 100 by 20 container with margin 2, border width 1 and all edges gives 1,1,99,19.
  DeflateRectByRect(R, extent);
  const int w = viewInfo_->BorderWidth;
  const TkxBorders edges = style_->Edges();
  if (edges.Contains(bLeft)) R.Left -= w;
  if (edges.Contains(bTop)) R.Top -= w;
  if (edges.Contains(bRight)) R.Right += w;
  if (edges.Contains(bBottom)) R.Bottom += w;
}

int TkxContainer::GetThemeStateId() {
  // The order of the tests sets the precedence: disabled beats active, and active beats hot.
  // ContainerState must already be calculated.
  if (!Enabled()) return 4;
  if (viewInfo_->ContainerState.Contains(csActive)) return 5;
  if (viewInfo_->ContainerState.Contains(csHotTrack)) return 2;
  return 1;
}

namespace {
// Rows: hot state 0 and 1, hot state 2; columns: the style's border style.
constexpr TkxContainerBorderStyle kEffectiveBorderStyle[2][6] = {
    {cbsNone, cbsSingle, cbsThick, cbsFlat, cbs3D, cbsSingle},
    {cbsFlat, cbsThick, cbsThick, cbs3D, cbs3D, cbsSingle}};
// Indexed by the effective border style out of the table above, not by the one set in the style.
constexpr int kBorderWidths[6] = {0, 1, 2, 2, 2, 1};
}  // namespace

void TkxContainer::CalculateViewInfo(const TPoint& P, bool AHotTrackAllowed) {
  TkxContainerViewInfo& vi = *viewInfo_;
  vi.Bounds = TRect(0, 0, Width(), Height());
  vi.ThemeClassIndex = GetThemeClassIndex();
  // Native drawing needs both the setting and a theme handle; without a handle the container falls
  // back to its own border.
  vi.NativeStyle = style_->LookAndFeel()->NativeStyle() && GetThemeHandle(vi.ThemeClassIndex);
  if (vi.NativeStyle) vi.NativePart = GetThemePartId();
  // HasShadow reads NativeStyle, so this line has to follow the one that sets it.
  vi.Shadow = HasShadow();

  TkxContainerState state;
  if (Enabled()) {
    if (IsDesigning())
      state.Include(csNormal);
    else if (Focused())
      state.Include(csActive);
    else
      state.Include(csNormal);
    if (!IsDesigning() && AHotTrackAllowed) {
      TRect visible;
      // These bounds still rest on the border width of the previous calculation, because the new
      // width depends on the hot state being worked out here.
      GetVisibleBounds(visible);
      if (visible.Contains(TPoint(P.X, P.Y))) state.Include(csHotTrack);
    }
  } else {
    state.Include(csDisabled);
  }
  vi.ContainerState = state;

  const bool hotTrack = style_->HotTrack();
  if (!hotTrack)
    vi.HotState = 0;
  else if (state.Contains(csActive) || state.Contains(csHotTrack))
    vi.HotState = 2;
  else
    vi.HotState = 1;

  const TkxContainerBorderStyle borderStyle = style_->BorderStyle();
  // Only hot state 2 selects the second row: a cbsSingle border is then drawn as cbsThick and
  // becomes two pixels wide.
  vi.BorderStyle = kEffectiveBorderStyle[vi.HotState == 2 ? 1 : 0][borderStyle];
  // The border width comes first: the border extent may depend on it.
  vi.BorderWidth = kBorderWidths[vi.BorderStyle];
  TRect extent;
  GetBorderExtent(extent);
  vi.BorderRect = vi.Bounds;
  DeflateRectByRect(vi.BorderRect, extent);
  vi.Edges = style_->Edges();
  vi.ClientRect = vi.BorderRect;
  // GetThemeStateId reads ContainerState, so this must come after the state has been stored.
  if (vi.NativeStyle) vi.NativeState = GetThemeStateId();

  // The style's own value is tested here, because the table has already turned cbsUltraFlat into
  // cbsSingle in vi.BorderStyle.
  if (borderStyle == cbsUltraFlat) {
    const bool highlight = state.Contains(csActive) || (state.Contains(csHotTrack) && hotTrack) ||
                           (IsDesigning() && Enabled());
    vi.BorderColor = highlight ? clHighlight : clBtnShadow;
  } else {
    vi.BorderColor = style_->BorderColor();
  }

  if (vi.NativeStyle) {
    if (Enabled()) {
      vi.SetBackgroundColor(Color());
    } else {
      COLORREF fill = 0;
      ::GetThemeColor(GetThemeHandle(vi.ThemeClassIndex), vi.NativePart, vi.NativePart,
                      kTmtFillColor, &fill);
      vi.SetBackgroundColor(static_cast<TColor>(fill));
    }
  } else {
    vi.SetBackgroundColor(Enabled() ? style_->GetColor() : clBtnFace);
  }
}

// ---------------------------------------------------------------------------
// Refresh

bool TkxContainer::RefreshContainerState(const TPoint& P, int, TShiftState Shift, bool) {
  // Placing the inner control can bring the code back here through a resize; the flag breaks that
  // circle. A container being destroyed is left as it is.
  if (settingInnerBounds_ || IsContainerDestroying()) return true;
  // The hot look is allowed only while no shift key or mouse button is held.
  CalculateViewInfo(P, Shift.Empty() && style_->HotTrack());
  // The steps that follow read the view info just calculated, so the calculation has to come
  // first.
  SetInnerControlBounds();
  ApplyStyleToInnerControl();
  SetContainerRegion();
  if (HandleAllocated()) {
    // With an inner control only the ring outside BorderRect is invalidated, which spares the area
    // the inner control covers. Nothing is erased, since Paint fills the background.
    if (innerControl_)
      InvalidateRectOutside(Handle(), viewInfo_->Bounds, viewInfo_->BorderRect, false);
    else
      ::InvalidateRect(Handle(), nullptr, FALSE);
  }
  return true;
}

void TkxContainer::ShortRefreshContainer(bool AIsMouseEvent) {
  // Nothing is lost without a window: CreateHandle refreshes once it exists.
  if (!HandleAllocated() || IsContainerDestroying()) return;
  // Every change of data or style refreshes every editor it reaches, many
  // times over: the cursor, needed there for the hot look alone, is taken
  // where the thread's last message found it, not asked of the display.
  const TPoint cursor = AIsMouseEvent ? GetCursorScreenPos() : GetMessageCursorPos();
  RefreshContainerState(ScreenToClient(cursor), 0, GetCurrentShiftState(), AIsMouseEvent);
}

void TkxContainer::SetContainerRegion() {
  if (!HandleAllocated()) return;
  TRect R = viewInfo_->Bounds;
  TRect extent;
  GetBorderExtent(extent);
  // The window is cut down to the border that is really drawn. Pixels of the margin outside it no
  // longer belong to the window, so the parent shows through there.
  DeflateRectByRect(R, extent);
  const int w = viewInfo_->BorderWidth;
  const TkxBorders edges = viewInfo_->Edges;
  if (edges.Contains(bLeft)) R.Left -= w;
  if (edges.Contains(bTop)) R.Top -= w;
  if (edges.Contains(bRight)) R.Right += w;
  if (edges.Contains(bBottom)) R.Bottom += w;
  SetWindowShadowRegion(Handle(), R, viewInfo_->NativeStyle, viewInfo_->Shadow);
}

void TkxContainer::SetInnerControlBounds() {
  if (!innerControl_) return;
  const TRect& R = viewInfo_->ClientRect;
  // Unchanged bounds are left alone, which saves the inner control a move and its resize handlers.
  if (innerControl_->BoundsRect() == R) return;
  // A resize handler reached by the inner control's move may free the
  // container: the flag is put back only on a live one.
  const TLiveToken alive(this);
  settingInnerBounds_ = true;
  try {
    MoveOwn(this, [&] { innerControl_->SetBoundsRect(R); });
  } catch (...) {
    if (alive) settingInnerBounds_ = false;
    throw;
  }
  settingInnerBounds_ = false;
}

void TkxContainer::ApplyStyleToInnerControl() {
  if (!innerControl_) return;
  innerControl_->SetColor(viewInfo_->BackgroundColor);
  innerControl_->Font()->Assign(Font());
  // Assign has brought the font's colour along, so the grey for a disabled container has to be set
  // after it.
  innerControl_->Font()->SetColor(Enabled() ? Font()->Color() : clBtnShadow);
}

// ---------------------------------------------------------------------------
// Style application

// The style's notice runs as a step: the style applied resizes a container
// that sizes itself, and a resize handler may free it (with the style); the
// code that changed the style goes on.
void TkxContainer::StyleChangedStep(TObject* Sender) {
  RunStep(this, [&] { StyleChanged(Sender); });
}

void TkxContainer::StyleChanged(TObject*) {
  // While loading, single changes are skipped; Loaded applies the finished style once.
  if (creating_ || ComponentState().Contains(csLoading)) return;
  ApplyStyle();
}

void TkxContainer::ApplyStyle() {
  ShortRefreshContainer(false);
  // The font applied resizes a control that sizes itself, and a resize
  // handler may free it: the flag is put back only on a live one.
  const TLiveToken alive(this);
  // The flag tells ColorChanged and FontChanged that the change comes from the style, so they
  // refresh the container instead of writing the value back.
  applyingStyle_ = true;
  try {
    // The colour is compared first, so that an unchanged one neither clears ParentColor nor raises
    // ColorChanged.
    if (style_->GetEffectiveColor() != Color()) {
      SetParentColor(false);
      SetColor(style_->GetColor());
    }
    if (style_->Font()) Font()->Assign(style_->Font());
  } catch (...) {
    if (alive) applyingStyle_ = false;
    throw;
  }
  EndPathIfFreed(alive);
  applyingStyle_ = false;
}

void TkxContainer::ColorChanged() {
  TkxControl::ColorChanged();
  if (!style_ || creating_) return;
  // Changes run both ways. A colour set on the control goes to the style, whose notice leads to
  // ApplyStyle; a colour coming from there only needs a refresh. The flag keeps the two from
  // calling each other in turn.
  if (applyingStyle_)
    ShortRefreshContainer(false);
  else
    style_->SetColor(Color());
}

void TkxContainer::FontChanged() {
  // The base class may report a font before the style exists, so only the inherited reaction runs
  // then.
  if (!style_ || creating_) {
    TkxControl::FontChanged();
    return;
  }
  if (!applyingStyle_) {
    // The control's own font becomes the style's, not a local choice.
    style_->SetFont(Font());
    TkxContainerStyleValues v = style_->AssignedValues();
    v.Exclude(csvFont);
    style_->SetAssignedValues(v);
    return;
  }
  TkxControl::FontChanged();
  ResetInnerControlRegion();
  UpdateInnerControlScrollBars();
  ShortRefreshContainer(false);
  if (innerControl_) innerControl_->Font()->Assign(Font());
}

void TkxContainer::Loaded() {
  TkxControl::Loaded();
  ApplyStyle();
}

void TkxContainer::CMParentColorChanged(TMessage& Message) {
  // The old colour is kept because the inherited handler may already change Color; the comparison
  // at the end needs the earlier value.
  const TColor before = Color();
  TkxControl::CMParentColorChanged(Message);
  if (!style_) return;
  if (!style_->AssignedValues().Contains(csvColor) || ParentColor()) {
    TkxContainerStyleValues v = style_->AssignedValues();
    v.Exclude(csvColor);
    style_->BeginUpdate();
    // The field is written directly because SetAssignedValues would send a change notice.
    // ApplyStyle is called below if the colour really differs.
    style_->assigned_ = v;
    style_->EndUpdate();
  }
  if (style_->GetEffectiveColor() != before || Color() != before) ApplyStyle();
}

void TkxContainer::CMParentFontChanged(TMessage& Message) {
  // Remembered because the inherited handler can pass the new font to the style and mark it as
  // assigned. A font that was merely inherited must not end up as a choice of the style's own.
  const bool wasAssigned = style_ && style_->AssignedValues().Contains(csvFont);
  TkxControl::CMParentFontChanged(Message);
  if (!style_) return;
  if (!ParentFont()) style_->UpdateFont();
  if (!wasAssigned) {
    TkxContainerStyleValues v = style_->AssignedValues();
    v.Exclude(csvFont);
    style_->assigned_ = v;
  }
}

// ---------------------------------------------------------------------------
// Inner control region and scroll bars

bool TkxContainer::GetInnerControlRegionRect(const TRect& R, TControl* AControl, TRect& ARegion) {
  // The result is in the control's own coordinates. With R 2,2,98,18 and a control at 0,2 of size
  // 100 by 16, the left side loses 2 and the right side 2, giving 2,0,98,16. True means that at
  // least one side was cut.
  ARegion = TRect(0, 0, AControl->Width(), AControl->Height());
  bool cut = false;
  if (AControl->Left() < R.Left) {
    ARegion.Left += R.Left - AControl->Left();
    cut = true;
  }
  if (AControl->Top() < R.Top) {
    ARegion.Top += R.Top - AControl->Top();
    cut = true;
  }
  if (AControl->Left() + AControl->Width() > R.Right) {
    ARegion.Right -= AControl->Left() + AControl->Width() - R.Right;
    cut = true;
  }
  if (AControl->Top() + AControl->Height() > R.Bottom) {
    ARegion.Bottom -= AControl->Top() + AControl->Height() - R.Bottom;
    cut = true;
  }
  return cut;
}

bool TkxContainer::InnerControlRegionChanged(TControl* AControl,
                                             const std::optional<TRect>& ARegion) {
  // Only the inner control's region is remembered, so for other controls the answer is that it
  // changed.
  if (AControl != innerControl_) return true;
  // A difference also exists when just one of the two has a region; only then may the rectangles
  // themselves be compared.
  if (innerRegion_.has_value() != ARegion.has_value()) return true;
  return ARegion && !(*innerRegion_ == *ARegion);
}

void TkxContainer::StoreInnerControlRegion(TControl* AControl,
                                           const std::optional<TRect>& ARegion) {
  if (AControl == innerControl_) innerRegion_ = ARegion;
}

void TkxContainer::AlignControls(TControl* AControl, TRect& Rect) {
  // A container that accepts child controls aligns them as usual. Otherwise children are not moved
  // here: a window that sticks out of Rect is clipped to it.
  if (ControlStyle().Contains(csAcceptsControls)) {
    TkxControl::AlignControls(AControl, Rect);
    return;
  }
  if (alignLock_ > 0 || IsOwnScrollControl(AControl)) return;
  if (!AControl) {
    TkxControl::AlignControls(AControl, Rect);
    return;
  }
  auto* win = dynamic_cast<TWinControl*>(AControl);
  if (!win || !win->HandleAllocated() || creating_) return;
  TRect region;
  std::optional<TRect> wanted;
  if (GetInnerControlRegionRect(Rect, AControl, region)) wanted = region;
  // An unchanged region is not set again, and its window is not disturbed.
  if (!InnerControlRegionChanged(AControl, wanted)) return;
  if (wanted) {
    HRGN rgn = CreateRectRgnIndirect(wanted->Ptr());
    win->SetWindowRegion(rgn);
    DeleteObject(rgn);
  } else {
    win->SetWindowRegion(nullptr);
  }
  StoreInnerControlRegion(AControl, wanted);
}

void TkxContainer::UpdateInnerControlScrollBars() {
  if (!innerControl_ || !UsesOwnScrollBars() || !HScrollBar() || IsContainerDestroying() ||
      !CanGetScrollBarInfo() || updatingScrollBars_)
    return;
  // Moving and showing the bars can trigger another update; the flag lets that one return at once.
  updatingScrollBars_ = true;
  for (TkxControlScrollBar* bar : {HScrollBar(), VScrollBar()}) {
    const bool horz = bar == HScrollBar();
    if (!Parent() || !HandleAllocated() || !innerControl_->HandleAllocated()) continue;
    SCROLLBARINFO info{};
    // Windows rejects the call unless the size of the structure is filled in.
    info.cbSize = sizeof(info);
    if (!GetScrollBarInfoFunction()(innerControl_->Handle(), horz ? kObjIdHScroll : kObjIdVScroll,
                                    &info))
      continue;
    // Element 0 describes the scroll bar as a whole; the further elements belong to its parts.
    const DWORD state = info.rgstate[0];
    if (state & (kStateInvisible | kStateOffscreen)) {
      bar->SetVisible(false);
      continue;
    }
    bar->SetEnabled(Enabled() && !(state & kStateUnavailable));
    TRect r(info.rcScrollBar.left, info.rcScrollBar.top, info.rcScrollBar.right,
            info.rcScrollBar.bottom);
    // Windows reports screen coordinates. Only the corner is converted, and the size is carried
    // over unchanged.
    const TPoint tl = ScreenToClient(TPoint(r.Left, r.Top));
    r = TRect(tl.X, tl.Y, tl.X + r.Width(), tl.Y + r.Height());
    // A position that does not fit inside the container cannot be shown, so the bar is emptied and
    // hidden.
    if (r.Left < 0 || r.Top < 0 || r.Width() > Width() || r.Height() > Height()) {
      bar->SetBoundsRect(TRect(0, 0, 0, 0));
      bar->SetVisible(false);
      continue;
    }
    bar->SetBoundsRect(r);
    bar->SetCtl3D(false);
    bar->SetVisible(true);
    bar->BringToFront();
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    if (GetScrollInfo(innerControl_->Handle(), horz ? SB_HORZ : SB_VERT, &si)) {
      // The page is limited to the maximum and the maximum is kept at or above the minimum. With a
      // range of 0 to 9 and a page of 20 the bar gets a page of 9.
      const int page = std::min(static_cast<int>(si.nPage), si.nMax);
      bar->SetScrollParams(si.nMin, std::max(si.nMax, si.nMin), std::max(page, 0), si.nPos);
    }
  }
  updatingScrollBars_ = false;
}

// ---------------------------------------------------------------------------
// Focus and keyboard

bool TkxContainer::Focused() {
  if (IsDesigning()) return false;
  // Focus in the inner control counts as focus of the container, so the border looks active while
  // the user types there.
  return TkxControl::Focused() || (innerControl_ && innerControl_->Focused());
}

void TkxContainer::SetFocus() {
  if (IsDesigning() || Focused()) return;
  TkxControl::SetFocus();
  // The focus may have landed on the container's own window, or handlers may have sent it
  // elsewhere. Only in the first case is it handed on to the inner control, and the form is told
  // which control is active.
  if (HandleAllocated() && GetFocus() == Handle() && innerControl_ &&
      innerControl_->HandleAllocated()) {
    SetFocusToInnerControl();
    if (TCustomForm* form = GetParentForm(this)) form->FocusControl(innerControl_);
  }
}

void TkxContainer::SetFocusToInnerControl() {
  if (innerControl_ && innerControl_->HandleAllocated()) ::SetFocus(innerControl_->Handle());
}

bool TkxContainer::FocusesOnMouseDown() {
  if (innerMouseDown_) return false;
  // A click on the frame does not take the focus while the inner control holds it.
  return !(innerControl_ && innerControl_->HandleAllocated() && innerControl_->Focused());
}

bool TkxContainer::AllowFocus() {
  return !(innerControl_ && innerControl_->HandleAllocated() && innerControl_->Focused());
}

void TkxContainer::FocusChanged() {
  // OnFocusChanged may free the container.
  TLiveToken alive(this);
  TkxControl::FocusChanged();
  if (alive) ShortRefreshContainer(false);
}

void TkxContainer::KeyDown(WORD& Key, TShiftState Shift) {
  TLiveToken alive(this);
  TkxControl::KeyDown(Key, Shift);
  if (!alive) return;
  // Only plain Tab and Shift+Tab move on; with Ctrl or Alt the key is left alone, as it is when
  // the container wants tabs for itself.
  if (Key == VK_TAB && Focused() && !Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl) &&
      !WantsTab()) {
    // Clearing the key keeps it from being handled a second time.
    Key = 0;
    if (TCustomForm* form = GetParentForm(this)) {
      form->SelectNext(this, !Shift.Contains(ssShift), true);
      if (!alive) return;
      // The search can come round to this container again, for instance when it is the only tab
      // stop. The focus then goes to the inner control once more.
      if (HandleAllocated() && GetFocus() == Handle() && innerControl_ &&
          innerControl_->HandleAllocated())
        SetFocusToInnerControl();
    }
  }
}

void TkxContainer::GetTabOrderList(std::vector<TWinControl*>& List) {
  TkxControl::GetTabOrderList(List);
  if (UsesDefaultTabOrder() || !innerControl_) return;
  TCustomForm* form = GetParentForm(this);
  if (!form || form->ActiveControl() != innerControl_) return;
  // The inner control takes the container's place in the list, so a search that starts from the
  // form's active control finds its position.
  std::replace(List.begin(), List.end(), static_cast<TWinControl*>(this), innerControl_);
}

// ---------------------------------------------------------------------------
// Mouse

void TkxContainer::MouseLeave() {
  StopMouseTracking(this);
  EndMouseTracking();
}

// OnMouseEnter and OnMouseLeave may free the container (a hover popup that
// closes its container when the mouse leaves it): nothing runs after that.
void TkxContainer::EndMouseTracking() {
  TLiveToken alive(this);
  MouseLeave(nullptr);
  if (alive) StopMouseTracking(this);
}

// To the user the inner control is a part of the container: the mouse going
// from the container onto its inner control, or back, neither leaves nor
// enters. The parts still hear it (hot buttons go cold); OnMouseEnter and
// OnMouseLeave tell only the coming onto the whole and the going from it.
void TkxContainer::MouseEnter(TControl* AControl) {
  TLiveToken alive(this);
  // The flag makes OnMouseEnter come once, even if this method runs again while the mouse moves
  // between the container and its inner control.
  if (!mouseInside_) {
    mouseInside_ = true;
    TkxControl::MouseEnter(AControl);
    if (!alive) return;
  }
  TRect bounds;
  GetVisibleBounds(bounds);
  StartMouseTracking(this, bounds, this);
}

void TkxContainer::MouseLeave(TControl* AControl) {
  TLiveToken alive(this);
  if (!IsCursorWithin()) {
    mouseInside_ = false;
    TkxControl::MouseLeave(AControl);
    if (!alive) return;
  }
  // The look is refreshed even if the mouse has merely gone onto the inner control, since the
  // position has changed.
  ShortRefreshContainer(true);
  StopMouseTracking(this);
}

bool TkxContainer::IsCursorWithin() {
  if (!HandleAllocated() || !IsWindowVisible(Handle())) return false;
  POINT p;
  if (!GetCursorPos(&p)) return false;
  // The topmost window under the cursor decides, so a popup covering the container counts as
  // outside, while the container's child windows count as inside.
  HWND at = WindowFromPoint(p);
  return at && (at == Handle() || IsChild(Handle(), at));
}

void TkxContainer::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxControl::MouseDown(Button, Shift, X, Y);
  // The position comes with the message, so the cursor does not have to be queried.
  if (alive) RefreshContainerState(TPoint(X, Y), MouseButtonToContainerButton(Button), Shift, true);
}

void TkxContainer::MouseMove(TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxControl::MouseMove(Shift, X, Y);
  if (!alive) return;
  RefreshContainerState(TPoint(X, Y), 0, Shift, true);
  TRect bounds;
  // Taken after the refresh, because the visible bounds depend on the border width it has just
  // calculated.
  GetVisibleBounds(bounds);
  StartMouseTracking(this, bounds, this);
}

void TkxContainer::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxControl::MouseUp(Button, Shift, X, Y);
  if (alive) RefreshContainerState(TPoint(X, Y), MouseButtonToContainerButton(Button), Shift, true);
}

void TkxContainer::DoContextPopup(TPoint MousePos, bool& Handled) {
  // A menu called by keyboard arrives with -1,-1 and has no place under the mouse, so the check
  // against ClientRect does not apply to it.
  const bool keyboard = MousePos.X == -1 && MousePos.Y == -1;
  if (contextMenuLock_ > 0 ||
      (!keyboard && !viewInfo_->ClientRect.Contains(TPoint(MousePos.X, MousePos.Y)))) {
    // Marking the request as handled suppresses the menu on the border or while it is locked.
    Handled = true;
    return;
  }
  TkxControl::DoContextPopup(MousePos, Handled);
}

void TkxContainer::WMSetCursor(TWMSetCursor& Message) {
  if (Message.CursorWnd() == Handle() && Message.HitTest() == HTCLIENT) {
    const TPoint p = ScreenToClient(GetCursorScreenPos());
    // Over the border the plain arrow is shown; the control's own cursor applies only inside
    // ClientRect.
    if (!viewInfo_->ClientRect.Contains(TPoint(p.X, p.Y))) {
      ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
      // A result of 1 tells Windows that the cursor has been set and stops further processing.
      Message.Result = 1;
      return;
    }
  }
  TkxControl::WMSetCursor(Message);
}

// ---------------------------------------------------------------------------
// Messages and other reactions

void TkxContainer::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case CN_KEYDOWN:
    case CN_KEYUP:
    case CN_CHAR:
      // Keys that reach the container's own window are passed on to the inner control, and the
      // container does not handle them itself.
      if (innerControl_ && innerControl_->HandleAllocated()) {
        Message.Result =
            SendMessageA(innerControl_->Handle(), Message.Msg, Message.WParam, Message.LParam);
        return;
      }
      break;
    case WM_SETFOCUS: {
      if (!Visible()) return;
      const HWND from = reinterpret_cast<HWND>(Message.WParam);
      // WParam names the window losing the focus. If it is the inner control, the focus has not
      // entered the container anew, and no focus handling runs.
      if (innerControl_ && IsControlHandle(innerControl_, from)) {
        Message.Result = 0;
        return;
      }
      TLiveToken alive(this);
      TkxControl::WndProc(Message);
      // The inherited handling may run handlers that free the container or remove the inner
      // control, so both are checked again before the focus is passed on.
      if (alive && innerControl_ && innerControl_->HandleAllocated() && innerControl_->CanFocus())
        SetFocusToInnerControl();
      return;
    }
    case WM_KILLFOCUS:
      // Here WParam names the window receiving the focus; going to the inner control does not
      // count as leaving the container.
      if (innerControl_ && IsControlHandle(innerControl_, reinterpret_cast<HWND>(Message.WParam))) {
        Message.Result = 0;
        return;
      }
      break;
    case WM_WINDOWPOSCHANGING:
      if (!IsContainerDestroying() && HandleAllocated() && GetFocus() == Handle() &&
          innerControl_ && innerControl_->HandleAllocated())
        SetFocusToInnerControl();
      break;
    case WM_NCPAINT:
      // The border is drawn by Paint inside the client area, so there is no non-client frame to
      // draw.
      Message.Result = 0;
      return;
    default:
      break;
  }
  TkxControl::WndProc(Message);
}

void TkxContainer::Notification(TComponent* AComponent, TOperation Operation) {
  TkxControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == innerControl_) {
    // The stored region goes with the control; a later inner control would otherwise be compared
    // with the region of its predecessor.
    innerControl_ = nullptr;
    innerRegion_.reset();
  }
}

void TkxContainer::CreateParams(TCreateParams& Params) {
  TkxControl::CreateParams(Params);
  // Without these class styles Windows does not invalidate the whole window on a change of size.
  // Resize takes care of the refresh.
  Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TkxContainer::CreateHandle() {
  TkxControl::CreateHandle();
  // Refreshes asked for without a window did nothing, so the new one gets its region and inner
  // bounds here.
  ShortRefreshContainer(false);
}

void TkxContainer::Resize() {
  TkxControl::Resize();
  // During construction the style and view info may not exist yet.
  if (!creating_) ShortRefreshContainer(false);
}

void TkxContainer::Paint() { viewInfo_->Paint(KxCanvas()); }

void TkxContainer::CMEnabledChanged(TMessage& Message) {
  TkxControl::CMEnabledChanged(Message);
  // The inner control and the scroll bars follow first; the refresh then calculates the disabled
  // colours and passes them on.
  if (innerControl_) innerControl_->SetEnabled(Enabled());
  if (HScrollBar()) HScrollBar()->SetEnabled(Enabled());
  if (VScrollBar()) VScrollBar()->SetEnabled(Enabled());
  ShortRefreshContainer(false);
}

void TkxContainer::CMCtl3DChanged(TMessage& Message) {
  TkxControl::CMCtl3DChanged(Message);
  ShortRefreshContainer(false);
}

void TkxContainer::CMSysColorChange(TMessage& Message) {
  TkxControl::CMSysColorChange(Message);
  ShortRefreshContainer(false);
}

void TkxContainer::KXMNCSizeChanged(TMessage& Message) {
  TkxControl::KXMNCSizeChanged(Message);
  ShortRefreshContainer(false);
}

void TkxContainer::CursorChanged() {
  TkxControl::CursorChanged();
  // The inner control covers most of the surface and has a cursor of its own, so it must be given
  // the new one as well.
  if (innerControl_) innerControl_->SetCursor(Cursor());
}

void TkxContainer::SetDragMode(TDragMode Value) {
  TkxControl::SetDragMode(Value);
  // Drags begin where the mouse is pressed, which is often the inner control, so it needs the same
  // drag settings as the container.
  if (innerControl_) innerControl_->SetDragMode(Value);
}

void TkxContainer::SetDragKind(TDragKind Value) {
  TkxControl::SetDragKind(Value);
  if (innerControl_) innerControl_->SetDragKind(Value);
}

KL_CLASS_IMPL(TkxContainerStyle)
KL_CLASS_IMPL(TkxStyleController)
KL_CLASS_IMPL(TkxContainerViewInfo)
KL_CLASS_IMPL(TkxContainer)
KL_CLASS_IMPL(TkxFreeNotificator)
