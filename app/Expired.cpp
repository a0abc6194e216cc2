#include "Expired.h"

#include "DataModule.h"
#include "DateUtils.h"
#include "Global.h"
#include "Main.h"
#include "PlaceControl.h"
#include "Settings.h"
#include "kxDateEdit.h"
#include "kxValueTypes.h"
#include "kxGridCustomTableViewInfo.h"

namespace {

// Expired dates are written in maroon.
constexpr TColor kExpiredColor = TColor(128);
// The selected row's grey.
constexpr TColor kHighlightColor = TColor(14869218);

}  // namespace

void ShowExpiredBox() {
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
  tvWarn = static_cast<TkxGridTableView*>(
      TkxGridTableView::StaticClass().CreateForControl(GridWarn));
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
  styles->SetPartStyle<TkxGridTableViewStyles::Selection>(styleHighlight);
  styles->SetPartStyle<TkxGridTableViewStyles::Inactive>(styleHighlight);
  tvWarn->OnCustomDrawCell = TkxGridTableDataCellCustomDrawEvent(this, &TfrmExpired::tvWarnCustomDrawCell);
  tvWarn->OnDblClick = TNotifyEvent(this, &TfrmExpired::tvWarnDblClick);
  auto column = [this](const char* Name, const char* Caption, int Width, TkxValueTypeClass Type) {
    TkxGridColumn* c = tvWarn->CreateColumn();
    c->SetName(Name);
    c->SetCaption(Caption);
    c->SetWidth(Width);
    c->DataBinding()->SetValueTypeClass(Type);
    return c;
  };
  tvWarnGroupID = column("tvWarnGroupID", "GroupID", 40, &TkxIntegerValueType::StaticClass());
  tvWarnGroupID->SetVisible(false);
  tvWarnPasswordID =
      column("tvWarnPasswordID", "PasswordID", 40, &TkxIntegerValueType::StaticClass());
  tvWarnPasswordID->SetVisible(false);
  tvWarnName = column("tvWarnName", "Group", 120, &TkxStringValueType::StaticClass());
  tvWarnDescription =
      column("tvWarnDescription", "Description", 170, &TkxStringValueType::StaticClass());
  tvWarnExpireDate =
      column("tvWarnExpireDate", "Expires", 90, &TkxDateTimeValueType::StaticClass());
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
  LoadRows();
}

void TfrmExpired::LoadRows() {
  TkxCustomDataController* data = tvWarn->DataController();
  TQuery* q = DM ? DM->qryExpireWarn : nullptr;
  if (!q || !q->Active()) {
    data->SetRecordCount(0);
    return;
  }
  const std::pair<TkxGridColumn*, const char*> fields[] = {{tvWarnGroupID, "GroupID"},
                                                           {tvWarnPasswordID, "PasswordID"},
                                                           {tvWarnName, "Name"},
                                                           {tvWarnDescription, "Description"},
                                                           {tvWarnExpireDate, "ExpireDate"}};
  data->BeginUpdate();
  try {
    data->SetRecordCount(q->RecordCount());
    q->DisableControls();
    try {
      int row = 0;
      for (q->First(); !q->Eof(); q->Next(), ++row)
        for (auto [column, field] : fields)
          data->SetValue(row, column->Index(), q->FieldByName(field)->Value());
      q->First();
    } catch (...) {
      q->EnableControls();
      throw;
    }
    q->EnableControls();
  } catch (...) {
    data->EndUpdate();
    throw;
  }
  data->EndUpdate();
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
  if (!cell || cell->Item() != tvWarnExpireDate) return;
  Variant value;
  cell->GetRecordValue(value);
  if (VarIsNull(value) || VarIsEmpty(value)) return;
  if (VarToDateTime(value) < Now()) {
    ACanvas->Font()->SetColor(kExpiredColor);
    ACanvas->Font()->SetStyle(TFontStyles{fsBold});
  }
}

void TfrmExpired::tvWarnDblClick(TObject* Sender) { cmdOKClick(Sender); }

void TfrmExpired::cmdOKClick(TObject*) {
  TkxCustomGridRecord* row = tvWarn->GetController()->FocusedRecord();
  if (row && DM) {
    const Variant group = row->GetValue(tvWarnGroupID->Index());
    const Variant account = row->GetValue(tvWarnPasswordID->Index());
    if (!VarIsNull(group)) LocateGroup(group.AsInteger());
    // The tree loads the group's accounts when it follows the group in
    // sight; else they are loaded here.
    if (!VarIsNull(account)) {
      TQuery* accounts = DM->qryPasswords;
      if (!accounts->Active() || !accounts->Locate("PasswordID", account, TLocateOptions())) {
        LoadGroupPasswords();
        if (accounts->Active()) accounts->Locate("PasswordID", account, TLocateOptions());
      }
    }
  }
  Close();
}

void TfrmExpired::cmdCloseClick(TObject*) { Close(); }

void TfrmExpired::FormClose(TObject*, TCloseAction& Action) {
  WriteExpireShowWarning(!chkRemind->Checked());
  if (DM) DM->qryExpireWarn->Close();
  Action = caFree;
}
