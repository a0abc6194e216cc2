/*
 * Shows four page controls in a two by two grid, one for each tab style, with tabs at the top,
 * bottom and left. MakePageControl fills each control with the same four captioned sheets, and the
 * constructor then adds hot tracking, a highlighted tab and a small form docked into the first
 * control. The docking comes after EndLoading, once the sheets exist.
 */
#include "DemoForms.h"
#include "StdCtrls.h"
#include "ktPageControl.h"

namespace {

const char* const kPageCaptions[] = {"&General", "&Security", "&Notes", "&History"};
const char* const kStyleNames[] = {"Standard tabs", "Buttons", "Flat buttons", "Flat tabs"};

}  // namespace

TPageControlGalleryForm::TPageControlGalleryForm(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetName("PageControlGalleryForm");
  SetBounds(20, 20, 720, 520);
  SetPosition(poDesigned);
  SetColor(clBtnFace);
  TktCustomPageControl* standard = MakePageControl(0, ktTabTop, TRect(12, 12, 352, 248));
  MakePageControl(1, ktTabBottom, TRect(364, 12, 704, 248));
  MakePageControl(2, ktTabLeft, TRect(12, 260, 352, 496));
  TktCustomPageControl* flat = MakePageControl(3, ktTabTop, TRect(364, 260, 704, 496));
  flat->SetHotTrack(true);
  standard->Pages(2)->SetHighlighted(true);
  EndLoading();

  // A small form docked into the standard tabs: it gets a sheet of its own.
  standard->SetDockSite(true);
  TForm* palette = Create<TForm>(this);
  palette->SetCaption("Palette");
  palette->SetBounds(0, 0, 200, 120);
  TCheckBox* check = Create<TCheckBox>(palette);
  check->SetParent(palette);
  check->SetBounds(10, 10, 160, 20);
  check->SetCaption("Docked form");
  check->SetChecked(true);
  palette->ManualDock(standard);
  palette->Show();
  // Set after the docking, so the first sheet is the active one whatever sheet the docking
  // selected.
  standard->SetActivePageIndex(0);
}

TktCustomPageControl* TPageControlGalleryForm::MakePageControl(int Style, int Position,
                                                               const TRect& Bounds) {
  TktCustomPageControl* pc = Create<TktCustomPageControl>(this);
  pc->SetParent(this);
  pc->SetBoundsRect(Bounds);
  pc->SetStyle(Style);
  pc->SetTabPosition(Position);
  for (const char* caption : kPageCaptions) {
    TktTabSheet* sheet = Create<TktTabSheet>(this);
    sheet->SetCaption(caption);
    sheet->SetPageControl(pc);
    TLabel* label = Create<TLabel>(this);
    label->SetParent(sheet);
    label->SetBounds(12, 12, 260, 16);
    // Style also indexes kStyleNames, so it must stay within 0 to 3. The first control's first
    // label reads "Standard tabs: page &General".
    label->SetCaption(AnsiString(kStyleNames[Style]) + ": page " + caption);
    TEdit* edit = Create<TEdit>(this);
    edit->SetParent(sheet);
    edit->SetBounds(12, 36, 180, 21);
    edit->SetText(kStyleNames[Style]);
  }
  // The button style starts on its second page, the other styles on their first.
  pc->SetActivePageIndex(Style == 1 ? 1 : 0);
  return pc;
}
