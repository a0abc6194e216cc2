/*
 * Keeps the panels of a status bar in a collection and mirrors them to the system's status window.
 * Panel setters store a value and report a change, and TStatusPanels::Update passes it on to the
 * bar as one panel or all of them. The window shows either the panels or the single simple text,
 * and UpdatePanels sends whichever simplePanel_ selects. Nothing is sent before the window exists;
 * CreateWnd then hands over the stored state. Owner-drawn panels come back as draw messages and
 * are painted on the bar's canvas.
 */
#include "ComCtrls.h"
#include "Forms.h"

// ---------------------------------------------------------------------------
// TStatusPanel

void TStatusPanel::Assign(TPersistent* Source) {
  if (auto* p = dynamic_cast<TStatusPanel*>(Source)) {
    text_ = p->text_;
    width_ = p->width_;
    style_ = p->style_;
    alignment_ = p->alignment_;
    bevel_ = p->bevel_;
    Changed(false);
    return;
  }
  TCollectionItem::Assign(Source);
}

void TStatusPanel::SetText(const AnsiString& Value) {
  if (text_ == Value) return;
  text_ = Value;
  Changed(false);
}

void TStatusPanel::SetWidth(int Value) {
  if (width_ == Value) return;
  width_ = Value;
  // Passes true where the other setters pass false, because a width moves the edges of all the
  // panels after it.
  Changed(true);
}

void TStatusPanel::SetStyle(TStatusPanelStyle Value) {
  if (style_ == Value) return;
  style_ = Value;
  Changed(false);
}

void TStatusPanel::SetAlignment(TAlignment Value) {
  if (alignment_ == Value) return;
  alignment_ = Value;
  Changed(false);
}

void TStatusPanel::SetBevel(TStatusPanelBevel Value) {
  if (bevel_ == Value) return;
  bevel_ = Value;
  Changed(false);
}

// ---------------------------------------------------------------------------
// TStatusPanels

TStatusPanels::TStatusPanels(TStatusBar* AStatusBar)
    : TCollection(&TStatusPanel::StaticClass()), statusBar_(AStatusBar) {}

TPersistent* TStatusPanels::GetOwner() { return statusBar_; }

// With an item only that panel's text and style are sent again; without one the edges are worked
// out anew as well.
void TStatusPanels::Update(TCollectionItem* Item) {
  if (Item)
    statusBar_->UpdatePanel(Item->Index());
  else
    statusBar_->UpdatePanels();
}

// ---------------------------------------------------------------------------
// TStatusBar

TStatusBar::TStatusBar(TComponent* AOwner) : TWinControl(AOwner) {
  InitCommonControlClasses();
  SetControlStyle(TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque});
  SetColor(clBtnFace);
  SetBounds(0, 0, 400, 19);
  SetAlign(alBottom);
  panels_ = std::make_unique<TStatusPanels>(this);
  canvas_ = std::make_unique<TControlCanvas>();
  canvas_->SetControl(this);
}

TStatusBar::~TStatusBar() = default;

void TStatusBar::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, STATUSCLASSNAMEA);
  // The framework places the bar; the window does not align itself to its parent.
  Params.Style |= CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
  // The grip is a window style given at creation, which is why SetSizeGrip recreates the window.
  if (sizeGrip_) Params.Style |= SBARS_SIZEGRIP;
  Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TStatusBar::CreateWnd() {
  TWinControl::CreateWnd();
  // The mode is set before the texts, which UpdatePanels then sends for that mode.
  SendMessageA(WindowHandle(), SB_SIMPLE, simplePanel_, 0);
  UpdatePanels();
}

void TStatusBar::SetSimplePanel(bool Value) {
  if (simplePanel_ == Value) return;
  simplePanel_ = Value;
  if (HandleAllocated()) SendMessageA(WindowHandle(), SB_SIMPLE, Value, 0);
  // Panel changes made in simple mode were not sent to the window, so leaving that mode has to
  // send them all.
  UpdatePanels();
}

void TStatusBar::SetSimpleText(const AnsiString& Value) {
  if (simpleText_ == Value) return;
  simpleText_ = Value;
  // The window keeps the simple text apart from the panels, so it can be sent in either mode.
  if (HandleAllocated())
    SendMessageA(WindowHandle(), SB_SETTEXTA, SB_SIMPLEID,
                 reinterpret_cast<LPARAM>(simpleText_.c_str()));
}

void TStatusBar::SetSizeGrip(bool Value) {
  if (sizeGrip_ == Value) return;
  sizeGrip_ = Value;
  RecreateWnd();
}

// The panels' right edges; the last panel reaches to the bar's end.
void TStatusBar::UpdatePanels() {
  if (!HandleAllocated()) return;
  HWND wnd = WindowHandle();
  if (simplePanel_) {
    SendMessageA(wnd, SB_SETTEXTA, SB_SIMPLEID, reinterpret_cast<LPARAM>(simpleText_.c_str()));
    return;
  }
  int count = panels_->Count();
  // Edges are running sums, and -1 means up to the bar's right end. Widths 50, 80 and 30 give 50,
  // 130 and -1, so the last width has no effect. Without panels there is still one part, reaching
  // across the whole bar.
  std::vector<int> edges(count > 0 ? count : 1, -1);
  int pos = 0;
  for (int i = 0; i < count - 1; ++i) {
    pos += panels_->Items(i)->Width();
    edges[i] = pos;
  }
  SendMessageA(wnd, SB_SETPARTS, count > 0 ? count : 1, reinterpret_cast<LPARAM>(edges.data()));
  // The parts must exist before their texts can be set.
  for (int i = 0; i < count; ++i) UpdatePanel(i);
  if (count == 0) SendMessageA(wnd, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(""));
}

// A centred text starts with a tab, a right-aligned one with two.
void TStatusBar::UpdatePanel(int Index) {
  if (!HandleAllocated() || simplePanel_ || Index < 0 || Index >= panels_->Count()) return;
  TStatusPanel* panel = panels_->Items(Index);
  // The part's index sits in the low byte and the drawing flags above it, so they combine with a
  // plain or. With neither bevel flag the panel looks lowered.
  WPARAM flags = Index;
  if (panel->Bevel() == pbNone) flags |= SBT_NOBORDERS;
  if (panel->Bevel() == pbRaised) flags |= SBT_POPOUT;
  if (panel->Style() == psOwnerDraw) {
    // No text is sent; the window asks for the drawing through CN_DRAWITEM instead.
    SendMessageA(WindowHandle(), SB_SETTEXTA, flags | SBT_OWNERDRAW, Index);
    return;
  }
  // Indexed by the alignment's value, so the order must match TAlignment: entry 1 is
  // right-aligned, entry 2 centred.
  static const char* const prefixes[] = {"", "\t\t", "\t"};
  AnsiString text = prefixes[panel->Alignment()] + panel->Text();
  SendMessageA(WindowHandle(), SB_SETTEXTA, flags, reinterpret_cast<LPARAM>(text.c_str()));
}

// Without a handler the panel is filled with the brush that CNDrawItem has just set to the bar's
// colour.
void TStatusBar::DrawPanel(TStatusPanel* Panel, const TRect& Rect) {
  if (OnDrawPanel)
    OnDrawPanel(this, Panel, Rect);
  else
    canvas_->FillRect(Rect);
}

void TStatusBar::Dispatch(TMessage& Message) {
  if (Message.Msg == CN_DRAWITEM) return CNDrawItem(Message.As<TWMDrawItem>());
  TWinControl::Dispatch(Message);
}

void TStatusBar::CNDrawItem(TWMDrawItem& Message) {
  DRAWITEMSTRUCT* dis = Message.DrawItemStruct();
  int index = static_cast<int>(dis->itemID);
  TRect rect(dis->rcItem.left, dis->rcItem.top, dis->rcItem.right, dis->rcItem.bottom);
  // The canvas draws on the message's device context for this call only, so font and brush are set
  // anew each time.
  PaintWithCanvas(canvas_.get(), dis->hDC, [&] {
    canvas_->SetFont(Font());
    canvas_->Brush()->SetStyle(bsSolid);
    canvas_->Brush()->SetColor(Color());
    // The index comes from the window, so it is checked against the collection; one out of range
    // draws nothing but still counts as handled.
    if (index >= 0 && index < panels_->Count()) DrawPanel(panels_->Items(index), rect);
  });
  Message.Result = 1;
}

void TStatusBar::WMPaint(TWMPaint& Message) {
  // Through the paint handler, so that Paint follows the window's own painting.
  TControlState state = ControlState();
  state.Include(csCustomPaint);
  SetControlState(state);
  try {
    TWinControl::WMPaint(Message);
  } catch (...) {
    // The flag must come off on this path too, or it would stay set after a failed paint.
    state.Exclude(csCustomPaint);
    SetControlState(state);
    throw;
  }
  state.Exclude(csCustomPaint);
  SetControlState(state);
}

void TStatusBar::PaintWindow(HDC DC) {
  // The inherited call comes first so that whatever Paint draws lies on top.
  TWinControl::PaintWindow(DC);
  PaintWithCanvas(canvas_.get(), DC, [this] { Paint(); });
}
