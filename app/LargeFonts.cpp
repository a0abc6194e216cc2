#include "LargeFonts.h"

#include <algorithm>

#include "Settings.h"

AnsiString LargeFontsNoticeText() {
  return "Keyloom has detected that you have \"large fonts\" selected in your display settings! "
         "'\r\nSome portions of the program may not display correctly with this setting.\r\nIf "
         "you experience problems with the large font setting, right click anywhere on the "
         "desktop, select \"properties\", and click on the \"settings\" tab. \r\nFrom there "
         "select \"small fonts\" from the font size selection box.";
}

TfrmLargeFonts::TfrmLargeFonts(TComponent* AOwner) : TForm(AOwner) {
  BeginLoading();
  SetName("frmLargeFonts");
  SetCaption("Screen Resolution Info");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetKeyPreview(true);
  OnKeyDown = TKeyEvent(this, &TfrmLargeFonts::FormKeyDown);
  OnClose = TCloseEvent(this, &TfrmLargeFonts::FormClose);

  lblNotice = Create<TLabel>(this);
  lblNotice->SetName("lblNotice");
  lblNotice->SetAutoSize(false);
  lblNotice->SetWordWrap(true);
  lblNotice->SetCaption(LargeFontsNoticeText());
  lblNotice->SetParent(this);
  chkWarning = Create<TCheckBox>(this);
  chkWarning->SetName("chkWarning");
  chkWarning->SetCaption("Do not show this warning again");
  chkWarning->SetParent(this);
  cmdOK = Create<TkxButton>(this);
  cmdOK->SetName("cmdOK");
  cmdOK->SetCaption("OK");
  cmdOK->SetDefault(true);
  cmdOK->OnClick = TNotifyEvent(this, &TfrmLargeFonts::cmdOKClick);
  cmdOK->SetParent(this);
  EndLoading();
  LayOut();
}

void TfrmLargeFonts::CMFontChanged(TMessage& Message) {
  TForm::CMFontChanged(Message);
  if (lblNotice && chkWarning && cmdOK) LayOut();
}

namespace {

// The extent of Text drawn in Font with Flags, wrapped at Width when
// DT_WORDBREAK is among them.
SIZE TextExtent(TFont* Font, const AnsiString& Text, UINT Flags, int Width) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Font->Handle());
  RECT r{0, 0, Width, 0};
  DrawTextA(dc, Text.c_str(), static_cast<int>(Text.size()), &r, Flags | DT_CALCRECT);
  SelectObject(dc, old);
  DeleteDC(dc);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// The height of the font's letters without the room above them.
int CharacterHeight(TFont* Font) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Font->Handle());
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  DeleteDC(dc);
  return metrics.tmHeight - metrics.tmInternalLeading;
}

}  // namespace

// The notice is laid out for the font it is shown in: at 120 or 144 pixels
// per inch the letters grow, and a label of a fixed size hid the last
// sentence under the check box. The distances grow with the letters (the
// 8-point font is 11 pixels high at 96 pixels per inch); the text is
// measured at its width and the check box and the button go below it.
void TfrmLargeFonts::LayOut() {
  const int em = CharacterHeight(lblNotice->Font());
  auto scaled = [&](int Pixels) { return MulDiv(Pixels, std::max(em, 11), 11); };
  const int margin = scaled(10);
  const int width = scaled(400);
  const SIZE text =
      TextExtent(lblNotice->Font(), lblNotice->Caption(), DT_EXPANDTABS | DT_WORDBREAK, width);
  lblNotice->SetBounds(margin, margin, width, text.cy);
  const SIZE line = TextExtent(chkWarning->Font(), chkWarning->Caption(), DT_SINGLELINE, 0);
  const int rowHeight = std::max(scaled(24), int(line.cy) + scaled(8));
  const int rowTop = margin + text.cy + scaled(16);
  // The box, a gap and the caption, with room for the drawn glyphs.
  const int checkWidth = GetSystemMetrics(SM_CXMENUCHECK) + scaled(8) + int(line.cx) + scaled(4);
  chkWarning->SetBounds(margin, rowTop, checkWidth, rowHeight);
  const int okWidth = scaled(80);
  const int okLeft = std::max(margin + width - okWidth, margin + checkWidth + scaled(10));
  cmdOK->SetBounds(okLeft, rowTop, okWidth, rowHeight);
  SetClientWidth(okLeft + okWidth + margin);
  SetClientHeight(rowTop + rowHeight + margin);
}

void TfrmLargeFonts::cmdOKClick(TObject*) {
  WriteLargeFontWarning(chkWarning->Checked());
  Close();
}

void TfrmLargeFonts::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

void TfrmLargeFonts::FormKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key == VK_ESCAPE) {
    Key = 0;
    Close();
  }
}

// Owned by no one: a closed box frees itself when its release message comes,
// which may be after the next one was made (their names would clash).
void ShowLargeFontsNotice() { Create<TfrmLargeFonts>(nullptr)->ShowModal(); }

KL_CLASS_IMPL(TfrmLargeFonts)
