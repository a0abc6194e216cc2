/*
 * Builds a small modal dialog whose tree holds one checkbox per row of the account panel, and
 * applies the ticks to those rows. One index ties it together: the position in kFields, the tree
 * item and the slot in rows_ must all agree with TPanelField. The ticks start from the rows'
 * present visibility. OK shows, hides and restacks the rows and writes the choice to the settings,
 * while Cancel and Escape close without touching either.
 */
#include "PanelFields.h"

#include "Global.h"
#include "KlTreeControl.h"
#include "KlTreeItem.h"
#include "KlTreeItems.h"
#include "PlaceControl.h"
#include "Settings.h"

namespace panel_fields {

// Pairs the caption of a tree item with the key its tick is stored under.
struct TFieldItem {
  const char* Text;
  TPanelRowKey Key;
};

// In the order of the tree's items.
constexpr TFieldItem kFields[pfCount] = {{"ID", TPanelRowKey::ID},
                                         {"Password", TPanelRowKey::Password},
                                         {"Date Expires", TPanelRowKey::DateExpire},
                                         {"Date Assigned", TPanelRowKey::DateAssign},
                                         {"Email", TPanelRowKey::Email},
                                         {"Web", TPanelRowKey::URL},
                                         {"Web 2", TPanelRowKey::URL2},
                                         {"ID 2", TPanelRowKey::ID2},
                                         {"Notes", TPanelRowKey::Notes}};

}  // namespace panel_fields

using namespace panel_fields;

void ShowPasswordPanelFields(const TPanelRows& Rows, TCustomForm* MainWindow) {
  // FormClose has the form freed on closing, so box must not be used or deleted after ShowModal.
  TfrmPasswordPanel* box = Create<TfrmPasswordPanel>(Application, Rows, MainWindow);
  box->ShowModal();
}

TfrmPasswordPanel::TfrmPasswordPanel(TComponent* AOwner, const TPanelRows& Rows,
                                     TCustomForm* MainWindow)
    : TForm(AOwner), rows_(Rows) {
  BeginLoading();
  SetCaption("Display Panel Fields");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons());
  SetClientWidth(200);
  SetClientHeight(250);
  // FormKeyDown must see Escape before the focused control does, as no button is made the cancel
  // button.
  SetKeyPreview(true);
  OnKeyDown = TKeyEvent(this, &TfrmPasswordPanel::FormKeyDown);
  OnClose = TCloseEvent(this, &TfrmPasswordPanel::FormClose);
  Tree = PlaceControl<TKlTree>(this, "Tree", 8, 8, 184, 200);
  Tree->SetShowButtons(false);
  Tree->SetShowLines(false);
  Tree->SetShowRoot(false);
  Tree->SetShowImages(false);
  Tree->SetShowCheckboxes(true);
  Tree->SetBkColor(clInfoBk);
  Tree->SetTabOrder(0);
  Tree->SetUpdating(true);
  // Items are later fetched by index, so they are added in the order of kFields.
  for (const TFieldItem& field : kFields)
    Tree->Items()->AddChild(nullptr, StringToWideString(field.Text))->SetShowCheckBox(true);
  Tree->SetUpdating(false);
  cmdOK = PlaceControl<TButton>(this, "cmdOK", 36, 217, 75, 25);
  cmdOK->SetCaption("OK");
  cmdOK->SetDefault(true);
  cmdOK->SetTabOrder(1);
  cmdOK->OnClick = TNotifyEvent(this, &TfrmPasswordPanel::cmdOKClick);
  cmdCancel = PlaceControl<TButton>(this, "cmdCancel", 117, 217, 75, 25);
  cmdCancel->SetCaption("Cancel");
  cmdCancel->SetTabOrder(2);
  cmdCancel->OnClick = TNotifyEvent(this, &TfrmPasswordPanel::cmdCancelClick);
  EndLoading();

  // Each item ticked when its row shows.
  for (int i = 0; i < pfCount; ++i) SetTicked(i, rows_.Rows[i] && rows_.Rows[i]->Visible());
  if (MainWindow) CenterOnMainWindow(MainWindow, this);
}

AnsiString TfrmPasswordPanel::FieldText(int Field) {
  return WideStringToString(Tree->Items()->GetItem(Field)->GetText());
}

bool TfrmPasswordPanel::Ticked(int Field) { return Tree->Items()->GetItem(Field)->GetChecked(); }

void TfrmPasswordPanel::SetTicked(int Field, bool Value) {
  Tree->Items()->GetItem(Field)->SetChecked(Value);
}

void TfrmPasswordPanel::FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key == VK_ESCAPE) Close();
}

void TfrmPasswordPanel::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

void TfrmPasswordPanel::cmdOKClick(TObject*) {
  bool any = false;
  for (int i = 0; i < pfCount; ++i) any = any || Ticked(i);
  // Refused before any row is changed, so the dialog stays open and the panel stays as it was.
  if (!any) {
    ShowInfo("Please select at least one field to display");
    if (Tree->CanFocus()) Tree->SetFocus();
    return;
  }
  // This can only show: an unticked row stays hidden by the reset below, and a null row is
  // skipped.
  auto show = [this](TPanel* Panel, bool Shown) {
    if (Panel && Shown) Panel->SetVisible(true);
  };
  for (TPanel* row : rows_.Rows)
    if (row) row->SetVisible(false);
  if (rows_.DateContainer) rows_.DateContainer->SetVisible(false);
  // Each row shown goes above those shown before it: this order gives
  // their order on the page.
  for (int field : {pfNotes, pfID2, pfWeb2, pfWeb, pfEmail}) show(rows_.Rows[field], Ticked(field));
  // The container holds both date rows, so it shows when either of them is ticked.
  show(rows_.DateContainer, Ticked(pfDateAssigned) || Ticked(pfDateExpires));
  for (int field : {pfDateAssigned, pfDateExpires, pfPassword, pfID})
    show(rows_.Rows[field], Ticked(field));
  // Rows aligned to the top keep the order of their places: the shown rows
  // take the order of the items whatever places hidden rows kept (the two
  // dates sit side by side in their container).
  auto stack = [](std::initializer_list<TPanel*> Rows) {
    int top = 0;
    for (TPanel* row : Rows)
      if (row && row->Visible()) {
        // Hidden rows take no space: with only ID and Email ticked and rows 24 high, ID goes to 0
        // and Email to 24.
        row->SetTop(top);
        top += row->Height();
      }
  };
  stack({rows_.Rows[pfID], rows_.Rows[pfPassword], rows_.DateContainer, rows_.Rows[pfEmail],
         rows_.Rows[pfWeb], rows_.Rows[pfWeb2], rows_.Rows[pfID2], rows_.Rows[pfNotes]});
  // Unticked fields are written too, so a hidden row is remembered as hidden.
  for (int i = 0; i < pfCount; ++i) WritePanelRow(kFields[i].Key, Ticked(i));
  Close();
}

void TfrmPasswordPanel::cmdCancelClick(TObject*) { Close(); }

KL_CLASS_IMPL(TfrmPasswordPanel)
