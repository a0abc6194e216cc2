// The memo editor: what a host shows of a memo value, the maximum length of
// pasted text, Enter in place, Ctrl+A, the replacement of the selection
// through the platform message (never writing the caller's text), erasing
// below the last line, and the own scroll bars laid over the inner memo's
// native ones. The paste test holds the CTest lock "clipboard".
#include "kxMemo.h"

#include <string>

#include "Clipbrd.h"
#include "TextEditFixture.h"
#include "kxEditConsts.h"

using namespace text_edit_fixture;

namespace {

// Tests build their memo with NewMemo and work on the inner memo inside it. The helpers below read
// the inner memo's real window state, so an expectation can compare the editor's own bars and
// values with what Windows reports.
class MemoTest : public TextEditTest {
 protected:
  // The parent is set before HandleNeeded because a child window cannot be created without one.
  // Pumping afterwards handles the messages that creation left in the queue, so a test starts from
  // a settled window. The form is passed at creation in both branches; loops that make several
  // memos free each one themselves.
  TkxMemo* NewMemo(int AWidth = 185, int AHeight = 89, bool AInplace = false) {
    auto* memo = AInplace ? static_cast<TkxMemo*>(TkxMemo::StaticClass().CreateInplace(form))
                          : Create<TkxMemo>(form);
    memo->SetParent(form);
    memo->SetBounds(10, 10, AWidth, AHeight);
    memo->HandleNeeded();
    Pump();
    return memo;
  }
  static TkxCustomInnerMemo* Inner(TkxMemo* AMemo) { return AMemo->InnerMemo(); }
  static AnsiString ManyLines(int ACount) {
    AnsiString text;
    for (int i = 0; i < ACount; ++i) text += (i ? "\r\n" : "") + AnsiString("line ") + IntToStr(i);
    return text;
  }
  // The native bar of the inner memo on the screen; empty when it does not show.
  static TRect NativeBar(TWinControl* AInner, LONG AObject) {
    SCROLLBARINFO info{};
    // GetScrollBarInfo fails unless the structure size is filled in first.
    info.cbSize = sizeof(info);
    if (!GetScrollBarInfo(AInner->Handle(), AObject, &info)) return TRect();
    // Element 0 describes the bar as a whole; the later elements are for its arrows, shafts and
    // thumb. An empty rectangle stands for a hidden bar and for a failed call alike, so a caller
    // that needs a bar has to check for it.
    if (info.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN)) return TRect();
    return TRect(info.rcScrollBar.left, info.rcScrollBar.top, info.rcScrollBar.right,
                 info.rcScrollBar.bottom);
  }
  // GetWindowRect reports screen coordinates, as rcScrollBar does, so the result can be compared
  // with NativeBar without any conversion.
  static TRect ScreenRect(TWinControl* AControl) {
    RECT r;
    GetWindowRect(AControl->Handle(), &r);
    return TRect(r.left, r.top, r.right, r.bottom);
  }
  static int FirstVisibleLine(TWinControl* AInner) {
    return static_cast<int>(SendMessageA(AInner->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0));
  }
};

// ---------------------------------------------------------------------------
// Settings and what a host shows

TEST_F(MemoTest, NewMemoHasTheMemoDefaultsAndIsRegistered) {
  TkxMemo* memo = NewMemo();
  TkxMemoProperties* props = memo->Properties();
  EXPECT_EQ(props->ScrollBars(), ssNone);
  EXPECT_TRUE(props->WantReturns());
  EXPECT_FALSE(props->WantTabs());
  EXPECT_TRUE(props->WordWrap());
  EXPECT_FALSE(props->AutoSelect());
  EXPECT_EQ(props->Alignment()->Vert(), taTopJustify);
  EXPECT_FALSE(memo->AutoSize());
  // NewMemo sets its own bounds, which happen to equal the default size. A memo whose bounds were
  // never set is needed to see the default itself.
  auto* fresh = Create<TkxMemo>(form);
  EXPECT_EQ(fresh->Width(), 185);
  EXPECT_EQ(fresh->Height(), 89);
  // A class is identified by the address of its class object, so the pointers are compared.
  EXPECT_EQ(TkxMemoProperties::StaticClass().GetContainerClass(), &TkxMemo::StaticClass());
  // Lines written by the program become the edit value.
  memo->Lines()->Add("first");
  memo->Lines()->Add("second");
  EXPECT_EQ(EditVariantText(memo->EditValue()), "first\r\nsecond");
  // With false as second argument the display text is the short form, the first line; the edit
  // value above still holds both lines.
  EXPECT_EQ(WideStringToString(memo->ActiveProperties()->GetDisplayText(memo->EditValue(), false)),
            "first");

  kxMemoUnit.Initialize();
  TkxRegisteredClasses* registry = GetRegisteredEditProperties();
  bool found = false;
  // The search does not stop at a match, so a second registration of the same class would have its
  // description checked too.
  for (int i = 0; i < registry->Count(); ++i)
    if (registry->Items(i) == &TkxMemoProperties::StaticClass()) {
      found = true;
      EXPECT_EQ(registry->Descriptions(i),
                "Memo|Represents an edit control that allows editing memo data");
    }
  EXPECT_TRUE(found);
}

TEST_F(MemoTest, LinesStoredInAFormBecomeTheEditValueOnceLoaded) {
  Owned<TForm> loading(Create<TForm>(nullptr));
  loading->BeginLoading();
  // The memo is created and filled between BeginLoading and EndLoading, and its value is read only
  // after the latter. It belongs to the loading form, so the raw pointer is valid no longer than
  // that form.
  auto* memo = Create<TkxMemo>(loading.get());
  memo->SetParent(loading.get());
  memo->Lines()->Add("stored");
  memo->Lines()->Add("lines");
  loading->EndLoading();
  EXPECT_EQ(EditVariantText(memo->EditValue()), "stored\r\nlines");
}

TEST_F(MemoTest, AssignCopiesTheMemoSettingsAndTheMemoFollowsThem) {
  TkxMemo* memo = NewMemo();
  auto source = MakeOwned<TkxMemoProperties>(nullptr);
  // The four settings from here to word wrap are the opposite of the defaults checked in the first
  // test or differ from them, so one that was not copied would show up.
  source->SetScrollBars(ssBoth);
  source->SetWantReturns(false);
  source->SetWantTabs(true);
  source->SetWordWrap(false);
  source->SetMaxLength(7);
  memo->SetProperties(source.get());
  TkxMemoProperties* props = memo->Properties();
  EXPECT_EQ(props->ScrollBars(), ssBoth);
  EXPECT_FALSE(props->WantReturns());
  EXPECT_TRUE(props->WantTabs());
  EXPECT_FALSE(props->WordWrap());
  EXPECT_EQ(props->MaxLength(), 7);
  TkxCustomInnerMemo* inner = Inner(memo);
  EXPECT_EQ(inner->ScrollBars(), ssBoth);
  EXPECT_FALSE(inner->WantReturns());
  EXPECT_TRUE(inner->WantTabs());
  EXPECT_FALSE(inner->WordWrap());
  // The style bits come from the window itself, which proves that the settings reached Windows and
  // not just the inner memo's properties.
  const LONG_PTR style = GetWindowLongPtrA(inner->Handle(), GWL_STYLE);
  EXPECT_TRUE(style & WS_VSCROLL);
  EXPECT_TRUE(style & WS_HSCROLL);
  EXPECT_TRUE(style & ES_MULTILINE);
  EXPECT_FALSE(style & WS_BORDER);
}

TEST_F(MemoTest, HostsShowTheFirstLineOfAtMost250Characters) {
  const std::string a300(300, 'a');
  struct Case {
    const char* name;
    std::string value;
    std::string shown;
  };
  // The cut falls at the first break or after 250 characters, whichever comes first. With 249
  // letters the break is the 250th character and 249 are shown; with 300 letters the break comes
  // too late and 250 are shown. An empty first line gives an empty text, not the next line.
  const Case cases[] = {
      {"two lines", "first line\r\nsecond line", "first line"},
      {"a line feed", "one\ntwo", "one"},
      {"a carriage return", "one\rtwo", "one"},
      {"300 characters", a300, std::string(250, 'a')},
      {"a break past the 250th character", a300 + "\r\nmore", std::string(250, 'a')},
      {"a break at the 250th character", std::string(249, 'b') + "\r\nc", std::string(249, 'b')},
      {"a first empty line", "\r\nsecond", ""},
      {"one short line", "short", "short"},
  };
  auto props = MakeOwned<TkxMemoProperties>(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WideStringToString(props->GetDisplayText(Variant(AnsiString(c.value)), false)),
              c.shown);
    // With true the value comes back whole: neither its breaks nor its length shorten it.
    EXPECT_EQ(WideStringToString(props->GetDisplayText(Variant(AnsiString(c.value)), true)),
              c.value);
  }
}

TEST_F(MemoTest, UnfocusedTextIsLaidOutWrappedOrInWholeRows) {
  struct Case {
    const char* name;
    bool wordWrap;
    TScrollStyle bars;
    TAlignment alignment;
    TkxTextLayoutFlags flags;
  };
  // The rows show what the flags depend on. Word wrap selects 0x24100 or 0x4000, and 0x40 is
  // present in both. Centred adds 1 and right adds 2. The scroll bars change nothing, as the first
  // two rows differ in them alone.
  const Case cases[] = {
      {"wrapped", true, ssNone, taLeftJustify, 0x24100 | 0x40},
      {"wrapped with a vertical bar", true, ssVertical, taLeftJustify, 0x24100 | 0x40},
      {"wrapped, right", true, ssNone, taRightJustify, 0x24100 | 0x40 | 2},
      {"wrapped, centred", true, ssBoth, taCenter, 0x24100 | 0x40 | 1},
      {"unwrapped", false, ssNone, taLeftJustify, 0x4000 | 0x40},
      {"unwrapped with both bars", false, ssBoth, taRightJustify, 0x4000 | 0x40 | 2},
  };
  auto props = MakeOwned<TkxMemoProperties>(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One properties object serves the whole table, so each row sets all three settings and
    // inherits nothing from the row before.
    props->SetWordWrap(c.wordWrap);
    props->SetScrollBars(c.bars);
    props->Alignment()->SetHorz(c.alignment);
    TOwnedPtr<TkxCustomEditViewData> data(props->CreateViewData(nullptr, true));
    // The cast pointer refers to the object that data owns, and the assertion ends the test before
    // a null pointer could be used.
    auto* memoData = dynamic_cast<TkxCustomMemoViewData*>(data.get());
    ASSERT_NE(memoData, nullptr);
    memoData->HorzAlignment = c.alignment;
    EXPECT_EQ(memoData->GetDrawTextFlags(), c.flags);
  }
}

// ---------------------------------------------------------------------------
// Editing

TEST_F(MemoTest, PasteBeyondMaxLengthInsertsOnlyWhatFits) {
  TkxMemo* memo = NewMemo();
  // Eight characters are present and ten allowed, so two of the six pasted ones fit: "abcdefgh"
  // becomes "abcdefgh12".
  memo->Properties()->SetMaxLength(10);
  memo->SetEditValue(Variant(AnsiString("abcdefgh")));
  Enter(memo);
  TkxCustomInnerMemo* inner = Inner(memo);
  inner->SetSelStart(8);
  Clipboard()->SetAsText("123456");
  SendMessageA(inner->Handle(), WM_PASTE, 0, 0);
  EXPECT_EQ(inner->Text(), "abcdefgh12");
  EXPECT_EQ(EditVariantText(memo->EditValue()), "abcdefgh12");

  // A full memo takes nothing more, however the paste arrives.
  inner->SetSelStart(10);
  CtrlLetter(inner, 'V');
  EXPECT_EQ(inner->Text(), "abcdefgh12");
  // Counted from the caret: two characters before it leave room for eight.
  memo->SetEditValue(Variant(AnsiString("xy")));
  inner->SetSelStart(2);
  Clipboard()->SetAsText("0123456789");
  SendMessageA(inner->Handle(), WM_PASTE, 0, 0);
  EXPECT_EQ(inner->Text(), "xy01234567");
}

TEST_F(MemoTest, ReadOnlyMemoRefusesPasteCutAndClear) {
  TkxMemo* memo = NewMemo();
  memo->SetEditValue(Variant(AnsiString("keep me")));
  memo->Properties()->SetReadOnly(true);
  Enter(memo);
  TkxCustomInnerMemo* inner = Inner(memo);
  // Clipboard and selection are set afresh in each turn, because the cut replaces the clipboard
  // text. WM_CLEAR comes last, so the "pasted" found after the loop shows that clearing copies
  // nothing.
  for (UINT msg : {WM_PASTE, WM_CUT, WM_CLEAR}) {
    SCOPED_TRACE(msg);
    Clipboard()->SetAsText("pasted");
    inner->SetSelStart(0);
    inner->SetSelLength(4);
    SendMessageA(inner->Handle(), msg, 0, 0);
    EXPECT_EQ(inner->Text(), "keep me");
  }
  // Cut of a read-only memo copies.
  EXPECT_EQ(Clipboard()->AsText(), "pasted");
  inner->SetSelStart(0);
  inner->SetSelLength(4);
  SendMessageA(inner->Handle(), WM_CUT, 0, 0);
  EXPECT_EQ(Clipboard()->AsText(), "keep");
}

TEST_F(MemoTest, CutAndClearRemoveTheSelectionAndTheValueFollows) {
  TkxMemo* memo = NewMemo();
  memo->SetEditValue(Variant(AnsiString("one two three")));
  Enter(memo);
  TkxCustomInnerMemo* inner = Inner(memo);
  // Positions count from 0: four characters from 3 are " two", which leaves "one three". The next
  // four from 0 are "one ", which leaves "three", and removing "th" at the end leaves "ree".
  inner->SetSelStart(3);
  inner->SetSelLength(4);
  SendMessageA(inner->Handle(), WM_CUT, 0, 0);
  EXPECT_EQ(Clipboard()->AsText(), " two");
  EXPECT_EQ(inner->Text(), "one three");
  inner->SetSelStart(0);
  inner->SetSelLength(4);
  Key(inner, VK_DELETE);
  EXPECT_EQ(inner->Text(), "three");
  // Not the user's action: the value is taken at once.
  inner->SetSelStart(0);
  inner->SetSelLength(2);
  memo->ClearSelection();
  EXPECT_EQ(EditVariantText(memo->EditValue()), "ree");
}

TEST_F(MemoTest, InPlaceEnterBreaksTheLineAndCtrlEnterGoesToTheHost) {
  struct Case {
    bool wantReturns;
    bool ctrl;
    bool toHost;
  };
  // Enter goes to the host when WantReturns and Ctrl are equal, and breaks the line when they
  // differ. Ctrl thus reverses the setting in both directions.
  const Case cases[] = {
      {true, false, false},
      {true, true, true},
      {false, false, true},
      {false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "WantReturns " << c.wantReturns << ", Ctrl " << c.ctrl);
    TkxMemo* memo = NewMemo(185, 89, true);
    memo->Properties()->SetWantReturns(c.wantReturns);
    memo->OnKeyDown = TKeyEvent(&log, &TTextEventLog::AfterKeyDown);
    // The log is shared by the cases, so it is emptied before the count of this one.
    log.afterKeyDown.clear();
    Enter(memo);
    TkxCustomInnerMemo* inner = Inner(memo);
    // In place the text starts at the cell's edge.
    EXPECT_EQ(SendMessageA(inner->Handle(), EM_GETMARGINS, 0, 0), 0);
    Type(inner, "ab");
    Key(inner, VK_RETURN, false, c.ctrl);
    EXPECT_EQ(log.afterKeyDown.size(), c.toHost ? 1u : 0u);
    // The key-down by itself inserts nothing; the break comes with the '\r' character. That is
    // sent here only for the cases in which the memo keeps the key.
    if (!c.toHost) {
      Char(inner, '\r');
      Type(inner, "cd");
      EXPECT_EQ(inner->Text(), "ab\r\ncd");
    }
    memo->Free();
  }
  EXPECT_FALSE(TkxMemo::StaticClass().CreateInplace(form)->SendsActivationKey('\r'));
}

TEST_F(MemoTest, EnterIsAnEditingKeyWhenTheMemoWantsIt) {
  TkxMemo* memo = NewMemo();
  TkxMemoProperties* props = memo->Properties();
  props->SetWantReturns(false);
  // Without WantReturns plain Enter is not the memo's, but Ctrl+Enter is, the same reversal as in
  // place. Tab depends on WantTabs, which is off by default.
  EXPECT_FALSE(memo->IsEditingKey(VK_RETURN, {}));
  EXPECT_TRUE(memo->IsEditingKey(VK_RETURN, TShiftState{ssCtrl}));
  props->SetWantReturns(true);
  EXPECT_TRUE(memo->IsEditingKey(VK_RETURN, {}));
  EXPECT_FALSE(memo->IsEditingKey(VK_TAB, {}));
  props->SetWantTabs(true);
  EXPECT_TRUE(memo->IsEditingKey(VK_TAB, {}));
}

TEST_F(MemoTest, CtrlASelectsTheWholeText) {
  TkxMemo* memo = NewMemo();
  memo->OnAfterKeyDown = TKeyEvent(&log, &TTextEventLog::AfterKeyDown);
  memo->SetEditValue(Variant(AnsiString("first\r\nsecond\r\nthird")));
  Enter(memo);
  TkxCustomInnerMemo* inner = Inner(memo);
  inner->SetSelStart(3);
  inner->SetSelLength(0);
  // Drops whatever was logged while the memo was being entered, so that exactly one 'A' can be
  // expected below.
  log.afterKeyDown.clear();
  Key(inner, 'A', false, true);
  // Each break counts as two characters: 5 + 2 + 6 + 2 + 5 = 20. The caret stood at 3, so the
  // selection starts at the text's beginning and not at the caret.
  EXPECT_EQ(Selection(inner), std::make_pair(0, 20));
  EXPECT_EQ(log.afterKeyDown, std::vector<WORD>{'A'});
}

// ---------------------------------------------------------------------------
// Replacing the selection through the platform message

TEST_F(MemoTest, ReplacingTheSelectionDoublesLineFeedCarriageReturnPairs) {
  struct Case {
    const char* name;
    const char* inserted;
    const char* result;
  };
  // An LF CR pair becomes two CR LF breaks, so "x\n\ry" grows from four characters to six. Two CR
  // LF in a row also contain an LF followed by a CR, yet must stay as they are; a plain search for
  // the pair would spoil them.
  const Case cases[] = {
      {"LF CR", "x\n\ry", "x\r\n\r\ny"},
      {"CR LF stays", "x\r\ny", "x\r\ny"},
      {"two CR LF stay", "x\r\n\r\ny", "x\r\n\r\ny"},
      {"LF CR at the end", "x\n\r", "x\r\n\r\n"},
      {"LF CR LF CR", "\n\r\n\r", "\r\n\r\n\r\n\r\n"},
      {"plain", "plain", "plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MemoReplacementText(c.inserted), c.result);
  }
  // A null pointer counts as empty text.
  EXPECT_EQ(MemoReplacementText(nullptr), "");

  TkxMemo* memo = NewMemo();
  memo->SetEditValue(Variant(AnsiString("[--]")));
  TkxCustomInnerMemo* inner = Inner(memo);
  inner->SetSelStart(1);
  inner->SetSelLength(2);
  // The message replaces the two dashes and applies the same conversion as MemoReplacementText.
  // The edit value follows although the memo was never entered.
  SendMessageA(inner->Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("x\n\ry"));
  EXPECT_EQ(inner->Text(), "[x\r\n\r\ny]");
  EXPECT_EQ(EditVariantText(memo->EditValue()), "[x\r\n\r\ny]");
}

TEST_F(MemoTest, ReplacingTheSelectionNeverWritesTheCallersText) {
  TkxMemo* memo = NewMemo();
  TkxCustomInnerMemo* inner = Inner(memo);
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  // Protection applies to whole pages, so the layout below is computed from the system's page
  // size.
  const DWORD page = si.dwPageSize;
  // The text ends exactly at the end of a read-only page, followed by a page
  // nothing may touch: growing it in place faults.
  auto* base = static_cast<char*>(VirtualAlloc(nullptr, 2 * page, MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(base, nullptr);
  const char text[] = "x\n\ry\n\rz";
  // sizeof counts the terminating zero, so the eight bytes end with that zero as the last byte of
  // the first page. The converted text has 11 characters instead of 7 and would run into the
  // second page if it were written in place.
  char* caller = base + page - sizeof(text);
  memcpy(caller, text, sizeof(text));
  DWORD old = 0;
  // The text has to be copied before this call, as the page refuses writes afterwards.
  // VirtualProtect also requires a valid pointer for the old protection, even where its value is
  // not used.
  ASSERT_TRUE(VirtualProtect(base, page, PAGE_READONLY, &old));
  ASSERT_TRUE(VirtualProtect(base + page, page, PAGE_NOACCESS, &old));

  SendMessageA(inner->Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(caller));
  EXPECT_EQ(inner->Text(), "x\r\n\r\ny\r\n\r\nz");
  EXPECT_EQ(memcmp(caller, text, sizeof(text)), 0);
  // MEM_RELEASE requires a size of 0 and the base address of the allocation; it frees both pages
  // whatever their protection.
  VirtualFree(base, 0, MEM_RELEASE);
}

// ---------------------------------------------------------------------------
// Painting of the inner memo

TEST_F(MemoTest, ErasingFillsOnlyBelowTheLastLine) {
  TkxMemo* memo = NewMemo();
  memo->Style()->SetColor(clRed);
  memo->SetEditValue(Variant(AnsiString("one\r\ntwo")));
  Pump();
  TkxCustomInnerMemo* inner = Inner(memo);
  ASSERT_EQ(inner->Color(), clRed);
  RECT client;
  ::GetClientRect(inner->Handle(), &client);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // The bitmap is made compatible with the screen, not with the new memory DC. That DC starts with
  // a monochrome bitmap, and one modelled on it could not hold red.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  ReleaseDC(nullptr, screen);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  // White marks the pixels that erasing has not touched, distinct from the red of the memo.
  FillRect(dc, &client, white);
  DeleteObject(white);
  SIZE zg{};
  HGDIOBJ oldFont = SelectObject(dc, inner->Font()->Handle());
  // The height of "Zg" in the inner memo's font serves as the line height, so the two lines of
  // text end at twice that value.
  GetTextExtentPoint32A(dc, "Zg", 2, &zg);
  SelectObject(dc, oldFont);
  // Makes sure that the pixels probed below the text lie inside the client area.
  ASSERT_GT(client.bottom, 3 * zg.cy);

  // The result 1 tells Windows that the background has been dealt with. The DC is passed in both
  // parameters, though the Windows message itself defines only the first.
  EXPECT_EQ(SendMessageA(inner->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc),
                         reinterpret_cast<LPARAM>(dc)),
            1);
  // With a line height of 13, for example, this probes y = 19 in the middle of the second line,
  // which stays white. The next probe is at y = 27, just below the text, and the last is the
  // bottom row; both are red.
  EXPECT_EQ(GetPixel(dc, 5, zg.cy + zg.cy / 2), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 5, 2 * zg.cy + 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 5, client.bottom - 1), RGB(255, 0, 0));
  // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back first.
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// ---------------------------------------------------------------------------
// The own scroll bars

TEST_F(MemoTest, OwnVerticalBarLiesExactlyOverTheNativeOne) {
  TkxMemo* memo = NewMemo(185, 89);
  memo->Properties()->SetScrollBars(ssVertical);
  memo->SetEditValue(Variant(ManyLines(40)));
  Pump();
  TkxCustomInnerMemo* inner = Inner(memo);
  TkxControlScrollBar* bar = memo->VScrollBar();
  // The bar need not be visible right after the value is set, so messages are pumped until it is
  // or the limit runs out.
  ASSERT_TRUE(PumpUntil([bar] { return bar->Visible(); }, 30000));
  EXPECT_FALSE(memo->HScrollBar()->Visible());
  const TRect native = NativeBar(inner, OBJID_VSCROLL);
  // NativeBar returns an empty rectangle on failure, so the comparison that follows means
  // something only when this holds.
  ASSERT_FALSE(native.IsEmpty());
  EXPECT_EQ(ScreenRect(bar), native);

  // Compares range, page and position with those Windows keeps for the inner memo. The ASSERT
  // inside leaves just the lambda, not the test that calls it.
  auto expectSameValues = [&] {
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(inner->Handle(), SB_VERT, &si));
    EXPECT_EQ(bar->Min(), si.nMin);
    EXPECT_EQ(bar->Max(), si.nMax);
    EXPECT_EQ(bar->PageSize(), static_cast<int>(si.nPage));
    EXPECT_EQ(bar->Position(), si.nPos);
  };
  expectSameValues();

  // Scrolling the own bar moves the text; the bar follows the memo.
  struct Step {
    TScrollCode code;
    int minFirstLine;
  };
  // The numbers are lower bounds, since how far a page or the end moves depends on how many lines
  // fit. Each step must also move beyond the one before.
  const Step steps[] = {{scLineDown, 1}, {scPageDown, 2}, {scBottom, 20}};
  int before = FirstVisibleLine(inner);
  EXPECT_EQ(before, 0);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.code);
    bar->Scroll(s.code);
    Pump();
    const int now = FirstVisibleLine(inner);
    EXPECT_GT(now, before);
    EXPECT_GE(now, s.minFirstLine);
    expectSameValues();
    before = now;
  }
  // One line up gives an exact result, and it is checked without pumping: the text has moved by
  // the time Scroll returns.
  bar->Scroll(scLineUp);
  EXPECT_EQ(FirstVisibleLine(inner), before - 1);
  expectSameValues();

  // Scrolling the memo itself moves the own bar.
  SendMessageA(inner->Handle(), EM_LINESCROLL, 0, -100);
  Pump();
  EXPECT_EQ(FirstVisibleLine(inner), 0);
  expectSameValues();
}

TEST_F(MemoTest, OwnBarsFollowTheScrollBarsSetting) {
  struct Case {
    const char* name;
    TScrollStyle bars;
    bool wordWrap;
    bool horz, vert;
  };
  const Case cases[] = {
      {"none", ssNone, true, false, false},
      {"vertical", ssVertical, true, false, true},
      {"both, unwrapped", ssBoth, false, true, true},
      {"horizontal, unwrapped", ssHorizontal, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TkxMemo* memo = NewMemo(185, 89);
    memo->Properties()->SetWordWrap(c.wordWrap);
    memo->Properties()->SetScrollBars(c.bars);
    // The 30 lines are too many for the height and the 200 letters too wide for the width, so the
    // text could use both bars in each case. Which ones appear is decided by the settings.
    memo->SetEditValue(Variant(ManyLines(30) + "\r\n" + AnsiString(200, 'w')));
    Pump();
    TkxCustomInnerMemo* inner = Inner(memo);
    // The result is not checked here because the expectations below report a mismatch. Where no
    // vertical bar is expected, the condition can hold at once and nothing is waited for.
    PumpUntil([&] { return memo->VScrollBar()->Visible() == c.vert; }, 30000);
    EXPECT_EQ(memo->HScrollBar()->Visible(), c.horz);
    EXPECT_EQ(memo->VScrollBar()->Visible(), c.vert);
    if (c.horz) {
      EXPECT_EQ(ScreenRect(memo->HScrollBar()), NativeBar(inner, OBJID_HSCROLL));
      // The horizontal bar scrolls the long line through the memo's own handling.
      memo->HScrollBar()->Scroll(scPageDown);
      Pump();
      const int pos = GetScrollPos(inner->Handle(), SB_HORZ);
      EXPECT_GT(pos, 0);
      EXPECT_EQ(memo->HScrollBar()->Position(), pos);
    }
    // The corner exists only when both bars show. A WM_NCPAINT with 1 as its first parameter asks
    // for the whole frame to be painted, so the pixel read next is fresh.
    if (c.horz && c.vert) {
      // The corner between the two bars is the button face colour.
      SendMessageA(inner->Handle(), WM_NCPAINT, 1, 0);
      const TRect h = NativeBar(inner, OBJID_HSCROLL), v = NativeBar(inner, OBJID_VSCROLL);
      RECT window;
      GetWindowRect(inner->Handle(), &window);
      // The corner lies outside the client area, so the DC of the whole window is needed.
      HDC dc = GetWindowDC(inner->Handle());
      // The window DC counts from the window's top left corner, so the screen coordinates are
      // reduced by it. The vertical bar's left edge and the horizontal bar's top edge meet at the
      // corner, and 2 pixels further in lies inside it.
      const COLORREF corner = GetPixel(dc, v.Left - window.left + 2, h.Top - window.top + 2);
      ReleaseDC(inner->Handle(), dc);
      // clBtnFace names a system colour; ColorToRGB turns it into the actual value that GetPixel
      // can return.
      EXPECT_EQ(corner, static_cast<COLORREF>(ColorToRGB(clBtnFace)));
    }
    memo->Free();
  }
}

}  // namespace
