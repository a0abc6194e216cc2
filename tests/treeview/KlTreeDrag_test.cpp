// Drag and drop of the tree view: the drag start, the OLE source with its
// effect mapping, the drop feedback of framework drags sent as drag
// notifications (target row, automatic expanding and scrolling with timers
// the test fires), the OLE drop target called directly, the tree's drag
// object and the item hints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KlTreeStartup.h"
#include "Messages.h"
#include "TreeHintFixture.h"

namespace tree_drag_test {

using namespace kl;
using tree_hint_fixture::TreeHintTest;

// A data object or drop source that only counts its references.
class TCountedUnknown : public IDataObject, public IDropSource {
 public:
  // Starts at 1 for the sink that holds the object as a member. Release only counts down and
  // deletes nothing, so a test that finds 1 again knows that each reference taken was given back.
  ULONG refs = 1;
  // Refuses every interface and clears the result, as COM asks of a failed query.
  HRESULT __stdcall QueryInterface(REFIID, void** Obj) override {
    *Obj = nullptr;
    return E_NOINTERFACE;
  }
  ULONG __stdcall AddRef() override { return ++refs; }
  ULONG __stdcall Release() override { return --refs; }
  HRESULT __stdcall GetData(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT __stdcall GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT __stdcall QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
  HRESULT __stdcall GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT __stdcall SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT __stdcall EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT __stdcall DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT __stdcall DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT __stdcall EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  HRESULT __stdcall QueryContinueDrag(BOOL, DWORD) override { return S_OK; }
  HRESULT __stdcall GiveFeedback(DWORD) override { return S_OK; }
};

// Receives the tree's drag events, records what they carried and answers with values the test sets
// beforehand, such as accept, effects and oleType.
class TSink : public TObject {
  KL_CLASS(TSink, TObject)
 public:
  void DragOver(TObject*, TObject* Source, int, int, TDragState, bool& Accept) {
    lastSource = Source;
    Accept = accept;
  }
  void TargetChange(TObject*, TKlTreeItem* Item, const TRect& R, int X, int Y) {
    // An event without an item is recorded as "nil", so that moves over empty space keep their
    // place in the list.
    targets.push_back(Item ? WideStringToString(Item->GetText()) : "nil");
    lastRect = R;
    lastPoint = TPoint(X, Y);
  }
  // Hands out one reference for each pointer, because the receiver releases what it gets. With
  // data the count goes from 1 to 3 during the drag; without data it goes to 2 and Data is left as
  // it came.
  void OleStart(TObject*, IDataObject*& Data, IDropSource*& Source, TDragTypes& Effects) {
    ++starts;
    if (giveData) {
      object.AddRef();
      Data = &object;
    }
    object.AddRef();
    Source = &object;
    Effects = effects;
  }
  void OleFinish(TObject*, TDragType Effect, HRESULT Result) {
    finishes.push_back(Effect);
    lastResult = Result;
  }
  void OleTargetDrag(TObject*, TDragState State, TOleDragObject*, TShiftState, int X, int Y,
                     TDragType& Type) {
    oleStates.push_back(State);
    lastPoint = TPoint(X, Y);
    Type = oleType;
  }
  void OleTargetDrop(TObject*, TOleDragObject*, TShiftState, int X, int Y, TDragType& Type) {
    ++drops;
    lastPoint = TPoint(X, Y);
    // Answers dtCopy whatever oleType says, unlike OleTargetDrag.
    Type = dtCopy;
  }
  void EndDrag(TObject*, TObject*, int, int) { ++ends; }

  bool accept = true;
  TObject* lastSource = nullptr;
  std::vector<std::string> targets;
  TRect lastRect;
  TPoint lastPoint;
  TCountedUnknown object;
  bool giveData = true;
  TDragTypes effects{dtCopy, dtMove};
  int starts = 0;
  std::vector<TDragType> finishes;
  HRESULT lastResult = 0;
  std::vector<TDragState> oleStates;
  TDragType oleType = dtMove;
  int drops = 0;
  int ends = 0;
};

TEST(TreeDragEffects, MoveWinsOverLinkOverCopy) {
  const struct {
    DWORD effect;
    TDragType type;
  } cases[] = {
      {DROPEFFECT_NONE, dtNone},
      {DROPEFFECT_COPY, dtCopy},
      {DROPEFFECT_MOVE, dtMove},
      {DROPEFFECT_LINK, dtLink},
      {DROPEFFECT_COPY | DROPEFFECT_MOVE, dtMove},
      {DROPEFFECT_COPY | DROPEFFECT_LINK, dtLink},
      {DROPEFFECT_LINK | DROPEFFECT_MOVE, dtMove},
      {DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, dtMove},
      {DROPEFFECT_SCROLL, dtNone},
  };
  // The effects are bits and may come combined. Move is preferred, then link, then copy; the
  // scroll flag alone names no drag type and gives dtNone.
  for (const auto& c : cases) EXPECT_EQ(KlDropEffectToDragType(c.effect), c.type) << c.effect;
  // Copy is 1, move 2 and link 4, so all three make 7 and the empty set makes 0.
  EXPECT_EQ(KlDragTypesToDropEffects(TDragTypes{dtCopy, dtMove, dtLink}), 7u);
  EXPECT_EQ(KlDragTypesToDropEffects(TDragTypes{dtLink}), 4u);
  EXPECT_EQ(KlDragTypesToDropEffects(TDragTypes()), 0u);
}

// Adds to the hint fixture a sink for the drag-over event, permission to drag, and a foreign drag
// source, so that tests can play the framework's part by sending notifications themselves.
class TreeDragTest : public TreeHintTest {
 protected:
  void SetUp() override {
    TreeHintTest::SetUp();
    tree->OnDragOver = TDragOverEvent(&sink, &TSink::DragOver);
    tree->SetDragAllowed(true);
  }
  void Rows(int N) {
    {
      // The inner block closes the update before Paint, so that the painting sees the finished
      // rows.
      TKlTreeUpdateBracket b(tree);
      for (int i = 0; i < N; ++i) tree->Items()->AddChild(nullptr, L"r" + std::to_wstring(i));
    }
    Paint();
  }
  TKlTreeItem* Row(int I) { return static_cast<TKlTreeItem*>(view->Rows()->Get(I)); }
  // A framework drag notification at a view point, from a drag of another
  // control; the answer of the message.
  LRESULT Drag(TDragMessage Msg, int X, int Y) {
    // The record is on the stack. That is enough because Perform returns only after the view has
    // handled the message. Its position is in screen coordinates, as for a real drag.
    TDragRec rec;
    rec.Pos = view->ClientToScreen(TPoint(X, Y));
    rec.Source = source;
    rec.Target = view;
    return view->Perform(CM_DRAG, Msg, reinterpret_cast<LPARAM>(&rec));
  }
  // Presses the left button in the view at the point (the view's own state).
  void Press(int X, int Y) {
    // Sets the state without sending a mouse message, so the selection stays as the test left it;
    // a real press would select the row under it.
    view->FLeftPressed = true;
    view->FPressCoord = TPoint(X, Y);
  }
  void TearDown() override {
    // The notifications carry only a pointer to the source, which stays the test's own and is
    // freed here.
    FreeAndNil(source);
    TreeHintTest::TearDown();
  }

  TSink sink;
  TDragObject* source = Create<TDragControlObject>(nullptr);
};

TEST_F(TreeDragTest, FivePixelsStartAFrameworkDragFourNothing) {
  Rows(3);
  tree->OnEndDrag = TEndDragEvent(&sink, &TSink::EndDrag);
  // A real press, which also selects row 0; a drag needs a selected row.
  Mouse(WM_LBUTTONDOWN, 6, RowY(0), MK_LBUTTON);
  ASSERT_TRUE(Row(0)->GetSelected());
  // Four pixels to the right of the press at x = 6: still too close for a drag.
  Mouse(WM_MOUSEMOVE, 10, RowY(0), MK_LBUTTON);
  EXPECT_FALSE(view->Dragging());
  EXPECT_FALSE(view->FFrameSelecting);
  // Three pixels across and four down make a straight distance of 5, though neither direction
  // alone goes beyond 4.
  Mouse(WM_MOUSEMOVE, 9, RowY(0) + 4, MK_LBUTTON);
  EXPECT_TRUE(view->Dragging());
  EXPECT_FALSE(view->FFrameSelecting);
  // The drag start ends the press with a release of its own, which arms no edit.
  EXPECT_FALSE(view->FDeferSelection);
  // The timer may not exist at all, which counts as not armed.
  EXPECT_FALSE(view->FEditTimer && view->FEditTimer->Enabled());
  ASSERT_TRUE(Is<TKlTreeDragObject>(DragObject()));
  EXPECT_EQ(static_cast<TKlTreeDragObject*>(DragObject())->Control(), tree);
  CancelDrag();
  EXPECT_FALSE(view->Dragging());
  EXPECT_EQ(sink.ends, 1) << "the tree hears of the end";
}

TEST_F(TreeDragTest, WithoutDragAllowedFivePixelsStartAFrameSelection) {
  Rows(3);
  tree->SetDragAllowed(false);
  // The same press and move as in the drag test, so the permission alone decides between a drag
  // and a frame selection.
  Mouse(WM_LBUTTONDOWN, 6, RowY(0), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, 9, RowY(0) + 4, MK_LBUTTON);
  EXPECT_FALSE(view->Dragging());
  EXPECT_TRUE(view->FFrameSelecting);
  Mouse(WM_LBUTTONUP, 9, RowY(0) + 4);
}

TEST_F(TreeDragTest, NoDragWithoutSelectionOrAPartOrAPress) {
  Rows(3);
  // Uses Press, because a button message would select row 0 and remove the condition checked
  // first.
  Press(6, RowY(0));
  EXPECT_FALSE(view->DragStartMouseMove(6, RowY(0) + 6)) << "no selection";
  Row(0)->SetSelected(true);
  // With three rows, the place of row 5 is empty space: there is a press and a selection, but no
  // item part under the pointer.
  EXPECT_FALSE(view->DragStartMouseMove(40, RowY(5))) << "below the rows";
  // The selection stays and the point is good again, so only the missing press is left to prevent
  // the drag.
  view->FLeftPressed = false;
  EXPECT_FALSE(view->DragStartMouseMove(6, RowY(0) + 6)) << "no press";
  EXPECT_FALSE(view->Dragging());
}

TEST_F(TreeDragTest, OleDragsRunTheLoopOnlyWithDataAndSource) {
  Rows(2);
  Row(0)->SetSelected(true);
  tree->SetDragType(dtOLE);
  tree->OnOleDragStart = TOleDragStartEvent(&sink, &TSink::OleStart);
  tree->OnOleDragFinish = TOleDragFinishEvent(&sink, &TSink::OleFinish);
  // The handler gives a source but no data. The start event fires once, yet the loop is not
  // entered and no finish is reported.
  sink.giveData = false;
  Mouse(WM_LBUTTONDOWN, 6, RowY(0), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, 6, RowY(0) + 5, MK_LBUTTON);
  EXPECT_EQ(sink.starts, 1);
  EXPECT_EQ(view->loops, 0);
  EXPECT_TRUE(sink.finishes.empty());
  EXPECT_FALSE(view->FLeftPressed);
  EXPECT_EQ(sink.object.refs, 1u) << "the source handed over is let go";

  sink.giveData = true;
  DWORD offered = 0;
  // Takes the place of the system's drag loop: it notes the effects offered and answers at once
  // with a drop.
  view->loop = [&](DWORD Ok, DWORD& Effect) {
    offered = Ok;
    Effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    return DRAGDROP_S_DROP;
  };
  // The failed attempt ended the press, so a new one is needed before the next move can start a
  // drag.
  Mouse(WM_LBUTTONDOWN, 6, RowY(0), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, 6, RowY(0) + 5, MK_LBUTTON);
  EXPECT_EQ(view->loops, 1);
  EXPECT_EQ(offered, static_cast<DWORD>(DROPEFFECT_COPY | DROPEFFECT_MOVE));
  ASSERT_EQ(sink.finishes.size(), 1u);
  // The loop reported copy and move together, and the mapping prefers move.
  EXPECT_EQ(sink.finishes[0], dtMove);
  EXPECT_EQ(sink.lastResult, DRAGDROP_S_DROP);
  // Both references from this start, one for the data and one for the source, have been given
  // back.
  EXPECT_EQ(sink.object.refs, 1u);
  EXPECT_FALSE(view->Dragging());
  EXPECT_FALSE(view->FFrameSelecting);
}

TEST_F(TreeDragTest, TheDragObjectsCursors) {
  auto* obj = Create<TKlTreeDragObject>(tree);
  BYTE keys[256];
  // The keyboard state belongs to the thread and outlasts the test, so the Control key's byte is
  // kept and put back at the end.
  GetKeyboardState(keys);
  BYTE saved = keys[VK_CONTROL];
  EXPECT_EQ(obj->GetDragCursor(false, 0, 0), crKlTreeNoDrop);
  // The high bit of a key's byte means that the key is down.
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  EXPECT_EQ(obj->GetDragCursor(true, 0, 0), crKlTreeCopy);
  // Set to zero explicitly, in case Control is really held while the test runs.
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  EXPECT_EQ(obj->GetDragCursor(true, 0, 0), crKlTreeMove);
  keys[VK_CONTROL] = saved;
  SetKeyboardState(keys);
  // Over another control's drag the framework's cursors.
  obj->SetControl(form);
  // With the form as its control the object falls back to that control's own drag cursor, or to
  // the standard one when the drop is refused.
  EXPECT_EQ(obj->GetDragCursor(true, 0, 0), form->DragCursor());
  EXPECT_EQ(obj->GetDragCursor(false, 0, 0), crNoDrop);
  obj->Free();
}

// Counts destructions in a static member, because the count must be read after the object is gone.
// The test resets it before use.
class TCountedDragObject : public TKlTreeDragObject {
  KL_CLASS(TCountedDragObject, TKlTreeDragObject)
 public:
  using TKlTreeDragObject::TKlTreeDragObject;
  ~TCountedDragObject() override { ++freed; }
  static inline int freed = 0;
};

class TStarter : public TObject {
  KL_CLASS(TStarter, TObject)
 public:
  // Supplies the drag object from the start event, so that the test can watch what becomes of it.
  void Start(TObject* Sender, TDragObject*& Object) {
    Object = Create<TCountedDragObject>(static_cast<TControl*>(Sender));
  }
};

TEST_F(TreeDragTest, TheEndOfTheDragReachesTheTreeAndTheViewAndFreesTheObject) {
  tree->OnEndDrag = TEndDragEvent(&sink, &TSink::EndDrag);
  TStarter starter;
  tree->OnStartDrag = TStartDragEvent(&starter, &TStarter::Start);
  Rows(2);
  Row(0)->SetSelected(true);
  TCountedDragObject::freed = 0;
  Press(6, RowY(0));
  // Moving from row 0 to row 1 is a whole row's distance, enough to start the drag.
  ASSERT_TRUE(view->DragStartMouseMove(6, RowY(1)));
  // No notification has been sent to the view, so the target is set by hand to give the end of the
  // drag something to clear.
  view->FDropTarget = Row(1);
  CancelDrag();
  // Exactly 1: the object is freed, and not a second time.
  EXPECT_EQ(TCountedDragObject::freed, 1);
  EXPECT_EQ(sink.ends, 1);
  EXPECT_FALSE(view->FDropTarget) << "the view's end clears the drop target";
  EXPECT_FALSE(view->FDragImages);
}

TEST_F(TreeDragTest, ACollapsedTargetExpandsAfterTheDelayOrAtOnce) {
  TKlTreeItem* a = Add(L"A");
  Add(L"A1", a);
  TKlTreeItem* b = Add(L"B");
  Add(L"B1", b);
  tree->SetExpandOnDragOver(true);
  // Entering marks the framework drag; the move after it sets the target and starts the timer.
  Drag(dmDragEnter, 10, RowY(0));
  EXPECT_TRUE(view->FFrameworkDrag);
  Drag(dmDragMove, 10, RowY(0));
  EXPECT_EQ(view->FDropTarget, a);
  EXPECT_EQ(tree->CurrentDragObject(), source);
  ASSERT_TRUE(view->FDragExpandTimer);
  EXPECT_TRUE(view->FDragExpandTimer->Enabled());
  EXPECT_EQ(view->FDragExpandTimer->Interval(), 500);
  EXPECT_FALSE(a->GetExpanded());
  // Calls the timer's handler directly, so the test does not wait for the delay. The handler
  // expands A and stops the timer.
  view->OnDragExpandTimer(view->FDragExpandTimer);
  EXPECT_TRUE(a->GetExpanded());
  EXPECT_FALSE(view->FDragExpandTimer->Enabled());

  // Without a delay the move itself expands the target, before any timer can fire. B is now row 2
  // because A1 has appeared above it.
  tree->SetDragExpandDelay(0);
  Drag(dmDragMove, 10, RowY(2));  // B, below A and A1
  EXPECT_EQ(view->FDropTarget, b);
  EXPECT_TRUE(b->GetExpanded());
}

TEST_F(TreeDragTest, HeldAtTheTopTheRowsScrollUpAfterASecondThenEveryInterval) {
  Rows(30);
  // Five rows above the top leave room for the upward steps.
  tree->SetVPosition(5);
  ASSERT_EQ(tree->TopIndex(), 5);
  Drag(dmDragEnter, 10, 3);
  Drag(dmDragMove, 10, 3);
  ASSERT_TRUE(view->FDragScrollTimer);
  EXPECT_TRUE(view->FDragScrollTimer->Enabled());
  EXPECT_EQ(view->FDragScrollTimer->Interval(), 1000);
  // The timer's handler goes by the pointer's present place and not by the last notification, so
  // the test sets that place before each phase.
  view->pointer = TPoint(10, 3);
  view->OnDragScrollTimer(view->FDragScrollTimer);
  EXPECT_EQ(tree->TopIndex(), 4);
  EXPECT_TRUE(view->FDragScrollTimer->Enabled());
  // The first tick shortens the wait from 1000 to 100 milliseconds: a slow start, then steady
  // scrolling.
  EXPECT_EQ(view->FDragScrollTimer->Interval(), 100);
  view->OnDragScrollTimer(view->FDragScrollTimer);
  EXPECT_EQ(tree->TopIndex(), 3);
  // Out of the zone the scrolling stops.
  view->pointer = TPoint(10, RowY(2));
  view->OnDragScrollTimer(view->FDragScrollTimer);
  // The tick outside the zone moves nothing, so the top row is still 3, and it stops the timer.
  EXPECT_EQ(tree->TopIndex(), 3);
  EXPECT_FALSE(view->FDragScrollTimer->Enabled());
  // The bottom zone scrolls down.
  Drag(dmDragMove, 10, view->ClientHeight() - 2);
  EXPECT_TRUE(view->FDragScrollTimer->Enabled());
  view->pointer = TPoint(10, view->ClientHeight() - 2);
  view->OnDragScrollTimer(view->FDragScrollTimer);
  // The bottom zone goes the other way: one tick takes the top row from 3 to 4.
  EXPECT_EQ(tree->TopIndex(), 4);
}

TEST_F(TreeDragTest, TargetChangeFiresOnEveryMoveWhenAssigned) {
  Rows(3);
  tree->OnDragTargetChange = TDragTargetChangeEvent(&sink, &TSink::TargetChange);
  Drag(dmDragEnter, 10, RowY(1));
  Drag(dmDragMove, 10, RowY(1));
  Drag(dmDragMove, 12, RowY(1));
  Drag(dmDragMove, 12, RowY(2));
  Drag(dmFindTarget, 12, RowY(2));
  // Five notifications give four entries. Entering reports nothing, while both moves over row 1,
  // the move to row 2 and the search for a target each report, even when the item is the same.
  EXPECT_EQ(sink.targets, (std::vector<std::string>{"r1", "r1", "r2", "r2"}));
  EXPECT_EQ(sink.lastRect, tree->GetItemRect(2));
  // The event speaks in the tree's coordinates, so the view's offset within the tree is added to
  // the point.
  EXPECT_EQ(sink.lastPoint, TPoint(12 + view->Left(), RowY(2) + view->Top()));
  // The last pixel line lies below the three rows: the event still fires, with no item and an
  // empty rectangle.
  Drag(dmDragMove, 12, view->ClientHeight() - 1);
  EXPECT_EQ(sink.targets.back(), "nil");
  EXPECT_EQ(sink.lastRect, TRect(0, 0, 0, 0));
}

TEST_F(TreeDragTest, ADisabledRowNeverBecomesTheDropTarget) {
  Rows(3);
  Row(1)->SetEnabled(false);
  Drag(dmDragEnter, 10, RowY(0));
  Drag(dmDragMove, 10, RowY(0));
  // Row 0 is made the target first, so the null that follows shows that moving onto the disabled
  // row clears an earlier target.
  EXPECT_EQ(view->FDropTarget, Row(0));
  Drag(dmDragMove, 10, RowY(1));
  EXPECT_FALSE(view->FDropTarget);
  // Now the disabled state no longer counts, and the same row is accepted as a target.
  tree->SetIgnoreEnabled(true);
  Drag(dmDragMove, 10, RowY(1) + 1);
  EXPECT_EQ(view->FDropTarget, Row(1));
}

TEST_F(TreeDragTest, LeaveDropAndCancelClearTheTargetAndFreeTheScrollTimer) {
  Rows(30);
  // Scrolled down, so that holding the pointer near the top can scroll and the scroll timer is
  // created.
  tree->SetVPosition(5);
  for (TDragMessage end : {dmDragLeave, dmDragDrop, dmDragCancel}) {
    SCOPED_TRACE(end);
    Drag(dmDragEnter, 10, 3);
    // Refused first and accepted afterwards, so the flag is seen to follow the handler's answer on
    // each move.
    sink.accept = false;
    Drag(dmDragMove, 10, 3);
    EXPECT_FALSE(view->FDropAccepted);
    sink.accept = true;
    Drag(dmDragMove, 10, 4);
    EXPECT_TRUE(view->FDropAccepted);
    ASSERT_TRUE(view->FDropTarget);
    ASSERT_TRUE(view->FDragScrollTimer);
    // However the drag ends, the clean-up is the same. The scroll timer is freed and not merely
    // stopped, and the next round has to create it again.
    Drag(end, 10, 4);
    EXPECT_FALSE(view->FDropTarget);
    EXPECT_FALSE(view->FDragScrollTimer);
    EXPECT_FALSE(view->FFrameworkDrag);
    EXPECT_FALSE(tree->CurrentDragObject());
  }
}

TEST_F(TreeDragTest, WithoutDragAllowedNoFeedbackButTheEventStillFires) {
  Rows(3);
  tree->SetDragAllowed(false);
  Drag(dmDragEnter, 10, RowY(1));
  // A result other than 0 shows that the handler's acceptance still reaches the sender, although
  // the view marks no target.
  EXPECT_NE(Drag(dmDragMove, 10, RowY(1)), 0);
  EXPECT_EQ(sink.lastSource, source);
  EXPECT_FALSE(view->FDropTarget);
}

TEST_F(TreeDragTest, TheOleDropTargetFollowsTheViewAndReportsTreeCoordinates) {
  Rows(3);
  tree->SetDragType(dtBoth);
  TKlDropTarget* target = tree->DropTarget();
  ASSERT_TRUE(target);
  tree->OnOleTargetDrag = TTargetDragEvent(&sink, &TSink::OleTargetDrag);
  tree->OnOleTargetDrop = TTargetDropEvent(&sink, &TSink::OleTargetDrop);
  TPoint p = view->ClientToScreen(TPoint(10, RowY(1)));
  // The effect works both ways: it brings in what the source allows and takes out the one chosen.
  // Here copy and move go in, and the handler's dtMove comes out as move.
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  EXPECT_EQ(target->DragEnter(&sink.object, 0, POINTL{p.X, p.Y}, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
  EXPECT_EQ(view->FDropTarget, Row(1));
  EXPECT_TRUE(view->FDropAccepted);
  EXPECT_EQ(sink.lastPoint, TPoint(10 + view->Left(), RowY(1) + view->Top()));
  // Refusing the drop leaves row 2 as the target; only the accepted flag and the effect change.
  sink.oleType = dtNone;
  p = view->ClientToScreen(TPoint(10, RowY(2)));
  target->DragOver(0, POINTL{p.X, p.Y}, &effect);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(view->FDropTarget, Row(2));
  EXPECT_FALSE(view->FDropAccepted);
  target->DragLeave();
  EXPECT_FALSE(view->FDropTarget);
  // One event for each call, in order: enter, move, leave.
  EXPECT_EQ(sink.oleStates, (std::vector<TDragState>{dsDragEnter, dsDragMove, dsDragLeave}));

  sink.oleType = dtMove;
  // A second drag after the leave, still at row 2, this time ended by a drop. The drop clears the
  // target without a leave.
  target->DragEnter(&sink.object, 0, POINTL{p.X, p.Y}, &effect);
  ASSERT_TRUE(view->FDropTarget);
  effect = DROPEFFECT_COPY;
  target->Drop(&sink.object, 0, POINTL{p.X, p.Y}, &effect);
  EXPECT_EQ(sink.drops, 1);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_FALSE(view->FDropTarget);
  // Neither the drag that left nor the one that dropped keeps a reference to the data object.
  EXPECT_EQ(sink.object.refs, 1u);
}

TEST_F(TreeDragTest, AHintShowOverAnItemWithAHintAnswersItsText) {
  Rows(3);
  Row(1)->SetHint(L"second's hint");
  Paint();
  THintInfo info;
  info.CursorPos = TPoint(5, RowY(1));
  // The text goes in as the view's hint; an item with a hint of its own replaces it in the record.
  info.HintStr = "view hint";
  view->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.HintStr, "second's hint");
  EXPECT_EQ(view->FHintItemEx, Row(1));
  info.CursorPos = TPoint(5, RowY(0));
  // Set again, because the first call overwrote it. Row 0 has no hint, so this text comes back
  // unchanged, yet the view still remembers row 0 as the hint's item.
  info.HintStr = "view hint";
  view->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.HintStr, "view hint");
  EXPECT_EQ(view->FHintItemEx, Row(0));
}

TEST_F(TreeDragTest, MovesBetweenItemsGiveTheItemsHintOrTheTrees) {
  Rows(3);
  Row(1)->SetHint(L"second's hint");
  Paint();
  tree->SetHint("tree hint");
  ASSERT_FALSE(view->ShowHint());
  Mouse(WM_MOUSEMOVE, 5, RowY(1));
  EXPECT_EQ(view->Hint(), "second's hint");
  EXPECT_EQ(Application->Hint(), "second's hint");
  Mouse(WM_MOUSEMOVE, 5, RowY(2));
  // Row 2 has no hint of its own, so the tree's takes over from row 1's instead of the old text
  // staying.
  EXPECT_EQ(view->Hint(), "tree hint");
  EXPECT_EQ(Application->Hint(), "tree hint");
  // The application object is shared by all tests in the program, so its hint is cleared here.
  Application->SetHint("");
}

TEST_F(TreeDragTest, WithHintsOnTheHintFollowsThePointerFromItemToItem) {
  Rows(3);
  Row(1)->SetHint(L"first hint");
  Row(2)->SetHint(L"second hint");
  Paint();
  form->SetLeft(0);
  form->SetTop(0);
  form->Show();
  tree->SetShowHint(true);
  ASSERT_TRUE(view->ShowHint());
  // Another setting shared by the whole program: kept here and restored on the last line.
  const bool savedShow = Application->ShowHint();
  Application->SetShowHint(true);
  Mouse(WM_MOUSEMOVE, 5, RowY(1));  // the framework's hint now waits for the view
  THintInfo info;
  info.CursorPos = TPoint(5, RowY(1));
  // Asks the question the framework would ask after its delay, which makes row 1 the item whose
  // hint is showing.
  view->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
  ASSERT_EQ(view->FHintItemEx, Row(1));
  // Moving on to row 2 brings up its hint during this very message, with no further delay or
  // question from the test.
  Mouse(WM_MOUSEMOVE, 5, RowY(2));
  THintWindow* hint = Application->HintWindow();
  ASSERT_TRUE(hint);
  EXPECT_TRUE(IsWindowVisible(hint->Handle()));
  EXPECT_EQ(view->FHintItemEx, Row(2));
  EXPECT_EQ(hint->Caption(), "second hint");
  RECT r;
  GetWindowRect(hint->Handle(), &r);
  // The window's top must not lie above the pointer's position in row 2, which a hint left at row
  // 1 would fail.
  EXPECT_GE(r.top, view->ClientToScreen(TPoint(5, RowY(2))).Y) << "at the pointer";
  // Takes the hint down before the saved setting returns, so that no hint window is left over for
  // the next test.
  Application->CancelHint();
  Application->SetShowHint(savedShow);
}

}  // namespace tree_drag_test
