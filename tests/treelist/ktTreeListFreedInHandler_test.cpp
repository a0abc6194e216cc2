// A handler that frees the tree list, its form, a column or the dataset
// under it, on the paths a user's input takes to the tree's events: clicks,
// double clicks, the wheel, the keys that insert and delete records, edit,
// expand and collapse and move the focus,
// typing into the cell editor, drags of headers, bands, header edges and
// nodes, the indicator buttons, a horizontal scroll, and the custom drawing
// of cells, headers, bands, footers, previews and level colours in the
// window's own paint and in a paint into a bitmap, the questions asked while
// a row's height is worked out (on every path that measures a new row), and
// the focus moving to and from a control beside the tree. Each case binds one event
// to a handler that frees one of the four and sends real messages: what was
// freed (its memory overwritten and held back) must be untouched afterwards,
// a freed tree's window destroyed, and what is left alive must go on: the
// form paints, a tree that lost a column or its data paints and takes keys.
//
// No message reaches these events, so they have no case: OnShowHeader and
// OnShowBand (a drop from the customize box, which this system has not),
// OnEndColumnsCustomizing (raised nowhere), the cell editor's OnKeyUp (in
// place it hands key releases to the tree), OnExit (leaving closes the
// editor first) and OnClick (a click in the rich edit gives none).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../controls/PoisonOnFree.h"
#include "../editors/FreedMemoryPoison.h"
#include "DBGroupsFixture.h"
#include "DibSurface.h"
#include "StdCtrls.h"
#include "ktDBTreeList.h"

namespace treelist_freed {

using namespace kt;
using db_groups_fixture::DBGroupsTest;
using db_groups_fixture::GroupRow;

SHORT WINAPI NothingHeld(int) { return 0; }
SHORT WINAPI ControlHeld(int Key) { return Key == VK_CONTROL ? SHORT(0x8000) : SHORT(0); }

// Frees what it holds from whichever event it is bound to, once.
class TTreeFreer : public TObject {
 public:
  template <class... A>
  void FreeTree(A...) {
    if (!victim || quiet) return;
    ++calls;
    std::exchange(victim, nullptr)->Free();
  }
  // A handler of the event type E.
  template <class E>
  E Handler() {
    return Bind(static_cast<E*>(nullptr));
  }

  TObject* victim = nullptr;
  int calls = 0;
  // While the test finds its points the handler does nothing.
  bool quiet = false;

 private:
  template <class... A>
  TEvent<void(A...)> Bind(TEvent<void(A...)>*) {
    return TEvent<void(A...)>(this, &TTreeFreer::FreeTree<A...>);
  }
};

// The tree list as a user's code may derive it: cells that track the mouse
// and footer rows under the last childless node of a level, each on request.
class TFreedTestTree : public TktDBTreeList {
  KL_CLASS(TFreedTestTree, TktDBTreeList)
 public:
  explicit TFreedTestTree(TComponent* AOwner) : TktDBTreeList(AOwner) {}
  bool CanHotTrack(const TktTreeListHitInfo& Hit, int Column) override {
    return hotTracking || TktDBTreeList::CanHotTrack(Hit, Column);
  }
  bool IsNodeFooterVisible() override { return nodeFooters; }
  bool IsExistNodeFooterCell(TktTreeListNode* Node, int Column, int FooterIndex) override {
    return nodeFooters || TktDBTreeList::IsExistNodeFooterCell(Node, Column, FooterIndex);
  }
  bool HasLevelFooter(int Level) override {
    return nodeFooters || TktDBTreeList::HasLevelFooter(Level);
  }
  bool hotTracking = false;
  bool nodeFooters = false;
};

// Forty roots, enough to scroll; the first holds a child.
std::vector<GroupRow> Rows() {
  std::vector<GroupRow> rows;
  for (int i = 1; i <= 40; ++i) {
    static char names[41][8];
    std::snprintf(names[i], sizeof names[i], "R%02d", i);
    rows.push_back({i, names[i], 0, 2020, 1, 1, "note"});
  }
  rows.push_back({41, "Child", 1, 2020, 1, 1, "note"});
  return rows;
}

// What a case's handler frees.
enum class TFreed { tree, form, column, dataSet };
const char* FreedName(TFreed What) {
  switch (What) {
    case TFreed::tree:
      return "Tree";
    case TFreed::form:
      return "Form";
    case TFreed::column:
      return "Column";
    case TFreed::dataSet:
      return "DataSet";
  }
  return "";
}

template <class T>
using Poisoned = poison_tests::TPoisonOnFree<T>;

// A form holding the tree list of the freeing tests over forty groups.
class FreedTreeBase : public DBGroupsTest {
 public:
  void SetUp() override {
    DBGroupsTest::SetUp();
    // Each of the four a handler frees has its memory overwritten then.
    form->Free();
    form = Create<Poisoned<TForm>>(nullptr);
    makeQuery_ = [this](TComponent* Owner) -> TQuery* {
      return Create<Poisoned<TQuery>>(queryOnForm ? form : Owner);
    };
    savedKeyState = AsyncKeyStateFunction();
    AsyncKeyStateFunction() = NothingHeld;
    OpenGroups(Rows());
    form->SetBounds(0, 0, 420, 320);
    // The drags find their target by the screen point.
    ShowOnTop(form);
  }
  void TearDown() override {
    // A case that freed the form leaves the fixture one to free.
    if (!form) form = Create<TForm>(nullptr);
    {
      poison_tests::TFaultCounter faults;
      DBGroupsTest::TearDown();
      FreeAndNil(images);
      EXPECT_EQ(faults.Faults(), 0) << "freed memory touched as the form went";
    }
    // The freed blocks are checked: a write into one ends the program here.
    poison.reset();
    AsyncKeyStateFunction() = savedKeyState;
  }
  // From here to the end of the case, with the form, the query and the
  // database gone, every block freed is overwritten and held back: nodes,
  // view data and dataset buffers that a handler freed fail at once when
  // read, and a write into one is found when the case ends.
  void PoisonFreedMemory() { poison.emplace(); }

  // A tree list over the groups as a user sees it: two columns wider than
  // the window, a counted footer, multi-selection, sorting by the header,
  // editing, inserting and deleting, hot tracking.
  TFreedTestTree* MakeTree() {
    tree = Create<Poisoned<TFreedTestTree>>(form);
    tree->SetParent(form);
    tree->SetBounds(0, 0, 300, 220);
    tree->Bands()->Add();
    for (const char* field : {"Name", "Notes"}) {
      auto* c = Create<Poisoned<TktDBTreeListColumn>>(form);
      c->SetParentComponent(tree);
      c->SetFieldName(field);
      c->SetWidth(200);
      columns.push_back(c);
    }
    columns[0]->SetSummaryFooterType(cstCount);
    tree->SetShowFooter(true);
    tree->SetKeyField("Id");
    tree->SetParentField("Parent");
    TktDBTreeListOptionsBehavior b = tree->GetOptionsBehavior();
    for (auto o : {etoMultiSelect, etoAutoSort, etoEditing}) b.Include(o);
    tree->SetOptionsBehavior(b);
    TktDBTreeListOptionsView v = tree->OptionsView();
    v.Exclude(etoRowSelect);
    v.Exclude(etoAutoWidth);
    v.Include(etoHotTrack);
    tree->SetOptionsView(v);
    TktDBTreeListOptionsDB db = tree->OptionsDB();
    for (auto o : {etoCanInsert, etoCanDelete, etoLoadAllRecords, etoCanNavigation}) db.Include(o);
    db.Exclude(etoConfirmDelete);
    tree->SetOptionsDB(db);
    tree->SetDataSource(src_);
    tree->SetFocus();
    Application->ProcessMessages();
    tree->GetFirstNode()->SetFocused(true);
    UpdateWindow(tree->Handle());
    return tree;
  }

  // The test's own look-ups ask the tree what the paths ask; the handler
  // keeps still meanwhile.
  class TQuiet {
   public:
    explicit TQuiet(TTreeFreer* F) : f_(F), was_(F && F->quiet) {
      if (f_) f_->quiet = true;
    }
    ~TQuiet() {
      if (f_) f_->quiet = was_;
    }

   private:
    TTreeFreer* f_;
    bool was_;
  };
  TktTreeListNode* Find(const AnsiString& Name) {
    const TQuiet quiet(freer);
    for (TktTreeListNode* n = tree->GetFirstNode(); n; n = n->GetNext())
      if (tree->GetNodeString(n, 0) == Name) return n;
    return nullptr;
  }
  // The middle of Node's first cell.
  LPARAM CellPoint(TktTreeListNode* Node) {
    const TQuiet quiet(freer);
    TRect r;
    tree->GetNodeRect(Node, r);
    for (int x = r.Left; x < r.Right; ++x) {
      TktTreeListHitInfo hit;
      const int y = (r.Top + r.Bottom) / 2;
      tree->GetHitInfo(TPoint(x + 20, y), hit);
      if (hit.Code == htCell && hit.Node == Node) return MAKELPARAM(x + 20, y);
    }
    ADD_FAILURE() << "no cell";
    return 0;
  }
  // The middle of the first column's header.
  LPARAM HeaderPoint() {
    const TQuiet quiet(freer);
    TktTreeListDrawInfo d;
    tree->CalcDrawInfo(d);
    const TRect& r = d.cells.front().rect;
    return MAKELPARAM((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  void Click(HWND Window, LPARAM At) {
    SendMessageA(Window, WM_MOUSEMOVE, 0, At);
    SendMessageA(Window, WM_LBUTTONDOWN, MK_LBUTTON, At);
    SendMessageA(Window, WM_LBUTTONUP, 0, At);
  }
  void Key(HWND Window, WORD VK, bool Ctrl = false) {
    SetKeyDown(VK_CONTROL, Ctrl);
    SendMessageA(Window, WM_KEYDOWN, VK, 1);
    SendMessageA(Window, WM_KEYUP, VK, 0xC0000001);
    ResetKeyboard();
  }
  // The first point (on a 2-pixel grid) whose hit passes Wanted.
  LPARAM Where(const std::function<bool(const TktTreeListHitInfo&)>& Wanted) {
    const TQuiet quiet(freer);
    const TRect client = tree->ClientRect();
    for (int y = client.Top; y < client.Bottom; y += 2)
      for (int x = client.Left; x < client.Right; x += 2) {
        TktTreeListHitInfo hit;
        tree->GetHitInfo(TPoint(x, y), hit);
        if (Wanted(hit)) return MAKELPARAM(x, y);
      }
    ADD_FAILURE() << "no such point";
    return 0;
  }
  LPARAM ButtonPoint(TktTreeListNode* Node) {
    return Where(
        [Node](const TktTreeListHitInfo& h) { return h.Code == htButton && h.Node == Node; });
  }
  LPARAM ColumnHeaderPoint(int Column) {
    return Where([Column](const TktTreeListHitInfo& h) {
      return h.Code == htColumnHeader && h.Column == Column;
    });
  }
  LPARAM BandPoint(int Band) {
    return Where(
        [Band](const TktTreeListHitInfo& h) { return h.Code == htBand && h.Band == Band; });
  }
  LPARAM HitPoint(TktTreeListHitCode Code) {
    return Where([Code](const TktTreeListHitInfo& h) { return h.Code == Code; });
  }
  void PutCursor(HWND Window, LPARAM At) {
    POINT p{static_cast<short>(LOWORD(At)), static_cast<short>(HIWORD(At))};
    ClientToScreen(Window, &p);
    SetCursorPos(p.x, p.y);
  }
  // A press at From, the mouse moved to To in a few steps, a release there.
  void Drag(HWND Window, LPARAM From, LPARAM To) {
    PutCursor(Window, From);
    SendMessageA(Window, WM_MOUSEMOVE, 0, From);
    SendMessageA(Window, WM_LBUTTONDOWN, MK_LBUTTON, From);
    const int x0 = static_cast<short>(LOWORD(From)), y0 = static_cast<short>(HIWORD(From));
    const int x1 = static_cast<short>(LOWORD(To)), y1 = static_cast<short>(HIWORD(To));
    for (int i = 1; i <= 4 && IsWindow(Window); ++i) {
      const LPARAM at = MAKELPARAM(x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4);
      PutCursor(Window, at);
      SendMessageA(Window, WM_MOUSEMOVE, MK_LBUTTON, at);
    }
    if (IsWindow(Window)) SendMessageA(Window, WM_LBUTTONUP, 0, To);
  }
  void DoubleClick(HWND Window, LPARAM At) {
    Click(Window, At);
    SendMessageA(Window, WM_LBUTTONDBLCLK, MK_LBUTTON, At);
    SendMessageA(Window, WM_LBUTTONUP, 0, At);
  }
  void Char(HWND Window, char Ch) {
    SendMessageA(Window, WM_CHAR, static_cast<unsigned char>(Ch), 1);
  }
  // F2 opens the editor on the focused cell; the keys then go to it.
  void Edit(HWND Window) { Key(Window, VK_F2); }
  void WindowPaint(HWND Window) {
    InvalidateRect(Window, nullptr, TRUE);
    UpdateWindow(Window);
  }
  // Three roots selected, the first of them focused, then Ctrl+Delete.
  void CtrlDeleteSelection(HWND Window) {
    {
      const TQuiet quiet(freer);
      Find("R02")->SetFocused(true);
      for (const char* name : {"R02", "R03", "R05"}) Find(name)->SetSelected(true);
    }
    Key(Window, VK_DELETE, true);
  }
  void BitmapPaint() {
    DibSurface s(300, 220);
    tree->PaintTo(s.DC(), 0, 0);
  }

  TFreedTestTree* tree = nullptr;
  void AddBeside() {
    other = Create<TEdit>(form);
    other->SetParent(form);
    other->SetBounds(310, 10, 100, 24);
  }

  TTreeFreer* freer = nullptr;
  // The case's handler: it outlives the tree, whose events stay bound to it
  // until the form goes in TearDown (a mouse leaving then still asks it).
  TTreeFreer caseFreer;
  TImageList* images = nullptr;
  TEdit* other = nullptr;  // a control beside the tree, after it in the tab order
  std::vector<TktDBTreeListColumn*> columns;
  TktAsyncKeyStateFunction savedKeyState = nullptr;
  std::optional<TFreedMemoryPoison> poison;
  // The form owns the query, as a form built in the designer does.
  bool queryOnForm = false;
};

class FreedTreeTest : public FreedTreeBase,
                      public ::testing::WithParamInterface<std::tuple<int, TFreed>> {};

struct FreeCase {
  std::string what;
  // Binds the freeing handler to the event.
  std::function<void(FreedTreeTest&, TTreeFreer&)> bind;
  // Sends the input (Window: the tree's window).
  std::function<void(FreedTreeTest&, HWND Window)> act;
};

// The cases, one test each: every case starts from a fresh form and table.
const std::vector<FreeCase>& Cases() {
  using T = FreedTreeTest;
  using F = TTreeFreer;
  auto onTree = [](auto member) {
    return [member](T& t, F& f) {
      using E = std::remove_reference_t<decltype(t.tree->*member)>;
      t.tree->*member = f.template Handler<E>();
    };
  };
  auto onColumn = [](auto member) {
    return [member](T& t, F& f) {
      using E = std::remove_reference_t<decltype(t.columns[0]->*member)>;
      t.columns[0]->*member = f.template Handler<E>();
    };
  };
  auto clickOther = [](T& t, HWND w) { t.Click(w, t.CellPoint(t.Find("R03"))); };
  auto headerClick = [](T& t, HWND w) { t.Click(w, t.HeaderPoint()); };
  auto wheel = [](T&, HWND w) {
    SendMessageA(w, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(50, 50));
  };
  auto insert = [](T& t, HWND w) { t.Key(w, VK_INSERT); };
  auto ctrlDelete = [](T& t, HWND w) {
    t.Find("R02")->SetFocused(true);
    t.Key(w, VK_DELETE, true);
  };
  auto ctrlDeleteSelection = [](T& t, HWND w) { t.CtrlDeleteSelection(w); };
  // The top row deleted: the tree tells its new top row last.
  auto ctrlDeleteTop = [](T& t, HWND w) {
    t.Find("R01")->SetFocused(true);
    t.Key(w, VK_DELETE, true);
  };
  auto windowPaint = [](T& t, HWND w) { t.WindowPaint(w); };
  auto bitmapPaint = [](T& t, HWND) { t.BitmapPaint(); };
  auto f2 = [](T& t, HWND w) { t.Edit(w); };
  auto typeInEditor = [](T& t, HWND w) {
    t.Edit(w);
    t.Char(GetFocus(), 'x');
  };
  auto enterInEditor = [](T& t, HWND w) {
    t.Edit(w);
    const HWND editor = GetFocus();
    t.Char(editor, 'x');
    t.Key(editor, VK_RETURN);
  };
  auto clickButton = [](T& t, HWND w) { t.Click(w, t.ButtonPoint(t.Find("R01"))); };
  auto typed = [](char Ch) { return [Ch](T& t, HWND w) { t.Char(w, Ch); }; };
  auto doubleClick = [](T& t, HWND w) { t.DoubleClick(w, t.CellPoint(t.Find("R01"))); };
  auto overCell = [](T& t, HWND w) {
    SendMessageA(w, WM_MOUSEMOVE, 0, t.CellPoint(t.Find("R03")));
  };
  auto headerDrag = [](T& t, HWND w) {
    const LPARAM to = t.ColumnHeaderPoint(1);
    t.Drag(w, t.ColumnHeaderPoint(0), MAKELPARAM(LOWORD(to) + 70, HIWORD(to)));
  };
  auto headerOut = [](T& t, HWND w) {
    const LPARAM from = t.ColumnHeaderPoint(0);
    t.Drag(w, from, MAKELPARAM(LOWORD(from), HIWORD(from) + 120));
  };
  auto edgeDrag = [](T& t, HWND w) {
    const LPARAM from = t.HitPoint(htColumnEdge);
    t.Drag(w, from, MAKELPARAM(LOWORD(from) + 30, HIWORD(from)));
  };
  auto bandDrag = [](T& t, HWND w) {
    const LPARAM to = t.BandPoint(1);
    t.Drag(w, t.BandPoint(0), MAKELPARAM(LOWORD(to) + 70, HIWORD(to)));
  };
  auto bandClick = [](T& t, HWND w) { t.Click(w, t.BandPoint(0)); };
  auto indicatorClick = [](TktTreeListHitCode Code) {
    return [Code](T& t, HWND w) { t.Click(w, t.HitPoint(Code)); };
  };
  // With the automatic drag mode a press starts the drag; the moves and the
  // release then go to the window that holds the capture.
  auto nodeDrag = [](T& t, HWND w) {
    const LPARAM from = t.CellPoint(t.Find("R02"));
    const LPARAM to = t.CellPoint(t.Find("R05"));
    t.PutCursor(w, from);
    SendMessageA(w, WM_MOUSEMOVE, 0, from);
    SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, from);
    // A few pixels from the press the drag begins.
    const LPARAM started = MAKELPARAM(LOWORD(from) + 8, HIWORD(from));
    t.PutCursor(w, started);
    SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, started);
    for (const int dy : {0, 1, 2}) {
      for (const UINT msg : {UINT(WM_MOUSEMOVE), UINT(WM_LBUTTONUP)}) {
        if (msg == WM_LBUTTONUP && dy < 2) continue;
        const HWND capture = GetCapture();
        if (!capture) return;
        POINT p{static_cast<short>(LOWORD(to)), static_cast<short>(HIWORD(to)) + dy};
        ClientToScreen(w, &p);
        SetCursorPos(p.x, p.y);
        ScreenToClient(capture, &p);
        PostMessageA(capture, msg, msg == WM_MOUSEMOVE ? MK_LBUTTON : 0, MAKELPARAM(p.x, p.y));
        Application->ProcessMessages();
      }
    }
  };
  auto downUp = [](T&, HWND w) {
    SendMessageA(w, WM_KEYDOWN, VK_DOWN, 1);
    SendMessageA(w, WM_KEYUP, VK_DOWN, 0xC0000001);
  };

  // Preparations a case needs before its handler is bound.
  auto with = [](std::function<void(T&)> Prepare, std::function<void(T&, F&)> Bind) {
    return [Prepare, Bind](T& t, F& f) {
      Prepare(t);
      Application->ProcessMessages();
      UpdateWindow(t.tree->Handle());
      Bind(t, f);
    };
  };
  // Both columns in the window, side by side.
  auto narrow = [](T& t) {
    for (auto* c : t.columns) c->SetWidth(100);
  };
  // Two bands side by side, a column each.
  auto bands = [narrow](T& t) {
    t.tree->SetShowBands(true);
    t.tree->Bands()->Add();
    narrow(t);
    t.columns[1]->SetBandIndex(1);
  };
  auto behaviour = [](TktDBTreeListOptionBehavior O, bool On = true) {
    return [O, On](T& t) {
      TktDBTreeListOptionsBehavior b = t.tree->GetOptionsBehavior();
      if (On)
        b.Include(O);
      else
        b.Exclude(O);
      t.tree->SetOptionsBehavior(b);
    };
  };
  // Typing does not open the editor: the keys reach the tree.
  auto keysToTree = behaviour(etoEnterShowEditor, false);
  auto imaged = [](T& t) {
    t.images = TImageList::CreateSize(16, 16);
    t.tree->SetImages(t.images);
    t.Find("R01")->SetSelected(true);
  };
  auto automaticDrag = [](T& t) { t.tree->SetDragMode(dmAutomatic); };
  auto view = [](TktDBTreeListOptionView O) {
    return [O](T& t) {
      TktDBTreeListOptionsView v = t.tree->OptionsView();
      v.Include(O);
      t.tree->SetOptionsView(v);
    };
  };
  auto bandIndicator = [bands, view, behaviour](T& t) {
    bands(t);
    view(etoIndicator)(t);
    behaviour(etoBandButtonClicking)(t);
  };
  auto headerIndicator = [view, behaviour](T& t) {
    view(etoIndicator)(t);
    behaviour(etoHeaderButtonClicking)(t);
  };
  auto extCustomizing = [](T& t) {
    TktDBTreeListOptionsCustomize c = t.tree->OptionsCustomize();
    c.Include(etoExtCustomizing);
    t.tree->SetOptionsCustomize(c);
  };
  auto expanded = [](T& t) { t.Find("R01")->SetExpanded(true); };
  auto keysToExpanded = [keysToTree, expanded](T& t) {
    keysToTree(t);
    expanded(t);
  };
  // Whole rows selected: Right and Left expand and collapse.
  auto rows = view(etoRowSelect);
  auto rowsExpanded = [rows, expanded](T& t) {
    rows(t);
    expanded(t);
  };
  auto preview = [view](T& t) {
    t.tree->SetPreviewFieldName("Notes");
    view(etoPreview)(t);
  };
  auto nodeFooters = [expanded](T& t) {
    t.tree->nodeFooters = true;
    expanded(t);
    t.tree->LayoutChanged();
  };
  auto autoKey = [](T& t) {
    TktDBTreeListOptionsDB db = t.tree->OptionsDB();
    db.Include(etoAutoCalcKeyValue);
    t.tree->SetOptionsDB(db);
  };

  static const std::vector<FreeCase> cases = {
      {"a click on another node: OnChangeNode", onTree(&TktDBTreeList::OnChangeNode), clickOther},
      {"a click on another node: OnCanNodeSelected", onTree(&TktDBTreeList::OnCanNodeSelected),
       clickOther},
      {"a click on another node: OnSelectedCountChange",
       onTree(&TktDBTreeList::OnSelectedCountChange), clickOther},
      {"a click on another node: OnChangeNodeEx", onTree(&TktDBTreeList::OnChangeNodeEx),
       clickOther},
      {"the wheel: OnChangeTopVisibleNode", onTree(&TktDBTreeList::OnChangeTopVisibleNode), wheel},
      {"a header click: OnColumnClick", onTree(&TktDBTreeList::OnColumnClick), headerClick},
      {"a header click: OnColumnSorting", onTree(&TktDBTreeList::OnColumnSorting), headerClick},
      {"Insert: OnChangeNode", onTree(&TktDBTreeList::OnChangeNode), insert},
      {"Insert: OnChangeTopVisibleNode", onTree(&TktDBTreeList::OnChangeTopVisibleNode), insert},
      {"Ctrl+Delete: OnDeletion", onTree(&TktDBTreeList::OnDeletion), ctrlDelete},
      {"Ctrl+Delete of a selection: OnDeletion", onTree(&TktDBTreeList::OnDeletion),
       ctrlDeleteSelection},
      {"Ctrl+Delete: OnChangeNode", onTree(&TktDBTreeList::OnChangeNode), ctrlDelete},
      {"Ctrl+Delete of the top row: OnChangeTopVisibleNode",
       onTree(&TktDBTreeList::OnChangeTopVisibleNode), ctrlDeleteTop},
      {"Ctrl+Delete: OnChangeNodeEx", onTree(&TktDBTreeList::OnChangeNodeEx), ctrlDelete},
      {"the Right key: OnChangeColumn", onTree(&TktDBTreeList::OnChangeColumn),
       [](T& t, HWND w) { t.Key(w, VK_RIGHT); }},
      {"the Down key: OnKeyDown", onTree(&TktDBTreeList::OnKeyDown),
       [](T& t, HWND w) { t.Key(w, VK_DOWN); }},
      {"a horizontal scroll: OnChangeLeftCoord", onTree(&TktDBTreeList::OnChangeLeftCoord),
       [](T&, HWND w) { SendMessageA(w, WM_HSCROLL, SB_PAGEDOWN, 0); }},
      {"the window's paint: a cell's OnCustomDrawCell", onTree(&TktDBTreeList::OnCustomDrawCell),
       windowPaint},
      {"a paint into a bitmap: a cell's OnCustomDrawCell", onTree(&TktDBTreeList::OnCustomDrawCell),
       bitmapPaint},
      {"the window's paint: the column's OnCustomDraw",
       onColumn(&TktDBTreeListColumn::OnCustomDraw), windowPaint},
      {"a paint into a bitmap: the column's OnCustomDraw",
       onColumn(&TktDBTreeListColumn::OnCustomDraw), bitmapPaint},
      {"the window's paint: the column's OnGetText", onColumn(&TktDBTreeListColumn::OnGetText),
       windowPaint},
      {"the window's paint: the summary footer's OnDrawSummaryFooter",
       onColumn(&TktDBTreeListColumn::OnDrawSummaryFooter), windowPaint},
      {"a paint into a bitmap: the summary footer's OnDrawSummaryFooter",
       onColumn(&TktDBTreeListColumn::OnDrawSummaryFooter), bitmapPaint},
      {"the window's paint: OnIsExistFooterCell", onTree(&TktDBTreeList::OnIsExistFooterCell),
       windowPaint},
      {"the window's paint: OnCustomDrawColumnHeader",
       onTree(&TktDBTreeList::OnCustomDrawColumnHeader), windowPaint},
      {"a paint into a bitmap: the column's OnCustomDrawHeader",
       onColumn(&TktDBTreeListColumn::OnCustomDrawHeader), bitmapPaint},
      {"Insert: OnEditing", onTree(&TktDBTreeList::OnEditing), insert},
      {"Insert: OnRefreshNodeData", onTree(&TktDBTreeList::OnRefreshNodeData), insert},
      {"Insert: OnGetUniqueKeyValue", with(autoKey, onTree(&TktDBTreeList::OnGetUniqueKeyValue)),
       insert},
      {"F2: OnEditing", onTree(&TktDBTreeList::OnEditing), f2},
      {"F2: OnGetEditColor", onTree(&TktDBTreeList::OnGetEditColor), f2},
      {"typing in the editor: OnEditChange", onTree(&TktDBTreeList::OnEditChange), typeInEditor},
      {"typing in the editor: the column's OnChange", onColumn(&TktDBTreeListColumn::OnChange),
       typeInEditor},
      {"Enter in the editor: OnEditValidate", onTree(&TktDBTreeList::OnEditValidate),
       enterInEditor},
      {"Enter in the editor: the column's OnValidate", onColumn(&TktDBTreeListColumn::OnValidate),
       enterInEditor},
      {"Enter in the editor: OnEdited", onTree(&TktDBTreeList::OnEdited), enterInEditor},
      {"a click on the expand button: OnExpanding", onTree(&TktDBTreeList::OnExpanding),
       clickButton},
      {"a click on the expand button: OnExpanded", onTree(&TktDBTreeList::OnExpanded), clickButton},
      {"the plus key: OnExpanding", with(keysToTree, onTree(&TktDBTreeList::OnExpanding)),
       typed('+')},
      {"the plus key: OnExpanded", with(keysToTree, onTree(&TktDBTreeList::OnExpanded)),
       typed('+')},
      {"the star key: OnExpanded", with(keysToTree, onTree(&TktDBTreeList::OnExpanded)),
       typed('*')},
      {"the Right key on whole rows: OnExpanding", with(rows, onTree(&TktDBTreeList::OnExpanding)),
       [](T& t, HWND w) { t.Key(w, VK_RIGHT); }},
      {"the Left key on whole rows: OnCollapsing",
       with(rowsExpanded, onTree(&TktDBTreeList::OnCollapsing)),
       [](T& t, HWND w) { t.Key(w, VK_LEFT); }},
      {"a double click: OnExpanding", onTree(&TktDBTreeList::OnExpanding), doubleClick},
      {"a double click: OnExpanded", onTree(&TktDBTreeList::OnExpanded), doubleClick},
      {"a click on the collapse button: OnCollapsing",
       with(expanded, onTree(&TktDBTreeList::OnCollapsing)), clickButton},
      {"a click on the collapse button: OnCollapsed",
       with(expanded, onTree(&TktDBTreeList::OnCollapsed)), clickButton},
      {"the minus key: OnCollapsing", with(keysToExpanded, onTree(&TktDBTreeList::OnCollapsing)),
       typed('-')},
      {"the minus key: OnCollapsed", with(keysToExpanded, onTree(&TktDBTreeList::OnCollapsed)),
       typed('-')},
      {"the mouse over a tracking cell: OnHotTrackNode",
       with([](T& t) { t.tree->hotTracking = true; }, onTree(&TktDBTreeList::OnHotTrackNode)),
       overCell},
      {"a header drag: OnCanHeaderDragging",
       with(narrow, onTree(&TktDBTreeList::OnCanHeaderDragging)), headerDrag},
      {"a header drag: OnStartHeaderDragging",
       with(narrow, onTree(&TktDBTreeList::OnStartHeaderDragging)), headerDrag},
      {"a header drag: OnDragOverHeader", with(narrow, onTree(&TktDBTreeList::OnDragOverHeader)),
       headerDrag},
      {"a header drag: OnDragEndHeader", with(narrow, onTree(&TktDBTreeList::OnDragEndHeader)),
       headerDrag},
      {"a header drag: OnHeaderMoved", with(narrow, onTree(&TktDBTreeList::OnHeaderMoved)),
       headerDrag},
      {"a header dragged out: OnHideHeader",
       with(extCustomizing, onTree(&TktDBTreeList::OnHideHeader)), headerOut},
      {"a drag of a header's edge: OnChangedColumnsWidth",
       onTree(&TktDBTreeList::OnChangedColumnsWidth), edgeDrag},
      {"a drag of a header's edge: OnColumnsChanged", onTree(&TktDBTreeList::OnColumnsChanged),
       edgeDrag},
      {"a band drag: OnCanBandDragging", with(bands, onTree(&TktDBTreeList::OnCanBandDragging)),
       bandDrag},
      {"a band drag: OnStartBandDragging", with(bands, onTree(&TktDBTreeList::OnStartBandDragging)),
       bandDrag},
      {"a band drag: OnDragOverBand", with(bands, onTree(&TktDBTreeList::OnDragOverBand)),
       bandDrag},
      {"a band drag: OnDragEndBand", with(bands, onTree(&TktDBTreeList::OnDragEndBand)), bandDrag},
      {"a band click: OnBandClick", with(bands, onTree(&TktDBTreeList::OnBandClick)), bandClick},
      {"a click on the band indicator: OnBandButtonClick",
       with(bandIndicator, onTree(&TktDBTreeList::OnBandButtonClick)),
       indicatorClick(htBandIndicator)},
      {"a click on the header indicator: OnHeaderButtonClick",
       with(headerIndicator, onTree(&TktDBTreeList::OnHeaderButtonClick)),
       indicatorClick(htHeaderIndicator)},
      {"the window's paint: OnCustomDrawBand",
       with(bands, onTree(&TktDBTreeList::OnCustomDrawBand)), windowPaint},
      {"a paint into a bitmap: OnCustomDrawBand",
       with(bands, onTree(&TktDBTreeList::OnCustomDrawBand)), bitmapPaint},
      {"the window's paint: OnBeforeCustomDrawCell", onTree(&TktDBTreeList::OnBeforeCustomDrawCell),
       windowPaint},
      {"the window's paint: OnGetLevelColor", onTree(&TktDBTreeList::OnGetLevelColor), windowPaint},
      {"a paint into a bitmap: OnGetLevelColor", onTree(&TktDBTreeList::OnGetLevelColor),
       bitmapPaint},
      {"the window's paint: OnCustomDrawFooter", onTree(&TktDBTreeList::OnCustomDrawFooter),
       windowPaint},
      {"a paint into a bitmap: OnCustomDrawFooter", onTree(&TktDBTreeList::OnCustomDrawFooter),
       bitmapPaint},
      {"the window's paint: OnCustomDrawFooterNode",
       with(nodeFooters, onTree(&TktDBTreeList::OnCustomDrawFooterNode)), windowPaint},
      {"a paint into a bitmap: OnCustomDrawFooterNode",
       with(nodeFooters, onTree(&TktDBTreeList::OnCustomDrawFooterNode)), bitmapPaint},
      {"the window's paint: OnCustomDrawPreview",
       with(preview, onTree(&TktDBTreeList::OnCustomDrawPreview)), windowPaint},
      {"the window's paint: OnCustomDrawPreviewCell",
       with(preview, onTree(&TktDBTreeList::OnCustomDrawPreviewCell)), windowPaint},
      {"the window's paint: OnGetPreviewText",
       with(preview, onTree(&TktDBTreeList::OnGetPreviewText)), windowPaint},
      {"the window's paint: OnGetImageIndex", with(imaged, onTree(&TktDBTreeList::OnGetImageIndex)),
       windowPaint},
      {"the window's paint: OnGetSelectedIndex",
       with(imaged, onTree(&TktDBTreeList::OnGetSelectedIndex)), windowPaint},
      {"the window's paint: OnGetStateIndex", onTree(&TktDBTreeList::OnGetStateIndex), windowPaint},
      {"the window's paint: OnGetSortState", onTree(&TktDBTreeList::OnGetSortState), windowPaint},
      {"the window's paint: the column's OnCustomDrawCell",
       onColumn(&TktDBTreeListColumn::OnCustomDrawCell), windowPaint},
      {"the window's paint: the column's OnCustomDrawColumnHeader",
       onColumn(&TktDBTreeListColumn::OnCustomDrawColumnHeader), windowPaint},
      {"a paint into a bitmap: the column's OnCustomDrawColumnHeader",
       onColumn(&TktDBTreeListColumn::OnCustomDrawColumnHeader), bitmapPaint},
      {"a node drag: OnBeginDragNode", with(automaticDrag, onTree(&TktDBTreeList::OnBeginDragNode)),
       nodeDrag},
      {"a node drag: OnGetNodeDragText",
       with(automaticDrag, onTree(&TktDBTreeList::OnGetNodeDragText)), nodeDrag},
      {"a node drop: OnMoveTo", with(automaticDrag, onTree(&TktDBTreeList::OnMoveTo)), nodeDrag},
      {"a node drag: OnStartDrag", with(automaticDrag, onTree(&TktDBTreeList::OnStartDrag)),
       nodeDrag},
      {"a node drag: OnDragOver", with(automaticDrag, onTree(&TktDBTreeList::OnDragOver)),
       nodeDrag},
      {"a node drop: OnDragDrop", with(automaticDrag, onTree(&TktDBTreeList::OnDragDrop)),
       nodeDrag},
      {"a node drop: OnEndDrag", with(automaticDrag, onTree(&TktDBTreeList::OnEndDrag)), nodeDrag},
      {"a header click: OnCompare", onTree(&TktDBTreeList::OnCompare), headerClick},
      {"Ctrl+Delete: OnBeforeCalcSummary", onTree(&TktDBTreeList::OnBeforeCalcSummary), ctrlDelete},
      {"Ctrl+Delete: OnCalcSummary", onTree(&TktDBTreeList::OnCalcSummary), ctrlDelete},
      {"Ctrl+Delete: the column's OnSummaryFooter", onColumn(&TktDBTreeListColumn::OnSummaryFooter),
       ctrlDelete},
      {"a click on another node: OnMouseDown", onTree(&TktDBTreeList::OnMouseDown), clickOther},
      {"a click on another node: OnMouseUp", onTree(&TktDBTreeList::OnMouseUp), clickOther},
      {"a click on another node: OnClick", onTree(&TktDBTreeList::OnClick), clickOther},
      {"the mouse moving: OnMouseMove", onTree(&TktDBTreeList::OnMouseMove), overCell},
      {"a double click: OnDblClick",
       with(behaviour(etoDblClick), onTree(&TktDBTreeList::OnDblClick)), doubleClick},
      {"a typed letter: OnKeyPress", onTree(&TktDBTreeList::OnKeyPress), typed('a')},
      {"the Down key: OnKeyUp", onTree(&TktDBTreeList::OnKeyUp), downUp},
      {"the wheel: OnMouseWheel", onTree(&TktDBTreeList::OnMouseWheel), wheel},
  };
  static const std::vector<FreeCase> all = [&] {
    std::vector<FreeCase> v = cases;
    // The questions asked while a row's height is worked out, each on every
    // path that works out the height of a row not measured yet.
    auto autoHeight = view(etoRowAutoHeight);
    auto autoPreview = [preview, view](T& t) {
      preview(t);
      view(etoAutoCalcPreviewLines)(t);
    };
    const std::pair<const char*, std::function<void(T&, F&)>> questions[] = {
        {"rows as high as their text: OnCalcRowLineHeight",
         with(autoHeight, onTree(&TktDBTreeList::OnCalcRowLineHeight))},
        {"rows as high as their text: the column's OnGetText",
         with(autoHeight, onColumn(&TktDBTreeListColumn::OnGetText))},
        {"previews as long as their text: OnGetPreviewText",
         with(autoPreview, onTree(&TktDBTreeList::OnGetPreviewText))},
    };
    auto resize = [](T&, HWND w) {
      SetWindowPos(w, nullptr, 0, 0, 340, 250, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    const std::pair<const char*, std::function<void(T&, HWND)>> paths[] = {
        {"the wheel", wheel},
        // The first Page Down moves the focus to the page's last row.
        {"Page Down twice",
         [](T& t, HWND w) {
           t.Key(w, VK_NEXT);
           if (IsWindow(w)) t.Key(w, VK_NEXT);
         }},
        {"Ctrl+End", [](T& t, HWND w) { t.Key(w, VK_END, true); }},
        {"Ctrl+Delete", ctrlDelete},
        {"Insert", insert},
        {"a resize", resize},
        {"a click on the expand button", clickButton},
        {"a header click", headerClick},
        {"a drag of a header's edge", edgeDrag},
    };
    for (const auto& [path, act] : paths)
      for (const auto& [question, bind] : questions)
        v.push_back({std::string(path) + ", " + question, bind, act});
    // The focus moving between the tree and a control beside it.
    auto beside = [](T& t) { t.AddBeside(); };
    auto besideFocused = [beside](T& t) {
      beside(t);
      t.other->SetFocus();
    };
    // A real Tab goes through the message loop to the form, which moves the
    // focus on.
    auto tab = [](T&, HWND) {
      PostMessageA(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
      PostMessageA(GetFocus(), WM_KEYUP, VK_TAB, 0xC0000001);
      Application->ProcessMessages();
    };
    auto clickBeside = [](T& t, HWND) { t.Click(t.other->Handle(), MAKELPARAM(5, 5)); };
    auto clickTree = [](T& t, HWND w) { t.Click(w, t.CellPoint(t.Find("R03"))); };
    v.push_back({"Tab from the control beside: OnEnter",
                 with(besideFocused, onTree(&TktDBTreeList::OnEnter)), tab});
    v.push_back({"a click on the tree from the control beside: OnEnter",
                 with(besideFocused, onTree(&TktDBTreeList::OnEnter)), clickTree});
    v.push_back(
        {"Tab to the control beside: OnExit", with(beside, onTree(&TktDBTreeList::OnExit)), tab});
    v.push_back({"a click on the control beside: OnExit",
                 with(beside, onTree(&TktDBTreeList::OnExit)), clickBeside});
    // The cell editor's own events, bound once F2 opened it. In place the
    // editor hands its key releases to the tree, and leaving it closes it
    // before its own exit event: no path reaches its OnKeyUp and OnExit.
    auto onEditor = [](auto member) {
      return [member](T& t, F& f) {
        t.Edit(t.tree->Handle());
        Application->ProcessMessages();
        TktInplaceEdit* editor = t.tree->InplaceEditor();
        ASSERT_TRUE(editor);
        using E = std::remove_reference_t<decltype(editor->*member)>;
        editor->*member = f.template Handler<E>();
      };
    };
    auto typeInOpen = [](T& t, HWND) { t.Char(GetFocus(), 'x'); };
    auto keyInOpen = [](T&, HWND) {
      const HWND editor = GetFocus();
      SendMessageA(editor, WM_KEYDOWN, VK_HOME, 1);
      if (IsWindow(editor)) SendMessageA(editor, WM_KEYUP, VK_HOME, 0xC0000001);
    };
    auto enterInOpen = [](T& t, HWND) {
      const HWND editor = GetFocus();
      t.Char(editor, 'x');
      if (IsWindow(editor)) t.Key(editor, VK_RETURN);
    };
    auto clickInOpen = [](T& t, HWND) { t.Click(GetFocus(), MAKELPARAM(5, 5)); };
    auto intoOpen = [](T& t, HWND) {
      const HWND editor = GetFocus();
      t.PutCursor(editor, MAKELPARAM(5, 5));
      SendMessageA(editor, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
      Application->ProcessMessages();
    };
    auto outOfOpen = [intoOpen](T& t, HWND w) {
      intoOpen(t, w);
      const LPARAM at = t.CellPoint(t.Find("R05"));
      t.PutCursor(w, at);
      SendMessageA(w, WM_MOUSEMOVE, 0, at);
      Application->ProcessMessages();
    };
    const std::tuple<const char*, std::function<void(T&, F&)>, std::function<void(T&, HWND)>>
        editorCases[] = {
            {"typing in the editor: the editor's OnChange", onEditor(&TktInplaceEdit::OnChange),
             typeInOpen},
            {"typing in the editor: the editor's OnKeyPress", onEditor(&TktInplaceEdit::OnKeyPress),
             typeInOpen},
            {"a key in the editor: the editor's OnKeyDown", onEditor(&TktInplaceEdit::OnKeyDown),
             keyInOpen},
            {"Enter in the editor: the editor's OnValidate", onEditor(&TktInplaceEdit::OnValidate),
             enterInOpen},
            {"a click in the editor: the editor's OnMouseDown",
             onEditor(&TktInplaceEdit::OnMouseDown), clickInOpen},
            {"a click in the editor: the editor's OnMouseUp", onEditor(&TktInplaceEdit::OnMouseUp),
             clickInOpen},
            {"the mouse into the editor: the editor's OnMouseEnter",
             onEditor(&TktInplaceEdit::OnMouseEnter), intoOpen},
            {"the mouse out of the editor: the editor's OnMouseLeave",
             onEditor(&TktInplaceEdit::OnMouseLeave), outOfOpen},
        };
    for (const auto& [what, bind, act] : editorCases) v.push_back({what, bind, act});
    v.push_back({"a band dragged out: OnHideBand",
                 with(
                     [bands, extCustomizing](T& t) {
                       bands(t);
                       extCustomizing(t);
                     },
                     onTree(&TktDBTreeList::OnHideBand)),
                 [](T& t, HWND w) {
                   const LPARAM from = t.BandPoint(0);
                   t.Drag(w, from, MAKELPARAM(LOWORD(from), HIWORD(from) + 120));
                 }});
    // A node dropped with Ctrl held is copied under new keys, each asked of
    // the handler while the copy's record is being appended.
    auto copyWithKeys = [automaticDrag, autoKey, behaviour](T& t) {
      automaticDrag(t);
      autoKey(t);
      behaviour(etoAutoDragDropCopy)(t);
    };
    v.push_back({"a node dropped with Ctrl: OnGetUniqueKeyValue",
                 with(copyWithKeys, onTree(&TktDBTreeList::OnGetUniqueKeyValue)),
                 [nodeDrag](T& t, HWND w) {
                   AsyncKeyStateFunction() = ControlHeld;
                   nodeDrag(t, w);
                   AsyncKeyStateFunction() = NothingHeld;
                 }});
    return v;
  }();
  return all;
}

TEST_P(FreedTreeTest, AHandlerThatFreesItEndsThePathAtOnce) {
  const auto [index, what] = GetParam();
  const FreeCase& c = Cases()[static_cast<size_t>(index)];
  SCOPED_TRACE(std::string(FreedName(what)) + " freed by " + c.what);
  MakeTree();
  const HWND window = tree->Handle();
  TObject* const victims[] = {tree, form, columns[0], query_};
  TTreeFreer& handler = caseFreer;
  handler.victim = victims[static_cast<int>(what)];
  freer = &handler;
  TLiveToken victimAlive(handler.victim), treeAlive(tree), formAlive(form);
  PoisonFreedMemory();
  c.bind(*this, handler);
  {
    // A fault inside a window procedure is swallowed by the system: the
    // counter sees it.
    poison_tests::TFaultCounter faults;
    c.act(*this, window);
    Application->ProcessMessages();
    EXPECT_EQ(faults.Faults(), 0);
  }
  ASSERT_EQ(handler.calls, 1) << "the handler ran";
  freer = nullptr;
  EXPECT_FALSE(victimAlive);
  EXPECT_TRUE(errors.messages.empty()) << "an exception reached the program";
  const bool treeFreed = what == TFreed::tree || what == TFreed::form;
  EXPECT_EQ(static_cast<bool>(treeAlive), !treeFreed);
  EXPECT_EQ(static_cast<bool>(formAlive), what != TFreed::form);
  EXPECT_EQ(IsWindow(window) != FALSE, !treeFreed);
  if (what == TFreed::form) form = nullptr;
  if (what == TFreed::dataSet) query_ = nullptr;
  if (treeFreed) {
    if (treeAlive) FreeAndNil(tree);
    tree = nullptr;
    // The form goes on: it paints.
    if (form) UpdateWindow(form->Handle());
    return;
  }
  // The tree goes on without what went: it paints, in its window and into
  // a bitmap, and takes keys.
  poison_tests::TFaultCounter faults;
  if (what == TFreed::column) {
    EXPECT_EQ(tree->ColumnCount(), 1);
  } else {
    EXPECT_EQ(tree->Count(), 0) << "the nodes went with the data";
  }
  WindowPaint(window);
  BitmapPaint();
  Key(window, VK_DOWN);
  Key(window, VK_END, true);
  Application->ProcessMessages();
  WindowPaint(window);
  EXPECT_EQ(faults.Faults(), 0);
  EXPECT_TRUE(errors.messages.empty()) << "an exception reached the program";
}

// A form freed after a Ctrl+Delete on a tree whose OnDeletion is assigned:
// to a handler that does nothing or to one that frees the tree, the form, a
// column or the dataset; the focused node or a selection deleted; every
// record loaded or read on demand; the query owned by the database or by the
// form; the selection kept by bookmark or by node. A tree that lives goes on
// after the delete. Everything freed is poisoned from before the delete to
// the end of the form and the database.
struct DeletionCase {
  bool selection;
  bool loadAll;
  bool queryOnForm;
  bool bookmarks;  // the selection kept by bookmark, else by node
  int victim;      // -1: the handler frees nothing; else a TFreed
};

class FreedAfterDeletionTest : public FreedTreeBase,
                               public ::testing::WithParamInterface<DeletionCase> {
 public:
  void SetUp() override {
    queryOnForm = GetParam().queryOnForm;
    FreedTreeBase::SetUp();
  }
};

class TDeletionCounter : public TObject {
 public:
  void Deleted(TObject*, TktTreeListNode*) { ++calls; }
  int calls = 0;
};

TEST_P(FreedAfterDeletionTest, TheFormGoesCleanlyAfterCtrlDelete) {
  const DeletionCase c = GetParam();
  MakeTree();
  if (!c.loadAll || !c.bookmarks) {
    TktDBTreeListOptionsDB db = tree->OptionsDB();
    if (!c.loadAll) db.Exclude(etoLoadAllRecords);
    if (c.bookmarks)
      db.Include(etoUseBookmarks);
    else
      db.Exclude(etoUseBookmarks);
    tree->SetOptionsDB(db);
    Application->ProcessMessages();
    tree->GetFirstNode()->SetFocused(true);
  }
  const HWND window = tree->Handle();
  TDeletionCounter counter;
  PoisonFreedMemory();
  if (c.victim < 0) {
    tree->OnDeletion = TTLExpandedEvent(&counter, &TDeletionCounter::Deleted);
  } else {
    TObject* const victims[] = {tree, form, columns[0], query_};
    caseFreer.victim = victims[c.victim];
    freer = &caseFreer;
    tree->OnDeletion = caseFreer.Handler<TTLExpandedEvent>();
  }
  TLiveToken formAlive(form), queryAlive(query_), treeAlive(tree);
  {
    poison_tests::TFaultCounter faults;
    if (c.selection) {
      CtrlDeleteSelection(window);
    } else {
      {
        const TQuiet quiet(freer);
        Find("R02")->SetFocused(true);
      }
      Key(window, VK_DELETE, true);
    }
    Application->ProcessMessages();
    EXPECT_EQ(faults.Faults(), 0);
  }
  if (c.victim < 0) {
    EXPECT_GE(counter.calls, 1) << "the handler ran";
  } else {
    EXPECT_EQ(caseFreer.calls, 1) << "the handler ran";
  }
  EXPECT_TRUE(errors.messages.empty()) << "an exception reached the program";
  if (!queryAlive) query_ = nullptr;
  if (treeAlive) {
    // A tree that lives goes on: keys move its focus, it paints.
    poison_tests::TFaultCounter faults;
    Key(window, VK_DOWN);
    Key(window, VK_END, true);
    WindowPaint(window);
    Application->ProcessMessages();
    EXPECT_EQ(faults.Faults(), 0);
  }
  if (formAlive) {
    poison_tests::TFaultCounter faults;
    FreeAndNil(form);
    EXPECT_EQ(faults.Faults(), 0) << "freed memory touched as the form went";
  } else {
    form = nullptr;
  }
  tree = nullptr;
}

// The form freed with OnDeletion assigned and not yet called: the deletion
// handler first runs as the form takes the tree down, and frees the tree, the
// form, a column or the dataset there (what still lives: a program forgets a
// component that went). The tree is bound, or plain with nodes made in code,
// where Ctrl+Delete deletes nothing.
class TFreeIfAlive : public TObject {
 public:
  void Deleted(TObject*, TktTreeListNode*) {
    ++calls;
    if (victimAlive) std::exchange(victim, nullptr)->Free();
    victimAlive = TLiveToken();
  }
  TObject* victim = nullptr;
  TLiveToken victimAlive;
  int calls = 0;
};

class FreedAsTheFormGoesTest : public FreedTreeBase,
                               public ::testing::WithParamInterface<std::tuple<bool, int>> {};

TEST_P(FreedAsTheFormGoesTest, TheDeletionHandlerMayFreeWhatStillLives) {
  const auto [plain, victim] = GetParam();
  MakeTree();
  if (plain) {
    tree->SetDataSource(nullptr);
    for (int i = 0; i < 5; ++i) tree->AddNode();
    tree->GetFirstNode()->SetFocused(true);
  }
  const HWND window = tree->Handle();
  TFreeIfAlive handler;
  PoisonFreedMemory();
  TObject* const victims[] = {tree, form, columns[0], query_};
  handler.victim = victims[victim];
  handler.victimAlive = TLiveToken(handler.victim);
  tree->OnDeletion = TTLExpandedEvent(&handler, &TFreeIfAlive::Deleted);
  TLiveToken queryAlive(query_);
  poison_tests::TFaultCounter faults;
  if (plain) Key(window, VK_DELETE, true);
  EXPECT_EQ(handler.calls, 0);
  FreeAndNil(form);
  tree = nullptr;
  EXPECT_GE(handler.calls, 1);
  if (!queryAlive) query_ = nullptr;
  EXPECT_EQ(faults.Faults(), 0) << "freed memory touched as the form went";
}

INSTANTIATE_TEST_SUITE_P(FormFreed, FreedAsTheFormGoesTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Range(0, 4)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, int>>& Info) {
                           return std::string(std::get<0>(Info.param) ? "Plain_" : "Bound_") +
                                  "HandlerFrees" +
                                  FreedName(static_cast<TFreed>(std::get<1>(Info.param)));
                         });

std::vector<DeletionCase> DeletionCases() {
  std::vector<DeletionCase> cases;
  for (const bool selection : {false, true})
    for (const bool loadAll : {true, false})
      for (const bool queryOnForm : {false, true})
        for (const bool bookmarks : {true, false})
          for (int victim = -1; victim <= static_cast<int>(TFreed::dataSet); ++victim)
            cases.push_back({selection, loadAll, queryOnForm, bookmarks, victim});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(CtrlDelete, FreedAfterDeletionTest, ::testing::ValuesIn(DeletionCases()),
                         [](const ::testing::TestParamInfo<DeletionCase>& Info) {
                           const DeletionCase& c = Info.param;
                           return std::string(c.selection ? "Selection" : "Focused") +
                                  (c.loadAll ? "_AllLoaded_" : "_OnDemand_") +
                                  (c.queryOnForm ? "QueryOnForm_" : "") +
                                  (c.bookmarks ? "" : "SelectedByNode_") +
                                  (c.victim < 0 ? "HandlerFreesNothing"
                                                : std::string("HandlerFrees") +
                                                      FreedName(static_cast<TFreed>(c.victim)));
                         });

INSTANTIATE_TEST_SUITE_P(EveryPath, FreedTreeTest,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(Cases().size())),
                                            ::testing::Values(TFreed::tree, TFreed::form,
                                                              TFreed::column, TFreed::dataSet)),
                         [](const ::testing::TestParamInfo<std::tuple<int, TFreed>>& Info) {
                           const int index = std::get<0>(Info.param);
                           std::string name;
                           for (char ch : Cases()[static_cast<size_t>(index)].what)
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           return std::to_string(index) + "_" + FreedName(std::get<1>(Info.param)) +
                                  "_" + name;
                         });

}  // namespace treelist_freed
