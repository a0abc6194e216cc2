/*
 * Runs a push button on two tracks, and UsesSystemPaint() picks between them: the platform paints
 * the window itself, or CreateParams makes it owner-drawn and DrawButton paints it from the state
 * flags. Setters, mouse, focus and menu handlers change those flags and ask for a repaint;
 * DrawButton turns them into one TkxButtonState, from which it gets the face colour, the painter's
 * look and the glyph image. The window style is fixed at creation, so a change that moves the
 * button to the other track has to recreate the window. Drop-down menus open through a message the
 * button posts to itself, and a second posted message resets the flags after closing.
 */
#include "kxButtons.h"

#include "Forms.h"
#include "kxStandardPainters.h"
#include "kxThemeManager.h"
#include "kxUxTheme.h"
#include "kxWinXPPainter.h"

namespace {

// The push-button part of the "Button" theme class.
constexpr int kThemePushButton = 1;

// Compares class identity by address, so a painter class derived from the XP painter does not
// count as themed here.
bool IsThemedPainter(TkxCustomLookAndFeelPainterClass APainter) {
  return APainter == &TkxWinXPLookAndFeelPainter::StaticClass();
}

}  // namespace

// ---------------------------------------------------------------------------
// TkxButtonColors

const TPropTable& TkxButtonColors::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TkxButtonColors::AssignedColors, &TkxButtonColors::SetAssignedColors>(
          "AssignedColors")
          .Default(TkxButtonAssignedColors()),
      Published<&TkxButtonColors::Default, &TkxButtonColors::SetDefault>("Default")
          .StoredIf<&TkxButtonColors::IsDefaultStored>(),
      Published<&TkxButtonColors::Normal, &TkxButtonColors::SetNormal>("Normal")
          .StoredIf<&TkxButtonColors::IsNormalStored>(),
      Published<&TkxButtonColors::Hot, &TkxButtonColors::SetHot>("Hot")
          .StoredIf<&TkxButtonColors::IsHotStored>(),
      Published<&TkxButtonColors::Pressed, &TkxButtonColors::SetPressed>("Pressed")
          .StoredIf<&TkxButtonColors::IsPressedStored>(),
      Published<&TkxButtonColors::Disabled, &TkxButtonColors::SetDisabled>("Disabled")
          .StoredIf<&TkxButtonColors::IsDisabledStored>(),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

TPersistent* TkxButtonColors::GetOwner() { return button_; }

// Tolerates a colour set made without a button: the values still change, there is just nothing to
// repaint.
void TkxButtonColors::Changed() {
  if (button_) button_->Invalidate();
}

// Keeps the rule that a state is in assigned_ exactly when its colour differs from clDefault. Both
// clNone and clDefault clear a state: SetHot(clNone) stores clDefault and takes kxbsHot out of the
// set, so the painter's colour is used again.
void TkxButtonColors::SetColor(TkxButtonState AState, TColor Value) {
  if (Value == clNone || Value == clDefault) {
    colors_[AState] = clDefault;
    assigned_.Exclude(AState);
    Changed();
    return;
  }
  // The value cannot be clDefault here, so an equal colour means the state is already in assigned_
  // and nothing needs doing.
  if (colors_[AState] == Value) return;
  colors_[AState] = Value;
  assigned_.Include(AState);
  Changed();
}

void TkxButtonColors::SetAssignedColors(TkxButtonAssignedColors Value) {
  if (!button_ || !button_->ComponentState().Contains(csDesigning)) return;
  // Brings the set and the colours into line both ways. With Hot coloured and Pressed at
  // clDefault, the value {Hot, Pressed} is cut down to {Hot}, since Pressed has no colour to keep;
  // the value {} resets Hot to clDefault.
  for (int s = kxbsDefault; s <= kxbsDisabled; ++s) {
    const auto state = static_cast<TkxButtonState>(s);
    if (!Value.Contains(state))
      colors_[state] = clDefault;
    else if (colors_[state] == clDefault)
      Value.Exclude(state);
  }
  assigned_ = Value;
  Changed();
}

// Copies colours and set together, which keeps them in step, and repaints once. button_ is left
// alone, so the copy still belongs to its own button.
void TkxButtonColors::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TkxButtonColors*>(Source)) {
    for (int s = kxbsDefault; s <= kxbsDisabled; ++s) colors_[s] = source->colors_[s];
    assigned_ = source->assigned_;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------
// TkxCustomButton: construction and properties

TkxCustomButton::TkxCustomButton(TComponent* AOwner) : TButton(AOwner) {
  TControlStyle style = ControlStyle();
  style.Include(csOpaque);
  style.Include(csReflector);
  SetControlStyle(style);
  SetDoubleBuffered(true);
  glyph_ = Create<TkxButtonGlyph>();
  glyph_->OnChange = TNotifyEvent(this, &TkxCustomButton::GlyphChanged);
  colors_ = Create<TkxButtonColors>(this);
  canvas_ = Create<TCanvas>();
  // Wraps canvas_, so canvas_ has to exist first; the destructor frees the two in the opposite
  // order.
  kxCanvas_ = Create<TkxCanvas>(canvas_);
  lookAndFeel_ = Create<TkxLookAndFeel>(this);
  lookAndFeel_->OnChanged = TkxLookAndFeelChangedEvent(this, &TkxCustomButton::LookAndFeelChanged);
}

TkxCustomButton::~TkxCustomButton() {
  FreeAndNil(lookAndFeel_);
  FreeAndNil(kxCanvas_);
  FreeAndNil(canvas_);
  FreeAndNil(colors_);
  FreeAndNil(glyph_);
}

void TkxCustomButton::BeforeDestruction() {
  // A button freed while hot must leave no tracking timer behind.
  StopMouseTracking(this);
  // Withdraws the registration made in SetDropDownMenu, so the menu no longer refers to a button
  // that is going away.
  if (dropDownMenu_) dropDownMenu_->RemoveFreeNotification(this);
  dropDownMenu_ = nullptr;
  TButton::BeforeDestruction();
}

// Moves the free notification from the old menu to the new one. Notification relies on it to clear
// the pointer when the menu is freed before the button.
void TkxCustomButton::SetDropDownMenu(TPopupMenu* Value) {
  if (dropDownMenu_ == Value) return;
  if (dropDownMenu_) dropDownMenu_->RemoveFreeNotification(this);
  dropDownMenu_ = Value;
  if (dropDownMenu_) dropDownMenu_->FreeNotification(this);
}

void TkxCustomButton::Notification(TComponent* AComponent, TOperation Operation) {
  TButton::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == dropDownMenu_) dropDownMenu_ = nullptr;
}

void TkxCustomButton::SetGlyph(TBitmap* Value) {
  glyph_->SetGlyph(Value);
  // Emptying the glyph later does not switch system paint back on; that has to be set again
  // explicitly.
  if (!glyph_->Glyph()->Empty()) SetUseSystemPaint(false);
  Invalidate();
}

void TkxCustomButton::SetNumGlyphs(int Value) {
  glyph_->SetNumGlyphs(Value);
  Invalidate();
}

void TkxCustomButton::SetKind(TkxButtonKind Value) {
  if (kind_ == Value) return;
  kind_ = Value;
  // Leaving or entering kxbkStandard can flip UsesSystemPaint(), as the drop-down kinds have to be
  // owner-drawn.
  SystemPaintMayHaveChanged();
  Invalidate();
}

void TkxCustomButton::SetLayout(TButtonLayout Value) {
  if (layout_ == Value) return;
  layout_ = Value;
  Invalidate();
}

void TkxCustomButton::SetMargin(int Value) {
  if (Value < -1 || margin_ == Value) return;
  margin_ = Value;
  Invalidate();
}

void TkxCustomButton::SetSpacing(int Value) {
  if (spacing_ == Value) return;
  spacing_ = Value;
  Invalidate();
}

void TkxCustomButton::SetUseSystemPaint(bool Value) {
  if (useSystemPaint_ == Value) return;
  useSystemPaint_ = Value;
  SystemPaintMayHaveChanged();
}

void TkxCustomButton::SetPopupMenu(TComponent* Value) {
  if (Value && !dynamic_cast<TPopupMenu*>(Value) && !Supports(Value, IIDOf<IkxPopupMenu>()))
    Value = nullptr;
  TButton::SetPopupMenu(Value);
}

void TkxCustomButton::SystemPaintMayHaveChanged() {
  // ownerDrawn_ tells how the present window was made and should be the opposite of
  // UsesSystemPaint(). Equal values mean the style is out of date: a system-painted window has
  // ownerDrawn_ false, and setting a drop-down kind makes UsesSystemPaint() false too, so the
  // window is recreated. Without a handle there is nothing to do, because CreateParams asks again.
  if (HandleAllocated() && ownerDrawn_ == UsesSystemPaint()) RecreateWnd();
}

void TkxCustomButton::LookAndFeelChanged(TkxLookAndFeel*, TkxLookAndFeelValues) {
  if (HandleAllocated()) RecreateWnd();
}

void TkxCustomButton::GlyphChanged(TObject*) { Invalidate(); }

// Takes the action's image as the glyph while the button has none. Once a glyph is set, a later
// change of the action's image does not replace it.
void TkxCustomButton::ActionChange(TObject* Sender, bool CheckDefaults) {
  TButton::ActionChange(Sender, CheckDefaults);
  auto* action = dynamic_cast<TCustomAction*>(Sender);
  if (!action || !glyph_->Glyph()->Empty()) return;
  TCustomImageList* images = action->Images();
  const int index = action->ImageIndex();
  if (!images || index < 0 || index >= images->Count()) return;
  auto* bitmap = Create<TBitmap>();
  try {
    bitmap->SetSize(images->Width(), images->Height());
    // Transparent parts of the list image leave this fill showing, so the glyph gets one uniform
    // background colour that can serve as its mask.
    bitmap->Canvas()->Brush()->SetColor(clFuchsia);
    bitmap->Canvas()->FillRect(TRect(0, 0, images->Width(), images->Height()));
    images->Draw(bitmap->Canvas(), 0, 0, index);
    SetGlyph(bitmap);
  } catch (...) {
    bitmap->Free();
    throw;
  }
  bitmap->Free();
}

// ---------------------------------------------------------------------------
// Painter choice

TkxCustomLookAndFeelPainterClass TkxCustomButton::GetPainterClass() {
  // Theming is tested first and overrides the look-and-feel kind: a native lfFlat button gets the
  // XP painter while theming is available and the flat painter otherwise. The useSystemPaint_ test
  // gives an owner-drawn drop-down button of kind lfStandard the themed look as well.
  const bool native = lookAndFeel_->NativeStyle();
  if (IsThemingAvailable(0) && (native || (useSystemPaint_ && lookAndFeel_->Kind() == lfStandard)))
    return &TkxWinXPLookAndFeelPainter::StaticClass();
  switch (lookAndFeel_->Kind()) {
    case lfFlat:
      return &TkxFlatLookAndFeelPainter::StaticClass();
    case lfUltraFlat:
      return &TkxUltraFlatLookAndFeelPainter::StaticClass();
    default:
      return lookAndFeel_->GetPainterClass();
  }
}

// Decides the window style, the painting and much of the message handling, so whatever changes an
// input must go through SystemPaintMayHaveChanged or recreate the window. Native style counts just
// while theming is available: native with lfFlat and no theming is owner-drawn. State colours are
// not consulted, and they have no effect while this answers true.
bool TkxCustomButton::UsesSystemPaint() {
  return kind_ == kxbkStandard && useSystemPaint_ && glyph_->Glyph()->Empty() &&
         ((lookAndFeel_->NativeStyle() && IsThemingAvailable(0)) ||
          lookAndFeel_->Kind() == lfStandard);
}

bool TkxCustomButton::CanHotTrack() {
  return !UsesSystemPaint() && GetPainterClass()->HotTrackEnabled() && Enabled();
}

// ---------------------------------------------------------------------------
// Window

void TkxCustomButton::CreateParams(TCreateParams& Params) {
  TButton::CreateParams(Params);
  ownerDrawn_ = !UsesSystemPaint();
  // The button types share one masked field and are not independent flags, so the old type is
  // cleared before the owner-draw type is put in.
  if (ownerDrawn_) Params.Style = (Params.Style & ~BS_TYPEMASK) | BS_OWNERDRAW;
}

void TkxCustomButton::CreateWnd() {
  TButton::CreateWnd();
  // The index is not needed here; the call builds the image for the current state ahead of the
  // first paint.
  glyph_->GetImageIndex(Enabled() ? kxbsNormal : kxbsDisabled);
}

void TkxCustomButton::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case KXM_DROPDOWNPOPUPMENU:
      // Cleared before the menu opens, so that a request made during the handling can post a new
      // message.
      dropDownPending_ = false;
      return DoDropDownMenu();
    case KXM_CLOSEUPPOPUPMENU:
      return DropDownClosed();
    case CN_MEASUREITEM: {
      MEASUREITEMSTRUCT* mis = Message.As<TWMMeasureItem>().MeasureItemStruct();
      mis->itemWidth = static_cast<UINT>(Width());
      mis->itemHeight = static_cast<UINT>(Height());
      Message.Result = TRUE;
      return;
    }
    case BM_SETSTYLE:
      return BMSetStyle(Message);
    default:
      TButton::Dispatch(Message);
  }
}

// WParam carries the style the platform wants and a nonzero LParam asks for a redraw.
// BS_DEFPUSHBUTTON sets activeDefault_, which DrawButton shows as kxbsDefault unless a stronger
// state applies.
void TkxCustomButton::BMSetStyle(TMessage& Message) {
  if (UsesSystemPaint()) return DefaultHandler(Message);
  // The platform would drop the owner-draw style: only the look changes.
  activeDefault_ = (Message.WParam & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  if (Message.LParam) Refresh();
}

void TkxCustomButton::CMFocusChanged(TMessage& Message) {
  TButton::CMFocusChanged(Message);
  if (UsesSystemPaint()) return;
  // The framework tells only system-painted buttons through BM_SETSTYLE.
  TWinControl* sender = Message.As<TCMFocusChanged>().Sender();
  // A focused button takes over the default look; when focus goes elsewhere, the button with
  // Default set gets it back. With Default on this button, focus on another button gives false,
  // and focus on an edit field gives true.
  const bool active = sender && Is<TButton>(sender) ? sender == this : Default();
  if (active == activeDefault_) return;
  activeDefault_ = active;
  Invalidate();
}

void TkxCustomButton::WMEraseBkgnd(TWMEraseBkgnd& Message) {
  // A themed button can have transparent parts, so its background must still be erased. Otherwise
  // Result 1 reports the erasing as done, which avoids flicker before DrawButton fills the area.
  if (UsesSystemPaint() || IsThemedPainter(GetPainterClass()))
    TButton::WMEraseBkgnd(Message);
  else
    Message.Result = 1;
}

void TkxCustomButton::CMFontChanged(TMessage& Message) {
  TButton::CMFontChanged(Message);
  Invalidate();
}

void TkxCustomButton::CMEnabledChanged(TMessage& Message) {
  TButton::CMEnabledChanged(Message);
  if (!Enabled()) {
    StopMouseTracking(this);
    // A disabled button cannot be hot. After enabling, the next mouse move over it makes it hot
    // again through WMMouseMove.
    hot_ = false;
  }
  Invalidate();
}

void TkxCustomButton::WMContextMenu(TWMContextMenu& Message) {
  // The inherited handler can run user code that frees the button; the token shows whether members
  // may still be touched afterwards.
  TLiveToken alive(this);
  TButton::WMContextMenu(Message);
  if (!alive || Message.Result != 0) return;
  TPoint p(Message.XPos(), Message.YPos());
  // Both coordinates are -1 when the menu was asked for from the keyboard; it then opens at the
  // button's top-left corner.
  if (p.X == -1 && p.Y == -1)
    p = ClientToScreen(TPoint(0, 0));
  else if (!ClientRect().Contains(ScreenToClient(p)))
    return;
  if (PopupMenuAtPoint(this, PopupMenu(), p.X, p.Y)) Message.Result = 1;
}

// ---------------------------------------------------------------------------
// Drawing

void TkxCustomButton::CNDrawItem(TWMDrawItem& Message) {
  if (UsesSystemPaint()) return TButton::CNDrawItem(Message);
  DrawButton(*Message.DrawItemStruct());
  Message.Result = TRUE;
}

// Works out the flags, then the rectangles, then one state, and paints face, content, arrow part
// and focus rectangle in that order.
void TkxCustomButton::DrawButton(const DRAWITEMSTRUCT& AItem) {
  if (UsesSystemPaint()) return;
  // The platform reports the whole button as selected even when the press was on the arrow, so the
  // item state is ignored during an arrow press.
  if (!arrowPressed_) down_ = (AItem.itemState & ODS_SELECTED) != 0;
  focusedLook_ = IsDesigning() ? Default() : (AItem.itemState & ODS_FOCUS) != 0;

  // The device context is lent for this one message. Both the normal and the exception path detach
  // it, so the canvas does not keep a handle that is no longer valid.
  canvas_->SetHandle(AItem.hDC);
  try {
    TkxCustomLookAndFeelPainterClass painter = GetPainterClass();
    TRect r = ClientRect();
    if (IsThemedPainter(painter)) {
      HTHEME theme = GetThemeHandle(totButton);
      // Shows the parent through the see-through parts of the theme image, such as rounded
      // corners; this has to come before the face is painted.
      if (theme && IsThemeBackgroundPartiallyTransparent(theme, kThemePushButton, 1)) {
        RECT rc = r;
        DrawThemeParentBackground(WindowHandle(), AItem.hDC, &rc);
      }
    }
    TRect arrow;
    if (kind_ == kxbkDropDown) {
      // This kind looks pressed for as long as its menu is open, whatever the mouse button does.
      down_ = menuDropped_;
    } else if (kind_ == kxbkDropDownButton) {
      arrow = TRect(r.Right - kxDropDownButtonWidth, r.Top, r.Right, r.Bottom);
      // The main part runs 2 pixels under the arrow part, which is painted later and covers the
      // overlap. For a client width of 100 the arrow spans 85 to 100 and the main part 0 to 87.
      r.Right = arrow.Left + 2;
      if (arrowPressed_) down_ = false;
    }

    TkxButtonState state;
    // The order is the priority: disabled beats pressed, pressed beats hot, and hot beats the
    // default look. A focused button under the mouse is therefore drawn as kxbsHot.
    if (!Enabled())
      state = kxbsDisabled;
    else if (down_ || menuDropped_)
      state = kxbsPressed;
    else if (hot_)
      state = kxbsHot;
    else if (focusedLook_ || activeDefault_)
      state = kxbsDefault;
    else
      state = kxbsNormal;

    canvas_->Font()->Assign(Font());
    TColor color = colors_->GetColor(state);
    // The painter's text colour replaces the one from the button's Font. OnGetDrawParams runs
    // after that, so its changes to face colour and font win, and the text colour is read back
    // from the canvas font.
    canvas_->Font()->SetColor(painter->ButtonTextColor(state));
    if (OnGetDrawParams) OnGetDrawParams(this, state, color, canvas_->Font());
    const TColor textColor = canvas_->Font()->Color();

    painter->PaintButton(kxCanvas_, r, textColor, color, true, state);
    // The same offset is used on both axes, so glyph and caption move diagonally while pressed.
    const int shift = state == kxbsPressed ? painter->PressedContentShift() : 0;
    glyph_->Draw(canvas_, r, TPoint(shift, shift), Caption(), layout_, margin_, spacing_, state,
                 DrawTextBiDiModeFlags(0));
    if (kind_ == kxbkDropDownButton) {
      painter->PaintButton(kxCanvas_, arrow, textColor, color, true, state);
      painter->PaintButtonArrow(kxCanvas_, arrow, adDown, state);
    }
    if (focusedLook_ && !menuDropped_)
      kxCanvas_->DrawFocusRect(painter->GetButtonContentBounds(kxCanvas_, r));
  } catch (...) {
    canvas_->SetHandle(nullptr);
    throw;
  }
  canvas_->SetHandle(nullptr);
}

// ---------------------------------------------------------------------------
// Drop-down menu

bool TkxCustomButton::IsPointInArrow(int X) { return X >= ClientWidth() - kxDropDownButtonWidth; }

// Posts the request instead of opening the menu directly, so the mouse or key message being
// handled can finish first.
void TkxCustomButton::RequestDropDown() {
  arrowPressed_ = true;
  // A press and the click after it both ask for the menu: one request opens it once.
  if (dropDownPending_ || !HandleAllocated()) return;
  dropDownPending_ = true;
  PostMessageA(WindowHandle(), KXM_DROPDOWNPOPUPMENU, 0, 0);
}

// Estimates the height from the system metrics, before the menu is shown. With a border of 1, a
// menu line of 20 and three ordinary items the result is 2 + 60 = 62. Visible items of an
// owner-drawn menu are measured one by one.
int TkxCustomButton::ExpectedMenuHeight() {
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof(metrics);
  int border = 2;
  if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
    border = metrics.iBorderWidth;
  int height = 2 * border;
  if (!dropDownMenu_) return height;
  TMenuItem* items = dropDownMenu_->Items();
  for (int i = 0; i < items->Count(); ++i) {
    TMenuItem* item = items->Items(i);
    if (dropDownMenu_->OwnerDraw() && item->Visible()) {
      int w = 0, h = 0;
      item->MeasureWithMenuFont(w, h);
      height += h;
    } else {
      height += GetSystemMetrics(SM_CYMENU);
    }
  }
  return height;
}

void TkxCustomButton::DoDropDownMenu() {
  if (kind_ == kxbkStandard || !dropDownMenu_) {
    // Nothing opens: a request left standing would swallow every later click.
    arrowPressed_ = false;
    return;
  }
  // Set and painted before Popup, so the button is shown pressed while the menu is open.
  menuDropped_ = true;
  Repaint();
  TPoint p = ClientToScreen(TPoint(0, Height()));
  const int height = ExpectedMenuHeight();
  const int screenBottom = Screen ? Screen->Height() : GetSystemMetrics(SM_CYSCREEN);
  // Flips the menu above the button when it would pass the screen bottom. With a height of 25, a
  // lower edge at 750, a menu of 62 and a screen of 768, 812 is too far; the top becomes 750 - 89
  // = 661, so the menu ends 2 pixels above the button.
  if (p.Y + height > screenBottom) p.Y -= height + Height() + 2;
  // Menu handlers can free the button while Popup runs, so neither the handle nor a member is used
  // afterwards without this check.
  TLiveToken alive(this);
  dropDownMenu_->Popup(p.X, p.Y);
  // menuDropped_ stays set until this message is handled. A press on the button that arrives
  // before then is taken by WMLButtonDown as closing the menu, not as opening it again.
  if (alive && HandleAllocated()) PostMessageA(WindowHandle(), KXM_CLOSEUPPOPUPMENU, 0, 0);
}

void TkxCustomButton::DropDownClosed() {
  POINT cursor;
  GetCursorPos(&cursor);
  // The pointer may have moved while the menu was open, so the hot state is taken from where it is
  // now.
  hot_ = CanHotTrack() && WindowFromPoint(cursor) == WindowHandle();
  menuDropped_ = false;
  Repaint();
  // Reset after the repaint: while it is set, DrawButton ignores the selected item state and
  // paints the main part raised.
  arrowPressed_ = false;
}

// For kxbkDropDown a click asks for the menu, which also lets the keyboard open it. If a press has
// just closed the menu, swallowClick_ eats the click that follows, once, and the menu stays
// closed.
void TkxCustomButton::Click() {
  if (kind_ == kxbkDropDown && !menuDropped_) {
    if (!swallowClick_) RequestDropDown();
    swallowClick_ = false;
    return;
  }
  if (kind_ != kxbkStandard && swallowClick_) {
    swallowClick_ = false;
    return;
  }
  // A press on the arrow part opens the menu; it is no click of the button.
  if (kind_ == kxbkDropDownButton && arrowPressed_) return;
  TButton::Click();
}

void TkxCustomButton::KeyDown(WORD& Key, TShiftState Shift) {
  if (kind_ == kxbkDropDownButton && (Key == VK_UP || Key == VK_DOWN) &&
      (Shift.Contains(ssAlt) || Shift.Contains(ssShift))) {
    // While the menu is already down the key is still consumed, but no second request is made.
    if (!menuDropped_) RequestDropDown();
    Key = 0;
    return;
  }
  TButton::KeyDown(Key, Shift);
}

void TkxCustomButton::WMLButtonDown(TWMLButtonDown& Message) {
  if (kind_ == kxbkDropDownButton && IsPointInArrow(Message.XPos())) arrowPressed_ = true;
  if (menuDropped_) {
    // The press that lands while the menu counts as open just closes it: the flag makes Click
    // ignore the click from the release.
    swallowClick_ = true;
    menuDropped_ = false;
    down_ = false;
    Repaint();
  } else if (kind_ == kxbkDropDown) {
    RequestDropDown();
  } else if (kind_ == kxbkDropDownButton && IsPointInArrow(Message.XPos())) {
    RequestDropDown();
  }
  // Comes last, so that painting or a click arising from the inherited handling already sees the
  // flags set above.
  TButton::WMLButtonDown(Message);
}

void TkxCustomButton::WMLButtonDblClk(TWMLButtonDblClk& Message) {
  // A second press, as far as the drop-down is concerned.
  WMLButtonDown(Message);
}

void TkxCustomButton::WMLButtonUp(TWMLButtonUp& Message) {
  // The platform's click comes out of the release: it must still see that
  // the press was on the arrow part.
  TLiveToken alive(this);
  TButton::WMLButtonUp(Message);
  if (alive) arrowPressed_ = false;
}

// ---------------------------------------------------------------------------
// Hot tracking

void TkxCustomButton::CMMouseEnter(TMessage& Message) {
  TButton::CMMouseEnter(Message);
  // While a window of this thread holds the mouse, for instance during a drag, the button does not
  // turn hot. WMMouseMove tries again once the capture is gone.
  if (hot_ || !CanHotTrack() || GetCapture() != nullptr) return;
  StartMouseTracking(this, ClientRect(), this);
  hot_ = true;
  Repaint();
}

void TkxCustomButton::CMMouseLeave(TMessage& Message) {
  TButton::CMMouseLeave(Message);
  StopMouseTracking(this);
  if (!hot_) return;
  hot_ = false;
  Invalidate();
}

// Sends the tracker's callback through the normal leave message, so the inherited handling and the
// state reset in CMMouseLeave both run.
void TkxCustomButton::MouseLeave() { Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(this)); }

void TkxCustomButton::WMMouseMove(TWMMouseMove& Message) {
  TButton::WMMouseMove(Message);
  // Makes up for an enter message that was refused, for example because of a capture or because
  // the button was disabled at the time.
  if (!hot_ && GetCapture() == nullptr &&
      ClientRect().Contains(TPoint(Message.XPos(), Message.YPos())))
    Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(this));
}

void TkxCustomButton::WMCaptureChanged(TWMCaptureChanged& Message) {
  TButton::WMCaptureChanged(Message);
  if (IsDesigning() || !HandleAllocated()) return;
  POINT cursor;
  GetCursorPos(&cursor);
  // Mouse messages go to the capturing window, so the pointer can have entered or left unnoticed.
  // The state is worked out afresh, and tracking is started or stopped to match.
  const bool hot = CanHotTrack() && WindowFromPoint(cursor) == WindowHandle();
  if (hot == hot_) return;
  hot_ = hot;
  if (hot_)
    StartMouseTracking(this, ClientRect(), this);
  else
    StopMouseTracking(this);
  Invalidate();
}

// ---------------------------------------------------------------------------
// TkxButton

const TPropTable& TkxButton::PublishedProperties() {
  // A value equal to its Default is not stored, so these defaults must match the initial values of
  // the members, such as -1 for margin_ and 4 for spacing_. Changing one side alone would make
  // saved buttons load with a different value.
  static constexpr TPropInfo props[] = {
      Published<&TkxButton::Cancel, &TkxButton::SetCancel>("Cancel").Default(false),
      Published<&TkxButton::Colors, &TkxButton::SetColors>("Colors")
          .StoredIf<&TkxButton::IsColorsStored>(),
      Published<&TkxButton::Default, &TkxButton::SetDefault>("Default").Default(false),
      Published<&TkxButton::DropDownMenu, &TkxButton::SetDropDownMenu>("DropDownMenu"),
      Published<&TkxButton::Glyph, &TkxButton::SetGlyph>("Glyph"),
      Published<&TkxButton::Kind, &TkxButton::SetKind>("Kind").Default(kxbkStandard),
      Published<&TkxButton::Layout, &TkxButton::SetLayout>("Layout").Default(blGlyphLeft),
      Published<&TkxButton::LookAndFeel, &TkxButton::SetLookAndFeel>("LookAndFeel"),
      Published<&TkxButton::Margin, &TkxButton::SetMargin>("Margin").Default(-1),
      Published<&TkxButton::ModalResult, &TkxButton::SetModalResult>("ModalResult").Default(0),
      Published<&TkxButton::NumGlyphs, &TkxButton::SetNumGlyphs>("NumGlyphs").Default(1),
      Published<&TkxButton::PopupMenu, &TkxButton::SetPopupMenu>("PopupMenu"),
      Published<&TkxButton::Spacing, &TkxButton::SetSpacing>("Spacing").Default(4),
      Published<&TkxButton::UseSystemPaint, &TkxButton::SetUseSystemPaint>("UseSystemPaint")
          .Default(true),
      Published<&TkxButton::OnGetDrawParams, &TkxButton::OnGetDrawParams>("OnGetDrawParams"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TkxGlyphList)
KL_CLASS_IMPL(TkxGlyphCache)
KL_CLASS_IMPL(TkxButtonGlyph)
KL_CLASS_IMPL(TkxButtonColors)
KL_CLASS_IMPL(TkxCustomButton)
KL_CLASS_IMPL(TkxButton)
