// The built-in column-header menu: a table view with a grid popup menu that
// keeps its built-in menus; once the form shows, a right click on the
// "Account" header opens the header menu and the keyboard opens its
// Alignment sub-menu, so the glyphs, check marks and separators show.
#include <cstdlib>

#include "DemoLauncher.h"
#include "ExtCtrls.h"
#include "kxGrid.h"
#include "kxGridPopupMenu.h"
#include "kxGridStdPopupMenu.h"
#include "kxGridTableHeaderViewInfo.h"
#include "kxGridTableView.h"
#include "kxGridTableViewInfo.h"
#include "kxTextEditProperties.h"
#include "kxValueTypes.h"
#include "kxVariants.h"

namespace {

class TBuiltInMenusForm : public TForm {
  KL_CLASS(TBuiltInMenusForm, TForm)
 public:
  explicit TBuiltInMenusForm(TComponent* AOwner) : TForm(AOwner) {
    SetBounds(40, 40, 640, 420);
    SetColor(clBtnFace);
    auto* grid = Create<TkxGrid>(this);
    grid->SetName("Grid");
    grid->SetParent(this);
    grid->SetBounds(8, 8, 608, 364);
    view_ = static_cast<TkxGridTableView*>(TkxGridTableView::StaticClass().CreateForControl(grid));
    TkxGridLevel* level = grid->RootLevel()->Add(this);
    level->SetGridView(view_);
    view_->GetOptionsView()->SetDataRowHeight(19);
    view_->GetOptionsView()->SetFooter(true);
    const char* captions[] = {"Group", "Account", "Strength", "Expires"};
    for (const char* caption : captions) {
      TkxGridColumn* column = view_->CreateColumn();
      column->SetCaption(caption);
      column->SetPropertiesClass(&TkxTextEditProperties::StaticClass());
      column->DataBinding()->SetValueTypeClass(
          caption == captions[2] ? TkxValueTypeClass(&TkxIntegerValueType::StaticClass())
                                 : TkxValueTypeClass(&TkxStringValueType::StaticClass()));
      column->SetWidth(130);
    }
    const char* rows[][4] = {{"Banking", "Home bank", "80", "2027-03-01"},
                             {"Mail", "Web mail", "45", "2027-01-15"},
                             {"Work", "Bank of Work", "92", "2026-12-31"},
                             {"Shopping", "Book shop", "60", "2027-06-30"}};
    TkxCustomDataController* dc = view_->DataController();
    dc->SetRecordCount(4);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        dc->SetValue(r, c,
                     c == 2 ? Variant(std::atoi(rows[r][c])) : Variant(AnsiString(rows[r][c])));
    view_->GetColumn(1)->SetSortOrder(soAscending);
    popup_ = Create<TkxGridPopupMenu>(this);
    popup_->SetGrid(grid);
    grid->SetFocusedView(view_);
    timer_ = Create<TTimer>(this);
    timer_->SetInterval(900);
    timer_->OnTimer = TNotifyEvent(this, &TBuiltInMenusForm::OpenMenu);
  }

 private:
  // Keys the open menu reads: down to "Alignment" (the tenth item), right
  // into its sub-menu.
  static void CALLBACK OpenSubMenu(HWND AWnd, UINT, UINT_PTR AId, DWORD) {
    KillTimer(AWnd, AId);
    for (int i = 0; i < 10; ++i) PostMessageA(AWnd, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(AWnd, WM_KEYDOWN, VK_RIGHT, 0);
  }
  // First the cursor goes over the header; the click waits a tick, because
  // the window system moves the pointer after the call returns and the menu
  // opens where the pointer is.
  void OpenMenu(TObject*) {
    if (!clickPending_) {
      const TPoint centre = HeaderCentre();
      SetCursorPos(centre.X, centre.Y);
      clickPending_ = true;
      timer_->SetInterval(300);
      return;
    }
    timer_->SetEnabled(false);
    TWinControl* site = view_->GetSite();
    const TPoint P = site->ScreenToClient(HeaderCentre());
    SetTimer(Handle(), 1, 250, OpenSubMenu);
    SendMessageA(site->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(P.X, P.Y));
    SendMessageA(site->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(P.X, P.Y));
  }
  // The "Account" header's centre on the screen.
  TPoint HeaderCentre() {
    auto* info = static_cast<TkxGridTableViewInfo*>(view_->ViewInfo());
    const TRect R = info->Header()->Items(1)->Bounds;
    return view_->GetSite()->ClientToScreen(
        TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2));
  }
  TkxGridTableView* view_ = nullptr;
  TkxGridPopupMenu* popup_ = nullptr;
  TTimer* timer_ = nullptr;
  bool clickPending_ = false;
};

}  // namespace

// Built-in header menu
TCustomForm* CreateBuiltInMenusForm() { return CreateMainForm<TBuiltInMenusForm>(); }
