/*
 * Works out where an editor's border, buttons and client area lie and in which state they are, and
 * finds what must be repainted when that changes. The button collection holds the settings; the
 * view data combines them with the style, the bounds and the mouse input, and its Calculate writes
 * the result into a view info. Layout runs from the frame to the buttons to the client area, each
 * step using the one before. A view info keeps its button records between runs, since the next
 * button states depend on the previous ones. Compared with an earlier copy of itself, it yields
 * the changed region or invalidates the control.
 */
#include "kxEditViewInfo.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "kxEdit.h"
#include "kxEditDrawUtils.h"
#include "kxEditProperties.h"
#include "kxGraphics.h"
#include "kxThemeManager.h"

namespace {

// The component that owns a persistent object, through its owner chain.
TComponent* OwningComponent(TPersistent* AObject) {
  // The walk starts with AObject itself, so a component is its own answer. A null object, or a
  // chain without a component, gives nullptr.
  for (TPersistent* p = AObject; p; p = p->GetOwner())
    if (auto* c = dynamic_cast<TComponent*>(p)) return c;
  return nullptr;
}

// The right and bottom edges are outside, as in Windows rectangles: with Left 0 and Right 10, X =
// 9 is inside and X = 10 is not. Neighbouring buttons thus never both claim a point on their
// common edge.
bool RectContains(const TRect& R, const TPoint& P) {
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

// Compares the whole set, so Ctrl, Alt, Shift or a second mouse button held along with the left
// one makes it false. Only the double-click flag is tolerated.
bool IsLeftOnly(TShiftState Shift) {
  return Shift == TShiftState{ssLeft} || Shift == TShiftState{ssLeft, ssDouble};
}

}  // namespace

// ---------------------------------------------------------------------------
// TkxEditButton

TkxEditButton::TkxEditButton(TCollection* Collection) : TCollectionItem(Collection) {}

TkxEditButton::~TkxEditButton() { FreeAndNil(glyph_); }

// The first button added in the designer starts as the default one. The item is already in its
// collection here, so a count of 1 means it is alone and no sibling needs clearing. While a form
// loads the rule is off, or it would set a flag that the stored form does not have.
void TkxEditButton::AfterConstruction() {
  TCollectionItem::AfterConstruction();
  TCollection* collection = Collection();
  if (!collection || collection->Count() != 1) return;
  TComponent* owner = OwningComponent(collection);
  if (owner && owner->ComponentState().Contains(csDesigning) &&
      !owner->ComponentState().Contains(csLoading))
    default_ = true;
}

// TextColor is not listed here, although Assign copies it.
const TPropTable& TkxEditButton::PublishedProperties() {
  using B = TkxEditButton;
  static constexpr TPropInfo props[] = {
      Published<&B::Default, &B::SetDefault>("Default").Default(false),
      Published<&B::Glyph, &B::SetGlyph>("Glyph").StoredIf<&B::IsGlyphStored>(),
      Published<&B::Kind, &B::SetKind>("Kind").Default(bkDown),
      Published<&B::LeftAlignment, &B::SetLeftAlignment>("LeftAlignment").Default(false),
      Published<&B::Visible, &B::SetVisible>("Visible").Default(true),
      Published<&B::Width, &B::SetWidth>("Width").Default(0),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// Works through the setters so that their rules hold: taking over a set Default clears it on the
// siblings, and a negative Width already in this button stays. The glyph is read from the source's
// field, so a source without a bitmap is not made to create one, and nullptr clears ours.
void TkxEditButton::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TkxEditButton*>(Source);
  if (!src) {
    TCollectionItem::Assign(Source);
    return;
  }
  TCollection* collection = Collection();
  if (collection) collection->BeginUpdate();
  try {
    SetDefault(src->default_);
    SetGlyph(src->glyph_);
    SetKind(src->kind_);
    SetLeftAlignment(src->leftAlignment_);
    SetTextColor(src->textColor_);
    SetVisible(src->visible_);
    SetWidth(src->width_);
  } catch (...) {
    // The update count must be balanced on failure too, or the collection would stay silent
    // afterwards.
    if (collection) collection->EndUpdate();
    throw;
  }
  if (collection) collection->EndUpdate();
}

// Keeps at most one default button in a collection by clearing the others first. The recursion is
// one level deep, because a call with false skips the loop, and siblings already false return at
// once without a notice.
void TkxEditButton::SetDefault(bool Value) {
  if (default_ == Value) return;
  if (Value && Collection()) {
    TCollection* collection = Collection();
    for (int i = 0; i < collection->Count(); ++i) {
      auto* other = static_cast<TkxEditButton*>(collection->Items(i));
      if (other != this) other->SetDefault(false);
    }
  }
  default_ = Value;
  Changed(false);
}

// Created on first request, so even a read allocates the bitmap. Code that only wants to know
// whether there is a glyph should test the field, as IsGlyphStored does. The button owns the
// bitmap, and the hook reports direct edits of it to the collection.
TBitmap* TkxEditButton::Glyph() {
  if (!glyph_) {
    glyph_ = Create<TBitmap>();
    glyph_->OnChange = TNotifyEvent(this, &TkxEditButton::GlyphChanged);
  }
  return glyph_;
}

// Copies the contents, and the caller keeps Value. Passing nullptr frees the own bitmap, but does
// nothing when there is none or it is empty, so no needless change is reported.
void TkxEditButton::SetGlyph(TBitmap* Value) {
  if (!Value) {
    if (!glyph_ || glyph_->Empty()) return;
    FreeAndNil(glyph_);
    Changed(false);
    return;
  }
  Glyph()->Assign(Value);
  Changed(false);
}

bool TkxEditButton::IsGlyphStored() const { return glyph_ && !glyph_->Empty(); }

void TkxEditButton::GlyphChanged(TObject*) { Changed(false); }

void TkxEditButton::SetKind(TkxEditButtonKind Value) { SetField(kind_, Value); }
void TkxEditButton::SetLeftAlignment(bool Value) { SetField(leftAlignment_, Value); }
void TkxEditButton::SetTextColor(TColor Value) { SetField(textColor_, Value); }
void TkxEditButton::SetVisible(bool Value) { SetField(visible_, Value); }

void TkxEditButton::SetWidth(int Value) {
  // A negative stored width is final; the painter decides how it is drawn.
  if (width_ < 0) return;
  SetField(width_, Value);
}

// ---------------------------------------------------------------------------
// TkxEditButtons

TkxEditButtons::TkxEditButtons(TPersistent* AOwner)
    : TOwnedCollection(AOwner, &TkxEditButton::StaticClass()) {}

int TkxEditButtons::VisibleCount() const {
  int count = 0;
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Visible()) ++count;
  return count;
}

// The item is ignored: a listener gets the collection only and has to treat each notice as a
// change of the whole.
void TkxEditButtons::Update(TCollectionItem*) {
  if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------------------
// TkxEditButtonViewInfo

TkxEditButtonViewInfo* TkxEditButtonViewInfoMeta::Create() const {
  // The caller owns the new object; SetButtonsCount frees those it keeps in ButtonsInfo.
  return static_cast<TkxEditButtonViewInfo*>(NewInstance());
}

// Copies just what a later comparison and repaint need. Kind, Glyph, Width and VisibleBounds are
// left out, so such a copy serves as a previous state and not as something to paint from.
void TkxEditButtonViewInfo::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TkxEditButtonViewInfo*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  NativeState = src->NativeState;
  BackgroundColor = src->BackgroundColor;
  Bounds = src->Bounds;
  Style = src->Style;
  State = src->State;
}

// No previous record counts as a difference. Bounds are not compared, so a change of position
// alone is not reported by this test.
bool TkxEditButtonViewInfo::DiffersFrom(const TkxEditButtonViewInfo* APrev) const {
  return !APrev || APrev->State != State || APrev->Style != Style ||
         APrev->BackgroundColor != BackgroundColor || APrev->NativeState != NativeState;
}

// The caller owns the region. An unchanged button gives an empty region instead of nullptr, so
// that GetChangedRegion can combine it without a test.
TkxRegion* TkxEditButtonViewInfo::GetUpdateRegion(TkxEditButtonViewInfo* APrevViewInfo) {
  if (!DiffersFrom(APrevViewInfo)) return Create<TkxRegion>();
  return Create<TkxRegion>(Bounds);
}

bool TkxEditButtonViewInfo::Repaint(TWinControl* AControl, TkxEditButtonViewInfo* APrevViewInfo,
                                    const TPoint& AOffset) {
  if (!DiffersFrom(APrevViewInfo)) return false;
  // The offset is applied to a copy, because Bounds stay in the view info's own coordinates and
  // only the invalidated rectangle is moved to the control's.
  TRect R = Bounds;
  OffsetRect(R.Ptr(), AOffset.X, AOffset.Y);
  InvalidateControlRect(AControl, R, EraseBackground);
  return true;
}

// ---------------------------------------------------------------------------
// TkxCustomEditViewData

TkxCustomEditViewData* TkxCustomEditViewDataMeta::Create(TkxCustomEditProperties* AProperties,
                                                         TkxCustomEditStyle* AStyle,
                                                         bool AIsInplace) const {
  // The leading :: is needed, as a plain Create would find this member function. The three
  // arguments are only passed on, and the view data does not free the properties or the style.
  return ::Create<TkxCustomEditViewData>(AProperties, AStyle, AIsInplace);
}

TkxCustomEditViewData::TkxCustomEditViewData(TkxCustomEditProperties* AProperties,
                                             TkxCustomEditStyle* AStyle, bool AIsInplace)
    : IsInplace(AIsInplace), Properties(AProperties), Style(AStyle) {}

// Properties must be set by now, since LoadStyleData reads it untested. Style may be nullptr up to
// here, but Calculate needs one.
void TkxCustomEditViewData::AfterConstruction() {
  TPersistent::AfterConstruction();
  InitializeDefaults();
  TextColor = clDefault;
  BackgroundColor = clDefault;
  LoadStyleData();
}

bool TkxCustomEditViewData::CanPressButton(TkxCustomEditViewInfo*, int) { return true; }

// Despite the name the result is a border style, the one to paint for the given hot state. With
// ebsSingle, hot states 0 and 1 give ebsSingle and hot state 2 gives ebsThick; ebsUltraFlat gives
// ebsSingle in both rows. An editor in place has no border of its own. The clamp keeps a stray
// style value inside the table.
TkxEditBorderStyle TkxCustomEditViewData::GetBorderWidth(int AHotState) {
  // Rows: hot state 0 and 1, hot state 2; columns: BorderStyle.
  static constexpr TkxEditBorderStyle table[2][6] = {
      {ebsNone, ebsSingle, ebsThick, ebsFlat, ebs3D, ebsSingle},
      {ebsFlat, ebsThick, ebsThick, ebs3D, ebs3D, ebsSingle}};
  if (IsInplace) return ebsNone;
  const int column = std::clamp(static_cast<int>(BorderStyle), 0, 5);
  return table[AHotState == 2 ? 1 : 0][column];
}

void TkxCustomEditViewData::InitializeDefaults() {
  ContentOffset = TRect();
  Enabled = true;
}

// Takes a snapshot: a later change of the style's border, the alignment or the visible buttons
// reaches the view data only when this runs again. VisibleButtonCount matters most, as it fixes
// the number of slots laid out by CalculateButtonsViewInfo.
void TkxCustomEditViewData::LoadStyleData() {
  BorderStyle = Style ? Style->BorderStyle() : ebsNone;
  VisibleButtonCount = Properties->Buttons()->VisibleCount();
  IsValueSource = Properties->GetEditValueSource(false) == 0;
  TkxEditAlignment* alignment = Properties->Alignment();
  HorzAlignment = alignment->Horz();
  VertAlignment = alignment->Vert();
  NativeStyle = Style && IsNativeThemeUsed(Style->LookAndFeel(), totEdit);
}

// AExtent holds four margins, not a rectangle. Bounds (0, 0, 100, 20) with ClientRect (2, 2, 82,
// 18) give 2, 2, 18 and 2. The correction is the height missing for the tallest glyph button: a
// glyph of 16 with offsets 2 + 2 and a reserve of 4 needs 24, the margins supply 4, so cy becomes
// 20.
void TkxCustomEditViewData::CalculateClientExtent(TkxCanvas* ACanvas, TRect& AExtent,
                                                  TkxCustomEditViewInfo* AViewInfo,
                                                  TSize& ACorrection) {
  const TRect& b = AViewInfo->Bounds;
  const TRect& c = AViewInfo->ClientRect;
  AExtent = TRect(c.Left - b.Left, c.Top - b.Top, b.Right - c.Right, b.Bottom - c.Bottom);
  ACorrection = TSize(0, 0);
  if (!IsInplace && !InnerEdit) return;
  int needed = 0;
  for (TkxEditButtonViewInfo* button : AViewInfo->ButtonsInfo) {
    if (button->Kind != bkGlyph || !IsGlyphAssigned(button->Glyph)) continue;
    const TRect offsets = GetEditClientOffsets(ACanvas, this);
    const int height =
        button->Glyph->Height() + offsets.Top + offsets.Bottom + GetButtonContentReserve(button).cy;
    needed = std::max(needed, height);
  }
  ACorrection.cy = std::max(0, static_cast<int>(needed - (AExtent.Top + AExtent.Bottom)));
}

void TkxCustomEditViewData::DoGetContentSizeCorrection(TkxCanvas*, TkxCustomEditViewInfo*,
                                                       TSize& ACorrection) {
  ACorrection = TSize(0, 0);
}

// The base never forces a button down. A true result from here outranks the mouse in
// CalculateButtonsViewInfo, though not a disabled editor.
bool TkxCustomEditViewData::IsButtonPressed(TkxCustomEditViewInfo*, int) { return false; }

void TkxCustomEditViewData::CalculateButtonNativeState(TkxEditButtonViewInfo* AButtonViewInfo) {
  ::CalculateButtonNativeState(this, AButtonViewInfo);
}

// The order matters: the container state gives the hot state, this gives the painted border, and
// the buttons are laid out before the client rectangle, which is what they leave over. P, Button
// and Shift describe the mouse. AIsMouseEvent tells whether the button pressed in the last run may
// carry over into this one.
void TkxCustomEditViewData::Calculate(TkxCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                      int Button, TShiftState Shift,
                                      TkxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) {
  TkxCustomEditViewInfo& vi = *AViewInfo;
  vi.EditProperties = Properties;
  Bounds = ABounds;
  vi.Bounds = ABounds;

  vi.Edges = Style->Edges();
  vi.Enabled = Enabled;
  vi.Focused = Focused;
  vi.Font = Style->Font();
  vi.EraseBackground = Edit && Edit->NeedsBackgroundErase();
  vi.InnerControlVisible =
      InnerEdit && InnerEdit->GetControl() && InnerEdit->GetControl()->Visible();
  void* inner = nullptr;
  vi.IsContainerInnerControl = Edit && Edit->GetInterface(IkxContainerInnerControl::IID, &inner);
  vi.IsDesigning = IsDesigning;
  vi.IsInplace = IsInplace;
  vi.Selected = Selected;
  vi.PaintOptions = PaintOptions;
  vi.Shadow = !IsInplace && HasShadow();
  vi.WindowHandle = WindowHandle;

  // Disabled stands alone, and design mode is plain normal. Otherwise csHotTrack may join either
  // csActive or csNormal.
  TkxContainerState state;
  if (!Enabled) {
    state.Include(csDisabled);
  } else if (IsDesigning) {
    state.Include(csNormal);
  } else {
    state.Include(Focused ? csActive : csNormal);
    TRect visible = ABounds;
    if (Edit) Edit->GetVisibleBounds(visible);
    // While a mouse button is involved, the editor turns hot only if it holds the capture, so a
    // drag begun in another window does not light it up. HandleAllocated is asked first, so that
    // the test does not create a window handle.
    const bool mouseAllowed =
        Button == 0 || (Edit && Edit->HandleAllocated() && ::GetCapture() == Edit->Handle());
    if (mouseAllowed && RectContains(visible, P)) state.Include(csHotTrack);
  }
  ContainerState = state;
  vi.ContainerState = state;
  HotOrActive = state.Contains(csActive) || state.Contains(csHotTrack);

  // 0 means no hot tracking, 1 tracking but idle, 2 hot or active. GetBorderWidth treats 0 and 1
  // alike.
  if (IsDesigning || IsInplace || !Style->HotTrack())
    vi.HotState = 0;
  else
    vi.HotState = HotOrActive ? 2 : 1;
  vi.PaintedBorderStyle = GetBorderWidth(vi.HotState);
  // The container's own fields follow, for the container's region and bounds.
  vi.BorderStyle = static_cast<TkxContainerBorderStyle>(vi.PaintedBorderStyle);
  vi.BorderWidth = GetEditBorderOffset(vi.PaintedBorderStyle);

  // The buttons copy vi.BackgroundColor, so whatever the frame step settles there has to be in
  // place before they are calculated.
  CalculateEditViewInfoFrame(this, AViewInfo);
  CalculateButtonsViewInfo(ACanvas, ABounds, P, Button, Shift, AViewInfo, AIsMouseEvent);

  // Reads the buttons' VisibleBounds and so must follow them. With bounds from 0 to 100, a border
  // of 2 and a right button from 81 to 98, the right margin is 19 and the client area ends at 81.
  TRect extent;
  GetClientExtent(AViewInfo, extent);
  vi.ClientRect = TRect(ABounds.Left + extent.Left, ABounds.Top + extent.Top,
                        ABounds.Right - extent.Right, ABounds.Bottom - extent.Bottom);
  if (InnerEdit && InnerEdit->GetControl())
    vi.InnerEditRect = InnerEdit->GetControl()->BoundsRect();
  else
    vi.InnerEditRect = vi.ClientRect;

  // An explicit style is kept. The default follows the look and feel in place, and the painted
  // border otherwise, so hot tracking can alter it: ebsFlat gives epbsFlat when idle, but is
  // painted as ebs3D when hot and then gives epbsSingle.
  TkxEditPopupBorderStyle popup = Style->PopupBorderStyle();
  if (popup == epbsDefault) {
    if (IsInplace) {
      switch (Style->LookAndFeel()->Kind()) {
        case lfFlat:
          popup = epbsFlat;
          break;
        case lfStandard:
          popup = epbsFrame3D;
          break;
        default:
          popup = epbsSingle;
          break;
      }
    } else {
      popup = vi.PaintedBorderStyle == ebsNone || vi.PaintedBorderStyle == ebsFlat ? epbsFlat
                                                                                   : epbsSingle;
    }
  }
  vi.PopupBorderStyle = popup;
}

TkxEditButtonStyle TkxCustomEditViewData::GetButtonStyle(TkxCustomEditViewInfo* AViewInfo) {
  const TkxEditButtonStyle style = Style->ButtonStyle();
  if (style != btsDefault) return style;
  // Has to come before the switch: GetBorderWidth turns ebsUltraFlat into ebsSingle, which would
  // end up as btsHotFlat.
  if (BorderStyle == ebsUltraFlat) return btsUltraFlat;
  switch (GetBorderWidth(AViewInfo->HotState)) {
    case ebsNone:
      return btsSimple;
    case ebsSingle:
      return btsHotFlat;
    case ebsFlat:
      return btsFlat;
    default:
      return bts3D;
  }
}

// Runs in stages over the same records: decide whether buttons show, place them, mark the ends of
// each side, widen the hot-flat ones, then derive the states. The states come last because the hit
// test uses the final VisibleBounds.
void TkxCustomEditViewData::CalculateButtonsViewInfo(TkxCanvas* ACanvas, const TRect& ABounds,
                                                     const TPoint& P, int Button, TShiftState Shift,
                                                     TkxCustomEditViewInfo* AViewInfo,
                                                     bool AIsMouseEvent) {
  TkxCustomEditViewInfo& vi = *AViewInfo;
  const bool active = vi.ContainerState.Contains(csActive);
  const bool hot = vi.ContainerState.Contains(csHotTrack);
  const TkxEditButtonTransparency transparency = Style->ButtonTransparency();
  // These four are slots in ButtonsInfo, not indexes in the button collection, and -1 means no
  // button on that side. First and last refer to the order of placing, so first is the outermost.
  LeftSideFirstButton = LeftSideLastButton = RightSideLastButton = RightSideFirstButton = -1;
  // ebtHideInactive shows buttons only in an active editor, ebtHideUnselected in a hot one as
  // well. The mouse fields are reset here too, or a hidden button would still be named as pressed
  // or hot.
  if (VisibleButtonCount == 0 || (!active && transparency == ebtHideInactive) ||
      (!active && !hot && transparency == ebtHideUnselected)) {
    vi.SetButtonsCount(0);
    vi.CapturesMouse = false;
    vi.PressedButton = -1;
    vi.HotButton = -1;
    return;
  }

  // Records that remain keep their State from the last run, which the state loop below reads as
  // prev. Rebuilding the list would lose a press in progress.
  vi.SetButtonsCount(VisibleButtonCount);
  vi.CapturesMouse = false;
  // Must be read before the reset that follows. Outside mouse events nothing carries over through
  // this index.
  const int prevPressed = AIsMouseEvent ? vi.PressedButton : -1;
  vi.PressedButton = -1;
  vi.HotButton = -1;

  const TkxEditButtonStyle style = GetButtonStyle(AViewInfo);
  // The space still free. Each placed button cuts its part off, so after the loop R is what the
  // buttons left over.
  TRect R = ABounds;
  DeflateRectByRect(R, [&] {
    TRect offsets;
    GetClientOffsets(ACanvas, offsets);
    return offsets;
  }());
  TkxEditButtons* buttons = Properties->Buttons();
  // Goes backwards, so the last right-aligned button lies at the right edge; left-aligned ones
  // likewise start with the last at the left edge. Hidden buttons use no slot: of three with the
  // middle one hidden, item 2 takes slot 1 and item 0 takes slot 0. The test of slot also stops
  // the loop if more buttons have become visible than LoadStyleData counted.
  int slot = VisibleButtonCount - 1;
  for (int i = buttons->Count() - 1; i >= 0 && slot >= 0; --i) {
    if (!buttons->Items(i)->Visible()) continue;
    TkxEditButtonViewInfo* b = vi.ButtonsInfo[slot];
    b->ButtonIndex = i;
    b->Style = style;
    CalculateButtonViewInfo(ACanvas, AViewInfo, R, slot);
    --slot;
  }

  // Cleared first, since the records are reused. On the left side the button placed first is the
  // leftmost; on the right side it is the one placed last, hence the crossed pairs.
  for (TkxEditButtonViewInfo* b : vi.ButtonsInfo) b->LeftEnd = b->RightEnd = false;
  if (LeftSideFirstButton >= 0) vi.ButtonsInfo[LeftSideFirstButton]->LeftEnd = true;
  if (RightSideLastButton >= 0) vi.ButtonsInfo[RightSideLastButton]->LeftEnd = true;
  if (LeftSideLastButton >= 0) vi.ButtonsInfo[LeftSideLastButton]->RightEnd = true;
  if (RightSideFirstButton >= 0) vi.ButtonsInfo[RightSideFirstButton]->RightEnd = true;

  // Hot-flat neighbours share a line: the innermost buttons reach one pixel
  // into the client area.
  if (style == btsHotFlat) {
    if (LeftSideLastButton >= 0) {
      TkxEditButtonViewInfo* b = vi.ButtonsInfo[LeftSideLastButton];
      if (!b->Bounds.IsEmpty() && !b->NativeStyle) {
        ++b->Bounds.Right;
        // The visible part grows only if the other side has no buttons and space is left in R.
        // GetClientExtent reads VisibleBounds later, so the client edge moves along by that pixel.
        if (RightSideFirstButton < 0 && b->VisibleBounds.Right < R.Right) ++b->VisibleBounds.Right;
      }
    }
    if (RightSideLastButton >= 0) {
      TkxEditButtonViewInfo* b = vi.ButtonsInfo[RightSideLastButton];
      if (!b->Bounds.IsEmpty() && !b->NativeStyle) {
        --b->Bounds.Left;
        if (LeftSideFirstButton < 0 && b->VisibleBounds.Left > R.Left) --b->VisibleBounds.Left;
      }
    }
  }

  // Without an edit this is -1, which matches no slot.
  const int captured = GetCapturedButtonIndex();
  for (int k = 0; k < vi.ButtonCount(); ++k) {
    TkxEditButtonViewInfo* b = vi.ButtonsInfo[k];
    const bool pressedByData = IsButtonPressed(AViewInfo, k);
    const TkxEditButtonState prev = b->State;
    if (!Enabled) {
      b->State = ebsDisabled;
    } else if (pressedByData || (!IsDesigning && RectContains(b->VisibleBounds, P))) {
      const bool leftHeld = Shift.Contains(ssLeft);
      // Covers a press dragged off the button and back: leaving it made the state normal, and the
      // return with the left button still held may press it again. Only the captured button
      // qualifies, so sliding over a neighbour does not press that one.
      const bool capturedMove = Button == 0 && leftHeld && prev == ebsNormal && k == captured;
      const bool leftDown = Button == 1 && IsLeftOnly(Shift);
      const bool stillPressed = prev == ebsPressed && leftHeld;
      // Capture is requested for a left press even if CanPressButton then refuses the pressed
      // state.
      if (pressedByData || leftDown || stillPressed || capturedMove) vi.CapturesMouse = true;
      if (!pressedByData && Shift.Empty() && !capturedMove) {
        b->State = ebsHot;
        vi.HotButton = k;
      } else if (pressedByData || (capturedMove && CanPressButton(AViewInfo, k)) ||
                 (IsLeftOnly(Shift) &&
                  ((Button == 1 && CanPressButton(AViewInfo, k)) || k == prevPressed)) ||
                 stillPressed) {
        b->State = ebsPressed;
        vi.PressedButton = k;
      } else {
        b->State = ebsNormal;
      }
    } else {
      b->State = ebsNormal;
    }
    // Done last, when State is final for this run.
    CalculateButtonNativeState(b);
  }
}

// The caller must have set ButtonIndex. The settings are copied first, because the width is then
// measured from the record and not from the collection item. Glyph is borrowed and stays the
// property of the button.
void TkxCustomEditViewData::CalculateButtonViewInfo(TkxCanvas* ACanvas,
                                                    TkxCustomEditViewInfo* AViewInfo, TRect& ARect,
                                                    int AButtonIndex) {
  TkxEditButtonViewInfo* b = AViewInfo->ButtonsInfo[AButtonIndex];
  TkxEditButtons* buttons = Properties->Buttons();
  TkxEditButton* button = buttons->Items(b->ButtonIndex);
  b->Kind = button->Kind();
  b->Default = button->Default();
  b->Glyph = button->GlyphOrNil();
  b->LeftAlignment = button->LeftAlignment();
  b->Width = button->Width();
  b->EraseBackground = AViewInfo->EraseBackground;
  b->NativeStyle = NativeStyle;
  b->IsInplace = IsInplace;
  b->BackgroundColor = AViewInfo->BackgroundColor;
  // Hidden buttons do not count, so a dropdown button beside hidden ones still qualifies.
  b->SingleDropDown = buttons->VisibleCount() == 1 && b->Kind == bkDown;
  const TkxEditButtonTransparency transparency = Style->ButtonTransparency();
  b->Transparent = transparency == ebtAlways || (transparency == ebtInactive && !HotOrActive);
  CalculateButtonBounds(ACanvas, AViewInfo, ARect, AButtonIndex);
}

// Bounds keep the full width, VisibleBounds only what fits, and ARect shrinks by the visible part.
// A right-aligned button of 17 in a space from 0 to 10 gets Bounds from -7 to 10 and VisibleBounds
// from 0 to 10, and leaves nothing for the next one.
void TkxCustomEditViewData::CalculateButtonBounds(TkxCanvas* ACanvas,
                                                  TkxCustomEditViewInfo* AViewInfo, TRect& ARect,
                                                  int AButtonIndex) {
  TkxEditButtonViewInfo* b = AViewInfo->ButtonsInfo[AButtonIndex];
  // No space left: the rectangles are cleared, as the reused record may hold old ones, and the
  // button is not entered as first or last of its side.
  if (ARect.IsEmpty()) {
    b->Bounds = TRect();
    b->VisibleBounds = TRect();
    return;
  }
  const int w = GetButtonWidth(ACanvas, b);
  const int visible = std::min(w, static_cast<int>(ARect.Width()));
  b->Bounds.Top = b->VisibleBounds.Top = ARect.Top;
  b->Bounds.Bottom = b->VisibleBounds.Bottom = ARect.Bottom;
  if (b->LeftAlignment) {
    b->Bounds.Left = b->VisibleBounds.Left = ARect.Left;
    b->Bounds.Right = ARect.Left + w;
    b->VisibleBounds.Right = ARect.Left + visible;
    ARect.Left += visible;
    if (LeftSideFirstButton < 0) LeftSideFirstButton = AButtonIndex;
    LeftSideLastButton = AButtonIndex;
  } else {
    b->Bounds.Right = b->VisibleBounds.Right = ARect.Right;
    b->Bounds.Left = ARect.Right - w;
    b->VisibleBounds.Left = ARect.Right - visible;
    ARect.Right -= visible;
    if (RightSideFirstButton < 0) RightSideFirstButton = AButtonIndex;
    RightSideLastButton = AButtonIndex;
  }
}

Variant TkxCustomEditViewData::EditValueToDrawValue(TkxCanvas*, const Variant&,
                                                    TkxCustomEditViewInfo*) {
  return Variant();
}

TRect TkxCustomEditViewData::GetBorderExtent() { return GetEditBorderExtent(this); }

void TkxCustomEditViewData::GetClientOffsets(TkxCanvas* ACanvas, TRect& AOffsets) {
  AOffsets = GetEditClientOffsets(ACanvas, this);
}

// Scroll bars add to the border margins. Buttons are measured from the outer edge, which already
// includes the border and the buttons outside them, so the largest distance is taken and not a
// sum. Buttons without a visible part take no room.
void TkxCustomEditViewData::GetClientExtent(TkxCustomEditViewInfo* AViewInfo, TRect& AExtent) {
  AExtent = GetBorderExtent();
  if (HScrollBar && HScrollBar->Visible()) AExtent.Bottom += HScrollBar->Height();
  if (VScrollBar && VScrollBar->Visible()) AExtent.Right += VScrollBar->Width();
  const TRect& bounds = AViewInfo->Bounds;
  for (TkxEditButtonViewInfo* b : AViewInfo->ButtonsInfo) {
    if (b->VisibleBounds.IsEmpty()) continue;
    if (b->LeftAlignment)
      AExtent.Left = std::max(AExtent.Left, b->VisibleBounds.Right - bounds.Left);
    else
      AExtent.Right = std::max(AExtent.Right, bounds.Right - b->VisibleBounds.Left);
  }
}

// ASize receives only the margins around the client area, with no room for a value. A view info
// passed in must already be calculated.
void TkxCustomEditViewData::CalculateEditSize(TkxCanvas* ACanvas, const Variant&,
                                              const TkxEditSizeProperties&,
                                              TkxCustomEditViewInfo* AViewInfo, TSize& ASize,
                                              TSize& ACorrection) {
  TOwnedPtr<TkxCustomEditViewInfo> temporary;
  if (!AViewInfo) {
    // The huge bounds keep buttons from being clipped, and the point (-1, -1) lies outside them,
    // so nothing is hot. With margins of 19 on the right the client area ends at INT_MAX - 19, and
    // the extent gives 19 back. Calculate also overwrites Bounds, ContainerState and the button
    // slots of this view data, so they must be calculated anew before they are used for the real
    // editor.
    temporary.reset(static_cast<TkxCustomEditViewInfo*>(Properties->GetViewInfoClass()->Create()));
    AViewInfo = temporary.get();
    Calculate(ACanvas, TRect(0, 0, INT_MAX, INT_MAX), TPoint(-1, -1), 0, TShiftState(), AViewInfo,
              false);
  }
  TRect extent;
  CalculateClientExtent(ACanvas, extent, AViewInfo, ACorrection);
  ASize = TSize(extent.Left + extent.Right, extent.Top + extent.Bottom);
}

// GetEditSize passes nullptr as the view info, so an override of the correction has to cope with
// that.
TSize TkxCustomEditViewData::GetContentSizeCorrection(TkxCanvas* ACanvas,
                                                      TkxCustomEditViewInfo* AViewInfo) {
  TSize correction(0, 0);
  DoGetContentSizeCorrection(ACanvas, AViewInfo, correction);
  return correction;
}

// Calculate also drops the shadow for an editor in place.
bool TkxCustomEditViewData::HasShadow() { return Style->Shadow() && !NativeStyle; }

void TkxCustomEditViewData::GetEditSize(TkxCanvas* ACanvas, const Variant& AEditValue,
                                        const TkxEditSizeProperties& ASizeProperties,
                                        TSize& ASize) {
  TSize content(0, 0);
  TSize correction(0, 0);
  CalculateEditSize(ACanvas, AEditValue, ASizeProperties, nullptr, content, correction);
  // The larger of the two corrections, per direction.
  const TSize contentCorrection = GetContentSizeCorrection(ACanvas, nullptr);
  // Both corrections ask for room in the same place, so they are not added: 20 and 6 give 20.
  correction.cx = std::max(correction.cx, contentCorrection.cx);
  correction.cy = std::max(correction.cy, contentCorrection.cy);
  ASize.cx = content.cx + correction.cx;
  ASize.cy = content.cy + correction.cy;
}

int TkxCustomEditViewData::GetCapturedButtonIndex() const {
  return Edit ? Edit->CapturedButtonIndex() : -1;
}

// ---------------------------------------------------------------------------
// TkxCustomEditViewInfo

TkxCustomEditViewInfo::~TkxCustomEditViewInfo() { SetButtonsCount(0); }

// Owns the records. It shortens and grows at the end, so the remaining slots keep their object and
// their state; a negative count acts as 0. The destructor's call with 0 only frees and never
// reaches GetButtonViewInfoClass.
void TkxCustomEditViewInfo::SetButtonsCount(int ACount) {
  ACount = std::max(0, ACount);
  while (ButtonCount() > ACount) {
    ButtonsInfo.back()->Free();
    ButtonsInfo.pop_back();
  }
  while (ButtonCount() < ACount) ButtonsInfo.push_back(GetButtonViewInfoClass()->Create());
}

// Any source gets the container's part; the rest needs an editor view info. The buttons are copied
// one by one into records of this object, so the copy stays valid when the source is calculated
// again or freed.
void TkxCustomEditViewInfo::Assign(TObject* Source) {
  TkxContainerViewInfo::Assign(Source);
  auto* src = dynamic_cast<TkxCustomEditViewInfo*>(Source);
  if (!src) return;
  BorderColor = src->BorderColor;
  PaintedBorderStyle = src->PaintedBorderStyle;
  NativeState = src->NativeState;
  SetButtonsCount(src->ButtonCount());
  for (int i = 0; i < ButtonCount(); ++i) ButtonsInfo[i]->Assign(src->ButtonsInfo[i]);
  PressedButton = src->PressedButton;
  HotButton = src->HotButton;
}

// The caller owns the returned region and must delete it. It is empty, not null, when nothing
// changed or when there is no earlier editor view info to compare with. CombineRgn needs an
// existing target, which is why the empty region is made first.
HRGN TkxCustomEditViewInfo::GetChangedRegion(TkxContainerViewInfo* AViewInfo) {
  HRGN result = CreateRectRgn(0, 0, 0, 0);
  auto* prev = dynamic_cast<TkxCustomEditViewInfo*>(AViewInfo);
  if (!prev) return result;
  auto add = [&](const TRect& R) {
    HRGN r = CreateRectRgnIndirect(R.Ptr());
    CombineRgn(result, result, r, RGN_OR);
    DeleteObject(r);
  };
  // Only the ring between Bounds and BorderRect is added. A new border colour does not matter
  // while no border is painted.
  if (prev->PaintedBorderStyle != PaintedBorderStyle ||
      (PaintedBorderStyle != ebsNone && prev->BorderColor != BorderColor)) {
    HRGN outer = CreateRectRgnIndirect(Bounds.Ptr());
    HRGN inner = CreateRectRgnIndirect(BorderRect.Ptr());
    CombineRgn(outer, outer, inner, RGN_DIFF);
    CombineRgn(result, result, outer, RGN_OR);
    DeleteObject(outer);
    DeleteObject(inner);
  }
  // With different counts the slots no longer pair up, so the whole editor counts as changed.
  if (prev->ButtonCount() != ButtonCount()) {
    add(Bounds);
    return result;
  }
  for (int i = 0; i < ButtonCount(); ++i) {
    TOwnedPtr<TkxRegion> r(ButtonsInfo[i]->GetUpdateRegion(prev->ButtonsInfo[i]));
    CombineRgn(result, result, r->Handle(), RGN_OR);
  }
  return result;
}

// The rectangles here and in the container part have to move together, since hit tests and
// painting use them side by side.
void TkxCustomEditViewInfo::OffsetRects(int DX, int DY) {
  TkxContainerViewInfo::OffsetRects(DX, DY);
  OffsetRect(InnerEditRect.Ptr(), DX, DY);
  OffsetRect(InnerBorderRect.Ptr(), DX, DY);
  for (TkxEditButtonViewInfo* b : ButtonsInfo) {
    OffsetRect(b->Bounds.Ptr(), DX, DY);
    OffsetRect(b->VisibleBounds.Ptr(), DX, DY);
  }
}

void TkxCustomEditViewInfo::Paint(TkxCanvas* ACanvas) { DrawEditButtons(ACanvas, this); }

bool TkxCustomEditViewInfo::HasHotButton() {
  return std::any_of(ButtonsInfo.begin(), ButtonsInfo.end(),
                     [](TkxEditButtonViewInfo* b) { return b->State == ebsHot; });
}

// P is in the control's coordinates and the buttons are not, so the paint offset is taken off
// first: with an offset of 5, X = 20 is tested as 15. The full Bounds are used, including a part
// that did not fit.
bool TkxCustomEditViewInfo::IsPointInButton(const TPoint& P) {
  const TPoint q(P.X - PaintOffset.X, P.Y - PaintOffset.Y);
  return std::any_of(ButtonsInfo.begin(), ButtonsInfo.end(),
                     [&](TkxEditButtonViewInfo* b) { return RectContains(b->Bounds, q); });
}

AnsiString TkxCustomEditViewInfo::GetHintText(const TPoint& P) {
  AnsiString text;
  // The rectangle is not wanted here, so overrides of GetHintInfo must accept nullptr for it.
  GetHintInfo(P, text, nullptr);
  return text;
}

bool TkxCustomEditViewInfo::GetHintInfo(const TPoint&, AnsiString& AText, TRect*) {
  AText = AnsiString();
  return false;
}

// Invalidates in the window what GetChangedRegion would describe, and returns whether anything
// was. Own rectangles are moved by PaintOffset, while AInnerRect is used as given and must already
// be in the control's coordinates. A control without a handle has nothing to repaint, and
// returning early avoids creating one.
bool TkxCustomEditViewInfo::RepaintChanges(TWinControl* AControl,
                                           TkxCustomEditViewInfo* APrevViewInfo,
                                           const TRect& AInnerRect) {
  if (!AControl->HandleAllocated()) return false;
  const HWND wnd = AControl->Handle();
  TRect bounds = Bounds;
  OffsetRect(bounds.Ptr(), PaintOffset.X, PaintOffset.Y);
  // Nothing to compare with: all but the inner rectangle is repainted.
  if (!APrevViewInfo) {
    InvalidateRectOutside(wnd, bounds, AInnerRect, EraseBackground);
    return true;
  }
  bool changed = false;
  if (APrevViewInfo->PaintedBorderStyle == PaintedBorderStyle &&
      APrevViewInfo->ButtonCount() == ButtonCount()) {
    if (PaintedBorderStyle != ebsNone && APrevViewInfo->BorderColor != BorderColor) {
      TRect border = BorderRect;
      OffsetRect(border.Ptr(), PaintOffset.X, PaintOffset.Y);
      InvalidateRectOutside(wnd, bounds, border, EraseBackground);
      changed = true;
    }
  } else if (APrevViewInfo->ButtonCount() != ButtonCount()) {
    InvalidateRectOutside(wnd, bounds, AInnerRect, EraseBackground);
    changed = true;
  } else {
    TRect border = BorderRect;
    OffsetRect(border.Ptr(), PaintOffset.X, PaintOffset.Y);
    InvalidateRectOutside(wnd, bounds, border, EraseBackground);
    changed = true;
  }
  // Slots are compared in pairs, which needs equal counts; otherwise the area was invalidated
  // above.
  if (APrevViewInfo->ButtonCount() == ButtonCount()) {
    for (int i = 0; i < ButtonCount(); ++i)
      if (ButtonsInfo[i]->Repaint(AControl, APrevViewInfo->ButtonsInfo[i], PaintOffset))
        changed = true;
  }
  return changed;
}

KL_CLASS_IMPL(TkxEditButton)
KL_CLASS_IMPL(TkxEditButtons)
KL_CLASS_IMPL(TkxEditButtonViewInfo)
KL_CLASS_IMPL(TkxCustomEditViewData)
KL_CLASS_IMPL(TkxCustomEditViewInfo)
