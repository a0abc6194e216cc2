/*
 * Paints a background behind a host window and can cut that window to the outline of a picture.
 * The host is the assigned control or, without one, the owner; a TKlHook on it passes its messages
 * to BeforeProcess, which paints on erase, and to AfterProcess, which handles hit tests, resizing
 * and scrolling. The window shape takes a separate path: a change of the picture reaches
 * FormImageChanged, and UpdateFormRegion turns the bitmap into a region. Registered change links
 * hear when the background or the transparent colour changes. The hook and the region belong to
 * the current host, so both are removed before the host changes.
 */
#include "KlImgFrm.h"

#include <cstring>
#include <vector>

#include "KlTools.h"
#include "KlVCLUtils.h"

namespace kl {

namespace {

// The colour of one pixel of a bitmap, read without touching its canvas (so
// without firing its change event).
TColor PixelOf(TBitmap* Bitmap, int X, int Y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Bitmap->Handle());
  COLORREF c = GetPixel(dc, X, Y);
  // The bitmap has to leave the device context before that is deleted, since a bitmap can be
  // selected into only one context at a time.
  SelectObject(dc, old);
  DeleteDC(dc);
  return static_cast<TColor>(c);
}

// The pixels of a bitmap as 32-bit 0x00RRGGBB values, rows from the top.
std::vector<uint32_t> PixelsOf(TBitmap* Bitmap) {
  const int w = Bitmap->Width(), h = Bitmap->Height();
  // The cast comes before the multiplication, so the product is formed in size_t and not in int.
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  // A negative height asks for rows from the top down. At 32 bits a row needs no padding, so pixel
  // (x, y) is at index y * w + x.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  HDC dc = GetDC(nullptr);
  int rows = GetDIBits(dc, Bitmap->Handle(), 0, h, pixels.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  // A partial read counts as a failure; BitmapToRegion takes the empty vector as no region.
  if (rows != h) pixels.clear();
  return pixels;
}

// The host's window, made when the host can have one; nil when it cannot
// (a child control without a parent window).
HWND HostWindow(TWinControl* Host) {
  if (Host->HandleAllocated()) return Host->Handle();
  try {
    return Host->Handle();
  } catch (const EInvalidOperation&) {
    return nullptr;
  }
}

bool Dying(TComponent* Component) {
  return Component && Component->ComponentState().Contains(csDestroying);
}

}  // namespace

// ---------------------------------------------------------------------------
// TImgFormChangeLink

void TImgFormChangeLink::BeforeDestruction() {
  // UnregisterChanges also clears imageForm_. Without this step the form's list would keep a
  // pointer to a freed link and NotifyLinks would call it.
  if (imageForm_) imageForm_->UnregisterChanges(this);
  inherited::BeforeDestruction();
}

void TImgFormChangeLink::Change() {
  if (OnChange) OnChange(imageForm_);
}

// ---------------------------------------------------------------------------
// BitmapToRegion

HRGN BitmapToRegion(TBitmap* Bitmap, TColor TransparentColor) {
  // The result is null for a missing, empty or unreadable bitmap and for one that is transparent
  // throughout. Otherwise the caller owns the region until a window accepts it.
  if (!Bitmap || Bitmap->Empty()) return nullptr;
  const int w = Bitmap->Width(), h = Bitmap->Height();
  std::vector<uint32_t> pixels = PixelsOf(Bitmap);
  if (pixels.empty()) return nullptr;
  COLORREF c = static_cast<COLORREF>(ColorToRGB(TransparentColor));
  // A COLORREF has red in its lowest byte, while the pixels have blue there, so the bytes change
  // places: pure red, 0x0000FF as a COLORREF, becomes 0xFF0000.
  const uint32_t transparent = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  // One rectangle per run of other pixels, row by row; the region made of
  // them all at once is the union of the runs.
  std::vector<RECT> runs;
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = &pixels[static_cast<size_t>(y) * w];
    int x = 0;
    // With T for transparent and X for other pixels, the row T T X X T X at y = 3 gives the
    // rectangles (2, 3, 4, 4) and (5, 3, 6, 4); right and bottom are exclusive. The mask drops the
    // unused top byte, which would otherwise spoil the comparison.
    while (x < w) {
      while (x < w && (row[x] & 0xFFFFFF) == transparent) ++x;
      if (x >= w) break;
      int x1 = x;
      while (x < w && (row[x] & 0xFFFFFF) != transparent) ++x;
      runs.push_back(RECT{x1, y, x, y + 1});
    }
  }
  if (runs.empty()) return nullptr;
  // ExtCreateRegion wants the header and the rectangles in one block: three runs take 32 + 3 * 16
  // = 80 bytes.
  std::vector<uint8_t> data(sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT));
  auto* rgn = reinterpret_cast<RGNDATA*>(data.data());
  rgn->rdh.dwSize = sizeof(RGNDATAHEADER);
  rgn->rdh.iType = RDH_RECTANGLES;
  rgn->rdh.nCount = static_cast<DWORD>(runs.size());
  rgn->rdh.nRgnSize = static_cast<DWORD>(runs.size() * sizeof(RECT));
  rgn->rdh.rcBound = RECT{0, 0, w, h};
  std::memcpy(rgn->Buffer, runs.data(), runs.size() * sizeof(RECT));
  return ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), rgn);
}

// ---------------------------------------------------------------------------
// TCustomKlImageForm: life cycle

TCustomKlImageForm::TCustomKlImageForm(TComponent* AOwner)
    : TComponent(AOwner),
      background_(MakeOwned<TBitmap>()),
      workBitmap_(MakeOwned<TBitmap>()),
      links_(MakeOwned<TKlList>()) {
  // Edits made directly on the bitmap raise this event too, so they repaint the host just as a new
  // assignment does.
  background_->OnChange = TNotifyEvent(this, &TCustomKlImageForm::BackgroundChanged);
}

TCustomKlImageForm::~TCustomKlImageForm() = default;

// No control has been assigned yet, so this hooks the owner if it is a window control. SetControl
// moves the hook later.
void TCustomKlImageForm::AfterConstruction() {
  inherited::AfterConstruction();
  CreateHook();
}

// The order matters. The hook goes first so that no host message arrives during the rest, and the
// region goes while control_ is still set, because RemoveRegion finds the window through
// GetRealControl. The links are only detached, not freed.
void TCustomKlImageForm::BeforeDestruction() {
  inherited::BeforeDestruction();
  RemoveHook();
  RemoveRegion();
  // The picture's change handler would otherwise outlive this form.
  ReleaseFormImage();
  if (control_) control_->RemoveFreeNotification(this);
  if (captionControl_) captionControl_->RemoveFreeNotification(this);
  control_ = nullptr;
  captionControl_ = nullptr;
  for (int i = links_->Count() - 1; i >= 0; --i) {
    Links(i)->SetImageForm(nullptr);
    links_->Delete(i);
  }
}

// Catches up on what was put off during loading, when FormImageChanged and SetTransparentColor
// stop before they touch the region or the links. CreateHook then replaces any earlier hook.
void TCustomKlImageForm::Loaded() {
  inherited::Loaded();
  FormImageChanged(formImage_ ? formImage_->Picture() : nullptr);
  CreateHook();
}

void TCustomKlImageForm::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove || !AComponent) return;
  // The pointer is cleared before the other tests because SetControl calls RemoveHook, which would
  // otherwise free the dying hook again.
  if (AComponent == hook_) hook_ = nullptr;
  if (AComponent == captionControl_) SetCaptionControl(nullptr);
  // Losing the control does not switch the form off: GetRealControl falls back to the owner, and
  // SetControl shapes and hooks that instead.
  if (AComponent == control_) SetControl(nullptr);
  if (AComponent == formImage_) SetFormImage(nullptr);
}

// Null when there is no control and the owner is missing or is not a window control, so callers
// have to allow for that.
TWinControl* TCustomKlImageForm::GetRealControl() const {
  if (control_) return control_;
  return dynamic_cast<TWinControl*>(Owner());
}

// ---------------------------------------------------------------------------
// Links

void TCustomKlImageForm::RegisterChanges(TImgFormChangeLink* Link) {
  if (!Link) return;
  // A link sits in one list once: a second entry would outlive the link.
  if (Link->ImageForm() && Link->ImageForm() != this) Link->ImageForm()->UnregisterChanges(Link);
  Link->SetImageForm(this);
  if (links_->IndexOf(Link) < 0) links_->Add(Link);
}

// A link that is not in this list is left alone, including its pointer to a form.
void TCustomKlImageForm::UnregisterChanges(TImgFormChangeLink* Link) {
  int i = links_->IndexOf(Link);
  if (i < 0) return;
  Link->SetImageForm(nullptr);
  links_->Delete(i);
}

void TCustomKlImageForm::NotifyLinks() {
  // A handler may free linked controls (their links leave the list) or this
  // form: the walk runs over a copy and skips links gone meanwhile.
  std::vector<TImgFormChangeLink*> links;
  for (int i = 0; i < links_->Count(); ++i) links.push_back(Links(i));
  TLiveToken alive(this);
  for (TImgFormChangeLink* link : links) {
    if (links_->IndexOf(link) < 0) continue;
    link->Change();
    // After a handler has freed the form, not even links_ may be read, so the walk ends here.
    if (!alive) return;
  }
}

// ---------------------------------------------------------------------------
// Painting

void TCustomKlImageForm::PaintBkgnd(HDC DC, const TRect& R, TPoint Origin, bool OwnErase) {
  // R is the part to paint and Origin its offset within the background. The colour starts as the
  // host's own and fills in wherever no gradient or bitmap applies.
  TWinControl* host = GetRealControl();
  if (!host) return;
  TColor color = host->Color();
  TRect area(0, 0, host->ClientWidth(), host->ClientHeight());
  // The background spans the whole scrollable extent and scrolls with it.
  if (host->HandleAllocated()) {
    HWND wnd = host->Handle();
    LONG style = GetWindowLongA(wnd, GWL_STYLE);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_POS;
    if ((style & WS_HSCROLL) && GetScrollInfo(wnd, SB_HORZ, &si)) {
      // With a range of 0 to 500, a position of 40 and a client width of 200, the area becomes 500
      // wide and Origin.X grows by 40. An empty range means there is nothing to scroll, so the
      // client width stands.
      area.Right = si.nMax == si.nMin ? host->ClientWidth() : si.nMax - si.nMin;
      Origin.X += si.nPos;
    }
    si.fMask = SIF_RANGE | SIF_POS;
    if ((style & WS_VSCROLL) && GetScrollInfo(wnd, SB_VERT, &si)) {
      area.Bottom = si.nMax == si.nMin ? host->ClientHeight() : si.nMax - si.nMin;
      Origin.Y += si.nPos;
    }
  }
  // The host gets the address of the area and may change it in place. This comes after the scroll
  // bars are read, so the host has the last word.
  host->Perform(IMGFORM_PAINTRECT, 0, reinterpret_cast<LPARAM>(&area));
  switch (backgroundType_) {
    case bgtColorFill:
      // Two equal colours make the gradient a plain fill.
      DrawGradient(DC, R, color, color, gradientSteps_, false);
      return;
    case bgtHorzGradient:
    case bgtVertGradient:
      DrawGradientSection(DC, R, area, Origin, gradientStartColor_, gradientEndColor_,
                          gradientSteps_, backgroundType_ == bgtVertGradient);
      return;
    default:
      break;
  }
  // A bitmap type without a bitmap falls back to the host's plain colour.
  if (background_->Empty()) {
    DrawGradient(DC, R, color, color, gradientSteps_, false);
    return;
  }
  // For this type the bottom right pixel of the bitmap replaces the host's colour in the drawing
  // calls below.
  if (backgroundType_ == bgtTopLeftBitmap)
    color = PixelOf(background_.get(), background_->Width() - 1, background_->Height() - 1);
  // On an erase the bitmap is laid over the whole area, and R and Origin are not used; otherwise
  // only the section R is drawn, shifted by Origin.
  if (OwnErase)
    DrawExtendedBackground(DC, area, backgroundType_, background_.get(), color, area, area, area);
  else
    DrawBackgroundSection(DC, R, area, Origin, color, background_.get(), backgroundType_);
}

// Works through the hook, so nothing is repainted while no hook exists, as at design time.
void TCustomKlImageForm::RepaintHost() {
  if (hook_ && hook_->Control()) hook_->Control()->Invalidate();
}

// ---------------------------------------------------------------------------
// The hook

void TCustomKlImageForm::CreateHook() {
  // May be called repeatedly, since an earlier hook is removed before the new one is made. The
  // handlers are set before the hook becomes active, so they see its messages from the first one
  // on.
  TWinControl* host = GetRealControl();
  if (!host || Designing() || Dying(this) || Dying(host)) return;
  RemoveHook();
  hook_ = Create<TKlHook>(this);
  hook_->SetControl(host);
  hook_->OnBeforeProcess = TKlHookEvent(this, &TCustomKlImageForm::BeforeProcess);
  hook_->OnAfterProcess = TKlHookEvent(this, &TCustomKlImageForm::AfterProcess);
  hook_->SetActive(true);
}

void TCustomKlImageForm::RemoveHook() { FreeAndNil(hook_); }

// The caller must have checked that there is a host. The host may alter the rectangle through the
// pointer it receives.
TRect TCustomKlImageForm::HostPaintArea() {
  TWinControl* host = GetRealControl();
  TRect r = host->ClientRect();
  host->Perform(IMGFORM_PAINTRECT, 0, reinterpret_cast<LPARAM>(&r));
  return r;
}

void TCustomKlImageForm::BeforeProcess(TObject* Sender, TMessage& Message, bool& Handled) {
  (void)Sender;
  switch (Message.Msg) {
    case WM_SIZE:
      // Stays set until AfterProcess sees the same WM_SIZE. An erase that arrives in between is
      // painted but not marked as handled, so the control's own procedure still gets it.
      sizing_ = true;
      break;
    case WM_ERASEBKGND: {
      TWinControl* host = GetRealControl();
      if (!host || Designing()) break;
      // A nonzero answer means the host looks after its background itself.
      if (host->Perform(IMGFORM_OWNBACKGROUND, 0, 0) != 0) break;
      // The owner's plain colour is the default erase's job.
      if (!control_ && backgroundType_ == bgtColorFill) break;
      HDC dc = reinterpret_cast<HDC>(Message.WParam);
      RECT clip;
      TRect r;
      // Only the clipped part needs paint; when the clip box is empty or cannot be read, the
      // host's whole paint area is used.
      if (GetClipBox(dc, &clip) != ERROR && !IsRectEmpty(&clip))
        r = clip;
      else
        r = HostPaintArea();
      PaintBkgnd(dc, r, TPoint(0, 0), true);
      if (!sizing_) {
        // The result tells Windows that the background is erased, and Handled keeps the control's
        // own procedure from painting over it.
        Message.Result = 1;
        Handled = true;
      }
      break;
    }
    case WM_NCDESTROY:
      // The window takes its region along.
      region_ = nullptr;
      break;
    default:
      break;
  }
}

bool TCustomKlImageForm::HitCaption(TWinControl* Host, const TMessage& Message) {
  // The casts to short keep the sign, as screen coordinates are negative on a monitor left of or
  // above the primary one: the word 0xFFF6 means -10, not 65526.
  TPoint screen(static_cast<short>(LOWORD(Message.LParam)),
                static_cast<short>(HIWORD(Message.LParam)));
  // With a caption control set, only its own rectangle moves the window. Without a parent it has
  // no place on the screen, so nothing is hit.
  if (captionControl_) {
    if (!captionControl_->Parent()) return false;
    return captionControl_->ClientRect().Contains(captionControl_->ScreenToClient(screen));
  }
  TPoint p = Host->ScreenToClient(screen);
  // Only the client area acts as a caption: the borders and scroll bars on
  // the right and bottom keep their own answers.
  if (p.X < 0 || p.Y < 0 || p.X >= Host->ClientWidth() || p.Y >= Host->ClientHeight()) return false;
  // A point over a child control is not caption, so the child still gets its mouse messages.
  return Host->ControlAtPos(p, true, true) == nullptr;
}

void TCustomKlImageForm::RelayButton(TWinControl* Host, TMessage& Message) {
  TPoint screen(static_cast<short>(LOWORD(Message.LParam)),
                static_cast<short>(HIWORD(Message.LParam)));
  // Nonclient messages carry screen coordinates, while the client messages sent below carry client
  // coordinates.
  TPoint p = Host->ScreenToClient(screen);
  // WParam of a nonclient message holds the hit test code and not the key flags, so these are
  // rebuilt from the keyboard state.
  TShiftState shift = GetKeyboardShiftState();
  WPARAM keys = 0;
  if (shift.Contains(ssCtrl)) keys |= MK_CONTROL;
  if (shift.Contains(ssShift)) keys |= MK_SHIFT;
  // Both groups of messages run in the same order, so one fixed distance maps them all:
  // WM_NCMBUTTONUP, 0xA8, becomes 0xA8 - 0xA4 + 0x204 = 0x208, which is WM_MBUTTONUP.
  UINT msg = Message.Msg - WM_NCRBUTTONDOWN + WM_RBUTTONDOWN;
  Host->Perform(msg, keys, SmallPointToLParam(p.X, p.Y));
}

void TCustomKlImageForm::BroadcastRepaint(TWinControl* Host) {
  TMessage m;
  m.Msg = IMGFORM_REPAINT;
  Host->Broadcast(m);
}

void TCustomKlImageForm::AfterProcess(TObject* Sender, TMessage& Message, bool& Handled) {
  (void)Sender;
  (void)Handled;
  TWinControl* host = GetRealControl();
  if (!host) return;
  switch (Message.Msg) {
    case WM_NCHITTEST:
      // Replaces the answer after the control's own procedure has given it; set earlier, it would
      // be overwritten. Windows then drags the window as if by its title bar.
      if (moveForm_ && HitCaption(host, Message)) Message.Result = HTCAPTION;
      break;
    case WM_SIZE:
      sizing_ = false;
      if (host->HandleAllocated()) {
        RECT client;
        GetClientRect(host->Handle(), &client);
        // The whole client area is erased, not just the newly exposed strip, because a gradient
        // spans the full size and so changes everywhere.
        InvalidateRect(host->Handle(), &client, TRUE);
      }
      BroadcastRepaint(host);
      break;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // The background is offset by the scroll position, so the whole client area has to be drawn
      // again.
      if (host->HandleAllocated()) InvalidateRect(host->Handle(), nullptr, FALSE);
      BroadcastRepaint(host);
      break;
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONUP:
    case WM_NCMBUTTONDBLCLK:
      // The client area acts as a caption: right and middle clicks still
      // reach the host. Left clicks are not relayed; they move the window.
      if (moveForm_ && !captionControl_) RelayButton(host, Message);
      break;
    case WM_PALETTECHANGED:
      if (host->HandleAllocated()) InvalidateRect(host->Handle(), nullptr, TRUE);
      break;
    case WM_CREATE:
      // A window made (or made again) after the picture was set takes the shape.
      if (changeFormRegion_) UpdateFormRegion();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// The window region

bool TCustomKlImageForm::ApplyRegion(HWND Wnd, HRGN Rgn) {
  return SetWindowRgn(Wnd, Rgn, TRUE) != 0;
}

void TCustomKlImageForm::DestroyRegion(HRGN Rgn) { DeleteObject(Rgn); }

// Null also when the picture holds something other than a bitmap, such as an icon; the window then
// keeps its normal shape.
TBitmap* TCustomKlImageForm::FormImageBitmap() const {
  if (!formImage_) return nullptr;
  return dynamic_cast<TBitmap*>(formImage_->Picture()->Graphic());
}

// The bottom left pixel of the picture stands for its transparent colour. clNone means there is no
// bitmap to read.
TColor TCustomKlImageForm::FormImageCornerColor() {
  if (!formImage_ || formImage_->Picture()->Width() == 0 || formImage_->Picture()->Height() == 0)
    return clNone;
  TBitmap* bitmap = FormImageBitmap();
  if (!bitmap || bitmap->Empty()) return clNone;
  return PixelOf(bitmap, 0, bitmap->Height() - 1);
}

void TCustomKlImageForm::UpdateFormRegion() {
  // The old shape goes before any of the tests, so it does not linger when the new state calls for
  // none.
  RemoveRegion();
  if (!changeFormRegion_ || !formImage_ || Designing() || Dying(this)) return;
  TWinControl* host = GetRealControl();
  TBitmap* bitmap = FormImageBitmap();
  if (!host || Dying(host) || !bitmap || bitmap->Empty()) return;
  // This can create the window, and its WM_CREATE can then reach AfterProcess and run this method
  // a second time, nested in the first. The inner call sets region_, which the outer one has to
  // notice.
  HWND wnd = HostWindow(host);
  // Making the window may have shaped it already (WM_CREATE).
  if (!wnd || region_) return;
  HRGN region = BitmapToRegion(bitmap, FormImageCornerColor());
  if (!region) return;
  // Once the window has the region it owns it; only a refused one is ours to delete.
  if (ApplyRegion(wnd, region))
    region_ = region;
  else
    DestroyRegion(region);
}

// region_ records that the window has a shape. The handle is not deleted here because the system
// owns it; setting a null region makes the window rectangular again.
void TCustomKlImageForm::RemoveRegion() {
  if (!region_) return;
  TWinControl* host = GetRealControl();
  if (!host) return;
  if (host->HandleAllocated()) ApplyRegion(host->Handle(), nullptr);
  region_ = nullptr;
}

// ---------------------------------------------------------------------------
// Properties

void TCustomKlImageForm::SetControl(TWinControl* Value) {
  if (Value == control_) return;
  // Hook and region have to leave while GetRealControl still returns the old host. After the
  // change the same calls would act on the new one.
  RemoveHook();
  RemoveRegion();
  if (control_) control_->RemoveFreeNotification(this);
  control_ = Value;
  if (control_) control_->FreeNotification(this);
  UpdateFormRegion();
  CreateHook();
}

void TCustomKlImageForm::SetTransparentColor(TColor Value) {
  if (Value == transparentColor_) return;
  transparentColor_ = Value;
  // While loading, the value is only stored; Loaded brings the region and the links up to date.
  if (LoadingOrReading()) return;
  RemoveRegion();
  UpdateFormRegion();
  NotifyLinks();
}

void TCustomKlImageForm::SetCaptionControl(TGraphicControl* Value) {
  if (Value == captionControl_) return;
  if (captionControl_) captionControl_->RemoveFreeNotification(this);
  captionControl_ = Value;
  if (captionControl_) captionControl_->FreeNotification(this);
}

void TCustomKlImageForm::SetChangeFormRegion(bool Value) {
  if (Value == changeFormRegion_) return;
  // The region goes while the old state still holds. Switching on works the other way round, since
  // UpdateFormRegion does nothing until the flag is set.
  if (changeFormRegion_) RemoveRegion();
  changeFormRegion_ = Value;
  if (Value) UpdateFormRegion();
}

void TCustomKlImageForm::ReleaseFormImage() {
  if (!formImage_) return;
  formImage_->RemoveFreeNotification(this);
  // At design time the picture's handler was not replaced, so there is none to give back.
  if (!Designing()) {
    TPicture* picture = formImage_->Picture();
    // Given back only while ours is still in place.
    if (picture->OnChange == TNotifyEvent(this, &TCustomKlImageForm::FormImageChanged))
      picture->OnChange = savedPictureChange_;
  }
  savedPictureChange_ = nullptr;
  formImage_ = nullptr;
}

void TCustomKlImageForm::SetFormImage(TImage* Value) {
  if (Value == formImage_) return;
  if (formImage_) {
    // The previous picture gets its handler back before savedPictureChange_ takes the new
    // picture's; otherwise the old one would be lost.
    ReleaseFormImage();
    if (changeFormRegion_) RemoveRegion();
  }
  formImage_ = Value;
  if (!formImage_) return;
  formImage_->FreeNotification(this);
  if (!Designing()) {
    TPicture* picture = formImage_->Picture();
    // The handler already in place is kept and called first by FormImageChanged, so whoever set it
    // still hears of changes.
    savedPictureChange_ = picture->OnChange;
    picture->OnChange = TNotifyEvent(this, &TCustomKlImageForm::FormImageChanged);
  }
  if (changeFormRegion_) UpdateFormRegion();
}

void TCustomKlImageForm::SetBackground(TBitmap* Value) {
  // Copies into the existing bitmap, so background_ stays the same object and keeps its OnChange
  // handler.
  background_->Assign(Value);
  RepaintHost();
  NotifyLinks();
}

void TCustomKlImageForm::SetBackgroundType(TKlBkGndType Value) {
  if (Value == backgroundType_) return;
  backgroundType_ = Value;
  RepaintHost();
  NotifyLinks();
}

void TCustomKlImageForm::SetGradientStartColor(TColor Value) {
  if (Value == gradientStartColor_) return;
  gradientStartColor_ = Value;
  // The value is kept for any type, but a repaint is needed only while a gradient is showing.
  if (IsGradientBkGnd(backgroundType_)) RepaintHost();
}

void TCustomKlImageForm::SetGradientEndColor(TColor Value) {
  if (Value == gradientEndColor_) return;
  gradientEndColor_ = Value;
  if (IsGradientBkGnd(backgroundType_)) RepaintHost();
}

void TCustomKlImageForm::SetGradientSteps(int Value) {
  if (Value == gradientSteps_) return;
  gradientSteps_ = Value;
  if (IsGradientBkGnd(backgroundType_)) RepaintHost();
}

void TCustomKlImageForm::BackgroundChanged(TObject* Sender) {
  (void)Sender;
  RepaintHost();
  NotifyLinks();
}

void TCustomKlImageForm::FormImageChanged(TObject* Sender) {
  // The saved handler and the links run outside code that may free this form, so the token is
  // tested before members are used again.
  TLiveToken alive(this);
  if (savedPictureChange_) savedPictureChange_(Sender);
  if (!alive || LoadingOrReading()) return;
  RemoveRegion();
  // A new corner colour already rebuilds the region and notifies the links. With an unchanged
  // colour the setter returns early, so the steps below are needed for a picture that differs only
  // in outline.
  SetTransparentColor(FormImageCornerColor());
  if (!alive) return;
  TBitmap* bitmap = FormImageBitmap();
  if (changeFormRegion_ && bitmap && !bitmap->Empty()) UpdateFormRegion();
  NotifyLinks();
}

// ---------------------------------------------------------------------------
// Published properties

const TPropTable& TCustomKlImageForm::PublishedProperties() {
  // A default only decides whether a value is stored with the form; it does not set the field, so
  // it has to match the field's initial value.
  static const TPropInfo props[] = {
      Published<&TCustomKlImageForm::Control, &TCustomKlImageForm::SetControl>("Control"),
      Published<&TCustomKlImageForm::TransparentColor, &TCustomKlImageForm::SetTransparentColor>(
          "TransparentColor")
          .Default(0),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

const TPropTable& TKlImageForm::PublishedProperties() {
  // ChangeFormRegion and FormImage may be set in either order: UpdateFormRegion makes no shape
  // until both are there, and the second setter calls it again.
  static const TPropInfo props[] = {
      Published<&TKlImageForm::CaptionControl, &TKlImageForm::SetCaptionControl>("CaptionControl"),
      Published<&TKlImageForm::ChangeFormRegion, &TKlImageForm::SetChangeFormRegion>(
          "ChangeFormRegion")
          .Default(false),
      Published<&TKlImageForm::FormImage, &TKlImageForm::SetFormImage>("FormImage"),
      Published<&TKlImageForm::MoveForm, &TKlImageForm::SetMoveForm>("MoveForm").Default(false),
      Published<&TKlImageForm::Background, &TKlImageForm::SetBackground>("Background"),
      Published<&TKlImageForm::BackgroundType, &TKlImageForm::SetBackgroundType>("BackgroundType")
          .Default(bgtColorFill),
      Published<&TKlImageForm::GradientStartColor, &TKlImageForm::SetGradientStartColor>(
          "GradientStartColor")
          .Default(0),
      Published<&TKlImageForm::GradientEndColor, &TKlImageForm::SetGradientEndColor>(
          "GradientEndColor")
          .Default(0),
      Published<&TKlImageForm::GradientSteps, &TKlImageForm::SetGradientSteps>("GradientSteps")
          .Default(16),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

}  // namespace kl

KL_CLASS_IMPL(kl::TImgFormChangeLink)
KL_CLASS_IMPL(kl::TCustomKlImageForm)
KL_CLASS_IMPL(kl::TKlImageForm)
