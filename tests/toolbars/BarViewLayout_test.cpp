// The layout engine: which viewers show, where they go in lines, wrapping,
// overflow behind the chevron, popup scrolling, controls and the repaint.
#include <string>
#include <vector>

#include "BarLayoutFixture.h"
#include "ExtCtrls.h"

namespace {

using NameList = std::vector<std::string>;

// A separator whose traits a test may add to.
class TTestSeparator : public TBarSeparatorItem {
  KL_CLASS(TTestSeparator, TBarSeparatorItem)
 public:
  explicit TTestSeparator(TComponent* AOwner) : TBarSeparatorItem(AOwner) {}
  // Adds to the traits the separator already has instead of replacing them.
  void AddTrait(TItemTrait Trait) { SetItemTraits(ItemTraits() + Trait); }
};

class BarViewLayoutTest : public BarLayoutTest {
 protected:
  // Items of a row like "A B S1 C": names starting with S are separators,
  // the others 30 x 22 buttons. Suffix is added to every name (names are
  // unique in the owner).
  void Items(const std::string& Row, TBarCustomItem* Parent = nullptr,
             const std::string& Suffix = "") {
    std::size_t at = 0;
    while (at < Row.size()) {
      // Names are parted by exactly one space. With the suffix "0", the row "A S1" makes a button
      // A0 and a separator S10.
      std::size_t end = Row.find(' ', at);
      if (end == std::string::npos) end = Row.size();
      const std::string name = Row.substr(at, end - at) + Suffix;
      if (name[0] == 'S')
        Make<TTestSeparator>(name, Parent ? Parent : root);
      else
        Fixed(name, Parent);
      at = end + 1;
    }
  }
  // Yields null for a name that does not exist, which WrappingLines relies on for its row without
  // a separator.
  TBarCustomItem* Named(const std::string& Name) {
    return static_cast<TBarCustomItem*>(owner->FindComponent(Name));
  }
  struct TResult {
    TPoint base, total;
    int lines = 0;
    bool changed = false;
  };
  static TResult Compute(TBarView* View, TViewAxis Axis, int Wrap, int Gap = 0, int Extent = 0,
                         bool CanMove = true) {
    TResult r;
    // A Wrap of 0 means no wrapping and a Gap of 0 no overflow limit. Otherwise Gap is the length
    // the row may take and Extent the part of it kept for the chevron. With CanMove false the
    // layout is worked out without being applied.
    r.changed = View->ComputeLayout(CanMove, Axis, Wrap, Gap, Extent, r.base, r.total, r.lines);
    return r;
  }
};

TEST_F(BarViewLayoutTest, SeparatorsThatShow) {
  struct Case {
    const char* row;
    NameList shown;
  };
  // Of a run of separators the first one stays. A separator with no shown item before it or after
  // it is dropped, so a row of separators alone shows nothing.
  const Case cases[] = {
      {"A S1 S2 S3 B", {"A", "S1", "B"}},
      {"S1 A S2 B S3", {"A", "S2", "B"}},
      {"S1 S2", {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets its own parent and number. The number is appended to the item names to keep
    // them unique in the owner and cut off again before comparing.
    const std::string k = std::to_string(n++);
    auto* parent = Make<TBarSubmenuItem>("P" + k);
    Items(c.row, parent, k);
    TLayoutView* view = MakeLayoutView(true, parent);
    Compute(view, axHorizontal, 0);
    NameList shown;
    for (const std::string& s : ShownNames(view)) shown.push_back(s.substr(0, s.size() - k.size()));
    EXPECT_EQ(shown, c.shown) << c.row;
  }
}

TEST_F(BarViewLayoutTest, WrappingLines) {
  struct Case {
    const char* what;
    const char* row;
    bool keepsLine;
    int lines;
    std::vector<std::pair<const char*, TRect>> rects;
    TPoint total;
  };
  // The limit is 100 and buttons are 30 wide, so three end at 90 and a fourth would end at 120. In
  // the second row 60 + 6 + 60 is too long, so the break falls at the separator, which becomes a
  // line of its own, 6 high and as wide as the limit: 22 + 6 + 22 = 50. The third row adds a full
  // line for D: 22 + 22 + 6 + 22 = 72. The total width is the limit, not the longest line.
  const Case cases[] = {
      {"the fourth of five buttons starts line 2",
       "A B C D E",
       false,
       2,
       {{"A", TRect(0, 0, 30, 22)},
        {"C", TRect(60, 0, 90, 22)},
        {"D", TRect(0, 22, 30, 44)},
        {"E", TRect(30, 22, 60, 44)}},
       TPoint(100, 44)},
      {"a separator before a group that does not fit breaks the line",
       "A B S1 C D",
       false,
       2,
       {{"B", TRect(30, 0, 60, 22)},
        {"S1", TRect(0, 22, 100, 28)},
        {"C", TRect(0, 28, 30, 50)},
        {"D", TRect(30, 28, 60, 50)}},
       TPoint(100, 50)},
      {"after a forced break a separator breaks again",
       "A B C D S1 E",
       false,
       3,
       {{"D", TRect(0, 22, 30, 44)}, {"S1", TRect(0, 44, 100, 50)}, {"E", TRect(0, 50, 30, 72)}},
       TPoint(100, 72)},
      {"... unless it keeps the line",
       "A B C D S1 E",
       true,
       2,
       {{"D", TRect(0, 22, 30, 44)}, {"S1", TRect(30, 22, 36, 44)}, {"E", TRect(36, 22, 66, 44)}},
       TPoint(100, 44)},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string k = std::to_string(n++);
    auto* parent = Make<TBarSubmenuItem>("P" + k);
    Items(c.row, parent, k);
    if (c.keepsLine) {
      // The family's separators never keep the line; the trait is what counts.
      static_cast<TTestSeparator*>(Named("S1" + k))->AddTrait(itKeepsLine);
    }
    TLayoutView* view = MakeLayoutView(true, parent);
    TResult r = Compute(view, axHorizontal, 100);
    EXPECT_EQ(r.lines, c.lines) << c.what;
    EXPECT_EQ(r.total, c.total) << c.what;
    for (const auto& [name, rect] : c.rects)
      EXPECT_EQ(BoundsOf(view, Named(name + k)), rect) << c.what << ": " << name;
    // The first row has no separator, so the lookup gives null and the flag check is skipped.
    TBarItemViewer* separator = ViewerOf(view, Named("S1" + k));
    if (separator) {
      // A separator that forms its own line starts at the left edge; one kept within a line stands
      // after a button, here at 30.
      EXPECT_EQ(separator->Flags().Contains(vfLineSeparator), separator->Bounds().Left == 0)
          << c.what;
    }
  }
}

TEST_F(BarViewLayoutTest, VerticalColumnsRunFromRightToLeft) {
  for (const char* name : {"A", "B", "C", "D", "E"}) Fixed(name, nullptr, 22, 30);
  TLayoutView* view = MakeLayoutView(true, nullptr, axVertical);
  // Three items of 30 fill 90 of the 100 pixels, so D starts a second column. Columns are 22 wide
  // and the first lies at the right, from 22 to 44, with the next to its left.
  TResult r = Compute(view, axVertical, 100);
  EXPECT_EQ(r.lines, 2);
  EXPECT_EQ(r.total, TPoint(44, 100));
  EXPECT_EQ(BoundsOf(view, Named("A")), TRect(22, 0, 44, 30));
  EXPECT_EQ(BoundsOf(view, Named("C")), TRect(22, 60, 44, 90));
  EXPECT_EQ(BoundsOf(view, Named("D")), TRect(0, 0, 22, 30));
  EXPECT_EQ(BoundsOf(view, Named("E")), TRect(0, 30, 22, 60));
  // The view keeps its own orientation.
  EXPECT_EQ(view->Orientation(), axVertical);
  // The axis is an argument of this one computation and is not stored in the view.
  Compute(view, axHorizontal, 0);
  EXPECT_EQ(view->Orientation(), axVertical);
}

TEST_F(BarViewLayoutTest, TallPopupScrollsBetweenItsArrows) {
  for (int i = 0; i < 25; ++i) Fixed("R" + std::to_string(i), nullptr, 100, 20);
  TLayoutView* view = MakeLayoutView(false);
  view->SetMaxHeight(300);
  struct Case {
    int offset, limited;
    bool up, down;
    int firstShown, lastShown;  // rows
  };
  // The rows take 500 pixels and 300 are visible, so the offset can be at most 200. At offset 0
  // row 13 ends at 280 and still shows, while row 14 would end at 300. At 200 row 10 starts at 0,
  // under the arrow, and row 11 at 20. At 102 row 6 starts at 18 and drops out.
  const Case cases[] = {
      {0, 0, false, true, 0, 13},        // rows ending below 281 are clipped
      {1000, 200, true, false, 11, 24},  // rows starting above 19 are clipped
      {100, 100, true, true, 6, 18},
      {102, 102, true, true, 7, 18},  // a row starting 18 pixels down is under the arrow
  };
  for (const Case& c : cases) {
    // Any offset is accepted here; the layout that follows brings it into range, so 1000 reads
    // back as 200.
    view->SetScrollOffset(c.offset);
    TPoint total = Relayout(view);
    EXPECT_EQ(total.Y, 300) << c.offset;
    EXPECT_EQ(view->ScrollOffset(), c.limited) << c.offset;
    EXPECT_EQ(view->UpArrowShown(), c.up) << c.offset;
    EXPECT_EQ(view->DownArrowShown(), c.down) << c.offset;
    for (int i = 0; i < 25; ++i) {
      const bool shown = i >= c.firstShown && i <= c.lastShown;
      EXPECT_EQ(view->Viewers(i)->Shown(), shown) << c.offset << ", row " << i;
      EXPECT_EQ(view->Viewers(i)->Clipped(), !shown) << c.offset << ", row " << i;
    }
    // Bounds already include the scrolling: row 11 at offset 200 has its top at 220 - 200 = 20.
    EXPECT_EQ(view->Viewers(c.firstShown)->Bounds().Top, c.firstShown * 20 - c.limited);
  }
  // Without a limit nothing scrolls.
  view->SetMaxHeight(0);
  EXPECT_EQ(Relayout(view).Y, 500);
  EXPECT_EQ(view->ScrollOffset(), 0);
  EXPECT_FALSE(view->UpArrowShown() || view->DownArrowShown());
}

TEST_F(BarViewLayoutTest, LinesOfOneRow) {
  TLayoutView* empty = MakeLayoutView(true);
  TResult e = Compute(empty, axHorizontal, 0);
  // A toolbar without items still has a size, so it does not shrink to nothing.
  EXPECT_EQ(e.base, TPoint(23, 22));
  EXPECT_EQ(e.total, TPoint(23, 22));

  // Centred across a 22-pixel line; a separator spans it.
  auto* bar = Make<TBarSubmenuItem>("Bar");
  Fixed("A", bar);
  Fixed("Small", bar, 16, 16);
  Separator("Sep", bar);
  Fixed("C", bar);
  TLayoutView* toolbar = MakeLayoutView(true, bar);
  TResult t = Compute(toolbar, axHorizontal, 0);
  // The small item is 16 high in a line of 22, so it starts (22 - 16) / 2 = 3 pixels down.
  EXPECT_EQ(BoundsOf(toolbar, Named("Small")), TRect(30, 3, 46, 19));
  EXPECT_EQ(BoundsOf(toolbar, Named("Sep")), TRect(46, 0, 52, 22));
  // 30 + 16 + 6 + 30 = 82. Nothing wraps, so the base and total sizes agree.
  EXPECT_EQ(t.base, TPoint(82, 22));
  EXPECT_EQ(t.total, TPoint(82, 22));
}

TEST_F(BarViewLayoutTest, PopupRows) {
  // Toolbar-size items in a popup lie side by side; a menu row after them
  // starts below, and menu rows share the widest width.
  auto* menu = Make<TBarSubmenuItem>("Menu");
  for (const char* name : {"T1", "T2"}) {
    auto* item = Fixed(name, menu, 20, 20);
    item->SetOptions(TBarItemOptions{kboToolbarStyle, kboToolbarSize});
  }
  Fixed("M1", menu, 50, 18);
  Fixed("M2", menu, 80, 18);
  Fixed("M3", menu, 60, 18);
  TLayoutView* popup = MakeLayoutView(false, menu);
  TResult r = Compute(popup, axHorizontal, 0);
  EXPECT_EQ(BoundsOf(popup, Named("T1")), TRect(0, 0, 20, 20));
  EXPECT_EQ(BoundsOf(popup, Named("T2")), TRect(20, 0, 40, 20));
  // M1 is 50 wide by itself and gets the 80 of M2. Its top is 20 because the two small items share
  // one row of that height.
  EXPECT_EQ(BoundsOf(popup, Named("M1")), TRect(0, 20, 80, 38));
  EXPECT_EQ(BoundsOf(popup, Named("M2")), TRect(0, 38, 80, 56));
  EXPECT_EQ(BoundsOf(popup, Named("M3")), TRect(0, 56, 80, 74));
  // One row of 20 and three of 18 make 74.
  EXPECT_EQ(r.total, TPoint(80, 74));
}

TEST_F(BarViewLayoutTest, RightAlignedItemsAndSharedWidths) {
  auto* bar = Make<TBarSubmenuItem>("Bar");
  Items("A B C D", bar);
  Fixed("E", bar)->AddTrait(itAlignsRight);
  Fixed("F", bar);
  TLayoutView* toolbar = MakeLayoutView(true, bar);
  // D, E and F make up the second line and take 90 of 100 pixels. The 10 left over go in front of
  // E, so E starts at 40 instead of 30 and F, which follows it, ends at the right edge.
  Compute(toolbar, axHorizontal, 100);
  EXPECT_EQ(BoundsOf(toolbar, Named("D")), TRect(0, 22, 30, 44));
  EXPECT_EQ(BoundsOf(toolbar, Named("E")), TRect(40, 22, 70, 44));
  EXPECT_EQ(BoundsOf(toolbar, Named("F")), TRect(70, 22, 100, 44));

  auto* shared = Make<TBarSubmenuItem>("Shared");
  const TBarItemOptions same{kboImageAboveCaption, kboSameWidth};
  Fixed("X", shared, 30)->SetOptions(same);
  Fixed("Y", shared, 50)->SetOptions(same);
  Fixed("Z", shared, 40);
  TLayoutView* view = MakeLayoutView(true, shared);
  Compute(view, axHorizontal, 0);
  // X is widened from 30 to the 50 of Y, the widest item with the same-width option. Z lacks the
  // option and keeps its 40.
  EXPECT_EQ(BoundsOf(view, Named("X")), TRect(0, 0, 50, 22));
  EXPECT_EQ(BoundsOf(view, Named("Y")), TRect(50, 0, 100, 22));
  EXPECT_EQ(BoundsOf(view, Named("Z")), TRect(100, 0, 140, 22));
}

TEST_F(BarViewLayoutTest, OverflowHidesBehindTheChevron) {
  struct Case {
    const char* what;
    const char* row;
    bool priority;
    const char* raise;
    NameList shown;
  };
  // Five buttons need 150 pixels. Of the limit of 100 the chevron keeps 14, so two buttons fit in
  // 86 and a third would end at 90. With E raised the priority order is E, A, B, C, D, so E and A
  // stay, shown in list order.
  const Case cases[] = {
      {"from the end of the list", "A B C D E", false, nullptr, {"A", "B"}},
      {"from the end of the priority list", "A B C D E", true, "E", {"A", "E"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string k = std::to_string(n++);
    auto* bar = Make<TBarSubmenuItem>("Bar" + k);
    Items(c.row, bar, k);
    // The chevron hangs under a parent of its own, so it does not count as one of the row's items.
    // The view learns of it through its chevron field.
    auto* chevron = Fixed("Chevron" + k, Make<TBarSubmenuItem>("Holder" + k), 14, 22);
    TLayoutView* view = MakeLayoutView(true, bar, axHorizontal, c.priority);
    view->chevron = chevron;
    // Rebuilding gives the chevron a viewer. It comes before the priority change, which needs the
    // viewer of an item.
    view->Rebuild();
    if (c.raise) view->RaisePriority(ViewerOf(view, Named(c.raise + k)));
    TResult r = Compute(view, axHorizontal, 0, 100, 14);
    NameList shown;
    for (const std::string& s : ShownNames(view))
      if (s != "Chevron" + k) shown.push_back(s.substr(0, s.size() - k.size()));
    EXPECT_EQ(shown, c.shown) << c.what;
    // The chevron lies where the limit is: 100 - 14.
    EXPECT_EQ(BoundsOf(view, chevron), TRect(86, 0, 100, 22)) << c.what;
    EXPECT_TRUE(ViewerOf(view, chevron)->Shown()) << c.what;
    EXPECT_TRUE(chevron->Enabled()) << c.what;
    // These two are hidden in both cases; the third hidden button differs, E in the first and B in
    // the second.
    for (const char* hidden : {"C", "D"})
      EXPECT_TRUE(ViewerOf(view, Named(hidden + k))->PastEdge()) << c.what << ": " << hidden;
    // The base size is still that of all five buttons, so it tells how much room the row would
    // need without overflow.
    EXPECT_EQ(r.base.X, 150) << c.what;
  }
}

TEST_F(BarViewLayoutTest, AChevronPopupListsWhatItsToolbarHides) {
  Items("A B S1 C D E");
  auto* chevron = Fixed("Chevron", Make<TBarSubmenuItem>("Holder"), 14, 22);
  TLayoutView* toolbar = MakeLayoutView(true);
  toolbar->chevron = chevron;
  toolbar->Rebuild();
  // Here the limits are stored in the view, because EnsureLayout takes no arguments for them.
  toolbar->SetChevronGap(100);
  toolbar->SetChevronExtent(14);
  toolbar->EnsureLayout();
  // A and B end at 60 and the separator at 66, but C would end at 96, past 86. The separator then
  // has nothing after it and goes too.
  ASSERT_EQ(ShownNames(toolbar), (NameList{"A", "B", "Chevron"}));

  // Made as a popup, then marked as showing toolbar buttons too.
  TLayoutView* popup = MakeLayoutView(false);
  popup->SetIsToolbar(true);
  popup->SetOverflowSourceView(toolbar);
  // The popup shares the root's items with the toolbar and leaves out those the toolbar still
  // shows, so the toolbar must be laid out first.
  Relayout(popup);
  // The separator before C has no shown item before it in the popup.
  EXPECT_EQ(ShownNames(popup), (NameList{"C", "D", "E"}));
  EXPECT_EQ(BoundsOf(popup, Named("C")), TRect(0, 0, 30, 22));
  toolbar->Free();
  // The popup has to drop its reference when the toolbar is freed, or its next layout would read a
  // dead view.
  EXPECT_EQ(popup->OverflowSourceView(), nullptr);
}

TEST_F(BarViewLayoutTest, ASeparatorLeftTrailingByOverflowIsHidden) {
  Fixed("A", nullptr, 40);
  Fixed("B", nullptr, 40);
  Separator("S");
  Fixed("C", nullptr, 40);
  auto* chevron = Fixed("Chevron", Make<TBarSubmenuItem>("Holder"), 14, 22);
  TLayoutView* view = MakeLayoutView(true);
  view->chevron = chevron;
  view->Rebuild();
  // A and B end at 80 and the separator at exactly 86, so it would fit beside the chevron. It is
  // hidden because C, ending at 126, does not show and leaves it trailing.
  Compute(view, axHorizontal, 0, 100, 14);
  EXPECT_EQ(ShownNames(view), (NameList{"A", "B", "Chevron"}));
}

TEST_F(BarViewLayoutTest, ControlsFollowTheirItems) {
  form->HandleNeeded();
  auto* panel = Create<TPanel>(form);
  panel->SetParent(form);
  panel->SetBounds(0, 0, 90, 20);
  Fixed("A");
  auto* item = Create<TBarControlItem>(owner, panel);
  item->SetName("K");
  root->Add(item);
  auto* chevron = Fixed("Chevron", Make<TBarSubmenuItem>("Holder"), 14, 22);
  TLayoutView* view = MakeLayoutView(true);

  // Shown: the control takes the item's rectangle (centred in the line).
  Compute(view, axHorizontal, 0);
  // The panel follows the 30 pixels of A and is 20 high in a line of 22, so it sits 1 pixel down.
  EXPECT_EQ(panel->BoundsRect(), TRect(30, 1, 120, 21));
  EXPECT_EQ(BoundsOf(view, item), TRect(30, 1, 120, 21));

  // A run that may not move anything leaves viewers, controls and the
  // chevron alone.
  view->chevron = chevron;
  view->Rebuild();
  Compute(view, axHorizontal, 0);
  std::vector<TRect> before;
  for (int i = 0; i < view->ViewerCount(); ++i) before.push_back(view->Viewers(i)->Bounds());
  // Another axis and a tight limit would change a real layout, so unchanged bounds show that this
  // run only measured.
  TResult asked = Compute(view, axVertical, 0, 100, 14, false);
  EXPECT_FALSE(asked.changed);
  for (int i = 0; i < view->ViewerCount(); ++i)
    EXPECT_EQ(view->Viewers(i)->Bounds(), before[static_cast<std::size_t>(i)]) << i;
  EXPECT_EQ(panel->BoundsRect(), TRect(30, 1, 120, 21));
  EXPECT_TRUE(chevron->Enabled());
  EXPECT_EQ(view->Orientation(), axHorizontal);

  // Hidden by overflow: it leaves the client area, keeping its size; the
  // chevron has nothing to show but a control, so it is disabled.
  TResult r = Compute(view, axHorizontal, 0, 100, 14);
  EXPECT_TRUE(r.changed);
  EXPECT_TRUE(ViewerOf(view, item)->PastEdge());
  // The panel would end at 120, past the limit. It is moved to the bottom right corner of the
  // client area, where nothing of it can be seen, and keeps its 90 x 20 for when it comes back.
  EXPECT_EQ(panel->BoundsRect(), TRect(form->ClientWidth(), form->ClientHeight(),
                                       form->ClientWidth() + 90, form->ClientHeight() + 20));
  EXPECT_FALSE(chevron->Enabled());
  // The list takes plain pointers to the controls; freeing it leaves the panel alone.
  TList* clipped = Create<TList>();
  view->GatherClippedControls(clipped);
  EXPECT_EQ(clipped->Count(), 1);
  EXPECT_EQ(clipped->Items(0), panel);
  clipped->Free();

  // The same layout again changes nothing.
  EXPECT_FALSE(Compute(view, axHorizontal, 0, 100, 14).changed);
}

TEST_F(BarViewLayoutTest, AViewerTheItemWantsRebuiltIsReplacedOnlyWhenControlsMayMove) {
  auto* a = Fixed("A");
  TLayoutView* view = MakeLayoutView(true);
  Compute(view, axHorizontal, 0);
  TBarItemViewer* old = view->Viewers(0);
  // The selection points at the viewer about to be replaced, so it has to be carried over to the
  // new one or it would be left dangling.
  view->SetSelected(old);
  a->needsRebuild = true;
  // A measuring run must not replace viewers, since callers may hold pointers to them. The request
  // stays pending until the next real layout.
  Compute(view, axHorizontal, 0, 0, 0, false);
  EXPECT_EQ(view->Viewers(0), old);
  Compute(view, axHorizontal, 0);
  EXPECT_NE(view->Viewers(0), old);
  EXPECT_EQ(view->Selected(), view->Viewers(0));
  EXPECT_EQ(view->Viewers(0)->Bounds(), TRect(0, 0, 30, 22));
}

TEST_F(BarViewLayoutTest, FloatingMarginsAndTheBoldDefaultItem) {
  Fixed("A");
  TLayoutView* view = MakeLayoutView(true, nullptr, axFloating);
  TResult r = Compute(view, axFloating, 0);
  // A floating view adds margins: 4 on the left and 2 on top, then 38 - 34 = 4 on the right and 25
  // - 24 = 1 at the bottom.
  EXPECT_EQ(BoundsOf(view, Named("A")), TRect(4, 2, 34, 24));
  EXPECT_EQ(r.total, TPoint(38, 25));
}

TEST_F(BarViewLayoutTest, AChangedLayoutIsPaintedAtOnce) {
  auto* host = Create<TViewHost>(form);
  host->SetParent(form);
  host->SetBounds(0, 0, 200, 30);
  host->SetColor(clWhite);
  form->Show();
  auto* a = Fixed("A");
  a->SetChecked(true);
  TLayoutView* view = MakeLayoutView(true, nullptr, axHorizontal, false, false, nullptr, host);
  host->view = view;
  view->EnsureLayout();
  // Lets the first paint finish, so that anything pending later could only come from adding B.
  Application->ProcessMessages();

  // A new checked button: laid out and painted, nothing left to paint.
  auto* b = Create<TFixedItem>(owner);
  b->SetName("B");
  b->SetChecked(true);
  // No layout or paint is asked for afterwards; adding the item has to bring about both.
  root->Add(b);
  RECT pending;
  // GetUpdateRect returns zero when nothing in the window waits to be painted.
  EXPECT_FALSE(GetUpdateRect(host->Handle(), &pending, FALSE));
  HDC dc = GetDC(host->Handle());
  // B's dithered middle, where the host was white before.
  const COLORREF face = SysRGB(COLOR_BTNFACE), light = SysRGB(COLOR_BTNHIGHLIGHT);
  // The dither alternates two colours, so neighbouring pixels must differ. Which of them comes
  // first is left open, because it depends on how the pattern is aligned.
  const COLORREF p1 = GetPixel(dc, 45, 10), p2 = GetPixel(dc, 46, 10);
  ReleaseDC(host->Handle(), dc);
  EXPECT_TRUE((p1 == face && p2 == light) || (p1 == light && p2 == face)) << p1 << " " << p2;
  EXPECT_EQ(BoundsOf(view, b), TRect(30, 0, 60, 22));
  // The host must not keep a pointer to the view into the teardown, where a late paint could still
  // use it.
  host->view = nullptr;
}

}  // namespace
