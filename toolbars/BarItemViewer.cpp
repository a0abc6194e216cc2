/*
 * Measures, paints and handles input for one item shown in one view. Two questions steer nearly
 * everything: whether the item has toolbar size and whether it has toolbar look, since an item in
 * a popup can ask for either. CalcSize and the two painters share the same margins, image column
 * and arrow widths, so a change in one needs its match in the others. Mouse presses either open a
 * submenu or take the capture, and the release then decides whether the click is passed to the
 * view.
 */
#include "BarItemViewer.h"

#include <algorithm>
#include <cstring>

#include "ActnList.h"
#include "BarAccessibility.h"
#include "BarCommon.h"
#include "BarImageList.h"
#include "BarItemKinds.h"
#include "Forms.h"
#include "Menus.h"
#include "SysUtils.h"

namespace {

// Room around the content of a toolbar button and its drop-down parts.
constexpr int kButtonMargin = 6;
// PaintToolbarLook takes the same 11 pixels off the right, a gap of 2 and an arrow part of 9, and
// PointOnButtonPart splits clicks there.
constexpr int kComboPartWidth = 11;
// Added by CalcSize and taken off the content again by PaintToolbarLook.
constexpr int kDropdownArrowWidth = 8;

// Turned text: escapement and orientation in tenths of a degree.
constexpr int kVerticalAngle = 2700;

// Copies a monochrome glyph (black where drawn) onto DC at (X, Y) in Color:
// the destination keeps its pixels where the glyph is white.
constexpr DWORD kRopPSDPxax = 0x00B8074A;

void TransferGlyph(HDC DC, HDC GlyphDC, int X, int Y, int W, int H, COLORREF Color) {
  HBRUSH brush = CreateSolidBrush(Color);
  HGDIOBJ oldBrush = SelectObject(DC, brush);
  COLORREF oldText = SetTextColor(DC, RGB(0, 0, 0));
  // Black text and white background turn the glyph's bits into all zeros and all ones. The raster
  // operation then yields the brush for zeros and the untouched destination for ones.
  COLORREF oldBk = SetBkColor(DC, RGB(255, 255, 255));
  BitBlt(DC, X, Y, W, H, GlyphDC, 0, 0, kRopPSDPxax);
  SetBkColor(DC, oldBk);
  SetTextColor(DC, oldText);
  // The brush must leave the DC before it is deleted; the caller gets its DC back as it was.
  SelectObject(DC, oldBrush);
  DeleteObject(brush);
}

void DrawTriangle(HDC DC, const POINT (&Points)[3], COLORREF Color) {
  HBRUSH brush = CreateSolidBrush(Color);
  // Polygon outlines with the pen and fills with the brush, so both take the same colour to give
  // one solid shape.
  HPEN pen = CreatePen(PS_SOLID, 1, Color);
  HGDIOBJ oldBrush = SelectObject(DC, brush);
  HGDIOBJ oldPen = SelectObject(DC, pen);
  Polygon(DC, Points, 3);
  SelectObject(DC, oldPen);
  SelectObject(DC, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

void DrawPolyline(HDC DC, const POINT* Points, int Count, COLORREF Color) {
  HPEN pen = CreatePen(PS_SOLID, 1, Color);
  HGDIOBJ oldPen = SelectObject(DC, pen);
  Polyline(DC, Points, Count);
  SelectObject(DC, oldPen);
  DeleteObject(pen);
}

COLORREF Sys(int Index) { return GetSysColor(Index); }

// Whether a font family of that face is installed.
int CALLBACK FaceFound(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM Data) {
  *reinterpret_cast<bool*>(Data) = true;
  // Zero ends the enumeration: one match is enough.
  return 0;
}

bool FaceExists(const char* Face) {
  LOGFONTA lf{};
  // DEFAULT_CHARSET lets the face match whatever character sets it supports.
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(lf.lfFaceName, Face, LF_FACESIZE);
  bool found = false;
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesExA(dc, &lf, FaceFound, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, dc);
  return found;
}

// The text of Caption as drawn with prefix processing, and where its
// accelerator character lies in it (-1 when there is none).
struct TAccelText {
  AnsiString Text;
  // A byte offset into Text, not into the caption with its marks.
  int AccelPos = -1;
};

// "Sa&ve && go" gives the text "Save & go" and position 2, the "v". A lone "&" at the very end is
// dropped.
TAccelText SplitAccel(const AnsiString& Caption) {
  TAccelText result;
  const TSysLocale& locale = SysLocale();
  std::size_t i = 0;
  while (i < Caption.size()) {
    if (Caption[i] == '&') {
      ++i;
      if (i >= Caption.size()) break;
      // "&&" is one ampersand; any other marked character is the accelerator
      // (the last one counts, as for AccelCharOf).
      if (Caption[i] != '&') result.AccelPos = static_cast<int>(result.Text.size());
    }
    // A double-byte character is copied whole, so its second byte is never examined as a character
    // of its own.
    if (locale.LeadBytes[static_cast<BYTE>(Caption[i])] && i + 1 < Caption.size()) {
      result.Text.append(Caption, i, 2);
      i += 2;
    } else {
      result.Text += Caption[i++];
    }
  }
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// Class references

TBarItemViewer* TBarItemViewerMeta::Create(TBarView*, TBarCustomItem*, int) const {
  // The base class reference cannot build a viewer; a reference to a concrete viewer class has to
  // override this.
  AbstractError(ClassName().c_str());
}

// ---------------------------------------------------------------------------
// Construction and destruction

TBarItemViewer::TBarItemViewer(TBarView* AView, TBarCustomItem* AItem, int ANestLevel)
    : nestLevel_(ANestLevel), item_(AItem), view_(AView) {
  AddLiveBarObject();
}

TBarItemViewer::~TBarItemViewer() {
  // A notice still waiting in the queue must not reach a dead viewer.
  VoidQueuedObject(this);
  // The accessible object is not deleted here, only told to let go of its viewer.
  if (accObject_) accObject_->ReleaseTarget();
  RemoveLiveBarObject();
}

// ---------------------------------------------------------------------------
// Queries

bool TBarItemViewer::UsesToolbarSize() {
  // Size and look are separate options, so an item in a popup may be measured like a button yet
  // painted like a menu row, or the reverse.
  return view_->IsToolbar() || item_->EffectiveOptions().Contains(kboToolbarSize);
}

bool TBarItemViewer::UsesToolbarLook() {
  return view_->IsToolbar() || item_->EffectiveOptions().Contains(kboToolbarStyle);
}

// Measuring, text drawing and image placement all ask this one question, so they agree on the
// direction of the text.
bool TBarItemViewer::DrawsRotated() {
  TBarItemOptions options = item_->EffectiveOptions();
  return view_->Orientation() == axVertical && !options.Contains(kboNoRotation) &&
         !options.Contains(kboImageAboveCaption);
}

bool TBarItemViewer::ShowsImage() {
  // A negative index means the item has no image, whatever its display mode.
  if (item_->ImageIndex() < 0) return false;
  switch (item_->DisplayMode()) {
    case nbdmDefault:
    case nbdmImageAndText:
      return true;
    case nbdmTextOnlyInMenus:
      // In a menu row this mode leaves only the text; with toolbar look the image appears.
      return UsesToolbarLook();
    default:
      return false;
  }
}

TCustomImageList* TBarItemViewer::GetImageList() {
  // The item's own list wins. Otherwise the search climbs from this view through its parents, and
  // in each view the current parent item is asked before ParentItem. Callers must be ready for
  // null.
  if (item_->Images()) return item_->Images();
  for (TBarView* v = view_; v; v = v->ParentView()) {
    if (v->CurrentParentItem() && v->CurrentParentItem()->SubMenuImages())
      return v->CurrentParentItem()->SubMenuImages();
    if (v->ParentItem() && v->ParentItem()->SubMenuImages())
      return v->ParentItem()->SubMenuImages();
  }
  return nullptr;
}

bool TBarItemViewer::ShowsCaption() {
  TBarItemOptions options = item_->EffectiveOptions();
  // With the image above the caption an empty caption still counts as shown, so CalcSize keeps the
  // height of the text line.
  if (GetCaptionText().empty()) return options.Contains(kboImageAboveCaption);
  TBarItemDisplayMode mode = item_->DisplayMode();
  // At toolbar size an image replaces the caption in these two modes. With ImageIndex 3 and the
  // default mode only the image remains; with -1 the caption shows. nbdmImageAndText keeps both.
  if (UsesToolbarSize() && item_->ImageIndex() >= 0 &&
      (mode == nbdmDefault || mode == nbdmTextOnlyInMenus))
    return options.Contains(kboImageAboveCaption);
  return true;
}

AnsiString TBarItemViewer::GetCaptionText() {
  const AnsiString& caption = item_->Caption();
  // Cuts at a tab: "Open\tCtrl+O" gives "Open". Without a tab, find returns npos and substr takes
  // the whole caption.
  return caption.substr(0, caption.find('\t'));
}

bool TBarItemViewer::SharesWidth() {
  TBarItemOptions options = item_->EffectiveOptions();
  return options.Contains(kboImageAboveCaption) && options.Contains(kboSameWidth) &&
         UsesToolbarSize();
}

AnsiString TBarItemViewer::GetHint() {
  AnsiString hint = GetShortHint(item_->Hint());
  TItemTraits traits = item_->ItemTraits();
  // The caption stands in for a missing hint, except on a plain submenu whose caption is already
  // visible, where it would say nothing new.
  if (hint.empty() &&
      (!traits.Contains(itOpensSubmenu) || traits.Contains(itComboLike) || !ShowsCaption()))
    hint = RemoveAccelMarks(DropTrailingPunctuation(GetCaptionText()));
  if (auto* action = dynamic_cast<TCustomAction*>(item_->Action())) {
    // The action may rewrite the hint in place; a false result suppresses it, and then no shortcut
    // is appended either.
    if (!action->DoHint(hint)) hint.clear();
  }
  // Gives, for instance, "Save (Ctrl+S)"; an empty hint never turns into a bare shortcut.
  if (!hint.empty() && Application && Application->HintShortCuts() && item_->ShortCut() != 0)
    hint = Format("%s (%s)", {hint, ShortCutToText(item_->ShortCut())});
  return hint;
}

int TBarItemViewer::AccessibleRole() {
  // The order matters: in a popup or menu bar a submenu is reported as a menu item, and the button
  // roles are left for real toolbars.
  if (Is<TBarControlItem>(item_)) return kRoleClient;
  if (item_->ItemTraits().Contains(itDivider)) return kRoleSeparator;
  if (view_->IsPopup() || view_->Style().Contains(vtActsAsMenuBar)) return kRoleMenuItem;
  if (item_->ItemTraits().Contains(itOpensSubmenu)) return kRoleButtonMenu;
  return kRolePushButton;
}

bool TBarItemViewer::AccessibleValue(WideString& Value) {
  (void)Value;
  return false;
}

// Puts the notice off: ExecuteQueued delivers it later with the same Kind, unless the destructor
// withdraws it first.
void TBarItemViewer::QueueAccNotice(WPARAM Kind) { QueueObject(this, Kind); }

void TBarItemViewer::ExecuteQueued(WPARAM Kind) { BarAccNotifyDone(this, Kind); }

bool TBarItemViewer::HidesPrefix() {
  // Underlines are hidden only if the system does not always show them, the view's style hides
  // them and the view has not revealed them yet. The painters turn the result into DT_HIDEPREFIX.
  return !CuesAlwaysOn() && view_->Style().Contains(vtHiddenCues) &&
         !view_->State().Contains(vcCuesShown);
}

// ---------------------------------------------------------------------------
// Events of the menu loop

bool TBarItemViewer::DoExecute() {
  // The click is not raised here; the view ends its loop and takes the click with it.
  view_->FinishLoopWithClick(this);
  return true;
}

void TBarItemViewer::Execute(bool RaisePriority) {
  DoExecute();
  if (RaisePriority) view_->RaisePriority(this);
}

void TBarItemViewer::Entering() {
  if (item_->OnSelect) item_->OnSelect(item_, this, true);
}

void TBarItemViewer::Leaving() {
  if (item_->OnSelect) item_->OnSelect(item_, this, false);
}

void TBarItemViewer::GetCursor(const TPoint& Pt, HCURSOR& Cursor) {
  (void)Pt;
  (void)Cursor;
}

bool TBarItemViewer::PointOnButtonPart(int X, int Y) {
  (void)Y;
  TItemTraits traits = item_->ItemTraits();
  // Without a split part the answer is the same for the whole item: all button for a command, no
  // button for a submenu.
  if (!traits.Contains(itComboLike)) return !traits.Contains(itOpensSubmenu);
  int width = bounds_.Width();
  // A split button 40 wide with toolbar look runs its command for X below 29 and opens its menu
  // from there on. In a menu row the part is as wide as the system's check mark, just as
  // PaintMenuLook draws it.
  return X < width - (UsesToolbarLook() ? kComboPartWidth : GetSystemMetrics(SM_CXMENUCHECK));
}

void TBarItemViewer::KeyDown(WORD& Key, TShiftState Shift) {
  (void)Key;
  (void)Shift;
}

// The pushed look depends on the view's capture, so losing it calls for a repaint.
void TBarItemViewer::CaptureLost() { view_->InvalidateViewer(this); }

void TBarItemViewer::MouseDown(TShiftState Shift, int X, int Y, bool& MouseDownOnMenu) {
  TBarView* view = view_;
  const bool rootToolbar = !view->ParentView() && !view->IsPopup();
  if (!item_->Enabled()) {
    // A press on a disabled item ends the loop on a root toolbar; inside a popup it is ignored.
    if (rootToolbar) view->FinishLoop();
    return;
  }
  if (!PointOnButtonPart(X, Y)) {
    // Read before OpenSubPopup, which may itself change the opened viewer.
    const bool wasOpen = view->OpenedViewer() == this;
    if (!view->OpenSubPopup(false)) return;
    // A second press on an open menu title closes it on release.
    if (wasOpen && rootToolbar) MouseDownOnMenu = true;
    // Split buttons are left out, since their command part already runs on its own.
    if (Shift.Contains(ssDouble) && !item_->ItemTraits().Contains(itComboLike)) {
      // A double click runs the submenu's default command at once.
      TBarView* sub = view->OpenedSubView();
      // Only the first usable default item runs. Clipped viewers count too, because an item
      // scrolled out of sight still belongs to the menu.
      for (int i = 0; sub && i < sub->ViewerCount(); ++i) {
        TBarItemViewer* v = sub->Viewers(i);
        TBarCustomItem* item = v->Item();
        if ((v->Shown() || v->Clipped()) && item->EffectiveOptions().Contains(kboDefault) &&
            item->ItemTraits().Contains(itSelectable) && item->Enabled() && item->Visible()) {
          v->Execute(true);
          break;
        }
      }
    }
  } else if (UsesToolbarLook()) {
    view->AbortSubPopups();
    // The capture marks this press as a click in progress; MouseUp asks for it before executing an
    // item with toolbar look. Menu rows take none.
    view->SetCapture();
    view->InvalidateViewer(this);
  }
}

void TBarItemViewer::MouseMove(int X, int Y) {
  (void)X;
  (void)Y;
}

void TBarItemViewer::MouseUp(int X, int Y, bool MouseDownOnMenu) {
  TBarView* view = view_;
  // Has to be read before CancelCapture gives the capture up.
  const bool hadCapture = view->Capture();
  view->CancelCapture();
  const bool rootToolbar = !view->ParentView() && !view->IsPopup();
  const TItemTraits traits = item_->ItemTraits();
  if (view->HoverSelected() && item_->Enabled() && !traits.Contains(itPassesClicks)) {
    if (traits.Contains(itOpensSubmenu) && !PointOnButtonPart(X, Y)) {
      // MouseDown sets the flag only for a press on a menu that was already open, so the release
      // of the first press leaves the menu standing.
      if (MouseDownOnMenu && rootToolbar) view->FinishLoop();
    } else if (hadCapture || !UsesToolbarLook()) {
      // With toolbar look the press must have started on a button, hence the capture. A menu row
      // accepts a release alone, so one can press on the title, drag to the row and let go.
      Execute(true);
    }
  } else if (rootToolbar) {
    // A release on a disabled item, on one that passes clicks or without a hover selection ends
    // the loop, but only on a root toolbar.
    view->FinishLoop();
  }
}

void TBarItemViewer::MouseWheel(int Delta, int X, int Y) {
  (void)Delta;
  (void)X;
  (void)Y;
}

// ---------------------------------------------------------------------------
// Sizing

void TBarItemViewer::CalcSize(TCanvas* Canvas, int& Width, int& Height) {
  const bool toolbarLook = UsesToolbarLook();
  const TBarItemOptions options = item_->EffectiveOptions();
  HDC dc = Canvas->Handle();
  // Toolbar look starts from the margin, a menu row from nothing. A button with only a 16x16 image
  // ends up 6 + 16 + 1 = 23 wide and 16 + 6 = 22 high.
  Width = Height = toolbarLook ? kButtonMargin : 0;

  // A menu row measures its caption even when ShowsCaption says no, because PaintMenuLook always
  // draws it.
  if (!toolbarLook || ShowsCaption()) {
    const AnsiString caption = GetCaptionText();
    if (DrawsRotated()) {
      HFONT font = MakeVerticalFont(Canvas->Font());
      HGDIOBJ old = SelectObject(dc, font);
      // For turned text the axes swap: the line height goes into the width and the text length
      // into the height.
      Width += TextHeightOf(dc);
      Height += GetTextWidth(dc, caption, true);
      SelectObject(dc, old);
      DeleteObject(font);
      if (toolbarLook) Height += kButtonMargin;
    } else {
      Height += TextHeightOf(dc);
      Width += GetTextWidth(dc, caption, true);
      if (toolbarLook) Width += kButtonMargin;
    }
  }

  TCustomImageList* images = GetImageList();
  if (toolbarLook) {
    if (ShowsImage() && images) {
      // Stacked, the image adds to the height and only sets a minimum width; side by side it is
      // the other way round.
      if (DrawsRotated() || options.Contains(kboImageAboveCaption)) {
        Height += images->Height();
        Width = std::max(Width, images->Width() + 7);
      } else {
        Width += images->Width() + 1;
        Height = std::max(Height, images->Height() + 6);
      }
    }
    TItemTraits traits = item_->ItemTraits();
    // A split part always widens the button. The plain arrow follows the view's direction, making
    // a vertical button taller, and is counted only with kboDropdownArrow.
    if (traits.Contains(itOpensSubmenu)) {
      if (traits.Contains(itComboLike))
        Width += kComboPartWidth;
      else if (options.Contains(kboDropdownArrow))
        (view_->Orientation() == axVertical ? Height : Width) += kDropdownArrowWidth;
    }
    return;
  }

  // A menu row: the caption between the image column and the shortcut text,
  // then room for the submenu arrow.
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  // Replaces the height gathered above: a 13 pixel font without external leading gives 17, which
  // 16 pixel images then raise to 19.
  Height = metrics.tmHeight + metrics.tmExternalLeading + 4;
  int imageColumn;
  if (images) {
    Height = std::max(Height, images->Height() + 3);
    // The column keeps the padded image's proportions at the row's height: 16x16 images in a row
    // of 19 give 19, in a row of 25 they give 25. PaintMenuLook repeats this formula.
    imageColumn = MulDiv(images->Width() + 3, Height, images->Height() + 3);
  } else {
    imageColumn = Height;
  }
  Width += imageColumn + 6;
  AnsiString shortCut = item_->GetShortCutText();
  // A caption of 60, a column of 19 and a shortcut of 40 in a row of 19 make 60 + 25 + 53 + 19 =
  // 157; the last 19 is the room for the arrow.
  if (!shortCut.empty()) Width += GetTextWidth(dc, shortCut, false) + Height - 6;
  Width += Height;
}

void TBarSeparatorItemViewer::CalcSize(TCanvas* Canvas, int& Width, int& Height) {
  if (UsesToolbarLook()) {
    Width = Height = 6;
    return;
  }
  // Adds to the Height passed in and leaves Width alone, so the caller must have set both. A text
  // height of 13 adds 9, two thirds rounded up.
  Height += CeilDivide(TextHeightOf(Canvas->Handle()) * 2, 3);
}

// ---------------------------------------------------------------------------
// Text

HFONT MakeVerticalFont(TFont* Font) {
  // Works on a copy of the font's description; the caller owns the returned font and must delete
  // it after selecting it out.
  LOGFONTA lf = Font->LogFont();
  lf.lfEscapement = kVerticalAngle;
  lf.lfOrientation = kVerticalAngle;
  lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  // Bitmap faces cannot turn: take the TrueType face that looks like them.
  if (SameText(lf.lfFaceName, "MS Sans Serif") || SameText(lf.lfFaceName, "Microsoft Sans Serif"))
    std::strcpy(lf.lfFaceName, "Arial");
  const std::size_t length = std::strlen(lf.lfFaceName);
  // The "@" and the name must fit into LF_FACESIZE with the terminator. Windows lists faces for
  // vertical writing under such names, and one is used only when it is installed.
  if (length < 31) {
    char vertical[LF_FACESIZE] = "@";
    std::strncat(vertical, lf.lfFaceName, LF_FACESIZE - 2);
    if (FaceExists(vertical)) std::strcpy(lf.lfFaceName, vertical);
  }
  return CreateFontIndirectA(&lf);
}

void FillCheckedDither(HDC DC, const TRect& R) {
  if (R.Left >= R.Right || R.Top >= R.Bottom) return;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = 8;
  // A negative height makes the rows run from the top down, so bits[y * 8 + x] is the pixel at (x,
  // y).
  bi.bmiHeader.biHeight = -8;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  DWORD* bits = nullptr;
  HBITMAP pattern =
      CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
  // Without the bitmap the area simply stays undithered.
  if (!pattern) return;
  auto quad = [](COLORREF c) {
    // A COLORREF keeps red in its lowest byte, a 32-bit DIB pixel keeps blue there, so the two are
    // swapped.
    return static_cast<DWORD>(GetRValue(c)) << 16 | static_cast<DWORD>(GetGValue(c)) << 8 |
           GetBValue(c);
  };
  const DWORD face = quad(Sys(COLOR_BTNFACE)), light = quad(Sys(COLOR_BTNHIGHLIGHT));
  // Neighbouring pixels alternate, and since 8 is even the pattern joins without a seam when the
  // brush repeats it.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) bits[y * 8 + x] = (x + y) % 2 == 0 ? face : light;
  HBRUSH brush = CreatePatternBrush(pattern);
  RECT r = R;
  FillRect(DC, &r, brush);
  DeleteObject(brush);
  DeleteObject(pattern);
}

void TBarItemViewer::DrawCaptionText(TCanvas* Canvas, const TRect& Rect, const AnsiString& Caption,
                                     UINT Flags, bool UseDisabledShadow) {
  HDC dc = Canvas->Handle();
  int oldMode = SetBkMode(dc, TRANSPARENT);
  auto draw = [&](const TRect& R) {
    if (DrawsRotated()) {
      DrawRotatedText(Canvas, R, Caption, Flags);
    } else {
      // Drawn from a copy, because DrawText takes a rectangle it may write to.
      RECT r = R;
      DrawTextA(dc, Caption.c_str(), static_cast<int>(Caption.size()), &r, Flags);
    }
  };
  if (UseDisabledShadow) {
    // The light copy goes first, one pixel down and right, so the dark text on top leaves only an
    // engraved rim visible.
    COLORREF old = SetTextColor(dc, Sys(COLOR_BTNHIGHLIGHT));
    TRect shifted = Rect;
    OffsetRect(shifted.Ptr(), 1, 1);
    draw(shifted);
    SetTextColor(dc, Sys(COLOR_BTNSHADOW));
    draw(Rect);
    SetTextColor(dc, old);
  } else {
    draw(Rect);
  }
  SetBkMode(dc, oldMode);
}

void TBarItemViewer::DrawRotatedText(TCanvas* Canvas, const TRect& Rect, const AnsiString& Caption,
                                     UINT Flags) {
  HDC dc = Canvas->Handle();
  // Without prefix processing the text stays as it is.
  TAccelText text;
  if (Flags & DT_NOPREFIX)
    text.Text = Caption;
  else
    text = SplitAccel(Caption);
  HFONT font = MakeVerticalFont(Canvas->Font());
  HGDIOBJ oldFont = SelectObject(dc, font);
  // x and y below are worked out for the bottom left corner of the character cell, so the
  // alignment must be set before drawing and put back afterwards.
  UINT oldAlign = SetTextAlign(dc, TA_BOTTOM | TA_LEFT | TA_NOUPDATECP);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  const int length = GetTextWidth(dc, text.Text, false);
  // Turned by 270 degrees the text runs downwards with the tops of its
  // characters to the right: the reference point at the bottom of the cell
  // is its left edge.
  const int x = Rect.Left + (Rect.Width() - metrics.tmHeight) / 2;
  // Centres the text along its run: a length of 40 in a height of 60 starts 10 below the top.
  const int y = Rect.Top + (Rect.Height() - length) / 2;
  TextOutA(dc, x, y, text.Text.c_str(), static_cast<int>(text.Text.size()));
  if (text.AccelPos >= 0 && !(Flags & DT_HIDEPREFIX)) {
    // The underline covers the accelerator's stretch of the run: it starts after the width of the
    // text before it and ends one character further.
    const int from = y + GetTextWidth(dc, text.Text.substr(0, text.AccelPos), false);
    const int to = from + GetTextWidth(dc, text.Text.substr(text.AccelPos, 1), false);
    // The baseline lies tmDescent to the right of x, so this is two pixels beneath it as the
    // turned text is read. With x = 4 and a descent of 3 the line stands at 5.
    const int lineX = x + metrics.tmDescent - 2;
    HPEN pen = CreatePen(PS_SOLID, 1, GetTextColor(dc));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, lineX, from, nullptr);
    LineTo(dc, lineX, to);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
  SetTextAlign(dc, oldAlign);
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

// ---------------------------------------------------------------------------
// Painting

void TBarItemViewer::Paint(TCanvas* Canvas, const TRect& ClientAreaRect, bool IsSelected,
                           bool IsPushed, bool UseDisabledShadow) {
  // The canvas font is changed in place before either painter runs, so both measure and draw the
  // default item in bold.
  if (item_->EffectiveOptions().Contains(kboDefault))
    Canvas->Font()->SetStyle(Canvas->Font()->Style() + fsBold);
  if (UsesToolbarLook())
    PaintToolbarLook(Canvas, ClientAreaRect, IsSelected, IsPushed, UseDisabledShadow);
  else
    PaintMenuLook(Canvas, ClientAreaRect, IsSelected, IsPushed, UseDisabledShadow);
}

void TBarItemViewer::DrawImage(TCanvas* Canvas, TCustomImageList* List, const TRect& Area,
                               bool Enabled, bool IsSelected) {
  const int x = Area.Left + (Area.Width() - List->Width()) / 2;
  const int y = Area.Top + (Area.Height() - List->Height()) / 2;
  // The family's own image lists can show the selected and checked states; other lists only tell
  // enabled from disabled.
  if (auto* barList = dynamic_cast<TBarCustomImageList*>(List))
    barList->DrawState(Canvas, x, y, item_->ImageIndex(), Enabled, IsSelected, item_->Checked());
  else
    List->Draw(Canvas, x, y, item_->ImageIndex(), Enabled);
}

void TBarItemViewer::PaintToolbarLook(TCanvas* Canvas, TRect R, bool IsSelected, bool IsPushed,
                                      bool UseDisabledShadow) {
  HDC dc = Canvas->Handle();
  const TItemTraits traits = item_->ItemTraits();
  const TBarItemOptions options = item_->EffectiveOptions();
  // While the view is being customized, disabled items draw as enabled.
  const bool enabled = item_->Enabled() || view_->Customizing();
  const bool combo = traits.Contains(itComboLike);
  const bool hasArrowPart =
      traits.Contains(itOpensSubmenu) && (combo || options.Contains(kboDropdownArrow));
  const bool vertical = view_->Orientation() == axVertical;
  const bool designing = item_->ComponentState().Contains(csDesigning);
  const bool checked = item_->Checked();
  const bool capture = view_->Capture();
  const bool hot = IsSelected && enabled;

  TRect arrow;
  if (hasArrowPart) {
    if (combo) {
      // With R.Right at 40 the arrow part spans 29 to 38 and the button part ends at 29, which is
      // the 11 pixels CalcSize added.
      R.Right -= 2;
      arrow = TRect(R.Right - 9, R.Top, R.Right, R.Bottom);
      R.Right = arrow.Left;
    } else if (vertical) {
      // The plain arrow lies inside the button, 8 pixels deep and 3 away from the edge; R is
      // narrowed for it only after the frame is drawn.
      arrow = TRect(0, R.Bottom - 11, R.Right, R.Bottom - 3);
    } else {
      arrow = TRect(R.Right - 11, 0, R.Right - 3, R.Bottom);
    }
  }

  auto edge = [dc](TRect Rect, bool Sunken) {
    RECT r = Rect;
    DrawEdge(dc, &r, Sunken ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  };
  if (hot || checked || designing) {
    if (combo) {
      // The capture tells the halves apart: pushed with the capture is a press on the command
      // part, pushed without it sinks the arrow part.
      edge(R, (IsPushed && capture) || checked);
      if (hot || designing) edge(arrow, IsPushed && !capture);
    } else {
      edge(R, IsPushed || checked);
    }
  }

  if (hasArrowPart) {
    if (IsPushed && !combo) OffsetRect(arrow.Ptr(), 1, 1);
    const int cx = (arrow.Left + arrow.Right) / 2, cy = (arrow.Top + arrow.Bottom) / 2;
    // In a vertical view the plain arrow points left; a split button keeps the downward one.
    const bool left = !combo && vertical;
    auto triangle = [&](int dx, int dy, COLORREF color) {
      // Rows of 5, 3 and 1 pixels around the centre.
      POINT down[3] = {
          {cx - 2 + dx, cy - 1 + dy}, {cx + 2 + dx, cy - 1 + dy}, {cx + dx, cy + 1 + dy}};
      POINT leftward[3] = {
          {cx - 1 + dx, cy + 2 + dy}, {cx - 1 + dx, cy - 2 + dy}, {cx - 3 + dx, cy + dy}};
      DrawTriangle(dc, left ? leftward : down, color);
    };
    if (UseDisabledShadow) {
      triangle(1, 1, Sys(COLOR_BTNHIGHLIGHT));
      triangle(0, 0, Sys(COLOR_BTNSHADOW));
    } else {
      triangle(0, 0, static_cast<COLORREF>(ColorToRGB(Canvas->Font()->Color())));
    }
  }

  // First inside the frame for the dither, then one pixel further in for the content, so the
  // dither never covers the edge.
  InflateRect(R.Ptr(), -1, -1);
  if (checked && !hot) FillCheckedDither(dc, R);
  InflateRect(R.Ptr(), -1, -1);
  // The content moves with the sunken look. On a split button it does so only when the command
  // part is pressed, not when the menu is open.
  if (checked || (IsPushed && (!combo || capture))) OffsetRect(R.Ptr(), 1, 1);
  if (!combo && hasArrowPart) (vertical ? R.Bottom : R.Right) -= kDropdownArrowWidth;

  TCustomImageList* images = GetImageList();
  const bool image = ShowsImage() && images;
  const bool imageAbove = DrawsRotated() || options.Contains(kboImageAboveCaption);
  if (ShowsCaption()) {
    TRect text = R;
    // The caption is centred in what the image leaves free, so the space is taken off before the
    // text is drawn.
    if (image) {
      if (imageAbove)
        text.Top += images->Height() + 1;
      else
        text.Left += images->Width() + 1;
    }
    UINT flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (HidesPrefix()) flags |= DT_HIDEPREFIX;
    DrawCaptionText(Canvas, text, GetCaptionText(), flags, UseDisabledShadow);
  }
  if (image) {
    TRect area = R;
    // The band is two pixels larger than the image, so DrawImage centres it with one pixel on each
    // side.
    if (imageAbove)
      area.Bottom = area.Top + images->Height() + 2;
    else
      area.Right = area.Left + images->Width() + 2;
    DrawImage(Canvas, images, area, enabled, IsSelected);
  }
}

void TBarItemViewer::PaintMenuLook(TCanvas* Canvas, TRect R, bool IsSelected, bool IsPushed,
                                   bool UseDisabledShadow) {
  HDC dc = Canvas->Handle();
  const TItemTraits traits = item_->ItemTraits();
  const bool enabled = item_->Enabled() || view_->Customizing();
  const bool combo = traits.Contains(itComboLike);
  const bool checked = item_->Checked();
  const bool hot = IsSelected && enabled;
  const int checkWidth = GetSystemMetrics(SM_CXMENUCHECK);
  const int checkHeight = GetSystemMetrics(SM_CYMENUCHECK);
  TCustomImageList* images = GetImageList();
  const bool image = ShowsImage() && images;
  // Must match CalcSize, or captions would no longer fit the measured width.
  const int imageColumn =
      images ? MulDiv(images->Width() + 3, R.Height(), images->Height() + 3) : R.Height();

  if (IsSelected) {
    TRect fill = R;
    // The highlight leaves out the image or check box, and below the split part, since both get
    // frames of their own.
    if (image || checked) fill.Left += imageColumn + 1;
    if (combo && hot) fill.Right -= checkWidth;
    Canvas->FillRect(fill);
  }

  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  auto fitText = [&](TRect& T) {
    // In a row with exactly the 4 spare pixels CalcSize gives, such as 17 for a 13 pixel font, the
    // text is centred in one pixel less.
    if (T.Height() - metrics.tmHeight - metrics.tmExternalLeading == 4) T.Bottom -= 1;
    T.Top += metrics.tmExternalLeading;
  };
  TRect text = R;
  text.Left += imageColumn + 3;
  fitText(text);
  UINT flags = DT_VCENTER | DT_SINGLELINE;
  if (HidesPrefix()) flags |= DT_HIDEPREFIX;
  DrawCaptionText(Canvas, text, GetCaptionText(), flags, UseDisabledShadow);

  const AnsiString shortCut = item_->GetShortCutText();
  if (!shortCut.empty()) {
    // Placed so the text ends where the arrow's room begins: in a row 157 wide and 19 high, a
    // shortcut of 40 spans 98 to 138.
    TRect sr(R.Right - R.Height() - GetTextWidth(dc, shortCut, false), R.Top, R.Right, R.Bottom);
    fitText(sr);
    // DT_NOPREFIX keeps an ampersand in the shortcut text as a plain character.
    DrawCaptionText(Canvas, sr, shortCut, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
                    UseDisabledShadow);
  }

  if (traits.Contains(itOpensSubmenu)) {
    if (combo) {
      RECT divider{R.Right - checkWidth, R.Top, R.Right, R.Bottom};
      if (hot) {
        DrawEdge(dc, &divider, BDR_SUNKENOUTER, BF_RECT | BF_MIDDLE);
      } else {
        // One pixel to the left, so the dividing line stands just outside the arrow part.
        divider.left -= 1;
        DrawEdge(dc, &divider, IsSelected ? BDR_SUNKENOUTER : EDGE_ETCHED, BF_LEFT);
      }
    }
    // The system's arrow glyph, drawn in black on white in a bitmap of its
    // own and transferred in the colour of the state.
    HDC glyphDC = CreateCompatibleDC(dc);
    // One bit per pixel, as TransferGlyph needs for its black and white mapping.
    HBITMAP glyph = CreateBitmap(checkWidth, checkHeight, 1, 1, nullptr);
    HGDIOBJ oldGlyph = SelectObject(glyphDC, glyph);
    RECT gr{0, 0, checkWidth, checkHeight};
    DrawFrameControl(glyphDC, &gr, DFC_MENU, DFCS_MENUARROW);
    const int x = R.Right - checkWidth, y = R.Top + (R.Height() - checkHeight) / 2;
    if (UseDisabledShadow) {
      TransferGlyph(dc, glyphDC, x + 1, y + 1, checkWidth, checkHeight, Sys(COLOR_BTNHIGHLIGHT));
      TransferGlyph(dc, glyphDC, x, y, checkWidth, checkHeight, Sys(COLOR_BTNSHADOW));
    } else if (combo && IsSelected && IsPushed) {
      // A pressed split part shifts its arrow by a pixel, in step with the sunken frame.
      TransferGlyph(dc, glyphDC, x + 1, y + 1, checkWidth, checkHeight, Sys(COLOR_BTNTEXT));
    } else {
      TransferGlyph(dc, glyphDC, x, y, checkWidth, checkHeight,
                    static_cast<COLORREF>(ColorToRGB(Canvas->Font()->Color())));
    }
    // The bitmap must be out of the DC before either is deleted.
    SelectObject(glyphDC, oldGlyph);
    DeleteObject(glyph);
    DeleteDC(glyphDC);
  }

  if (image || checked) {
    TRect column(R.Left, R.Top, R.Left + imageColumn, R.Bottom);
    if (hot || checked) {
      RECT r = column;
      // BF_MIDDLE fills the box as well, so the dither, the image and the check mark must come
      // after it.
      DrawEdge(dc, &r, checked ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_MIDDLE);
    }
    if (checked && !IsSelected) {
      TRect inside = column;
      InflateRect(inside.Ptr(), -1, -1);
      FillCheckedDither(dc, inside);
    }
    if (checked) OffsetRect(column.Ptr(), 1, 1);
    if (image) {
      DrawImage(Canvas, images, column, enabled, IsSelected);
    } else {
      // In a column and row of 19 starting at 0 the mark's corner is at (7, 10). The path runs
      // down to it, up to the right and back one pixel lower, which makes the stroke two pixels
      // thick.
      const int mx = (column.Left + column.Right) / 2 - 2;
      const int my = (column.Top + column.Bottom) / 2 + 1;
      const POINT mark[] = {{mx - 2, my - 2}, {mx, my},         {mx + 4, my - 4}, {mx + 4, my - 3},
                            {mx, my + 1},     {mx - 2, my - 1}, {mx - 2, my - 2}};
      DrawPolyline(dc, mark, 7, Sys(COLOR_BTNTEXT));
      // A light line along the lower side gives the mark its relief.
      const POINT light[] = {
          {mx - 3, my - 2}, {mx - 3, my - 1}, {mx, my + 2}, {mx + 5, my - 3}, {mx + 5, my - 5}};
      DrawPolyline(dc, light, 5, Sys(COLOR_BTNHIGHLIGHT));
    }
  }
}

void TBarSeparatorItemViewer::Paint(TCanvas* Canvas, const TRect& ClientAreaRect, bool IsSelected,
                                    bool IsPushed, bool UseDisabledShadow) {
  (void)IsSelected;
  (void)IsPushed;
  (void)UseDisabledShadow;
  auto* separator = dynamic_cast<TBarSeparatorItem*>(Item());
  // Only the drawing is skipped; CalcSize has already given a blank separator its space.
  if (separator && separator->Blank()) return;
  HDC dc = Canvas->Handle();
  const bool toolbarLook = UsesToolbarLook();
  const bool lineSeparator = Flags().Contains(vfLineSeparator);
  // A menu's line lies flat, and so does that of a vertical toolbar, whose items are stacked. A
  // separator that fills a line of its own turns the other way.
  bool horizontal = !toolbarLook || View()->Orientation() == axVertical;
  if (lineSeparator) horizontal = !horizontal;
  RECT r = ClientAreaRect;
  if (horizontal) {
    // Assumes an area that starts at 0. The etched edge is two pixels thick, so a height of 6 puts
    // it on rows 2 and 3, the middle.
    r.top = ClientAreaRect.Bottom / 2 - 1;
    if (!toolbarLook) InflateRect(&r, -12, 0);
    // The line stops short of the ends, by 1 pixel in a floating view and by 4 otherwise.
    if (lineSeparator) InflateRect(&r, View()->Orientation() == axFloating ? -1 : -4, 0);
    DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP);
  } else {
    r.left = ClientAreaRect.Right / 2 - 1;
    if (lineSeparator) InflateRect(&r, 0, -4);
    DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT);
  }
}

KL_CLASS_IMPL(TBarItemViewer)
KL_CLASS_IMPL(TBarSeparatorItemViewer)
