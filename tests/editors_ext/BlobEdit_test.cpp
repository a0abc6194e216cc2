// The BLOB editor: the kind resolved from the data binding, the icon or the
// short text a value shows, the value icons, and the popup memo with its OK
// and Cancel buttons, the keys that close it and what closing writes back.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <string>

#include "../framework/FormsFixture.h"
#include "DibSurface.h"
#include "ExtTestEnvironment.h"
#include "kxBlobEdit.h"
#include "kxResourceBitmap.h"

namespace {

// Each test gets a fresh form to hold its editors and drives the popup by sending messages to the
// memo's inner window and pumping until the popup has opened or closed.
class BlobEditTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // The unit is set up before the first editor is made and finalized only after the form is
    // gone.
    kxBlobEditUnit.Initialize();
    form = Create<TForm>(nullptr);
    form->SetBounds(60, 60, 420, 320);
    ShowOnTop(form);
    SetForegroundWindow(form->Handle());
    Pump();
  }
  // The form owns the editors, so freeing it also frees those that a test did not free itself.
  // This has to precede Finalize, so that no editor outlives its unit.
  void TearDown() override {
    ResetKeyboard();
    form->Free();
    kxBlobEditUnit.Finalize();
    FormsTest::TearDown();
  }
  TkxBlobEdit* NewEdit() {
    auto* e = Create<TkxBlobEdit>(form);
    e->SetParent(form);
    e->SetBounds(10, 10, 200, 24);
    e->HandleNeeded();
    // Without the modal loop DropDown returns to the test, which then pumps the messages itself.
    e->PopupWindow()->SetModalLoop(false);
    Pump();
    return e;
  }
  // The window alone is not enough: the tests go on to use the editor inside it, so both must
  // exist. A false answer means the wait ran out, which is why callers assert on it.
  static bool Open(TkxBlobEdit* AEdit) {
    AEdit->DropDown();
    return PumpUntil([AEdit] { return AEdit->HasPopupWindow() && AEdit->PopupEditor(); }, 30000);
  }
  // Null while no popup editor exists, and also when the popup holds another kind of editor, such
  // as the picture.
  static TkxPopupMemo* Memo(TkxBlobEdit* AEdit) {
    return dynamic_cast<TkxPopupMemo*>(AEdit->PopupEditor());
  }
  // A key down at the popup memo's own window, with Ctrl or Alt held.
  static void Key(TkxBlobEdit* AEdit, WORD vk, bool ctrl = false, bool alt = false) {
    TkxPopupMemo* memo = Memo(AEdit);
    // A fatal check in a helper leaves only the helper; the calling test goes on.
    ASSERT_NE(memo, nullptr);
    ASSERT_NE(memo->InnerControl(), nullptr);
    // The message does not carry Ctrl, so the modifiers are put into the keyboard state before
    // sending and taken out right after. Otherwise the next plain key would still count as Ctrl or
    // Alt with that key.
    SetKeyDown(VK_CONTROL, ctrl);
    SetKeyDown(VK_MENU, alt);
    // Windows sends a key pressed with Alt as WM_SYSKEYDOWN with bit 29 set. The low word is the
    // repeat count, and the scan code sits from bit 16 up.
    SendMessageA(memo->InnerControl()->Handle(), alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk,
                 1 | (static_cast<LPARAM>(MapVirtualKeyA(vk, 0)) << 16) | (alt ? 0x20000000 : 0));
    SetKeyDown(VK_CONTROL, false);
    SetKeyDown(VK_MENU, false);
    Pump();
  }
  // Types into the open popup memo as the user would.
  static void Type(TkxBlobEdit* AEdit, const char* AText) {
    TkxPopupMemo* memo = Memo(AEdit);
    ASSERT_NE(memo, nullptr);
    // Only WM_CHAR is sent, with no key down, so typed text does not pass through the handling of
    // closing keys. The cast keeps characters above 127 from becoming negative.
    for (const char* c = AText; *c; ++c)
      SendMessageA(memo->InnerControl()->Handle(), WM_CHAR, static_cast<unsigned char>(*c), 1);
    Pump();
  }
  // True once the popup window is gone. Values are compared only after this, when closing has
  // written back or discarded the text.
  static bool Closed(TkxBlobEdit* AEdit) {
    return PumpUntil([AEdit] { return !AEdit->HasPopupWindow(); }, 30000);
  }

  TForm* form = nullptr;
};

TEST_F(BlobEditTest, ValuesShowTheirIconOrShortText) {
  const Variant null = Null();
  // These must outlive the table, since a case stores only the pointer to its expected text.
  const std::string hundred(100, 'a'), eighty(80, 'a');
  struct Case {
    const char* name;
    TkxBlobEditKind kind;
    TkxBlobPaintStyle style;
    Variant value;
    // Each kind has a pair of icons, the even index for no data and the odd one for data: BLOB 0
    // and 1, memo 2 and 3, picture 4 and 5, OLE 6 and 7. An empty string counts as no data here.
    int icon;  // -1: a text is shown instead
    // CR and LF each become a blank, so "first\r\nsecond" shows two blanks between the words. With
    // bpsDefault only Null gives the lower-case name: an empty memo shows "(MEMO)", although its
    // icon is the one for no data.
    const char* text;
  } cases[] = {
      // An unbound editor resolves bekAuto to a memo editor.
      {"auto, memo with text", bekAuto, bpsIcon, Variant("notes"), 3, ""},
      {"auto, memo Null", bekAuto, bpsIcon, null, 2, ""},
      {"auto, memo empty", bekAuto, bpsIcon, Variant(""), 2, ""},
      {"blob with data", bekBlob, bpsIcon, Variant("\x01\x02"), 1, ""},
      {"blob Null", bekBlob, bpsIcon, null, 0, ""},
      {"picture with data", bekPict, bpsIcon, Variant("BM"), 5, ""},
      {"picture empty", bekPict, bpsIcon, Variant(""), 4, ""},
      {"OLE with data", bekOle, bpsIcon, Variant("x"), 7, ""},
      {"OLE Null", bekOle, bpsIcon, null, 6, ""},
      {"text: blanks trimmed, line breaks as spaces", bekMemo, bpsText,
       Variant("  first\r\nsecond"), -1, "first  second"},
      {"text: cut to 80", bekMemo, bpsText, Variant(hundred.c_str()), -1, eighty.c_str()},
      {"text of a picture: none", bekPict, bpsText, Variant("BM"), -1, ""},
      {"default memo Null", bekMemo, bpsDefault, null, -1, "(memo)"},
      {"default memo", bekMemo, bpsDefault, Variant(""), -1, "(MEMO)"},
      {"default picture Null", bekPict, bpsDefault, null, -1, "(picture)"},
      {"default picture", bekPict, bpsDefault, Variant("BM"), -1, "(PICTURE)"},
      {"default BLOB", bekBlob, bpsDefault, Variant("x"), -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TkxBlobEdit* edit = NewEdit();
    edit->Properties()->SetBlobEditKind(c.kind);
    edit->Properties()->SetBlobPaintStyle(c.style);
    edit->SetEditValue(c.value);
    Pump();
    if (c.kind == bekAuto) {
      // The property reads back the resolved kind, not bekAuto.
      EXPECT_EQ(edit->Properties()->BlobEditKind(), bekMemo);
    }
    auto* vi = dynamic_cast<TkxBlobEditViewInfo*>(edit->EditViewInfo());
    ASSERT_NE(vi, nullptr);
    EXPECT_EQ(vi->ImageIndex, c.icon);
    EXPECT_EQ(vi->Text, AnsiString(c.text));
    edit->Free();
  }
}

TEST_F(BlobEditTest, DisplayTextAndKindOfAnUnboundEditor) {
  // Made without an owner, so the smart pointer has to free it.
  TOwnedPtr<TkxBlobEditProperties> p(Create<TkxBlobEditProperties>(nullptr));
  EXPECT_TRUE(p->ImmediatePopup());
  EXPECT_EQ(p->PopupMinWidth(), 160);
  EXPECT_EQ(p->PopupMinHeight(), 140);
  EXPECT_EQ(p->PictureGraphicClass(), &TBitmap::StaticClass());
  // Without a provider the kind is BLOB; the first button follows the kind.
  EXPECT_EQ(p->GetEditKind(), bekBlob);
  EXPECT_EQ(p->Buttons()->Items(0)->Kind(), bkEllipsis);
  EXPECT_EQ(p->GetDisplayText(Variant("x"), false), L"BLOB");
  p->SetBlobEditKind(bekPict);
  EXPECT_EQ(p->Buttons()->Items(0)->Kind(), bkDown);
  EXPECT_EQ(p->GetDisplayText(Variant("x"), false), L"(PICTURE)");
  // Null gives no display text here, unlike the "(picture)" that the editor's view shows for it
  // with bpsDefault.
  EXPECT_EQ(p->GetDisplayText(Null(), false), L"");
  p->SetBlobEditKind(bekOle);
  EXPECT_EQ(p->GetDisplayText(Variant("x"), false), L"OLE");
  p->SetBlobEditKind(bekMemo);
  p->SetBlobPaintStyle(bpsText);
  // The second argument chooses the full text with its line breaks; false gives the one-line form,
  // where CR and LF are a blank each.
  EXPECT_EQ(p->GetDisplayText(Variant("a\r\nb"), true), L"a\r\nb");
  EXPECT_EQ(p->GetDisplayText(Variant("a\r\nb"), false), L"a  b");
  // Graphic class names ignore case; unknown ones are ignored.
  p->SetPictureGraphicClassName("tjpegimage");
  EXPECT_EQ(p->PictureGraphicClass(), &TJPEGImage::StaticClass());
  p->SetPictureGraphicClassName("TNoSuchGraphic");
  EXPECT_EQ(p->PictureGraphicClass(), &TJPEGImage::StaticClass());
}

TEST_F(BlobEditTest, TheValueIconsAreLoadedInOrder) {
  TCustomImageList* images = GetBlobEditImages();
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(images->Count(), 8);
  EXPECT_EQ(images->Width(), 18);
  EXPECT_EQ(images->Height(), 16);
  // Listed in the order of the icon indexes used by the first test, so each name ending in _NULL
  // stands at an even place.
  const char* names[] = {"KXBMBLOB_BLOB_NULL", "KXBMBLOB_BLOB",      "KXBMBLOB_MEMO_NULL",
                         "KXBMBLOB_MEMO",      "KXBMBLOB_PICT_NULL", "KXBMBLOB_PICT",
                         "KXBMBLOB_OLE_NULL",  "KXBMBLOB_OLE"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // A null module name means the running program, so the icons have to be linked into the test
    // executable itself.
    TOwnedPtr<TBitmap> b = LoadBitmapFileResource(GetModuleHandleA(nullptr), "KXBLOBICON", name);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Width(), 18);
    EXPECT_EQ(b->Height(), 16);
    // The grey background is the mask colour.
    EXPECT_EQ(ColorToRGB(b->Canvas()->Pixels(0, 0)), 0x808080u);
  }
}

// Ctrl+Enter and the OK button save even without AlwaysSaveData, and Esc discards even with it.
// Only for keys that merely close the popup, F4 and Alt+Up, does the property decide.
TEST_F(BlobEditTest, KeysAndButtonsThatCloseThePopupMemo) {
  struct Case {
    const char* name;
    bool alwaysSave;
    WORD key;  // 0: the OK button
    bool ctrl, alt;
    bool saved;
  } cases[] = {
      {"F4 with AlwaysSaveData saves", true, VK_F4, false, false, true},
      {"F4 without AlwaysSaveData discards", false, VK_F4, false, false, false},
      {"Alt+Up with AlwaysSaveData saves", true, VK_UP, false, true, true},
      {"Esc discards", true, VK_ESCAPE, false, false, false},
      {"Ctrl+Enter saves", false, VK_RETURN, true, false, true},
      {"OK saves", false, 0, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TkxBlobEdit* edit = NewEdit();
    edit->Properties()->SetBlobEditKind(bekMemo);
    edit->Properties()->SetAlwaysSaveData(c.alwaysSave);
    edit->SetEditValue(Variant("old"));
    ASSERT_TRUE(Open(edit));
    ASSERT_NE(edit->OKButton(), nullptr);
    ASSERT_NE(edit->CancelButton(), nullptr);
    EXPECT_EQ(edit->CancelButton()->Caption(), "&Cancel");
    EXPECT_EQ(edit->OKButton()->Caption(), "&OK");
    // OK stays disabled until the memo is modified, so this has to be checked before anything is
    // typed.
    EXPECT_FALSE(edit->OKButton()->Enabled());
    // Reading the lines as one text ends each line with a break, the last one too. The value
    // written back has no such extra break, as the "older" below shows.
    EXPECT_EQ(Memo(edit)->Lines()->Text(), "old\r\n");
    Memo(edit)->InnerControl()->SetFocus();
    // Puts the caret behind the three characters of "old", so that typing "er" gives "older".
    SendMessageA(Memo(edit)->InnerControl()->Handle(), EM_SETSEL, 3, 3);
    Type(edit, "er");
    EXPECT_TRUE(edit->OKButton()->Enabled());
    if (c.key)
      Key(edit, c.key, c.ctrl, c.alt);
    else
      edit->OKButton()->Click();
    ASSERT_TRUE(Closed(edit));
    // The typed text was in the memo in every case, so "old" here means it was thrown away on
    // closing.
    EXPECT_EQ(VarToStr(edit->EditValue()), c.saved ? "older" : "old");
    // The popup's parts live only while it is open.
    EXPECT_EQ(edit->PopupEditor(), nullptr);
    EXPECT_EQ(edit->OKButton(), nullptr);
    edit->Free();
  }
}

TEST_F(BlobEditTest, EnterInsertsALineWhenTheMemoWantsReturns) {
  TkxBlobEdit* edit = NewEdit();
  edit->Properties()->SetBlobEditKind(bekMemo);
  edit->SetEditValue(Variant("a"));
  ASSERT_TRUE(Open(edit));
  Memo(edit)->InnerControl()->SetFocus();
  SendMessageA(Memo(edit)->InnerControl()->Handle(), EM_SETSEL, 1, 1);
  // A key down alone must neither close the popup nor save. The line break itself comes from the
  // '\r' character typed next, as it would from a real Enter key.
  Key(edit, VK_RETURN);
  Type(edit, "\rb");
  EXPECT_TRUE(edit->HasPopupWindow());
  // Ctrl+Enter still closes and saves while plain Enter belongs to the memo.
  Key(edit, VK_RETURN, true);
  ASSERT_TRUE(Closed(edit));
  EXPECT_EQ(VarToStr(edit->EditValue()), "a\r\nb");

  // Without it, Enter closes and saves.
  edit->Properties()->SetMemoWantReturns(false);
  ASSERT_TRUE(Open(edit));
  Memo(edit)->InnerControl()->SetFocus();
  Type(edit, "c");
  Key(edit, VK_RETURN);
  ASSERT_TRUE(Closed(edit));
  // The caret was not placed after this opening, so the test asks only that the letter was saved,
  // not where it stands.
  EXPECT_NE(VarToStr(edit->EditValue()).find('c'), std::string::npos);
}

TEST_F(BlobEditTest, AReadOnlyEditorOnlyCloses) {
  TkxBlobEdit* edit = NewEdit();
  edit->Properties()->SetBlobEditKind(bekMemo);
  edit->Properties()->SetReadOnly(true);
  edit->SetEditValue(Variant("fixed"));
  ASSERT_TRUE(Open(edit));
  ASSERT_NE(edit->CancelButton(), nullptr);
  EXPECT_EQ(edit->CancelButton()->Caption(), "&Close");
  EXPECT_EQ(edit->OKButton(), nullptr);
  EXPECT_TRUE(Memo(edit)->ActiveProperties()->GetReadOnly());
  // Set from code, because a read-only memo takes no typing. Together with the modified mark it
  // gives the closing popup something it could save, so the unchanged value shows that read-only
  // holds it back.
  Memo(edit)->Lines()->SetText("changed");
  Memo(edit)->SetModified(true);
  Key(edit, VK_F4);
  ASSERT_TRUE(Closed(edit));
  EXPECT_EQ(VarToStr(edit->EditValue()), "fixed");
}

TEST_F(BlobEditTest, ThePicturePopupShowsTheValuesPicture) {
  TOwnedPtr<TBitmap> bitmap(Create<TBitmap>());
  bitmap->SetWidth(40);
  bitmap->SetHeight(30);
  TMemoryStream stream;
  bitmap->SaveToStream(&stream);
  // The length is passed along because the bitmap's bytes contain zeros, at which a plain C string
  // would end.
  const AnsiString file(static_cast<const char*>(stream.Memory()),
                        static_cast<size_t>(stream.Size()));
  TkxBlobEdit* edit = NewEdit();
  edit->Properties()->SetBlobEditKind(bekPict);
  edit->Properties()->SetShowExPopupItems(false);
  edit->SetEditValue(Variant(file));
  ASSERT_TRUE(Open(edit));
  auto* image = dynamic_cast<TkxPopupImage*>(edit->PopupEditor());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Picture()->Width(), 40);
  EXPECT_EQ(image->Picture()->Height(), 30);
  EXPECT_FALSE(image->Modified());
  // Loading the value into the popup must not count as a change, or closing would write the
  // picture back.
  EXPECT_FALSE(edit->OKButton()->Enabled());
  // Without the extra items the menu offers no Load and Save.
  const TkxPopupMenuItems items = image->Properties()->PopupMenuLayout()->MenuItems();
  EXPECT_TRUE(items.Contains(lmiCopy));
  EXPECT_FALSE(items.Contains(lmiLoad));
  EXPECT_FALSE(items.Contains(lmiSave));
  // Enter closes the picture popup; nothing changed, so the value stays.
  WORD key = VK_RETURN;
  image->KeyDown(key, TShiftState());
  // The key is passed by reference and set to zero once handled, so nothing after the popup acts
  // on the same Enter.
  EXPECT_EQ(key, 0);
  ASSERT_TRUE(Closed(edit));
  // The whole file is compared, not just the picture's size, so a picture that was written out
  // again with other bytes would show.
  EXPECT_EQ(VarToStr(edit->EditValue()), file);
}

TEST_F(BlobEditTest, AnOpeningCharacterReplacesTheMemoWithAutoReplace) {
  for (bool autoReplace : {false, true}) {
    SCOPED_TRACE(autoReplace);
    TkxBlobEdit* edit = NewEdit();
    edit->Properties()->SetBlobEditKind(bekMemo);
    edit->Properties()->SetMemoAutoReplace(autoReplace);
    edit->SetEditValue(Variant("old text"));
    ASSERT_TRUE(Open(edit));
    // Hands the popup a character directly, in place of the key press that would open it and pass
    // its character on.
    edit->BlobPopupWindow()->ForwardChar('x');
    Pump();
    if (autoReplace) {
      // The character takes the place of the whole old text, and that counts as an edit: the memo
      // is modified and OK is enabled without further typing.
      EXPECT_EQ(Memo(edit)->Lines()->Text(), "x\r\n");
      EXPECT_TRUE(Memo(edit)->Modified());
      EXPECT_TRUE(edit->OKButton()->Enabled());
    } else {
      EXPECT_NE(Memo(edit)->Lines()->Text().find("old text"), std::string::npos);
    }
    // Esc drops the replacement too, so both rounds end with the old value.
    Key(edit, VK_ESCAPE);
    ASSERT_TRUE(Closed(edit));
    EXPECT_EQ(VarToStr(edit->EditValue()), "old text");
    edit->Free();
  }
}

TEST_F(BlobEditTest, TheButtonsSitBesideTheSizeGrip) {
  // The grip's corner follows where the popup opens: below an editor near the
  // top of the screen, above one near the bottom.
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  struct Case {
    const char* name;
    // At 20 there is room below the editor. At 80 above the screen's lower edge the form, 60 high,
    // ends 20 pixels from that edge, so the popup has to open upwards.
    int formTop;
    bool gripAtBottom;
  } cases[] = {{"popup below", 20, true}, {"popup above", screenHeight - 80, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form->SetBounds(60, c.formTop, 420, 60);
    Pump();
    TkxBlobEdit* edit = NewEdit();
    edit->Properties()->SetBlobEditKind(bekMemo);
    edit->SetEditValue(Variant("text"));
    ASSERT_TRUE(Open(edit));
    TkxCustomEditPopupWindow* popup = edit->PopupWindow();
    const TkxCustomEditPopupWindowViewInfo* vi = popup->GetViewInfo();
    const TRect grip = vi->SizeGripRect;
    // An empty grip would let the overlap check below pass without testing anything.
    ASSERT_FALSE(grip.IsEmpty());
    // The corner is a number from which both sides can be read: 2 and above lie at the bottom, and
    // an odd value lies on the right.
    EXPECT_EQ(vi->SizeGripCorner >= 2, c.gripAtBottom);
    TkxButton* ok = edit->OKButton();
    TkxButton* cancel = edit->CancelButton();
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    const TRect okRect = ok->BoundsRect(), cancelRect = cancel->BoundsRect();
    // The gaps scale with this height: a button 24 high leaves 4 pixels before the grip and 8
    // between OK and Cancel.
    const int h = cancel->Height();
    // Cancel ends a sixth of a button height before the grip, OK a third of
    // it before Cancel, both on one row across the grip's panel.
    if (vi->SizeGripCorner & 1) {
      EXPECT_EQ(cancelRect.Right, popup->ClientWidth() - h / 6 - grip.Width());
    }
    EXPECT_EQ(okRect.Right + h / 3, cancelRect.Left);
    EXPECT_EQ(okRect.Top, cancelRect.Top);
    // Strict comparisons, because a rectangle's right and bottom edges lie just outside it:
    // rectangles that only touch do not overlap.
    const bool overlaps = cancelRect.Left < grip.Right && grip.Left < cancelRect.Right &&
                          cancelRect.Top < grip.Bottom && grip.Top < cancelRect.Bottom;
    EXPECT_FALSE(overlaps);
    // The row lies within the panel the grip belongs to, not over the memo.
    const TRect memoRect = edit->PopupEditor()->BoundsRect();
    if (c.gripAtBottom) {
      EXPECT_GE(cancelRect.Top, memoRect.Bottom);
    } else {
      EXPECT_LE(cancelRect.Bottom, memoRect.Top);
    }
    EXPECT_TRUE(cancel->Anchors().Contains(akRight));
    // The right anchor is there in both cases, but the bottom one only with the grip at the
    // bottom; with the grip at the top the buttons must stay at the top edge.
    EXPECT_EQ(cancel->Anchors().Contains(akBottom), c.gripAtBottom);
    // Sizing the popup keeps them beside the grip.
    popup->SetWidth(popup->Width() + 40);
    Pump();
    if (vi->SizeGripCorner & 1) {
      // The client width and the grip are read again after the resize, so the button must have
      // moved with the edge and not kept its old place.
      EXPECT_EQ(cancel->BoundsRect().Right,
                popup->ClientWidth() - h / 6 - popup->GetViewInfo()->SizeGripRect.Width());
    }
    Key(edit, VK_ESCAPE);
    ASSERT_TRUE(Closed(edit));
    edit->Free();
  }
}

// Receives the picture event and keeps what the handler saw, so the test can check the order of
// saving and notifying after the popup has closed.
class TPictureLog : public TObject {
  KL_CLASS(TPictureLog, TObject)
 public:
  int calls = 0;
  // Stays at -1 when the handler did not run, and is set to -1 when it was given no picture.
  int width = -1;
  AnsiString valueSeen;
  TkxBlobEdit* edit = nullptr;
  void Assigned(TObject* Sender, TPicture* APicture) {
    ++calls;
    width = APicture ? APicture->Width() : -1;
    // Filled only when the sender is the editor itself. An event from any other sender leaves it
    // empty, which the check for an empty value then reports.
    if (Sender == edit) valueSeen = VarToStr(edit->EditValue());
  }
};

TEST_F(BlobEditTest, OnAssignPictureSeesTheSavedPictureOnly) {
  // Returns a bitmap of the given size as the bytes of its file. The length is explicit because
  // the data contains zeros.
  auto bitmapFile = [](int W, int H) {
    TOwnedPtr<TBitmap> b(Create<TBitmap>());
    b->SetWidth(W);
    b->SetHeight(H);
    TMemoryStream s;
    b->SaveToStream(&s);
    return AnsiString(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
  };
  const AnsiString original = bitmapFile(40, 30);
  // The event needs both a change and mrOk: either one alone gives no call and leaves the value as
  // it was.
  struct Case {
    const char* name;
    int reason;
    bool change;
    int calls;
  } cases[] = {{"changed, OK", mrOk, true, 1},
               {"changed, Cancel", mrCancel, true, 0},
               {"unchanged, OK", mrOk, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TkxBlobEdit* edit = NewEdit();
    // Declared inside the loop, and the editor is freed at the end of the same round, so the event
    // does not point at a log that is gone.
    TPictureLog log;
    log.edit = edit;
    edit->Properties()->SetBlobEditKind(bekPict);
    edit->Properties()->OnAssignPicture = TkxImageAssignPictureEvent(&log, &TPictureLog::Assigned);
    edit->SetEditValue(Variant(original));
    ASSERT_TRUE(Open(edit));
    auto* image = dynamic_cast<TkxPopupImage*>(edit->PopupEditor());
    ASSERT_NE(image, nullptr);
    if (c.change) {
      TOwnedPtr<TBitmap> smaller(Create<TBitmap>());
      smaller->SetWidth(20);
      smaller->SetHeight(10);
      // Assign copies the content, so the small bitmap can be freed at the end of this block while
      // the popup keeps its own picture.
      image->Picture()->Assign(smaller.get());
      image->SetModified(true);
    }
    edit->ClosePopupWith(c.reason);
    ASSERT_TRUE(Closed(edit));
    EXPECT_EQ(log.calls, c.calls);
    if (c.calls) {
      // 20 is the width of the replacement; 40 would mean that the handler was given the old
      // picture.
      EXPECT_EQ(log.width, 20);
      // The value is written before the handler runs.
      EXPECT_NE(log.valueSeen, original);
      EXPECT_FALSE(log.valueSeen.empty());
      // What the handler read is also the final value, so nothing is written after it has run.
      EXPECT_EQ(VarToStr(edit->EditValue()), log.valueSeen);
    } else {
      EXPECT_EQ(VarToStr(edit->EditValue()), original);
    }
    edit->Free();
  }
}

TEST_F(BlobEditTest, AnOpenPopupFollowsColourAndFont) {
  TkxBlobEdit* edit = NewEdit();
  edit->Properties()->SetBlobEditKind(bekMemo);
  edit->SetEditValue(Variant("text"));
  ASSERT_TRUE(Open(edit));
  TkxPopupMemo* memo = Memo(edit);
  ASSERT_NE(memo, nullptr);
  // The style is changed with the popup already open, so the new look has to reach controls that
  // exist and is not just picked up when they are made.
  edit->Style()->SetColor(clYellow);
  TOwnedPtr<TFont> font(Create<TFont>());
  // Starts from the current font, so that only the size and the bold style differ. Six points more
  // keeps the new size from matching the old one by chance.
  font->Assign(edit->Style()->Font());
  font->SetSize(edit->Style()->Font()->Size() + 6);
  font->SetStyle(TFontStyles{fsBold});
  edit->Style()->SetFont(font.get());
  Pump();
  EXPECT_EQ(memo->Style()->Color(), clYellow);
  EXPECT_EQ(memo->Style()->Font()->Size(), font->Size());
  EXPECT_TRUE(memo->Style()->Font()->Style().Contains(fsBold));
  for (TkxButton* b : {edit->OKButton(), edit->CancelButton()}) {
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Font()->Size(), font->Size());
    EXPECT_TRUE(b->Font()->Style().Contains(fsBold));
    // The colour is the memo's only: a button keeps its own face.
    EXPECT_NE(b->Color(), clYellow);
  }
  Key(edit, VK_ESCAPE);
  ASSERT_TRUE(Closed(edit));
}

TEST_F(BlobEditTest, ADisabledEditorEmbossesItsText) {
  const COLORREF highlight = ColorToRGB(clBtnHighlight);
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    TkxBlobEdit* edit = NewEdit();
    edit->Properties()->SetBlobEditKind(bekMemo);
    edit->Properties()->SetBlobPaintStyle(bpsText);
    // A background colour that differs from the highlight, so that highlight pixels can come only
    // from the embossing. The assertion below confirms this for the system colours in use.
    edit->Style()->SetColor(clYellow);
    edit->SetEditValue(Variant("HIH"));
    edit->SetEnabled(enabled);
    Pump();
    // Filled with magenta beforehand, so that places the editor leaves unpainted are taken for
    // neither text nor highlight.
    DibSurface surface(edit->Width(), edit->Height(), RGB(255, 0, 255));
    edit->PaintTo(surface.DC(), 0, 0);
    auto* vi = static_cast<TkxBlobEditViewInfo*>(edit->EditViewInfo());
    ASSERT_NE(ColorToRGB(vi->BackgroundColor), highlight);
    const COLORREF text = ColorToRGB(vi->TextColor);
    ASSERT_NE(text, highlight);
    // The ink of one colour inside the client area: right and bottom edges.
    TRect inner = vi->ClientRect;
    // Leaves out the outermost pixels, where a border could be drawn in one of the two colours
    // searched for.
    InflateRect(inner.Ptr(), -1, -1);
    // Finds the smallest box around all pixels of exactly this colour. Its right and bottom are
    // the last matching pixels themselves, not one past them. When nothing matches they keep their
    // starting value of -1, which the checks below read as not found.
    auto extent = [&](COLORREF c) {
      TRect r(INT_MAX, INT_MAX, -1, -1);
      for (int y = inner.Top; y < inner.Bottom; ++y)
        for (int x = inner.Left; x < inner.Right; ++x)
          if (surface.At(x, y) == c) {
            r.Left = std::min<int>(r.Left, x), r.Top = std::min<int>(r.Top, y);
            r.Right = std::max<int>(r.Right, x), r.Bottom = std::max<int>(r.Bottom, y);
          }
      return r;
    };
    const TRect ink = extent(text), shade = extent(highlight);
    ASSERT_GE(ink.Right, 0) << "no text drawn";
    if (enabled) {
      // An enabled editor draws no highlight copy, so the search found nothing and the right edge
      // is still -1.
      EXPECT_LT(shade.Right, 0);
    } else {
      // The highlight copy lies one pixel down and to the right.
      EXPECT_EQ(shade.Right, ink.Right + 1);
      EXPECT_EQ(shade.Bottom, ink.Bottom + 1);
    }
    edit->Free();
  }
}

TEST_F(BlobEditTest, RegisteredWithItsDescription) {
  // The class is searched for by the address of its class object, since its place in the registry
  // depends on what else is registered.
  TkxRegisteredClasses* registry = GetRegisteredEditProperties();
  int found = -1;
  for (int i = 0; i < registry->Count(); ++i)
    if (registry->Items(i) == &TkxBlobEditProperties::StaticClass()) found = i;
  // Fatal, because -1 would not be a valid index for the description.
  ASSERT_GE(found, 0);
  EXPECT_EQ(registry->Descriptions(found), "BlobEdit|Represents the BLOB editor");
}

}  // namespace
