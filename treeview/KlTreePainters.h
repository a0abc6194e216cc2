// The main tree column's four small painters: tree lines, expand buttons,
// check boxes and radio buttons, and the item's two images, with the dotted
// line drawer they share and the drag image built from the selected rows.
// Each painter consumes the cell from its left edge (from its right edge in
// a right-aligned tree), exactly as the hit test measures it. The decisions
// (which glyph, which flags, which segments, how far) are pure functions,
// so that tables test them without painting.
#pragma once

#include <windows.h>

#include <vector>

#include "Bitmaps.h"
#include "ImgList.h"
#include "KlTreeItem.h"
#include "KlTreeStartup.h"
#include "KlUxTheme.h"
#include "Types.h"

class TCustomKlTree;

// --- check boxes and radio buttons

// The cell of a six-cell glyph strip: 0 unchecked, 1 unchecked disabled,
// 2 checked, 3 checked disabled, 4 grayed, 5 grayed disabled. Radio buttons
// use cells 0 to 3.
int KlCheckGlyphCell(TKlItemCheckBoxType Type, TCheckBoxState State, bool Enabled);
// The DrawFrameControl state flags (DFC_BUTTON) of the classic look.
UINT KlCheckFrameFlags(TKlItemCheckBoxType Type, TCheckBoxState State, bool Enabled);

// The "BUTTON" theme class's parts and the "TREEVIEW" class's glyph part.
inline constexpr int KlBpRadioButton = 2;
inline constexpr int KlBpCheckBox = 3;
inline constexpr int KlTvpGlyph = 2;
inline constexpr int KlGlpsClosed = 1;
inline constexpr int KlGlpsOpened = 2;

int KlCheckThemePart(TKlItemCheckBoxType Type);
int KlCheckThemeState(TKlItemCheckBoxType Type, TCheckBoxState State, bool Enabled);
int KlGlyphThemeState(bool Expanded);

// --- expand buttons

TKlTreeButtonPicture KlButtonPicture(bool HasChildren, bool Expanded);

// Whether the cell painter draws a row's expand button, and whether the
// button shows the item as having children (a forced button does).
struct TKlButtonInput {
  bool ShowButtons = true;
  bool ShowRootButtons = true;
  bool ShowLeafButton = false;
  bool TopLevel = false;
  bool SuppressButtons = false;
  bool ShownChildren = false;  // children the filter does not hide
  bool ForceButtons = false;
};
bool KlWantsButton(const TKlButtonInput& In, bool& HasChildren);

// --- images

// Focused, selected and expanded items show their state images.
bool KlShowsStateImage(TKlTreeItem* Item);
// The drawing style an image list gets for the item; Current when the
// settings leave it alone.
TDrawingStyle KlImageDrawingStyle(bool ChangeStateImage, bool RowSelect, bool Selected, bool Cut,
                                  bool Focused, TDrawingStyle Current);

// Where the second and the main image go, measured from the left edge the
// image painter starts at, and how far that edge moves.
struct TKlImagesInput {
  int ItemIndent = 17;
  bool CheckGap = false;  // the item shows a check box and check boxes are shown
  bool HasList2 = false;  // Images2, or Images standing in for it
  int Width2 = 0;
  bool Valid2 = false;  // the second index lies in its list
  bool ShowEmpty2 = false;
  bool HasList = false;  // Images
  int Width = 0;
  bool Valid = false;
  bool ShowEmpty = false;
};
struct TKlImagesPlan {
  bool Draw2 = false, Flag2 = false;  // paint the second image / its drawn mark
  int Left2 = 0;
  bool Draw = false, Flag = false;
  int Left = 0;
  int Advance = 0;
};
TKlImagesPlan KlPlanImages(const TKlImagesInput& In);

// --- tree lines

// One horizontal or vertical segment; the end point is not drawn.
struct TKlLineSegment {
  int X1, Y1, X2, Y2;
  bool operator==(const TKlLineSegment&) const = default;
};

// Draws one segment in the canvas pen, or with Dotted the pixels whose
// x + y is even, so that crossing lines share their dots.
void DrawTreeLine(TCanvas* Canvas, int X1, int Y1, int X2, int Y2, bool Dotted);
// The same for Count segments at once.
void DrawTreeLines(TCanvas* Canvas, const TKlLineSegment* Segments, size_t Count, bool Dotted);

// What the lines of a row depend on besides the geometry. "Shown" siblings
// are those the filter does not hide; "draws" means a later sibling that does
// not suppress its lines.
struct TKlRowRelations {
  int Level = 0;
  bool Suppress = false;
  bool HasPrevShown = false;
  bool HasNextShown = false;
  bool NextDraws = false;
  bool TopHasNextShown = false;  // of the top-level ancestor (level above 0)
  // For the ancestors from level 1 down to the parent: its line continues
  // below (a next shown sibling and a later one that draws lines).
  std::vector<bool> AncestorContinues;
};
struct TKlLinesGeometry {
  TRect C;        // the remaining cell, one pixel taller than the row
  int RowBottom;  // the row rectangle's bottom
  int ItemIndent = 17;
  bool ShowRoot = false;
  bool RightAligned = false;
};
// The segments of a row, and the cell edge after them (C.Left, or C.Right in
// a right-aligned tree), which is the item's connector column.
std::vector<TKlLineSegment> KlRowLineSegments(const TKlRowRelations& Rel, const TKlLinesGeometry& G,
                                              TRect& C);

// Finds an item's place among its siblings. It remembers the place found on
// each level, so that rows painted in display order find theirs in a step
// or two instead of searching their parent's children; a remembered place is
// checked before it is used, so no change to the tree can mislead it.
class TKlSiblingCursor {
 public:
  int IndexOf(TKlTreeItem* Item);

 private:
  std::vector<int> hints_;
};
TKlRowRelations KlRowLineRelations(TKlTreeItem* Item, bool Filtered, TKlSiblingCursor& Cursor);

// --- image pictures

// Draws image-list images from a copy of each image's picture (masked pixels
// black) and mask, made once: the platform's image-list drawing costs far
// more than two plain copies, and rows repeat the same few images. Styles
// that blend with the destination go to the list itself. The copies of a
// list are dropped when it changes or goes away.
class TKlImagePictures : public TObject {
  KL_CLASS_EXTERN(TKlImagePictures, TObject)
 public:
  TKlImagePictures() = default;
  ~TKlImagePictures() override;
  TKlImagePictures(const TKlImagePictures&) = delete;
  TKlImagePictures& operator=(const TKlImagePictures&) = delete;

  // The image at (X, Y) of Canvas, in the list's drawing style.
  void Draw(TCustomImageList* List, TCanvas* Canvas, int X, int Y, int Index);
  int Count() const { return static_cast<int>(entries_.size()); }

 private:
  struct TEntry {
    TCustomImageList* List;
    int Index;
    TDrawingStyle Style;
    HBITMAP Image, Mask;
  };
  const TEntry* Find(TCustomImageList* List, int Index, TDrawingStyle Style);
  void Forget(TCustomImageList* List);
  void ListChange(TObject* Sender);

  std::vector<TEntry> entries_;
  std::vector<TChangeLink*> links_;  // owned, one per list with copies
  HDC dc_ = nullptr;
};

// --- the painters

// What the painters read of the tree.
struct TKlTreePaintSettings {
  int ItemIndent = 17;
  bool ShowRoot = false;
  TPenStyle LinesStyle = psDot;
  TColor LinesColor = clBtnFace;
  bool FilteredVisibility = false;
  bool RightAlignedTree = false;
  // Expand buttons: the tree's theme handle while its theme is applied.
  kl::HTHEME TreeTheme = nullptr;
  HWND Window = nullptr;  // where the "BUTTON" theme is opened
  bool CustomPlusMinus = false;
  TBitmap* PlusPicture = nullptr;
  TBitmap* MinusPicture = nullptr;
  TBitmap* LeafPicture = nullptr;
  // The built-in 9 x 9 pictures, by TKlTreeButtonPicture.
  TBitmap* ButtonBitmaps[3] = {nullptr, nullptr, nullptr};
  bool PlusMinusTransparent = false;
  // Check boxes.
  bool ShowCheckboxes = false;
  bool CustomCheckboxes = false;
  TBitmap* CheckBoxGlyph = nullptr;
  TBitmap* RadioButtonGlyph = nullptr;
  int CheckBoxSize = 15;
  // Images.
  TCustomImageList* Images = nullptr;
  TCustomImageList* Images2 = nullptr;
  bool ShowEmptyImages = false;
  bool ShowEmptyImages2 = false;
  bool ChangeStateImage = false;
  bool RowSelect = true;
  // Asked for the index of an item whose own is -1; nil: -1 stays.
  TCustomKlTree* Tree = nullptr;
};

// The painters of one tree. R is the row rectangle and C the rest of the
// cell (view coordinates, C one pixel taller than the row); Bitmap is the
// cell painter's scratch bitmap, in which images, glyphs and frame controls
// are composed over a copy of the canvas pixels, so that nothing is drawn
// outside the cell.
class TKlTreePainters {
 public:
  explicit TKlTreePainters(const TKlTreePaintSettings& Settings) : s_(Settings) {}
  TKlTreePaintSettings& Settings() { return s_; }

  // Moves C.Left (C.Right) to the item's connector column.
  void DrawLines(TCanvas* Canvas, TKlTreeItem* Item, const TRect& R, TRect& C);
  // In the ItemIndent-wide column at C.Left; C does not move.
  void DrawButtons(TCanvas* Canvas, TKlTreeItem* Item, const TRect& R, const TRect& C,
                   TBitmap* Bitmap, bool HasChildren);
  // Only for items that show a check box; C moves by the box's width.
  void DrawCheckBoxes(TCanvas* Canvas, TKlTreeItem* Item, const TRect& R, TRect& C,
                      TBitmap* Bitmap);
  // The second, then the main image; sets the item's image-drawn marks.
  void DrawImages(TCanvas* Canvas, TKlTreeItem* Item, const TRect& R, TRect& C, TBitmap* Bitmap);

  // The check box's width and height as the painter draws it.
  TSize CheckBoxExtent(TKlTreeItem* Item);

  // A paint pass over many rows: between these the "BUTTON" theme data is
  // opened once instead of twice per check box, which cost more than the
  // rest of a row.
  void BeginPass() { inPass_ = true; }
  void EndPass();

 private:
  // The "BUTTON" theme as a single call opens it: for the tree's window
  // (measuring) or for none (drawing). Within a pass it stays open until
  // EndPass; Release closes it otherwise.
  kl::HTHEME ButtonTheme(bool ForWindow);
  void Release(kl::HTHEME Theme);
  // Copies Target's canvas pixels into Bitmap (resized to Target), lets Draw
  // paint on it and copies the result back.
  template <class F>
  void Compose(TCanvas* Canvas, const TRect& Target, TBitmap* Bitmap, F&& Draw);
  void DrawItemImage(TCanvas* Canvas, TCustomImageList* List, int Index, int Left, const TRect& C,
                     TBitmap* Bitmap);
  int PictureIndex(TKlTreeItem* Item, bool Second);

  TKlTreePaintSettings s_;
  bool inPass_ = false;
  kl::HTHEME passThemes_[2] = {nullptr, nullptr};  // for none, for the window
  bool passThemesOpened_[2] = {false, false};
  TKlSiblingCursor cursor_;
  TKlImagePictures pictures_;
};

// --- drag image

// The part of the rows the drag image covers: from the top of the first
// selected row to the bottom of the last, or with OneRow the only selected
// row. False: no image (no selected row, or more than one with OneRow).
struct TKlDragRow {
  bool Selected;
  TRect Rect;
};
bool KlDragSpan(bool OneRow, const std::vector<TKlDragRow>& Rows, int& Top, int& Bottom);
