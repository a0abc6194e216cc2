// Characters the database cannot hold (a Greek letter in the Western code
// page): typed or pasted into the notes or into a text field of the
// account, each becomes "?" alike, and the status bar says so once for each
// edit of the account.
#include "ForeignCharacters.h"

#include <algorithm>

#include "AppWindowFixture.h"
#include "DBTables.h"
#include "Settings.h"

namespace foreign_characters_tests {

constexpr wchar_t kAlpha = 0x03B1, kBeta = 0x03B2;

void SetUnicodeClipboard(const std::wstring& Text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (Text.size() + 1) * sizeof(wchar_t));
  wcscpy(static_cast<wchar_t*>(GlobalLock(h)), Text.c_str());
  GlobalUnlock(h);
  SetClipboardData(CF_UNICODETEXT, h);
  CloseClipboard();
}

int Count(const std::string& Text, const std::string& Part) {
  int n = 0;
  for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++n;
  return n;
}

// How the character reaches the focused window.
enum class TWay { Typed, Pasted };

class ForeignCharactersTest : public AppWindowTest {
 protected:
  // The fixture's "Mail" account shown with its panel; the Notes page or the
  // Info page in front.
  void OpenMail(bool NotesPage) {
    WriteZoom(true);
    for (TPanelRowKey row : {TPanelRowKey::ID, TPanelRowKey::Notes}) WritePanelRow(row, true);
    ShowOnlyMail();
    frmMain->PC->SetActivePage(NotesPage ? frmMain->TSNotes : frmMain->TSInfo);
    Pump(20);
  }
  // Focuses the control; its focused window.
  static HWND FocusOn(TWinControl* Control) {
    Control->SetFocus();
    Application->ProcessMessages();
    return GetFocus();
  }
  // "x", the character, "y", as the way gives them to the window.
  static void Give(HWND Window, TWay Way, wchar_t Char) {
    const std::wstring text = std::wstring(L"x") + Char + L"y";
    if (Way == TWay::Pasted) {
      // Ctrl+V.
      SetUnicodeClipboard(text);
      BYTE keys[256], held[256];
      GetKeyboardState(keys);
      std::copy(keys, keys + 256, held);
      held[VK_CONTROL] = 0x80;
      SetKeyboardState(held);
      PostMessageW(Window, WM_KEYDOWN, 'V', 1);
      Application->ProcessMessages();
      PostMessageW(Window, WM_KEYUP, 'V', 0xC0000001);
      Application->ProcessMessages();
      SetKeyboardState(keys);
    } else {
      // The keyboard's characters come through the message queue.
      for (wchar_t c : text) {
        PostMessageW(Window, WM_CHAR, c, 1);
        Application->ProcessMessages();
      }
    }
    Application->ProcessMessages();
  }
  static std::string StatusText() { return frmMain->SB->Panels()->Items(0)->Text(); }
  static std::string Stored(const char* Field) {
    TQuery* accounts = DM->qryPasswords;
    if (accounts->State() == dsEdit) accounts->Post();
    return accounts->FieldByName(Field)->AsString();
  }
};

TEST_F(ForeignCharactersTest, EveryFieldKeepsAQuestionMarkAndTheStatusBarSaysSo) {
  struct TCase {
    bool Notes;
    TWay Way;
  };
  for (TCase c : {TCase{true, TWay::Typed}, TCase{true, TWay::Pasted}, TCase{false, TWay::Typed},
                  TCase{false, TWay::Pasted}}) {
    SCOPED_TRACE(std::string(c.Notes ? "notes, " : "ID, ") +
                 (c.Way == TWay::Typed ? "typed" : "pasted"));
    TearDown();
    SetUp();
    OpenMail(c.Notes);
    TWinControl* control = c.Notes ? static_cast<TWinControl*>(frmMain->MemoNotesTab)
                                   : static_cast<TWinControl*>(frmMain->txtIDc);
    HWND window = FocusOn(control);
    ASSERT_TRUE(window);
    frmMain->SB->Panels()->Items(0)->SetText("");
    Give(window, c.Way, kAlpha);
    EXPECT_EQ(StatusText(), kForeignCharactersText);
    const std::string stored = Stored(c.Notes ? "Notes" : "ID");
    EXPECT_NE(stored.find("x?y"), std::string::npos) << stored;
  }
}

TEST_F(ForeignCharactersTest, TheUserIsToldOnceForEachEditOfTheAccount) {
  OpenMail(true);
  HWND memo = FocusOn(frmMain->MemoNotesTab);
  Give(memo, TWay::Typed, kAlpha);
  EXPECT_EQ(StatusText(), kForeignCharactersText);
  // More of them in the same edit: said already.
  frmMain->SB->Panels()->Items(0)->SetText("");
  Give(memo, TWay::Typed, kBeta);
  Give(memo, TWay::Pasted, kBeta);
  EXPECT_EQ(StatusText(), "");
  // Characters the code page holds say nothing.
  const std::string notes = Stored("Notes");
  EXPECT_EQ(Count(notes, "x?y"), 3) << notes;
  frmMain->SB->Panels()->Items(0)->SetText("");
  Give(memo, TWay::Typed, L'\xE9');
  EXPECT_EQ(StatusText(), "");
  EXPECT_EQ(Count(Stored("Notes"), "x\xE9y"), 1) << Stored("Notes");
  // The next edit is told again.
  Give(memo, TWay::Typed, kBeta);
  EXPECT_EQ(StatusText(), kForeignCharactersText);
}

// The characters an input method composed for the focused field arrive as
// sent messages.
TEST_F(ForeignCharactersTest, ACharacterComposedByAnInputMethodIsTreatedAsATypedOne) {
  for (bool notes : {true, false}) {
    SCOPED_TRACE(notes ? "notes" : "ID");
    TearDown();
    SetUp();
    OpenMail(notes);
    TWinControl* control = notes ? static_cast<TWinControl*>(frmMain->MemoNotesTab)
                                 : static_cast<TWinControl*>(frmMain->txtIDc);
    HWND window = FocusOn(control);
    ASSERT_TRUE(window);
    frmMain->SB->Panels()->Items(0)->SetText("");
    for (wchar_t c : {L'x', kAlpha, L'y', L'\xE9'}) {
      SendMessageW(window, WM_IME_CHAR, c, 1);
      Application->ProcessMessages();
    }
    EXPECT_EQ(StatusText(), kForeignCharactersText);
    const std::string stored = Stored(notes ? "Notes" : "ID");
    EXPECT_NE(stored.find("x?y\xE9"), std::string::npos) << stored;
  }
}

TEST(ForeignCharacters, TheCodePageKeepsWhatItHoldsAndGivesOneQuestionMarkForEachOther) {
  bool replaced = true;
  EXPECT_EQ(ToCodePage(L"caf\xE9 100\x20AC", &replaced), "caf\xE9 100\x80");
  EXPECT_FALSE(replaced);
  // Alpha is no "a"; a character beyond the first plane is one "?".
  EXPECT_EQ(ToCodePage(L"\x3B1-\xD83D\xDE00-", &replaced), "?-?-");
  EXPECT_TRUE(replaced);
  EXPECT_TRUE(CodePageHolds(L'\xE9'));
  EXPECT_FALSE(CodePageHolds(kAlpha));
}

}  // namespace foreign_characters_tests
