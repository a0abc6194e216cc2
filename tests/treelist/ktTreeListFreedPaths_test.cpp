// Handlers that free the tree list or its form on two more paths: a paint
// into a bitmap (the custom drawing of cells and column headers; a plain
// tree and a dataset-bound one) and Ctrl+Delete of a selection whose
// OnChangeNode frees the dataset-bound tree while the layout is worked out
// anew. The whole heap's freed blocks are filled with a pattern and held back
// meanwhile: a read faults, a write into one ends the program at the scope's
// end; afterwards the form (when it lives) paints.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "../controls/PoisonOnFree.h"
#include "../editors/FreedMemoryPoison.h"
#include "DBGroupsFixture.h"
#include "DibSurface.h"
#include "ktDBTreeList.h"

namespace treelist_freed_paths {

using namespace kt;
using db_groups_fixture::DBGroupsTest;
using db_groups_fixture::GroupRow;

SHORT WINAPI NothingHeld(int) { return 0; }

// Frees its victim from whichever event it is bound to, once.
class TPathFreer : public TObject {
 public:
  template <class... A>
  void FreeIt(A...) {
    if (!victim) return;
    ++calls;
    std::exchange(victim, nullptr)->Free();
  }
  template <class E>
  E Handler() {
    return Bind(static_cast<E*>(nullptr));
  }
  TObject* victim = nullptr;
  int calls = 0;

 private:
  template <class... A>
  TEvent<void(A...)> Bind(TEvent<void(A...)>*) {
    return TEvent<void(A...)>(this, &TPathFreer::FreeIt<A...>);
  }
};

enum class TTreeKind { plain, bound };
enum class TPathEvent { cell, columnHeader, changeNode };

struct TPathCase {
  TTreeKind kind;
  TPathEvent event;
  bool freesForm;
  std::string Name() const {
    static const char* const events[] = {"BitmapPaint_OnCustomDrawCell",
                                         "BitmapPaint_OnCustomDrawColumnHeader",
                                         "CtrlDeleteOfASelection_OnChangeNode"};
    return std::string(kind == TTreeKind::plain ? "Plain_" : "Bound_") +
           events[static_cast<int>(event)] + (freesForm ? "_FreesTheForm" : "_FreesTheTree");
  }
};

std::vector<TPathCase> PathCases() {
  std::vector<TPathCase> cases;
  for (TTreeKind k : {TTreeKind::plain, TTreeKind::bound})
    for (TPathEvent e : {TPathEvent::cell, TPathEvent::columnHeader, TPathEvent::changeNode})
      for (bool form : {false, true})
        if (e != TPathEvent::changeNode || k == TTreeKind::bound) cases.push_back({k, e, form});
  return cases;
}

// Twenty roots; the first holds a child.
std::vector<GroupRow> Rows() {
  std::vector<GroupRow> rows;
  static char names[21][8];
  for (int i = 1; i <= 20; ++i) {
    std::snprintf(names[i], sizeof names[i], "R%02d", i);
    rows.push_back({i, names[i], 0, 2020, 1, 1, "note"});
  }
  rows.push_back({21, "Child", 1, 2020, 1, 1, "note"});
  return rows;
}

class FreedPathTest : public DBGroupsTest, public ::testing::WithParamInterface<TPathCase> {
 protected:
  void SetUp() override {
    DBGroupsTest::SetUp();
    savedKeyState_ = AsyncKeyStateFunction();
    AsyncKeyStateFunction() = NothingHeld;
    form->SetBounds(0, 0, 420, 320);
    ShowOnTop(form);
  }
  void TearDown() override {
    // A case that freed the form leaves the fixture one to free.
    if (!form) form = Create<TForm>(nullptr);
    DBGroupsTest::TearDown();
    AsyncKeyStateFunction() = savedKeyState_;
  }

  TCustomktTreeListControl* MakePlain() {
    auto* t = Create<TCustomktTreeListControl>(form);
    t->SetParent(form);
    t->SetBounds(0, 0, 300, 220);
    for (int i = 0; i < 2; ++i) {
      TktTreeListColumn* c = t->CreateColumnEx(&TktTreeListColumn::StaticClass(), form);
      c->SetCaption("C" + IntToStr(i));
      c->SetWidth(100);
    }
    for (int r = 0; r < 5; ++r) {
      TktTreeListNode* root = t->AddNode();
      t->SetNodeString(root, 0, "root" + IntToStr(r));
      t->SetNodeString(root->AddChild(), 0, "child" + IntToStr(r));
    }
    return t;
  }
  // A bound tree over the groups with multi-selection, deleting without a
  // question.
  TktDBTreeList* MakeBound() {
    OpenGroups(Rows());
    auto* t = Create<TktDBTreeList>(form);
    t->SetParent(form);
    t->SetBounds(0, 0, 300, 220);
    t->Bands()->Add();
    for (const char* field : {"Name", "Notes"}) {
      auto* c = Create<TktDBTreeListColumn>(form);
      c->SetParentComponent(t);
      c->SetFieldName(field);
      c->SetWidth(100);
    }
    t->SetKeyField("Id");
    t->SetParentField("Parent");
    TktDBTreeListOptionsBehavior b = t->GetOptionsBehavior();
    b.Include(etoMultiSelect);
    t->SetOptionsBehavior(b);
    TktDBTreeListOptionsDB db = t->OptionsDB();
    for (auto o : {etoCanDelete, etoLoadAllRecords, etoCanNavigation}) db.Include(o);
    db.Exclude(etoConfirmDelete);
    t->SetOptionsDB(db);
    t->SetDataSource(src_);
    return t;
  }
  TktTreeListNode* Find(TCustomktTreeListControl* ATree, const AnsiString& AName) {
    for (TktTreeListNode* n = ATree->GetFirstNode(); n; n = n->GetNext())
      if (ATree->GetNodeString(n, 0) == AName) return n;
    return nullptr;
  }

  TktAsyncKeyStateFunction savedKeyState_ = nullptr;
};

TEST_P(FreedPathTest, AHandlerThatFreesTheTreeEndsThePathAtOnce) {
  const TPathCase& c = GetParam();
  TCustomktTreeListControl* tree = c.kind == TTreeKind::plain
                                       ? static_cast<TCustomktTreeListControl*>(MakePlain())
                                       : MakeBound();
  tree->SetFocus();
  Application->ProcessMessages();
  tree->GetFirstNode()->SetFocused(true);
  UpdateWindow(tree->Handle());
  const HWND window = tree->Handle();
  TLiveToken treeAlive(tree), formAlive(form);
  TPathFreer freer;
  freer.victim = c.freesForm ? static_cast<TObject*>(form) : tree;
  {
    poison_tests::TFaultCounter faults;
    TFreedMemoryPoison poison;
    switch (c.event) {
      case TPathEvent::cell:
        tree->OnCustomDrawCell = freer.Handler<TktTLCustomDrawCell>();
        break;
      case TPathEvent::columnHeader:
        tree->OnCustomDrawColumnHeader = freer.Handler<TktTLCustomDrawHeader>();
        break;
      case TPathEvent::changeNode: {
        // R02 and R03 selected, R02 focused.
        TktTreeListNode* second = Find(tree, "R02");
        TktTreeListNode* third = Find(tree, "R03");
        ASSERT_TRUE(second && third);
        second->SetFocused(true);
        second->SetSelected(true);
        third->SetSelected(true);
        ASSERT_EQ(tree->GetSelectedCount(), 2);
        tree->OnChangeNode = freer.Handler<TTLChangeNodeEvent>();
        break;
      }
    }
    if (c.event == TPathEvent::changeNode) {
      SetKeyDown(VK_CONTROL, true);
      SendMessageA(window, WM_KEYDOWN, VK_DELETE, 1);
      if (IsWindow(window)) SendMessageA(window, WM_KEYUP, VK_DELETE, 0xC0000001);
      ResetKeyboard();
    } else {
      DibSurface s(300, 220);
      bool escaped = false;
      try {
        tree->PaintTo(s.DC(), 0, 0);
      } catch (...) {
        escaped = true;
      }
      EXPECT_FALSE(escaped) << "the end of the path escaped from PaintTo";
    }
    Application->ProcessMessages();
    EXPECT_EQ(faults.Faults(), 0) << "freed memory touched";
  }
  ASSERT_EQ(freer.calls, 1) << "the handler ran";
  EXPECT_FALSE(treeAlive);
  EXPECT_EQ(static_cast<bool>(formAlive), !c.freesForm);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(errors.messages.empty()) << "an exception reached the program";
  if (!formAlive) {
    form = nullptr;
  } else {
    // The form goes on: it paints.
    poison_tests::TFaultCounter faults;
    InvalidateRect(form->Handle(), nullptr, TRUE);
    UpdateWindow(form->Handle());
    EXPECT_EQ(faults.Faults(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, FreedPathTest, ::testing::ValuesIn(PathCases()),
                         [](const ::testing::TestParamInfo<TPathCase>& AInfo) {
                           return AInfo.param.Name();
                         });

}  // namespace treelist_freed_paths
