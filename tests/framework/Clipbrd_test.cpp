// The clipboard object over the system clipboard (the test program holds
// the CTest lock "clipboard", as every test program shares it).
#include "Clipbrd.h"

#include <cstring>
#include <string>

#include "Bitmaps.h"
#include "FormsFixture.h"
#include "Pictures.h"

namespace {
class ClipboardTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    GraphicsInitialize();
  }
  void TearDown() override {
    GraphicsFinalize();
    FormsTest::TearDown();
  }
};
}  // namespace

TEST_F(ClipboardTest, TextRoundTrip) {
  Clipboard()->SetAsText("user@example.org");
  EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
  EXPECT_EQ(Clipboard()->AsText(), "user@example.org");
  Clipboard()->Clear();
  EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT));
  EXPECT_EQ(Clipboard()->AsText(), "");
  // Text with characters of the code page above 127 stays as it is.
  Clipboard()->SetAsText("P\xE4sswort \xB5");
  EXPECT_EQ(Clipboard()->AsText(), "P\xE4sswort \xB5");
}

// Text another program put on the clipboard in Unicode: a character the code
// page cannot hold comes as "?", as an edit keeps it, not as the system's
// look-alike letter ("a" for alpha); the rest as the code page has it.
TEST_F(ClipboardTest, UnicodeTextGivesAQuestionMarkForWhatTheCodePageCannotHold) {
  auto put = [](const std::wstring& Text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (Text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(h), Text.c_str(), (Text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(h);
    SetClipboardData(CF_UNICODETEXT, h);
    CloseClipboard();
  };
  put(L"x\x3B1y \x3B4\x3B5");
  EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
  EXPECT_EQ(Clipboard()->AsText(), "x?y ??");
  put(L"P\xE4sswort \x20AC");
  EXPECT_EQ(Clipboard()->AsText(), "P\xE4sswort \x80");
  Clipboard()->Clear();
}

TEST_F(ClipboardTest, ARegisteredFormatThroughHandles) {
  UINT format = RegisterClipboardFormatA("Keyloom Test Rows");
  const char rows[] = "row1\0row2";
  HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, sizeof rows);
  std::memcpy(GlobalLock(data), rows, sizeof rows);
  GlobalUnlock(data);

  // Both formats in one bracket: the second write adds to the first.
  Clipboard()->Open();
  Clipboard()->SetAsText("rows");
  Clipboard()->SetAsHandle(format, data);
  Clipboard()->Close();
  EXPECT_TRUE(Clipboard()->HasFormat(format));
  EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));

  Clipboard()->Open();
  HANDLE back = Clipboard()->GetAsHandle(format);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::memcmp(GlobalLock(back), rows, sizeof rows), 0);
  GlobalUnlock(back);
  Clipboard()->Close();

  // A write outside a bracket replaces what was there.
  Clipboard()->SetAsText("alone");
  EXPECT_FALSE(Clipboard()->HasFormat(format));
}

TEST_F(ClipboardTest, PicturesGoOnTheClipboardAndComeBack) {
  auto* bitmap = Create<TBitmap>();
  bitmap->SetWidth(4);
  bitmap->SetHeight(3);
  SetPixel(bitmap->Canvas()->Handle(), 1, 1, RGB(255, 0, 0));
  Clipboard()->Assign(bitmap);
  EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  EXPECT_TRUE(Clipboard()->HasFormat(CF_PICTURE()));
  EXPECT_FALSE(Clipboard()->HasFormat(CF_METAFILEPICT));

  auto* picture = Create<TPicture>();
  Clipboard()->AssignTo(picture);
  ASSERT_NE(picture->Graphic(), nullptr);
  EXPECT_EQ(picture->Width(), 4);
  EXPECT_EQ(picture->Height(), 3);
  picture->Free();
  bitmap->Free();

  Clipboard()->SetAsText("no picture");
  EXPECT_FALSE(Clipboard()->HasFormat(CF_PICTURE()));
}
