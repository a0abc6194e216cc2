// The list box that takes whole rows survives a resize handler that frees it
// or its form (see MoveTable.h). The tab control and the page control lay
// their pages out anew as a layout property, a tab, the images or the look
// and feel changes: a page's resize handler that frees the control or its
// form ends the control's code there, and the code that made the change goes
// on.
#include "../common/MoveTable.h"
#include "../framework/FormsFixture.h"
#include "ClassRegistry.h"
#include "ExtCtrls.h"
#include "ImgList.h"
#include "Pictures.h"
#include "kxContainer.h"
#include "kxListBox.h"
#include "kxLookAndFeelPainters.h"
#include "kxPC.h"
#include "kxPCPainters.h"
#include "kxPCStylePainters.h"
#include "kxPageControl.h"
#include "kxPopupWindow.h"

namespace {

// The controls' units run for each case, as the program's start-up runs them.
class ControlsUnitsTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    units_.Initialize();
  }
  void TearDown() override {
    units_.Finalize();
    FormsTest::TearDown();
  }

 private:
  TStartupTable units_{{ClassRegistryUnit, GraphicsUnit, kxUxThemeUnit, kxThemeManagerUnit,
                        kxLookAndFeelPaintersUnit, kxLookAndFeelUnit, kxControlsUnit,
                        kxContainerUnit, kxPopupWindowUnit, kxPCPaintersUnit, kxPCStylePaintersUnit,
                        kxPageControlUnit}};
};

const std::vector<move_table::TKind>& MoveKinds() {
  static const std::vector<move_table::TKind> kinds = {
      {"ListBox",
       [](TForm* AForm) -> TControl* {
         auto* l = Create<TkxListBox>(AForm);
         for (const char* item : {"Alpha", "Beta", "Gamma", "Delta"}) l->Items()->Add(item);
         return l;
       },
       {{"IntegralHeight",
         [](TControl* C) { static_cast<TkxListBox*>(C)->SetIntegralHeight(true); }},
        {"StyleFontSize",
         [](TControl* C) { static_cast<TkxListBox*>(C)->Style()->Font()->SetSize(20); },
         [](TControl* C) { static_cast<TkxListBox*>(C)->SetIntegralHeight(true); }}},
       180,
       101},
  };
  return kinds;
}

KL_MOVE_TABLE_SUITE(ControlsUnitsTest, ControlsMoveTable,
                    EndsTheControlsOwnCodeOnceAResizeHandlerFreedIt, "the controls", MoveKinds);

TkxPageControl* PC(TControl* C) { return static_cast<TkxPageControl*>(C); }

// Images taller than a caption, so that a tab showing one is taller.
TImageList* TallImages(TComponent* AOwner) {
  TImageList* images = Create<TImageList>(AOwner);
  images->SetSize(16, 40);
  for (int i = 0; i < 4; ++i) {
    TBitmap* b = Create<TBitmap>();
    b->SetSize(16, 40);
    b->Canvas()->Brush()->SetColor(clRed);
    b->Canvas()->FillRect(TRect(0, 0, 16, 40));
    images->Add(b, nullptr);
    b->Free();
  }
  return images;
}

// Six pages whose tabs take two rows or more when MultiLine is on.
TControl* MakePageControl(TForm* AForm) {
  auto* pc = Create<TkxPageControl>(AForm);
  pc->SetStyle(1);
  for (int i = 0; i < 6; ++i) {
    auto* page = Create<TkxTabSheet>(AForm);
    page->SetCaption(AnsiString("Page number ") + std::to_string(i));
    page->SetPageControl(pc);
  }
  return pc;
}

using Apply = std::function<void(TControl*)>;

// A change with what it needs set first.
move_table::TChange Change(const char* AName, Apply AApply, Apply APrepare = {}) {
  return {AName, std::move(AApply), std::move(APrepare)};
}

// A change that moves the page without sizing it.
move_table::TChange Move(const char* AName, Apply AApply, Apply APrepare = {}) {
  move_table::TChange change = Change(AName, std::move(AApply), std::move(APrepare));
  change.movesOnly = true;
  return change;
}

void MultiLine(TControl* C) { PC(C)->SetMultiLine(true); }

// Every change lays the active page out anew at another size.
std::vector<move_table::TChange> PageControlChanges() {
  return {
      Change("HideTabs", [](TControl* C) { PC(C)->SetHideTabs(true); }),
      Change(
          "ImageBorder", [](TControl* C) { PC(C)->SetImageBorder(12); },
          [](TControl* C) { PC(C)->SetImages(TallImages(C->Owner())); }),
      Change("Images", [](TControl* C) { PC(C)->SetImages(TallImages(C->Owner())); }),
      Change(
          "ImagesChanged",
          [](TControl* C) {
            // The list's own change reaches the control through its link.
            TCustomImageList* images = PC(C)->Images();
            images->SetSize(16, 60);
          },
          [](TControl* C) { PC(C)->SetImages(TallImages(C->Owner())); }),
      Change(
          "LookAndFeelKind", [](TControl* C) { PC(C)->LookAndFeel()->SetKind(lfUltraFlat); },
          [](TControl* C) {
            PC(C)->SetStyle(0);
            PC(C)->LookAndFeel()->SetKind(lfStandard);
          }),
      Change(
          "MaxRotatedTabWidth", [](TControl* C) { PC(C)->SetMaxRotatedTabWidth(30); },
          [](TControl* C) { PC(C)->SetRotate(true); }),
      Change("MultiLine", MultiLine),
      Change("Rotate", [](TControl* C) { PC(C)->SetRotate(true); }),
      Move(
          "ScrollOpposite", [](TControl* C) { PC(C)->SetScrollOpposite(true); },
          [](TControl* C) {
            MultiLine(C);
            PC(C)->SetActivePage(PC(C)->Pages(0));
          }),
      Move("ShowFrame", [](TControl* C) { PC(C)->SetShowFrame(true); }),
      Change("Style", [](TControl* C) { PC(C)->SetStyle(5); }),
      Change("TabHeight", [](TControl* C) { PC(C)->SetTabHeight(44); }),
      Change("TabPosition", [](TControl* C) { PC(C)->SetTabPosition(tpLeft); }),
      Change(
          "TabWidth", [](TControl* C) { PC(C)->SetTabWidth(150); }, MultiLine),
      Change(
          "PageAdded",
          [](TControl* C) {
            auto* page = Create<TkxTabSheet>(C->Owner());
            page->SetCaption("One more page with a long caption");
            page->SetPageControl(PC(C));
          },
          MultiLine),
      // The caption reaches the page as a message of it, and the page goes
      // with the control: a click's handler that set it ends there.
      {"PageCaption",
       [](TControl* C) { PC(C)->Pages(5)->SetCaption("A caption long enough for a row"); },
       MultiLine,
       {},
       true},
      // The font reaches the control as a message of it.
      {"FontSize", [](TControl* C) { C->Font()->SetSize(20); }, {}, {}, true},
      Move(
          "PageTabHidden", [](TControl* C) { PC(C)->Pages(5)->SetTabVisible(false); }, MultiLine),
      Move(
          "PageIndex", [](TControl* C) { PC(C)->Pages(5)->SetPageIndex(1); },
          [](TControl* C) {
            MultiLine(C);
            PC(C)->Pages(5)->SetCaption("A caption long enough for a row");
          }),
  };
}

// The plain tab control's own tab list, with a panel aligned to its page.
TControl* MakeTabControl(TForm* AForm) {
  auto* tc = Create<TkxCustomTabControl>(AForm);
  tc->SetStyle(1);
  for (int i = 0; i < 6; ++i) tc->Tabs()->Add(AnsiString("Tab number ") + std::to_string(i));
  auto* panel = Create<TPanel>(AForm);
  panel->SetParent(tc);
  panel->SetAlign(alClient);
  return tc;
}

TkxCustomTabControl* TC(TControl* C) { return static_cast<TkxCustomTabControl*>(C); }
void TabsMultiLine(TControl* C) { TC(C)->SetMultiLine(true); }

// Another row's tab made active moves the rows: by code, or by a click on it.
move_table::TChange ActiveTabByAClick() {
  move_table::TChange change = Move(
      "TabIndex", [](TControl* C) { TC(C)->SetTabIndex(5); },
      [](TControl* C) {
        TabsMultiLine(C);
        TC(C)->SetScrollOpposite(true);
      });
  change.byUser = [](TControl* C) {
    const TLiveToken alive(C);
    const TRect r = TC(C)->GetTabVisibleRect(5);
    real_mouse::TRealMouse mouse;
    mouse.Click(C, TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2),
                [&] { return alive.Alive(); });
  };
  return change;
}

std::vector<move_table::TChange> TabControlChanges() {
  return {
      Change(
          "TabAdded", [](TControl* C) { TC(C)->Tabs()->Add("One more tab with a long caption"); },
          TabsMultiLine),
      Change(
          "TabAddedWithData",
          [](TControl* C) { TC(C)->Tabs()->AddObject("One more tab with a long caption", C); },
          TabsMultiLine),
      Change(
          "TabsAssigned",
          [](TControl* C) {
            TStringList* list = Create<TStringList>();
            for (const char* t : {"First", "Second", "Third"}) list->Add(t);
            TC(C)->Tabs()->Assign(list);
            list->Free();
          },
          TabsMultiLine),
      Move(
          "TabDeleted", [](TControl* C) { TC(C)->Tabs()->Delete(5); }, TabsMultiLine),
      Change(
          "TabsCleared", [](TControl* C) { TC(C)->Tabs()->Clear(); }, TabsMultiLine),
      Move(
          "TabCaption",
          [](TControl* C) { TC(C)->Tabs()->Tabs(5)->SetCaption("A caption long enough"); },
          TabsMultiLine),
      Move(
          "TabHidden", [](TControl* C) { TC(C)->Tabs()->Tabs(5)->SetVisible(false); },
          TabsMultiLine),
      ActiveTabByAClick(),
      Move(
          "TabPosition", [](TControl* C) { TC(C)->SetTabPosition(tpBottom); },
          [](TControl* C) { TC(C)->SetTabHeight(40); }),
  };
}

const std::vector<move_table::TKind>& TabMoveKinds() {
  static const std::vector<move_table::TKind> kinds = [] {
    move_table::TKind page{"PageControl", MakePageControl, PageControlChanges(), 300, 200};
    page.sized = [](TControl* C) -> TControl* { return PC(C)->Pages(0); };
    page.clickHandlerGoesOn = true;
    move_table::TKind tabs{"TabControl", MakeTabControl, TabControlChanges(), 300, 200};
    tabs.sized = [](TControl* C) -> TControl* { return static_cast<TWinControl*>(C)->Controls(0); };
    tabs.clickHandlerGoesOn = true;
    return std::vector<move_table::TKind>{page, tabs};
  }();
  return kinds;
}

KL_MOVE_TABLE_SUITE(ControlsUnitsTest, TabControlMoveTable,
                    EndsTheControlsOwnCodeOnceAPagesResizeHandlerFreedIt, "the tab controls",
                    TabMoveKinds);

}  // namespace
