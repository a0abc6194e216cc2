// Cell styles as the view reads them, and the controls hosted in cells: their
// painting and the mouse input the view hands on to them.
#include "KlTreeControl.h"

using kl::TKlHeaderSection;

// ---------------------------------------------------------------------------
// Style lookup

TKlCellStyle* TKlTreeView::GetCellStyle(TKlTreeItem* Item, int SectionIndex) {
  // Finds the style of one cell, or null for an item without styles. The main column's style is
  // kept apart from the list, so sections to its right move down by one: with main column 1,
  // section 0 reads entry 0 and section 2 reads entry 1. A section with no entry of its own falls
  // back to the main style.
  if (!Item || !Item->UseStyles()) return nullptr;
  if (FTree->virtualityLevel_ != vlNone) {
    // The virtual style is a scratch record filled for this one cell, so use it before asking for
    // the next cell's.
    TKlCellStyle* style = VirtStyle();
    FTree->DoVirtualStyleNeeded(Item, SectionIndex, style);
    return style;
  }
  const int main = FTree->mainTreeColumn_;
  if (SectionIndex == main || SectionIndex == -1) return Item->GetMainStyle();
  const int column = SectionIndex > main ? SectionIndex - 1 : SectionIndex;
  if (column >= 0 && column < Item->GetStylesCount()) return Item->GetStyles(column);
  return Item->GetMainStyle();
}

TKlCellStyle* TKlTreeView::PaintCellStyle(TKlTreeItem* Item, TKlHeaderSection* Section) {
  // In virtual mode the section's wish for the main style is passed over, and GetCellStyle has the
  // style filled for the cell.
  if (Item->UseStyles() && FTree->virtualityLevel_ == vlNone && Section->UseMainStyle())
    return Item->GetMainStyle();
  return GetCellStyle(Item, Section->Index());
}

TKlCellStyle* TKlTreeView::ColumnStyleOf(TKlTreeItem* Item, int SectionIndex) {
  if (!Item || !Item->UseStyles() || SectionIndex < 0 || SectionIndex >= Item->GetStylesCount())
    return nullptr;
  const int main = FTree->mainTreeColumn_;
  return Item->GetStyles(SectionIndex > main ? SectionIndex - 1 : SectionIndex);
}

// Returns the control that may take input, or null. A style that inherits its properties counts as
// having none, and a hidden control counts only with AnyVisibility.
TKlCellControl* TKlTreeView::LiveControl(TKlCellStyle* Style, bool AnyVisibility) {
  if (!Style || Style->InheritProps) return nullptr;
  TKlCellControl* control = Style->Control();
  return control && (AnyVisibility || control->Visible()) ? control : nullptr;
}

// ---------------------------------------------------------------------------
// Painting

void TKlTreeView::DrawCellControl(TCanvas* Canvas, TKlTreeItem*, TKlCellStyle* Style,
                                  const TRect& C) {
  TKlCellControl* control = Style->Control();
  if (!control || !control->Visible()) return;
  TRect r = C;
  // The border comes off on each side: a 100 x 20 cell with a BorderWidth of 2 leaves the control
  // 96 x 16.
  InflateRect(r, -control->BorderWidth, -control->BorderWidth);
  control->Paint(Canvas, r);
}

// ---------------------------------------------------------------------------
// Mouse forwarding

// x is taken from the cell's left edge the way the tree always passed it:
// the view x minus LeftPosition minus the section's left. The press and the
// move pass the top of the row band under y, the release y itself.
TPoint TKlTreeView::CellControlPoint(int SectionIndex, int X, int Y, bool RowTop) {
  int left = 0;
  if (SectionIndex >= 0 && SectionIndex < FHeader->Sections()->Count())
    left = FHeader->Sections()->Item(SectionIndex)->Left();
  int y = Y;
  const int line = FTree->LineHeight();
  // The integer division drops the offset within the row: with a line height of 18, y 50 becomes
  // 36. The test for a positive height also prevents a division by zero.
  if (RowTop && line > 0) y = Y / line * line;
  return TPoint{X - FTree->leftPosition_ - left, y};
}

void TKlTreeView::SetPressedControl(TKlCellControl* Control) {
  if (FPressedControl == Control) return;
  if (FPressedControl) FPressedControl->RemoveFreeNotification(this);
  FPressedControl = Control;
  // A control freed while it holds the press must not be released later.
  if (FPressedControl) FPressedControl->FreeNotification(this);
}

void TKlTreeView::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // Notifications arrive for other components too, hence the comparison. The field is cleared
  // directly, as the control is already going away.
  if (Operation == opRemove && AComponent == FPressedControl) FPressedControl = nullptr;
}

// Ends a held press with a MouseUp at (-1, -1), a point outside the control. The field is cleared
// before the handler runs, so a nested call finds no press to end again. Except is spared because
// its caller sends it the real release.
void TKlTreeView::ReleasePressedControl(TMouseButton Button, TKlCellControl* Except) {
  TKlCellControl* pressed = FPressedControl;
  SetPressedControl(nullptr);
  if (pressed && pressed != Except) pressed->MouseUp(Button, KeyboardStateToShiftState(), -1, -1);
}

bool TKlTreeView::CellControlPress(TKlTreeItem* Item, int SectionIndex, TMouseButton Button,
                                   TShiftState Shift, int X, int Y) {
  TKlCellControl* control = LiveControl(GetCellStyle(Item, SectionIndex));
  if (!control) return false;
  const TPoint p = CellControlPoint(SectionIndex, X, Y, true);
  // The press is recorded before MouseDown so that Notification can clear it if the handler frees
  // the control.
  SetPressedControl(control);
  control->MouseDown(Button, Shift, p.X, p.Y);
  // A handler may have freed the control; the press then goes on as usual.
  return FPressedControl == control && !control->ClickSelectsRow();
}

TKlCellControl* TKlTreeView::CellControlRelease(TKlTreeItem* Item, TKlHitPart Part,
                                                int SectionIndex, TMouseButton Button,
                                                TShiftState Shift, int X, int Y) {
  TKlCellControl* control =
      Part == hpColumn ? LiveControl(GetCellStyle(Item, SectionIndex)) : nullptr;
  // Has to be read before ReleasePressedControl, which clears FPressedControl.
  const bool pressed = control && control == FPressedControl;
  // A press held elsewhere ends away from its control.
  ReleasePressedControl(mbRight, control);
  if (!control) return nullptr;
  const TPoint p = CellControlPoint(SectionIndex, X, Y, false);
  // The MouseUp handler may free the control; the token tells whether it still exists before Click
  // is called and before the pointer is returned.
  TLiveToken alive(control);
  control->MouseUp(Button, Shift, p.X, p.Y);
  if (pressed && alive) control->Click();
  return alive ? control : nullptr;
}

void TKlTreeView::CellControlLeftRelease(TKlTreeItem* Item, TKlHitPart Part, int SectionIndex,
                                         TShiftState Shift, int X, int Y) {
  CellControlRelease(Item, Part, SectionIndex, mbLeft, Shift, X, Y);
}

// Returns true when the inherited handling should go on, and false once the control's own menu has
// been shown. A control without a menu, or whose menu does not pop up by itself, leaves the
// release to the view.
bool TKlTreeView::CellControlRightRelease(TKlTreeItem* Item, TKlHitPart Part, int SectionIndex,
                                          TShiftState Shift, int X, int Y) {
  TKlCellControl* control = CellControlRelease(Item, Part, SectionIndex, mbRight, Shift, X, Y);
  if (!control) return true;
  IControlPopupMenu* menu = nullptr;
  TComponent* popup = control->PopupMenu();
  if (!popup || !popup->GetInterface(IIDOf<IControlPopupMenu>(), reinterpret_cast<void**>(&menu)) ||
      !menu || !menu->AutoPopupMenu())
    return true;
  // Ends any mouse capture or tracking in the tree before the menu starts its own.
  FTree->Perform(WM_CANCELMODE, 0, 0);
  // The release point on screen, through the tree's client origin.
  const TPoint origin = FTree->ClientOrigin();
  menu->PopupForControl(control, X + origin.X, Y + origin.Y);
  return false;
}

bool TKlTreeView::CellControlDblClick(TKlTreeItem* Item, TKlHitPart Part, int SectionIndex) {
  if (Part != hpColumn) return false;
  TKlCellControl* control = LiveControl(ColumnStyleOf(Item, SectionIndex), true);
  if (!control) return false;
  control->DblClick();
  return true;
}

bool TKlTreeView::CellControlMove(TKlTreeItem* Item, TKlHitPart Part, int SectionIndex, int X,
                                  int Y) {
  if (Part != hpColumn) return false;
  TKlCellControl* control = LiveControl(ColumnStyleOf(Item, SectionIndex));
  if (!control) return false;
  // The move passes the top of the row as y, as the press does, so a control sees the same y for
  // both within one row.
  const TPoint p = CellControlPoint(SectionIndex, X, Y, true);
  control->MouseMove(KeyboardStateToShiftState(), p.X, p.Y);
  return true;
}

// With no control spared, whichever one holds the press gets its MouseUp; without a held press
// nothing happens.
void TKlTreeView::CellControlLeave() { ReleasePressedControl(mbLeft, nullptr); }

// ---------------------------------------------------------------------------
// The view's handlers that only cell controls need

void TKlTreeView::WMRButtonUp(TWMRButtonUp& Message) {
  TKlHitPart part;
  int section = -1;
  TKlTreeItem* item = GetItemAt(Message.XPos(), Message.YPos(), part, section);
  if (CellControlRightRelease(item, part, section, KeysToShiftState(Message.Keys()), Message.XPos(),
                              Message.YPos()))
    inherited::WMRButtonUp(Message);
}

void TKlTreeView::WMRButtonDblClk(TWMRButtonDblClk& Message) {
  TKlHitPart part;
  int section = -1;
  TKlTreeItem* item = GetItemAt(Message.XPos(), Message.YPos(), part, section);
  // A double-click that a cell control has taken does not reach the view's own handling.
  if (!CellControlDblClick(item, part, section)) inherited::WMRButtonDblClk(Message);
}

void TKlTreeView::MouseMove(TShiftState Shift, int X, int Y) {
  // Stores the shift state of the first move alone: Known is then set and keeps later moves from
  // overwriting it. This happens before the cell control is asked, so it is stored even when the
  // control takes the move.
  if (moveShift_ && !moveShift_->Known) *moveShift_ = TMoveShift{Shift, true};
  TKlHitPart part;
  int section = -1;
  TKlTreeItem* item = GetItemAt(X, Y, part, section);
  if (!CellControlMove(item, part, section, X, Y)) inherited::MouseMove(Shift, X, Y);
}
