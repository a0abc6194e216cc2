/*
 * Draws and measures the pieces of controls, such as buttons, check boxes, header cells, tabs and
 * scroll bars, with the system's visual theme. A themed method asks ThemeOf for the cached handle
 * of its theme class, turns the button state into that part's state number and passes both to the
 * theme wrappers. When the class has no handle, the same call goes to the standard painter
 * instead. Handles are fetched anew on each call and not stored here, so a theme change shows at
 * the next paint. Sizes and borders are measured from the theme, so that layout agrees with what
 * is drawn.
 */
#include "kxWinXPPainter.h"

#include <string>
#include <vector>

namespace {

// Theme part numbers of the classes drawn.
constexpr int kPushButton = 1, kRadioButton = 2, kCheckBox = 3;
// Part numbers have meaning only together with their class: 1 is the header item here, but the
// track, the arrow, the drop-down button or the tab with another class's handle.
constexpr int kHeaderItem = 1;
constexpr int kTrackBarTrack = 1;
constexpr int kListViewBorder = 5;
// The arrows share a single part and differ by state number, while thumbs, page areas and grippers
// have separate horizontal and vertical parts.
constexpr int kScrollArrow = 1, kThumbHorz = 2, kThumbVert = 3, kPageUpHorz = 4, kPageDownHorz = 5,
              kPageUpVert = 6, kPageDownVert = 7, kGripperHorz = 8, kGripperVert = 9;
constexpr int kTreeGlyph = 2;
constexpr int kGroupExpanded = 6, kGroupCollapsed = 7;
constexpr int kSmallCloseButton = 19;
constexpr int kComboDropDown = 1;
constexpr int kTabItem = 1, kTabPane = 9;
// Theme colour properties the buttons ask for.
constexpr int kFaceColorProperty = 204, kTextColorProperty = 3803;
constexpr int kTrueSize = 1;

// The fallback painter for classes that have no theme handle.
const TkxCustomLookAndFeelPainterMeta& StandardPainter() {
  return TkxStandardLookAndFeelPainter::StaticClass();
}

// The handle belongs to the theme manager's cache, so the painters never close it. No class list
// is passed, so the last used or default one applies.
HTHEME ThemeOf(TkxThemeClass AClass) { return GetThemeHandle(AClass); }

// Normal 1, hot 2, pressed 3, disabled 4; the default state as normal.
int ItemThemeState(TkxButtonState AState) {
  // The cast relies on the enumerators after the default one having the theme's numbers as their
  // values.
  return AState == kxbsDefault ? 1 : static_cast<int>(AState);
}

// A square of 100 placed at the origin: the content's left and top are then margins as they stand,
// and the right and bottom margins are 100 minus the coordinate.
const TRect kMeasureRect(0, 0, 100, 100);

// The part's content rectangle within (0, 0, 100, 100); the bounds
// themselves when the theme does not answer.
TRect MeasuredContent(HTHEME ATheme, int APart, int AState) {
  TRect content = kMeasureRect;
  RECT bounds = kMeasureRect, r = kMeasureRect;
  // Measured without a device context, as the callers may have no canvas at hand.
  if (SUCCEEDED(GetThemeBackgroundContentRect(ATheme, nullptr, APart, AState, &bounds, &r)))
    content = TRect(r.left, r.top, r.right, r.bottom);
  return content;
}

// The size the theme gives the part itself, whatever rectangle it will be drawn in.
TSize TruePartSize(HTHEME ATheme, int APart, int AState) {
  // Preset to zero because the result of the call is not looked at: a theme that does not answer
  // gives the size 0 by 0.
  SIZE size{0, 0};
  GetThemePartSize(ATheme, nullptr, APart, AState, nullptr, kTrueSize, &size);
  return TSize(size.cx, size.cy);
}

// AClip limits the drawing to a rectangle in the same coordinates as R; null sets no such limit.
void DrawThemePart(TkxCanvas* ACanvas, HTHEME ATheme, int APart, int AState, const TRect& R,
                   const RECT* AClip = nullptr) {
  RECT r = R;
  DrawThemeBackground(ATheme, ACanvas->Handle(), APart, AState, &r, AClip);
}

std::wstring ToThemeText(const AnsiString& S) {
  // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered beforehand.
  if (S.empty()) return std::wstring();
  // The first call only counts the wide characters. The length is passed explicitly, so n includes
  // no terminator and the string gets exactly the size of the text.
  int n = MultiByteToWideChar(CP_ACP, 0, S.data(), static_cast<int>(S.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, S.data(), static_cast<int>(S.size()), w.data(), n);
  return w;
}

// A 32-bit top-down bitmap selected into a memory device context.
class TTransposeDib {
 public:
  TTransposeDib(int AWidth, int AHeight) : width_(AWidth), height_(AHeight) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = AWidth;
    // A negative height makes the bitmap top-down, so row 0 is the top row and At needs no
    // flipping.
    bi.bmiHeader.biHeight = -AHeight;
    bi.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel is one DWORD and rows have no padding, which is why At can step by the
    // width alone.
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    // The pixel memory belongs to the bitmap and goes away with it.
    bmp_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<DWORD*>(bits);
    old_ = SelectObject(dc_, bmp_);
  }
  ~TTransposeDib() {
    // The bitmap must be out of the device context before it can be deleted, so the former one is
    // put back first.
    SelectObject(dc_, old_);
    DeleteObject(bmp_);
    DeleteDC(dc_);
  }
  // A copy would delete the same bitmap and device context a second time.
  TTransposeDib(const TTransposeDib&) = delete;
  TTransposeDib& operator=(const TTransposeDib&) = delete;

  HDC DC() const { return dc_; }
  // No range check: X must be below the width and Y below the height. With a width of 20, At(3, 2)
  // is element 43.
  DWORD& At(int X, int Y) { return bits_[Y * width_ + X]; }
  // Rows become columns: pixel (x, y) of ASource is pixel (y, x) here.
  void TransposeFrom(TTransposeDib& ASource) {
    // GDI may hold drawing calls back in a batch; they have to reach the bitmaps before the pixels
    // are read directly.
    GdiFlush();
    // ASource must have the swapped dimensions. A lying bitmap of 60 by 20 takes its pixel (50, 3)
    // from pixel (3, 50) of an upright one of 20 by 60. This mirrors across the diagonal, so doing
    // it twice restores the picture.
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) At(x, y) = ASource.At(y, x);
  }

 private:
  int width_, height_;
  HDC dc_;
  HBITMAP bmp_;
  HGDIOBJ old_;
  DWORD* bits_ = nullptr;
};

}  // namespace

// For push buttons, whose default look is a state of its own: the default state, index 0, gives 5,
// while the others keep 1 to 4. ItemThemeState serves parts without such a state.
int ButtonStateToThemeState(TkxButtonState AState) {
  static constexpr int kStates[] = {5, 1, 2, 3, 4};
  return kStates[AState];
}

// ---------------------------------------------------------------------------
// Text

DWORD TkxWinXPLookAndFeelPainterMeta::ThemedTextFlags(const TkxTextAlignment& AAlignment) {
  // Both tables are indexed by the alignment's enum values, so their order must follow those
  // enums.
  static constexpr DWORD kHorz[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  static constexpr DWORD kVert[] = {DT_TOP, DT_BOTTOM, DT_VCENTER};
  DWORD flags = kHorz[AAlignment.Horz] | kVert[AAlignment.Vert];
  // DrawText honours the bottom and centre vertical flags for single-line text only, so wrapped
  // text starts at the top.
  flags |= AAlignment.MultiLine ? DT_WORDBREAK : DT_SINGLELINE;
  if (AAlignment.ShowEndEllipsis) flags |= DT_END_ELLIPSIS;
  // DT_NOPREFIX shows an ampersand as it is, and DT_EDITCONTROL leaves out a last line that fits
  // only in part. Single-line text centred both ways, without an ellipsis, gives 0x2825.
  return flags | DT_NOPREFIX | DT_EDITCONTROL;
}

// Leaves the canvas with the given font and colour set. A null AFont keeps the font the canvas
// already has.
void TkxWinXPLookAndFeelPainterMeta::PaintThemedText(TkxCanvas* ACanvas, HTHEME ATheme,
                                                     TColor ATextColor, TFont* AFont,
                                                     const AnsiString& AText,
                                                     const TkxTextAlignment& AAlignment,
                                                     const TRect& R, int APart, int AState) const {
  if (AFont) ACanvas->SetFont(AFont);
  // After the font, so that the colour applies to the font just chosen.
  ACanvas->Font()->SetColor(ATextColor);
  const std::wstring text = ToThemeText(AText);
  RECT r = R;
  DrawThemeText(ATheme, ACanvas->Handle(), APart, AState, text.c_str(),
                static_cast<int>(text.size()), ThemedTextFlags(AAlignment), 0, &r);
}

// ---------------------------------------------------------------------------
// Control borders

int TkxWinXPLookAndFeelPainterMeta::BorderWidth() const {
  // Matches the one-pixel frame that PaintBorder leaves visible.
  return ThemeOf(totListView) ? 1 : StandardPainter().BorderWidth();
}

void TkxWinXPLookAndFeelPainterMeta::PaintBorder(TkxCanvas* ACanvas, const TRect& R) const {
  HTHEME theme = ThemeOf(totListView);
  if (!theme) return StandardPainter().PaintBorder(ACanvas, R);
  HDC dc = ACanvas->Handle();
  // The clipping below is meant for this one drawing; saving and restoring the context keeps it
  // from affecting what the caller paints next.
  const int saved = SaveDC(dc);
  TRect inside = R;
  // The theme part fills its whole rectangle, so the inside is cut out of the clip region. For (0,
  // 0, 50, 20) the area (1, 1, 49, 19) is spared and a ring of one pixel remains.
  InflateRect(inside, -1, -1);
  ::ExcludeClipRect(dc, inside.Left, inside.Top, inside.Right, inside.Bottom);
  DrawThemePart(ACanvas, theme, kListViewBorder, 0, R);
  RestoreDC(dc, saved);
}

// ---------------------------------------------------------------------------
// Buttons

int TkxWinXPLookAndFeelPainterMeta::ButtonBorderWidth(TkxButtonState AState) const {
  HTHEME theme = ThemeOf(totButton);
  if (!theme) return StandardPainter().ButtonBorderWidth(AState);
  // The left content edge stands for all four sides: content starting at 3 gives a border of 3. A
  // theme that does not answer gives 0.
  return MeasuredContent(theme, kPushButton, ButtonStateToThemeState(AState)).Left;
}

TColor TkxWinXPLookAndFeelPainterMeta::ButtonFaceColor(TkxButtonState AState) const {
  // Left unset, and read only after the theme call has succeeded.
  COLORREF color;
  HTHEME theme = ThemeOf(totButton);
  if (theme && SUCCEEDED(GetThemeColor(theme, kPushButton, ButtonStateToThemeState(AState),
                                       kFaceColorProperty, &color)))
    return static_cast<TColor>(color);
  return StandardPainter().ButtonFaceColor(AState);
}

TRect TkxWinXPLookAndFeelPainterMeta::GetButtonContentBounds(TkxCanvas* ACanvas,
                                                             const TRect& R) const {
  HTHEME theme = ThemeOf(totButton);
  RECT bounds = R, content;
  // The canvas may be null; the theme is then asked without a device context. State 1, normal,
  // serves for any state, as the method is given none.
  if (theme && SUCCEEDED(GetThemeBackgroundContentRect(theme, ACanvas ? ACanvas->Handle() : nullptr,
                                                       kPushButton, 1, &bounds, &content)))
    return TRect(content.left, content.top, content.right, content.bottom);
  return StandardPainter().GetButtonContentBounds(ACanvas, R);
}

TRect TkxWinXPLookAndFeelPainterMeta::GetButtonContentMargins(int ACount, int AIndex) const {
  HTHEME theme = ThemeOf(totButton);
  if (!theme) return StandardPainter().GetButtonContentMargins(ACount, AIndex);
  const TRect content = MeasuredContent(theme, kPushButton, 1);
  // Four widths packed in a rectangle. Content (3, 4, 95, 96) gives margins 3, 4, 5 and 4, and a
  // partly transparent button makes them 4, 5, 6 and 5.
  TRect margins(content.Left, content.Top, 100 - content.Right, 100 - content.Bottom);
  if (IsThemeBackgroundPartiallyTransparent(theme, kPushButton, 1)) {
    // Widths, not a rectangle: each side grows.
    ++margins.Left;
    ++margins.Top;
    ++margins.Right;
    ++margins.Bottom;
  }
  return margins;
}

TColor TkxWinXPLookAndFeelPainterMeta::ButtonTextColor(TkxButtonState AState) const {
  COLORREF color;
  HTHEME theme = ThemeOf(totButton);
  // Both a missing theme and a colour the theme does not define lead to the standard colour below.
  if (theme && SUCCEEDED(GetThemeColor(theme, kPushButton, ButtonStateToThemeState(AState),
                                       kTextColorProperty, &color)))
    return static_cast<TColor>(color);
  return StandardPainter().ButtonTextColor(AState);
}

void TkxWinXPLookAndFeelPainterMeta::PaintButtonFace(TkxCanvas* ACanvas, const TRect& R,
                                                     TkxButtonState AState) const {
  HTHEME theme = ThemeOf(totButton);
  if (!theme) return StandardPainter().PaintButtonFace(ACanvas, R, AState);
  DrawThemePart(ACanvas, theme, kPushButton, ButtonStateToThemeState(AState), R);
}

// With a theme, the colours and ABorder have no effect, since the theme's push button brings its
// own; they matter to the fallback alone.
void TkxWinXPLookAndFeelPainterMeta::PaintButton(TkxCanvas* ACanvas, const TRect& R,
                                                 TColor ATextColor, TColor AFaceColor, bool ABorder,
                                                 TkxButtonState AState,
                                                 const AnsiString& ACaption) const {
  HTHEME theme = ThemeOf(totButton);
  if (!theme)
    return StandardPainter().PaintButton(ACanvas, R, ATextColor, AFaceColor, ABorder, AState,
                                         ACaption);
  const int state = ButtonStateToThemeState(AState);
  DrawThemePart(ACanvas, theme, kPushButton, state, R);
  if (ACaption.empty()) return;
  const std::wstring text = ToThemeText(ACaption);
  RECT r = R;
  // Without DT_NOPREFIX, unlike ThemedTextFlags: an ampersand in the caption underlines the next
  // character.
  DrawThemeText(theme, ACanvas->Handle(), kPushButton, state, text.c_str(),
                static_cast<int>(text.size()), DT_CENTER | DT_VCENTER | DT_SINGLELINE, 0, &r);
}

void TkxWinXPLookAndFeelPainterMeta::PaintArrowButton(TkxCanvas* ACanvas, const TRect& R,
                                                      bool APaintFace, TkxArrowDirection ADirection,
                                                      TkxButtonState AState) const {
  HTHEME theme = ThemeOf(totScrollBar);
  if (!theme) return StandardPainter().PaintArrowButton(ACanvas, R, APaintFace, ADirection, AState);
  // The states come in blocks of four per direction: direction value 2 with the pressed state
  // gives 4 * 2 + 3 = 11. APaintFace plays no part here, as the themed arrow includes its face.
  DrawThemePart(ACanvas, theme, kScrollArrow, 4 * ADirection + ItemThemeState(AState), R);
}

// ---------------------------------------------------------------------------
// Expand buttons

void TkxWinXPLookAndFeelPainterMeta::PaintExpandGlyph(TkxCanvas* ACanvas, const TRect& R,
                                                      TColor AFillColor, bool AExpanded) const {
  HTHEME theme = ThemeOf(totTreeView);
  if (!theme) return StandardPainter().PaintExpandGlyph(ACanvas, R, AFillColor, AExpanded);
  // State 1 is the closed glyph, 2 the opened one.
  DrawThemePart(ACanvas, theme, kTreeGlyph, AExpanded ? 2 : 1, R);
  // Keeps later painting of the background from covering the glyph. The exclusion is still in
  // force when the method returns.
  ACanvas->ExcludeClipRect(R);
}

void TkxWinXPLookAndFeelPainterMeta::PaintGroupExpandButton(TkxCanvas* ACanvas, const TRect& R,
                                                            TkxButtonState AState,
                                                            bool AExpanded) const {
  HTHEME theme = ThemeOf(totExplorerBar);
  if (!theme) return StandardPainter().PaintGroupExpandButton(ACanvas, R, AState, AExpanded);
  // This button has three states, so default and disabled are drawn as normal.
  const int state = AState == kxbsHot ? 2 : AState == kxbsPressed ? 3 : 1;
  DrawThemePart(ACanvas, theme, AExpanded ? kGroupExpanded : kGroupCollapsed, state, R);
}

void TkxWinXPLookAndFeelPainterMeta::PaintExpandButton(TkxCanvas* ACanvas, const TRect& R,
                                                       TColor AFillColor, TColor AFrameColor,
                                                       bool AExpanded) const {
  if (!ThemeOf(totTreeView))
    return StandardPainter().PaintExpandButton(ACanvas, R, AFillColor, AFrameColor, AExpanded);
  // PaintExpandGlyph fetches the handle itself and excludes R from clipping. Its themed path does
  // not use the fill colour, so clDefault merely fills the argument.
  PaintExpandGlyph(ACanvas, R, clDefault, AExpanded);
}

int TkxWinXPLookAndFeelPainterMeta::ExpandButtonSize() const {
  HTHEME theme = ThemeOf(totTreeView);
  // The width alone is returned, so the glyph is taken to be square; measured in its opened state.
  return theme ? TruePartSize(theme, kTreeGlyph, 2).cx : StandardPainter().ExpandButtonSize();
}

int TkxWinXPLookAndFeelPainterMeta::GroupExpandButtonSize() const {
  HTHEME theme = ThemeOf(totExplorerBar);
  // Measured on the collapsed button and used for the expanded one as well.
  return theme ? TruePartSize(theme, kGroupCollapsed, 1).cx
               : StandardPainter().GroupExpandButtonSize();
}

// Tests the button's actual shape rather than its rectangle. P must be in the same coordinates as
// R, because the region is built from R.
bool TkxWinXPLookAndFeelPainterMeta::IsPointInGroupExpandButton(const TRect& R,
                                                                const TPoint& P) const {
  HTHEME theme = ThemeOf(totExplorerBar);
  HRGN region = nullptr;
  RECT r = R;
  // The handle is tested first, so no call is made without a theme. A failed call or a null region
  // also leads to the standard test.
  if (!theme || FAILED(GetThemeBackgroundRegion(theme, nullptr, kGroupCollapsed, 1, &r, &region)) ||
      !region)
    return StandardPainter().IsPointInGroupExpandButton(R, P);
  const bool result = PtInRegion(region, P.X, P.Y);
  // The region was made for this call and would leak if not deleted here.
  DeleteObject(region);
  return result;
}

int TkxWinXPLookAndFeelPainterMeta::SmallExpandButtonSize() const {
  // The theme has one glyph size here, so small and ordinary buttons measure the same.
  return ThemeOf(totTreeView) ? ExpandButtonSize() : StandardPainter().SmallExpandButtonSize();
}

// ---------------------------------------------------------------------------
// Check boxes and radio buttons

namespace {

int CheckThemeState(bool AChecked, TkxButtonState AState) {
  // Unchecked states are 1 to 4 and checked ones 5 to 8: checked and hot gives 4 + 2 = 6. Check
  // boxes and radio buttons use the same numbering.
  return (AChecked ? 4 : 0) + ItemThemeState(AState);
}

}  // namespace

int TkxWinXPLookAndFeelPainterMeta::CheckBorderWidth() const {
  // The frame is part of the themed image, so no room is set aside for it.
  return ThemeOf(totButton) ? 0 : StandardPainter().CheckBorderWidth();
}

void TkxWinXPLookAndFeelPainterMeta::PaintCheckFrame(TkxCanvas* ACanvas, const TRect& R,
                                                     TkxButtonState AState) const {
  // The themed check box is one image; it has no frame of its own.
  if (!ThemeOf(totButton)) StandardPainter().PaintCheckFrame(ACanvas, R, AState);
}

void TkxWinXPLookAndFeelPainterMeta::PaintCheckGlyph(TkxCanvas* ACanvas, const TRect& R,
                                                     TColor AMarkColor, bool AChecked,
                                                     TkxButtonState AState) const {
  HTHEME theme = ThemeOf(totButton);
  if (!theme) return StandardPainter().PaintCheckGlyph(ACanvas, R, AMarkColor, AChecked, AState);
  // AMarkColor is not used, as the theme's image contains the mark.
  DrawThemePart(ACanvas, theme, kCheckBox, CheckThemeState(AChecked, AState), R);
}

void TkxWinXPLookAndFeelPainterMeta::PaintRadioButton(TkxCanvas* ACanvas, int ALeft, int ATop,
                                                      TColor ABkColor, bool AChecked,
                                                      TkxButtonState AState, bool AHighlighted,
                                                      bool AHighlightedWhenEnabled) const {
  HTHEME theme = ThemeOf(totButton);
  if (!theme)
    return StandardPainter().PaintRadioButton(ACanvas, ALeft, ATop, ABkColor, AChecked, AState,
                                              AHighlighted, AHighlightedWhenEnabled);
  const int state = CheckThemeState(AChecked, AState);
  // The caller gives only the top left corner, so the theme's size for this very state completes
  // the rectangle.
  const TSize size = TruePartSize(theme, kRadioButton, state);
  DrawThemePart(ACanvas, theme, kRadioButton, state, Bounds(ALeft, ATop, size.cx, size.cy));
}

TSize TkxWinXPLookAndFeelPainterMeta::CheckBoxSize() const {
  HTHEME theme = ThemeOf(totButton);
  // State 5 is checked and normal.
  return theme ? TruePartSize(theme, kCheckBox, 5) : StandardPainter().CheckBoxSize();
}

// ---------------------------------------------------------------------------
// Header cells

void TkxWinXPLookAndFeelPainterMeta::PaintHeaderCell(
    TkxCanvas* ACanvas, const TRect& R, const TRect& ATextRect, TkxBorders ANeighbours,
    TkxBorders ABorders, TkxButtonState AState, const TkxTextAlignment& AAlignment,
    const AnsiString& AText, TFont* AFont, TColor ATextColor, TColor ABkColor,
    TkxCustomDrawEvent AOnCustomDraw, void* AData) const {
  HTHEME theme = ThemeOf(totHeader);
  if (!theme)
    return StandardPainter().PaintHeaderCell(ACanvas, R, ATextRect, ANeighbours, ABorders, AState,
                                             AAlignment, AText, AFont, ATextColor, ABkColor,
                                             AOnCustomDraw, AData);
  // A header item has three states here; default and disabled are drawn as normal.
  const int state = AState == kxbsHot ? 2 : AState == kxbsPressed ? 3 : 1;
  DrawThemePart(ACanvas, theme, kHeaderItem, state, R);
  TRect textRect = ATextRect;
  // The text follows the pressed look by one pixel right and down: (4, 2, 90, 18) becomes (5, 3,
  // 91, 19). The cell itself does not move.
  if (AState == kxbsPressed) OffsetRect(textRect, 1, 1);
  PaintThemedText(ACanvas, theme, ATextColor, AFont, AText, AAlignment, textRect, kHeaderItem,
                  state);
}

void TkxWinXPLookAndFeelPainterMeta::PaintSortMark(TkxCanvas* ACanvas, const TRect& R,
                                                   bool AAscending) const {
  // Drawn the same way with or without a theme, in one colour for both colour arguments.
  DrawSortMark(ACanvas, R, AAscending, clBtnShadow, clBtnShadow);
}

int TkxWinXPLookAndFeelPainterMeta::HeaderEdgeWidth() const {
  HTHEME theme = ThemeOf(totHeader);
  if (!theme) return StandardPainter().HeaderEdgeWidth();
  const TRect content = MeasuredContent(theme, kHeaderItem, 1);
  // The mean of the left and top margins, rounded down: 3 and 4 give 3.
  return (content.Left + content.Top) / 2;
}

void TkxWinXPLookAndFeelPainterMeta::PaintHeaderGlyphButton(
    TkxCanvas* ACanvas, const TRect& R, TkxButtonState AState, int AGlyphIndex, TColor ABkColor,
    TkxCustomDrawEvent AOnCustomDraw, void* AData) const {
  // Goes to the flat painter whether or not themes are active.
  TkxFlatLookAndFeelPainter::StaticClass().PaintHeaderGlyphButton(ACanvas, R, AState, AGlyphIndex,
                                                                  ABkColor, AOnCustomDraw, AData);
}

// ---------------------------------------------------------------------------
// Footer

void TkxWinXPLookAndFeelPainterMeta::PaintFooterCell(TkxCanvas* ACanvas, const TRect& R,
                                                     const TkxTextAlignment& AAlignment,
                                                     const AnsiString& AText, TFont* AFont,
                                                     TColor ATextColor, TColor ABkColor,
                                                     TkxCustomDrawEvent AOnCustomDraw,
                                                     void* AData) const {
  HTHEME theme = ThemeOf(totTrackBar);
  if (!theme)
    return StandardPainter().PaintFooterCell(ACanvas, R, AAlignment, AText, AFont, ATextColor,
                                             ABkColor, AOnCustomDraw, AData);
  // The track of a track bar serves as the cell's background, so FooterCellBorderWidth measures
  // that same part to stay in step.
  DrawThemePart(ACanvas, theme, kTrackBarTrack, 1, R);
  PaintThemedText(ACanvas, theme, ATextColor, AFont, AText, AAlignment, GetFooterCellTextBounds(R),
                  kTrackBarTrack, 1);
}

int TkxWinXPLookAndFeelPainterMeta::FooterCellBorderWidth() const {
  HTHEME theme = ThemeOf(totTrackBar);
  if (!theme) return StandardPainter().FooterCellBorderWidth();
  return MeasuredContent(theme, kTrackBarTrack, 1).Left;
}

void TkxWinXPLookAndFeelPainterMeta::PaintFooterBorder(TkxCanvas* ACanvas, const TRect& R) const {
  HTHEME theme = ThemeOf(totEdit);
  if (!theme) return StandardPainter().PaintFooterBorder(ACanvas, R);
  RECT r = R;
  // Part 0 and state 0 name no particular part: the edge is drawn around the four sides of R, and
  // null says the inner rectangle is not wanted.
  DrawThemeEdge(theme, ACanvas->Handle(), 0, 0, &r, BDR_RAISEDINNER, BF_RECT, nullptr);
}

// ---------------------------------------------------------------------------
// Small buttons

void TkxWinXPLookAndFeelPainterMeta::PaintCloseButton(TkxCanvas* ACanvas, const TRect& R,
                                                      TkxButtonState AState) const {
  HTHEME theme = ThemeOf(totWindow);
  if (!theme) return StandardPainter().PaintCloseButton(ACanvas, R, AState);
  DrawThemePart(ACanvas, theme, kSmallCloseButton, ItemThemeState(AState), R);
}

TSize TkxWinXPLookAndFeelPainterMeta::CloseButtonSize() const {
  HTHEME theme = ThemeOf(totWindow);
  if (!theme) return StandardPainter().CloseButtonSize();
  const TSize size = TruePartSize(theme, kSmallCloseButton, 1);
  // Four pixels more than the image each way, so 13 by 13 becomes 17 by 17. PaintCloseButton fills
  // whatever rectangle it is given.
  return TSize(size.cx + 4, size.cy + 4);
}

void TkxWinXPLookAndFeelPainterMeta::PaintFilterDropDownButton(TkxCanvas* ACanvas, const TRect& R,
                                                               bool AActive,
                                                               TkxButtonState AState) const {
  HTHEME theme = ThemeOf(totComboBox);
  if (!theme) return StandardPainter().PaintFilterDropDownButton(ACanvas, R, AActive, AState);
  // AActive makes no difference in the themed drawing.
  DrawThemePart(ACanvas, theme, kComboDropDown, ItemThemeState(AState), R);
}

// ---------------------------------------------------------------------------
// Tabs

void TkxWinXPLookAndFeelPainterMeta::PaintTab(TkxCanvas* ACanvas, const TRect& R,
                                              const AnsiString& AText, TFont* AFont,
                                              TColor ATextColor, bool AVertical,
                                              TkxBorders ABorders, TkxButtonState AState) const {
  HTHEME theme = ThemeOf(totTab);
  if (!theme)
    return StandardPainter().PaintTab(ACanvas, R, AText, AFont, ATextColor, AVertical, ABorders,
                                      AState);
  // An empty tab has nothing to show, and the vertical path would ask for bitmaps without pixels.
  if (R.IsEmpty()) return;
  const int state = ItemThemeState(AState);
  // The pressed state stands for the selected tab.
  const bool selected = AState == kxbsPressed;
  // The tab as if it were horizontal, at the origin: its ends without a
  // border run on beyond the tab so that the theme's rounded ends are cut off.
  const int length = AVertical ? R.Height() : R.Width();
  // Depth is the extent across the tab: a vertical tab 20 wide and 60 high has length 60 and depth
  // 20.
  const int depth = AVertical ? R.Width() : R.Height();
  TRect part(0, 0, length, depth);
  // For a horizontal tab of 60 by 20 without a left border, part becomes (-2, 0, 60, 20), or (-2,
  // 1, 60, 20) when not selected, while the clip stays (0, 0, 60, 20).
  if (!ABorders.Contains(AVertical ? bTop : bLeft)) part.Left -= 2;
  if (!ABorders.Contains(AVertical ? bBottom : bRight)) part.Right += 2;
  // The tabs that are not selected stand back a pixel from the others.
  if (!selected) ++part.Top;
  const RECT clip{0, 0, length, depth};
  HDC dc = ACanvas->Handle();
  if (AVertical) {
    // Drawn lying down off screen, over what the canvas already shows, then
    // stood up: rows become columns.
    TTransposeDib upright(R.Width(), R.Height()), lying(length, depth);
    // The present background is copied in first, so that places the theme leaves transparent, such
    // as rounded corners, still show it at the end.
    BitBlt(upright.DC(), 0, 0, R.Width(), R.Height(), dc, R.Left, R.Top, SRCCOPY);
    lying.TransposeFrom(upright);
    RECT pr = part;
    DrawThemeBackground(theme, lying.DC(), kTabItem, state, &pr, &clip);
    // The lying tab's top becomes the upright one's left side and its left end the upper end,
    // which is why bTop and bBottom were matched to left and right above.
    upright.TransposeFrom(lying);
    BitBlt(dc, R.Left, R.Top, R.Width(), R.Height(), upright.DC(), 0, 0, SRCCOPY);
  } else {
    // No bitmap is needed here: the part moves from the origin to the tab's place, and the tab's
    // own rectangle does the clipping.
    OffsetRect(part, R.Left, R.Top);
    RECT pr = part, cr = R;
    DrawThemeBackground(theme, dc, kTabItem, state, &pr, &cr);
  }
  TkxTextAlignment centred;
  centred.Horz = taCenter;
  centred.Vert = vaCenter;
  // Drawn straight onto the canvas after the background, so the caption of a vertical tab is not
  // transposed with it.
  PaintThemedText(ACanvas, theme, ATextColor, AFont, AText, centred, R, kTabItem, state);
}

void TkxWinXPLookAndFeelPainterMeta::PaintTabFrame(TkxCanvas* ACanvas, const TRect& R,
                                                   bool AVertical, TkxBorders ABorders,
                                                   int ASide) const {
  // Themed tabs are drawn whole by PaintTab.
  if (!ThemeOf(totTab)) StandardPainter().PaintTabFrame(ACanvas, R, AVertical, ABorders, ASide);
}

void TkxWinXPLookAndFeelPainterMeta::PaintTabArea(TkxCanvas* ACanvas, const TRect& R,
                                                  bool AVertical, TkxBorders ABorders) const {
  HTHEME theme = ThemeOf(totTab);
  if (!theme) return StandardPainter().PaintTabArea(ACanvas, R, AVertical, ABorders);
  // Content starts out equal to R, so a theme that does not answer yields margins of 0.
  RECT bounds = R, content = R;
  GetThemeBackgroundContentRect(theme, ACanvas->Handle(), kTabPane, 0, &bounds, &content);
  // Only the pane's edge towards the tabs is to show: the pane reaches past
  // the other sides by its margins, and 10 pixels past the far side.
  TRect pane = R;
  // Vertical tabs leave the pane's left edge in view; the top, bottom and right edges are pushed
  // out of R.
  if (AVertical) {
    pane.Top -= content.top - R.Top;
    pane.Bottom += R.Bottom - content.bottom;
    pane.Right += 10;
  } else {
    // With R (0, 0, 200, 30) and content (2, 2, 197, 27), the pane becomes (-2, 0, 203, 40), and
    // inside R only its top edge is left to see.
    pane.Left -= content.left - R.Left;
    pane.Right += R.Right - content.right;
    pane.Bottom += 10;
  }
  // Clipping to the original area keeps the enlarged pane from painting over its surroundings.
  DrawThemePart(ACanvas, theme, kTabPane, 0, pane, &bounds);
}

int TkxWinXPLookAndFeelPainterMeta::TabFrameOffset(bool AVertical) const {
  // A fixed pixel with a theme, whichever way the tabs run.
  return ThemeOf(totTab) ? 1 : StandardPainter().TabFrameOffset(AVertical);
}

int TkxWinXPLookAndFeelPainterMeta::TabAreaOffset(bool AVertical) const {
  return ThemeOf(totTab) ? 1 : StandardPainter().TabAreaOffset(AVertical);
}

// ---------------------------------------------------------------------------
// Scroll bars

void TkxWinXPLookAndFeelPainterMeta::PaintScrollBarPart(TkxCanvas* ACanvas, bool AHorizontal,
                                                        TkxButtonState AState,
                                                        TkxScrollBarPart APart,
                                                        const TRect& R) const {
  HTHEME theme = ThemeOf(totScrollBar);
  if (!theme) return StandardPainter().PaintScrollBarPart(ACanvas, AHorizontal, AState, APart, R);
  // A disabled scroll bar shows no thumb, so nothing is drawn for it.
  if (APart == sbpNone || R.IsEmpty() || (APart == sbpThumbnail && AState == kxbsDisabled)) return;
  const int state = ItemThemeState(AState);
  switch (APart) {
    case sbpLineUp:
    case sbpLineDown:
      // The direction comes from the bar's orientation and the part; PaintArrowButton then works
      // out the state number itself.
      PaintArrowButton(ACanvas, R, true, ScrollBarArrowDirection(AHorizontal, APart), AState);
      break;
    case sbpThumbnail:
      DrawThemePart(ACanvas, theme, AHorizontal ? kThumbHorz : kThumbVert, state, R);
      // The gripper lies on the thumb, so it has to be drawn second. It gets state 0 whatever the
      // thumb's state is.
      DrawThemePart(ACanvas, theme, AHorizontal ? kGripperHorz : kGripperVert, 0, R);
      break;
    case sbpPageUp:
      // Page areas take the same state numbers as the thumb, and orientation only chooses the
      // part.
      DrawThemePart(ACanvas, theme, AHorizontal ? kPageUpHorz : kPageUpVert, state, R);
      break;
    case sbpPageDown:
      DrawThemePart(ACanvas, theme, AHorizontal ? kPageDownHorz : kPageDownVert, state, R);
      break;
    default:
      break;
  }
}
