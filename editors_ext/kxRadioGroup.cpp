/*
 * Implements a radio button that paints itself, and a group editor that shows its items as such
 * buttons or, in place, as cells painted by the view info. The group's properties translate
 * between edit values and item indexes; the view data carries the checked index to the painter. A
 * click on a button runs through FollowCheck and ChooseItem to SetItemIndexAs, which changes the
 * edit value, and StoreEditValue brings itemIndex_ and the checks into line. Buttons register
 * themselves in the group's buttonControls_, and their position there is their index. Handlers may
 * free the group or a button on the way, so live tokens are tested after calls that can run them.
 */
#include "kxRadioGroup.h"

#include <algorithm>

#include "Forms.h"
#include "Menus.h"
#include "ResStrings.h"
#include "kxEditConsts.h"
#include "kxEditDrawUtils.h"
#include "kxEditGuard.h"
#include "kxUxTheme.h"
#include "kxVariants.h"

namespace {

// The one part number used for measuring, drawing and the transparency test, so these three stay
// in step.
constexpr int kRadioThemePart = 2;
// Canvas text flags: single line, and word wrapped without clipping.
constexpr int kRadioTextFlags = kxAlignLeft | kxAlignVertCenter | kxSingleLine | kxShowPrefix;
constexpr int kRadioWrapTextFlags =
    kxAlignLeft | kxAlignVertCenter | kxDontClip | kxShowPrefix | kxWordBreak;

// Measured once at start-up.
TSize radioGlyphSize(13, 13);

// Right and bottom edges are outside: in a client area of 100 by 20, x = 99 is in and x = 100 is
// out. The point (-1, -1) is outside too, which the leave and enable handlers use.
bool RadioPointIn(const TRect& R, const TPoint& P) {
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

// The theme state of a radio part: unchecked disabled, hot, normal,
// pressed by the painted state; checked four higher.
int RadioThemeState(bool AChecked, uint8_t APaintState) {
  // Indexed by the paint state, whose order is disabled, hot, normal, pressed. A checked hot
  // button gives 2 + 4 = 6. The view data's table has a different order, so the two must not be
  // swapped.
  static constexpr int unchecked[4] = {4, 2, 1, 3};
  return unchecked[APaintState] + (AChecked ? 4 : 0);
}

TkxButtonState RadioPainterState(uint8_t APaintState) {
  // Same index order as in RadioThemeState; a new paint state needs an entry in both tables.
  static constexpr TkxButtonState states[4] = {kxbsDisabled, kxbsHot, kxbsNormal, kxbsPressed};
  return states[APaintState];
}

// Asks the theme for the glyph size and falls back to the size measured at start-up if the theme
// gives none.
TSize RadioThemeGlyphSize(HTHEME theme, HDC dc) {
  SIZE sz{};
  if (GetThemePartSize(theme, dc, kRadioThemePart, 1, nullptr, 1 /* the true size */, &sz) != S_OK)
    return radioGlyphSize;
  return TSize(sz.cx, sz.cy);
}

}  // namespace

TSize RadioButtonGlyphSize() { return radioGlyphSize; }

// Finds the size of the unthemed glyph by drawing its mask into an off-screen bitmap and counting
// the columns and rows that hold a black pixel. A shape 12 wide and 12 high in a cell of 16 by 16
// gives 12 by 12. An empty cell size keeps the preset 13 by 13.
void MeasureRadioButtonGlyph() {
  const TSize cell = EditCheckBoxCellSize();
  if (cell.cx <= 0 || cell.cy <= 0) return;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // The bitmap is made from the screen DC, since a fresh memory DC would yield a monochrome one.
  // The screen DC can be released right after.
  HBITMAP bmp = CreateCompatibleBitmap(screen, cell.cx, cell.cy);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT r{0, 0, cell.cx, cell.cy};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONRADIOMASK | DFCS_CHECKED | DFCS_FLAT);
  int columns = 0, rows = 0;
  for (int x = 0; x < cell.cx; ++x)
    for (int y = 0; y < cell.cy; ++y)
      if (GetPixel(dc, x, y) == RGB(0, 0, 0)) {
        ++columns;
        // One black pixel is enough for the column; going on would count it more than once.
        break;
      }
  for (int y = 0; y < cell.cy; ++y)
    for (int x = 0; x < cell.cx; ++x)
      if (GetPixel(dc, x, y) == RGB(0, 0, 0)) {
        ++rows;
        break;
      }
  // The old bitmap goes back in first, because a bitmap must not be deleted while selected into a
  // DC.
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  // If no black pixel was found the earlier size stays, so later layout does not get a zero-sized
  // glyph.
  if (columns > 0 && rows > 0) radioGlyphSize = TSize(columns, rows);
}

// ---------------------------------------------------------------------------
// TkxRadioButton

TkxRadioButton::TkxRadioButton(TComponent* AOwner) : TRadioButton(AOwner) {
  TControlStyle style = ControlStyle();
  style.Include(csDoubleClicks);
  SetControlStyle(style);
  // The paint canvas wraps the control canvas, so it is created second and the destructor frees it
  // first.
  controlCanvas_ = Create<TControlCanvas>();
  controlCanvas_->SetControl(this);
  paintCanvas_ = Create<TkxCanvas>(controlCanvas_);
  lookAndFeel_ = Create<TkxLookAndFeel>(this);
  lookAndFeel_->OnChanged = TkxLookAndFeelChangedEvent(this, &TkxRadioButton::LookAndFeelChanged);
}

TkxRadioButton::~TkxRadioButton() {
  // Tracking stops before members are freed, so no leave call can arrive at a half-destroyed
  // button.
  StopMouseTracking(this);
  FreeAndNil(lookAndFeel_);
  FreeAndNil(paintCanvas_);
  FreeAndNil(controlCanvas_);
}

// Accepts a standard popup menu or a component offering the IkxPopupMenu interface; anything else
// is treated as null and clears the menu.
void TkxRadioButton::SetPopupMenu(TComponent* Value) {
  void* intf = nullptr;
  if (Value && !dynamic_cast<TPopupMenu*>(Value) && !Value->GetInterface(IkxPopupMenu::IID, &intf))
    Value = nullptr;
  // Leaving early on the same value keeps the free notifications balanced: one request for the
  // menu held, withdrawn when it is replaced.
  if (popupMenu_ == Value) return;
  if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
  popupMenu_ = Value;
  if (popupMenu_) popupMenu_->FreeNotification(this);
}

void TkxRadioButton::Notification(TComponent* AComponent, TOperation Operation) {
  TRadioButton::Notification(AComponent, Operation);
  // The menu belongs to someone else; dropping the pointer when it is removed prevents a dangling
  // reference.
  if (Operation == opRemove && AComponent == popupMenu_) popupMenu_ = nullptr;
}

void TkxRadioButton::SetParentBackground(bool Value) {
  if (parentBackground_ == Value) return;
  parentBackground_ = Value;
  Invalidate();
}

void TkxRadioButton::SetWordWrap(bool Value) {
  if (wordWrap_ == Value) return;
  wordWrap_ = Value;
  Invalidate();
}

// The four numbers in d are insets for the sides, not a rectangle, and a negative one widens.
// Unthemed, unwrapped and with the glyph on the left, (5, -1, 0, 0) turns a text area of 14, 0,
// 100, 20 into 19, -1, 100, 20.
void TkxRadioButton::AdjustTextRect(TRect& R, bool ANative) {
  TRect d;
  if (IsInplace()) {
    d = ANative ? TRect(3, 0, 0, 0) : TRect(5, 0, 1, 0);
  } else {
    // Right-justified refers to the caption: the glyph then stands on the left.
    const bool right = Alignment() == taRightJustify;
    if (!ANative)
      d = wordWrap_ ? (right ? TRect(5, -1, 2, 0) : TRect(2, -1, 6, 0))
                    : (right ? TRect(5, -1, 0, 0) : TRect(2, -1, 1, 0));
    else
      d = wordWrap_ ? (right ? TRect(3, -1, 0, 0) : TRect(0, -1, 3, 0))
                    : (right ? TRect(3, -1, 0, 0) : TRect(0, -1, 1, 0));
  }
  R.Left += d.Left;
  R.Top += d.Top;
  R.Right -= d.Right;
  R.Bottom -= d.Bottom;
}

void TkxRadioButton::LookAndFeelChanged(TkxLookAndFeel*, TkxLookAndFeelValues) { Invalidate(); }

// Places the glyph, paints background and glyph, then the caption and last the focus rectangle.
// Since WM_ERASEBKGND erases nothing, the whole client area has to be covered here, or old pixels
// would remain.
void TkxRadioButton::DrawRadioButton(TkxCanvas* ACanvas, const TRect& AClientRect, bool AFocused) {
  const bool checked = Checked();
  const bool right = Alignment() == taRightJustify;
  // The handle can be null even with the native style on, so the choice of drawing path rests on
  // the handle and not on the setting.
  const HTHEME theme = lookAndFeel_->NativeStyle() ? GetThemeHandle(totButton) : nullptr;
  const bool native = theme != nullptr;
  const TColor color = ControlColor();
  HDC dc = ACanvas->Handle();
  TSize glyph = native ? RadioThemeGlyphSize(theme, dc) : radioGlyphSize;
  TRect glyphRect;
  // Centred with integer division: a 13 high glyph in a height of 20 starts at (20 - 13) / 2 = 3
  // and ends at 16.
  glyphRect.Top = AClientRect.Top + (AClientRect.Height() - glyph.cy) / 2;
  glyphRect.Bottom = glyphRect.Top + glyph.cy;
  if (right) {
    glyphRect.Left = AClientRect.Left + (native || IsInplace() ? 0 : 1);
  } else {
    glyphRect.Left = AClientRect.Right - glyph.cx;
  }
  glyphRect.Right = glyphRect.Left + glyph.cx;
  // Remembered for InvalidateGlyph, which repaints this area when the state changes.
  buttonRect_ = glyphRect;

  if (native) {
    // The parent's background shows through only for a stand-alone button with a parent and a
    // window of its own; the other cases get the plain control colour.
    if (IsInplace() || !parentBackground_ || !Parent() || !HandleAllocated()) {
      FillRectWithBrush(ACanvas, AClientRect, color);
    } else {
      RECT r = AClientRect;
      DrawThemeParentBackground(Handle(), dc, &r);
    }
    // The themed glyph goes on after the background, so transparent parts of it show what was just
    // painted.
    RECT gr = glyphRect;
    DrawThemeBackground(theme, dc, kRadioThemePart, RadioThemeState(checked, paintState_), &gr,
                        nullptr);
  } else {
    GetEditPainterClass(lookAndFeel_->Kind())
        ->PaintRadioButton(ACanvas, glyphRect.Left, glyphRect.Top, color, checked,
                           RadioPainterState(paintState_), AFocused,
                           ComponentState().Contains(csDesigning));
    // The painter received the background colour for the glyph's own area; the rest of the client
    // area is filled here without touching the glyph again.
    FillRectOutside(ACanvas, AClientRect, glyphRect, color);
  }

  // The caption beside the glyph.
  TRect textRect = AClientRect;
  if (right)
    textRect.Left = glyphRect.Right;
  else
    textRect.Right = glyphRect.Left;
  AdjustTextRect(textRect, native);
  const AnsiString caption = Caption();
  ACanvas->SetFont(Font());
  // A disabled stand-alone button gets a grey caption, while a button in a group keeps the font's
  // colour here.
  if (!Enabled() && !IsGroupButton()) ACanvas->Font()->SetColor(clBtnShadow);
  // A clear brush keeps the text from painting its own background over the parent's. It is made
  // solid again for the drawing that follows.
  ACanvas->Brush()->SetStyle(bsClear);
  const int flags = wordWrap_ ? kRadioWrapTextFlags : kRadioTextFlags;
  ACanvas->DrawText(caption, textRect, flags, true);
  ACanvas->Brush()->SetStyle(bsSolid);
  if (AFocused && !caption.empty()) {
    TRect bounds = textRect;
    ACanvas->CalcTextBounds(caption, bounds, flags);
    // Centred vertically as drawn.
    const int h = bounds.Height();
    // A text 13 high in an area from 0 to 20 gets 3 to 16, which the inflation and the extra pixel
    // turn into 2 to 18. The limits below then keep it inside the client area.
    bounds.Top = textRect.Top + (textRect.Height() - h) / 2;
    bounds.Bottom = bounds.Top + h;
    InflateRect(bounds, 1, 1);
    bounds.Bottom += 1;
    bounds.Left = std::max(bounds.Left, AClientRect.Left);
    bounds.Top = std::max(bounds.Top, AClientRect.Top);
    // With the glyph on the right the rectangle ends at the glyph's left edge, so it does not run
    // across it.
    bounds.Right = std::min(bounds.Right, right ? AClientRect.Right : glyphRect.Left);
    bounds.Bottom = std::min(bounds.Bottom, AClientRect.Bottom);
    // Fixed colours are set before the focus rectangle, so that it does not depend on the
    // caption's font colour.
    ACanvas->Brush()->SetColor(color);
    ACanvas->Font()->SetColor(clBlack);
    SetTextColor(dc, RGB(0, 0, 0));
    ACanvas->DrawFocusRect(bounds);
  }
}

// The tests run by priority: disabled, design time, captured mouse, then position. With capture,
// dragging out turns pressed into hot. Without it, a held key or mouse button in AShift gives
// normal even inside, and only an empty AShift inside gives hot.
void TkxRadioButton::CalculateState(int AButton, TShiftState AShift, const TPoint& P) {
  (void)AButton;
  uint8_t state;
  const bool inside = RadioPointIn(ClientRect(), P);
  if (!Enabled()) {
    state = rbpsDisabled;
  } else if (ComponentState().Contains(csDesigning)) {
    state = rbpsNormal;
  } else if (HandleAllocated() && ::GetCapture() == Handle()) {
    state = inside ? rbpsPressed : rbpsHot;
  } else if (!inside || !AShift.Empty()) {
    state = rbpsNormal;
  } else {
    state = rbpsHot;
  }
  // Mouse moves arrive often; repainting happens only on a real change. The paint state affects
  // nothing but the glyph, so the caption is left alone.
  if (state == paintState_) return;
  paintState_ = state;
  InvalidateGlyph();
}

void TkxRadioButton::InvalidateGlyph() {
  if (!HandleAllocated()) return;
  // The area comes from the last paint and is widened by a pixel. FALSE asks for no erasing, as
  // painting covers the background itself.
  RECT r = buttonRect_;
  InflateRect(&r, 1, 1);
  ::InvalidateRect(Handle(), &r, FALSE);
}

void TkxRadioButton::CreateParams(TCreateParams& Params) {
  TRadioButton::CreateParams(Params);
  // The button type bits are replaced as a whole, since owner-draw is itself a type. Windows then
  // asks for painting through the message handled in CNDrawItem.
  Params.Style = (Params.Style & ~(BS_TYPEMASK | BS_LEFTTEXT)) | BS_OWNERDRAW;
}

void TkxRadioButton::CreateWnd() {
  TRadioButton::CreateWnd();
  POINT p;
  ::GetCursorPos(&p);
  ::ScreenToClient(Handle(), &p);
  // A new window may appear under a resting pointer, so the state is worked out at once and does
  // not wait for a mouse message.
  TShiftState shift = KeyboardStateToShiftState();
  CalculateState(0, shift, TPoint(p.x, p.y));
}

void TkxRadioButton::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ERASEBKGND:
      // Claims the erasing is done, which avoids flicker; DrawRadioButton fills the background.
      Message.Result = 1;
      return;
    case CN_MEASUREITEM: {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam);
      mis->itemWidth = static_cast<UINT>(Width());
      mis->itemHeight = static_cast<UINT>(Height());
      Message.Result = 1;
      return;
    }
    case BM_SETCHECK: {
      // Checking clicks the group, whose handlers may free it.
      TLiveToken alive(this);
      TRadioButton::WndProc(Message);
      // An owner-drawn button does not show a new check by itself, so the glyph is repainted after
      // the message.
      if (alive) InvalidateGlyph();
      return;
    }
    case WM_SYSCOLORCHANGE:
      TRadioButton::WndProc(Message);
      Invalidate();
      return;
    default:
      break;
  }
  TRadioButton::WndProc(Message);
}

// The canvas borrows the DC of the message for this one paint. It is detached again before the
// lock is given up, on failure as well, so no later code draws on a DC that is no longer valid.
void TkxRadioButton::CNDrawItem(TWMDrawItem& Message) {
  DRAWITEMSTRUCT* dis = Message.DrawItemStruct();
  controlCanvas_->Lock();
  try {
    // Drawing changes fonts, brushes and colours; the saved state returns the DC to its owner as
    // it came.
    const int saved = SaveDC(dis->hDC);
    controlCanvas_->SetHandle(dis->hDC);
    TRect client = ClientRect();
    DrawRadioButton(paintCanvas_, client, (dis->itemState & ODS_FOCUS) != 0 || Focused());
    controlCanvas_->SetHandle(nullptr);
    RestoreDC(dis->hDC, saved);
  } catch (...) {
    controlCanvas_->SetHandle(nullptr);
    controlCanvas_->Unlock();
    throw;
  }
  controlCanvas_->Unlock();
  Message.Result = 1;
}

// The mouse handlers of the button (or of the group it reports to) may free
// it: nothing is read after them then.
void TkxRadioButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TRadioButton::MouseDown(Button, Shift, X, Y);
  // The state follows the inherited handler so that a capture it changes is seen. Button + 1
  // leaves 0 free for calls without a mouse button.
  if (alive) CalculateState(static_cast<int>(Button) + 1, Shift, TPoint(X, Y));
}

void TkxRadioButton::MouseMove(TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TRadioButton::MouseMove(Shift, X, Y);
  if (!alive) return;
  CalculateState(0, Shift, TPoint(X, Y));
  // Tracking is renewed on moves as well as on entry, because MouseLeave ends it and the pointer
  // may already be inside.
  if (HandleAllocated()) StartMouseTracking(this, ClientRect(), this);
}

void TkxRadioButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TRadioButton::MouseUp(Button, Shift, X, Y);
  if (alive) CalculateState(static_cast<int>(Button) + 1, Shift, TPoint(X, Y));
}

void TkxRadioButton::CMMouseEnter(TMessage& Message) {
  TLiveToken alive(this);
  TRadioButton::CMMouseEnter(Message);
  if (!alive || !HandleAllocated()) return;
  POINT p;
  ::GetCursorPos(&p);
  ::ScreenToClient(Handle(), &p);
  CalculateState(0, KeyboardStateToShiftState(), TPoint(p.x, p.y));
  StartMouseTracking(this, ClientRect(), this);
}

void TkxRadioButton::CMMouseLeave(TMessage& Message) {
  TLiveToken alive(this);
  TRadioButton::CMMouseLeave(Message);
  if (alive) MouseLeave();
}

void TkxRadioButton::MouseLeave() {
  // A point outside with no keys held resolves to normal, unless the button is disabled or has the
  // mouse captured.
  CalculateState(0, TShiftState(), TPoint(-1, -1));
  StopMouseTracking(this);
}

void TkxRadioButton::CMEnabledChanged(TMessage& Message) {
  TRadioButton::CMEnabledChanged(Message);
  CalculateState(0, TShiftState(), TPoint(-1, -1));
  // The caption's colour can depend on Enabled too, so the glyph alone would not be enough.
  Invalidate();
}

void TkxRadioButton::CMEnter(TMessage& Message) {
  TRadioButton::CMEnter(Message);
  EnterChecking();
}

// Focus arriving checks the button. Clicks are off while the check is set, so the single Click
// comes from the last line, and loading skips it. The flag is restored on an exception, or later
// clicks would stay blocked.
void TkxRadioButton::EnterChecking() {
  if (Checked()) return;
  SetClicksDisabled(true);
  try {
    SetChecked(true);
  } catch (...) {
    SetClicksDisabled(false);
    throw;
  }
  SetClicksDisabled(false);
  if (!IsLoading()) Click();
}

void TkxRadioButton::DoContextPopup(TPoint MousePos, bool& Handled) {
  TRadioButton::DoContextPopup(MousePos, Handled);
  if (Handled || !popupMenu_) return;
  // The point (-1, -1) marks a menu opened from the keyboard; it is shown at the button's top left
  // corner.
  TPoint p = MousePos.X == -1 && MousePos.Y == -1 ? TPoint(0, 0) : MousePos;
  p = ClientToScreen(p);
  Handled = PopupMenuAtPoint(this, popupMenu_, p.X, p.Y);
}

// ---------------------------------------------------------------------------
// Items

const TPropTable& TkxRadioGroupItem::PublishedProperties() {
  using B = TkxRadioGroupItem;
  static constexpr TPropInfo props[] = {
      Published<&B::Value, &B::SetValue>("Value").StoredIf<&B::IsValueStored>(),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

void TkxRadioGroupItem::Assign(TPersistent* Source) {
  // The value is taken here only from another radio item; a different source still passes to the
  // base for what the two have in common.
  if (auto* s = dynamic_cast<TkxRadioGroupItem*>(Source)) SetValue(s->Value());
  TkxButtonGroupItem::Assign(Source);
}

void TkxRadioGroupItem::SetValue(const Variant& AValue) {
  // The type counts as well as the content: replacing the number 1 by the text "1" is a change and
  // is reported.
  if (VarType(value_) == VarType(AValue) && VarEqualsExact(value_, AValue)) return;
  value_ = AValue;
  DoChanged(copChanged);
}

// ---------------------------------------------------------------------------
// Properties

TkxCustomRadioGroupProperties::TkxCustomRadioGroupProperties(TPersistent* AOwner)
    : TkxCustomButtonGroupProperties(AOwner),
      defaultCaption_(StringToWideString(LoadResString(&SkxRadioGroupDefaultCaption))) {}

TkxCustomEditClass TkxCustomRadioGroupProperties::ClassGetContainerClass() {
  return &TkxRadioGroup::StaticClass();
}

TkxButtonGroupItems* TkxCustomRadioGroupProperties::CreateItems() {
  // The collection is created for TkxRadioGroupItem, on which the typed access through Items
  // relies.
  return Create<TkxRadioGroupItems>(this, &TkxRadioGroupItem::StaticClass());
}

void TkxCustomRadioGroupProperties::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TkxCustomRadioGroupProperties*>(Source)) {
    // The copy is one update block, so listeners do not see a half-assigned object. EndUpdate runs
    // on the failure path too, as an open block would hold back later changes.
    BeginUpdate();
    try {
      TkxCustomButtonGroupProperties::Assign(Source);
      SetDefaultValue(s->DefaultValue());
      SetDefaultCaption(s->DefaultCaption());
      SetWordWrap(s->WordWrap());
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  TkxCustomButtonGroupProperties::Assign(Source);
}

void TkxCustomRadioGroupProperties::SetDefaultCaption(const WideString& Value) {
  if (defaultCaption_ == Value) return;
  defaultCaption_ = Value;
  Changed();
}

bool TkxCustomRadioGroupProperties::IsDefaultCaptionStored() const {
  // Only a caption that differs from the resource text is stored, so an untouched one follows the
  // resource string.
  return defaultCaption_ != StringToWideString(LoadResString(&SkxRadioGroupDefaultCaption));
}

void TkxCustomRadioGroupProperties::SetDefaultValue(const Variant& Value) {
  if (VarType(defaultValue_) == VarType(Value) && VarEqualsExact(defaultValue_, Value)) return;
  defaultValue_ = Value;
  Changed();
}

// Returns the first match in item order, or -1. An item with a Null value stands for its caption:
// with items (1, "One") and (Null, "Two"), the value 1 gives 0, "Two" gives 1 and "Three" gives
// -1. A Null edit value does not match by caption.
int TkxCustomRadioGroupProperties::GetRadioGroupItemIndex(const Variant& AEditValue) {
  TkxRadioGroupItems* items = Items();
  for (int i = 0; i < items->Count(); ++i) {
    TkxRadioGroupItem* item = items->Items(i);
    if (item->Value().IsNull()) {
      if (!AEditValue.IsNull() && VarToStr(AEditValue) == item->Caption()) return i;
    } else if (VarEquals(AEditValue, item->Value())) {
      return i;
    }
  }
  return -1;
}

// The reverse of GetRadioGroupItemIndex. An index out of range, -1 included, gives the default
// value, and an item without a value gives its caption.
Variant TkxCustomRadioGroupProperties::GetItemEditValue(int AIndex) {
  if (AIndex < 0 || AIndex >= Items()->Count()) return defaultValue_;
  TkxRadioGroupItem* item = Items()->Items(AIndex);
  if (item->Value().IsNull()) return Variant(item->Caption());
  return item->Value();
}

int TkxCustomRadioGroupProperties::GetColumnCount() {
  // Columns beyond the number of items are not used: 3 columns with 2 items give 2. Without items
  // the result is 1, not 0.
  const int nc = std::min(Columns(), Items()->Count());
  return nc == 0 ? 1 : nc;
}

uint16_t TkxCustomRadioGroupProperties::GetSupportedOperations() {
  uint16_t result = esoAlwaysHotTrack | esoAutoHeight | esoFiltering | esoHorzAlignment |
                    esoSorting | esoSortingByDisplayText;
  // Without items there is nothing to click, so button editing is not offered.
  if (Items()->Count() > 0) result |= esoEditingButtons;
  return result;
}

WideString TkxCustomRadioGroupProperties::GetDisplayText(const Variant& AEditValue, bool) {
  const int index = GetRadioGroupItemIndex(AEditValue);
  if (index == -1) return defaultCaption_;
  return StringToWideString(Items()->Items(index)->Caption());
}

void TkxCustomRadioGroupProperties::PrepareDisplayValue(const Variant& AEditValue,
                                                        Variant& ADisplayValue, bool) {
  // The display value of this editor is the item index, with -1 for no match. PrepareEditValue of
  // the group turns it back into an edit value.
  ADisplayValue = Variant(GetRadioGroupItemIndex(AEditValue));
}

// ---------------------------------------------------------------------------
// View data and view info

void TkxCustomRadioGroupViewData::Calculate(TkxCanvas* ACanvas, const TRect& ABounds,
                                            const TPoint& P, int Button, TShiftState Shift,
                                            TkxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) {
  // A live editor supplies its own index. Without one, checkedIndex_ keeps what
  // EditValueToDrawValue worked out, so that call has to come before this one.
  if (Edit) {
    checkedIndex_ = static_cast<TkxCustomRadioGroup*>(Edit)->ItemIndex();
  }
  TkxButtonGroupViewData::Calculate(ACanvas, ABounds, P, Button, Shift, AViewInfo, AIsMouseEvent);
  auto* vi = static_cast<TkxCustomRadioGroupViewInfo*>(AViewInfo);
  vi->ItemIndex = checkedIndex_;
  vi->DrawTextFlags = GetDrawTextFlags();
  vi->ShowFocusRect = IsInplace;
  // The glyph size is read from the same metrics as the layout, so painted glyphs match the space
  // reserved for them.
  TkxButtonGroupButtonMetrics m;
  GetButtonMetrics(NativeStyle, m);
  vi->GlyphSize = TSize(m.GlyphWidth, m.GlyphHeight);
  // Buttons of the checked index take their native state again.
  for (int i = 0; i < vi->ButtonCount(); ++i) CalculateButtonNativeInfo(vi->Button(i));
}

Variant TkxCustomRadioGroupViewData::EditValueToDrawValue(TkxCanvas*, const Variant& AEditValue,
                                                          TkxCustomEditViewInfo* AViewInfo) {
  // Stored in the view data and, if the view info is of the radio kind, there too: the native
  // states use the first, the painter the second.
  checkedIndex_ =
      static_cast<TkxCustomRadioGroupProperties*>(Properties)->GetRadioGroupItemIndex(AEditValue);
  if (auto* vi = dynamic_cast<TkxCustomRadioGroupViewInfo*>(AViewInfo))
    vi->ItemIndex = checkedIndex_;
  return Variant(checkedIndex_);
}

void TkxCustomRadioGroupViewData::GetButtonMetrics(bool AIsNative,
                                                   TkxButtonGroupButtonMetrics& AMetrics) {
  AMetrics.LeftIndent = AMetrics.RightIndent = IsInplace ? 1 : 6;
  AMetrics.WidthCorrection = IsInplace ? -2 : -6;
  AMetrics.ColumnSpacing = 0;
  AMetrics.WrapWidthCorrection = IsInplace ? -5 : -6;
  AMetrics.GlyphToTextGap = AIsNative ? 5 : 7;
  AMetrics.CaptionGap = AIsNative ? 1 : 3;
  // The measured size serves unthemed buttons and also the native style when no theme handle is
  // available.
  TSize glyph = radioGlyphSize;
  if (AIsNative) {
    if (HTHEME theme = GetThemeHandle(totButton)) {
      HDC dc = GetDC(nullptr);
      glyph = RadioThemeGlyphSize(theme, dc);
      ReleaseDC(nullptr, dc);
    }
  }
  AMetrics.GlyphWidth = glyph.cx;
  AMetrics.GlyphHeight = glyph.cy;
}

void TkxCustomRadioGroupViewData::CalculateButtonNativeInfo(
    TkxGroupBoxButtonViewInfo* AButtonViewInfo) {
  TkxGroupBoxButtonViewInfo& b = *AButtonViewInfo;
  // Unthemed buttons get their native fields cleared, so values from an earlier themed calculation
  // do not linger.
  if (!b.NativeStyle) {
    b.NativePart = 0;
    b.NativeState = 0;
    b.NativePartiallyTransparent = false;
    return;
  }
  static constexpr int unchecked[4] = {4, 1, 3, 2};  // disabled, normal, pressed, hot
  b.NativePart = kRadioThemePart;
  // Indexed by the view's button state, in another order than the paint state of TkxRadioButton. A
  // checked pressed button gives 3 + 4 = 7.
  b.NativeState = unchecked[b.State] + (b.ButtonIndex == checkedIndex_ ? 4 : 0);
  HTHEME theme = GetThemeHandle(totButton);
  // The painter uses this to decide whether the background goes under the glyph or just around it.
  b.NativePartiallyTransparent =
      theme && IsThemeBackgroundPartiallyTransparent(theme, b.NativePart, b.NativeState);
}

void TkxCustomRadioGroupViewInfo::PaintButtons(TkxCanvas* ACanvas) {
  // A stand-alone group has button controls that paint themselves; cells are drawn here only in
  // place.
  if (!IsInplace) return;
  for (int i = 0; i < ButtonCount(); ++i) DrawRadioGroupButton(ACanvas, i);
}

// Draws one cell: glyph at the left edge and centred in height, caption to its right, and a focus
// rectangle on the checked item.
void TkxCustomRadioGroupViewInfo::DrawRadioGroupButton(TkxCanvas* ACanvas, int AIndex) {
  TkxGroupBoxButtonViewInfo* b = Button(AIndex);
  const TRect& cell = b->Bounds;
  TRect glyph;
  glyph.Left = cell.Left;
  glyph.Top = cell.Top + (cell.Height() - GlyphSize.cy) / 2;
  glyph.Right = glyph.Left + GlyphSize.cx;
  glyph.Bottom = glyph.Top + GlyphSize.cy;
  const HTHEME theme = b->NativeStyle ? GetThemeHandle(totButton) : nullptr;
  if (theme) {
    // A glyph with transparent parts needs the colour beneath it, so the cell is filled first. An
    // opaque one is drawn first and just its surroundings are filled, which paints no pixel twice.
    if (b->NativePartiallyTransparent) FillRectWithBrush(ACanvas, cell, b->BackgroundColor);
    RECT gr = glyph;
    DrawThemeBackground(theme, ACanvas->Handle(), b->NativePart, b->NativeState, &gr, nullptr);
    if (!b->NativePartiallyTransparent) FillRectOutside(ACanvas, cell, glyph, b->BackgroundColor);
  } else {
    // The table follows the order of b->State: disabled, normal, pressed, hot. The one in
    // RadioPainterState does not fit here.
    static constexpr TkxButtonState states[4] = {kxbsDisabled, kxbsNormal, kxbsPressed, kxbsHot};
    GetEditPainterClass(b->LookAndFeelKind)
        ->PaintRadioButton(ACanvas, glyph.Left, glyph.Top, b->BackgroundColor, AIndex == ItemIndex,
                           states[b->State]);
    FillRectOutside(ACanvas, cell, glyph, b->BackgroundColor);
  }
  TRect text(glyph.Right, cell.Top, cell.Right, cell.Bottom);
  // Insets as in AdjustTextRect. Natively a text area of 13, 0, 80, 17 becomes 16, -1, 80, 18, so
  // it grows by a pixel above and below.
  const TRect d = b->NativeStyle ? TRect(3, -1, 0, -1) : TRect(5, 0, 1, 0);
  text.Left += d.Left;
  text.Top += d.Top;
  text.Right -= d.Right;
  text.Bottom -= d.Bottom;
  if (Font) ACanvas->SetFont(Font);
  ACanvas->Font()->SetColor(TextColor);
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->DrawText(b->Caption, text, DrawTextFlags, true);
  ACanvas->Brush()->SetStyle(bsSolid);
  if (Focused && ShowFocusRect && AIndex == ItemIndex && !b->Caption.empty()) {
    TRect bounds = text;
    ACanvas->CalcTextBounds(b->Caption, bounds, DrawTextFlags);
    InflateRect(bounds, 1, 1);
    ACanvas->DrawFocusRect(bounds);
  }
}

// ---------------------------------------------------------------------------
// TkxCustomRadioGroupButton

TkxCustomRadioGroupButton::TkxCustomRadioGroupButton(TComponent* AOwner) : TkxRadioButton(AOwner) {
  // An owner that is not a radio group leaves group_ null, and the button then acts as a plain
  // TkxRadioButton.
  group_ = dynamic_cast<TkxCustomRadioGroup*>(AOwner);
  if (group_) {
    // The place in this list is the button's index, so buttons have to be created in item order.
    group_->buttonControls_.push_back(this);
    LookAndFeel()->SetMasterLookAndFeel(group_->Style()->LookAndFeel());
  }
}

TkxCustomRadioGroupButton::~TkxCustomRadioGroupButton() {
  if (group_) {
    auto& list = group_->buttonControls_;
    // The button leaves the list before it is gone, so the group keeps no dangling pointer.
    // Buttons behind it move down by one index.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

int TkxCustomRadioGroupButton::ButtonIndex() {
  if (!group_) return -1;
  auto& list = group_->buttonControls_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TkxContainer* TkxCustomRadioGroupButton::GetControlContainer() { return group_; }

bool TkxCustomRadioGroupButton::IsInplace() { return group_ && group_->IsInplace(); }

bool TkxCustomRadioGroupButton::CanFocus() {
  return TkxRadioButton::CanFocus() && (!group_ || group_->CanFocus());
}

// Passes this button's index to the group. True means the group took it over; false covers a
// refusal, a freed group and a button that was already the current one.
bool TkxCustomRadioGroupButton::FollowCheck(bool AFocused) {
  if (!group_) return false;
  group_->ShortRefreshContainer(false);
  const int index = ButtonIndex();
  if (index == group_->ItemIndex()) return false;
  // The group's handlers may free it, and this button with it.
  return group_->ChooseItem(index, AFocused);
}

void TkxCustomRadioGroupButton::EnterChecking() {
  // Unlike the base, a grouped button does not check itself. The group sets the check once it has
  // accepted the index.
  if (!group_) return TkxRadioButton::EnterChecking();
  // Entering is the focus arriving, before the form has moved its own.
  FollowCheck(true);
}

void TkxCustomRadioGroupButton::Click() {
  // A check that did not reach the group (the group refused it) is undone.
  // The group's handlers may free it and this button: each step stops then.
  TLiveToken alive(this);
  // FollowCheck runs only for a checked button. Its result is kept because a change of the group's
  // index already clicks the group.
  const bool changed = Checked() && FollowCheck(Focused());
  if (!alive) return;
  if (group_ && Checked() && ButtonIndex() != group_->ItemIndex()) {
    // Clicks are off while the refused check is removed, so the undoing does not come back here as
    // another click.
    SetClicksDisabled(true);
    SetChecked(false);
    if (alive) SetClicksDisabled(false);
    return;
  }
  TkxRadioButton::Click();
  // The group is clicked here only if its index did not change; StoreEditValue has done it
  // otherwise, and the user would get two clicks for one.
  if (alive && group_ && !changed && !group_->ComponentState().Contains(csLoading)) group_->Click();
}

void TkxCustomRadioGroupButton::CNCommand(TWMCommand& Message) {
  // A command arriving while one is being handled goes straight to the base, so the group is not
  // asked about editing twice.
  if (inCommand_ || !group_) return TkxRadioButton::CNCommand(Message);
  // The group's handlers may free the group and this button with it.
  TLiveToken alive(this);
  try {
    TkxEditFlagScope command(this, inCommand_, true);
    const WORD code = Message.NotifyCode();
    if (code == BN_CLICKED || code == BN_DOUBLECLICKED) {
      // A click on the current button needs no permission, as it changes nothing. For another one
      // the group must be modifiable and agree to editing, and this button must have survived the
      // question.
      if (ButtonIndex() == group_->ItemIndex() ||
          (group_->CanModify() && group_->DoEditing() && alive))
        TkxRadioButton::CNCommand(Message);
    } else {
      TkxRadioButton::CNCommand(Message);
    }
  } catch (...) {
    // The exception is reported here and does not travel on through the window message that
    // brought the command.
    Application->HandleException(this);
  }
}

bool TkxCustomRadioGroupButton::IsSwallowedKey(WORD Key) {
  // Space would check the button, so a group that cannot be modified has to stop it. Without a
  // group no key is swallowed.
  return (Key == VK_SPACE || Key == VK_BACK) && group_ && !group_->CanModify();
}

void TkxCustomRadioGroupButton::WndProc(TMessage& Message) {
  if (group_) {
    switch (Message.Msg) {
      case WM_KEYDOWN:
      case WM_KEYUP:
        // Caught at message level, before the native button can react to the key.
        if (IsSwallowedKey(static_cast<WORD>(Message.WParam))) {
          Message.Result = 0;
          return;
        }
        break;
      case WM_CHAR:
        // This message carries characters and not key codes, hence the separate comparison.
        if ((Message.WParam == ' ' || Message.WParam == '\b') && !group_->CanModify()) {
          Message.Result = 0;
          return;
        }
        break;
      case WM_GETDLGCODE:
        TkxRadioButton::WndProc(Message);
        // In place the arrow keys are claimed for the button; dialog navigation would otherwise
        // take them.
        if (group_->IsInplace()) Message.Result |= DLGC_WANTARROWS;
        return;
      default:
        break;
    }
  }
  TkxRadioButton::WndProc(Message);
}

void TkxCustomRadioGroupButton::KeyDown(WORD& Key, TShiftState Shift) {
  // The same test again for keys that reach the handler without passing through the messages
  // above. Setting Key to 0 marks it as used.
  if (IsSwallowedKey(Key)) {
    Key = 0;
    return;
  }
  TkxRadioButton::KeyDown(Key, Shift);
}

void TkxCustomRadioGroupButton::KeyUp(WORD& Key, TShiftState Shift) {
  if (IsSwallowedKey(Key)) {
    Key = 0;
    return;
  }
  TkxRadioButton::KeyUp(Key, Shift);
}

void TkxCustomRadioGroupButton::KeyPress(char& Key) {
  if ((Key == ' ' || Key == '\b') && group_ && !group_->CanModify()) {
    Key = 0;
    return;
  }
  TkxRadioButton::KeyPress(Key);
}

void TkxCustomRadioGroupButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TLiveToken alive(this);
  TkxRadioButton::MouseDown(Button, Shift, X, Y);
  // The press lands on the button's window, so an automatic drag has to be started for the group
  // from here.
  if (alive && group_ && Button == mbLeft && group_->DragMode() == dmAutomatic)
    group_->BeginDrag(false);
}

void TkxCustomRadioGroupButton::DoContextPopup(TPoint MousePos, bool& Handled) {
  if (!group_) return TkxRadioButton::DoContextPopup(MousePos, Handled);
  // The group's popup menu, at the group's coordinates.
  TPoint p = MousePos;
  // With the button at 10, 30 a click at 5, 4 becomes 15, 34 in the group. The keyboard mark (-1,
  // -1) is passed on unshifted, or it would look like a real position.
  if (p.X != -1 || p.Y != -1) p = TPoint(p.X + Left(), p.Y + Top());
  group_->DoContextPopup(p, Handled);
}

// ---------------------------------------------------------------------------
// TkxCustomRadioGroup

TkxCustomRadioGroup::TkxCustomRadioGroup(TComponent* AOwner, bool AIsInplace)
    : TkxCustomButtonGroup(AOwner, AIsInplace) {
  SetControlStyle(
      TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csReplicatable});
  // Automatic sizing is turned off before the start size is set, so that it cannot override it.
  SetAutoSize(false);
  SetBounds(Left(), Top(), 185, 105);
}

// The group is passed as owner; from that the button's constructor finds it and adds itself to the
// list.
TWinControl* TkxCustomRadioGroup::CreateButton() { return Create<TkxCustomRadioGroupButton>(this); }

// Sets a check on behalf of the group. An index out of range does nothing, so callers may pass -1
// for no item. Clicks are off meanwhile, because a click would lead back through FollowCheck to
// the group.
void TkxCustomRadioGroup::SetButtonChecked(int AIndex, bool AChecked) {
  if (AIndex < 0 || AIndex >= ButtonCount()) return;
  TkxCustomRadioGroupButton* b = Buttons(AIndex);
  // The token watches the button, not the group, since its flag is what gets restored afterwards.
  TLiveToken alive(b);
  b->SetClicksDisabled(true);
  try {
    b->SetChecked(AChecked);
  } catch (...) {
    if (alive) b->SetClicksDisabled(false);
    throw;
  }
  if (alive) b->SetClicksDisabled(false);
}

void TkxCustomRadioGroup::PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue,
                                           bool) {
  // A Null display value counts as no item and so yields the default value.
  const int index = ADisplayValue.IsNull() ? -1 : ADisplayValue.AsInteger();
  AEditValue = ActiveProperties()->GetItemEditValue(index);
}

int TkxCustomRadioGroup::ChoiceCount() {
  // In place the choices are painted cells, so items are counted; a stand-alone group counts its
  // button controls.
  return IsInplace() ? ActiveProperties()->Items()->Count() : ButtonCount();
}

// Moves the group to an item and tells whether it got there. Change events are locked meanwhile,
// and the scope exit releases them on the paths where the group still exists. A user's choice
// needs DoEditing to agree, and nothing is chosen while UpdateButtons is setting checks.
bool TkxCustomRadioGroup::ChooseItem(int AIndex, bool AByUser) {
  TLiveToken alive(this);
  LockChangeEvents(true);
  TkxEditScopeExit unlock([this, &alive] {
    if (alive) LockChangeEvents(false);
  });
  bool changed = false;
  if (!IsUpdatingButtons() && (!AByUser || DoEditing()) && alive) {
    SetItemIndexAs(AIndex, AByUser);
    if (!alive) return false;
    // Compared afterwards because the index may have been refused or clamped on the way.
    changed = ItemIndex() == AIndex;
  }
  // OnEditing may have freed the group.
  if (!alive) return false;
  if (AByUser && ActiveProperties()->ImmediatePost() && CanPostEditValue()) {
    // Validation comes before posting and may run handlers, so the token is tested between the
    // two.
    ValidateEdit(true);
    if (alive) PostEditValue();
  }
  return changed && alive;
}

void TkxCustomRadioGroup::DoButtonClick(int AButtonIndex) {
  if (!IsInplace()) return TkxCustomButtonGroup::DoButtonClick(AButtonIndex);
  TkxCustomEditViewInfo* vi = EditViewInfo();
  // In place the cell's position is the item index. A click on the checked cell is ignored.
  if (AButtonIndex < 0 || AButtonIndex >= vi->ButtonCount() || AButtonIndex == ItemIndex()) return;
  ChooseItem(AButtonIndex, true);
}

void TkxCustomRadioGroup::SetItemIndexAs(int Value, bool AIsUserAction) {
  // While streaming, items and buttons may not exist yet, so the raw index is kept unclamped and
  // Loaded applies it later.
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csReading)) {
    itemIndex_ = Value;
    return;
  }
  // With 3 choices, 7 becomes 2 and -5 becomes -1. With none, both limits are -1, so the result is
  // -1.
  Value = std::clamp(Value, -1, ChoiceCount() - 1);
  if (Value == itemIndex_) {
    // Setting the current index from code still clears the modified flag; a user's repeat leaves
    // it.
    if (!AIsUserAction) SetModified(false);
    return;
  }
  TLiveToken alive(this);
  if (AIsUserAction && !DoEditing()) return;
  if (!alive) return;
  Variant value;
  // The index is turned into an edit value and goes through ChangeEditValue, so the value stays
  // the leading state and the index follows it.
  PrepareEditValue(Variant(Value), value, false);
  ChangeEditValue(value);
  if (!alive) return;
  if (AIsUserAction) SetModifiedAfterEnter(true);
  // The value may lead to another index: if items 0 and 1 both have the value 5, looking up 5
  // finds 0 although 1 was chosen. The index and checks are then set to the chosen one.
  if (itemIndex_ != Value) {
    SetButtonChecked(itemIndex_, false);
    if (!alive) return;
    itemIndex_ = Value;
    SetButtonChecked(itemIndex_, true);
  }
}

void TkxCustomRadioGroup::StoreEditValue(const Variant& AValue, bool AIsUserAction) {
  TLiveToken alive(this);
  TkxCustomButtonGroup::StoreEditValue(AValue, AIsUserAction);
  if (!alive) return;
  // Items may outnumber the buttons: with 4 items but 3 buttons, a match at 3 is limited to 2.
  const int index = std::min(ActiveProperties()->GetRadioGroupItemIndex(AValue), ChoiceCount() - 1);
  if (index != itemIndex_) {
    SetButtonChecked(itemIndex_, false);
    if (!alive) return;
    // The index changes between removing the old check and setting the new one, so code run by the
    // new check already sees the new index.
    itemIndex_ = index;
    SetButtonChecked(itemIndex_, true);
    if (!alive) return;
    if (auto* vi = dynamic_cast<TkxCustomRadioGroupViewInfo*>(EditViewInfo()))
      vi->ItemIndex = index;
    // A click, not an edit: the modified flags stay as the store left them.
    if (index != -1) Click();
    if (!alive) return;
    // The change is reported after the click, once index, checks and view info agree.
    DoChange();
    if (!alive) return;
  }
  if (HandleAllocated()) {
    POINT p;
    ::GetCursorPos(&p);
    ::ScreenToClient(Handle(), &p);
    ShortRefreshContainer(false);
  }
}

void TkxCustomRadioGroup::Loaded() {
  TkxCustomButtonGroup::Loaded();
  const int index = itemIndex_;
  // SetItemIndexAs clamps to -1 at the lowest, so -2 equals no valid index and the restored one is
  // applied even if it is -1.
  itemIndex_ = -2;
  SetItemIndex(index);
}

// Brings the button controls into line with the properties: captions, look, wrapping, layout and
// finally the checks.
void TkxCustomRadioGroup::UpdateButtons() {
  TkxCustomButtonGroup::UpdateButtons();
  auto* props = ActiveProperties();
  TkxCustomEditViewInfo* vi = EditViewInfo();
  // The look comes from the first calculated cell, with the standard one if there is none.
  int look = lfStandard;
  if (vi->ButtonCount() > 0)
    look = static_cast<TkxGroupBoxButtonViewInfo*>(vi->ButtonsInfo[0])->LookAndFeelKind;
  for (int i = 0; i < ButtonCount(); ++i) {
    TkxCustomRadioGroupButton* b = Buttons(i);
    // There can be more buttons than items for a while, so a surplus button keeps its caption.
    if (i < props->Items()->Count()) b->SetCaption(props->Items()->Items(i)->Caption());
    b->LookAndFeel()->SetKind(static_cast<TkxLookAndFeelKind>(look));
    b->SetWordWrap(props->WordWrap());
  }
  ArrangeButtons();
  // Items added or removed: the index follows the edit value, so that the
  // remaining buttons keep their check.
  if (!ComponentState().Contains(csLoading) && !ComponentState().Contains(csReading) &&
      !props->Items()->IsNotifying && !EditValue().IsNull())
    itemIndex_ = std::min(props->GetRadioGroupItemIndex(EditValue()), ButtonCount() - 1);
  // A check clicks the group, whose handlers may free it.
  TLiveToken alive(this);
  // While the flag is set ChooseItem refuses new choices, so the checks set here cannot change the
  // edit value.
  TkxEditFlagScope updating(this, isUpdatingButtons_, true);
  // The other buttons are cleared before the current one is checked, so two checks do not show
  // together.
  for (int i = 0; i < ButtonCount() && alive; ++i)
    if (i != itemIndex_) SetButtonChecked(i, false);
  if (alive && itemIndex_ >= 0 && itemIndex_ < ButtonCount()) SetButtonChecked(itemIndex_, true);
}

// Tells whether a DC is the one a button's paint canvas is holding.
bool TkxCustomRadioGroup::IsButtonDC(HDC ADC) {
  for (int i = 0; i < ButtonCount(); ++i)
    if (Buttons(i)->PaintCanvas() && Buttons(i)->PaintCanvas()->Handle() == ADC) return true;
  return false;
}

void TkxCustomRadioGroup::Activate(TkxCustomEditData*& AEditData) {
  TLiveToken alive(this);
  TkxCustomButtonGroup::Activate(AEditData);
  if (!alive || ButtonCount() == 0) return;
  // Focus goes to the checked button, or to the first if none is checked.
  const int index = itemIndex_ == -1 ? 0 : itemIndex_;
  if (index < ButtonCount() && Buttons(index)->CanFocus()) Buttons(index)->SetFocus();
}

// Collects the inherited list separately, drops the group and its buttons from it, and adds the
// buttons at the end if the group is a tab stop. Tabbing thus stops on the buttons and not on the
// group around them.
void TkxCustomRadioGroup::GetTabOrderList(std::vector<TWinControl*>& List) {
  std::vector<TWinControl*> own;
  TkxCustomButtonGroup::GetTabOrderList(own);
  for (TWinControl* c : own) {
    if (c == this) continue;
    if (std::find(buttonControls_.begin(), buttonControls_.end(), c) != buttonControls_.end())
      continue;
    List.push_back(c);
  }
  if (TabStop())
    for (TWinControl* b : buttonControls_) List.push_back(b);
}

void TkxCustomRadioGroup::CursorChanged() { TkxCustomButtonGroup::CursorChanged(); }

void TkxCustomRadioGroup::SetDragMode(TDragMode Value) {
  TkxCustomButtonGroup::SetDragMode(Value);
  // The buttons cover much of the group and receive the mouse, so they need the same drag setting.
  for (TWinControl* b : buttonControls_) b->SetDragMode(Value);
}

void TkxCustomRadioGroup::SetDragKind(TDragKind Value) {
  TkxCustomButtonGroup::SetDragKind(Value);
  for (TWinControl* b : buttonControls_) b->SetDragKind(Value);
}

void TkxCustomRadioGroup::WndProc(TMessage& Message) {
  // A posted or sent request to focus a button by index. One that is out of range or cannot take
  // the focus is ignored, and the message still counts as handled.
  if (Message.Msg == KXM_RADIOGROUPFOCUSBUTTON) {
    // An index, compared unsigned so that a negative or huge value stays out of range.
    const WPARAM index = Message.WParam;
    if (index < static_cast<WPARAM>(ButtonCount()) && Buttons(static_cast<int>(index))->CanFocus())
      Buttons(static_cast<int>(index))->SetFocus();
    Message.Result = 0;
    return;
  }
  TkxCustomButtonGroup::WndProc(Message);
}

void TkxCustomRadioGroup::CMDialogChar(TCMDialogChar& Message) {
  // The accelerator in the group's caption moves the selection into the group, provided it can
  // take the focus and has buttons.
  if (IsAccel(Message.CharCode(), Caption()) && CanFocus() && ButtonCount() > 0) {
    SelectFirst();
    Message.Result = 1;
    return;
  }
  TkxCustomButtonGroup::CMDialogChar(Message);
}

void TkxCustomRadioGroup::CMCtl3DChanged(TMessage& Message) {
  TkxCustomButtonGroup::CMCtl3DChanged(Message);
  ShortRefreshContainer(false);
}

// ---------------------------------------------------------------------------
// Unit

void InitializeRadioGroup() {
  // Measured before the properties are registered, so the glyph size is there when layouts first
  // ask for it.
  MeasureRadioButtonGlyph();
  GetRegisteredEditProperties()->Register(&TkxRadioGroupProperties::StaticClass(),
                                          LoadResString(&SkxSEditRepositoryRadioGroupItem));
}

void FinalizeRadioGroup() {
  // Undoes the registration made at start-up, so the registry keeps no entry for this class.
  GetRegisteredEditProperties()->Unregister(&TkxRadioGroupProperties::StaticClass());
}

KL_CLASS_IMPL(TkxRadioButton)
KL_CLASS_IMPL(TkxRadioGroupItem)
KL_CLASS_IMPL(TkxRadioGroupItems)
KL_CLASS_IMPL(TkxCustomRadioGroupViewInfo)
KL_CLASS_IMPL(TkxCustomRadioGroupViewData)
KL_CLASS_IMPL(TkxCustomRadioGroupProperties)
KL_CLASS_IMPL(TkxRadioGroupProperties)
KL_CLASS_IMPL(TkxCustomRadioGroupButton)
KL_CLASS_IMPL(TkxCustomRadioGroup)
KL_CLASS_IMPL(TkxRadioGroup)
