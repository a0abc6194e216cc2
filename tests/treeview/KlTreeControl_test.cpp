// The tree control: a new tree's settings and window, the application's
// three stored forms, the update bracket, the forwarding of the view's input,
// the header's wiring, copying from another tree and destruction.
#include "KlTreeControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Forms.h"
#include "ImgList.h"
#include "ItemDataFixtures.h"

namespace tree_control_test {

using kl::TKlHeader;
using kl::TKlHeaderSection;
using kl::TKlHeaderSections;

// Counters that the items and sections of one tree share. The "made" totals only grow, so they
// also reveal objects created while the tree is being destroyed, which the "alive" counts alone
// would miss.
struct TCounts {
  int itemsAlive = 0, itemsMade = 0, sectionsAlive = 0, sectionsMade = 0;
};

// The log a tree subclass and its view keep of the deferred work.
struct TLog {
  std::vector<std::string> entries;
  void Add(const std::string& S) { entries.push_back(S); }
  // Swapping leaves the log empty, so a test can drop the noise of its setup and then look at one
  // step alone.
  std::vector<std::string> Take() {
    std::vector<std::string> r;
    r.swap(entries);
    return r;
  }
};

// Logs each piece of deferred work before running the inherited one, so nested calls appear after
// their caller.
class TRecView : public TKlTreeView {
  KL_CLASS(TRecView, TKlTreeView)
 public:
  using TKlTreeView::TKlTreeView;
  // Stays null until CreateView sets it. The view may already work while it is being created,
  // which is why the overrides test it.
  TLog* log = nullptr;
  void CalcTreeWidth() override {
    if (log) log->Add("width");
    TKlTreeView::CalcTreeWidth();
  }
  void ApplyTopIndex(int Index) override {
    if (log) log->Add("top " + std::to_string(Index));
    TKlTreeView::ApplyTopIndex(Index);
  }
  void DoRedraw() override {
    if (log) log->Add("redraw");
    TKlTreeView::DoRedraw();
  }
  // Only logs and does not call the inherited method, so no edit is really ended in these tests.
  void DoEndEdit(bool Cancel) override {
    if (log) log->Add(Cancel ? "end edit cancel" : "end edit keep");
  }
};

class TCountedItem : public TKlTreeItem {
  KL_CLASS(TCountedItem, TKlTreeItem)
 public:
  // Defined below TRecTree, because it needs the complete class to reach the counters.
  explicit TCountedItem(IKlTreeHost* AOwner);
  ~TCountedItem() override { --counts_->itemsAlive; }

 private:
  // Points at counters held by the test, which must outlive the tree.
  TCounts* counts_;
};

// Receives its counters as a constructor argument. Items can't, because they are made from a class
// reference with the owner as their one argument.
class TCountedSection : public TKlHeaderSection {
  KL_CLASS(TCountedSection, TKlHeaderSection)
 public:
  TCountedSection(kl::TCustomKlHeader* AOwner, TCounts* Counts)
      : TKlHeaderSection(AOwner), counts_(Counts) {
    ++counts_->sectionsAlive;
    ++counts_->sectionsMade;
  }
  ~TCountedSection() override { --counts_->sectionsAlive; }

 private:
  TCounts* counts_;
};

class TCountedSections : public TKlHeaderSections {
  KL_CLASS(TCountedSections, TKlHeaderSections)
 public:
  TCountedSections(kl::TCustomKlHeader* AOwner, TCounts* Counts)
      : TKlHeaderSections(AOwner), counts_(Counts) {}
  // Every section the header adds comes through here, so AddSection in a test yields counted
  // sections.
  TKlHeaderSection* CreateSection() override { return Create<TCountedSection>(Owner(), counts_); }

 private:
  TCounts* counts_;
};

class TCountedHeader : public TKlHeader {
  KL_CLASS(TCountedHeader, TKlHeader)
 public:
  TCountedHeader(TComponent* AOwner, TCounts* Counts) : TKlHeader(AOwner), counts_(Counts) {}
  // Passes the header as owner and the counters on to the list, which gives them to each section.
  kl::TKlHeaderSections* CreateSections() override {
    return Create<TCountedSections>(this, counts_);
  }

 private:
  TCounts* counts_;
};

// A tree whose factories make recording and counting parts, and whose
// deferred operations are logged.
class TRecTree : public TKlTree {
  KL_CLASS(TRecTree, TKlTree)
 public:
  // A null Counts leaves the items and the header to the inherited factories. The log is required,
  // since the overrides use it without a check.
  TRecTree(TComponent* AOwner, TLog* Log, TCounts* Counts)
      : TKlTree(AOwner), log_(Log), counts_(Counts) {}
  TCounts* Counts() const { return counts_; }
  // The cast holds because CreateView makes no other kind of view.
  TRecView* RecView() const { return static_cast<TRecView*>(View()); }
  // The filter, scroll bar, column size and sort event overrides log and do nothing else. A test
  // that needs their real effect has to use a plain TKlTree.
  void ApplyFilterVisibility() override { log_->Add("filter"); }
  // Sort does call the inherited method, so the begin and end that it fires itself follow the
  // "sort" entry.
  void Sort(bool Recursive) override {
    log_->Add("sort");
    TKlTree::Sort(Recursive);
  }
  void UpdateScrollBars() override { log_->Add("scrollbars"); }
  void AutoSizeAllColumns() override { log_->Add("autosize"); }
  void DoSortBegin() override { log_->Add("sort begin"); }
  void DoSortEnd() override { log_->Add("sort end"); }
  void ArrangeChildrenLogged() { ArrangeChildren(); }

 protected:
  // A virtual call made in the TKlTree constructor would not reach this override. The factories
  // therefore have to run after the whole object is constructed, when log_ and counts_ are set.
  TKlTreeItems* CreateItems() override {
    return counts_ ? CreateItemsExt(&TCountedItem::StaticClass()) : TKlTree::CreateItems();
  }
  kl::TCustomKlHeader* CreateHeader() override {
    return counts_ ? Create<TCountedHeader>(this, counts_) : TKlTree::CreateHeader();
  }
  TKlTreeView* CreateView() override {
    // Whatever the view does inside Create goes unlogged, because its log is set on the next line.
    auto* v = Create<TRecView>(this);
    v->log = log_;
    return v;
  }

 private:
  TLog* log_;
  TCounts* counts_;
};

// The cast from the host interface is valid only for a TRecTree. This item class must therefore be
// made by no other tree, and only with counters, as the pointer is used at once.
TCountedItem::TCountedItem(IKlTreeHost* AOwner)
    : TKlTreeItem(AOwner), counts_(static_cast<TRecTree*>(AOwner)->Counts()) {
  ++counts_->itemsAlive;
  ++counts_->itemsMade;
}

class TreeControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
  }
  // The form owns the trees, so freeing it frees those a test left behind. The log is a member and
  // outlives this call, so a view may still write to it while it is destroyed.
  void TearDown() override { form->Free(); }

  // Gives the tree a parent, without which it could not create its window.
  TRecTree* NewTree(TCounts* Counts = nullptr) {
    auto* t = Create<TRecTree>(form, &log, Counts);
    t->SetParent(form);
    return t;
  }

  TForm* form = nullptr;
  TLog log;
};

// --- a new tree

TEST_F(TreeControlTest, ANewTreeHasTheDefaults) {
  // The tree has no parent here, so these values must hold before any window exists.
  TKlTree* t = Create<TKlTree>(form);
  EXPECT_EQ(t->Width(), 200);
  EXPECT_EQ(t->Height(), 100);
  EXPECT_EQ(t->ItemIndent(), 17);
  EXPECT_EQ(t->CheckBoxSize(), 15);
  EXPECT_TRUE(t->OwnerDrawMask() == L"~~@~~");
  EXPECT_EQ(t->PathSeparator(), '\\');
  EXPECT_EQ(t->StoragePath(), "Tree");
  EXPECT_EQ(t->LineHintColor(), t->BkColor());
  // A font height of -11 asks for 11 + 4 = 15 pixels. The line height of 17 below is therefore not
  // the font's but equals the indent.
  EXPECT_EQ(t->Font()->Height(), -11);
  EXPECT_EQ(t->LineHeight(), 17);
  EXPECT_EQ(t->DefaultLineHeight(), 17);
  EXPECT_TRUE(t->MultiSelect());
  ASSERT_NE(t->SelectedList(), nullptr);
  EXPECT_EQ(t->SelectedList()->Count(), 0);
  EXPECT_EQ(t->SortType(), stText);
  EXPECT_EQ(t->SortDir(), sdAscend);
  EXPECT_EQ(t->SortSection(), 0);
  EXPECT_EQ(t->SortMode(), smNone);
  EXPECT_FALSE(t->ShowColumns());
  EXPECT_FALSE(t->Header()->Visible());
  EXPECT_FALSE(t->HorzScrollBar()->Visible());
  EXPECT_FALSE(t->VertScrollBar()->Visible());
  EXPECT_TRUE(t->UseCustomScrollBars());
  EXPECT_EQ(t->HintType(), shtHintOrText);
  EXPECT_EQ(t->MainTextType(), sftText);
  EXPECT_TRUE(t->AutoLineHeight());
  EXPECT_EQ(t->DragType(), dtFramework);
  EXPECT_EQ(t->DropTarget(), nullptr);
  EXPECT_TRUE(t->HorzScrollBar()->NoScrollMessages());
  EXPECT_TRUE(t->VertScrollBar()->NoScrollMessages());
  EXPECT_TRUE(t->VertScrollBar()->ShowTrackHint());
  EXPECT_EQ(t->VertScrollBar()->Kind(), sbVertical);
  EXPECT_TRUE(t->Header()->MultiSort());
  EXPECT_FALSE(t->ChangeTimer()->Enabled());
  EXPECT_EQ(t->View()->Owner(), t);
  EXPECT_EQ(t->View()->Parent(), t);
  EXPECT_EQ(t->Header()->Parent(), t);
}

TEST_F(TreeControlTest, TheWindowHasBothScrollStylesAndAClientEdge) {
  TKlTree* t = Create<TKlTree>(form);
  t->SetParent(form);
  HWND w = t->Handle();
  LONG style = GetWindowLongA(w, GWL_STYLE);
  LONG ex = GetWindowLongA(w, GWL_EXSTYLE);
  EXPECT_TRUE(style & WS_HSCROLL);
  EXPECT_TRUE(style & WS_VSCROLL);
  EXPECT_TRUE(t->Ctl3D());
  EXPECT_FALSE(style & WS_BORDER);
  EXPECT_TRUE(ex & WS_EX_CLIENTEDGE);
  // Reads the style of the window class rather than of the window. Without the two redraw flags,
  // resizing does not invalidate the whole client area.
  DWORD cls = GetClassLongA(w, GCL_STYLE);
  EXPECT_FALSE(cls & CS_HREDRAW);
  EXPECT_FALSE(cls & CS_VREDRAW);
}

TEST_F(TreeControlTest, TheViewNeedsATreeAsOwner) {
  // The view casts its owner to a tree while it is created, so both a wrong owner and a missing
  // one end in the cast error.
  EXPECT_THROW(Create<TKlTreeView>(form), EInvalidCast);
  EXPECT_THROW(Create<TKlTreeView>(nullptr), EInvalidCast);
}

TEST_F(TreeControlTest, DefaultLineHeightFollowsFontIndentCheckBoxesAndLines) {
  TKlTree* t = Create<TKlTree>(form);
  struct Case {
    int fontHeight, indent;
    bool checkboxes, barStyle, horizontalLines;
    int expected;
  } cases[] = {
      {-11, 17, false, false, false, 17}, {-16, 17, false, false, false, 20},
      {16, 17, false, false, false, 18},  {-11, 25, true, false, false, 25},
      {-11, 17, false, true, false, 19},  {-11, 17, false, false, true, 18},
      {-11, 17, false, true, true, 19},   {-3, 5, true, false, false, 7},
  };
  // One tree runs through all the cases, so each sets every input again.
  for (const Case& c : cases) {
    t->Font()->SetHeight(c.fontHeight);
    t->SetItemIndent(c.indent);
    t->SetShowCheckboxes(c.checkboxes);
    t->SetBarStyle(c.barStyle);
    t->SetHorizontalLines(c.horizontalLines);
    EXPECT_EQ(t->DefaultLineHeight(), c.expected) << c.fontHeight << " " << c.indent;
    // With automatic line height on, each setter must also bring the line height itself up to
    // date.
    EXPECT_EQ(t->LineHeight(), c.expected) << "AutoLineHeight keeps it";
    t->SetBarStyle(false);
  }
}

TEST_F(TreeControlTest, ImagesRaiseTheLineHeight) {
  TKlTree* t = Create<TKlTree>(form);
  TImageList* images = Create<TImageList>(form);
  // 24 is above the 17 of font and indent, so the images decide the height while they are shown.
  images->SetHeight(24);
  t->SetImages(images);
  EXPECT_EQ(t->LineHeight(), 24);
  t->SetShowImages(false);
  EXPECT_EQ(t->LineHeight(), 17);
  // Images are shown again before the list is freed. The return to 17 then comes from the cleared
  // reference and not from hidden images.
  t->SetShowImages(true);
  images->Free();  // the free notification clears the reference
  EXPECT_EQ(t->Images(), nullptr);
  EXPECT_EQ(t->LineHeight(), 17);
}

TEST_F(TreeControlTest, LineHeightIsRefusedWhileAutomatic) {
  TKlTree* t = Create<TKlTree>(form);
  // While the height is automatic the setter changes nothing, not even for later: the tree stays
  // at 17.
  t->SetLineHeight(30);
  EXPECT_EQ(t->LineHeight(), 17);
  t->SetAutoLineHeight(false);
  t->SetLineHeight(30);
  EXPECT_EQ(t->LineHeight(), 30);
  // Zero stands for the default height, so the result is 17 and not an empty row.
  t->SetLineHeight(0);
  EXPECT_EQ(t->LineHeight(), 17);
}

// --- the application's forms

struct TFormTree {
  const char* name;
  // Negative as in a Windows font description, so the expected line height is -fontHeight + 4.
  int fontHeight;
  // Chooses between two sets of settings: a tree with images and lines, or one with stored items
  // and neither images nor buttons.
  bool passwordPanel;
};

// Sets a tree as the application's stored forms do, inside the form's
// loading bracket, and ends it with Loaded.
TKlTree* LoadFormTree(TForm* Form, const TFormTree& F, TImageList* Images) {
  // The tree is created inside the bracket so that it is loading too. The setters may then run in
  // any stored order, and what depends on several of them is settled at the end.
  Form->BeginLoading();
  TKlTree* t = Create<TKlTree>(Form);
  t->SetParent(Form);
  t->SetShowCheckboxes(true);
  t->SetSortType(stCustom);
  t->SetStoragePath("Tree");
  t->SetVirtualityLevel(vlNone);
  t->SetOwnerDrawMask(L"~~@~~");
  // This value does not last. Automatic line height is on, so the end of loading works it out from
  // the font: a height of -14 gives 18.
  t->SetLineHeight(17);
  t->SetHeaderHeight(19);
  t->SetRowSelect(false);
  t->SetFullRowSelect(false);
  t->SetDrawFocusRect(false);
  t->SetMouseFrameSelect(true);
  t->SetIncrementalSearch(false);
  t->SetDoInplaceEdit(false);
  t->SetTracking(false);
  t->SetUnderlineTracked(false);
  t->SetExplorerEditMode(false);
  t->SetAutoCollapse(false);
  t->SetIgnoreEnabled(false);
  t->SetKeepSelectionWithinLevel(false);
  t->SetScrollbarOpposite(false);
  t->SetShowLeafButton(false);
  t->SetHeaderHotTrack(false);
  t->SetDefaultSectionWidth(120);
  t->SetGradientSteps(64);
  t->SetLeftPosition(0);
  t->SetBorderSides(kl::AllBorderSides);
  t->SetColor(clWindow);
  t->Font()->SetName("Tahoma");
  t->Font()->SetHeight(F.fontHeight);
  if (F.passwordPanel) t->Font()->SetStyle(TFontStyles{fsBold});
  t->HeaderFont()->SetHeight(-11);
  {
    tree_tests::Bytes sections;
    sections.I32(-11).I32(0);
    TMemoryStream* s = Create<TMemoryStream>();
    s->WriteBuffer(sections.b.data(), sections.Size());
    // Writing leaves the position at the end of the stream, so without this ReadData would find
    // nothing.
    s->SetPosition(0);
    // The data holds no section, so the list is still empty afterwards and the columns stay
    // hidden.
    t->HeaderSections()->ReadData(s);
    s->Free();
  }
  t->VertScrollBarStyles()->SetShowTrackHint(true);
  // The widths and button sizes set here give way to the system's, because UseSystemMetrics stays
  // on.
  t->VertScrollBarStyles()->SetWidth(17);
  t->VertScrollBarStyles()->SetButtonSize(8);
  t->HorzScrollBarStyles()->SetWidth(17);
  t->HorzScrollBarStyles()->SetButtonSize(17);
  if (!F.passwordPanel) {
    t->SetAlwaysKeepFocus(true);
    t->SetHideFocusRect(true);
    t->SetHideHintOnTimer(true);
    t->SetImages(Images);
    t->SetLinesColor(clBlack);
    t->SetShowRoot(true);
    t->SetVerticalLines(true);
    t->VertScrollBarStyles()->SetMinThumbSize(16);
  } else {
    std::string data = tree_tests::PanelData();
    TMemoryStream* s = Create<TMemoryStream>();
    s->WriteBuffer(data.data(), static_cast<int>(data.size()));
    s->SetPosition(0);
    // The items are read while the form is still loading, so the work they call for waits for
    // EndLoading.
    t->Items()->ReadData(s);
    s->Free();
    t->SetAlign(alTop);
    t->SetShowButtons(false);
    t->SetShowImages(false);
    t->SetShowLines(false);
    t->SetUseCustomScrollBars(false);
    t->SetTextColor(clNavy);
    t->SetBkColor(clInfoBk);
    t->SetFocusedSelectColor(clTeal);
  }
  Form->EndLoading();
  return t;
}

TEST_F(TreeControlTest, TheThreeStoredFormsLoad) {
  TImageList* images = Create<TImageList>(form);
  images->SetHeight(16);
  // It has only default settings, so its bars show the system's sizes without fixed numbers in the
  // test.
  TKlTree* plain = Create<TKlTree>(form);  // for the system sizes of the bars
  // The expected line heights are 18, 20 and 19, each different from the stored 17.
  const TFormTree forms[] = {{"export", -14, false}, {"report", -16, false}, {"panel", -15, true}};
  for (const TFormTree& f : forms) {
    SCOPED_TRACE(f.name);
    TKlTree* t = LoadFormTree(form, f, images);
    EXPECT_FALSE(t->ComponentState().Contains(csLoading));
    EXPECT_EQ(t->LineHeight(), t->DefaultLineHeight());
    // Proves that the stored height was replaced and not merely kept by chance.
    EXPECT_NE(t->LineHeight(), 17);
    EXPECT_EQ(t->LineHeight(), -f.fontHeight + 4);
    EXPECT_EQ(t->HeaderHeight(), 19);
    EXPECT_TRUE(t->ShowCheckboxes());
    EXPECT_EQ(t->SortType(), stCustom);
    EXPECT_FALSE(t->RowSelect());
    EXPECT_FALSE(t->FullRowSelect());
    EXPECT_FALSE(t->DrawFocusRect());
    EXPECT_FALSE(t->DoInplaceEdit());
    EXPECT_FALSE(t->Tracking());
    EXPECT_EQ(t->DefaultSectionWidth(), 120);
    EXPECT_EQ(t->HeaderSections()->Count(), 0);
    EXPECT_FALSE(t->ShowColumns());
    EXPECT_FALSE(t->Header()->Visible());
    EXPECT_TRUE(t->VertScrollBar()->ShowTrackHint());
    EXPECT_TRUE(t->VertScrollBarStyles()->UseSystemMetrics());
    // The sizes stored in the form must have no effect, so the bars match those of the untouched
    // tree.
    EXPECT_EQ(t->VertScrollBar()->Width(), plain->VertScrollBar()->Width());
    EXPECT_EQ(t->VertScrollBar()->ButtonSize(), plain->VertScrollBar()->ButtonSize());
    EXPECT_EQ(t->HorzScrollBar()->Height(), plain->HorzScrollBar()->Height());
    EXPECT_EQ(t->HorzScrollBar()->ButtonSize(), plain->HorzScrollBar()->ButtonSize());
    // The header font was stored with height -11, yet the header shows the tree's font.
    EXPECT_EQ(t->Header()->Font()->Height(), t->Font()->Height());  // HeaderUseTreeFont
    if (!f.passwordPanel) {
      EXPECT_EQ(t->VertScrollBar()->MinThumbSize(), 16);
      EXPECT_TRUE(t->AlwaysKeepFocus());
      EXPECT_TRUE(t->HideFocusRect());
      EXPECT_TRUE(t->HideHintOnTimer());
      EXPECT_EQ(t->Images(), images);
      EXPECT_EQ(t->LinesColor(), clBlack);
      EXPECT_TRUE(t->ShowRoot());
      EXPECT_TRUE(t->VerticalLines());
    } else {
      EXPECT_FALSE(t->UseCustomScrollBars());
      EXPECT_FALSE(t->ShowButtons());
      EXPECT_FALSE(t->ShowImages());
      EXPECT_FALSE(t->ShowLines());
      EXPECT_EQ(t->TextColor(), clNavy);
      EXPECT_EQ(t->BkColor(), clInfoBk);
      EXPECT_EQ(t->FocusedSelectColor(), clTeal);
      // Fatal on a mismatch, because the loop below reads nine items by index.
      ASSERT_EQ(t->Items()->GetCount(), 9);
      for (int i = 0; i < 9; ++i) {
        TKlTreeItem* item = t->Items()->GetItem(i);
        EXPECT_TRUE(item->ShowCheckBox());
        EXPECT_EQ(WideStringToString(item->GetText()), tree_tests::kPanelFields[i]);
        // The first of the nine fields is the one stored in bold.
        EXPECT_EQ(item->GetState(isBold), i == 0);
      }
    }
  }
}

// --- the update bracket

TEST_F(TreeControlTest, NestedBracketsRunTheDeferredWorkOnceInOrder) {
  TRecTree* t = NewTree();
  // Both windows are created up front, so the work that goes with their creation is not mixed into
  // the log under test.
  t->HandleNeeded();
  t->View()->HandleNeeded();
  // The filter step is expected below, so filtering has to be on.
  t->SetFilteredVisibility(true);
  log.Take();
  // Opened twice. The first close brings the count from 2 to 1 and must run nothing.
  t->SetUpdating(true);
  t->SetUpdating(true);
  t->Items()->AddChild(nullptr, L"a");
  t->SetSortPending();
  t->MarkRecountVisible();
  t->MarkRowsStale();
  t->MarkContentWidth();
  t->SetUpdating(false);
  EXPECT_TRUE(log.Take().empty());
  EXPECT_EQ(t->UpdateCount(), 1);
  EXPECT_TRUE(t->IsUpdating());
  t->SetUpdating(false);
  EXPECT_FALSE(t->IsUpdating());
  // "sort" is the call of Sort, which fires its own begin and end inside.
  std::vector<std::string> expected = {"filter",     "width",      "sort begin", "sort",
                                       "sort begin", "sort end",   "sort end",   "scrollbars",
                                       "top 0",      "scrollbars", "redraw"};
  // The order matters as much as the content. The filter and the width come before the sort, the
  // scroll bars are brought up to date both before and after the top row is applied, and the
  // redraw comes last, so it paints the settled state.
  EXPECT_EQ(log.Take(), expected);
  // Every pending mark has to be cleared, or the next bracket would repeat the work.
  EXPECT_FALSE(t->SortPending());
  EXPECT_FALSE(t->View()->FRowsStale);
  EXPECT_FALSE(t->View()->FRecountVisible);
  EXPECT_FALSE(t->View()->FRepaintAll);
  EXPECT_EQ(t->VisibleCount(), 1);
}

TEST_F(TreeControlTest, ColumnsAutoSizeOnlyWithColumnsShown) {
  TRecTree* t = NewTree();
  t->View()->HandleNeeded();
  // A section must exist first, since the tree refuses to show columns without one.
  t->HeaderSections()->AddSection();
  t->SetShowColumns(true);
  log.Take();
  {
    // The object opens the bracket and its destructor closes it, so the work runs at the closing
    // brace, before the log is compared.
    TKlTreeUpdateBracket b(t);
    t->SetColumnsAutoSizePending();
    t->MarkUpdateNeeded();
  }
  // No filter, width or sort entry appears, because nothing marked that work. Sizing the columns
  // can change what the scroll bars need, so they are updated on both sides of it.
  std::vector<std::string> expected = {"scrollbars", "autosize", "scrollbars", "redraw"};
  EXPECT_EQ(log.Take(), expected);
}

TEST_F(TreeControlTest, NothingRunsWhileLoadingAndLoadedRunsItOnce) {
  form->BeginLoading();
  TRecTree* t = NewTree();
  t->SetUpdating(true);
  t->Items()->AddChild(nullptr, L"a");
  t->MarkUpdateNeeded();
  // The count is back at 0, but the loading state still holds the work back.
  t->SetUpdating(false);
  EXPECT_TRUE(log.Take().empty());
  form->EndLoading();
  std::vector<std::string> l = log.Take();
  // Loading and the bracket both postponed a redraw, and the two must end up as one.
  EXPECT_EQ(std::count(l.begin(), l.end(), "redraw"), 1);
  EXPECT_EQ(t->UpdateCount(), 0);
}

TEST_F(TreeControlTest, TheApplicationsFillPatternRunsTheWorkOnce) {
  TRecTree* t = NewTree();
  t->View()->HandleNeeded();
  log.Take();
  // The address of each string serves as the item's data, so the array has to stay the same for
  // adding and finding.
  static const char* groups[] = {"G1", "G2", "G3"};
  t->SetUpdating(true);
  for (const char* g : groups) t->Items()->AddChildObject(nullptr, StringToWideString(g), (void*)g);
  // i % 3 visits the groups in turn, so six rounds give each group two children. With the three
  // groups that makes nine items.
  for (int i = 0; i < 6; ++i) {
    const char* g = groups[i % 3];
    // Finds the group by its data pointer, with an empty text. This must work inside the open
    // bracket, before any deferred work has run.
    TKlTreeItem* parent =
        t->Items()->FindItem(nullptr, WideString(), (void*)g, -1, true, true, false, false, true);
    ASSERT_NE(parent, nullptr);
    TKlTreeItem* child = t->Items()->AddChild(parent, L"field");
    child->SetShowCheckBox(true);
    child->SetCheckBoxType(cbtCheckBox);
  }
  t->SetUpdating(false);
  std::vector<std::string> l = log.Take();
  // Nine added items cost one redraw and one width calculation, which is the point of the bracket.
  EXPECT_EQ(std::count(l.begin(), l.end(), "redraw"), 1);
  EXPECT_EQ(std::count(l.begin(), l.end(), "width"), 1);
  EXPECT_EQ(t->Items()->GetCount(), 9);
}

TEST_F(TreeControlTest, AnUnmatchedCloseDrivesTheCountBelowZero) {
  TRecTree* t = NewTree();
  t->View()->HandleNeeded();
  log.Take();
  t->MarkUpdateNeeded();
  // A close without an open takes the count to -1. Only a positive count means updating, so the
  // pending work runs at once.
  t->SetUpdating(false);
  EXPECT_EQ(t->UpdateCount(), -1);
  EXPECT_FALSE(t->IsUpdating());
  std::vector<std::string> l = log.Take();
  EXPECT_EQ(std::count(l.begin(), l.end(), "redraw"), 1);
  t->SetUpdating(true);  // back to 0: the deferred work runs again
  EXPECT_EQ(t->UpdateCount(), 0);
}

TEST_F(TreeControlTest, CountVisibleItemsSkipsCollapsedAndFilteredBranches) {
  TRecTree* t = NewTree();
  TKlTreeItems* items = t->Items();
  TKlTreeItem* a = items->AddChild(nullptr, L"a");
  items->AddChild(a, L"a1");
  TKlTreeItem* b = items->AddChild(nullptr, L"b");
  items->AddChild(b, L"b1");
  TKlTreeItem* c = items->AddChild(nullptr, L"c");
  items->AddChild(c, L"c1");
  a->Expand(false);
  c->Expand(false);
  // b is collapsed, so b1 does not count.
  EXPECT_EQ(t->CountVisibleItems(), 5);  // a a1 b c c1
  c->SetHidden(true);
  EXPECT_EQ(t->CountVisibleItems(), 5);  // without filtering the flag changes nothing
  t->SetFilteredVisibility(true);
  // The hidden c takes its child c1 along although c is expanded: 5 - 2 = 3.
  EXPECT_EQ(t->CountVisibleItems(), 3);
  // Indexes count visible rows from 0: a is 0, a1 is 1, b is 2. An item that is not visible has no
  // index and gives -1.
  EXPECT_EQ(t->VisibleIndexOf(b), 2);
  EXPECT_EQ(t->VisibleIndexOf(c), -1);
}

// --- forwarding of the view's input

class TEventSink : public TObject {
  KL_CLASS(TEventSink, TObject)
 public:
  std::vector<std::string> log;
  void MouseDown(TObject* Sender, TMouseButton, TShiftState, int X, int Y) {
    // The class name shows whether the tree or its view is passed as the sender.
    log.push_back(std::string(Sender ? Sender->ClassType()->ClassName() : "nil") + " down " +
                  std::to_string(X) + "," + std::to_string(Y));
  }
  void KeyDown(TObject*, uint16_t& Key, TShiftState) {
    log.push_back("key " + std::to_string(Key));
  }
  void DragOver(TObject*, TObject*, int X, int Y, TDragState, bool& Accept) {
    // Records Accept as it arrives and leaves it alone, so the test sees the value that the tree
    // itself starts from.
    log.push_back(std::string("drag over ") + std::to_string(X) + "," + std::to_string(Y) +
                  (Accept ? " accept" : " refuse"));
  }
  void HeaderDown(TObject*, TMouseButton, TShiftState, int, int) { log.push_back("header down"); }
  void Section(TObject*, TKlHeaderSection*) { log.push_back("section"); }
};

TEST_F(TreeControlTest, TheViewsInputArrivesInTreeCoordinates) {
  TRecTree* t = NewTree();
  TEventSink* sink = Create<TEventSink>();
  t->OnMouseDown = TMouseEvent(sink, &TEventSink::MouseDown);
  t->OnKeyDown = TKeyEvent(sink, &TEventSink::KeyDown);
  t->OnDragOver = TDragOverEvent(sink, &TEventSink::DragOver);
  // The visible header pushes the view down by its height h. Without it the two coordinate systems
  // would share their origin and a missing conversion would go unnoticed.
  t->HeaderSections()->AddSection();
  t->SetShowColumns(true);
  form->HandleNeeded();
  t->HandleNeeded();
  ASSERT_TRUE(t->Header()->Visible());
  int h = t->Header()->Height();
  ASSERT_GT(h, 0);
  ASSERT_EQ(t->View()->Top(), h);
  // Sent to the view's window at 5,5. The tree's event must report 5, 5 + h with the tree as
  // sender.
  SendMessageA(t->View()->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(t->View()->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  SendMessageA(t->View()->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  // Starts as true to show that the tree resets it to false before calling the handler. A handler
  // that does nothing therefore refuses the drop.
  bool accept = true;
  t->View()->OnDragOver(t->View(), form, 3, 4, dsDragMove, accept);
  ASSERT_EQ(sink->log.size(), 3u);
  EXPECT_EQ(sink->log[0], "TRecTree down 5," + std::to_string(5 + h));
  EXPECT_EQ(sink->log[1], "key " + std::to_string(VK_DOWN));
  EXPECT_EQ(sink->log[2], "drag over 3," + std::to_string(4 + h) + " refuse");
  EXPECT_FALSE(accept);
  sink->Free();
}

// --- the header's wiring

TEST_F(TreeControlTest, HeaderEventsReachTheTree) {
  TRecTree* t = NewTree();
  TEventSink* sink = Create<TEventSink>();
  t->OnHeaderMouseDown = TMouseEvent(sink, &TEventSink::HeaderDown);
  t->HandleNeeded();
  t->View()->HandleNeeded();
  TKlHeaderSection* s = t->HeaderSections()->AddSection();
  t->SetShowColumns(true);
  EXPECT_TRUE(t->Header()->Visible()) << "creating a section ran ArrangeChildren";
  log.Take();
  // One more section on a visible header must lead to a single redraw, however many notifications
  // it causes.
  t->HeaderSections()->AddSection();
  EXPECT_EQ(std::count(log.entries.begin(), log.entries.end(), "redraw"), 1);
  log.Take();
  // Calls the event the tree has set on its header. The tree cancels a running edit and then
  // passes the event on to the application.
  t->Header()->OnMouseDown(t->Header(), mbLeft, TShiftState{}, 1, 1);
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_EQ(log.entries[0], "end edit cancel");
  ASSERT_EQ(sink->log.size(), 1u);
  EXPECT_EQ(sink->log[0], "header down");
  // One of two sections goes, so the columns stay. Only when the last one goes does the tree
  // switch them off and hide the header.
  t->HeaderSections()->DeleteSection(t->HeaderSections()->Item(1));
  EXPECT_TRUE(t->ShowColumns());
  t->HeaderSections()->DeleteSection(s);
  EXPECT_FALSE(t->ShowColumns()) << "the last section went";
  EXPECT_FALSE(t->Header()->Visible());
  sink->Free();
}

TEST_F(TreeControlTest, ShowColumnsNeedsSectionsOutsideLoading) {
  TKlTree* t = Create<TKlTree>(form);
  t->SetShowColumns(true);
  EXPECT_FALSE(t->ShowColumns());
  form->BeginLoading();
  TKlTree* loading = Create<TKlTree>(form);
  // While loading, the setting is accepted without sections, because the stored sections may be
  // read after it.
  loading->SetShowColumns(true);
  EXPECT_TRUE(loading->ShowColumns());
  form->EndLoading();
}

// --- copying

TEST_F(TreeControlTest, AssignCopiesItemsAndTheListedSettingsOnly) {
  TKlTree* src = Create<TKlTree>(form);
  TKlTree* dst = Create<TKlTree>(form);
  TKlTreeItem* a = src->Items()->AddChild(nullptr, L"a");
  src->Items()->AddChild(a, L"a1");
  // Each value set on the source differs from the default, so the checks can tell a copied setting
  // from an untouched one.
  src->SetLinesColor(clRed);
  src->SetShowCheckboxes(true);
  src->SetBkColor(clYellow);
  src->SetTextColor(clBlue);
  src->SetShowRoot(true);
  src->SetVerticalLines(true);
  src->SetOwnerDrawMask(L"##");
  src->SetStoragePath("Other");
  src->SetHeaderHotTrack(true);
  src->SetMultiSelect(false);
  src->SetSortType(stNumber);
  src->Font()->SetHeight(-20);
  src->SetFocusedSelectColor(clLime);
  dst->Assign(src);
  ASSERT_EQ(dst->Items()->GetCount(), 2);
  // Index 1 is the child a1, so the items are counted through the levels and the copy kept their
  // order.
  EXPECT_EQ(WideStringToString(dst->Items()->GetItem(1)->GetText()), "a1");
  EXPECT_EQ(dst->LinesColor(), clRed);
  EXPECT_TRUE(dst->ShowCheckboxes());
  EXPECT_EQ(dst->BkColor(), clYellow);
  EXPECT_EQ(dst->TextColor(), clBlue);
  EXPECT_TRUE(dst->ShowRoot());
  EXPECT_TRUE(dst->VerticalLines());
  EXPECT_TRUE(dst->OwnerDrawMask() == L"##");
  EXPECT_EQ(dst->StoragePath(), "Other");
  EXPECT_TRUE(dst->HeaderHotTrack());
  // The setting must also reach the target's own header, not just the tree's field.
  EXPECT_TRUE(dst->Header()->Tracking());
  // From here on the source's values must not arrive: selection mode, sort type, font and
  // selection color keep the defaults of a new tree.
  EXPECT_TRUE(dst->MultiSelect());
  EXPECT_EQ(dst->SortType(), stText);
  EXPECT_EQ(dst->Font()->Height(), -11);
  EXPECT_EQ(dst->FocusedSelectColor(), clHighlight);
  // Copying must leave every bracket it opens closed again.
  EXPECT_EQ(dst->UpdateCount(), 0);
}

TEST_F(TreeControlTest, AssignFromANonTreeIsTheAssignmentError) {
  TKlTree* t = Create<TKlTree>(form);
  TFont* f = Create<TFont>();
  // A font is no source a tree knows, so the call ends in the general assignment error and not in
  // a bad cast.
  EXPECT_THROW(t->Assign(f), EConvertError);
  f->Free();
}

TEST_F(TreeControlTest, SetTopItemNeedsAnItem) {
  TKlTree* t = Create<TKlTree>(form);
  try {
    t->SetTopItem(nullptr);
    FAIL() << "no error";
  } catch (const EKlTreeError& e) {
    EXPECT_EQ(e.Message(), "KlTree item not specified");
  }
}

// --- destruction

int CountThreadWindows() {
  int n = 0;
  // This call lists just the top-level windows of the thread, so each one's descendants are added
  // by a second enumeration. The callbacks can't capture, which is why the counter's address
  // travels as the parameter.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND w, LPARAM p) -> BOOL {
        ++*reinterpret_cast<int*>(p);
        // Covers children at every depth, so the tree's view, header and bars are counted.
        // Returning TRUE keeps the enumeration going.
        EnumChildWindows(
            w, [](HWND, LPARAM q) -> BOOL { return ++*reinterpret_cast<int*>(q), TRUE; }, p);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&n));
  return n;
}

TEST_F(TreeControlTest, DestroyingAFilledTreeFreesEverythingOnce) {
  // The form's window has to exist before the first count, or it would be taken for one that the
  // tree left behind.
  form->HandleNeeded();
  int windowsBefore = CountThreadWindows();
  TCounts counts;
  TRecTree* t = NewTree(&counts);
  t->HandleNeeded();
  TKlTreeItem* a = t->Items()->AddChild(nullptr, L"a");
  t->Items()->AddChild(a, L"a1");
  t->Items()->AddChild(nullptr, L"b");
  for (int i = 0; i < 3; ++i) t->HeaderSections()->AddSection();
  t->SetShowColumns(true);
  // The scroll bars get their windows too, so their destruction is covered by the count at the
  // end.
  t->HorzScrollBar()->HandleNeeded();
  t->VertScrollBar()->HandleNeeded();
  t->HorzScrollBar()->SetVisible(true);
  t->VertScrollBar()->SetVisible(true);
  // With an interval of 1 ms, a timer that survived the tree would fire during the wait below.
  t->ChangeTimer()->SetInterval(1);
  t->ChangeTimer()->SetEnabled(true);
  EXPECT_EQ(counts.itemsAlive, 4);  // the hidden root and three items
  EXPECT_EQ(counts.sectionsAlive, 3);
  // Makes sure the count really notices the tree's windows, so the equality after Free has a
  // meaning.
  EXPECT_GT(CountThreadWindows(), windowsBefore);
  t->Free();
  EXPECT_EQ(counts.itemsAlive, 0);
  // Still 4 and 3: no item or section was created on the way down.
  EXPECT_EQ(counts.itemsMade, 4);
  EXPECT_EQ(counts.sectionsAlive, 0);
  EXPECT_EQ(counts.sectionsMade, 3);
  EXPECT_EQ(CountThreadWindows(), windowsBefore);
  // Longer than the usual tick of a Windows timer, which is well above the 1 ms asked for.
  Sleep(20);
  MSG m;
  int timerMessages = 0;
  // A null window accepts timer messages for any window of this thread, so one left by the tree is
  // found without knowing its handle.
  while (PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
    ++timerMessages;
    DispatchMessageA(&m);
  }
  EXPECT_EQ(timerMessages, 0);
}

// --- the in-place editor registry

class TTestEditor : public TKlTreeInplaceEditor {
  KL_CLASS(TTestEditor, TKlTreeInplaceEditor)
 public:
  using TKlTreeInplaceEditor::TKlTreeInplaceEditor;
  // Never reports itself as open, so the test deals with registration alone and not with a running
  // edit.
  bool IsShown() override { return false; }
  void ShowEditor() override {}
};

TEST_F(TreeControlTest, EditorsRegisterByTypeAndLeaveWhenFreed) {
  TKlTree* t = Create<TKlTree>(form);
  TTestEditor* text = Create<TTestEditor>(form);
  // Both editors handle sftText, so the order of registration decides: text comes first and wins.
  // Memo belongs to text alone, number to any alone.
  text->SetTypes(TKlFieldTypes{sftText, sftMemo});
  TTestEditor* any = Create<TTestEditor>(form);
  any->SetTypes(TKlFieldTypes{sftText, sftNumber});
  text->SetTree(t);
  any->SetTree(t);
  any->SetTree(t);  // the same tree again: still once
  TKlTreeInplaceManager* m = t->InplaceManager();
  EXPECT_EQ(m->EditorCount(), 2);
  EXPECT_EQ(m->FindEditor(sftText), text);
  EXPECT_EQ(m->FindEditor(sftNumber), any);
  EXPECT_EQ(m->FindEditor(sftDate), nullptr);
  TKlTreeInplaceEditor* chosen = nullptr;
  // Starts from null and is filled through the reference, by the same search over the registered
  // types.
  t->DoInplaceEditorNeeded(nullptr, 0, sftMemo, chosen);
  EXPECT_EQ(chosen, text);
  // A freed editor must leave the registry, or the manager would keep a dangling pointer. The next
  // editor for text then takes over.
  text->Free();
  EXPECT_EQ(m->EditorCount(), 1);
  EXPECT_EQ(m->FindEditor(sftText), any);
  m->UnregisterEditor(any);
  EXPECT_EQ(m->FindEditor(sftText), nullptr);
  // The editor still refers to the tree after the manager has dropped it, and letting go must work
  // for an editor that is no longer registered.
  any->SetTree(nullptr);
  t->Free();
  TTestEditor* late = Create<TTestEditor>(form);
  TKlTree* t2 = Create<TKlTree>(form);
  late->SetTree(t2);
  // The other order of destruction: the tree goes first, so the link must be cleared from its
  // side.
  t2->Free();  // the editor forgets the tree
  EXPECT_EQ(late->Tree(), nullptr);
}

}  // namespace tree_control_test
