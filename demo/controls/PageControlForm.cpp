/*
 * Builds a form with three page controls: one with an image on each tab, one with rotated tabs
 * along its left side, and one with twelve month tabs and a go button. MakePageControl creates
 * each control with its pages, and the constructor then sets its images, options and active page.
 * The third control is kept in many_, because DoShow needs it later to post a mouse click on its
 * go button.
 */
#include "Bitmaps.h"
#include "DemoForms.h"
#include "ImgList.h"
#include "StdCtrls.h"
#include "kxPCPainters.h"
#include "kxPageControl.h"

namespace {

// A 16 x 16 picture: a coloured square with a dark frame.
void AddSquare(TImageList* AImages, TColor AFill) {
  TBitmap* picture = Create<TBitmap>();
  picture->SetSize(16, 16);
  TCanvas* c = picture->Canvas();
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(TRect(0, 0, 16, 16));
  c->Brush()->SetColor(AFill);
  c->Pen()->SetColor(clBlack);
  // GDI leaves out the right and bottom edges, so the square covers pixels 2 to 13. The two-pixel
  // margin around it stays fuchsia, the colour AddMasked treats as transparent.
  c->Rectangle(2, 2, 14, 14);
  AImages->AddMasked(picture, clFuchsia);
  // The bitmap was created without an owner, so it has to be freed here.
  picture->Free();
}

}  // namespace

TPageControlForm::TPageControlForm(TComponent* AOwner) : TForm(AOwner) {
  SetName("PageControlForm");
  SetBounds(20, 20, 780, 520);
  SetPosition(poDesigned);
  SetColor(clBtnFace);
  TImageList* images = Create<TImageList>(this);
  AddSquare(images, static_cast<TColor>(RGB(40, 160, 60)));
  AddSquare(images, static_cast<TColor>(RGB(200, 160, 40)));
  AddSquare(images, static_cast<TColor>(RGB(60, 90, 200)));

  TkxPageControl* main = MakePageControl(TRect(12, 12, 372, 232), {"Info", "Notes", "History"});
  main->SetImages(images);
  main->SetTabWidth(70);
  // Page and image share an index, so the images must be added in page order.
  for (int i = 0; i < 3; ++i) main->Pages(i)->SetImageIndex(i);
  TLabel* label = Create<TLabel>(this);
  label->SetParent(main->Pages(0));
  label->SetBounds(12, 12, 200, 16);
  label->SetCaption("The entry's details");

  TkxPageControl* options =
      MakePageControl(TRect(384, 12, 764, 232), {"General", "Security", "Appearance", "Network"});
  options->SetTabPosition(tpLeft);
  options->SetRotate(true);
  options->SetHotTrack(true);
  options->SetTabHeight(35);
  options->SetOptions(TkxPCOptions({pcoTopToBottomText}));
  options->SetActivePage(options->Pages(1));

  many_ = MakePageControl(TRect(12, 244, 372, 484),
                          {"January", "February", "March", "April", "May", "June", "July", "August",
                           "September", "October", "November", "December"});
  many_->SetOptions(TkxPCOptions({pcoGoDialog}));
  many_->SetActivePage(many_->Pages(2));
}

TkxPageControl* TPageControlForm::MakePageControl(const TRect& Bounds,
                                                  std::initializer_list<const char*> Captions) {
  TkxPageControl* pc = Create<TkxPageControl>(this);
  pc->SetParent(this);
  pc->SetBoundsRect(Bounds);
  pc->SetStyle(1);
  for (const char* caption : Captions) {
    TkxTabSheet* page = Create<TkxTabSheet>(this);
    page->SetCaption(caption);
    page->SetPageControl(pc);
  }
  return pc;
}

void TPageControlForm::DoShow() {
  TForm::DoShow();
  // A click on the go button, handled once the form is on screen.
  TRect go;
  many_->Painter()->GetGoButtonBounds(go);
  // The messages go to the control's own window, so the point is in its client coordinates, not
  // the form's.
  const LPARAM at = MAKELPARAM((go.Left + go.Right) / 2, (go.Top + go.Bottom) / 2);
  PostMessageA(many_->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(many_->Handle(), WM_LBUTTONUP, 0, at);
}
