// The banded table view: three bands, the first fixed at the left edge, band
// headers over the column headers, a column spanning two lines, a band of one
// line beside bands of two, and the view scrolled horizontally so that the
// fixed band stays where it is.
#include "BandedDemoColumns.h"
#include "DemoLauncher.h"
#include "ExtCtrls.h"
#include "kxGrid.h"
#include "kxGridBandedTableView.h"
#include "kxVariants.h"

namespace {

class TBandedViewForm : public TForm {
  KL_CLASS(TBandedViewForm, TForm)
 public:
  explicit TBandedViewForm(TComponent* AOwner) : TForm(AOwner) {
    SetBounds(60, 60, 620, 420);
    SetColor(clBtnFace);
    TkxGrid* grid = Create<TkxGrid>(this);
    grid->SetName("Grid");
    grid->SetParent(this);
    grid->SetBounds(8, 8, 588, 364);
    auto* view = static_cast<TkxGridBandedTableView*>(
        TkxGridBandedTableView::StaticClass().CreateForControl(grid));
    grid->RootLevel()->Add(this)->SetGridView(view);
    view->GetOptionsView()->SetGroupByBox(false);
    view->GetOptionsView()->SetDataRowHeight(19);

    const char* bands[] = {"Account", "Sign-in", "Details"};
    for (const char* caption : bands) view->Bands()->Add()->SetCaption(caption);
    view->Bands()->Items(0)->SetFixedKind(fkLeft);
    AddBandedDemoColumns(view, {
                                   {"Title", 0, 0, 150, 2},
                                   {"Group", 0, 0, 90, 2},
                                   {"User name", 1, 0, 140},
                                   {"Url", 1, 1, 220},
                                   {"Strength", 2, 0, 70},
                                   {"Expires", 2, 0, 100},
                                   {"Notes", 2, 0, 160},
                               });
    const char* groups[] = {"Banking", "Mail", "Shopping", "Work"};
    const char* sites[] = {"bank", "mail", "shop", "office", "forum", "cloud", "news"};
    TkxCustomDataController* dc = view->DataController();
    dc->BeginUpdate();
    dc->SetRecordCount(40);
    for (int r = 0; r < 40; ++r) {
      const std::string site = sites[r % 7];
      const AnsiString values[] = {
          site + " account " + std::to_string(r + 1),
          groups[(r / 3) % 4],
          "user" + std::to_string(r % 23),
          "https://" + site + ".example.org",
          std::to_string(20 + (r * 37) % 80),
          "2027-" + std::to_string(1 + r % 12) + "-" + std::to_string(1 + r % 28),
          "changed every year",
      };
      for (int c = 0; c < 7; ++c) dc->SetValue(r, c, Variant(values[c]));
    }
    dc->EndUpdate();
    view_ = view;
    // Scrolled once the view is shown and laid out: the fixed band stays,
    // the others move under it.
    TTimer* timer = Create<TTimer>(this);
    timer->SetInterval(300);
    timer->SetOnTimer(TNotifyEvent(this, &TBandedViewForm::Scroll));
  }

 private:
  void Scroll(TObject* Sender) {
    static_cast<TTimer*>(Sender)->SetEnabled(false);
    view_->GetController()->SetLeftPos(120);
  }
  TkxGridBandedTableView* view_ = nullptr;
};

}  // namespace

TCustomForm* CreateBandedViewForm() { return CreateMainForm<TBandedViewForm>(); }
