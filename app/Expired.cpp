/*
 * Shows the accounts returned by the expiry warning query in a modal, read-only list and lets the
 * user jump to one of them. The constructor builds the grid in code and attaches it to DM's data
 * source, so the query has to be open beforehand. Choosing a row, by button or double-click,
 * passes its two hidden keys to the main window and then closes the box. Each way out ends in
 * FormClose, which stores the reminder choice, closes the shared query and frees the form.
 */
#include "Expired.h"

#include "DataModule.h"
#include "DateUtils.h"
#include "Global.h"
#include "Main.h"
#include "PlaceControl.h"
#include "Settings.h"
#include "kxDateEdit.h"
#include "kxGridCustomTableViewInfo.h"

namespace {

// Expired dates are written in maroon.
constexpr TColor kExpiredColor = TColor(128);
// The selected row's grey.
constexpr TColor kHighlightColor = TColor(14869218);

}  // namespace

void ShowExpiredBox() {
  // The box is not deleted here: FormClose answers caFree, so the pointer must not be used once
  // ShowModal has returned.
  TfrmExpired* box = Create<TfrmExpired>(Application);
  box->ShowModal();
}

TfrmExpired::TfrmExpired(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetCaption(" Expiring Accounts");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons());
  SetClientWidth(420);
  SetClientHeight(250);
  // Key preview lets FormKeyDown see Escape first, whichever control has the focus.
  SetKeyPreview(true);
  OnCreate = TNotifyEvent(this, &TfrmExpired::FormCreate);
  OnKeyDown = TKeyEvent(this, &TfrmExpired::FormKeyDown);
  OnClose = TCloseEvent(this, &TfrmExpired::FormClose);

  StyleRepository = Create<TkxStyleRepository>(this);
  StyleRepository->SetName("StyleRepository");
  styleHighlight =
      static_cast<TkxStyle*>(StyleRepository->NewStyleOwnedBy(&TkxStyle::StaticClass(), this));
  styleHighlight->SetName("styleHighlight");
  styleHighlight->SetColor(kHighlightColor);
  styleHighlight->SetTextColor(clBlack);

  GridWarn = PlaceControl<TkxGrid>(this, "GridWarn", 8, 8, 404, 200);
  GridWarn->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
  tvWarn = static_cast<TkxGridDBTableView*>(
      TkxGridDBTableView::StaticClass().CreateForControl(GridWarn));
  tvWarn->SetName("tvWarn");
  lvWarn = GridWarn->RootLevel()->Add(this);
  lvWarn->SetName("lvWarn");
  lvWarn->SetGridView(tvWarn);
  tvWarn->OptionsData()->SetEditing(false);
  tvWarn->OptionsData()->SetDeleting(false);
  tvWarn->OptionsData()->SetInserting(false);
  tvWarn->GetOptionsCustomize()->SetColumnFiltering(false);
  tvWarn->GetOptionsCustomize()->SetColumnGrouping(false);
  tvWarn->GetOptionsView()->SetGroupByBox(false);
  tvWarn->GetOptionsView()->SetGridLines(glNone);
  tvWarn->GetOptionsBehavior()->SetIncSearch(true);
  tvWarn->GetOptionsSelection()->SetCellSelect(false);
  TkxGridTableViewStyles* styles = tvWarn->GetStyles();
  // Selection and Inactive share one style, so the chosen row looks the same when the focus moves
  // to a button.
  styles->SetPartStyle<TkxGridTableViewStyles::Selection>(styleHighlight);
  styles->SetPartStyle<TkxGridTableViewStyles::Inactive>(styleHighlight);
  tvWarn->OnCustomDrawCell = TkxGridTableDataCellCustomDrawEvent(this, &TfrmExpired::tvWarnCustomDrawCell);
  tvWarn->OnDblClick = TNotifyEvent(this, &TfrmExpired::tvWarnDblClick);
  // Binds a new column to a query field by name; FieldName has to match a field of the warning
  // query.
  auto column = [this](const char* Name, const char* FieldName, const char* Caption, int Width) {
    TkxGridDBColumn* c = tvWarn->CreateColumn();
    c->SetName(Name);
    c->GetDataBinding()->SetFieldName(FieldName);
    c->SetCaption(Caption);
    c->SetWidth(Width);
    return c;
  };
  // The two key columns are created hidden rather than left out, because cmdOKClick reads the keys
  // from the row through their column indexes.
  tvWarnGroupID = column("tvWarnGroupID", "GroupID", "GroupID", 40);
  tvWarnGroupID->SetVisible(false);
  tvWarnPasswordID = column("tvWarnPasswordID", "PasswordID", "PasswordID", 40);
  tvWarnPasswordID->SetVisible(false);
  tvWarnName = column("tvWarnName", "Name", "Group", 120);
  tvWarnDescription = column("tvWarnDescription", "Description", "Description", 170);
  tvWarnExpireDate = column("tvWarnExpireDate", "ExpireDate", "Expires", 90);
  tvWarnExpireDate->SetPropertiesClass(&TkxDateEditProperties::StaticClass());
  tvWarnExpireDate->Properties()->Alignment()->SetHorz(taCenter);

  chkRemind = PlaceControl<TCheckBox>(this, "chkRemind", 8, 220, 160, 17);
  chkRemind->SetCaption("Don't remind me again");
  chkRemind->SetTabStop(false);
  chkRemind->SetAnchors(TAnchors{akLeft, akBottom});
  cmdOK = PlaceControl<TButton>(this, "cmdOK", 232, 216, 96, 25);
  cmdOK->SetCaption("Go to Account");
  cmdOK->SetDefault(true);
  cmdOK->SetAnchors(TAnchors{akRight, akBottom});
  cmdOK->OnClick = TNotifyEvent(this, &TfrmExpired::cmdOKClick);
  cmdClose = PlaceControl<TButton>(this, "cmdClose", 336, 216, 75, 25);
  cmdClose->SetCaption("Close");
  cmdClose->SetAnchors(TAnchors{akRight, akBottom});
  cmdClose->OnClick = TNotifyEvent(this, &TfrmExpired::cmdCloseClick);
  EndLoading();
  // The list shows the warning query as the post-log-in work opened it.
  if (DM) tvWarn->GetDataController()->SetDataSource(DM->DSExpireWarn);
}

void TfrmExpired::FormCreate(TObject*) {
  if (frmMain) CenterOnMainWindow(frmMain, this);
}

void TfrmExpired::FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key == VK_ESCAPE) Close();
}

void TfrmExpired::tvWarnCustomDrawCell(TkxCustomGridTableView*, TkxCanvas* ACanvas,
                                       TkxCustomGridCellViewInfo* AViewInfo, bool&) {
  auto* cell = dynamic_cast<TkxGridTableDataCellViewInfo*>(AViewInfo);
  // Returning with the last parameter untouched leaves the drawing to the grid; this handler
  // changes just the font it will use.
  if (!cell || cell->Item() != tvWarnExpireDate) return;
  Variant value;
  cell->GetRecordValue(value);
  // An account without an expiry date has nothing to compare and keeps the normal font.
  if (VarIsNull(value) || VarIsEmpty(value)) return;
  // The comparison includes the time of day. A date stored without a time counts as midnight, so
  // an account expiring today is already maroon at 09:00, while tomorrow's is not.
  if (VarToDateTime(value) < Now()) {
    ACanvas->Font()->SetColor(kExpiredColor);
    ACanvas->Font()->SetStyle(TFontStyles{fsBold});
  }
}

void TfrmExpired::tvWarnDblClick(TObject* Sender) { cmdOKClick(Sender); }

void TfrmExpired::cmdOKClick(TObject*) {
  // There is no focused record when the list is empty; the button then simply closes the box.
  TkxCustomGridRecord* row = tvWarn->GetController()->FocusedRecord();
  if (row && DM && frmMain) {
    // The keys are read before Close, since FormClose closes the query that feeds the row.
    const Variant group = row->GetValue(tvWarnGroupID->Index());
    const Variant account = row->GetValue(tvWarnPasswordID->Index());
    // The main window goes there as from its own expiry list: the group
    // selected too, so that a group command acts on the group in sight.
    if (!VarIsNull(group) && !VarIsNull(account))
      frmMain->GoToAccount(group.AsInteger(), account.AsInteger());
  }
  Close();
}

void TfrmExpired::cmdCloseClick(TObject*) { Close(); }

void TfrmExpired::FormClose(TObject*, TCloseAction& Action) {
  // The setting is written at every close, Escape included: a ticked box stores false, an unticked
  // one stores true.
  WriteExpireShowWarning(!chkRemind->Checked());
  if (DM) DM->qryExpireWarn->Close();
  Action = caFree;
}

KL_CLASS_IMPL(TfrmExpired)
