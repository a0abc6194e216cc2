// The editor base: value and modified state, keys routed back to the
// container, validation, focus, the self-drawn border and the window shape.
#include <commctrl.h>
#include <imm.h>

#include "Forms.h"
#include "UIService.h"
#include "ktConsts.h"
#include "ktContainer.h"

namespace kt {

namespace {

// Decrements a counter on every way out of a scope, unless its owner is gone.
class TCountGuard {
 public:
  TCountGuard(TObject* Owner, int& Count) : alive_(Owner), count_(Count) { ++count_; }
  // The counter is a reference into the owner, so once the owner has been destroyed inside the
  // scope the decrement must be skipped. Otherwise it would write to freed memory.
  ~TCountGuard() {
    if (alive_) --count_;
  }
  TCountGuard(const TCountGuard&) = delete;
  TCountGuard& operator=(const TCountGuard&) = delete;

 private:
  TLiveToken alive_;
  int& count_;
};

// Frees a view data object on every way out.
struct TViewDataPtr {
  // Takes ownership of P. Setting p to null before the scope ends hands the object on, which is
  // how CreateViewData returns its result.
  explicit TViewDataPtr(TktEditViewData* P) : p(P) {}
  ~TViewDataPtr() { FreeObj(p); }
  TViewDataPtr(const TViewDataPtr&) = delete;
  TViewDataPtr& operator=(const TViewDataPtr&) = delete;
  TktEditViewData* operator->() const { return p; }
  TktEditViewData* p;
};

UINT EdgeFlags(TktEditEdges Edges) {
  UINT flags = 0;
  if (Edges.Contains(edgLeft)) flags |= BF_LEFT;
  if (Edges.Contains(edgTop)) flags |= BF_TOP;
  if (Edges.Contains(edgRight)) flags |= BF_RIGHT;
  if (Edges.Contains(edgBottom)) flags |= BF_BOTTOM;
  return flags;
}

bool NoModifiers(TShiftState Shift) {
  return !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
}

void FillBox(HDC DC, int Left, int Top, int Right, int Bottom, HBRUSH Brush) {
  RECT r{Left, Top, Right, Bottom};
  FillRect(DC, &r, Brush);
}

}  // namespace

// --- class-level operations ----------------------------------------------------------

void TktInplaceEditMeta::CalcViewInfo(TktEditViewData* ViewData, bool AutoSize,
                                      TktEditViewInfo& ViewInfo) const {
  // The layout works from the outside in. The inner rectangle lies 2 pixels inside the bounds,
  // plus the shadow at right and bottom, and the border then grows outwards from it. For bounds
  // 0,0,100,20 with a shadow, inner is 2,2,96,16. A single border gives 1,1,97,17 and its shadow
  // 3,3,99,19. The 2 pixel inset does not depend on the border style, so a change of style never
  // moves the content.
  const int shadow = ViewData->Shadow ? 2 : 0;
  ViewInfo.ShadowSize = shadow;
  ViewInfo.Bounds = ViewData->Bounds;
  TRect& inner = ViewInfo.InnerRect;
  inner = ViewData->Bounds;
  inner.Left += 2;
  inner.Top += 2;
  inner.Right -= shadow + 2;
  inner.Bottom -= shadow + 2;
  switch (ViewData->BorderStyle) {
    case xbsNone:
      ViewInfo.BorderWidth = 0;
      break;
    case xbsSingle:
      ViewInfo.BorderWidth = 1;
      break;
    default:
      ViewInfo.BorderWidth = 2;
      break;
  }
  // Auto-sizing replaces the given height with that of the button, or of one text line when the
  // button rectangle is empty. A content height of 17 without shadow gives bounds 21 high and an
  // inner rectangle from 2 to 19.
  if (AutoSize) {
    TRect button;
    GetButtonRect(ViewData, button);
    const bool hasButton = !button.IsEmpty();
    const int height = hasButton ? button.Height() : GetMinHeight(ViewData);
    TRect& bounds = ViewInfo.Bounds;
    bounds.Bottom = bounds.Top + height + 2 * 2 + shadow;
    inner.Bottom = bounds.Top + height + 2;
    if (hasButton) bounds.Right = bounds.Left + button.Width() + 2 * 2 + shadow;
  }
  ViewInfo.Edges = ViewData->Edges;
  TRect border = inner;
  const int w = ViewInfo.BorderWidth;
  // A side without an edge keeps the inner coordinate, so the border rectangle is flush with the
  // content there. DrawBorder relies on this when it extends the side strips.
  if (ViewData->Edges.Contains(edgLeft)) border.Left -= w;
  if (ViewData->Edges.Contains(edgTop)) border.Top -= w;
  if (ViewData->Edges.Contains(edgRight)) border.Right += w;
  if (ViewData->Edges.Contains(edgBottom)) border.Bottom += w;
  ViewInfo.BorderRect = border;
  ViewInfo.ShadowRect = TRect();
  if (shadow) {
    ViewInfo.ShadowRect = TRect(border.Left + shadow, border.Top + shadow, border.Right + shadow,
                                border.Bottom + shadow);
  }
}

void TktInplaceEditMeta::DrawBorder(HDC DC, const TktEditViewInfo& ViewInfo,
                                    TktEditViewData* ViewData) const {
  const TktEditBorderStyle style = ViewData->BorderStyle;
  if (style == xbsNone) return;
  RECT r = ViewInfo.BorderRect;
  const TktEditEdges edges = ViewInfo.Edges;
  const UINT sides = EdgeFlags(edges);
  switch (style) {
    case xbsSingle:
    case xbsThick: {
      const int w = ViewInfo.BorderWidth;
      HBRUSH brush = CreateSolidBrush(ColorToRGB(ViewData->BorderColor));
      // With all four edges the border is a set of nested one pixel frames, w of them, each drawn
      // one pixel further in. FrameRect cannot leave out a side, so partial borders are filled
      // strip by strip instead.
      if (edges == ktAllEdges) {
        for (int i = 0; i < w; ++i) {
          FrameRect(DC, &r, brush);
          InflateRect(&r, -1, -1);
        }
      } else {
        // Without a top edge the sides reach up over the missing strip.
        const int sideTop = edges.Contains(edgTop) ? r.top : r.top - w;
        if (edges.Contains(edgLeft)) FillBox(DC, r.left, sideTop, r.left + w, r.bottom, brush);
        if (edges.Contains(edgRight)) FillBox(DC, r.right - w, sideTop, r.right, r.bottom, brush);
        if (edges.Contains(edgTop)) FillBox(DC, r.left, r.top, r.right, r.top + w, brush);
        if (edges.Contains(edgBottom)) FillBox(DC, r.left, r.bottom - w, r.right, r.bottom, brush);
      }
      // The brush was created for this call and must be deleted here, or each repaint would leak a
      // GDI object.
      DeleteObject(brush);
      break;
    }
    case xbsFlat:
      // BF_ADJUST shrinks r to the inside of the outer edge, so the second call draws the inner
      // edge next to the first and not over it.
      DrawEdge(DC, &r, BDR_SUNKENOUTER, sides | BF_ADJUST);
      DrawEdge(DC, &r, BDR_SUNKENINNER, sides | BF_FLAT);
      break;
    default:
      DrawEdge(DC, &r, EDGE_SUNKEN, sides);
      break;
  }
  // The shadow is drawn only when a shadow brush exists. Its space stays reserved in the layout
  // either way, since CalcViewInfo looks only at the Shadow flag.
  if (ViewInfo.ShadowSize && EditShadowBrush())
    FillRightBottomStrips(DC, ViewInfo.ShadowRect, ViewInfo.ShadowSize, EditShadowBrush());
}

HRGN TktInplaceEditMeta::CreateEditRegion(TktEditViewData* ViewData,
                                          const TktEditViewInfo& ViewInfo) const {
  // A null result means that the plain window rectangle will do. Without a shadow, a 2 pixel
  // border on all four sides reaches exactly to the bounds, so there is nothing to cut away. In
  // the other cases the caller owns the returned region and has to delete it.
  if (!ViewData->Shadow && ViewInfo.BorderWidth > 1 && ViewInfo.Edges == ktAllEdges) return nullptr;
  const TRect& b = ViewInfo.BorderRect;
  HRGN region = CreateRectRgn(b.Left, b.Top, b.Right, b.Bottom);
  if (ViewInfo.ShadowSize) {
    const TRect& s = ViewInfo.ShadowRect;
    HRGN shadow = CreateRectRgn(s.Left, s.Top, s.Right, s.Bottom);
    // The window shape is the union of the border rectangle and the same rectangle shifted by the
    // shadow size. This leaves the top right and bottom left corners outside the shape, where no
    // shadow falls.
    CombineRgn(region, region, shadow, RGN_OR);
    DeleteObject(shadow);
  }
  return region;
}

void TktInplaceEditMeta::CalcDrawRegion(HDC DC, const TRect& Rect, TktEditViewData* ViewData,
                                        HRGN Region) const {
  (void)Rect;  // the view data's bounds decide
  // Draws a complete editor, border and content, without needing a window. If the caller passes a
  // region, the area just drawn is then subtracted from it, so that a later background fill can
  // leave the editor alone.
  TktEditViewInfo info;
  CalcViewInfo(ViewData, false, info);
  DrawBorder(DC, info, ViewData);
  DrawContent(DC, info.InnerRect, ViewData, false);
  if (!Region) return;
  HRGN edit = CreateEditRegion(ViewData, info);
  // Null from CreateEditRegion stands for the full rectangle, but CombineRgn needs a real region,
  // so one is built from the border rectangle.
  if (!edit) {
    const TRect& b = info.BorderRect;
    edit = CreateRectRgn(b.Left, b.Top, b.Right, b.Bottom);
  }
  CombineRgn(Region, Region, edit, RGN_DIFF);
  DeleteObject(edit);
}

void TktInplaceEditMeta::DrawContent(HDC DC, const TRect& Rect, TktEditViewData* ViewData,
                                     bool FromWindowPaint) const {
  (void)FromWindowPaint;
  if (ViewData->MeasureOnly || !ViewData->Brush) return;
  RECT r = Rect;
  FillRect(DC, &r, ViewData->Brush);
}

TCursor TktInplaceEditMeta::GetCursorAt(int X, int Y, TktEditViewData* ViewData) const {
  (void)X, (void)Y;
  // An explicitly set cursor wins. For an edit class the answer crDefault makes WMSetCursor fall
  // back to the inherited handling, while other editors get the arrow.
  if (ViewData->Cursor != crDefault) return ViewData->Cursor;
  return ViewData->IsEditClass ? crDefault : crArrow;
}

int TktInplaceEditMeta::GetMinHeight(TktEditViewData* ViewData) const {
  // Measures the font on a screen DC, so no editor window is needed. The previous font is selected
  // back before the DC is released, because a shared DC must not keep the editor's font. With a
  // text height of 13 and a system border of 1, an in-place editor gets 16 and a stand-alone one
  // 13 + 2 * 2 = 17.
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = ViewData->Font ? SelectObject(dc, ViewData->Font) : nullptr;
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  const int height = static_cast<int>(tm.tmHeight);
  return IsInplace() ? height + 3 : height + 2 * (GetSystemMetrics(SM_CYBORDER) + 1);
}

void TktInplaceEditMeta::GetButtonRect(TktEditViewData* ViewData, TRect& Rect) const {
  (void)ViewData;
  // An empty rectangle means that there is no button, and CalcViewInfo then takes its auto-size
  // height from GetMinHeight.
  Rect = TRect();
}

// --- construction ------------------------------------------------------------------

TktEditStyle* TktEditStyleMeta::Create(TktInplaceEdit* Edit) const {
  (void)Edit;
  AbstractError(ClassName().c_str());
}

TktInplaceEdit::TktInplaceEdit(TComponent* AOwner) : TWinControl(AOwner) {
  // An editor whose owner is a container is tied to it from the start. Any other owner leaves
  // container_ unset, and the methods below test it before use.
  if (auto* container = dynamic_cast<TCustomktContainer*>(AOwner)) container_ = container;
}

TktInplaceEdit::~TktInplaceEdit() = default;

// This setup calls virtual methods such as GetDefaultAlignment and CreateDataDefinition, so it has
// to wait until the derived constructors have run. From within the base constructor the overrides
// would not be reached.
void TktInplaceEdit::AfterConstruction() {
  TWinControl::AfterConstruction();
  alignment_ = GetDefaultAlignment();
  if (InPlace() && container_)
    style_.reset(container_->CreateEditStyle(this));
  else
    style_.reset(GetEditStyleClass()->Create(this));
  dataDefinition_.reset(CreateDataDefinition());
  if (InPlace()) {
    SetParentColor(false);
    SetParentCtl3D(false);
    SetCtl3D(false);
    SetTabStop(false);
  } else {
    SetBounds(Left(), Top(), 121, 21);
    SetTabStop(true);
  }
}

void TktInplaceEdit::BeforeDestruction() {
  if (TktEditStyleController* c = styleController_) {
    // A controller that is itself being destroyed is not asked to remove the listener. The
    // reference is simply dropped.
    if (!c->ComponentState().Contains(csDestroying)) c->RemoveListener(this);
  }
  styleController_ = nullptr;
  dataDefinition_.reset();
  // From here on style_ is null while the window may still receive messages. UpdateWindowShape,
  // WMNCCalcSize and WMNCPaint therefore test it before they build any view data.
  style_.reset();
  TWinControl::BeforeDestruction();
}

void TktInplaceEdit::SetStyleController(TktEditStyleController* Value) {
  TktEditStyleController* old = styleController_;
  if (old == Value) return;
  // The editor leaves the old controller before it joins the new one, so it is never registered
  // with both. StyleChanged comes last and so already sees the new controller.
  if (old) old->RemoveListener(this);
  styleController_ = Value;
  if (Value) Value->AddListener(this);
  StyleChanged();
}

void TktInplaceEdit::SetAutoSize(bool Value) {
  if (autoSize_ == Value) return;
  autoSize_ = Value;
  UpdateWindowShape();
}

void TktInplaceEdit::SetTextMargins(const TRect& Value) {
  if (textMargins_ == Value) return;
  textMargins_ = Value;
  if (HandleAllocated()) RecreateWnd();
}

// --- the operations -------------------------------------------------------------------

void TktInplaceEdit::SetEditValue(const Variant& Value) {
  // A null value is shown as empty text, so null and an empty string can no longer be told apart
  // when GetEditValue reads the text back.
  SetText(VarIsNull(Value) ? AnsiString() : VarToStr(Value));
}

void TktInplaceEdit::RefreshDataProperties() {
  // Without a data definition nothing comes from data.
}

void TktInplaceEdit::GetEditValue(Variant& Value, bool FromData) {
  (void)FromData;
  Value = Variant(GetText());
}

void TktInplaceEdit::GetTextValue(Variant& Value) { Value = Variant(GetText()); }

void TktInplaceEdit::LoadValueFromData() {}

void TktInplaceEdit::TrySetFocus(bool& Done) {
  // Done is left untouched when the editor cannot take the focus, so the caller must have set it
  // beforehand.
  if (!CanFocus()) return;
  SetFocus();
  Done = true;
}

void TktInplaceEdit::RefreshFromData() {
  // The token tells whether the editor still exists after a call that may run foreign code. The
  // same pattern is used throughout: once it reads false, no member may be touched and the method
  // has to return.
  TLiveToken alive(this);
  RefreshDataProperties();
  if (alive) LoadValueFromData();
}

void TktInplaceEdit::SaveValueToData() { ValidateEdit(); }

bool TktInplaceEdit::IsValidChar(char Ch) {
  if (InPlace() && container_) return container_->IsEditValidChar(Ch);
  return true;
}

void TktInplaceEdit::Change() {
  TLiveToken alive(this);
  Changed();
  if (alive && OnChange) OnChange(this);
}

// Takes a snapshot of the editor's state for the drawing and layout methods of the editor class.
// The caller owns the result and has to free it, usually through TViewDataPtr. style_ is used
// without a test, so it must already exist.
TktEditViewData* TktInplaceEdit::CreateViewData(bool FromData) {
  auto* data = static_cast<TktEditViewData*>(EditClass()->GetViewDataClass()->NewInstance());
  TViewDataPtr guard(data);
  data->Enabled = Enabled();
  data->Focused = IsFocused();
  data->Hot = IsHot();
  data->BorderColor = style_->BorderColor();
  TktEditBorderStyle border = style_->BorderStyle();
  // Under the mouse a hot-tracked border moves up one step: none becomes flat, single becomes
  // thick and flat becomes 3D. Thick and 3D stay as they are.
  if (data->Hot && style_->HotTrack()) {
    switch (border) {
      case xbsNone:
        border = xbsFlat;
        break;
      case xbsSingle:
        border = xbsThick;
        break;
      case xbsFlat:
        border = xbs3D;
        break;
      default:
        break;
    }
  }
  data->BorderStyle = border;
  TktEditButtonViewStyle button = style_->ButtonStyle();
  // A default button style follows the border after the hot step above. A single border gives
  // btsHotFlat at rest, but when hot it has become thick and gives bts3D.
  if (button == btsDefault) {
    switch (border) {
      case xbsNone:
        button = btsSimple;
        break;
      case xbsSingle:
        button = btsHotFlat;
        break;
      case xbsFlat:
        button = btsFlat;
        break;
      default:
        button = bts3D;
        break;
    }
  }
  data->ButtonStyle = button;
  const TktEditButtonTransparence transparence = style_->ButtonTransparence();
  data->ButtonTransparent =
      transparence == ebtAlways || (transparence == ebtInactive && !data->Hot);
  data->Edges = style_->Edges();
  data->Shadow = style_->Shadow();
  // The bounds start at 0,0 because they are relative to the window's own corner, which is also
  // the origin of the window DC used in WMNCPaint.
  data->Bounds = TRect(0, 0, Width(), Height());
  data->TextMargins = textMargins_;
  data->VerticalLayout = 0;
  data->Font = Font()->Handle();
  if (data->Enabled) {
    data->Brush = Brush()->Handle();
    data->BkColor = ColorToRGB(Color());
    data->TextColor = ColorToRGB(Font()->Color());
  } else {
    data->Brush = GetSysColorBrush(COLOR_BTNFACE);
    data->BkColor = GetSysColor(COLOR_BTNFACE);
    data->TextColor = GetSysColor(COLOR_BTNSHADOW);
  }
  data->Alignment = alignment_;
  data->IsEditClass = IsEditClass();
  data->DataLength = 0;
  // Fetching the value is virtual and may throw. Until the guard is cleared below, it frees the
  // half-filled object in that case.
  GetEditValue(data->Value, FromData);
  data->Cursor = Cursor();
  guard.p = nullptr;
  return data;
}

void TktInplaceEdit::UpdateHotState() {
  TLiveToken alive(this);
  UpdateHotTrackShape();
  if (alive && NeedsRepaintOnChange()) RepaintEdit();
}

bool TktInplaceEdit::CanModify() {
  // The editor's own read-only flag comes first, so a container can restrict an in-place editor
  // further but cannot lift the flag.
  if (readOnly_) return false;
  if (InPlace() && container_) return container_->CanEditModify();
  return true;
}

bool TktInplaceEdit::IsEditingKey(WORD Key, TShiftState Shift) {
  const bool ctrl = Shift.Contains(ssCtrl);
  // These are the keys that change text without a printable character: Ctrl+V, Ctrl+X, Backspace,
  // Delete and Shift+Insert. KeyDown drops them when the editor may not be modified; printable
  // characters are filtered in KeyPress.
  return (ctrl && (Key == 'V' || Key == 'X')) || Key == VK_BACK || Key == VK_DELETE ||
         (Key == VK_INSERT && Shift.Contains(ssShift));
}

bool TktInplaceEdit::IsCtrlOnlyPressed() {
  TktAsyncKeyStateFunction f = AsyncKeyStateFunction();
  if (!f) f = GetAsyncKeyState;
  // A negative value means that the high bit is set and the key is down. Alt must be up because
  // AltGr is reported as Ctrl+Alt and would otherwise count as Ctrl.
  return f(VK_CONTROL) < 0 && f(VK_MENU) >= 0;
}

void TktInplaceEdit::MoveContainerColumn(bool Previous) {
  if (container_) container_->MoveEditColumn(Previous);
}

void TktInplaceEdit::RestoreValue() {
  if (!GetModified() || !CanRestoreValue()) return;
  TLiveToken alive(this);
  SetText(savedText_);
  // The flag is restored after the text, so whatever SetText did to it is overwritten by the saved
  // state.
  if (alive) SetModified(savedModified_);
}

void TktInplaceEdit::SaveRestorePoint() {
  savedModified_ = GetModified();
  savedText_ = GetText();
}

void TktInplaceEdit::FocusChanged(bool Entering) {
  // In place, each call takes a new restore point and the focus flag stays unused. A stand-alone
  // editor ignores a repeated notification, since a second restore point would overwrite the text
  // saved on entry with the edited one.
  if (InPlace()) return SaveRestorePoint();
  if (focusedFlag_ == Entering) return;
  SaveRestorePoint();
  focusedFlag_ = Entering;
  if (DrawsWhenInactive()) RepaintEdit();
}

void TktInplaceEdit::SetAlignment(TAlignment Value) {
  if (alignment_ == Value) return;
  alignment_ = Value;
  if (HandleAllocated()) RecreateWnd();
}

void TktInplaceEdit::StyleChanged() {
  TLiveToken alive(this);
  UpdateWindowShape();
  if (alive) RepaintEdit();
}

void TktInplaceEdit::KillFocusHandler(TWMKillFocus& Message) {
  TLiveToken alive(this);
  UpdateHotTrackShape();
  if (!alive) return;
  if (NeedsRepaintOnChange()) RepaintEdit();
  // The container is read again here because the repaint above may have changed it. It is told
  // only when the focus goes somewhere other than its own window; a move from the editor to its
  // container does not count as leaving.
  TCustomktContainer* c = container_;
  if (c && (!c->HandleAllocated() || Message.FocusedWnd() != c->WindowHandle()))
    c->EditFocusChanged();
}

void TktInplaceEdit::HideEdit() {
  if (!InPlace()) return Hide();
  // The flag is cleared first, so that a window created later stays hidden, see CreateParams.
  shown_ = false;
  HWND wnd = WindowHandle();
  if (!wnd || !IsWindowVisible(wnd)) return;
  ValidateRect(wnd, nullptr);
  InvalidateRect(wnd, nullptr, TRUE);
  if (TCustomktContainer* c = container_) {
    if (c->HandleAllocated()) {
      RECT r;
      GetWindowRect(wnd, &r);
      // The window is hidden with SWP_NOREDRAW, so Windows does not repaint what was beneath it.
      // The editor's rectangle is therefore converted from screen to container coordinates, as two
      // points, and invalidated there by hand.
      MapWindowPoints(nullptr, c->WindowHandle(), reinterpret_cast<POINT*>(&r), 2);
      ValidateRect(c->WindowHandle(), &r);
      InvalidateRect(c->WindowHandle(), &r, FALSE);
    }
  }
  SetWindowPos(
      wnd, nullptr, 0, 0, 0, 0,
      SWP_HIDEWINDOW | SWP_NOREDRAW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool TktInplaceEdit::IsFocused() { return HandleAllocated() && Focused(); }

bool TktInplaceEdit::IsButtonAlwaysVisible() {
  return InPlace() && container_ && container_->IsShowButtonAlways();
}

void TktInplaceEdit::RestoreDefaults() {
  TLiveToken alive(this);
  storedValues_ = 0;
  SetAlignment(GetDefaultAlignment());
  if (alive) SetReadOnly(GetDataReadOnly());
}

void TktInplaceEdit::AssignText(const AnsiString& Text) {
  TLiveToken alive(this);
  if (CanModify()) SetText(Text);
  if (alive) SetModified(true);
}

void TktInplaceEdit::ShowEdit() {
  if (!InPlace()) return Show();
  shown_ = true;
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
               SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // ShowEditAt raises the lock to send this notification itself, after focus and selection.
  if (editShownLock_ == 0) EditShown();
}

void TktInplaceEdit::ShowEditAt(const TRect& Rect) {
  // ShowEdit sets shown_, so the old state has to be kept before the call. Moving an editor that
  // is already shown must not send EditShown again.
  const bool wasShown = shown_;
  MoveOwn(this, [&] { SetBoundsRect(Rect); });
  // The show notification comes once the editor has the focus and its text
  // is selected, and only for an editor that was not on screen yet.
  ++editShownLock_;
  try {
    ShowEdit();
  } catch (...) {
    --editShownLock_;
    throw;
  }
  --editShownLock_;
  if (!InPlace()) return;
  TLiveToken alive(this);
  // Focus moves only if the window is visible and does not have it yet. The focus change runs
  // handlers that may destroy the editor, hence the test before SelectAll.
  if (HandleAllocated() && IsWindowVisible(WindowHandle()) && GetFocus() != WindowHandle())
    ::SetFocus(WindowHandle());
  if (!alive) return;
  SelectAll();
  if (alive && !wasShown && editShownLock_ == 0) EditShown();
}

void TktInplaceEdit::ValidateEdit() {
  // Unmodified text is not checked. While KeyDown forwards a navigation key, the text has already
  // been validated, and the container may move the focus away and bring CMExit back here. Without
  // the counter the handler would be asked twice for one key.
  if (!GetModified() || keyForwarding_ > 0) return;
  bool accept = true;
  AnsiString errorText = LoadResString(&SktEditInvalidInput);
  TLiveToken alive(this);
  if (OnValidate) OnValidate(this, errorText, accept);
  if (accept) return;
  UIService()->Beep(MB_OK);
  // The focus returns to the editor before the exception is thrown, so the user can correct the
  // input. The throw also stops the caller: CMExit never reaches FocusChanged, and KeyDown does
  // not forward the key.
  if (alive && HandleAllocated() && IsWindowVisible(WindowHandle())) ::SetFocus(WindowHandle());
  throw EktEditInvalidInput(errorText);
}

// --- window shape and painting -----------------------------------------------------

void TktInplaceEdit::UpdateWindowShape() {
  if (!HandleAllocated() || !style_) return;
  TViewDataPtr data(CreateViewData(false));
  TktEditViewInfo info;
  const bool sizing = autoSize_ && !InPlace();
  EditClass()->CalcViewInfo(data.p, sizing, info);
  // SetBounds sends a size message, and WMSize calls this method again. The nesting ends when the
  // computed size equals the actual one. Afterwards the layout is repeated without auto-sizing, so
  // the region matches the size the window really received, even if it was limited on the way.
  if (sizing && (info.Bounds.Width() != Width() || info.Bounds.Height() != Height())) {
    TLiveToken alive(this);
    SetBounds(Left(), Top(), info.Bounds.Width(), info.Bounds.Height());
    if (!alive) return;
    data.p->Bounds = TRect(0, 0, Width(), Height());
    EditClass()->CalcViewInfo(data.p, false, info);
  }
  HRGN region = EditClass()->CreateEditRegion(data.p, info);
  SetWindowRegion(region);
  if (region) DeleteObject(region);
  // The border widths may have changed with the style.
  SetWindowPos(WindowHandle(), nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TktInplaceEdit::UpdateHotTrackShape() {
  if (!style_) return;
  // The shape is rebuilt only if the hot state can show, in the border through hot tracking or in
  // the button through its transparency. Other editors are spared the frame change on each mouse
  // move in or out.
  if (style_->HotTrack() || style_->ButtonTransparence() != ebtNone) UpdateWindowShape();
}

void TktInplaceEdit::RepaintEdit() {
  if (HandleAllocated())
    RedrawWindow(WindowHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE);
}

TRect TktInplaceEdit::NonClientSize() {
  // The result holds four widths, not a rectangle: the distances from the window's edges to the
  // content. Without a shadow they are 2,2,2,2, with one 2,2,4,4. WMNCCalcSize and WMNCPaint both
  // use it, so the painted frame and the reserved frame agree.
  TViewDataPtr data(CreateViewData(false));
  TktEditViewInfo info;
  EditClass()->CalcViewInfo(data.p, false, info);
  TRect size(info.InnerRect.Left - info.Bounds.Left, info.InnerRect.Top - info.Bounds.Top,
             info.Bounds.Right - info.InnerRect.Right, info.Bounds.Bottom - info.InnerRect.Bottom);
  return size;
}

void TktInplaceEdit::WMNCCalcSize(TWMNCCalcSize& Message) {
  if (!style_) return TWinControl::WMNCCalcSize(Message);
  // On entry the first rectangle is the proposed window rectangle, on return it is the client
  // area. A window smaller than its frame, say 3 pixels wide with 2 on each side, would turn the
  // rectangle inside out, so it is clamped to empty.
  RECT& r = Message.CalcSize_Params()->rgrc[0];
  const TRect size = NonClientSize();
  r.left += size.Left;
  r.top += size.Top;
  r.right -= size.Right;
  r.bottom -= size.Bottom;
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  Message.Result = 0;
}

void TktInplaceEdit::WMNCPaint(TMessage& Message) {
  Message.Result = 0;
  if (!style_) return;
  HWND wnd = WindowHandle();
  HDC dc = GetWindowDC(wnd);
  if (!dc) return;
  TViewDataPtr data(CreateViewData(false));
  TktEditViewInfo info;
  EditClass()->CalcViewInfo(data.p, false, info);
  // Only the frame: the client paints itself.
  const TRect size = NonClientSize();
  ExcludeClipRect(dc, size.Left, size.Top, Width() - size.Right, Height() - size.Bottom);
  EditClass()->DrawBorder(dc, info, data.p);
  const LONG style = GetWindowLongA(wnd, GWL_STYLE);
  if ((style & WS_HSCROLL) && (style & WS_VSCROLL)) {
    const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    FillBox(dc, Width() - size.Right - cx, Height() - size.Bottom - cy, Width() - size.Right,
            Height() - size.Bottom, GetSysColorBrush(COLOR_BTNFACE));
  }
  ReleaseDC(wnd, dc);
}

bool TktInplaceEdit::PaintsFromViewData() {
  // csPaintCopy marks a request to draw an image of the control. Besides that, a stand-alone
  // editor that draws itself when inactive is painted from view data until it gets the focus.
  if (ControlState().Contains(csPaintCopy)) return true;
  if (!InPlace() && DrawsWhenInactive() && !focusedFlag_) return true;
  return false;  // there is no design time
}

void TktInplaceEdit::WMPaint(TWMPaint& Message) {
  if (!PaintsFromViewData()) {
    // Without an inner edit window the editor paints its own client area.
    if (!IsEditClass()) return CustomPaint(Message);
    return TWinControl::WMPaint(Message);
  }
  PAINTSTRUCT ps{};
  HDC dc = Message.DC();
  // A DC that comes with the message belongs to the sender, so BeginPaint and EndPaint are used
  // only when there is none.
  if (!dc) dc = BeginPaint(WindowHandle(), &ps);
  {
    TViewDataPtr data(CreateViewData(true));
    // A paint copy has no window frame around it, so the border is drawn as well. In a real window
    // the frame comes from WMNCPaint, and only the client area is filled here.
    if (ControlState().Contains(csPaintCopy))
      EditClass()->CalcDrawRegion(dc, data.p->Bounds, data.p, nullptr);
    else
      EditClass()->DrawContent(dc, ClientRect(), data.p, true);
  }
  if (!Message.DC()) EndPaint(WindowHandle(), &ps);
  Message.Result = 0;
}

void TktInplaceEdit::PaintWindow(HDC DC) {
  if (ClientWidth() <= 0) return;
  TViewDataPtr data(CreateViewData(false));
  EditClass()->DrawContent(DC, ClientRect(), data.p, true);
}

void TktInplaceEdit::WMEraseBkgnd(TWMEraseBkgnd& Message) {
  if (Enabled() && IsEditClass()) return TWinControl::WMEraseBkgnd(Message);
  // Reporting the background as erased avoids flicker, because DrawContent fills the area itself.
  Message.Result = 1;
}

void TktInplaceEdit::WMSetCursor(TWMSetCursor& Message) {
  if (Message.HitTest() == HTCLIENT) {
    // The cursor position is in screen coordinates, while GetCursorAt expects a point within the
    // client area.
    POINT p;
    GetCursorPos(&p);
    ::ScreenToClient(WindowHandle(), &p);
    TViewDataPtr data(CreateViewData(false));
    const TCursor cursor = EditClass()->GetCursorAt(p.x, p.y, data.p);
    if (cursor != crDefault && Screen) {
      ::SetCursor(Screen->Cursors(cursor));
      Message.Result = 1;
      return;
    }
  }
  TWinControl::WMSetCursor(Message);
}

void TktInplaceEdit::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  // In place only ShowEdit and HideEdit show the window.
  if (InPlace() && !shown_) Params.Style &= ~WS_VISIBLE;
}

void TktInplaceEdit::WindowCreated() {
  TWinControl::WindowCreated();
  // A window region belongs to one window handle, so it must be set again whenever the window is
  // created anew, for instance by RecreateWnd.
  UpdateWindowShape();
}

// Height is stored only for a stand-alone editor that does not size itself;
// StoredValues only when it is not empty.
void TktInplaceEdit::DefineProperties(TFiler* Filer) {
  TWinControl::DefineProperties(Filer);
  Filer->DefineProperty("Height", TReaderProc(this, &TktInplaceEdit::ReadHeight),
                        TWriterProc(this, &TktInplaceEdit::WriteHeight), !autoSize_ && !InPlace());
  Filer->DefineProperty("StoredValues", TReaderProc(this, &TktInplaceEdit::ReadStoredValues),
                        TWriterProc(this, &TktInplaceEdit::WriteStoredValues), storedValues_ != 0);
}

void TktInplaceEdit::ReadHeight(TReader* Reader) { SetHeight(Reader->ReadInteger()); }
void TktInplaceEdit::WriteHeight(TWriter* Writer) { Writer->WriteInteger(Height()); }
void TktInplaceEdit::ReadStoredValues(TReader* Reader) { storedValues_ = Reader->ReadInteger(); }
void TktInplaceEdit::WriteStoredValues(TWriter* Writer) { Writer->WriteInteger(storedValues_); }

// --- notifications ---------------------------------------------------------------------

void TktInplaceEdit::CMColorChanged(TMessage& Message) {
  TLiveToken alive(this);
  TWinControl::CMColorChanged(Message);
  if (alive) StyleChanged();
}

void TktInplaceEdit::CMEnabledChanged(TMessage& Message) {
  TLiveToken alive(this);
  TWinControl::CMEnabledChanged(Message);
  if (alive) StyleChanged();
}

void TktInplaceEdit::CMFontChanged(TMessage& Message) {
  TLiveToken alive(this);
  TWinControl::CMFontChanged(Message);
  if (alive) UpdateWindowShape();
}

void TktInplaceEdit::WMSize(TWMSize& Message) {
  TLiveToken alive(this);
  TWinControl::WMSize(Message);
  if (alive) UpdateWindowShape();
}

void TktInplaceEdit::CMMouseEnter(TMessage& Message) {
  TLiveToken alive(this);
  TWinControl::CMMouseEnter(Message);
  if (!alive) return;
  // The new state is set before the shape is rebuilt, and the event comes last because its handler
  // may destroy the editor.
  SetMouseInside(true);
  UpdateHotTrackShape();
  if (alive && OnMouseEnter) OnMouseEnter(this);
}

void TktInplaceEdit::CMMouseLeave(TMessage& Message) {
  TLiveToken alive(this);
  TWinControl::CMMouseLeave(Message);
  if (!alive) return;
  SetMouseInside(false);
  UpdateHotTrackShape();
  if (alive && OnMouseLeave) OnMouseLeave(this);
}

void TktInplaceEdit::CMTextChanged(TMessage& Message) {
  TWinControl::CMTextChanged(Message);
  if (!IsEditClass() && HandleAllocated()) InvalidateRect(WindowHandle(), nullptr, FALSE);
}

// --- focus ---------------------------------------------------------------------------------

bool TktInplaceEdit::AcceptsSetFocus() {
  TCustomForm* form = GetParentForm(this);
  TCustomktContainer* c = container_;
  if (!form || !c) return true;
  // The container is already taking the focus, so asking the form again would start a second
  // change inside the first. Otherwise the form makes the container its focused control and may
  // refuse.
  if (c->ControlState().Contains(csFocusing)) return true;
  return form->SetFocusedControl(c);
}

void TktInplaceEdit::WMSetFocus(TWMSetFocus& Message) { TWinControl::WMSetFocus(Message); }

void TktInplaceEdit::WMKillFocus(TWMKillFocus& Message) {
  TLiveToken alive(this);
  TWinControl::WMKillFocus(Message);
  if (alive) KillFocusHandler(Message);
}

void TktInplaceEdit::CMEnter(TMessage& Message) {
  TLiveToken alive(this);
  FocusChanged(true);
  if (alive) TWinControl::CMEnter(Message);
}

void TktInplaceEdit::CMExit(TMessage& Message) {
  TLiveToken alive(this);
  // Validation comes before anything else changes. If it throws, the restore point and the focus
  // flag remain those of an editor still being edited.
  ValidateEdit();
  if (!alive) return;
  FocusChanged(false);
  if (alive) TWinControl::CMExit(Message);
}

// --- keys ------------------------------------------------------------------------------------

void TktInplaceEdit::KeyDown(WORD& Key, TShiftState Shift) {
  TLiveToken alive(this);
  TCustomktContainer* c = container_;
  if (!InPlace() || !c) {
    if (IsEditingKey(Key, Shift) && (!IsEditable() || !CanModify())) Key = 0;
    if (Key == VK_RETURN && ValidatesOnEnter()) ValidateEdit();
    if (alive && Key) TWinControl::KeyDown(Key, Shift);
    return;
  }
  if (Key == VK_ESCAPE) {
    // Restoring comes before validation: with the modified flag back at false, ValidateEdit
    // returns at once and Escape is not held up by invalid text.
    RestoreValue();  // without a data definition the reset is the restore
    if (!alive) return;
  }
  const bool navigation = Key == VK_TAB || Key == VK_RETURN || Key == VK_ESCAPE ||
                          Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN ||
                          Key == VK_INSERT;
  if (navigation) ValidateEdit();
  if (!alive) return;
  {
    TCountGuard forwarding(this, keyForwarding_);
    // Tab goes to the container even with Shift or Ctrl, the other navigation keys only without
    // modifiers. Shift+Tab is forwarded, whereas Shift+Down falls through to EditKeyDown. Key is
    // then set to 0 to mark it as consumed.
    if ((Key == VK_TAB && !Shift.Contains(ssAlt)) ||
        (navigation && Key != VK_TAB && NoModifiers(Shift))) {
      TControlRef<TCustomktContainer> container(c);
      container->KeyDown(Key, Shift);
      Key = 0;
      return;
    }
    if (Key == VK_INSERT && Shift.Contains(ssShift) && !c->CanEditModify()) {
      Key = 0;
      return;
    }
    if (Key == VK_F2) {
      c->EditKeyDown(Key, Shift);
      // The container may change or clear the key. The caret moves to the end only if F2 comes
      // back unchanged.
      if (alive && Key == VK_F2) CaretToEnd();
      return;
    }
    if (Key == VK_DELETE && !c->CanEditModify()) {
      Key = 0;
      return;
    }
  }
  if (!alive) return;
  // The forwarding counter is down again here, so a focus change made by this handler does get
  // validated. The container sees the key first, then the read-only filter, and the inherited
  // handling last.
  c->EditKeyDown(Key, Shift);
  if (!alive || !Key) return;
  if (IsEditingKey(Key, Shift) && (!IsEditable() || !CanModify())) Key = 0;
  if (Key) TWinControl::KeyDown(Key, Shift);
}

void TktInplaceEdit::KeyPress(char& Key) {
  TLiveToken alive(this);
  TCustomktContainer* c = InPlace() ? container_.Get() : nullptr;
  if (c) {
    TLiveToken containerAlive(c);
    c->KeyPress(Key);
    if (!alive) return;
  }
  // The cast matters because char may be signed: a character such as 0xE4 would be negative and
  // pass as a control character. Codes up to 31 are not checked, so Backspace and Return do not
  // beep.
  if (static_cast<unsigned char>(Key) > 31 && !IsValidChar(Key)) {
    Key = 0;
    UIService()->Beep(MB_OK);
  }
  if (c && Key == '\t' && !WantsTab()) Key = 0;
  if ((Key == '\t' || static_cast<unsigned char>(Key) >= 32) && IsEditClass() && !CanModify())
    Key = 0;
  if (Key == 27) Key = 0;
  if (Key) TWinControl::KeyPress(Key);
}

void TktInplaceEdit::KeyUp(WORD& Key, TShiftState Shift) {
  if (InPlace() && container_) return container_->KeyUp(Key, Shift);
  TWinControl::KeyUp(Key, Shift);
}

void TktInplaceEdit::WMMouseWheel(TWMMouseWheel& Message) { TWinControl::WMMouseWheel(Message); }

namespace {

// Removes the character message a key press left in the queue; a quit
// message taken out on the way is posted again.
void DropPendingChar(HWND Wnd, WPARAM Char) {
  MSG msg;
  // The message is first only looked at, so a different character stays in the queue. PeekMessage
  // returns WM_QUIT whatever the filter says, hence the test that follows.
  if (!PeekMessageA(&msg, Wnd, WM_CHAR, WM_CHAR, PM_NOREMOVE)) return;
  if (msg.message == WM_QUIT) {
    PeekMessageA(&msg, Wnd, WM_CHAR, WM_CHAR, PM_REMOVE);
    PostQuitMessage(static_cast<int>(msg.wParam));
    return;
  }
  if (msg.wParam == Char) PeekMessageA(&msg, Wnd, WM_CHAR, WM_CHAR, PM_REMOVE);
}

}  // namespace

void TktInplaceEdit::HandleKeyMessage(TMessage& Message) {
  TLiveToken alive(this);
  // The key is saved before dispatch because the handlers can change the message. The character
  // for Return or Tab is already queued when WM_KEYDOWN arrives, so clearing the key does not stop
  // it and it has to be removed separately.
  const WPARAM key = Message.WParam;
  const bool inPlace = InPlace() && container_;
  TWinControl::WndProc(Message);
  if (!alive || !inPlace || Message.Msg != WM_KEYDOWN || !HandleAllocated()) return;
  if (key == VK_RETURN)
    DropPendingChar(WindowHandle(), '\r');
  else if (key == VK_TAB && !WantsTab())
    DropPendingChar(WindowHandle(), '\t');
}

bool TktInplaceEdit::HandleMouseMessage(TMessage& Message) {
  TCustomktContainer* c = InPlace() ? container_.Get() : nullptr;
  // A second press soon after the one that opened the editor is its double click.
  if (Message.Msg == WM_LBUTTONDOWN && c && clickTime_ && c->IsImmediateEditor() &&
      GetMessageTime() - static_cast<LONG>(clickTime_) < static_cast<LONG>(GetDoubleClickTime())) {
    clickTime_ = 0;
    Message.Msg = WM_LBUTTONDBLCLK;
  }
  switch (Message.Msg) {
    case WM_LBUTTONDBLCLK:
      if (c) {
        c->DblClick();
        return true;
      }
      break;
    case WM_MOUSEWHEEL:
      if (c && !HandlesMouseWheel() && c->HandleAllocated()) {
        TLiveToken alive(this);
        SendMessageA(c->WindowHandle(), WM_CANCELMODE, 0, 0);
        SendMessageA(c->WindowHandle(), WM_MOUSEWHEEL, Message.WParam, Message.LParam);
        if (!alive) return true;
      }
      break;
    default:
      break;
  }
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      // A standard edit window takes the focus on a click by itself; an editor without one has to
      // ask for it.
      if (!IsEditClass() && HandleAllocated() && GetFocus() != WindowHandle())
        ::SetFocus(WindowHandle());
      break;
    default:
      break;
  }
  return false;
}

void TktInplaceEdit::WndProc(TMessage& Message) {
  TCustomktContainer* c = InPlace() ? container_.Get() : nullptr;
  switch (Message.Msg) {
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
      if (c && c->IsEditInputBlocked()) return;
      return HandleKeyMessage(Message);
    case WM_GETDLGCODE:
      Message.Result = DLGC_WANTCHARS;
      // All keys are requested in place, so that dialog key handling does not take arrows, Return
      // or Escape before KeyDown can route them to the container.
      if (c) Message.Result |= DLGC_WANTALLKEYS;
      if (c && c->IsEditWantTabs()) Message.Result |= DLGC_WANTTAB;
      return;
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
      if (!CanModify()) return;
      break;
    case WM_IME_COMPOSITION:
      // An input method delivers its finished text through this message, so a read-only editor has
      // to stop it here as well as in KeyPress.
      if ((Message.LParam & GCS_RESULTSTR) && IsEditClass() && !CanModify()) return;
      break;
    case WM_SETFOCUS: {
      if (!c) break;
      TLiveToken alive(this);
      // The form's focused control is the container; the editor holds the
      // window focus for it.
      if (AcceptsSetFocus() && alive) TControl::WndProc(Message);
      if (!alive) return;
      if (TCustomktContainer* container = container_) container->EditFocusChanged();
      if (alive) UpdateHotState();
      return;
    }
    case CM_SHOWINGCHANGED:
      if (InPlace()) return;
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEWHEEL: {
      TLiveToken alive(this);
      if (HandleMouseMessage(Message) || !alive) return;
      break;
    }
    default:
      break;
  }
  // In-place editors have returned above, so this is the stand-alone case: inherited focus
  // handling first, then the hot state is brought up to date if the editor still exists.
  if (Message.Msg == WM_SETFOCUS) {
    TLiveToken alive(this);
    TWinControl::WndProc(Message);
    if (alive) UpdateHotState();
    return;
  }
  TWinControl::WndProc(Message);
}

}  // namespace kt
