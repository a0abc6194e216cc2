// Paging through a large tree: a tree on a hidden form with a 400 x 600
// view, filled inside one update bracket with about 100,000 check-box items
// (under known parents, depth first) in two shapes, three levels and flat;
// the three-level shape shows three columns (two column texts per item) with
// stripes and horizontal and vertical divider lines; every row has lines,
// an expand button or none, a check box and an image;
// then expanded inside one bracket and paged from the top to the bottom with
// WM_VSCROLL SB_PAGEDOWN to the tree window, the view painted after each
// page into a 32-bit memory bitmap. Each shape runs a second time on a shown
// form, where the page step's own update paints the view through the
// window's paint cycle (update region, paint DC), as a user sees it. Prints
// the build, expand-all and paging times of each run, a page's time split
// into scrolling and painting (on a shown form the painting is inside the
// step); then the paint of a view of one markup caption showing a small
// picture, in its own size and in room of 65535 x 65535; the last line is
// the largest of the four paging averages, in milliseconds per page.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Forms.h"
#include "ImgList.h"
#include "KlTreeControl.h"
#include "StartupTable.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point From) {
  return std::chrono::duration<double, std::milli>(Clock::now() - From).count();
}

void* Id(int Value) { return reinterpret_cast<void*>(static_cast<intptr_t>(Value)); }

TKlTreeItem* AddItem(TKlTree* Tree, TKlTreeItem* Parent, int Id_) {
  TKlTreeItem* item = Tree->Items()->AddItem(Parent);
  item->SetText(StringToWideString("Item " + std::to_string(Id_)));
  if (Tree->ShowColumns()) {
    item->ColumnText()->Add(StringToWideString("Column " + std::to_string(Id_)));
    item->ColumnText()->Add(StringToWideString(std::to_string(Id_ * 7)));
  }
  item->SetData(Id(Id_));
  item->SetShowCheckBox(true);
  item->SetCheckBoxType(cbtCheckBox);
  item->SetImageIndex(Parent ? 1 : 0);
  return item;
}

void FillThreeLevels(TKlTree* Tree) {
  for (int w : {200, 100, 100}) Tree->HeaderSections()->AddSection()->SetWidth(w);
  Tree->SetShowColumns(true);
  Tree->SetStripedItems(true);
  Tree->SetHorizontalLines(true);
  Tree->SetVerticalLines(true);
  int id = 1;
  for (int a = 0; a < 100; ++a) {
    TKlTreeItem* top = AddItem(Tree, nullptr, id++);
    for (int b = 0; b < 10; ++b) {
      TKlTreeItem* middle = AddItem(Tree, top, id++);
      for (int c = 0; c < 99; ++c) AddItem(Tree, middle, id++);
    }
  }
}

void FillFlat(TKlTree* Tree) {
  for (int i = 1; i <= 100000; ++i) AddItem(Tree, nullptr, i);
}

// Returns the average milliseconds per page.
double Run(const char* Shape, void (*Fill)(TKlTree*), bool Shown) {
  TForm* form = Create<TForm>(nullptr);
  form->SetBounds(0, 0, 500, 700);
  TKlTree* tree = Create<TKlTree>(form);
  tree->SetParent(form);
  form->HandleNeeded();
  tree->HandleNeeded();
  if (Shown) form->Show();
  // A 400 x 600 view.
  tree->SetBounds(0, 0, 400, 600);
  tree->SetBounds(0, 0, 400 + (400 - tree->View()->ClientWidth()),
                  600 + (600 - tree->View()->ClientHeight()));

  // Two 16 x 16 images: groups and accounts.
  TCustomImageList* images = Create<TCustomImageList>(form);
  for (TColor c : {clNavy, clTeal}) {
    TBitmap picture;
    picture.SetSize(16, 16);
    picture.Canvas()->Brush()->SetColor(c);
    picture.Canvas()->FillRect(TRect(2, 2, 14, 14));
    images->AddMasked(&picture, clDefault);
  }
  tree->SetImages(images);
  tree->SetShowRoot(true);
  tree->SetShowCheckboxes(true);

  auto start = Clock::now();
  tree->SetUpdating(true);
  Fill(tree);
  tree->SetUpdating(false);
  double build = Ms(start);

  start = Clock::now();
  tree->SetUpdating(true);
  for (TKlTreeItem* t = tree->Items()->Root()->GetFirstChild(); t; t = t->GetNextSibling())
    t->Expand(true);
  tree->SetUpdating(false);
  double expand = Ms(start);

  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = 400;
  bi.bmiHeader.biHeight = -600;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);

  int pages = 0;
  double scrollMs = 0, paintMs = 0;
  start = Clock::now();
  HWND view = tree->View()->Handle();
  for (;;) {
    int top = tree->TopIndex();
    auto t0 = Clock::now();
    SendMessageA(tree->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
    scrollMs += Ms(t0);
    if (!Shown) {
      t0 = Clock::now();
      SendMessageA(view, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
      paintMs += Ms(t0);
    } else if (GetUpdateRect(view, nullptr, FALSE)) {
      std::printf("%s: the page step left the view unpainted\n", Shape);
      form->Free();
      return 1e9;
    }
    ++pages;
    if (tree->TopIndex() == top) break;
  }
  double paging = Ms(start);
  double perPage = paging / pages;

  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  std::printf(
      "%s%s: %d items, build %.1f ms, expand all %.1f ms, %d pages in %.1f ms (%.3f ms per page: "
      "scrolling %.3f, painting %.3f)\n",
      Shape, Shown ? " on a shown form" : "", tree->Items()->GetCount(), build, expand, pages,
      paging, perPage, scrollMs / pages, paintMs / pages);
  form->Free();
  return perPage;
}

// Answers the markup pictures of a tree: one 16 x 16 picture.
struct TPictureHost : TObject {
  TBitmap* picture = nullptr;
  void Need(TObject*, const WideString&, TBitmap*& Image) { Image = picture; }
};

// Paints a 400 x 600 view of one item whose markup caption shows a 16 x 16
// picture, in its own size (Room 0) or in room of Room x Room, 20 times into
// a memory bitmap; answers the milliseconds per paint.
double PicturePaint(int Room) {
  TForm* form = Create<TForm>(nullptr);
  form->SetBounds(0, 0, 500, 700);
  TKlTree* tree = Create<TKlTree>(form);
  tree->SetParent(form);
  tree->SetBounds(0, 0, 400, 600);
  form->HandleNeeded();
  tree->HandleNeeded();
  TPictureHost host;
  host.picture = Create<TBitmap>();
  host.picture->SetSize(16, 16);
  host.picture->Canvas()->Brush()->SetColor(clWhite);
  host.picture->Canvas()->FillRect(TRect(0, 0, 16, 16));
  host.picture->Canvas()->Brush()->SetColor(clNavy);
  host.picture->Canvas()->FillRect(TRect(2, 2, 14, 12));
  tree->OnHTMLImageNeeded = kl::TKlHTMLImageNeededEvent(&host, &TPictureHost::Need);
  std::string room =
      Room ? " width=" + std::to_string(Room) + " height=" + std::to_string(Room) : std::string();
  tree->SetUpdating(true);
  TKlTreeItem* item = tree->Items()->AddChild(nullptr, WideString());
  item->SetIsHTML(true);
  item->SetText(StringToWideString("<html><img src=p" + room + "> Item"));
  tree->SetUpdating(false);

  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 400, 600);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  HWND view = tree->View()->Handle();
  SendMessageA(view, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);  // first paint measures
  const int paints = 20;
  auto start = Clock::now();
  for (int i = 0; i < paints; ++i) SendMessageA(view, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  double perPaint = Ms(start) / paints;
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  tree->OnHTMLImageNeeded = kl::TKlHTMLImageNeededEvent();
  form->Free();
  host.picture->Free();
  return perPaint;
}

}  // namespace

int main() {
  TStartupTable units{{GraphicsUnit, FormsUnit}};
  units.Initialize();
  double worst = 0;
  for (bool shown : {false, true}) {
    worst = std::max(worst, Run("three levels", FillThreeLevels, shown));
    worst = std::max(worst, Run("flat", FillFlat, shown));
  }
  const double plain = PicturePaint(0), huge = PicturePaint(65535);
  std::printf(
      "markup pictures: 16 x 16 in its own size %.3f ms per paint, in room of 65535 x 65535 "
      "%.3f ms (%.2f times)\n",
      plain, huge, huge / plain);
  units.Finalize();
  std::printf("%.3f\n", worst);
  return 0;
}
