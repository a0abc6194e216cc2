/*
 * Gives a combo box its own frame and drop-down button, painted over the standard control with the
 * visual theme or with flat and classic borders. Small free functions work out colours, button
 * look and geometry from plain values, and DrawFrameTo turns them into drawing on a window DC.
 * WndProc repaints as focus, hover, size and drop state change, and learns of the child edit and
 * list windows from WM_PARENTNOTIFY. Those children are subclassed through window properties, so
 * ChildProc can find the box again, and must be restored before the box goes away. The list hook
 * also keeps the widest item for horizontal scrolling.
 */
#include "KlACtrls.h"

#include <algorithm>

#include "Forms.h"
#include "KlImgFrm.h"

namespace kl {

namespace {

// The child's properties: the box it belongs to, whether it is the list,
// and the procedure it had before.
constexpr const char* kSelfProp = "KlAdvancedComboBox.Self";
constexpr const char* kListProp = "KlAdvancedComboBox.List";
constexpr const char* kProcProp = "KlAdvancedComboBox.Proc";

}  // namespace

// ---------------------------------------------------------------------------
// The frame's look

TKlFlatBorderType ComboBorderType(bool Flat, bool Active, TKlFlatBorderType ActiveType,
                                  TKlFlatBorderType InactiveType) {
  // A box that is not flat ignores both configured types, so hover and focus cannot change its
  // border.
  if (!Flat) return fbtSunken;
  return Active ? ActiveType : InactiveType;
}

// Only the plain window colour is swapped for the button face; a box of another colour, say clRed,
// gets a clRed frame and button.
TColor ComboFrameColor(TColor BoxColor) { return BoxColor == clWindow ? clBtnFace : BoxColor; }

// Transparency wins over flatness: the button then takes the box colour and no frame. Example: not
// transparent, flat and closed gives cbfSingle; the same button dropped down gives cbfButton with
// Down set, since a single line could not show the pressed state.
TKlComboButtonLook ComboButtonLook(TColor BoxColor, bool BtnTransparent, bool BtnFlat,
                                   bool BtnThinFrame, bool Active, bool DroppedDown) {
  TKlComboButtonLook look{};
  TColor frame = ComboFrameColor(BoxColor);
  look.Fill = BtnTransparent ? BoxColor : frame;
  if (BtnTransparent)
    look.Frame = cbfNone;
  else if (BtnFlat && !DroppedDown)
    look.Frame = cbfSingle;
  else
    look.Frame = cbfButton;
  // A thin frame never turns hot, which is why the hover handling in WndProc counts a thick one as
  // a reason to redraw.
  look.Hot = Active && !BtnThinFrame;
  look.Down = DroppedDown;
  look.Thin = BtnThinFrame;
  return look;
}

// The button fills the height left by the inset and is ScrollWidth wide, measured from the right.
// Example: R (0, 0, 100, 21), inset 2 and width 17 give (81, 2, 98, 19).
TRect ComboButtonRect(const TRect& R, int Inset, int ScrollWidth) {
  TRect b(R.Left + Inset, R.Top + Inset, R.Right - Inset, R.Bottom - Inset);
  b.Left = b.Right - ScrollWidth;
  return b;
}

// The order of the tests is the precedence: a disabled box with the mouse over it gives 4, and a
// dropped one under the mouse gives 3, not 2.
int ComboButtonThemeState(bool Enabled, bool DroppedDown, bool MouseOver) {
  if (!Enabled) return 4;
  if (DroppedDown) return 3;
  if (MouseOver) return 2;
  return 1;
}

// ---------------------------------------------------------------------------
// TKlAdvancedComboBox

TKlAdvancedComboBox::TKlAdvancedComboBox(TComponent* AOwner) : TComboBox(AOwner) {}

// DestroyWnd leaves the theme handle alone while useXPThemes_ is off, so one opened earlier may
// still have to be closed here.
TKlAdvancedComboBox::~TKlAdvancedComboBox() {
  if (theme_) FreeThemeHandle();
}

void TKlAdvancedComboBox::BeforeDestruction() {
  // A child still subclassed would call into a freed box.
  if (editWnd_) RestoreChild(editWnd_);
  if (listWnd_) RestoreChild(listWnd_);
  editWnd_ = listWnd_ = nullptr;
  inherited::BeforeDestruction();
}

const TPropTable& TKlAdvancedComboBox::PublishedProperties() {
  using M = TKlAdvancedComboBox;
  static const TPropInfo props[] = {
      Published<&TControl::Align, &TControl::SetAlign>("Align").Default(alNone),
      Published<&M::PublishedItemIndex, &M::SetPublishedItemIndex>("ItemIndex"),
      Published<&M::PublishedItemHeight, &M::SetPublishedItemHeight>("ItemHeight"),
      Published<&M::Flat, &M::SetFlat>("Flat").Default(false),
      Published<&M::ActiveBorderType, &M::SetActiveBorderType>("ActiveBorderType")
          .Default(fbtSunken),
      Published<&M::InactiveBorderType, &M::SetInactiveBorderType>("InactiveBorderType")
          .Default(fbtSunkenOuter),
      Published<&M::BtnFlat, &M::SetBtnFlat>("BtnFlat").Default(false),
      Published<&M::BtnTransparent, &M::SetBtnTransparent>("BtnTransparent").Default(false),
      Published<&M::BtnThinFrame, &M::SetBtnThinFrame>("BtnThinFrame").Default(true),
      Published<&M::HorizontalScroll, &M::SetHorizontalScroll>("HorizontalScroll").Default(false),
      Published<&M::UseXPThemes, &M::SetUseXPThemes>("UseXPThemes").Default(true),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

void TKlAdvancedComboBox::SetFlat(bool Value) {
  if (flat_ == Value) return;
  flat_ = Value;
  RedrawFrame();
}

void TKlAdvancedComboBox::SetActiveBorderType(TKlFlatBorderType Value) {
  if (activeBorderType_ == Value) return;
  activeBorderType_ = Value;
  // The active type shows only on a flat box with focus or hover, the same condition DrawFrameTo
  // passes to ComboBorderType; otherwise the new value waits for the next activation.
  if (flat_ && (HasFocus() || mouseOver_)) RedrawFrame();
}

void TKlAdvancedComboBox::SetInactiveBorderType(TKlFlatBorderType Value) {
  if (inactiveBorderType_ == Value) return;
  inactiveBorderType_ = Value;
  if (flat_ && !HasFocus() && !mouseOver_) RedrawFrame();
}

void TKlAdvancedComboBox::SetBtnFlat(bool Value) {
  if (btnFlat_ == Value) return;
  btnFlat_ = Value;
  Invalidate();
}

void TKlAdvancedComboBox::SetBtnTransparent(bool Value) {
  if (btnTransparent_ == Value) return;
  btnTransparent_ = Value;
  Invalidate();
}

void TKlAdvancedComboBox::SetBtnThinFrame(bool Value) {
  if (btnThinFrame_ == Value) return;
  btnThinFrame_ = Value;
  Invalidate();
}

void TKlAdvancedComboBox::SetHorizontalScroll(bool Value) {
  if (horizontalScroll_ == Value) return;
  horizontalScroll_ = Value;
  // The scroll style enters through CreateParams, so an existing window has to be rebuilt; without
  // one, the next creation picks the value up.
  if (HandleAllocated()) RecreateWnd();
}

void TKlAdvancedComboBox::SetUseXPThemes(bool Value) {
  if (useXPThemes_ == Value) return;
  useXPThemes_ = Value;
  RedrawFrame();
}

bool TKlAdvancedComboBox::HasFocus() {
  if (!HandleAllocated()) return false;
  // In a csDropDown box the keyboard focus sits in the child edit, not in the box, so the box's
  // own Focused() would not report it.
  if (Style() == csDropDown) {
    HWND edit = GetWindow(WindowHandle(), GW_CHILD);
    return edit && GetFocus() == edit;
  }
  return Focused();
}

bool TKlAdvancedComboBox::DroppedDownNow() {
  return HandleAllocated() && SendMessageA(WindowHandle(), CB_GETDROPPEDSTATE, 0, 0) != 0;
}

void TKlAdvancedComboBox::RedrawFrame() {
  if (!HandleAllocated()) return;
  RECT r{0, 0, Width(), Height()};
  // RDW_FRAME adds the non-client area, which yields WM_NCPAINT, and RDW_UPDATENOW has the
  // painting done before the call returns.
  RedrawWindow(WindowHandle(), &r, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
}

void TKlAdvancedComboBox::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // The frame is the component's own.
  Params.Style &= ~WS_BORDER;
  Params.ExStyle &= ~WS_EX_CLIENTEDGE;
  if (horizontalScroll_) Params.Style |= WS_HSCROLL;
}

void TKlAdvancedComboBox::CreateWnd() {
  inherited::CreateWnd();
  // The list may lose the style again while the box finishes its creation.
  if (horizontalScroll_ && listWnd_)
    SetWindowLongPtrA(listWnd_, GWL_STYLE, GetWindowLongPtrA(listWnd_, GWL_STYLE) | WS_HSCROLL);
  if (useXPThemes_ && !theme_) CreateThemeHandle();
}

void TKlAdvancedComboBox::DestroyWnd() {
  inherited::DestroyWnd();
  // The handle was opened for the window just destroyed; clearing it lets the !theme_ test in
  // CreateWnd open a fresh one for the next window.
  if (useXPThemes_ && theme_) FreeThemeHandle();
}

// This handle serves the frame only, hence the edit class; DrawFrameTo draws the button by naming
// its class in the call.
void TKlAdvancedComboBox::CreateThemeHandle() {
  if (ThemesAvailable() && HandleAllocated())
    theme_ = OpenThemeData(WindowHandle(), L"EDIT");
  else
    theme_ = nullptr;
}

void TKlAdvancedComboBox::FreeThemeHandle() {
  if (ThemesAvailable() && theme_) CloseThemeData(theme_);
  theme_ = nullptr;
}

// Uses a DC for the whole window, so the coordinates start at the outer corner and the border can
// be reached. The DC is released on both paths, also when drawing throws.
void TKlAdvancedComboBox::DrawFrame(bool WithButton) {
  if (!HandleAllocated()) return;
  HDC dc = GetWindowDC(WindowHandle());
  if (!dc) return;
  try {
    DrawFrameTo(dc, WithButton);
  } catch (...) {
    ReleaseDC(WindowHandle(), dc);
    throw;
  }
  ReleaseDC(WindowHandle(), dc);
}

void TKlAdvancedComboBox::DrawFrameTo(HDC DC, bool WithButton) {
  TRect r(0, 0, Width(), Height());
  int scrollWidth = GetSystemMetrics(SM_CXVSCROLL);
  bool dropped = DroppedDownNow();
  // The destructor of the local struct undoes clipping and selected objects on each way out,
  // including the early return of the themed branch and an exception.
  int saved = SaveDC(DC);
  struct Restore {
    HDC dc;
    int saved;
    ~Restore() { RestoreDC(dc, saved); }
  } restore{DC, saved};

  if (IsThemed()) {
    TRect client = ClientRect();
    // Keeps the themed background off the text area; only a rim around it and the strip for the
    // button stay paintable.
    ExcludeClipRect(DC, client.Left + 2, client.Top + 2, client.Right - scrollWidth - 2,
                    client.Bottom - 2);
    TRect button = ComboButtonRect(r, 1, scrollWidth);
    RECT rr = r;
    // If either theme call fails, control falls through to the classic drawing below, so the box
    // still gets a frame.
    if (SUCCEEDED(DrawThemeBackground(theme_, DC, 0, 0, &rr, nullptr)) &&
        SUCCEEDED(DrawThemeBackgroundByClass(L"COMBOBOX", DC, 1,
                                             ComboButtonThemeState(Enabled(), dropped, mouseOver_),
                                             button, nullptr)))
      return;
  }

  bool active = HasFocus() || mouseOver_;
  TKlFlatBorderType type = ComboBorderType(flat_, active, activeBorderType_, inactiveBorderType_);
  TColor box = Color();
  TColor frame = ComboFrameColor(box);
  // The canvas only borrows the DC. It is detached again on both paths, because DrawFrame releases
  // the DC right afterwards.
  frameCanvas_->SetHandle(DC);
  try {
    frameCanvas_->Brush()->SetColor(box);
    DrawFlatBorder(DC, r, box, AllBorderSides, type);
    if (WithButton) {
      TRect button = ComboButtonRect(r, 2, scrollWidth);
      TKlComboButtonLook look =
          ComboButtonLook(box, btnTransparent_, btnFlat_, btnThinFrame_, active, dropped);
      FillSolidRect(DC, button, ColorToRGB(look.Fill));
      if (look.Frame == cbfSingle)
        Draw3dRect(DC, button.Left, button.Top, button.Right - button.Left,
                   button.Bottom - button.Top, ColorToRGB(frame), ColorToRGB(frame));
      else if (look.Frame == cbfButton)
        DrawButtonFrameEx(DC, button, look.Hot, look.Down, frame, look.Thin);
      DrawArrow(frameCanvas_.get(), adDown, button, Font()->Color(), Enabled());
    }
  } catch (...) {
    frameCanvas_->SetHandle(nullptr);
    throw;
  }
  frameCanvas_->SetHandle(nullptr);
}

// Width in pixels of one item, or 0 when there is no window, the index is negative or the list
// rejects it. It measures with the font currently set in Canvas(), so that font must match the
// list's.
int TKlAdvancedComboBox::ItemWidth(int Index) {
  if (!HandleAllocated() || Index < 0) return 0;
  LRESULT length = SendMessageA(WindowHandle(), CB_GETLBTEXTLEN, Index, 0);
  if (length == CB_ERR) return 0;
  // One byte more than the reported length, for the terminating zero CB_GETLBTEXT writes; the
  // resize below cuts it off again.
  AnsiString text(static_cast<size_t>(length) + 1, '\0');
  LRESULT got =
      SendMessageA(WindowHandle(), CB_GETLBTEXT, Index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(got == CB_ERR ? 0 : static_cast<size_t>(got));
  // The extra letter leaves some room after the text at the right end of the scroll range.
  return Canvas()->TextWidth(text + "W");
}

void TKlAdvancedComboBox::SetListExtent() {
  if (listWnd_) SendMessageA(listWnd_, LB_SETHORIZONTALEXTENT, widestItem_, 0);
}

// Full rescan, costing two messages and a measurement per item. It is needed when the maximum may
// shrink or the font changes; additions only raise the maximum.
void TKlAdvancedComboBox::RecalcListExtent() {
  widestItem_ = 0;
  int count =
      HandleAllocated() ? static_cast<int>(SendMessageA(WindowHandle(), CB_GETCOUNT, 0, 0)) : 0;
  for (int i = 0; i < count; ++i) widestItem_ = std::max(widestItem_, ItemWidth(i));
  SetListExtent();
}

void TKlAdvancedComboBox::DrawListScrollBars(bool HTracking, bool VTracking) {
  if (IsThemed() || !listWnd_) return;
  HDC dc = GetWindowDC(listWnd_);
  if (!dc) return;
  RECT wr;
  GetWindowRect(listWnd_, &wr);
  // Moves the screen rectangle to a zero origin, as a window DC expects: (100, 200, 220, 300)
  // becomes (0, 0, 120, 100).
  TRect r(0, 0, wr.right - wr.left, wr.bottom - wr.top);
  if (flat_) DrawFlatScrollBars(listWnd_, dc, r, false, 3, HTracking, VTracking, false);
  ReleaseDC(listWnd_, dc);
}

// --- children

void TKlAdvancedComboBox::SubclassChild(HWND Child, bool IsList) {
  // The box and list marks go in before the procedure is swapped, so ChildProc finds its box from
  // the first message on. The old procedure is known only as the result of the swap and is
  // therefore stored last.
  SetPropA(Child, kSelfProp, this);
  SetPropA(Child, kListProp, reinterpret_cast<HANDLE>(static_cast<intptr_t>(IsList ? 1 : 0)));
  LONG_PTR old = SetWindowLongPtrA(Child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ChildProc));
  SetPropA(Child, kProcProp, reinterpret_cast<HANDLE>(old));
}

void TKlAdvancedComboBox::RestoreChild(HWND Child) {
  // Returns early for a window that no longer exists or has no saved procedure, since several
  // teardown paths can reach the same child.
  if (!IsWindow(Child)) return;
  auto old = reinterpret_cast<LONG_PTR>(GetPropA(Child, kProcProp));
  if (!old) return;
  // A procedure installed after ours stays; ours then passes messages on.
  if (GetWindowLongPtrA(Child, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&ChildProc)) {
    SetWindowLongPtrA(Child, GWLP_WNDPROC, old);
    RemovePropA(Child, kProcProp);
  }
  RemovePropA(Child, kSelfProp);
  RemovePropA(Child, kListProp);
}

LRESULT TKlAdvancedComboBox::CallSaved(HWND Child, TMessage& Message) {
  auto old = reinterpret_cast<WNDPROC>(GetPropA(Child, kProcProp));
  if (!old) return DefWindowProcA(Child, Message.Msg, Message.WParam, Message.LParam);
  Message.Result = CallWindowProcA(old, Child, Message.Msg, Message.WParam, Message.LParam);
  return Message.Result;
}

LRESULT CALLBACK TKlAdvancedComboBox::ChildProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage m;
  m.Msg = Msg;
  m.WParam = WParam;
  m.LParam = LParam;
  auto* box = static_cast<TKlAdvancedComboBox*>(GetPropA(Wnd, kSelfProp));
  // The box has let go of this child, but a later hook still calls here; the message goes straight
  // on to the saved procedure.
  if (!box) return CallSaved(Wnd, m);
  bool isList = GetPropA(Wnd, kListProp) != nullptr;
  try {
    if (isList)
      box->ListWndProc(m);
    else
      box->EditWndProc(m);
  } catch (...) {
    // An exception must not cross the system's call into a window procedure, so it is reported
    // here and the message ends with the result it has so far.
    if (Application) Application->HandleException(box);
  }
  return m.Result;
}

void TKlAdvancedComboBox::ParentNotifyCreated(HWND Child) {
  char name[51] = {};
  GetClassNameA(Child, name, sizeof name);
  if (lstrcmpiA(name, "Edit") == 0) {
    // The low two style bits hold the combo kind. CBS_DROPDOWNLIST is 3 and CBS_SIMPLE is 1, so
    // only CBS_DROPDOWN, 2, passes, and only the first edit is taken.
    if ((GetWindowLongPtrA(WindowHandle(), GWL_STYLE) & 3) == CBS_DROPDOWN && !editWnd_) {
      editWnd_ = Child;
      SubclassChild(Child, false);
    }
  } else if (lstrcmpiA(name, "ComboLBox") == 0) {
    if (!listWnd_) {
      listWnd_ = Child;
      SubclassChild(Child, true);
    }
    if (horizontalScroll_)
      SetWindowLongPtrA(Child, GWL_STYLE, GetWindowLongPtrA(Child, GWL_STYLE) | WS_HSCROLL);
  }
}

void TKlAdvancedComboBox::ParentNotifyDestroyed(HWND Child) {
  if (Child && Child == editWnd_) {
    RestoreChild(Child);
    editWnd_ = nullptr;
  } else if (Child && Child == listWnd_) {
    RestoreChild(Child);
    listWnd_ = nullptr;
  }
}

// Handles list messages around the saved procedure. The event handler sees a message first, except
// WM_DESTROY, which it gets after the list has been handled and restored. The handle is copied
// because listWnd_ can be cleared while a message is being handled.
void TKlAdvancedComboBox::ListWndProc(TMessage& Message) {
  HWND list = listWnd_;
  switch (Message.Msg) {
    case WM_DESTROY: {
      CallSaved(list, Message);
      RestoreChild(list);
      if (OnListWindowMessage) OnListWindowMessage(Message);
      listWnd_ = nullptr;
      return;
    }
  }
  if (OnListWindowMessage) OnListWindowMessage(Message);
  switch (Message.Msg) {
    case WM_NCPAINT:
      // The list paints its standard scroll bars first, and the flat ones are then drawn over
      // them.
      CallSaved(list, Message);
      DrawListScrollBars(false, false);
      return;
    case WM_HSCROLL:
    case WM_VSCROLL: {
      CallSaved(list, Message);
      bool& tracking = Message.Msg == WM_HSCROLL ? hTracking_ : vTracking_;
      // A thumb drag sends SB_THUMBTRACK repeatedly and SB_THUMBPOSITION on release; the flags
      // carry the drag state into the drawing in between.
      if (LOWORD(Message.WParam) == SB_THUMBTRACK) tracking = true;
      if (LOWORD(Message.WParam) == SB_THUMBPOSITION) tracking = false;
      if (flat_) DrawListScrollBars(hTracking_, vTracking_);
      return;
    }
  }
  if (horizontalScroll_) {
    switch (Message.Msg) {
      case WM_SETFONT:
        CallSaved(list, Message);
        // ItemWidth measures on Canvas(), so the font must be in place before the rescan.
        Canvas()->Font()->Assign(Font());
        RecalcListExtent();
        return;
      case LB_ADDSTRING:
      case LB_INSERTSTRING: {
        LRESULT index = CallSaved(list, Message);
        // A negative result means the insertion failed, and there is no item to measure.
        if (index >= 0) widestItem_ = std::max(widestItem_, ItemWidth(static_cast<int>(index)));
        SetListExtent();
        Message.Result = index;
        return;
      }
      case LB_DELETESTRING:
        // Measured before the deletion, while the text still exists. With a maximum of 120,
        // removing an item of width 80 changes nothing, but removing one of 120 forces a rescan,
        // as another item may be just as wide.
        if (ItemWidth(static_cast<int>(Message.WParam)) >= widestItem_) {
          LRESULT r = CallSaved(list, Message);
          RecalcListExtent();
          Message.Result = r;
        } else {
          CallSaved(list, Message);
        }
        return;
      case LB_RESETCONTENT:
        widestItem_ = 0;
        SetListExtent();
        CallSaved(list, Message);
        return;
    }
  }
  CallSaved(list, Message);
}

void TKlAdvancedComboBox::EditWndProc(TMessage& Message) {
  HWND edit = editWnd_;
  if (Message.Msg == WM_DESTROY) {
    // Put back first, so that the edit's own handling runs on its procedure.
    auto old = reinterpret_cast<WNDPROC>(GetPropA(edit, kProcProp));
    RestoreChild(edit);
    // The procedure was read before RestoreChild because that call removes the property holding
    // it.
    Message.Result = old ? CallWindowProcA(old, edit, Message.Msg, Message.WParam, Message.LParam)
                         : DefWindowProcA(edit, Message.Msg, Message.WParam, Message.LParam);
    if (OnEditWindowMessage) OnEditWindowMessage(Message);
    editWnd_ = nullptr;
    return;
  }
  if (OnEditWindowMessage) OnEditWindowMessage(Message);
  CallSaved(edit, Message);
}

// --- the box's own messages

void TKlAdvancedComboBox::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_PARENTNOTIFY:
      // A dying child is released before the inherited handling, while its handle is still valid;
      // a new one is hooked only after it, and only once the box has a handle, whose style
      // ParentNotifyCreated reads.
      if (LOWORD(Message.WParam) == WM_DESTROY)
        ParentNotifyDestroyed(reinterpret_cast<HWND>(Message.LParam));
      inherited::WndProc(Message);
      if (LOWORD(Message.WParam) == WM_CREATE && HandleAllocated())
        ParentNotifyCreated(reinterpret_cast<HWND>(Message.LParam));
      return;
    case WM_ERASEBKGND:
      // Claims the background as erased, which avoids flicker before the painting that follows.
      Message.Result = 1;
      return;
    case WM_THEMECHANGED:
      // Rebuilding runs DestroyWnd and CreateWnd, which close the outdated theme handle and open a
      // new one while themes are in use.
      RecreateWnd();
      Message.Result = 1;
      return;
    case WM_NCPAINT:
      inherited::WndProc(Message);
      if (flat_) {
        // Only the border is drawn here; the classic button follows with WM_PAINT, after the
        // inherited painting that would cover it.
        DrawFrame(false);
        Message.Result = 0;
      }
      return;
    case WM_PAINT:
      inherited::WndProc(Message);
      DrawFrame(true);
      return;
    case WM_WINDOWPOSCHANGED:
      inherited::WndProc(Message);
      // Lands in the IMGFORM_REPAINT case below, which invalidates the box and passes the message
      // on to its child controls.
      Perform(IMGFORM_REPAINT, 0, 0);
      return;
    case IMGFORM_REPAINT:
      inherited::WndProc(Message);
      Invalidate();
      Broadcast(Message);
      return;
    case WM_SETFOCUS:
    case CM_ENTER:
    case CM_EXIT:
      inherited::WndProc(Message);
      Invalidate();
      return;
    case WM_KILLFOCUS:
      inherited::WndProc(Message);
      if (flat_ && activeBorderType_ != inactiveBorderType_) RedrawFrame();
      return;
    case WM_SIZE:
      inherited::WndProc(Message);
      if (flat_) RedrawFrame();
      return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: {
      inherited::WndProc(Message);
      // A non-null LParam names the control entered or left; a message about another control must
      // not change this box's hover state.
      if (Message.LParam && reinterpret_cast<TControl*>(Message.LParam) != this) return;
      mouseOver_ = Message.Msg == CM_MOUSEENTER;
      // Redraws only where hover can show: a theme, two different flat borders, or a thick button
      // frame that turns hot. With focus, the classic look is already active.
      if ((IsThemed() || (flat_ && activeBorderType_ != inactiveBorderType_) || !btnThinFrame_) &&
          !HasFocus())
        RedrawFrame();
      return;
    }
    case CN_COMMAND:
      inherited::WndProc(Message);
      // The button was painted pressed while the list was open and has to be drawn again in its
      // raised state.
      if (HIWORD(Message.WParam) == CBN_CLOSEUP) Invalidate();
      return;
  }
  inherited::WndProc(Message);
}

}  // namespace kl

KL_CLASS_IMPL(kl::TKlAdvancedComboBox)
