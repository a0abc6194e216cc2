// The most-recently-used editor: texts posted or left behind move to the top
// of its list, which MaxItemCount cuts; the ellipsis button, its glyph and
// its click event.
#include <windows.h>

#include <vector>

#include "../framework/FormsFixture.h"
#include "ExtTestEnvironment.h"
#include "StartupTable.h"
#include "kxMRUEdit.h"

namespace {

// Puts two editors on one shown form and works them as a user or a host would: text goes in as
// window messages, and moving the focus to the second editor makes the first take its text into
// the list. The list is then read back whole, so order and length both count. Posting,
// deactivating and button clicks are called directly instead, and a log of event senders shows
// which clicks reached the program. The remaining tests check how the properties keep buttons,
// glyph and settings in step, and what each way of copying them carries over.
class TButtonLog : public TObject {
  KL_CLASS(TButtonLog, TObject)
 public:
  void Clicked(TObject* Sender) { senders.push_back(Sender); }
  std::vector<TObject*> senders;
};

// Copies the list in its own order, so the newest text comes first and a comparison also catches a
// wrong order or a duplicate.
std::vector<AnsiString> ListOf(TkxCustomMRUEdit* AEdit) {
  std::vector<AnsiString> result;
  TStrings* items = AEdit->ActiveProperties()->LookupItems();
  for (int i = 0; i < items->Count(); ++i) result.push_back(items->Get(i));
  return result;
}

class MRUEditTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    form = Create<TForm>(nullptr);
    form->SetBounds(60, 60, 400, 300);
    // The form has to be visible and in front before its editors can take the keyboard focus that
    // these tests depend on.
    ShowOnTop(form);
    SetForegroundWindow(form->Handle());
    edit = NewEdit(10);
    // Its main use is to take the focus, so that the first editor is left.
    other = NewEdit(50);
    Pump();
  }
  void TearDown() override {
    // The editors have the form as owner and are not freed here one by one.
    form->Free();
    FormsTest::TearDown();
  }
  TkxMRUEdit* NewEdit(int ATop) {
    auto* e = Create<TkxMRUEdit>(form);
    e->SetParent(form);
    e->SetBounds(10, ATop, 200, 24);
    e->HandleNeeded();
    return e;
  }
  void Focus(TWinControl* AControl) {
    // SetFocus is tried again at each poll until the focus has really arrived. A failed assertion
    // ends only this helper, so the calling test goes on.
    ASSERT_TRUE(PumpUntil(
        [AControl] {
          if (!AControl->Focused()) AControl->SetFocus();
          return AControl->Focused();
        },
        30000));
  }
  // The user types AText over the editor's text and leaves the editor.
  void Enter(const char* AText) {
    Focus(edit);
    HWND inner = edit->InnerControl()->Handle();
    // Selects the whole text so that the first character replaces it. With an empty AText no
    // character follows and the old text stays.
    SendMessageA(inner, EM_SETSEL, 0, -1);
    for (const char* c = AText; *c; ++c) SendMessageA(inner, WM_CHAR, static_cast<WPARAM>(*c), 1);
    Focus(other);
  }

  TForm* form = nullptr;
  TkxMRUEdit* edit = nullptr;
  TkxMRUEdit* other = nullptr;
};

TEST_F(MRUEditTest, EnteredTextsMoveToTheTopAndTheListIsCut) {
  struct Case {
    // 0 means no limit: in the third case x, y, z give z, y, x, and the second y moves up instead
    // of being added again, giving y, z, x. With a limit of 2, c goes on top of b and nothing else
    // is kept.
    int MaxItemCount;
    std::vector<const char*> Entered;
    std::vector<AnsiString> Expected;
  };
  const Case cases[] = {
      {0, {"a", "b", "a"}, {"a", "b"}},
      {2, {"a", "b", "c"}, {"c", "b"}},
      {0, {"x", "y", "z", "y"}, {"y", "z", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.MaxItemCount);
    // The cases share one editor, so what the case before left in the list must go first.
    edit->Properties()->LookupItems()->Clear();
    edit->Properties()->SetMaxItemCount(c.MaxItemCount);
    for (const char* text : c.Entered) Enter(text);
    EXPECT_EQ(ListOf(edit), c.Expected);
  }
}

TEST_F(MRUEditTest, LoweringMaxItemCountCutsTheListAtOnce) {
  for (const char* text : {"a", "b", "c"}) Enter(text);
  ASSERT_EQ(ListOf(edit), (std::vector<AnsiString>{"c", "b", "a"}));
  // No text is entered after this call, so the setter itself has to cut c, b, a down to c.
  edit->Properties()->SetMaxItemCount(1);
  EXPECT_EQ(ListOf(edit), std::vector<AnsiString>{"c"});
  // A negative count is raised to 0, which is the value for no limit.
  edit->Properties()->SetMaxItemCount(-5);
  EXPECT_EQ(edit->Properties()->MaxItemCount(), 0);
}

TEST_F(MRUEditTest, LeavingWithTheTextItHadAddsNothing) {
  // Set by code before the editor is entered, so this is the text that later changes are measured
  // against.
  edit->SetEditValue(Variant("kept"));
  Focus(edit);
  Focus(other);
  EXPECT_TRUE(ListOf(edit).empty());
  // Deactivating, as a host does, adds only a changed text.
  Focus(edit);
  EXPECT_EQ(edit->TextOnEnter(), "kept");
  // Deactivating succeeds also when there is nothing to add.
  EXPECT_TRUE(edit->Deactivate());
  EXPECT_TRUE(ListOf(edit).empty());
  // Changes the text while the focus stays, so only the Deactivate call can bring it into the
  // list.
  SetWindowTextA(edit->InnerControl()->Handle(), "new");
  EXPECT_TRUE(edit->Deactivate());
  EXPECT_EQ(ListOf(edit), std::vector<AnsiString>{"new"});
}

TEST_F(MRUEditTest, PostingInPlaceAddsTheTextUnlessReadOnly) {
  for (bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly);
    // Made through the class's in-place constructor, as a host would do it.
    auto* inplace = static_cast<TkxMRUEdit*>(TkxMRUEdit::StaticClass().CreateInplace(form));
    inplace->SetParent(form);
    inplace->SetBounds(10, 90, 200, 24);
    inplace->HandleNeeded();
    inplace->Properties()->SetReadOnly(readOnly);
    SetWindowTextA(inplace->InnerControl()->Handle(), "posted");
    inplace->PostEditValue(false);
    EXPECT_EQ(ListOf(inplace).size(), readOnly ? 0u : 1u);
    // Each round needs a new editor, or the text posted in the first would still be listed in the
    // second.
    inplace->Free();
  }
}

TEST_F(MRUEditTest, TheEllipsisButtonCarriesTheGlyphUntilItIsHidden) {
  TkxMRUEditProperties* props = edit->Properties();
  TkxEditButtons* buttons = props->Buttons();
  ASSERT_EQ(buttons->Count(), 2);
  EXPECT_EQ(buttons->Items(0)->Kind(), bkDown);
  EXPECT_EQ(buttons->Items(1)->Kind(), bkEllipsis);
  EXPECT_TRUE(buttons->Items(1)->Default());
  EXPECT_EQ(props->GlyphButtonIndex(), 1);
  EXPECT_EQ(props->DropDownListStyle(), lsEditList);

  TOwnedPtr<TBitmap> glyph(Create<TBitmap>());
  glyph->SetWidth(8);
  glyph->SetHeight(8);
  props->SetButtonGlyph(glyph.get());
  struct Case {
    bool ShowEllipsis;
    bool EllipsisVisible;
    // The kinds expected of button 0 (drop-down) and button 1 (ellipsis).
    TkxEditButtonKind Kind0, Kind1;
  };
  const Case cases[] = {
      {true, true, bkDown, bkGlyph},
      {false, false, bkGlyph, bkEllipsis},
      {true, true, bkDown, bkGlyph},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ShowEllipsis);
    // Shown, hidden and shown again: the glyph has to move to button 0 and come back. Hiding turns
    // button 0 from bkDown to bkGlyph and gives button 1 its bkEllipsis again, though it can't be
    // seen.
    props->SetShowEllipsis(c.ShowEllipsis);
    EXPECT_EQ(buttons->Items(1)->Visible(), c.EllipsisVisible);
    EXPECT_EQ(props->GlyphButtonIndex(), c.ShowEllipsis ? 1 : 0);
    EXPECT_EQ(buttons->Items(0)->Kind(), c.Kind0);
    EXPECT_EQ(buttons->Items(1)->Kind(), c.Kind1);
    // Stops the test here, since the next line uses the picture.
    ASSERT_TRUE(props->ButtonGlyph());
    EXPECT_EQ(props->ButtonGlyph()->Width(), 8);
  }
  // Without a picture the glyph-carrying button shows its own kind again.
  props->SetButtonGlyph(nullptr);
  EXPECT_EQ(buttons->Items(1)->Kind(), bkEllipsis);
}

TEST_F(MRUEditTest, OnlyTheEllipsisButtonFiresOnButtonClick) {
  TButtonLog log;
  edit->Properties()->OnButtonClick = TNotifyEvent(&log, &TButtonLog::Clicked);
  TkxCustomEditViewInfo* vi = edit->EditViewInfo();
  ASSERT_EQ(vi->ButtonCount(), 2);
  // Clicks the drop-down button as well, so a single logged sender proves that it raises no event.
  for (int slot = 0; slot < vi->ButtonCount(); ++slot) edit->DoButtonClick(slot);
  ASSERT_EQ(log.senders.size(), 1u);
  // The handler gets the editor as sender, not the button or the properties.
  EXPECT_EQ(log.senders[0], edit);
  // Hidden, the ellipsis button has no slot to be clicked through.
  log.senders.clear();
  edit->Properties()->SetShowEllipsis(false);
  for (int slot = 0; slot < edit->EditViewInfo()->ButtonCount(); ++slot) edit->DoButtonClick(slot);
  EXPECT_TRUE(log.senders.empty());
}

TEST_F(MRUEditTest, AssignCopiesTheListSettingsAndRuntimeDataCopiesTheList) {
  TButtonLog log;
  TOwnedPtr<TkxMRUEditProperties> source(Create<TkxMRUEditProperties>(nullptr));
  source->SetMaxItemCount(3);
  source->SetShowEllipsis(false);
  source->OnButtonClick = TNotifyEvent(&log, &TButtonLog::Clicked);
  source->LookupItems()->Add("one");
  TOwnedPtr<TkxMRUEditProperties> target(Create<TkxMRUEditProperties>(nullptr));
  target->Assign(source.get());
  EXPECT_EQ(target->MaxItemCount(), 3);
  EXPECT_FALSE(target->ShowEllipsis());
  // The copied setting must also reach the target's own button.
  EXPECT_FALSE(target->Buttons()->Items(1)->Visible());
  EXPECT_TRUE(target->OnButtonClick == source->OnButtonClick);
  // A new object, so the item found in it can only come from CopyRuntimeDataTo.
  TOwnedPtr<TkxMRUEditProperties> copy(Create<TkxMRUEditProperties>(nullptr));
  source->CopyRuntimeDataTo(copy.get());
  ASSERT_EQ(copy->LookupItems()->Count(), 1);
  EXPECT_EQ(copy->LookupItems()->Get(0), "one");
}

}  // namespace
