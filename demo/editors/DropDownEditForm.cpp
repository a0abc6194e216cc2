/*
 * Builds a form with one drop-down editor and opens its popup once, from a timer. The classes find
 * each other by class references: the editor class names its properties class, the properties
 * class names the editor class and the lookup data class, and the lookup data class names the list
 * box. The lookup items belong to the editor's properties. The list box reads them row by row
 * through its owner popup, and the editor counts them to decide whether the popup may open and how
 * high it is.
 */
#include <algorithm>

#include "DemoForms.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"
#include "kxDropDownEdit.h"

namespace {

// The rows show the lookup items of the editor whose popup holds the list.
class TDemoListBox : public TkxCustomEditListBox {
  KL_CLASS(TDemoListBox, TkxCustomEditListBox)
 public:
  using TkxCustomEditListBox::TkxCustomEditListBox;
  void GetItemText(int AIndex, AnsiString& AText) override {
    // Cleared first, so an owner that is no popup, a missing editor or an index out of range all
    // give an empty text.
    AText.clear();
    auto* popup = dynamic_cast<TkxCustomEditPopupWindow*>(Owner());
    TkxCustomDropDownEdit* edit = popup ? popup->GetEdit() : nullptr;
    if (!edit) return;
    TStrings* items = edit->ActiveProperties()->LookupItems();
    // With ten items the indexes 0 to 9 give a text; -1 and 10 leave it empty.
    if (AIndex >= 0 && AIndex < items->Count()) AText = items->Get(AIndex);
  }
};

// The lookup items in that list fill the popup.
class TDemoListLookupData : public TkxCustomTextEditLookupData {
  KL_CLASS(TDemoListLookupData, TkxCustomTextEditLookupData)
 public:
  using TkxCustomTextEditLookupData::TkxCustomTextEditLookupData;
  TComponentClass GetListClass() override { return &TDemoListBox::StaticClass(); }
};

class TDemoDropDownEdit;

class TDemoDropDownProperties : public TkxCustomDropDownEditProperties {
  KL_CLASS(TDemoDropDownProperties, TkxCustomDropDownEditProperties)
 public:
  using TkxCustomDropDownEditProperties::TkxCustomDropDownEditProperties;
  // Only declared here: the body needs the complete TDemoDropDownEdit, which in turn uses this
  // class, so it follows after both.
  static TkxCustomEditClass ClassGetContainerClass();
  TClass GetLookupDataClass() override { return &TDemoListLookupData::StaticClass(); }
};

// A drop-down editor whose popup lists its lookup items, eight rows high.
class TDemoDropDownEdit : public TkxCustomDropDownEdit {
  KL_CLASS(TDemoDropDownEdit, TkxCustomDropDownEdit)
 public:
  using TkxCustomDropDownEdit::TkxCustomDropDownEdit;
  static TkxCustomEditPropertiesClass ClassGetPropertiesClass() {
    return &TDemoDropDownProperties::StaticClass();
  }
  TDemoDropDownProperties* Props() const {
    // The unchecked downcast relies on ClassGetPropertiesClass naming TDemoDropDownProperties;
    // change the two together.
    return static_cast<TDemoDropDownProperties*>(TkxCustomEdit::Properties());
  }
  // With no lookup items the editor answers that it cannot drop down.
  bool CanDropDown() override { return ActiveProperties()->LookupItems()->Count() > 0; }
  void CalculatePopupSize(TSize& ASize) override {
    auto* list = static_cast<TkxCustomEditListBox*>(ILookupData()->GetList());
    // Ten items give min(8, 10) = 8 rows, three items give 3, so a short list leaves no blank
    // rows.
    const int rows = std::min(8, ActiveProperties()->LookupItems()->Count());
    // The width is the anchor's less 2 pixels. The list supplies the height for the rows; without
    // a list each row counts 16 pixels, so 8 rows make 128.
    ASize =
        TSize(GetPopupAnchorRect().Width() - 2, list ? list->GetHeightForRows(rows) : rows * 16);
  }
};

TkxCustomEditClass TDemoDropDownProperties::ClassGetContainerClass() {
  return &TDemoDropDownEdit::StaticClass();
}

}  // namespace

TDropDownEditForm::TDropDownEditForm(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetName("DropDownEditForm");
  SetBounds(20, 20, 420, 300);
  SetPosition(poDesigned);
  SetColor(clBtnFace);
  Font()->SetName("DejaVu Sans");
  Font()->SetSize(8);
  EndLoading();
  auto* label = Create<TLabel>(this);
  label->SetParent(this);
  label->SetBounds(16, 23, 100, 16);
  label->SetCaption("Folder");
  edit_ = Create<TDemoDropDownEdit>(this);
  edit_->SetParent(this);
  edit_->SetBounds(100, 20, 200, 21);
  TkxCustomDropDownEditProperties* props = static_cast<TDemoDropDownEdit*>(edit_)->Props();
  for (const char* folder : {"Personal", "Finance", "Home", "Work", "Shopping", "Travel", "Games",
                             "Health", "Archive", "Family"})
    props->LookupItems()->Add(folder);
  // A popup the user can size, with the grip and the close button.
  props->SetPopupSizeable(true);
  props->SetPopupSysPanelStyle(true);
  edit_->Style()->SetPopupBorder(true);
  edit_->SetText("Finance");
  // Opened once the form shows.
  opener_ = Create<TTimer>(this);
  opener_->SetInterval(300);
  opener_->OnTimer = TNotifyEvent(this, &TDropDownEditForm::OpenPopup);
}

// The timer is stopped first, because it would otherwise fire again every 300 ms. Focus is taken
// only when the editor can have it, but the popup is requested either way.
void TDropDownEditForm::OpenPopup(TObject*) {
  opener_->SetEnabled(false);
  if (edit_->CanFocus()) edit_->SetFocus();
  edit_->SetDroppedDown(true);
}
