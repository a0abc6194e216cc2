// The header's mouse handling on a hidden form under Wine, with a recording
// handler for every event: resizing by an edge, dragging and dropping a
// section, clicks and the button zones, the lookup box and its lifetime; and
// the layout kept in a settings store.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "Cursors.h"
#include "Forms.h"
#include "KlHeader.h"
#include "KlIni.h"

// Named: the folder's test sources may be compiled joined.
namespace header_mouse_test {

using namespace kl;

class TEvents : public TObject {
  KL_CLASS(TEvents, TObject)
 public:
  static std::string N(TKlHeaderSection* S) { return S ? std::to_string(S->Index()) : "nil"; }
  void Click(TObject*, TKlHeaderSection* S) { log.push_back("click " + N(S)); }
  void Resize(TObject*, TKlHeaderSection* S) { log.push_back("resize " + N(S)); }
  void Resizing(TObject*, TKlHeaderSection* S, TKlHResizingStates State, int Width) {
    const char* names[] = {"begin", "move", "end"};
    log.push_back(std::string(names[State]) + " " + N(S) + " " + std::to_string(Width) + " (" +
                  std::to_string(S->Width()) + ")");
  }
  void Move(TObject*, TKlHeaderSection* S, int OldPos, int NewPos) {
    log.push_back("move " + N(S) + " " + std::to_string(OldPos) + "->" + std::to_string(NewPos));
  }
  void Expand(TObject*, TKlHeaderSection* S) { log.push_back("expand " + N(S)); }
  void Collapse(TObject*, TKlHeaderSection* S) { log.push_back("collapse " + N(S)); }
  void Filter(TObject*, TKlHeaderSection* S) { log.push_back("filter " + N(S)); }
  void AutoSize(TObject*, TKlHeaderSection* S) { log.push_back("autosize " + N(S)); }
  void LookupDone(TObject*, TKlHeaderSection* S, const AnsiString& Text, bool Accepted) {
    log.push_back("done " + N(S) + " " + Text + (Accepted ? " yes" : " no"));
  }
  void Listen(TCustomKlHeader* h) {
    h->OnSectionClick = TKlHeaderSectionEvent(this, &TEvents::Click);
    h->OnSectionResize = TKlHeaderSectionEvent(this, &TEvents::Resize);
    h->OnSectionResizing = TKlSectionResizingEvent(this, &TEvents::Resizing);
    h->OnSectionMove = TKlSectionMoveEvent(this, &TEvents::Move);
    h->OnSectionExpand = TKlHeaderSectionEvent(this, &TEvents::Expand);
    h->OnSectionCollapse = TKlHeaderSectionEvent(this, &TEvents::Collapse);
    h->OnFilterCall = TKlHeaderSectionEvent(this, &TEvents::Filter);
    h->OnSectionAutoSize = TKlHeaderSectionEvent(this, &TEvents::AutoSize);
    h->OnHeaderLookupDone = TKlHeaderLookupDoneEvent(this, &TEvents::LookupDone);
  }
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;

class HeaderMouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 500, 300);
    header = Create<TKlHeader>(form);
    header->SetParent(form);
    header->SetUseXPThemes(false);
    header->SetBounds(0, 0, 500, 20);
    events = Create<TEvents>();
    events->Listen(header);
    a = Add(100);
    b = Add(100);
    c = Add(100);
    header->HandleNeeded();
    header->SetLockHeight(true);
    header->SetHeight(20);
  }
  void TearDown() override {
    if (form) form->Free();
    events->Free();
  }
  TKlHeaderSection* Add(int width) {
    TKlHeaderSection* s = header->Sections()->AddSection();
    s->SetWidth(width);
    return s;
  }
  void Send(UINT msg, int x, int y) {
    SendMessageA(header->Handle(), msg, msg == WM_LBUTTONUP || msg == WM_KEYDOWN ? 0 : MK_LBUTTON,
                 MAKELPARAM(x, y));
  }
  std::string Order() {
    std::string r;
    for (int p = 0; p < header->Sections()->Count(); ++p)
      r += std::to_string(header->Sections()->ItemByPos(p)->Index());
    return r;
  }

  TForm* form = nullptr;
  TKlHeader* header = nullptr;
  TEvents* events = nullptr;
  TKlHeaderSection *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(HeaderMouseTest, ResizingByTheRightEdge) {
  for (bool onDrag : {false, true}) {
    SCOPED_TRACE(onDrag);
    a->SetWidth(100);
    header->SetResizeOnDrag(onDrag);
    events->log.clear();
    Send(WM_LBUTTONDOWN, 95, 5);  // 5 inside the right edge
    EXPECT_TRUE(header->Resizing());
    Send(WM_MOUSEMOVE, 110, 5);
    Send(WM_MOUSEMOVE, 120, 5);
    a->SetMaxWidth(150);
    Send(WM_MOUSEMOVE, 200, 5);  // beyond MaxWidth: not reported
    a->SetMaxWidth(10000);
    Send(WM_LBUTTONUP, 120, 5);
    EXPECT_FALSE(header->Resizing());
    EXPECT_EQ(a->Width(), 125);
    std::string before = onDrag ? "115" : "100";
    Log expected = {"begin 0 100 (100)", "move 0 115 (" + before + ")",
                    std::string("move 0 125 (") + (onDrag ? "125" : "100") + ")", "end 0 125 (125)",
                    "resize 0"};
    EXPECT_EQ(events->log, expected);
  }
  // A non-resizable section is pressed instead.
  a->SetResizable(false);
  events->log.clear();
  Send(WM_LBUTTONDOWN, 95 + 25, 5);
  EXPECT_FALSE(header->Resizing());
  EXPECT_EQ(header->PressedSection(), a);
  Send(WM_LBUTTONUP, 95 + 25, 5);
  EXPECT_EQ(events->log, Log{"click 0"});
  // A double click on a handle asks for the auto size.
  events->log.clear();
  Send(WM_LBUTTONDBLCLK, 222, 5);
  EXPECT_EQ(events->log.back(), "autosize 1");
}

TEST_F(HeaderMouseTest, ClicksAndDrags) {
  // Released over another section: no click.
  Send(WM_LBUTTONDOWN, 50, 5);
  Send(WM_LBUTTONUP, 150, 5);
  EXPECT_TRUE(events->log.empty());
  // Released over the same one: a click.
  Send(WM_LBUTTONDOWN, 50, 5);
  Send(WM_LBUTTONUP, 52, 6);
  EXPECT_EQ(events->log, Log{"click 0"});
  // Without AllowClick never.
  events->log.clear();
  a->SetAllowClick(false);
  Send(WM_LBUTTONDOWN, 50, 5);
  Send(WM_LBUTTONUP, 50, 5);
  EXPECT_TRUE(events->log.empty());
  a->SetAllowClick(true);

  // 4 pixels do not start a drag, 3 right and 4 down do.
  Send(WM_LBUTTONDOWN, 50, 5);
  Send(WM_MOUSEMOVE, 54, 5);
  EXPECT_EQ(header->DragSection(), nullptr);
  Send(WM_MOUSEMOVE, 53, 9);
  EXPECT_EQ(header->DragSection(), a);
  EXPECT_NE(header->DragImage(), nullptr);
  // Released right of all sections: the last position.
  Send(WM_MOUSEMOVE, 400, 9);
  Send(WM_LBUTTONUP, 400, 9);
  EXPECT_EQ(header->DragSection(), nullptr);
  EXPECT_EQ(header->DragImage(), nullptr);
  EXPECT_EQ(Order(), "120");
  EXPECT_EQ(events->log, Log{"move 0 0->2"});

  // Esc during a drag leaves the order.
  events->log.clear();
  Send(WM_LBUTTONDOWN, 50, 5);
  Send(WM_MOUSEMOVE, 50, 15);
  ASSERT_EQ(header->DragSection(), b);
  SendMessageA(header->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(header->DragSection(), nullptr);
  Send(WM_LBUTTONUP, 400, 9);
  EXPECT_EQ(Order(), "120");
  EXPECT_TRUE(events->log.empty());

  // Cancel mode ends a drag as a release at (-1, -1): over the first section.
  Send(WM_LBUTTONDOWN, 150, 5);
  Send(WM_MOUSEMOVE, 150, 15);
  ASSERT_EQ(header->DragSection(), c);
  SendMessageA(header->Handle(), WM_CANCELMODE, 0, 0);
  EXPECT_EQ(header->DragSection(), nullptr);
  EXPECT_EQ(Order(), "210");
}

TEST_F(HeaderMouseTest, ButtonZonesNeverClick) {
  header->SetHeight(20);
  a->SetExpandable(true);
  b->SetFilterEnabled(true);
  // The expand button: 7 pixels left of Right - 4, rows 2..9.
  Send(WM_LBUTTONDOWN, 93, 4);
  Send(WM_LBUTTONUP, 93, 4);
  EXPECT_TRUE(a->Expanded());
  Send(WM_LBUTTONDOWN, 90, 8);
  Send(WM_LBUTTONUP, 90, 8);
  EXPECT_FALSE(a->Expanded());
  EXPECT_EQ(events->log, (Log{"expand 0", "collapse 0"}));
  // The filter button: rows 12..16.
  events->log.clear();
  Send(WM_LBUTTONDOWN, 194, 14);
  Send(WM_LBUTTONUP, 194, 14);
  EXPECT_EQ(events->log, Log{"filter 1"});
  // Just outside the zone it is a click.
  events->log.clear();
  Send(WM_LBUTTONDOWN, 194, 18);
  Send(WM_LBUTTONUP, 194, 18);
  EXPECT_EQ(events->log, Log{"click 1"});
}

// Counts the removals it hears of.
class TFreeCounter : public TComponent {
  KL_CLASS(TFreeCounter, TComponent)
 public:
  using TComponent::TComponent;
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove) ++removed;
  }
  int removed = 0;
};

TEST_F(HeaderMouseTest, TheLookupBox) {
  c->SetLookupEnabled(true);
  c->LookupHistory()->Add("beta");
  c->LookupHistory()->Add("alpha");
  // The lookup button: rows 12..16 at the right of the section.
  Send(WM_LBUTTONDOWN, 293, 14);
  Send(WM_LBUTTONUP, 293, 14);
  TKlAdvancedComboBox* box = header->LookupBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(header->LookupShown());
  EXPECT_EQ(box->Owner(), header);
  EXPECT_EQ(box->Parent(), form);
  EXPECT_EQ(box->Items()->Count(), 2);
  EXPECT_EQ(box->Left(), 200);
  EXPECT_TRUE(events->log.empty());  // no click

  // Enter: the entry typed in another case goes to the top as typed.
  box->SetText("ALPHA");
  SendMessageA(box->EditHandle(), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_FALSE(header->LookupShown());
  EXPECT_EQ(events->log, Log{"done 2 ALPHA yes"});
  ASSERT_EQ(c->LookupHistory()->Count(), 2);
  EXPECT_EQ(c->LookupHistory()->Get(0), "ALPHA");
  EXPECT_EQ(c->LookupHistory()->Get(1), "beta");

  // Esc: the history stays.
  events->log.clear();
  Send(WM_LBUTTONDOWN, 293, 14);
  Send(WM_LBUTTONUP, 293, 14);
  ASSERT_EQ(header->LookupBox(), box);
  EXPECT_EQ(box->Text(), "");
  box->SetText("gamma");
  SendMessageA(box->EditHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(events->log, Log{"done 2 gamma no"});
  EXPECT_EQ(c->LookupHistory()->Count(), 2);

  // A press on the header closes it without accepting (and presses nothing).
  events->log.clear();
  Send(WM_LBUTTONDOWN, 293, 14);
  Send(WM_LBUTTONUP, 293, 14);
  box->SetText("delta");
  Send(WM_LBUTTONDOWN, 50, 5);
  Send(WM_LBUTTONUP, 50, 5);
  EXPECT_EQ(events->log, Log{"done 2 delta no"});
  EXPECT_FALSE(header->LookupShown());

  // The header frees its box; no handler runs afterwards.
  Send(WM_LBUTTONDOWN, 293, 14);
  Send(WM_LBUTTONUP, 293, 14);
  TFreeCounter* counter = Create<TFreeCounter>(nullptr);
  box->FreeNotification(counter);
  int controls = form->ControlCount();
  events->log.clear();
  header->Free();
  header = nullptr;
  EXPECT_EQ(counter->removed, 1);  // the box, once
  EXPECT_EQ(form->ControlCount(), controls - 2);
  form->Free();
  form = nullptr;
  EXPECT_TRUE(events->log.empty());
  counter->Free();
}

TEST_F(HeaderMouseTest, MoveOnDragMovesWhileDragging) {
  header->SetMoveOnDrag(true);
  Send(WM_LBUTTONDOWN, 50, 5);
  Send(WM_MOUSEMOVE, 50, 12);
  ASSERT_EQ(header->DragSection(), a);
  // Over b, past its right edge less a's width (200 - 100 < 150).
  Send(WM_MOUSEMOVE, 150, 12);
  EXPECT_EQ(Order(), "102");
  EXPECT_EQ(events->log, Log{"move 0 0->1"});
  // Right of all sections: the last position at once.
  Send(WM_MOUSEMOVE, 450, 12);
  EXPECT_EQ(Order(), "120");
  Send(WM_LBUTTONUP, 450, 12);
  EXPECT_EQ(Order(), "120");
}

TEST_F(HeaderMouseTest, HotTrackingCursorAndHints) {
  Send(WM_MOUSEMOVE, 150, 5);
  EXPECT_EQ(header->HotSection(), b);
  Send(WM_MOUSEMOVE, 250, 5);
  EXPECT_EQ(header->HotSection(), c);
  // Over a resize handle the screen cursor splits, and goes back after.
  Send(WM_MOUSEMOVE, 198, 5);
  EXPECT_EQ(Screen->Cursor(), crHSplit);
  Send(WM_MOUSEMOVE, 150, 5);
  EXPECT_NE(Screen->Cursor(), crHSplit);
  header->SetTracking(false);
  EXPECT_EQ(header->HotSection(), nullptr);
  Send(WM_MOUSEMOVE, 50, 5);
  EXPECT_EQ(header->HotSection(), nullptr);
  header->SetTracking(true);
  Send(WM_MOUSEMOVE, 50, 5);
  EXPECT_EQ(header->HotSection(), a);
  header->Perform(CM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(header->HotSection(), nullptr);

  // The hint is the section's.
  b->SetHint(L"Second column");
  THintInfo info;
  info.CursorPos = TPoint(150, 5);
  header->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.HintStr, "Second column");
  EXPECT_EQ(header->HintSection(), b);
}

// Rewrites what is typed into the lookup box.
class TUpper : public TObject {
  KL_CLASS(TUpper, TObject)
 public:
  void Lookup(TObject*, TKlHeaderSection*, AnsiString& Text) {
    ++calls;
    for (char& ch : Text) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
  }
  int calls = 0;
};

TEST_F(HeaderMouseTest, TheLookupHandlerMayRewriteTheText) {
  c->SetLookupEnabled(true);
  TUpper* upper = Create<TUpper>();
  header->OnHeaderLookup = TKlHeaderLookupEvent(upper, &TUpper::Lookup);
  Send(WM_LBUTTONDOWN, 293, 14);
  Send(WM_LBUTTONUP, 293, 14);
  TKlAdvancedComboBox* box = header->LookupBox();
  ASSERT_NE(box, nullptr);
  SetWindowTextA(box->EditHandle(), "abc");
  // The edit's change notification reaches the box as the user's typing would.
  SendMessageA(box->Handle(), WM_COMMAND, MAKEWPARAM(0, CBN_EDITCHANGE),
               reinterpret_cast<LPARAM>(box->Handle()));
  EXPECT_EQ(box->Text(), "ABC");
  EXPECT_EQ(upper->calls, 1);  // its own write does not come back
  header->OnHeaderLookup = TKlHeaderLookupEvent();
  upper->Free();
}

TEST(HeaderStorage, SaveAndLoadTheLayout) {
  TForm* form = Create<TForm>(nullptr);
  TKlHeader* header = Create<TKlHeader>(form);
  header->SetBounds(0, 0, 200, 20);
  TKlIniFile* store = Create<TKlIniFile>(form);
  header->SetStorage(store);
  header->SetStoragePath("\\Trees\\Report");
  TKlHeaderSection* s0 = header->Sections()->AddSection();
  TKlHeaderSection* s1 = header->Sections()->AddSection();
  s0->SetWidth(101);
  s1->SetWidth(80);
  s1->SetResizable(false);
  s1->SetSortMode(hsmDescend);
  s0->SetVisible(false);
  store->OpenKey("\\Elsewhere", true);
  AnsiString current = store->CurrentKey();
  header->SaveToStorage();
  EXPECT_EQ(store->CurrentKey(), current);
  AnsiString key = "\\Trees\\Report\\KlHeader";
  int value = 0;
  bool flag = true;
  EXPECT_TRUE(store->ReadInteger(key, "Width", value, -1));
  EXPECT_EQ(value, 200);
  EXPECT_TRUE(store->ReadBool(key + "\\Section0", "Visible", flag, true));
  EXPECT_FALSE(flag);
  EXPECT_TRUE(store->ReadBool(key + "\\Section1", "Expanded", flag, true));
  EXPECT_FALSE(flag);
  EXPECT_TRUE(store->ReadInteger(key + "\\Section1", "Width", value, -1));
  EXPECT_EQ(value, 80);
  EXPECT_TRUE(store->ReadInteger(key + "\\Section1", "SortOrder", value, -1));
  EXPECT_EQ(value, 2);

  // Sticky widths scale by the stored header width (400 on 200: halved).
  store->WriteInteger(key, "Width", 400);
  store->WriteInteger(key + "\\Section0", "Width", 101);
  store->WriteInteger(key + "\\Section1", "Width", 90);
  store->WriteBool(key + "\\Section0", "Visible", true);
  header->SetStickySections(true);
  header->LoadFromStorage();
  EXPECT_EQ(s0->Width(), 50);
  EXPECT_EQ(s1->Width(), 90);
  EXPECT_TRUE(s0->OwnVisible());
  EXPECT_EQ(s1->SortMode(), hsmDescend);
  EXPECT_EQ(store->CurrentKey(), current);
  EXPECT_FLOAT_EQ(s0->StickyShare(), 50.0f / 110.0f);
  // A stored width of 0 loads them unscaled.
  store->WriteInteger(key, "Width", 0);
  header->LoadFromStorage();
  EXPECT_EQ(s0->Width(), 101);
  // Without a store nothing happens.
  header->SetStorage(nullptr);
  header->SaveToStorage();
  header->LoadFromStorage();
  form->Free();
}

}  // namespace header_mouse_test
