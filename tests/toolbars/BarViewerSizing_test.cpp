// What a viewer answers about its item: its size in both looks, whether it
// shows its caption and image, which images it uses, its hint and its
// accessibility role.
#include <string>

#include "ActnList.h"
#include "BarCommon.h"
#include "BarViewerFixture.h"
#include "Menus.h"

namespace {

using BarViewerSizingTest = BarViewerTest;

// Text sizes of the test font, measured on the canvas the viewers use.
struct TMetrics {
  // External leading lies outside tmHeight, so the menu row sizes add it separately while the
  // toolbar sizes use the height alone.
  int height, leading;
};
// Measures whichever font the canvas has at the moment of the call, so each test assigns the
// fixture's font to the canvas first.
TMetrics MetricsOf(TCanvas* Canvas) {
  TEXTMETRICA tm{};
  GetTextMetricsA(Canvas->Handle(), &tm);
  return {tm.tmHeight, tm.tmExternalLeading};
}
// The tests pass true for captions, where an ampersand marks the accelerator, and false for
// shortcut text.
int WidthOf(TCanvas* Canvas, const AnsiString& S, bool Prefix) {
  return GetTextWidth(Canvas->Handle(), S, Prefix);
}

// Expected sizes are built from text measured here, so they hold whatever font the machine
// supplies. Each case gets its own parent, item and view, then compares the viewer's answer with
// the sum in the table.
TEST_F(BarViewerSizingTest, ToolbarButtonSizes) {
  // The bitmap serves only for measuring; its 10 x 10 pixels do not limit the text extents.
  TPixelCanvas pc(10, 10, RGB(255, 255, 255));
  pc.canvas.Font()->Assign(font);
  const int th = MetricsOf(&pc.canvas).height;
  const int tw = WidthOf(&pc.canvas, "&Save", true);
  // The turned font of a vertical view measures the caption along its run.
  HFONT vertical = MakeVerticalFont(pc.canvas.Font());
  // The turned font goes straight into the device context without the canvas knowing, so it has to
  // be taken out again before the canvas is used for the cases below.
  HGDIOBJ old = SelectObject(pc.canvas.Handle(), vertical);
  const int vth = TextHeightOf(pc.pixels.dc), vtw = GetTextWidth(pc.pixels.dc, "&Save", true);
  // The old font returns first, because GDI must not be asked to delete a font that is still
  // selected into a device context.
  SelectObject(pc.pixels.dc, old);
  DeleteObject(vertical);
  TImageList* images = MakeImages();

  enum Kind { kPlain, kCombo, kArrow };
  // The kind picks the item class: plain items come from Make, while the combo and arrow cases are
  // both submenu items and differ only in SetDropdownCombo and the arrow option.
  struct Case {
    const char* what;
    Kind kind;
    bool image;
    TBarItemOptions options;
    TViewAxis axis;
    int width, height;  // expected
  };
  // If th were 13, the image beside the caption would give max(19, 22) = 22, so the image sets the
  // height, while the image above gives 6 + 13 + 16 = 35. In a vertical view the turned caption
  // swaps the axes: vth goes into the width and vtw into the height, and an extra for the arrow
  // then lands on the height. With kboNoRotation the unturned tw and th come back.
  const Case cases[] = {
      {"image beside the caption",
       kPlain,
       true,
       {},
       axHorizontal,
       6 + tw + 6 + 17,
       std::max(6 + th, 22)},
      {"image above the caption",
       kPlain,
       true,
       {kboImageAboveCaption},
       axHorizontal,
       std::max(6 + tw + 6, 23),
       6 + th + 16},
      {"caption only", kPlain, false, {}, axHorizontal, 6 + tw + 6, 6 + th},
      {"a split button adds 11", kCombo, false, {}, axHorizontal, 6 + tw + 6 + 11, 6 + th},
      {"a drop-down arrow adds 8 to the width",
       kArrow,
       false,
       {kboDropdownArrow},
       axHorizontal,
       6 + tw + 6 + 8,
       6 + th},
      {"a drop-down arrow adds 8 to the height of a vertical view",
       kArrow,
       false,
       {kboDropdownArrow},
       axVertical,
       6 + vth,
       6 + vtw + 6 + 8},
      {"a vertical caption runs along the height",
       kPlain,
       false,
       {},
       axVertical,
       6 + vth,
       6 + vtw + 6},
      {"an unturned caption in a vertical view",
       kPlain,
       false,
       {kboNoRotation},
       axVertical,
       6 + tw + 6,
       6 + th},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The running number keeps the item names of the cases apart.
    const std::string k = std::to_string(n++);
    auto* parent = Make<TBarSubmenuItem>("P" + k);
    // The cast gives both arms of the conditional one common pointer type; without it the two item
    // classes would not combine.
    TBarCustomItem* item = c.kind == kPlain ? static_cast<TBarCustomItem*>(Make("I" + k, parent))
                                            : Make<TBarSubmenuItem>("I" + k, parent);
    if (c.kind == kCombo) static_cast<TBarSubmenuItem*>(item)->SetDropdownCombo(true);
    item->SetCaption("&Save");
    // Each case gets kboToolbarStyle on top of its own options.
    item->SetOptions(c.options + kboToolbarStyle);
    // The display mode matters as much as the list and the index: in the default mode a toolbar
    // button with an image hides its caption, and the text would drop out of the "beside" width.
    if (c.image) {
      item->SetImages(images);
      item->SetImageIndex(0);
      item->SetDisplayMode(nbdmImageAndText);
    }
    // The view comes last, once the item has its caption, options and image, so the viewer is
    // asked about the finished item.
    TTestView* view = MakeView(true, parent, c.axis);
    TSize size = SizeOf(ViewerOf(view, item), &pc.canvas);
    EXPECT_EQ(size.cx, c.width) << c.what;
    EXPECT_EQ(size.cy, c.height) << c.what;
  }
}

// A row's width is the caption, an image column, 6 and one more row height. Menu text sizes differ
// from toolbar ones in that the leading counts too.
TEST_F(BarViewerSizingTest, MenuRowSizes) {
  TPixelCanvas pc(10, 10, RGB(255, 255, 255));
  pc.canvas.Font()->Assign(font);
  const TMetrics m = MetricsOf(&pc.canvas);
  // The test font's text is lower than a 16-pixel image: the image sets the
  // row's height (19), and without images the text does.
  ASSERT_LE(m.height + m.leading + 4, 19);
  // Height of a row that has no image list: with a text height of 13 and no leading it is 17, and
  // the image column is then 17 wide as well.
  const int plain = m.height + m.leading + 4;
  const int ow = WidthOf(&pc.canvas, "&Open", true);
  // Measured without prefix handling, unlike the caption in front of the tab.
  const int sw = WidthOf(&pc.canvas, "&Ctrl+O", false);
  TImageList* images = MakeImages();
  // Twice the usual width at the same height, so only the column may change: it becomes 35 wide,
  // which is 32 + 3, and the row stays 19 high.
  TImageList* wide = MakeImages(32, 16);

  struct Case {
    const char* what;
    const char* caption;
    TImageList* list;
    bool submenu;
    int width, height;
  };
  // For a caption 30 wide the first row is 30 + 19 + 6 + 19 = 74. A shortcut text 40 wide adds 40
  // + 19 - 6 = 53, making 127. The submenu row expects the same width as the ordinary one, so the
  // trailing 19 already covers its arrow.
  const Case cases[] = {
      // max(13 + 4, 16 + 3) = 19 high; an image column of MulDiv(19, 19, 19).
      {"with a 16 x 16 list", "&Open", images, false, ow + 19 + 6 + 19, 19},
      {"without a list the column is as wide as the row", "&Open", nullptr, false,
       ow + plain + 6 + plain, plain},
      {"a wide list widens the column", "&Open", wide, false, ow + MulDiv(35, 19, 19) + 6 + 19, 19},
      {"the shortcut text adds its width + height - 6", "&Open\t&Ctrl+O", images, false,
       ow + 19 + 6 + sw + 19 - 6 + 19, 19},
      {"a submenu row keeps room for its arrow", "&Open", images, true, ow + 19 + 6 + 19, 19},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string k = std::to_string(n++);
    auto* parent = Make<TBarSubmenuItem>("P" + k);
    // The list hangs on the parent and no row sets an image index, yet the expected widths include
    // the column: it is reserved for the whole menu, not for rows with a picture.
    parent->SetSubMenuImages(c.list);
    TBarCustomItem* item =
        c.submenu ? static_cast<TBarCustomItem*>(Make<TBarSubmenuItem>("I" + k)) : Make("I" + k);
    parent->Add(item);
    item->SetCaption(c.caption);
    TTestView* view = MakeView(false, parent);
    TSize size = SizeOf(ViewerOf(view, item), &pc.canvas);
    EXPECT_EQ(size.cx, c.width) << c.what;
    EXPECT_EQ(size.cy, c.height) << c.what;
  }
}

// The same separator is asked in both looks, because its size follows different rules on a toolbar
// and in a menu.
TEST_F(BarViewerSizingTest, SeparatorSizes) {
  TPixelCanvas pc(10, 10, RGB(255, 255, 255));
  pc.canvas.Font()->Assign(font);
  auto* separator = Make<TBarSeparatorItem>("Sep", root);
  TTestView* toolbar = MakeView(true);
  TTestView* menu = MakeView(false);
  EXPECT_TRUE(Is<TBarSeparatorItemViewer>(ViewerOf(toolbar, separator)));
  TSize t = SizeOf(ViewerOf(toolbar, separator), &pc.canvas);
  EXPECT_EQ(t.cx, 6);
  EXPECT_EQ(t.cy, 6);
  // In a menu the height follows the text: a text height of 13 gives (26 + 2) / 3 = 9, where plain
  // division of 26 by 3 would give 8.
  TSize m = SizeOf(ViewerOf(menu, separator), &pc.canvas);
  EXPECT_EQ(m.cx, 0);
  // Two thirds of the text height, rounded up.
  EXPECT_EQ(m.cy, (2 * TextHeightOf(pc.canvas.Handle()) + 2) / 3);
  // A separator must stay out of the width that buttons share with one another.
  EXPECT_FALSE(ViewerOf(toolbar, separator)->SharesWidth());
}

// ---------------------------------------------------------------------------
// Decision tables

TEST_F(BarViewerSizingTest, ShowsCaption) {
  // An image of -1 means none. The mode and the options are set exactly as listed, so a case that
  // needs the toolbar style has to name it.
  struct Case {
    const char* what;
    bool toolbar;
    const char* caption;
    int image;
    TBarItemDisplayMode mode;
    TBarItemOptions options;
    bool expected;
  };
  // Read the table as a chain of exceptions: a visible image hides the caption on a toolbar,
  // unless the image sits above it or the mode asks for text. Menu rows keep the caption until
  // they take both the toolbar style and the toolbar size. Emptiness is judged on the part before
  // the tab, and an empty caption still counts as shown when it sits under an image.
  const Case cases[] = {
      {"a caption without image", true, "Open", -1, nbdmDefault, {}, true},
      {"a toolbar button with an image hides it", true, "Open", 0, nbdmDefault, {}, false},
      {"... unless the image is above it",
       true,
       "Open",
       0,
       nbdmDefault,
       {kboImageAboveCaption},
       true},
      {"text only in menus hides it on a toolbar", true, "Open", 0, nbdmTextOnlyInMenus, {}, false},
      {"image and text shows it", true, "Open", 0, nbdmImageAndText, {}, true},
      {"text only shows it", true, "Open", 0, nbdmTextOnly, {}, true},
      {"a menu row always shows it", false, "Open", 0, nbdmDefault, {}, true},
      {"a menu row of toolbar size hides it",
       false,
       "Open",
       0,
       nbdmDefault,
       {kboToolbarStyle, kboToolbarSize},
       false},
      {"an empty caption", true, "", -1, nbdmDefault, {}, false},
      {"an empty caption keeps a line under the image",
       true,
       "",
       0,
       nbdmDefault,
       {kboImageAboveCaption},
       true},
      {"only shortcut text is an empty caption", false, "\tCtrl+O", -1, nbdmDefault, {}, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string k = std::to_string(n++);
    auto* parent = Make<TBarSubmenuItem>("P" + k);
    auto* item = Make("I" + k, parent);
    item->SetCaption(c.caption);
    // No image list is attached here; the index alone makes the item count as having an image.
    item->SetImageIndex(c.image);
    item->SetDisplayMode(c.mode);
    item->SetOptions(c.options);
    EXPECT_EQ(ViewerOf(MakeView(c.toolbar, parent), item)->ShowsCaption(), c.expected) << c.what;
  }
}

TEST_F(BarViewerSizingTest, ShowsImage) {
  // A missing index or text-only mode hides the image in the cases listed. For nbdmTextOnlyInMenus
  // the look decides: shown on a toolbar, hidden in a menu, and shown again in a menu once the
  // item has kboToolbarStyle, with no need for kboToolbarSize.
  struct Case {
    int image;
    TBarItemDisplayMode mode;
    bool toolbar;
    TBarItemOptions options;
    bool expected;
  };
  const Case cases[] = {
      {-1, nbdmDefault, true, {}, false},
      {0, nbdmDefault, false, {}, true},
      {0, nbdmImageAndText, false, {}, true},
      {0, nbdmTextOnly, true, {}, false},
      {0, nbdmTextOnlyInMenus, true, {}, true},
      {0, nbdmTextOnlyInMenus, false, {}, false},
      {0, nbdmTextOnlyInMenus, false, {kboToolbarStyle}, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string k = std::to_string(n++);
    auto* parent = Make<TBarSubmenuItem>("P" + k);
    auto* item = Make("I" + k, parent);
    item->SetImageIndex(c.image);
    item->SetDisplayMode(c.mode);
    item->SetOptions(c.options);
    // These cases have no description, so a failure is reported by its position in the table,
    // counted from 0.
    EXPECT_EQ(ViewerOf(MakeView(c.toolbar, parent), item)->ShowsImage(), c.expected)
        << "case " << k;
  }
}

TEST_F(BarViewerSizingTest, GetImageListLooksAtTheItemThenUpTheViews) {
  // Four separate lists, so that comparing pointers tells exactly which level of the search
  // answered.
  TImageList* own = MakeImages();
  TImageList* parentImages = MakeImages();
  TImageList* linkedImages = MakeImages();
  TImageList* outerImages = MakeImages();
  struct Case {
    const char* what;
    bool itemImages, parentImages, link, linkImages, outer;
    TImageList* expected;
  };
  // Each step of the search is reached by emptying the ones before it: the item, the submenu it is
  // really listed in, the submenu being viewed, then the view above. In the third case the linked
  // submenu has no list, so the search falls back to the parent's instead of jumping to the outer
  // view.
  const Case cases[] = {
      {"the item's own list first", true, true, true, true, true, own},
      {"the listed item's submenu images", false, true, true, true, true, linkedImages},
      {"the parent item's when the linked one has none", false, true, true, false, true,
       parentImages},
      {"the parent item's", false, true, false, false, true, parentImages},
      {"the parent view's", false, false, false, false, true, outerImages},
      {"none", false, false, false, false, false, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string k = std::to_string(n++);
    auto* outerRoot = Make<TBarSubmenuItem>("O" + k);
    auto* parent = Make<TBarSubmenuItem>("P" + k, outerRoot);
    auto* linked = Make<TBarSubmenuItem>("L" + k);
    // In the linked cases the item belongs to the other submenu and appears under the parent only
    // through SetLinkSubitems, which separates the item's real parent from the one the view shows.
    auto* item = Make("I" + k, c.link ? static_cast<TBarCustomItem*>(linked) : parent);
    if (c.itemImages) item->SetImages(own);
    if (c.parentImages) parent->SetSubMenuImages(parentImages);
    if (c.link) parent->SetLinkSubitems(linked);
    if (c.linkImages) linked->SetSubMenuImages(linkedImages);
    if (c.outer) outerRoot->SetSubMenuImages(outerImages);
    TTestView* outer = MakeView(true, outerRoot);
    // Passing the outer view as the parent view is what lets the search climb to outerRoot's
    // images.
    TTestView* view = MakeView(false, parent, axHorizontal, outer);
    EXPECT_EQ(ViewerOf(view, item)->GetImageList(), c.expected) << c.what;
  }
}

TEST_F(BarViewerSizingTest, SharesWidthAndDrawsRotated) {
  struct Case {
    const char* what;
    bool toolbar;
    TViewAxis axis;
    TBarItemOptions options;
    bool shares, rotated;
  };
  // Sharing needs kboImageAboveCaption and kboSameWidth together, and toolbar looks: a menu row
  // qualifies only with the toolbar style and size. Rotation needs a vertical axis and is
  // cancelled by kboNoRotation or by an image above the caption; a floating toolbar does not
  // rotate.
  const Case cases[] = {
      {"image above, same width, toolbar",
       true,
       axHorizontal,
       {kboImageAboveCaption, kboSameWidth},
       true,
       false},
      {"image above only", true, axHorizontal, {kboImageAboveCaption}, false, false},
      {"same width only", true, axHorizontal, {kboSameWidth}, false, false},
      {"menu row", false, axHorizontal, {kboImageAboveCaption, kboSameWidth}, false, false},
      {"menu row of toolbar size",
       false,
       axHorizontal,
       {kboImageAboveCaption, kboSameWidth, kboToolbarStyle, kboToolbarSize},
       true,
       false},
      {"vertical toolbar", true, axVertical, {}, false, true},
      {"vertical, no rotation", true, axVertical, {kboNoRotation}, false, false},
      {"vertical, image above", true, axVertical, {kboImageAboveCaption}, false, false},
      {"floating toolbar", true, axFloating, {}, false, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string k = std::to_string(n++);
    auto* parent = Make<TBarSubmenuItem>("P" + k);
    auto* item = Make("I" + k, parent);
    item->SetOptions(c.options);
    TBarItemViewer* viewer = ViewerOf(MakeView(c.toolbar, parent, c.axis), item);
    EXPECT_EQ(viewer->SharesWidth(), c.shares) << c.what;
    EXPECT_EQ(viewer->DrawsRotated(), c.rotated) << c.what;
  }
}

TEST_F(BarViewerSizingTest, CaptionTextStopsAtTheTab) {
  auto* item = Make("Open", root);
  item->SetCaption("&Open\t&Ctrl+O");
  // The viewer answers with the part before the tab and the item with the part after it. Both keep
  // their ampersands, and the tab itself belongs to neither.
  TBarItemViewer* viewer = ViewerOf(MakeView(false), item);
  EXPECT_EQ(viewer->GetCaptionText(), "&Open");
  EXPECT_EQ(item->GetShortCutText(), "&Ctrl+O");
}

// ---------------------------------------------------------------------------
// Hints

class THintAnswer : public TObject {
  KL_CLASS(THintAnswer, TObject)
 public:
  // Stands in for an action's hint handler. An empty text leaves the incoming hint untouched,
  // whereas the show flag is written on every call.
  void Hint(AnsiString& HintStr, bool& CanShow) {
    if (!text.empty()) HintStr = text;
    CanShow = show;
  }
  AnsiString text;
  bool show = true;
};

TEST_F(BarViewerSizingTest, GetHint) {
  // The setting belongs to the application object and outlives this test, so it is kept here and
  // put back at the end.
  const bool oldShortCuts = Application->HintShortCuts();
  // One object answers for both action cases and is loaded anew for each. The handler is bound to
  // it, so it must live until the last GetHint.
  Owned<THintAnswer> answer(Create<THintAnswer>());
  enum Kind { kItem, kSubmenu, kCombo };
  struct Case {
    const char* what;
    Kind kind;
    bool toolbar;
    const char* hint;
    const char* caption;
    bool shortCuts;
    TShortCut shortCut;
    int action;  // 0 none, 1 handler answering True with a text, 2 answering False
    const char* expected;
  };
  const TShortCut ctrlO = ShortCut('O', TShiftState{ssCtrl});
  // The order of the steps shows in the results: take the hint up to the bar, or else the caption
  // stripped of its ampersand and of trailing dots or colon; then append the shortcut in brackets
  // if hints show shortcuts and the item has one. A submenu with a visible caption gets no hint
  // from it, but a split button does.
  const Case cases[] = {
      {"the short hint", kItem, true, "Open file|Opens a file", "&Open", false, 0, 0, "Open file"},
      {"the caption without accelerator and dots", kItem, true, "", "&Open...", false, 0, 0,
       "Open"},
      {"the caption without the colon", kItem, true, "", "Name:", false, 0, 0, "Name"},
      {"a submenu whose caption shows has none", kSubmenu, false, "", "&File", false, 0, 0, ""},
      {"a split button takes its caption", kCombo, false, "", "&File", false, 0, 0, "File"},
      {"a submenu showing only its image takes its caption", kSubmenu, true, "", "&File", false, 0,
       0, "File"},
      {"the shortcut is appended", kItem, true, "", "&Open", true, ctrlO, 0, "Open (Ctrl+O)"},
      {"... only when hints show shortcuts", kItem, true, "", "&Open", false, ctrlO, 0, "Open"},
      {"... and the item has one", kItem, true, "", "&Open", true, 0, 0, "Open"},
      {"the action's handler changes it", kItem, true, "Open", "&Open", false, 0, 1, "Changed"},
      {"the action's handler hides it", kItem, true, "Open", "&Open", true, ctrlO, 2, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string k = std::to_string(n++);
    Application->SetHintShortCuts(c.shortCuts);
    auto* parent = Make<TBarSubmenuItem>("P" + k);
    TBarCustomItem* item = c.kind == kItem ? static_cast<TBarCustomItem*>(Make("I" + k))
                                           : Make<TBarSubmenuItem>("I" + k);
    if (c.kind == kCombo) static_cast<TBarSubmenuItem*>(item)->SetDropdownCombo(true);
    // The action carries the same caption and hint as the item receives below, so linking the two
    // cannot change what the case is about.
    if (c.action) {
      auto* action = Create<TAction>(owner);
      action->SetCaption(c.caption);
      action->SetHint(c.hint);
      // In the refusing case the text stays empty and only the flag is false. The item has both a
      // hint and a shortcut there, so the empty result proves that the refusal discards
      // everything.
      answer->text = c.action == 1 ? "Changed" : "";
      answer->show = c.action == 1;
      action->OnHint = THintEvent(answer.get(), &THintAnswer::Hint);
      item->SetAction(action);
    }
    parent->Add(item);
    item->SetCaption(c.caption);
    item->SetHint(c.hint);
    item->SetShortCut(c.shortCut);
    // In the default display mode an image hides a toolbar caption, which the submenu case needs
    // in order to fall back on its caption.
    if (c.toolbar) item->SetImageIndex(0);
    EXPECT_EQ(ViewerOf(MakeView(c.toolbar, parent), item)->GetHint(), c.expected) << c.what;
  }
  Application->SetHintShortCuts(oldShortCuts);
}

// ---------------------------------------------------------------------------
// Accessibility roles

TEST_F(BarViewerSizingTest, AccessibleRole) {
  auto* control = Create<TBarControlItem>(owner);
  auto* separator = Make<TBarSeparatorItem>("Sep", root);
  auto* item = Make("Item", root);
  auto* submenu = Make<TBarSubmenuItem>("Sub", root);
  root->Add(control);
  TTestView* toolbar = MakeView(true);
  TTestView* popup = MakeView(false);
  TTestView* menuBar = MakeView(true);
  // A menu bar is a toolbar view with this trait, and the trait alone turns an item's role from 43
  // into 12.
  menuBar->SetStyle(TViewTraits{vtActsAsMenuBar});
  struct Case {
    const char* what;
    TBarView* view;
    TBarCustomItem* item;
    int role;
  };
  // Control items and separators are recognised by their class, and a separator keeps 21 in both
  // looks. For the others the view decides: 12 in a popup or a menu bar, and on a plain toolbar 57
  // for a submenu and 43 for an ordinary item.
  const Case cases[] = {
      {"control item", toolbar, control, 10},         {"separator", toolbar, separator, 21},
      {"separator in a popup", popup, separator, 21}, {"item of a popup", popup, item, 12},
      {"submenu of a popup", popup, submenu, 12},     {"item of a menu bar", menuBar, item, 12},
      {"submenu on a toolbar", toolbar, submenu, 57}, {"item on a toolbar", toolbar, item, 43},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ViewerOf(c.view, c.item)->AccessibleRole(), c.role) << c.what;
}

TEST_F(BarViewerSizingTest, IsAccessibleWhenShownOrHiddenOnlyByOverflowOrScrolling) {
  auto* item = Make("Item", root);
  TBarItemViewer* viewer = ViewerOf(MakeView(true), item);
  // A fresh viewer has none of the three flags set. Below, each flag is cleared before the next
  // one is set, so each is shown to be sufficient by itself.
  EXPECT_FALSE(viewer->IsAccessible());
  viewer->SetPastEdge(true);
  EXPECT_TRUE(viewer->IsAccessible());
  viewer->SetPastEdge(false);
  viewer->SetClipped(true);
  EXPECT_TRUE(viewer->IsAccessible());
  viewer->SetClipped(false);
  viewer->SetShown(true);
  EXPECT_TRUE(viewer->IsAccessible());
}

TEST_F(BarViewerSizingTest, AQueuedNoticeOfAFreedViewerRunsNothing) {
  auto* item = Make("Item", root);
  TTestView* view = MakeView(true);
  ViewerOf(view, item)->QueueAccNotice(1);
  // Makes sure a notice really is waiting; otherwise the count of 0 at the end would prove
  // nothing.
  EXPECT_EQ(ClickQueueSlotCount(), 1);
  // The viewer goes away with its view while the notice is still queued. Processing the messages
  // must then release the slot without calling into the freed viewer.
  view->Free();
  Application->ProcessMessages();
  EXPECT_EQ(ClickQueueSlotCount(), 0);
}

}  // namespace
