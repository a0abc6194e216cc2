// A table view of six columns, two of them hidden by the user, with its
// customization form open on the "Columns" page listing them; the form opens
// once the grid shows, as it does when the user asks for it.
#include "DemoLauncher.h"
#include "ExtCtrls.h"
#include "kxGrid.h"
#include "kxGridTableView.h"
#include "kxTextEditProperties.h"
#include "kxValueTypes.h"
#include "kxVariants.h"

namespace {

class TCustomizationDemoForm : public TForm {
  KL_CLASS(TCustomizationDemoForm, TForm)
 public:
  // The order of creation fixes the column numbers used below: the captions, the widths and each
  // row of cells share one index, so column 2 is "Password" and column 5 is "Expires". A new
  // column has to be added to all three arrays, and the two loop bounds of 6 raised with it.
  explicit TCustomizationDemoForm(TComponent* AOwner) : TForm(AOwner) {
    SetBounds(40, 40, 700, 460);
    SetColor(clBtnFace);
    TkxGrid* grid = Create<TkxGrid>(this);
    grid->SetName("Grid");
    grid->SetParent(this);
    grid->SetBounds(8, 8, 668, 404);
    view_ = static_cast<TkxGridTableView*>(TkxGridTableView::StaticClass().CreateForControl(grid));
    grid->RootLevel()->Add(this)->SetGridView(view_);
    view_->GetOptionsView()->SetDataRowHeight(19);
    view_->GetOptionsView()->SetIndicator(true);
    view_->GetOptionsCustomize()->SetColumnHiding(true);
    const char* captions[] = {"Account", "User name",   "Password",
                              "E-mail",  "Web address", "Expires"};
    const int widths[] = {130, 100, 90, 150, 150, 90};
    for (int c = 0; c < 6; ++c) {
      TkxGridColumn* column = view_->CreateColumn();
      column->SetCaption(captions[c]);
      column->SetWidth(widths[c]);
      column->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
      column->DataBinding()->SetValueTypeClass(&TkxStringValueType::StaticClass());
    }
    const char* rows[][6] = {
        {"Home bank", "jsmith", "********", "j@example.com", "https://bank.example.org",
         "2027-03-01"},
        {"Web mail", "john", "********", "john@example.com", "https://mail.example.org",
         "2027-05-12"},
        {"Bank of Work", "smithj", "********", "js@work.example", "https://work.example.org",
         "2026-12-31"},
        {"Forum", "jsm", "********", "j@example.com", "https://forum.example.org", "2027-08-20"},
        {"Cloud drive", "john.smith", "********", "john@example.com", "https://cloud.example.org",
         "2027-01-15"}};
    TkxCustomDataController* dc = view_->DataController();
    dc->SetRecordCount(5);
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 6; ++c) dc->SetValue(r, c, Variant(AnsiString(rows[r][c])));
    // Hidden by the user: they wait in the customization form.
    view_->GetColumn(2)->SetVisible(false);
    // Both calls take the creation index, not a caption, so reordering the captions would hide
    // other columns.
    view_->GetColumn(5)->SetVisible(false);
    // The tick arrives through the message loop, so OpenCustomization runs after this constructor
    // has returned and view_ is set. The form owns the timer and frees it.
    TTimer* timer = Create<TTimer>(this);
    timer->SetInterval(300);
    timer->OnTimer = TNotifyEvent(this, &TCustomizationDemoForm::OpenCustomization);
  }

 private:
  // Turning the timer off first makes this a one-shot; otherwise it would run again every 300 ms
  // and reopen a form the user had closed. The cast holds because the timer's OnTimer is the one
  // event bound to this method.
  void OpenCustomization(TObject* Sender) {
    static_cast<TTimer*>(Sender)->SetEnabled(false);
    view_->GetController()->SetCustomization(true);
  }
  // Set in the constructor and kept for the later timer tick; the form doesn't delete it itself.
  TkxGridTableView* view_ = nullptr;
};

}  // namespace

TCustomForm* CreateCustomizationDemoForm() { return CreateMainForm<TCustomizationDemoForm>(); }
