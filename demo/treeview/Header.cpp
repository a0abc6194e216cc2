/*
 * Builds one header control whose eight sections each show a different feature, with a single
 * image drawn in code for the image section. The constructor does all the work: it fills the image
 * list, adds the sections from left to right, then locks the first one and scrolls the rest. The
 * form owns the list and the header, so no members are kept for them.
 */
#include "Bitmaps.h"
#include "DemoForms.h"
#include "ImgList.h"
#include "KlHeader.h"

using namespace kl;

THeaderForm::THeaderForm(TComponent* AOwner) : TForm(AOwner) {
  SetBounds(60, 100, 860, 140);
  SetColor(clWindow);
  // One 16 x 16 image: a green square with a dark frame.
  TImageList* images = Create<TImageList>(this);
  TBitmap* picture = Create<TBitmap>();
  picture->SetSize(16, 16);
  TCanvas* c = picture->Canvas();
  // Fuchsia is the mask color given to AddMasked below, so the 2 pixel border left around the
  // square becomes transparent.
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(TRect(0, 0, 16, 16));
  c->Brush()->SetColor(static_cast<TColor>(RGB(40, 160, 60)));
  c->Pen()->SetColor(static_cast<TColor>(RGB(0, 70, 20)));
  c->Rectangle(2, 2, 14, 14);
  images->AddMasked(picture, clFuchsia);
  // The bitmap has no owner and is freed here, after the list has taken in its picture.
  picture->Free();

  TKlHeader* header = Create<TKlHeader>(this);
  header->SetParent(this);
  header->SetUseXPThemes(false);
  header->SetImages(images);
  header->SetMultiSort(true);
  header->SetHeight(24);
  TKlHeaderSections* s = header->Sections();
  TKlHeaderSection* locked = s->AddSection();
  locked->SetText(L"Locked");
  locked->SetWidth(80);
  TKlHeaderSection* hidden = s->AddSection();
  hidden->SetText(L"Scrolled under");
  hidden->SetWidth(110);
  TKlHeaderSection* up = s->AddSection();
  up->SetText(L"Ascending");
  up->SetWidth(100);
  up->SetSortMode(hsmAscend);
  TKlHeaderSection* down = s->AddSection();
  down->SetText(L"Descending");
  down->SetWidth(100);
  down->SetSortMode(hsmDescend);
  TKlHeaderSection* expand = s->AddSection();
  expand->SetText(L"Lookup");
  expand->SetWidth(90);
  expand->SetExpandable(true);
  expand->SetLookupEnabled(true);
  TKlHeaderSection* filter = s->AddSection();
  filter->SetText(L"Filter");
  filter->SetWidth(80);
  filter->SetFilterEnabled(true);
  TKlHeaderSection* image = s->AddSection();
  image->SetText(L"Image");
  image->SetImageIndex(0);
  image->SetWidth(90);
  TKlHeaderSection* html = s->AddSection();
  html->SetText(L"<html><b>Bold</b> and <font color=red>red</font>");
  html->SetWidth(130);
  header->SetLockedSection(locked);
  // Scrolls by 60 pixels: the second section, which starts at 80 behind the locked one, moves to
  // 20, so its first 60 pixels lie under the locked section.
  header->SetLeftPos(60);
}
