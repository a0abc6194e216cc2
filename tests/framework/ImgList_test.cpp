/*
 * Exercises an image list by adding bitmaps, drawing the images onto a green in-memory surface and
 * reading pixels back, so a pixel that is still green is one the mask kept transparent. Further
 * tests cover index and size errors, copying, change notification and dragging. Glyph supplies the
 * common 16 x 16 picture, and Listener counts the calls that reach it through change links and
 * component notifications. The lists are freed by hand, in one test from inside a change handler.
 */
#include "ImgList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GraphicsSurface.h"

namespace {

constexpr COLORREF kGreen = RGB(0, 128, 0);

// 16 x 16 white with a black square from (4, 4) to (11, 11) and a red pixel at (6, 6).
std::unique_ptr<TBitmap> Glyph() {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(16, 16);
  b->Canvas()->Brush()->SetColor(clBlack);
  // The right and bottom edges of a Rect are exclusive, so 12 makes 11 the last black column and
  // row.
  b->Canvas()->FillRect(Rect(4, 4, 12, 12));
  b->Canvas()->SetPixels(6, 6, clRed);
  return b;
}

class Listener : public TComponent {
  KL_CLASS(Listener, TComponent)
 public:
  explicit Listener(TComponent* AOwner) : TComponent(AOwner) {}
  void Changed(TObject* Sender) {
    ++changes;
    lastSender = Sender;
    // Runs last because it destroys the sender while the sender is still notifying. The counters
    // are already updated by then, and FreeAndNil clears the field so a later call cannot free the
    // list twice. From here on lastSender may only be compared, not dereferenced.
    if (freeOnChange) FreeAndNil(freeOnChange);
  }
  // Counts the deaths of components this one asked to hear about, then passes the call on so the
  // base class can do its own bookkeeping.
  void Notification(TComponent* AComponent, TOperation Operation) override {
    if (Operation == opRemove) ++removals;
    TComponent::Notification(AComponent, Operation);
  }
  int changes = 0;
  int removals = 0;
  TObject* lastSender = nullptr;
  // While null, Changed only counts; set to a list, the next change frees that list.
  TCustomImageList* freeOnChange = nullptr;
};

TEST(ImageList, AddMaskedDrawsEnabledAndGreyed) {
  TImageList* list = Create<TImageList>(nullptr);
  auto glyph = Glyph();
  EXPECT_EQ(list->AddMasked(glyph.get(), clWhite), 0);
  EXPECT_EQ(list->Count(), 1);
  EXPECT_EQ(glyph->Canvas()->Pixels(0, 0), clWhite);  // the caller's bitmap is untouched

  // Wide enough for two drawings side by side: the enabled one at x = 0 and the greyed one at x =
  // 24.
  DibSurface s(48, 24, kGreen);
  list->Draw(&s.canvas, 0, 0, 0);
  EXPECT_EQ(s.At(0, 0), kGreen);
  EXPECT_EQ(s.At(15, 15), kGreen);
  EXPECT_EQ(s.At(4, 4), RGB(0, 0, 0));
  EXPECT_EQ(s.At(11, 11), RGB(0, 0, 0));
  EXPECT_EQ(s.At(6, 6), RGB(255, 0, 0));
  EXPECT_EQ(s.At(12, 12), kGreen);

  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  // The square now covers x 28 to 35 and y 4 to 11, and its highlight copy x 29 to 36 and y 5 to
  // 12. Where they overlap, as at (35, 11), the shadow colour has to win, so the highlight shows
  // only along the right and bottom edges.
  list->Draw(&s.canvas, 24, 0, 0, false);
  EXPECT_EQ(s.At(24, 0), kGreen);  // masked: untouched
  EXPECT_EQ(s.At(28, 4), shadow);  // the shape in the shadow colour
  EXPECT_EQ(s.At(35, 11), shadow);
  EXPECT_EQ(s.At(30, 6), shadow);      // every colour of the shape greys alike
  EXPECT_EQ(s.At(36, 12), highlight);  // the highlight copy one pixel down and right
  EXPECT_EQ(s.At(36, 5), highlight);
  EXPECT_EQ(s.At(27, 3), kGreen);
  EXPECT_EQ(s.At(37, 13), kGreen);
  list->Free();
}

TEST(ImageList, MaskColourDefaultIsTheBottomLeftPixelAndWideBitmapsAddSeveral) {
  TImageList* list = TImageList::CreateSize(8, 8);
  TBitmap strip;
  strip.SetPixelFormat(pf24bit);
  strip.SetSize(24, 8);
  strip.Canvas()->Brush()->SetColor(clOlive);
  strip.Canvas()->FillRect(Rect(0, 0, 24, 8));
  strip.Canvas()->Brush()->SetColor(clBlue);
  // Columns 10 and 11 fall in the second 8-pixel slice, which starts at x = 8, so the blue block
  // appears at x = 2 in image 1.
  strip.Canvas()->FillRect(Rect(10, 2, 12, 4));
  EXPECT_EQ(list->AddMasked(&strip, clDefault), 0);
  EXPECT_EQ(list->Count(), 3);
  // A bitmap three images wide adds three entries and returns the index of the first, here 3 after
  // entries 0 to 2.
  EXPECT_EQ(list->AddMasked(&strip, clDefault), 3);
  DibSurface s(8, 8, kGreen);
  list->Draw(&s.canvas, 0, 0, 1);
  EXPECT_EQ(s.At(0, 0), kGreen);
  EXPECT_EQ(s.At(2, 2), RGB(0, 0, 255));

  TBitmap got;
  EXPECT_TRUE(list->GetBitmap(1, &got));
  EXPECT_EQ(got.Width(), 8);
  EXPECT_EQ(got.Canvas()->Pixels(2, 2), clBlue);
  // The list holds six images, so index 9 is out of range; GetBitmap reports that with false,
  // whereas Delete and Replace raise.
  EXPECT_FALSE(list->GetBitmap(9, &got));
  list->Free();
}

TEST(ImageList, AddWithMaskReplaceDeleteAndErrors) {
  TImageList* list = TImageList::CreateSize(4, 4);
  TBitmap image, mask;
  image.SetSize(4, 4);
  image.Canvas()->Brush()->SetColor(clRed);
  image.Canvas()->FillRect(Rect(0, 0, 4, 4));
  mask.SetMonochrome(true);
  mask.SetSize(4, 4);  // white: transparent
  mask.Canvas()->Brush()->SetColor(clBlack);
  // Black mask pixels are opaque, so only columns 0 and 1 of the red image are drawn and column 3
  // keeps the surface colour.
  mask.Canvas()->FillRect(Rect(0, 0, 2, 4));
  EXPECT_EQ(list->Add(&image, &mask), 0);
  DibSurface s(4, 4, kGreen);
  list->Draw(&s.canvas, 0, 0, 0);
  EXPECT_EQ(s.At(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(s.At(3, 0), kGreen);

  image.Canvas()->Brush()->SetColor(clBlue);
  image.Canvas()->FillRect(Rect(0, 0, 4, 4));
  // Without a mask the whole image is opaque, which is why (3, 0) turns blue although the earlier
  // mask hid it.
  list->Replace(0, &image, nullptr);
  // Transparent pixels keep whatever was drawn before, so the surface is repainted before each new
  // drawing.
  s.Fill(kGreen);
  list->Draw(&s.canvas, 0, 0, 0);
  EXPECT_EQ(s.At(3, 0), RGB(0, 0, 255));
  // Every pixel equals the mask colour, so the replaced image is entirely transparent.
  list->ReplaceMasked(0, &image, clBlue);
  s.Fill(kGreen);
  list->Draw(&s.canvas, 0, 0, 0);
  EXPECT_EQ(s.At(3, 0), kGreen);

  TBitmap small;
  small.SetSize(2, 2);
  try {
    // A 2 x 2 bitmap cannot fill even one 4 x 4 image, so it is refused and the count stays at 1.
    list->Add(&small, nullptr);
    FAIL() << "no exception";
  } catch (const EInvalidOperation& e) {
    EXPECT_STREQ(e.what(), "Invalid image size");
  }
  try {
    list->Delete(5);
    FAIL() << "no exception";
  } catch (const EInvalidOperation& e) {
    EXPECT_STREQ(e.what(), "Invalid ImageList Index");
  }
  EXPECT_THROW(list->Replace(3, &image, nullptr), EInvalidOperation);
  list->Delete(0);
  EXPECT_EQ(list->Count(), 0);
  list->Free();
}

// Each image is a single solid colour, so one pixel is enough to identify it after the move.
TEST(ImageList, MoveKeepsTheOtherImagesInOrder) {
  TImageList* list = TImageList::CreateSize(2, 2);
  TColor colours[] = {clRed, clLime, clBlue, clYellow};
  for (TColor c : colours) {
    TBitmap b;
    b.SetSize(2, 2);
    b.Canvas()->Brush()->SetColor(c);
    b.Canvas()->FillRect(Rect(0, 0, 2, 2));
    list->Add(&b, nullptr);
  }
  list->Move(0, 2);  // red, lime, blue, yellow -> lime, blue, red, yellow
  TColor expected[] = {clLime, clBlue, clRed, clYellow};
  for (int i = 0; i < 4; ++i) {
    TBitmap got;
    list->GetBitmap(i, &got);
    EXPECT_EQ(got.Canvas()->Pixels(0, 0), expected[i]) << i;
  }
  list->Free();
}

TEST(ImageList, AssignAndAddImagesCopyTheImagesWithTheirMasks) {
  TImageList* list = TImageList::CreateSize(16, 16);
  auto glyph = Glyph();
  list->AddMasked(glyph.get(), clWhite);
  list->SetBkColor(clNone);
  TImageList* copy = Create<TImageList>(nullptr);
  copy->Assign(list);
  // Assign makes the copy hold one image and AddImages appends the same image again. Index 0
  // therefore checks the first path and index 1 the second.
  copy->AddImages(list);
  EXPECT_EQ(copy->Count(), 2);
  for (int i = 0; i < 2; ++i) {
    DibSurface s(16, 16, kGreen);
    copy->Draw(&s.canvas, 0, 0, i);
    EXPECT_EQ(s.At(0, 0), kGreen) << i;
    EXPECT_EQ(s.At(6, 6), RGB(255, 0, 0)) << i;
    EXPECT_EQ(s.At(4, 4), RGB(0, 0, 0)) << i;
  }
  TIcon icon;
  EXPECT_TRUE(copy->GetIcon(1, &icon));
  EXPECT_EQ(icon.Width(), 16);
  copy->Free();
  list->Free();
}

TEST(ImageList, DrawingStylesAndImageTypesReachThePlatform) {
  TImageList* list = TImageList::CreateSize(4, 4);
  TBitmap b;
  b.SetSize(4, 4);
  b.Canvas()->Brush()->SetColor(clRed);
  b.Canvas()->FillRect(Rect(0, 0, 2, 4));
  list->AddMasked(&b, clWhite);
  DibSurface normal(4, 4, kGreen), selected(4, 4, kGreen), mask(4, 4, kGreen);
  list->Draw(&normal.canvas, 0, 0, 0);
  // Set after the normal drawing, so only the selected one can pick up the blend colour.
  list->SetBlendColor(clBlue);
  list->Draw(&selected.canvas, 0, 0, 0, dsSelected, itImage);
  list->Draw(&mask.canvas, 0, 0, 0, dsNormal, itMask);
  EXPECT_EQ(normal.At(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(normal.At(3, 0), kGreen);
  int blended = 0;  // the selected look mixes in the blend colour
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 2; ++x) blended += selected.At(x, y) != RGB(255, 0, 0);
  // Only the two red columns are counted, eight pixels in all. The test asks for more than zero
  // because it does not fix how many of them the platform alters.
  EXPECT_GT(blended, 0);
  EXPECT_EQ(mask.At(0, 0), RGB(0, 0, 0));  // the mask itself: black where the image shows
  EXPECT_EQ(mask.At(3, 0), kGreen);
  list->Free();
}

TEST(ImageList, ChangeLinksHearOfChangesAndOfTheListsDeath) {
  TImageList* list = TImageList::CreateSize(16, 16);
  Listener* listener = Create<Listener>(nullptr);
  TChangeLink* link = Create<TChangeLink>();
  link->OnChange = TNotifyEvent(listener, &Listener::Changed);
  list->RegisterChanges(link);
  EXPECT_EQ(link->Sender(), list);
  auto glyph = Glyph();
  list->AddMasked(glyph.get(), clWhite);
  EXPECT_EQ(listener->changes, 1);
  EXPECT_EQ(listener->lastSender, list);
  // Changes between BeginUpdate and EndUpdate are held back: the add, the delete and the clear
  // together produce one call, taking the count from 1 to 2.
  list->BeginUpdate();
  list->AddMasked(glyph.get(), clWhite);
  list->Delete(0);
  list->Clear();
  EXPECT_EQ(listener->changes, 1);
  list->EndUpdate();
  EXPECT_EQ(listener->changes, 2);

  // Makes the listener receive opRemove when the list dies, although neither owns the other. This
  // is separate from the change link, whose Sender the list resets to null.
  list->FreeNotification(listener);
  list->Free();
  EXPECT_EQ(link->Sender(), nullptr);
  EXPECT_EQ(listener->removals, 1);
  link->Free();  // no list to leave any more
  listener->Free();
}

TEST(ImageList, FreedLinksAreNotCalledAndHandlersMayFreeTheList) {
  TImageList* list = TImageList::CreateSize(16, 16);
  Listener* listener = Create<Listener>(nullptr);
  TChangeLink* first = Create<TChangeLink>();
  TChangeLink* second = Create<TChangeLink>();
  first->OnChange = TNotifyEvent(listener, &Listener::Changed);
  second->OnChange = TNotifyEvent(listener, &Listener::Changed);
  list->RegisterChanges(first);
  list->RegisterChanges(second);
  // Freeing a link has to take it off the list's register; otherwise the next change would call
  // through a dangling pointer. One call instead of two shows that it left.
  second->Free();
  auto glyph = Glyph();
  list->AddMasked(glyph.get(), clWhite);
  EXPECT_EQ(listener->changes, 1);

  listener->freeOnChange = list;  // the first link's handler frees the list
  // The list is destroyed in the middle of its own notification, so it must not touch its members
  // once the handler returns. No Free follows for the list, since the handler has already done it.
  list->Clear();
  EXPECT_EQ(listener->freeOnChange, nullptr);
  EXPECT_EQ(first->Sender(), nullptr);
  first->Free();
  listener->Free();
}

TEST(ImageList, NewSizeEmptiesTheList) {
  TImageList* list = TImageList::CreateSize(16, 16);
  auto glyph = Glyph();
  list->AddMasked(glyph.get(), clWhite);
  // The images share one size, so a new width discards them all. The platform list then reports
  // the new width with the old height of 16.
  list->SetWidth(8);
  EXPECT_EQ(list->Count(), 0);
  int w = 0, h = 0;
  ImageList_GetIconSize(list->Handle(), &w, &h);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 16);
  list->SetBkColor(clRed);
  EXPECT_EQ(ImageList_GetBkColor(list->Handle()), RGB(255, 0, 0));
  list->Free();
}

TEST(DragImageList, DragCycleOverAWindow) {
  // The drag needs a real window to lock; without WS_VISIBLE this one stays off the screen.
  HWND wnd = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                             nullptr);
  ASSERT_NE(wnd, nullptr);
  TImageList* list = TImageList::CreateSize(16, 16);
  auto glyph = Glyph();
  list->AddMasked(glyph.get(), clWhite);
  // Choosing the image and its hot spot does not start a drag; Dragging turns true only after
  // BeginDrag.
  EXPECT_TRUE(list->SetDragImage(0, 3, 4));
  EXPECT_EQ(list->GetHotSpot(), Point(3, 4));
  EXPECT_FALSE(list->Dragging());
  EXPECT_TRUE(list->BeginDrag(wnd, 10, 10));
  EXPECT_TRUE(list->Dragging());
  EXPECT_TRUE(list->DragMove(20, 20));
  list->HideDragImage();
  list->ShowDragImage();
  EXPECT_TRUE(list->EndDrag());
  EXPECT_FALSE(list->Dragging());
  // Once the drag has ended, a move is refused with false.
  EXPECT_FALSE(list->DragMove(1, 1));
  list->Free();
  DestroyWindow(wnd);
}

}  // namespace
