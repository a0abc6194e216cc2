// A banded view of four bands, the first fixed at the left edge, with its
// customization form open on the "Bands" page. Once both show, the "Web"
// band's header is dragged onto the form with mouse messages sent to the
// grid, as a user hides it, so that the form lists it.
#include "BandedDemoColumns.h"
#include "DemoLauncher.h"
#include "ExtCtrls.h"
#include "kxGrid.h"
#include "kxGridBandedTableController.h"
#include "kxGridBandedTableView.h"
#include "kxGridBandedTableViewInfo.h"
#include "kxVariants.h"

namespace {

// The constructor builds and fills the grid, and a timer then drives the demonstration in two
// ticks through Step: one opens the customization form, the next performs the drag.
class TBandMovingForm : public TForm {
  KL_CLASS(TBandMovingForm, TForm)
 public:
  explicit TBandMovingForm(TComponent* AOwner) : TForm(AOwner) {
    SetBounds(16, 40, 640, 420);
    SetColor(clBtnFace);
    TkxGrid* grid = Create<TkxGrid>(this);
    grid->SetName("Grid");
    grid->SetParent(this);
    grid->SetBounds(8, 8, 608, 364);
    view_ = static_cast<TkxGridBandedTableView*>(
        TkxGridBandedTableView::StaticClass().CreateForControl(grid));
    grid->RootLevel()->Add(this)->SetGridView(view_);
    view_->GetOptionsView()->SetGroupByBox(false);
    view_->GetOptionsView()->SetDataRowHeight(19);

    for (const char* caption : {"Account", "Sign-in", "Web", "Details"})
      view_->Bands()->Add()->SetCaption(caption);
    // The bands have to exist before the columns, which name their band by index. An entry reads
    // caption, band, row and width; "Strength" and "Expires" share band 3 and row 0, so they stand
    // side by side.
    view_->Bands()->Items(0)->SetFixedKind(fkLeft);
    AddBandedDemoColumns(view_, {
                                    {"Title", 0, 0, 130},
                                    {"Group", 0, 1, 130},
                                    {"User name", 1, 0, 110},
                                    {"E-mail", 1, 1, 150},
                                    {"Url", 2, 0, 170},
                                    {"Last visit", 2, 1, 100},
                                    {"Strength", 3, 0, 70},
                                    {"Expires", 3, 0, 90},
                                    {"Notes", 3, 1, 160},
                                });
    const char* groups[] = {"Banking", "Mail", "Shopping", "Work"};
    const char* sites[] = {"bank", "mail", "shop", "office", "forum", "cloud", "news"};
    TkxCustomDataController* dc = view_->DataController();
    dc->BeginUpdate();
    dc->SetRecordCount(24);
    for (int r = 0; r < 24; ++r) {
      const std::string site = sites[r % 7];
      const AnsiString values[] = {
          site + " account " + std::to_string(r + 1),
          groups[(r / 3) % 4],
          "user" + std::to_string(r % 11),
          "user" + std::to_string(r % 11) + "@example.org",
          "https://" + site + ".example.org",
          "2026-" + std::to_string(1 + r % 12) + "-" + std::to_string(1 + r % 28),
          std::to_string(20 + (r * 37) % 80),
          "2027-" + std::to_string(1 + (r + 5) % 12) + "-" + std::to_string(1 + r % 28),
          "changed every year",
      };
      // Values go in by position, so their order must match the nine columns above. Record 3, for
      // example, belongs to "office", falls in the group "Mail" and has a strength of 20 + 111 %
      // 80 = 51.
      for (int c = 0; c < 9; ++c) dc->SetValue(r, c, Variant(values[c]));
    }
    dc->EndUpdate();
    timer_ = Create<TTimer>(this);
    timer_->SetInterval(300);
    timer_->OnTimer = TNotifyEvent(this, &TBandMovingForm::Step);
  }

 private:
  // First the form opens beside the grid, then the band is dragged onto it.
  void Step(TObject*) {
    auto* controller = static_cast<TkxGridBandedTableController*>(view_->GetController());
    // No customization form yet means this is the first tick. The timer keeps running, so the drag
    // starts one interval later, when the new form has had time to appear.
    if (!controller->Customization()) {
      const TRect r = BoundsRect();
      controller->SetCustomizationFormBounds(
          TRect(r.Right + 12, r.Top, r.Right + 212, r.Top + 320));
      controller->SetCustomization(true);
      return;
    }
    // Stopped before anything else, so the drag is tried once only, even when the check below
    // gives up.
    timer_->SetEnabled(false);
    auto* info = dynamic_cast<TkxGridBandedTableViewInfo*>(view_->ViewInfo());
    TForm* form = controller->CustomizationForm();
    TkxGridBandViewInfo* band =
        info ? info->BandedHeader()->BandsViewInfo()->FindItem(view_->Bands()->Items(2)) : nullptr;
    TkxControl* site = controller->Site();
    // The drag needs the header's view info, the open form and a grid window that can receive
    // messages; if one is absent the step ends quietly.
    if (!band || !form || !site || !site->HandleAllocated()) return;
    const TRect header = band->HeaderViewInfo()->Bounds;
    const TPoint from((header.Left + header.Right) / 2, (header.Top + header.Bottom) / 2);
    const TRect onScreen = form->BoundsRect();
    // Mouse messages carry client coordinates, so the middle of the customization form is
    // converted from the screen to the grid's site. The point lies outside the site, and the casts
    // to short in the lambda keep the sign of a coordinate that comes out negative.
    const TPoint to = site->ScreenToClient(
        TPoint((onScreen.Left + onScreen.Right) / 2, (onScreen.Top + onScreen.Bottom) / 2));
    auto mouse = [site](UINT AMessage, const TPoint& P, WPARAM AKeys) {
      SendMessageA(site->WindowHandle(), AMessage, AKeys,
                   MAKELPARAM(static_cast<short>(P.X), static_cast<short>(P.Y)));
    };
    mouse(WM_LBUTTONDOWN, from, MK_LBUTTON);
    // A short move of 12 across and 4 down comes first, so that the press can turn into a drag
    // before the pointer jumps to the form. SendMessageA returns only when a message has been
    // handled, which keeps the four steps in order.
    mouse(WM_MOUSEMOVE, TPoint(from.X + 12, from.Y + 4), MK_LBUTTON);
    mouse(WM_MOUSEMOVE, to, MK_LBUTTON);
    // No button flag here, since the left button is already up when this message is sent.
    mouse(WM_LBUTTONUP, to, 0);
  }

  TkxGridBandedTableView* view_ = nullptr;
  TTimer* timer_ = nullptr;
};

}  // namespace

TCustomForm* CreateBandMovingForm() { return CreateMainForm<TBandMovingForm>(); }
