// The tab control's model: the painter factory and the class answers, the
// display caption, the tab list with its visible list, the image list
// wrapper, and the error texts.
#include <gtest/gtest.h>

#include "Bitmaps.h"
#include "kxPCFixture.h"

namespace pc_tests {

// Factory classes that claim looks and feels and defaults.
class TFlatClaimPainter : public TTestPainter {
  KL_CLASS(TFlatClaimPainter, TTestPainter)
 public:
  explicit TFlatClaimPainter(TkxCustomTabControl* AParent) : TTestPainter(AParent) {}
  static TkxPCStyleID ClassStyleID() { return 20; }
  // Claims the flat look and feel, and the default for the native style. The second class gives
  // the same answers, so the order of the search alone decides between them.
  static bool ClassHasLookAndFeel(TkxLookAndFeel* L) { return L->Kind() == lfFlat; }
  static bool ClassIsDefault(TkxLookAndFeel* L) { return L->NativeStyle(); }
};
// Differs from the class above in its style number alone, 21 instead of 20. The number found tells
// which of the two was asked first.
class TFlatClaimPainter2 : public TTestPainter {
  KL_CLASS(TFlatClaimPainter2, TTestPainter)
 public:
  explicit TFlatClaimPainter2(TkxCustomTabControl* AParent) : TTestPainter(AParent) {}
  static TkxPCStyleID ClassStyleID() { return 21; }
  static bool ClassHasLookAndFeel(TkxLookAndFeel* L) { return L->Kind() == lfFlat; }
  static bool ClassIsDefault(TkxLookAndFeel* L) { return L->NativeStyle(); }
};

// Turns the message of a raised Exception into a string that can be compared. An empty result
// means that nothing was raised, so a missing error fails the compare. Exceptions of other types
// pass through and fail the test.
std::string ErrorOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

using FactoryTest = TabControlTest;

// The fixture has registered two classes, styles 7 and 8. Registering one again leaves the count
// at 2. The factory exists while it holds a class, so unregistering the second one ends it. After
// that, the lookups must still work without a factory: no class, or -1 for the style. Asking for
// the default style raises an error instead, since there is nothing to choose from.
TEST_F(FactoryTest, RegistersOnceInOrderAndFreesItselfWithTheLastClass) {
  ASSERT_NE(PaintersFactory(), nullptr);
  EXPECT_EQ(PaintersFactory()->Count(), 2);
  RegisterPainterClass(&TTestPainter::StaticClass());
  EXPECT_EQ(PaintersFactory()->Count(), 2);
  EXPECT_EQ(GetPainterClassByStyleID(8), &TTestButtonPainter::StaticClass());
  EXPECT_EQ(GetPainterClassByStyleID(4), nullptr);
  // The control's painter goes first: it may not outlive its class.
  form->Free();
  form = nullptr;
  UnregisterPainterClass(&TTestButtonPainter::StaticClass());
  UnregisterPainterClass(&TTestPainter::StaticClass());
  EXPECT_EQ(PaintersFactory(), nullptr);
  EXPECT_EQ(GetPainterClassByStyleID(7), nullptr);
  EXPECT_EQ(GetStyleIDByLookAndFeel(nullptr), -1);
  EXPECT_EQ(ErrorOf([] { GetDefaultStyleID(nullptr); }),
            "TkxPCPaintersFactory.GetDefaultStyleID: There are no styles registered");
  // Puts the two classes back in their first order. The order counts, because the first class
  // registered is the default when no class claims to be.
  RegisterPainterClass(&TTestPainter::StaticClass());
  RegisterPainterClass(&TTestButtonPainter::StaticClass());
}

// For lfFlat both added classes answer yes, and 21, registered last, wins. lfStandard finds style
// 7, and lfUltraFlat is claimed by none. The default is searched the same way, but falls back to
// the first class registered instead of -1.
TEST_F(FactoryTest, LookAndFeelAndDefaultAreSearchedFromTheLastClass) {
  RegisterPainterClass(&TFlatClaimPainter::StaticClass());
  RegisterPainterClass(&TFlatClaimPainter2::StaticClass());
  TkxLookAndFeel* lf = Create<TkxLookAndFeel>(nullptr);
  lf->SetKind(lfFlat);
  EXPECT_EQ(GetStyleIDByLookAndFeel(lf), 21);
  lf->SetKind(lfStandard);
  EXPECT_EQ(GetStyleIDByLookAndFeel(lf), 7);
  lf->SetKind(lfUltraFlat);
  EXPECT_EQ(GetStyleIDByLookAndFeel(lf), -1);
  lf->SetNativeStyle(false);
  EXPECT_EQ(GetDefaultStyleID(lf), 7);  // the first registered class
  lf->SetNativeStyle(true);
  EXPECT_EQ(GetDefaultStyleID(lf), 21);
  // A control whose look and feel no class claims takes the default style.
  pc->LookAndFeel()->SetNativeStyle(false);
  pc->LookAndFeel()->SetKind(lfUltraFlat);
  EXPECT_EQ(pc->Painter()->ClassType(), &TTestPainter::StaticClass());
  pc->LookAndFeel()->SetKind(lfFlat);
  EXPECT_EQ(pc->Painter()->ClassType(), &TFlatClaimPainter2::StaticClass());
  EXPECT_EQ(pc->Style(), 0);
  lf->Free();
  // The control now uses a painter of one of the classes to be removed, so the form has to go
  // first.
  form->Free();
  form = nullptr;
  UnregisterPainterClass(&TFlatClaimPainter2::StaticClass());
  UnregisterPainterClass(&TFlatClaimPainter::StaticClass());
}

// The free function and the factory's own method must raise the same text for a null class.
TEST_F(FactoryTest, InstancesAndTheirErrors) {
  EXPECT_EQ(ErrorOf([&] { GetPainterInstance(nullptr, pc); }),
            "TkxPCPaintersFactory.GetPainterInstance: PCPainterClass is nil");
  EXPECT_EQ(ErrorOf([&] { PaintersFactory()->GetPainterInstance(nullptr, pc); }),
            "TkxPCPaintersFactory.GetPainterInstance: PCPainterClass is nil");
  // This painter is made beside the one the control already has, so the test has to free it
  // itself. Freeing a null painter must pass without an error.
  TkxPCCustomPainter* p = GetPainterInstance(&TTestButtonPainter::StaticClass(), pc);
  EXPECT_EQ(p->ParentControl(), pc);
  EXPECT_EQ(p->ClassType(), &TTestButtonPainter::StaticClass());
  FreePainter(p);
  FreePainter(nullptr);
}

// These are the answers a painter class gives when it does not define its own: no style number, no
// look and feel, one tab at a time and the active row next to the page. The button painter changes
// two of them. Its tabs can be pressed and its rows stay in order, which is what the layout tests
// use style 8 for.
TEST_F(FactoryTest, ClassAnswersOfTheBase) {
  const TkxPCPainterMeta& base = TkxPCCustomPainter::StaticClass();
  EXPECT_EQ(base.GetStyleID(), -1);
  EXPECT_EQ(base.GetStyleName(), "");
  EXPECT_EQ(base.GetStandardStyle(), 0);
  EXPECT_FALSE(base.HasLookAndFeel(pc->LookAndFeel()));
  EXPECT_FALSE(base.IsDefault(pc->LookAndFeel()));
  EXPECT_TRUE(base.IsActiveRowAdjacentToPage());
  EXPECT_FALSE(base.AllowMultiSelection());
  EXPECT_FALSE(base.IsTabPressable());
  const TkxPCPainterMeta& b = TTestButtonPainter::StaticClass();
  EXPECT_EQ(b.GetStyleName(), "TestButtons");
  EXPECT_TRUE(b.IsTabPressable());
  EXPECT_FALSE(b.IsActiveRowAdjacentToPage());
}

// A number with no registered class leaves both the style and the painter as they were, here 8.
// Number 0 has no class either, but is accepted: it hands the choice back to the look and feel.
TEST_F(FactoryTest, StyleNumbersWithoutAClassAreIgnored) {
  pc->SetStyle(8);
  EXPECT_EQ(pc->Style(), 8);
  EXPECT_EQ(pc->Painter()->ClassType(), &TTestButtonPainter::StaticClass());
  pc->SetStyle(4);
  EXPECT_EQ(pc->Style(), 8);
  EXPECT_EQ(pc->Painter()->ClassType(), &TTestButtonPainter::StaticClass());
  pc->SetStyle(0);
  EXPECT_EQ(pc->Style(), 0);
  EXPECT_EQ(pc->Painter()->ClassType(), &TTestPainter::StaticClass());
}

// The decision takes the version as arguments, so systems other than the running one can be
// checked. In the table the colour is there for 4.10 but not 4.0 of the first platform, and for
// 5.0 and 5.1 of NT but not 4.0 or 6.1.
TEST_F(FactoryTest, HotTrackColourFollowsTheSystemVersion) {
  struct Row {
    DWORD platform, major, minor;
    bool hot;
  };
  for (const Row& r :
       {Row{VER_PLATFORM_WIN32_WINDOWS, 4, 10, true}, Row{VER_PLATFORM_WIN32_WINDOWS, 4, 0, false},
        Row{VER_PLATFORM_WIN32_NT, 5, 1, true}, Row{VER_PLATFORM_WIN32_NT, 5, 0, true},
        Row{VER_PLATFORM_WIN32_NT, 6, 1, false}, Row{VER_PLATFORM_WIN32_NT, 4, 0, false}})
    EXPECT_EQ(kxPCHotLightForVersion(r.platform, r.major, r.minor), r.hot)
        << r.major << "." << r.minor;
  OSVERSIONINFOA info{};
  // GetVersionExA reads the size from the structure, so it has to be set before the call.
  info.dwOSVersionInfoSize = sizeof(info);
  ASSERT_TRUE(GetVersionExA(&info));
  const bool hot =
      kxPCHotLightForVersion(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
  EXPECT_EQ(kxPCHotLightAvailable(), hot);
  // Where the system colour is not used, the painter takes a fixed blue. TColor holds blue in its
  // high byte, so 0xFF0000 is blue and not red.
  const TColor expected = hot ? static_cast<TColor>(GetSysColor(COLOR_HOTLIGHT)) : TColor(0xFF0000);
  EXPECT_EQ(pc->Painter()->ParentInfo()->HotTrackColor(), expected);
}

TEST_F(FactoryTest, ClipStackIsBalancedAndLeftoversAreFreed) {
  TBitmap* b = Create<TBitmap>();
  b->SetSize(50, 50);
  TkxPCCustomPainter* p = P();
  // Painting goes to the control's canvas; the stack works on any canvas handle.
  pc->Repaint();
  HDC dc = pc->GetPaintCanvas()->Handle();
  ASSERT_NE(dc, nullptr);
  // Left equals Right, so the rectangle is empty. The push is refused and the depth stays 0, which
  // means that a caller pops only after a push that returned true.
  EXPECT_FALSE(p->PushClipRect(TRect(5, 5, 5, 20)));
  EXPECT_EQ(p->ClipStackDepth(), 0);
  ASSERT_TRUE(p->PushClipRect(TRect(5, 5, 20, 20), false));
  RECT box;
  GetClipBox(dc, &box);
  EXPECT_EQ(TRect(box.left, box.top, box.right, box.bottom), TRect(5, 5, 20, 20));
  // This push narrows the clip instead of replacing it: (10, 0, 40, 12) within (5, 5, 20, 20)
  // leaves (10, 5, 20, 12).
  ASSERT_TRUE(p->PushClipRect(TRect(10, 0, 40, 12)));
  GetClipBox(dc, &box);
  EXPECT_EQ(TRect(box.left, box.top, box.right, box.bottom), TRect(10, 5, 20, 12));
  EXPECT_FALSE(p->PushClipRect(TRect(30, 30, 40, 40)));  // nothing of it is visible
  // The refused push above put nothing on the stack, so this pop removes the second rectangle and
  // brings back the first.
  p->PopClipRect();
  GetClipBox(dc, &box);
  EXPECT_EQ(TRect(box.left, box.top, box.right, box.bottom), TRect(5, 5, 20, 20));
  p->PopClipRect();
  EXPECT_EQ(p->ClipStackDepth(), 0);
  // Left on the stack on purpose, for the painter's destructor to clear.
  ASSERT_TRUE(p->PushClipRect(TRect(1, 1, 9, 9), false));
  b->Free();
  // The destructor deletes what is left (switching the painter frees it).
  pc->SetStyle(8);
}

// ---------------------------------------------------------------------------

TEST(TabDisplayCaption, AcceleratorMarksAreRemoved) {
  struct Row {
    const char* in;
    const char* out;
  };
  // A mark is dropped and the character after it kept, so a double mark gives one "&". A mark at
  // the very end has nothing to follow it and becomes "_". In "a&&&b" the first two marks give "&"
  // and the third goes before b, which makes "a&b". In "x&&&" the third is the last character,
  // which makes "x&_".
  for (const Row& r : {Row{"&&", "&"}, Row{"&x", "x"}, Row{"ab&", "ab_"}, Row{"a&&&b", "a&b"},
                       Row{"&Notes", "Notes"}, Row{"a&", "a_"}, Row{"&", "_"}, Row{"", ""},
                       Row{"a&&", "a&"}, Row{"x&&&", "x&_"}})
    EXPECT_EQ(kxPCDisplayCaption(r.in), r.out) << r.in;
}

// ---------------------------------------------------------------------------

using TabsTest = TabControlTest;

// A tab takes its image index from its position when it is added and keeps it when other tabs
// shift it. After x is inserted at 1, b stands at 2 but still has image 1, the same as x, and c
// keeps the 7 it was given. Deleting the first tab changes the positions again, but not the
// images.
TEST_F(TabsTest, InsertAndDeleteRenumberAndKeepStoredImageIndexes) {
  AddTabs({"a", "b", "c"});
  pc->Tabs()->Tabs(2)->SetImageIndex(7);
  pc->Tabs()->Insert(1, "x");
  std::string s;
  for (int i = 0; i < pc->Tabs()->Count(); ++i) {
    TkxTab* t = pc->Tabs()->Tabs(i);
    EXPECT_EQ(t->Index(), i);
    s += t->Caption() + std::to_string(t->ImageIndex()) + " ";
  }
  EXPECT_EQ(s, "a0 x1 b1 c7 ");
  pc->Tabs()->Delete(0);
  s.clear();
  for (int i = 0; i < pc->Tabs()->Count(); ++i)
    s += pc->Tabs()->Tabs(i)->Caption() + std::to_string(pc->Tabs()->Tabs(i)->Index()) +
         std::to_string(pc->Tabs()->Tabs(i)->ImageIndex()) + " ";
  EXPECT_EQ(s, "x01 b11 c27 ");
  // x now stands at 0 with image 1. The two differ, so the image index has to be saved with the
  // tab.
  EXPECT_TRUE(pc->Tabs()->Tabs(0)->IsImageIndexStored());
  // Negative values are all stored as -1.
  pc->Tabs()->Tabs(0)->SetImageIndex(-5);
  EXPECT_EQ(pc->Tabs()->Tabs(0)->ImageIndex(), -1);
  pc->Tabs()->Move(2, 0);
  EXPECT_EQ(pc->Tabs()->Get(0), "c");
  EXPECT_EQ(pc->Tabs()->Tabs(0)->Index(), 0);
  EXPECT_EQ(pc->Tabs()->Tabs(1)->Index(), 1);
}

// The control makes its first tab active by itself, and this must not reach the event handlers as
// if a user had changed the tab. Adding a second tab leaves the first one active.
TEST_F(TabsTest, TheFirstTabBecomesActiveWithoutEvents) {
  events->Hook(pc);
  pc->Tabs()->Add("one");
  EXPECT_EQ(pc->TabIndex(), 0);
  EXPECT_EQ(pc->MainTabVisibleIndex(), 0);
  pc->Tabs()->Add("two");
  EXPECT_EQ(pc->TabIndex(), 0);
  EXPECT_TRUE(events->log.empty());
}

TEST_F(TabsTest, ATabFreedFromOutsideLeavesTheListOnce) {
  AddTabs({"a", "b", "c"});
  // With style 8 an arrow key moves the focus without activating the tab, so the focus can be on
  // tab 1 when that tab is freed.
  pc->SetStyle(8);
  WORD key = VK_RIGHT;
  ASSERT_TRUE(pc->HandleNavigationKey(key, TShiftState()));
  ASSERT_EQ(pc->FocusedTab(), 1);
  // The tab is freed directly, not through the list. The control has to take it out exactly once,
  // renumber what follows, and drop the focus that pointed to it.
  pc->Tabs()->Tabs(1)->Free();
  EXPECT_EQ(pc->Tabs()->Count(), 2);
  EXPECT_EQ(pc->Tabs()->Get(1), "c");
  EXPECT_EQ(pc->Tabs()->Tabs(1)->Index(), 1);
  EXPECT_EQ(pc->FocusedTab(), -1);
  EXPECT_EQ(pc->VisibleTabList()->Count(), 2);
}

// A tab's Data and the list's Objects are two ways to the same pointer.
TEST_F(TabsTest, ObjectsAreTheTabsData) {
  AddTabs({"a"});
  pc->Tabs()->AddObject("b", pc);
  EXPECT_EQ(pc->Tabs()->Objects(1), pc);
  EXPECT_EQ(pc->Tabs()->Tabs(1)->Data(), pc);
  pc->Tabs()->SetStrings(0, "z");
  EXPECT_EQ(pc->Tabs()->Tabs(0)->Caption(), "z");
  // This tab has no list and the index 0. The image index 1 after Assign shows that the source's
  // value was copied and not worked out from the new tab's own place.
  TkxTab* t = Create<TkxTab>(nullptr, 0);
  t->Assign(pc->Tabs()->Tabs(1));
  EXPECT_EQ(t->Caption(), "b");
  EXPECT_EQ(t->Data(), pc);
  EXPECT_EQ(t->ImageIndex(), 1);
  t->Free();
  pc->Tabs()->Clear();
  EXPECT_EQ(pc->Tabs()->Count(), 0);
  EXPECT_EQ(pc->VisibleTabList()->Count(), 0);
}

TEST_F(TabsTest, VisibleListFollowsVisibility) {
  AddTabs({"a", "b", "c", "d"});
  pc->Tabs()->Tabs(1)->SetVisible(false);
  pc->Tabs()->Tabs(3)->SetVisible(false);
  TkxVisibleTabList* v = pc->VisibleTabList();
  ASSERT_EQ(v->Count(), 2);
  EXPECT_EQ(v->GetTab(1)->Caption(), "c");
  int p;
  // Find takes a tab index and returns its position in the visible list through p. If the tab is
  // hidden, p is where it would go: tab 1 before tab 2 at position 1, and tab 3 at position 2, the
  // end of the list.
  EXPECT_TRUE(v->Find(2, p));
  EXPECT_EQ(p, 1);
  EXPECT_FALSE(v->Find(1, p));
  EXPECT_EQ(p, 1);
  EXPECT_FALSE(v->Find(3, p));
  EXPECT_EQ(p, 2);
  EXPECT_EQ(pc->Tabs()->Tabs(2)->VisibleIndex(), 1);
  EXPECT_EQ(pc->Tabs()->Tabs(1)->VisibleIndex(), -1);
  // The tab goes back to its place in tab order, between a and c, not to the end. The list held in
  // v is updated in place.
  pc->Tabs()->Tabs(1)->SetVisible(true);
  EXPECT_EQ(v->GetTab(1)->Caption(), "b");
}

// With three tabs and the last one hidden, the tab index runs from 0 to 2 but the visible index
// only from 0 to 1, so the two kinds of error name different limits.
TEST_F(TabsTest, ErrorTexts) {
  AddTabs({"a", "b", "c"});
  pc->Tabs()->Tabs(2)->SetVisible(false);
  TkxTabs* t = pc->Tabs();
  struct Row {
    std::function<void()> f;
    const char* text;
  };
  const Row rows[] = {
      {[&] { t->Insert(5, "x"); }, "TkxTabs.Insert: Tab's index (5) out of bounds"},
      {[&] { t->Insert(-1, "x"); }, "TkxTabs.Insert: Tab's index (-1) out of bounds"},
      {[&] { t->Delete(3); }, "TkxTabs.Delete: Tab's index (3) out of bounds"},
      {[&] { t->Get(3); }, "TkxTabs.Get: Tab's index (3) out of bounds"},
      {[&] { t->Tabs(-1); }, "TkxTabs.GetTab: Tab's index (-1) out of bounds"},
      {[&] { t->GetVisibleTab(3); },
       "TkxTabs.GetVisibleTab: TabVisibleIndex (3) must be between 0 and 1"},
      {[&] { pc->VisibleTabList()->GetTab(3); },
       "TkxVisibleTabList.GetTab: TabVisibleIndex (3) must be between 0 and 1"},
  };
  for (const Row& r : rows) EXPECT_EQ(ErrorOf(r.f), r.text);
  EXPECT_EQ(t->Count(), 3);  // the checks come before any change
  // With no tabs there is no range to name, so the visible list uses a different text.
  t->Clear();
  EXPECT_EQ(ErrorOf([&] { pc->VisibleTabList()->GetTab(0); }),
            "TkxVisibleTabList.GetTab: There are no visible tabs");
  EXPECT_EQ(ErrorOf([&] { pc->CalculateTabNormalSizes(); }),
            "TkxCustomTabControl.CalculateTabNormalSizes: Tabs.Count = 0");
}

// ---------------------------------------------------------------------------

using PCImageListTest = TabControlTest;

// Each image is red with one blue pixel at the top left, and 16 by 8 by default. A quarter turn
// then shows both in the swapped size and in the corner where the blue pixel ends up. The bitmap
// is freed after Add, since the list keeps its own copy. The owner frees the list.
TImageList* MakeImages(TComponent* Owner, int Count, int W = 16, int H = 8) {
  TImageList* images = Create<TImageList>(Owner);
  images->SetSize(W, H);
  for (int i = 0; i < Count; ++i) {
    TBitmap* b = Create<TBitmap>();
    b->SetSize(W, H);
    b->Canvas()->Brush()->SetColor(clRed);
    b->Canvas()->FillRect(TRect(0, 0, W, H));
    b->Canvas()->SetPixels(0, 0, clBlue);
    images->Add(b, nullptr);
    b->Free();
  }
  return images;
}

// A missing image list is reported before the index is looked at. With a list of 5 images, 9 and
// -1 are both outside the range from 0 to 4 that the error names.
TEST_F(PCImageListTest, DrawErrors) {
  TkxPCImageList* il = pc->ImageList();
  TBitmap* target = Create<TBitmap>();
  target->SetSize(40, 40);
  EXPECT_EQ(ErrorOf([&] { il->Draw(target->Canvas(), 0, 0, 0, true, clWhite); }),
            "TkxPCImageList.Draw: BaseImages is not assigned");
  pc->SetImages(MakeImages(form, 5));
  EXPECT_EQ(ErrorOf([&] { il->Draw(target->Canvas(), 0, 0, 9, true, clWhite); }),
            "TkxPCImageList.Draw: Index (9) must be between 0 and 4");
  EXPECT_EQ(ErrorOf([&] { il->Draw(target->Canvas(), 0, 0, -1, true, clWhite); }),
            "TkxPCImageList.Draw: Index (-1) must be between 0 and 4");
  target->Free();
}

TEST_F(PCImageListTest, RotationTurnsTheImagesAndCachesThem) {
  TImageList* images = MakeImages(form, 3);
  pc->SetImages(images);
  TkxPCImageList* il = pc->ImageList();
  EXPECT_EQ(il->Width(), 16);
  EXPECT_EQ(il->Height(), 8);
  EXPECT_EQ(il->CacheSize(), 0);
  il->OnChange = TNotifyEvent(events, &TPCEvents::Notify);
  // Turning swaps width and height, raises OnChange once and makes a cache entry for each of the 3
  // images. The entries are filled when needed: drawing image 1 makes that entry valid and leaves
  // entry 0 as it is.
  il->SetRotation(2);
  EXPECT_EQ(events->count, 1);
  EXPECT_EQ(il->Width(), 8);
  EXPECT_EQ(il->Height(), 16);
  ASSERT_EQ(il->CacheSize(), 3);
  TBitmap* target = Create<TBitmap>();
  target->SetSize(40, 40);
  il->Draw(target->Canvas(), 0, 0, 1, true, clWhite);
  EXPECT_TRUE(il->CacheValid(1));
  EXPECT_FALSE(il->CacheValid(0));
  // A clockwise quarter turn takes the top-left pixel to the top-right corner.
  EXPECT_EQ(target->Canvas()->Pixels(7, 0), clBlue);
  EXPECT_EQ(target->Canvas()->Pixels(0, 0), clRed);
  EXPECT_EQ(target->Canvas()->Pixels(7, 15), clRed);
  EXPECT_EQ(target->Canvas()->Pixels(8, 0),
            target->Canvas()->Pixels(39, 39));  // nothing beyond the turned size
  // Turning the other way takes the top-left pixel to the bottom left, at (0, 15) in the turned
  // image. Drawn at x = 20, it lands on (20, 15).
  il->SetRotation(1);
  il->Draw(target->Canvas(), 20, 0, 1, true, clWhite);
  EXPECT_EQ(target->Canvas()->Pixels(20, 15), clBlue);
  // A change of the list rebuilds the cache.
  images->Delete(0);
  EXPECT_EQ(il->CacheSize(), 2);
  EXPECT_FALSE(il->CacheValid(0));
  // The list's end clears it from the wrapper.
  images->Free();
  EXPECT_EQ(il->BaseImages(), nullptr);
  EXPECT_EQ(il->Width(), 0);
  target->Free();
}

// Without an event, a tab's image index counts only if the list has such an image: with 2 images,
// tab 2 gets -1. The event has the last word and can give tab 2 the image 0, but its answer is
// checked too, and -7 comes back as -1.
TEST_F(PCImageListTest, ImageIndexOfATab) {
  AddTabs({"a", "b", "c"});
  EXPECT_EQ(pc->GetTabImageIndex(0), -1);  // no images
  pc->SetImages(MakeImages(form, 2));
  EXPECT_EQ(pc->GetTabImageIndex(1), 1);
  EXPECT_EQ(pc->GetTabImageIndex(2), -1);  // past the image count
  events->image = [](int I, int& Image) { Image = I == 2 ? 0 : -7; };
  pc->OnGetImageIndex = TkxGetTabImageEvent(events, &TPCEvents::GetImage);
  EXPECT_EQ(pc->GetTabImageIndex(2), 0);
  EXPECT_EQ(pc->GetTabImageIndex(0), -1);
}

}  // namespace pc_tests
