// The accounts grid's cell colours and password mask, the expiry list's
// remaining days, and the one way web addresses reach the shell.
#include <string>
#include <vector>

#include "AppWindowFixture.h"
#include "DBTables.h"
#include "DibSurface.h"
#include "kxGridCustomTableViewInfo.h"
#include "kxGridTableRowViewInfo.h"

namespace {

// Checks how web addresses are filtered before they reach the shell and how the accounts and
// expiry grids paint their cells. The address tests call the functions directly and compare the
// verdict, the address or the requests that ui_ recorded. The grid tests first call OpenBank, then
// pass a real cell to the window's custom-draw handler with an off-screen canvas, and read back
// the canvas colours, the pixels and the done flag. The handlers' results depend on state the
// tests set beforehand: the selection, the focus, the Tag of mnuPasswordsDelete and the options
// record.
TEST(WebAddressTest, OnlyWebAndMailAddressesGoToTheShell) {
  struct Case {
    const char* Value;
    TWebAddressVerdict Verdict;
    const char* Address;
  };
  const Case cases[] = {
      {"", wavNothing, ""},
      {"   ", wavNothing, ""},
      {" https://bank.example/login ", wavOpen, "https://bank.example/login"},
      {"HTTP://Bank.example", wavOpen, "HTTP://Bank.example"},
      {"ftp://files.example", wavOpen, "ftp://files.example"},
      {"MailTo:me@example.org", wavOpen, "MailTo:me@example.org"},
      {"www.example.com", wavOpen, "http://www.example.com"},
      {"host:8080/path", wavOpen, "http://host:8080/path"},
      {"file:///C:/Windows/notepad.exe", wavRefused, ""},
      {"ms-settings:privacy", wavRefused, ""},
      {"C:\\Windows\\system32\\calc.exe", wavRefused, ""},
      {"calc.exe /c", wavRefused, ""},
      {"\\\\server\\share", wavRefused, ""},
      {"http://a.example/\" -x", wavRefused, ""},
      {"http://a.example/\tb", wavRefused, ""},
  };
  for (const Case& c : cases) {
    AnsiString address;
    EXPECT_EQ(WebAddressToOpen(c.Value, address), c.Verdict) << c.Value;
    // The address is compared only for wavOpen; the empty strings in the other rows are just
    // fillers.
    if (c.Verdict == wavOpen) {
      EXPECT_EQ(address, c.Address) << c.Value;
    }
  }
}

class MainAccountsTest : public AppWindowTest {
 protected:
  // The window shown over the open fixture with Bank's two accounts (Card,
  // Online banking) in the grid, wide enough for the grid to show its first
  // three columns beside the account panel.
  void OpenBank() {
    OpenFixture();
    frmMain->SetWidth(frmMain->Width() + 100);
    frmMain->Show();
    Application->ProcessMessages();
    // The groups query must stand on Bank before LoadGroupPasswords runs. The tests rely on the
    // two rows this gives, as rows 0 and 1.
    DM->qryGroups->Locate("Name", Variant("Bank"), TLocateOptions());
    LoadGroupPasswords();
    Application->ProcessMessages();
    ASSERT_EQ(frmMain->tvMain->DataController()->GetRowCount(), 2);
  }
  // Finds the cell by its column object, not by a fixed index, so it holds whatever the column
  // order. Returns nullptr when no visible cell of the row belongs to Item.
  TkxGridTableDataCellViewInfo* Cell(int Row, TkxCustomGridTableItem* Item) {
    frmMain->GridkxAll->Update();
    auto* rows =
        static_cast<TkxCustomGridTableViewInfo*>(frmMain->tvMain->ViewInfo())->RecordsViewInfo();
    auto* row = static_cast<TkxGridDataRowViewInfo*>(rows->Items(Row));
    for (int i = 0; i < frmMain->tvMain->GetVisibleColumnCount(); ++i)
      if (row->Cells(i)->Item() == Item) return row->Cells(i);
    return nullptr;
  }
  void SetShowPasswordGrid(int Mode) {
    DM->qryOptions->Edit();
    DM->qryOptions->FieldByName("showpasswordgrid")->SetAsInteger(Mode);
    DM->qryOptions->Post();
  }
};

TEST_F(MainAccountsTest, CellColoursFollowTheMarkTheSelectionAndTheFocus) {
  OpenBank();
  TfrmMain* f = frmMain;
  // Expected colours come from the window's own styles, so a restyled grid does not break the
  // test. Row 0 takes the even style and row 1 the odd one.
  const TColor even = f->GridEven->Color(), odd = f->GridOdd->Color();
  const TColor text = f->GridContent->TextColor();
  struct Case {
    bool Deleting, All;
    TColor Row0Brush, Row0Font, Row1Brush, Row1Font;
  };
  // A single selected row keeps its stripe colour; the highlight comes only when both are
  // selected. The delete mark paints selected rows alone, so with row 0 selected row 1 stays odd.
  // TColor(255) is pure red, since the low byte holds red.
  const Case cases[] = {
      {false, false, even, text, odd, text},
      {false, true, clHighlight, clHighlightText, clHighlight, clHighlightText},
      {true, false, TColor(255), clWhite, odd, text},
      {true, true, TColor(255), clWhite, TColor(255), clWhite},
  };
  DibSurface s(40, 20);
  TkxCanvas canvas(&s.canvas);
  for (const Case& c : cases) {
    // The focus goes to Description because the loop below checks the ID cells, whose colours must
    // come from the selection and the mark and not from the focus.
    f->tvMain->DataController()->ChangeFocusedRowIndex(0);
    f->tvMain->GetController()->SetFocusedColumn(f->tvMainDescription);
    // Row 0 alone is selected, or both rows.
    if (c.All)
      f->tvMain->DataController()->SelectAll();
    else
      f->tvMain->DataController()->ChangeRowSelection(0, true);
    f->mnuPasswordsDelete->SetTag(c.Deleting ? 1 : 0);
    Application->ProcessMessages();
    const std::pair<int, std::pair<TColor, TColor>> rows[] = {{0, {c.Row0Brush, c.Row0Font}},
                                                              {1, {c.Row1Brush, c.Row1Font}}};
    for (const auto& [row, colours] : rows) {
      TkxGridTableDataCellViewInfo* cell = Cell(row, f->tvMainID);
      ASSERT_NE(cell, nullptr);
      // Fuchsia is none of the table's fixed colours, so a handler that leaves the brush or font
      // untouched shows up.
      canvas.Brush()->SetColor(clFuchsia);
      canvas.Font()->SetColor(clFuchsia);
      bool done = false;
      f->tvMainCustomDrawCell(f->tvMain, &canvas, cell, done);
      EXPECT_EQ(canvas.Brush()->Color(), colours.first) << c.Deleting << c.All << " row " << row;
      EXPECT_EQ(canvas.Font()->Color(), colours.second) << c.Deleting << c.All << " row " << row;
      // The handler only sets colours; done stays false so that the grid still draws the cell
      // itself.
      EXPECT_FALSE(done);
    }
    // The focused cell is highlighted unless the mark paints its row red.
    TkxGridTableDataCellViewInfo* focused = Cell(0, f->tvMainDescription);
    ASSERT_TRUE(focused->GetFocused());
    bool done = false;
    f->tvMainCustomDrawCell(f->tvMain, &canvas, focused, done);
    EXPECT_EQ(canvas.Brush()->Color(), c.Deleting ? TColor(255) : clHighlight);
    // ChangeRowSelection only adds row 0, so without this the third case would still have both
    // rows selected from the second.
    f->tvMain->DataController()->ClearSelection();
  }
  f->mnuPasswordsDelete->SetTag(0);
}

TEST_F(MainAccountsTest, PasswordsAreMaskedWhenTheDatabaseSaysSo) {
  OpenBank();
  TfrmMain* f = frmMain;
  // With the focus on row 0, the tested cell in row 1 has the plain odd-row colours that the
  // reference drawing uses.
  f->tvMain->DataController()->ChangeFocusedRowIndex(0);
  TkxGridTableDataCellViewInfo* cell = Cell(1, f->tvMainPassword);
  ASSERT_NE(cell, nullptr);
  Variant value;
  cell->GetRecordValue(value);
  const AnsiString password = VarToStr(value);
  ASSERT_FALSE(password.empty());
  // The bounds are in grid coordinates. Each surface reaches just past the right and bottom edges,
  // so the handler can draw at the cell's real position, and only that rectangle is compared.
  const TRect r = cell->Bounds;
  auto pixels = [&r](DibSurface& s) {
    std::vector<COLORREF> out;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) out.push_back(s.At(x, y));
    return out;
  };
  // The handler's drawing, and the text drawn plainly in the same colours.
  auto drawn = [&](int Mode) {
    SetShowPasswordGrid(Mode);
    DibSurface s(r.Right + 2, r.Bottom + 2);
    TkxCanvas canvas(&s.canvas);
    bool done = false;
    f->tvMainPasswordCustomDrawCell(f->tvMain, &canvas, cell, done);
    EXPECT_TRUE(done) << Mode;
    return pixels(s);
  };
  // Drawn by the platform itself: one line at the left, centred vertically.
  auto plain = [&](const AnsiString& Text) {
    DibSurface s(r.Right + 2, r.Bottom + 2);
    s.canvas.Brush()->SetColor(f->GridOdd->Color());
    s.canvas.Font()->SetColor(f->GridContent->TextColor());
    s.canvas.FillRect(r);
    // Set after FillRect, since a clear brush fills nothing; the text then goes over the fill
    // without a background of its own.
    s.canvas.Brush()->SetStyle(bsClear);
    RECT rc{r.Left, r.Top, r.Right, r.Bottom};
    DrawTextA(s.canvas.Handle(), Text.c_str(), -1, &rc,
              DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
    return pixels(s);
  };
  EXPECT_EQ(drawn(1), plain("*****"));
  EXPECT_EQ(drawn(2), plain("*****"));
  EXPECT_EQ(drawn(0), plain(password));
  // Proves the comparison can tell mask from password; if both drew alike, the three checks above
  // would mean nothing.
  EXPECT_NE(plain("*****"), plain(password));

  // An empty password gets the grid's own drawing.
  DM->qryPasswords->First();
  DM->qryPasswords->Edit();
  DM->qryPasswords->FieldByName("Password")->SetAsString("");
  DM->qryPasswords->Post();
  Application->ProcessMessages();
  SetShowPasswordGrid(1);
  DibSurface s(r.Right + 2, r.Bottom + 2);
  TkxCanvas canvas(&s.canvas);
  bool done = false;
  // The cell is looked up again, now in row 0, where the password was emptied. Mode 1 would mask a
  // filled one, yet done must stay false.
  f->tvMainPasswordCustomDrawCell(f->tvMain, &canvas, Cell(0, f->tvMainPassword), done);
  EXPECT_FALSE(done);
}

TEST_F(MainAccountsTest, RemainingDaysAreGreenOrDarkRedAndBold) {
  OpenBank();
  TfrmMain* f = frmMain;
  ASSERT_EQ(f->tvExpire->DataController()->GetRowCount(), 1);
  f->GridExpire->Update();
  auto* rows = static_cast<TkxCustomGridTableViewInfo*>(f->tvExpire->ViewInfo())->RecordsViewInfo();
  auto* row = static_cast<TkxGridDataRowViewInfo*>(rows->Items(0));
  TkxGridTableDataCellViewInfo* cell = row->Cells(f->tvExpireRemaining->VisibleIndex());
  Variant value;
  cell->GetRecordValue(value);
  DibSurface s(10, 10);
  TkxCanvas canvas(&s.canvas);
  // Starts without any style, so the bold found afterwards was set by the handler.
  canvas.Font()->SetStyle(TFontStyles());
  bool done = false;
  f->tvExpireRemainingCustomDrawCell(f->tvExpire, &canvas, cell, done);
  EXPECT_TRUE(canvas.Font()->Style().Contains(fsBold));
  // The expected colour follows the cell's own value: above zero gives green (32768 is hex 8000,
  // the green byte at 128), while zero or less gives dark red (128 in the red byte).
  EXPECT_EQ(canvas.Font()->Color(), value.AsInteger() > 0 ? TColor(32768) : TColor(128));
  EXPECT_FALSE(done);
}

TEST_F(MainAccountsTest, TheShellGetsWebAddressesAndAnythingElseBeeps) {
  const std::pair<const char*, const char*> opened[] = {{"example.com", "http://example.com"},
                                                        {"https://x.example", "https://x.example"}};
  for (const auto& [value, address] : opened) {
    ui_.Clear();
    OpenWebAddress(value);
    auto shell = ui_.RequestsOf(TScriptedUIService::ukShell);
    ASSERT_EQ(shell.size(), 1u) << value;
    EXPECT_EQ(shell[0].Text, address);
    EXPECT_TRUE(ui_.RequestsOf(TScriptedUIService::ukBeep).empty());
  }
  for (const char* value : {"cmd.exe /c del", "javascript:alert(1)"}) {
    // Clearing before each call makes the counts below belong to this value alone.
    ui_.Clear();
    OpenWebAddress(value);
    EXPECT_TRUE(ui_.RequestsOf(TScriptedUIService::ukShell).empty()) << value;
    EXPECT_EQ(ui_.RequestsOf(TScriptedUIService::ukBeep).size(), 1u) << value;
  }
  ui_.Clear();
  OpenWebAddress("  ");
  // A blank value is not a refusal: it makes no request at all, not even a beep.
  EXPECT_TRUE(ui_.Requests().empty());
}

}  // namespace
