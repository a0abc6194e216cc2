/*
 * Lets the user pick and order the main grid's columns by moving captions between two list boxes.
 * The constructor fills the left list with the known names, and FormCreate copies the visible
 * columns to the right list and takes them out of the left. Buttons, double clicks and drags share
 * the same few handlers and change only the lists; the grid is touched in cmdOKClick, which turns
 * the captions back into columns through ColumnNamed. Esc and Cancel close the box with the grid
 * as it was.
 */
#include "ArrangeColumns.h"

#include "Global.h"
#include "Main.h"
#include "PlaceControl.h"
#include "Skins.h"

void ShowArrangeColumns() {
  TfrmArrangeColumns* box = Create<TfrmArrangeColumns>(Application);
  box->ShowModal();
}

TfrmArrangeColumns::TfrmArrangeColumns(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetCaption(" Arrange Columns");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons());
  SetClientWidth(396);
  SetClientHeight(262);
  SetKeyPreview(true);
  OnCreate = TNotifyEvent(this, &TfrmArrangeColumns::FormCreate);
  OnKeyDown = TKeyEvent(this, &TfrmArrangeColumns::FormKeyDown);
  OnClose = TCloseEvent(this, &TfrmArrangeColumns::FormClose);

  lblSource = PlaceControl<TLabel>(this, "lblSource", 12, 8, 140, 16);
  lblSource->SetCaption("Available Fields");
  lbSource = PlaceControl<TListBox>(this, "lbSource", 12, 26, 140, 190);
  lblDest = PlaceControl<TLabel>(this, "lblDest", 206, 8, 140, 16);
  lblDest->SetCaption("Displayed Fields");
  lbDest = PlaceControl<TListBox>(this, "lbDest", 206, 26, 140, 190);
  for (TListBox* list : {lbSource, lbDest}) {
    list->SetMultiSelect(true);
    list->SetExtendedSelect(true);
    list->SetDragMode(dmAutomatic);
  }
  // These must match the grid's captions, since OK finds a column by its caption alone; a name
  // without a match is passed over.
  for (const char* name : {"Description", "ID", "Password", "Assigned", "Expires", "Email", "Web",
                           "Notes", "Web 2", "ID 2"})
    lbSource->Items()->Add(name);
  lbSource->SetTabOrder(0);
  lbDest->SetTabOrder(3);
  lbSource->OnDblClick = TNotifyEvent(this, &TfrmArrangeColumns::cmdLeftClick);
  lbDest->OnDblClick = TNotifyEvent(this, &TfrmArrangeColumns::cmdRightClick);
  lbSource->OnDragOver = TDragOverEvent(this, &TfrmArrangeColumns::lbSourceDragOver);
  lbSource->OnDragDrop = TDragDropEvent(this, &TfrmArrangeColumns::lbSourceDragDrop);
  lbDest->OnDragOver = TDragOverEvent(this, &TfrmArrangeColumns::lbDestDragOver);
  lbDest->OnDragDrop = TDragDropEvent(this, &TfrmArrangeColumns::lbDestDragDrop);

  auto button = [this](const char* Name, const char* Caption, int Left, int Top, int Width,
                       int TabOrder, void (TfrmArrangeColumns::*Click)(TObject*)) {
    TButton* b = PlaceControl<TButton>(this, Name, Left, Top, Width, 25);
    b->SetCaption(Caption);
    b->SetTabOrder(TabOrder);
    b->OnClick = TNotifyEvent(this, Click);
    return b;
  };
  cmdLeft = button("cmdLeft", ">", 162, 80, 34, 1, &TfrmArrangeColumns::cmdLeftClick);
  cmdRight = button("cmdRight", "<", 162, 114, 34, 2, &TfrmArrangeColumns::cmdRightClick);
  cmdUP = button("cmdUP", "Up", 354, 80, 34, 4, &TfrmArrangeColumns::cmdUPClick);
  cmdDown = button("cmdDown", "Down", 354, 114, 34, 5, &TfrmArrangeColumns::cmdDownClick);
  cmdOK = button("cmdOK", "OK", 232, 228, 75, 6, &TfrmArrangeColumns::cmdOKClick);
  cmdOK->SetDefault(true);
  cmdCancel = button("cmdCancel", "Cancel", 313, 228, 75, 7, &TfrmArrangeColumns::cmdCancelClick);
  EndLoading();
}

TkxGridDBColumn* TfrmArrangeColumns::ColumnNamed(const AnsiString& Name) {
  TfrmMain* main = frmMain;
  if (!main) return nullptr;
  TkxGridDBColumn* const columns[] = {
      main->tvMainDescription, main->tvMainID,    main->tvMainPassword, main->tvMainAssignDate,
      main->tvMainExpireDate,  main->tvMainEmail, main->tvMainURL,      main->tvMainNotes,
      main->tvMainURL2,        main->tvMainID2};
  for (TkxGridDBColumn* column : columns)
    if (SameText(column->Caption(), Name)) return column;
  return nullptr;
}

void TfrmArrangeColumns::FormCreate(TObject*) {
  TfrmMain* main = frmMain;
  if (!main) return;
  CenterOnMainWindow(main, this);
  TkxGridDBTableView* view = main->tvMain;
  // Walked in the view's order, so the right list starts with the columns as they now stand.
  for (int i = 0; i < view->GetColumnCount(); ++i)
    if (view->GetColumn(i)->Visible()) lbDest->Items()->Add(view->GetColumn(i)->Caption());
  // From the end, because each deletion moves the later entries down by one index.
  for (int i = lbSource->Count() - 1; i >= 0; --i)
    if (lbDest->Items()->IndexOf(lbSource->Items()->Strings(i)) >= 0) lbSource->Items()->Delete(i);
}

void TfrmArrangeColumns::FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key == VK_ESCAPE) Close();
}

void TfrmArrangeColumns::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

void TfrmArrangeColumns::cmdLeftClick(TObject*) {
  // Going backwards keeps the remaining indexes valid, and it also appends the selection last
  // entry first: with ID above Email and both selected, Email is added before ID.
  for (int i = lbSource->Count() - 1; i >= 0; --i) {
    if (!lbSource->Selected(i)) continue;
    lbDest->Items()->Add(lbSource->Items()->Strings(i));
    lbSource->Items()->Delete(i);
  }
}

void TfrmArrangeColumns::cmdRightClick(TObject*) {
  // Refuses to empty the list. A list of one entry is refused whether or not it is selected; with
  // three entries, two can go but not all three.
  if (lbDest->Count() < 2 || lbDest->SelCount() == lbDest->Count()) {
    ShowInfo("You must have at least one field visible!");
    return;
  }
  for (int i = lbDest->Count() - 1; i >= 0; --i) {
    if (!lbDest->Selected(i)) continue;
    lbSource->Items()->Add(lbDest->Items()->Strings(i));
    lbDest->Items()->Delete(i);
  }
}

void TfrmArrangeColumns::MoveDestEntry(int Target) {
  const int current = lbDest->ItemIndex();
  if (current < 0 || Target < 0 || Target >= lbDest->Count()) return;
  lbDest->Items()->Move(current, Target);
  // In a multi-select list the item index is only the focused entry, so the selection has to be
  // set as well.
  lbDest->SetItemIndex(Target);
  lbDest->SetSelected(Target, true);
}

void TfrmArrangeColumns::cmdUPClick(TObject*) {
  const int current = lbDest->ItemIndex();
  // The focused entry of a multi-select list need not be a selected one, so both are checked; the
  // first entry has nowhere higher to go.
  if (lbDest->SelCount() > 1 || current < 0 || !lbDest->Selected(current) || current == 0) return;
  MoveDestEntry(current - 1);
}

void TfrmArrangeColumns::cmdDownClick(TObject*) {
  const int current = lbDest->ItemIndex();
  if (lbDest->SelCount() > 1 || current < 0 || !lbDest->Selected(current) ||
      current == lbDest->Count() - 1)
    return;
  MoveDestEntry(current + 1);
}

void TfrmArrangeColumns::lbDestDragOver(TObject*, TObject* Source, int, int, TDragState,
                                        bool& Accept) {
  Accept = dynamic_cast<TCustomListBox*>(Source) != nullptr;
}

void TfrmArrangeColumns::lbDestDragDrop(TObject*, TObject* Source, int X, int Y) {
  // From the other list the whole selection is appended and the drop point is not used.
  if (Source == lbSource) {
    cmdLeftClick(lbSource);
    return;
  }
  if (Source != lbDest || lbDest->Count() == 0) return;
  // Below the last entry ItemAtPos gives -1, which is taken as the last place: in a list of five,
  // index 4.
  int target = lbDest->ItemAtPos(TPoint{X, Y}, true);
  if (target < 0) target = lbDest->Count() - 1;
  MoveDestEntry(target);
}

void TfrmArrangeColumns::lbSourceDragOver(TObject*, TObject* Source, int, int, TDragState,
                                          bool& Accept) {
  Accept = Source == lbDest;
}

void TfrmArrangeColumns::lbSourceDragDrop(TObject*, TObject* Source, int, int) {
  if (Source == lbDest) cmdRightClick(lbDest);
}

void TfrmArrangeColumns::cmdOKClick(TObject*) {
  TfrmMain* main = frmMain;
  if (main) {
    for (int i = 0; i < lbSource->Count(); ++i)
      if (TkxGridDBColumn* column = ColumnNamed(lbSource->Items()->Strings(i)))
        column->SetVisible(false);
    for (int i = 0; i < lbDest->Count(); ++i) {
      TkxGridDBColumn* column = ColumnNamed(lbDest->Items()->Strings(i));
      if (!column) continue;
      column->SetVisible(true);
      // Places are filled from 0 upwards, so a column moved to i leaves those already set before
      // it in place. With Password and ID listed, Password gets index 0 and ID index 1.
      column->SetIndex(i);
    }
    StoreGridLayout(main->tvMain);
    // Tab moves the cell focus unless exactly one column is visible.
    main->tvMain->GetOptionsBehavior()->SetFocusCellOnTab(main->tvMain->GetVisibleColumnCount() !=
                                                          1);
  }
  Close();
}

void TfrmArrangeColumns::cmdCancelClick(TObject*) { Close(); }

KL_CLASS_IMPL(TfrmArrangeColumns)
