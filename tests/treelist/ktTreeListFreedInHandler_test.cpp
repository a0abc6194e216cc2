// A handler that frees the whole tree list, on the paths a user's input
// takes to the tree's events: clicks, the wheel, the header, the keys that
// insert and delete records and move the focus, a horizontal scroll, and the
// custom drawing of cells, headers and the summary footer in the window's own
// paint and in a paint into a bitmap. Each case binds one event to a handler that
// frees the tree and sends one real message; the tree must be gone, its
// window destroyed, nothing of it touched afterwards, and the form alive.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "DBGroupsFixture.h"
#include "DibSurface.h"
#include "ktDBTreeList.h"

namespace treelist_freed {

using namespace kt;
using db_groups_fixture::DBGroupsTest;
using db_groups_fixture::GroupRow;

SHORT WINAPI NothingHeld(int) { return 0; }

// Frees the tree it holds from whichever event it is bound to, once.
class TTreeFreer : public TObject {
 public:
  template <class... A>
  void FreeTree(A...) {
    if (!tree) return;
    ++calls;
    std::exchange(tree, nullptr)->Free();
  }
  // A handler of the event type E.
  template <class E>
  E Handler() {
    return Bind(static_cast<E*>(nullptr));
  }

  TCustomktTreeList* tree = nullptr;
  int calls = 0;

 private:
  template <class... A>
  TEvent<void(A...)> Bind(TEvent<void(A...)>*) {
    return TEvent<void(A...)>(this, &TTreeFreer::FreeTree<A...>);
  }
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

class FreedTreeTest : public DBGroupsTest, public ::testing::WithParamInterface<int> {
 public:
  void SetUp() override {
    DBGroupsTest::SetUp();
    savedKeyState = AsyncKeyStateFunction();
    AsyncKeyStateFunction() = NothingHeld;
    OpenGroups(Rows());
    form->SetBounds(0, 0, 420, 320);
    form->Show();
  }
  void TearDown() override {
    DBGroupsTest::TearDown();
    AsyncKeyStateFunction() = savedKeyState;
  }

  // A tree list over the groups as a user sees it: two columns wider than
  // the window, a counted footer, multi-selection, sorting by the header,
  // editing, inserting and deleting, hot tracking.
  TktDBTreeList* MakeTree() {
    tree = Create<TktDBTreeList>(form);
    tree->SetParent(form);
    tree->SetBounds(0, 0, 300, 220);
    tree->Bands()->Add();
    for (const char* field : {"Name", "Notes"}) {
      auto* c = static_cast<TktDBTreeListColumn*>(
          tree->CreateNamedColumn(&TktDBTreeListColumn::StaticClass(), form));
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

  TktTreeListNode* Find(const AnsiString& Name) {
    for (TktTreeListNode* n = tree->GetFirstNode(); n; n = n->GetNext())
      if (tree->GetNodeString(n, 0) == Name) return n;
    return nullptr;
  }
  // The middle of Node's first cell.
  LPARAM CellPoint(TktTreeListNode* Node) {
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
  void WindowPaint(HWND Window) {
    InvalidateRect(Window, nullptr, TRUE);
    UpdateWindow(Window);
  }
  void BitmapPaint() {
    DibSurface s(300, 220);
    tree->PaintTo(s.DC(), 0, 0);
  }

  TktDBTreeList* tree = nullptr;
  std::vector<TktDBTreeListColumn*> columns;
  TktAsyncKeyStateFunction savedKeyState = nullptr;
};

struct FreeCase {
  const char* what;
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
  auto windowPaint = [](T& t, HWND w) { t.WindowPaint(w); };
  auto bitmapPaint = [](T& t, HWND) { t.BitmapPaint(); };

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
      {"Ctrl+Delete: OnChangeNode", onTree(&TktDBTreeList::OnChangeNode), ctrlDelete},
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
  };
  return cases;
}

TEST_P(FreedTreeTest, AHandlerThatFreesTheTreeEndsThePathAtOnce) {
  const FreeCase& c = Cases()[static_cast<size_t>(GetParam())];
  SCOPED_TRACE(c.what);
  MakeTree();
  const HWND window = tree->Handle();
  TTreeFreer freer;
  freer.tree = tree;
  TLiveToken alive(tree);
  c.bind(*this, freer);
  c.act(*this, window);
  Application->ProcessMessages();
  EXPECT_EQ(freer.calls, 1) << "the handler ran";
  EXPECT_FALSE(alive);
  EXPECT_FALSE(IsWindow(window));
  if (alive) FreeAndNil(tree);
  tree = nullptr;
  // The form goes on: it paints.
  UpdateWindow(form->Handle());
}

INSTANTIATE_TEST_SUITE_P(EveryPath, FreedTreeTest,
                         ::testing::Range(0, static_cast<int>(Cases().size())),
                         [](const ::testing::TestParamInfo<int>& Info) {
                           std::string name;
                           for (char ch : std::string(Cases()[Info.param].what))
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           return std::to_string(Info.param) + "_" + name;
                         });

}  // namespace treelist_freed
