// A master password holds exactly what was typed: the boxes that take one
// refuse a character the code page cannot hold (a Greek letter in the
// Western code page), typed or pasted, with a message, before anything is
// made or opened. Made of "?" instead, every such password of that length
// would be the same key.
#include <string>
#include <utility>
#include <vector>

#include "AppWindowFixture.h"
#include "ChangePassword.h"
#include "ForeignCharacters.h"
#include "ImportQxdb.h"
#include "KeyTyping.h"
#include "LogIn.h"
#include "NewMasterPassword.h"

// Shared with the account fields' cases (ForeignCharacters_test.cpp).
namespace foreign_characters_tests {
void SetUnicodeClipboard(const std::wstring& Text);
}  // namespace foreign_characters_tests

namespace master_password_characters {

using foreign_characters_tests::SetUnicodeClipboard;

const std::wstring kGreek = L"\x3B1\x3B2\x3B3\x3B4\x3B5\x3B6\x3B7\x3B8";

class MasterPasswordCharactersTest : public AppWindowTest {
 protected:
  void TearDown() override {
    // A box that closed freed itself.
    for (auto& [box, alive] : boxes_)
      if (alive) box->Free();
    AppWindowTest::TearDown();
  }
  template <class TBox>
  TBox* ShowBox() {
    TBox* box = Create<TBox>(Application);
    box->Show();
    Application->ProcessMessages();
    boxes_.emplace_back(box, TLiveToken(box));
    return box;
  }
  // The characters as the keyboard gives them: through the message queue to
  // the focused field.
  static void Type(TWinControl* Field, const std::wstring& Text) {
    Field->SetFocus();
    Application->ProcessMessages();
    for (wchar_t c : Text) {
      PostMessageW(Field->Handle(), WM_CHAR, c, 1);
      Application->ProcessMessages();
    }
  }
  // Ctrl+V in the field.
  static void Paste(TWinControl* Field, const std::wstring& Text) {
    SetUnicodeClipboard(Text);
    Field->SetFocus();
    PostKeyWith(Field->Handle(), 'V', {VK_CONTROL});
  }
  // Every box shown since the last look said Text, and there was one.
  void ExpectToldOnly(const char* Text) {
    const std::vector<std::string> boxes = Boxes();
    ui_.Clear();
    ASSERT_FALSE(boxes.empty());
    for (const std::string& box : boxes) EXPECT_EQ(box, Text);
  }
  std::vector<std::pair<TCustomForm*, TLiveToken>> boxes_;
};

TEST_F(MasterPasswordCharactersTest, NewPasswordDatabaseRefusesThemAndMakesNothing) {
  const std::string path = folder_ / "Greek.qxdb";
  AppState.NewDatabaseFileName = path;
  auto* box = ShowBox<TfrmNewMasterPassword>();
  for (TEdit* field : {box->txtPassword, box->txtVerify}) {
    SCOPED_TRACE(field->Name());
    Type(field, kGreek);
    ExpectToldOnly(kForeignPasswordCharacterText);
    EXPECT_EQ(field->Text(), "");
    EXPECT_EQ(GetFocus(), field->Handle());
    // The characters the code page holds, around a refused one, stay.
    Type(field,
         L"ab\x3B1"
         L"cd?");
    ExpectToldOnly(kForeignPasswordCharacterText);
    EXPECT_EQ(field->Text(), "abcd?");
  }
  // A paste that holds one is refused whole; one without goes in.
  box->txtVerify->SetText("");
  Paste(box->txtVerify, L"xy\x3B1z");
  ExpectToldOnly(kForeignPasswordCharacterText);
  EXPECT_EQ(box->txtVerify->Text(), "");
  Paste(box->txtVerify, L"abcd?");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(box->txtVerify->Text(), "abcd?");
  // What was typed makes the database, and only that opens it.
  box->cmdCreate->Click();
  ASSERT_TRUE(DM->DB->Connected());
  EXPECT_EQ(StoreState.MasterPassword, "abcd?");
  CloseDatabase(*DM);
  OpenDatabase(*DM, "abcd??");
  EXPECT_FALSE(DM->DB->Connected());
  OpenDatabase(*DM, "abcd?");
  EXPECT_TRUE(DM->DB->Connected());
}

TEST_F(MasterPasswordCharactersTest, TheLogInBoxRefusesThemBeforeAnyTry) {
  auto* box = ShowBox<TfrmEnterMasterPassword>();
  Type(box->txtPassword, kGreek);
  ExpectToldOnly(kForeignLogInCharacterText);
  EXPECT_EQ(box->txtPassword->Text(), "");
  Paste(box->txtPassword, kGreek);
  ExpectToldOnly(kForeignLogInCharacterText);
  EXPECT_EQ(box->txtPassword->Text(), "");
  // Nothing was tried: no line in the access log, no sound.
  EXPECT_EQ(ReadFileText(folder_ / "log.txt"), "");
  EXPECT_TRUE(Sounds().empty());
  EXPECT_FALSE(DM->DB->Connected());
  Type(box->txtPassword, L"master");
  box->cmdOK->Click();
  EXPECT_TRUE(DM->DB->Connected());
}

TEST_F(MasterPasswordCharactersTest, ChangeMasterPasswordRefusesThemInEachField) {
  OpenFixture();
  auto* box = ShowBox<TfrmChangePassword>();
  const std::pair<TEdit*, const char*> fields[] = {{box->txtCurrent, kForeignLogInCharacterText},
                                                   {box->txtNew, kForeignPasswordCharacterText},
                                                   {box->txtVerify, kForeignPasswordCharacterText}};
  for (const auto& [field, text] : fields) {
    SCOPED_TRACE(field->Name());
    Type(field, kGreek);
    ExpectToldOnly(text);
    EXPECT_EQ(field->Text(), "");
  }
  // The password stays as it was.
  EXPECT_EQ(StoreState.MasterPassword, kFixturePassword);
  EXPECT_TRUE(DM->DB->Connected());
}

// The source's password in Import Database: refused as the log-in box
// refuses it, typed or pasted.
TEST_F(MasterPasswordCharactersTest, ImportDatabaseRefusesThemForTheSource) {
  OpenFixture();
  auto* box = ShowBox<TfrmImportQxdb>();
  Type(box->txtPassword, kGreek);
  ExpectToldOnly(kForeignLogInCharacterText);
  EXPECT_EQ(box->txtPassword->Text(), "");
  EXPECT_EQ(GetFocus(), box->txtPassword->Handle());
  Paste(box->txtPassword, L"ab\x3B1");
  ExpectToldOnly(kForeignLogInCharacterText);
  EXPECT_EQ(box->txtPassword->Text(), "");
  Type(box->txtPassword, L"ab?");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(box->txtPassword->Text(), "ab?");
}

}  // namespace master_password_characters
