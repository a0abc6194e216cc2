// Expand buttons, check boxes and radio buttons, item images, and the span
// of the drag image.
#include "KlTreePainters.h"

#include <algorithm>

#include "KlTools.h"
#include "KlTreeControl.h"
#include "KlVCLUtils.h"

namespace {

// GetThemePartSize: the size the part has without stretching.
constexpr int TrueSize = 1;

// A picture's size, or 0 by 0 for a missing or empty one.
TSize PictureSize(TBitmap* Picture) {
  // The null test here lets callers measure an unset picture; they then find a zero width and draw
  // nothing.
  if (!Picture || Picture->Empty()) return TSize{0, 0};
  return TSize{Picture->Width(), Picture->Height()};
}

// Rectangles that do not meet give an inverted result, not a zero one, so test it with KlEmpty
// before using its width or height.
TRect Intersection(const TRect& A, const TRect& B) {
  return TRect(std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
               std::min(A.Bottom, B.Bottom));
}

bool KlEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

// The row's middle, as the tree lines have it.
int RowMiddle(const TRect& C) { return C.Top + (C.Bottom - C.Top + 1) / 2; }

}  // namespace

// --- decisions

int KlCheckGlyphCell(TKlItemCheckBoxType Type, TCheckBoxState State, bool Enabled) {
  // Cells come in pairs, enabled then disabled: 0 and 1 unchecked, 2 and 3 checked, 4 and 5
  // grayed. A grayed box that is not three-state counts as unchecked, and a disabled grayed
  // three-state box gives 4 + 1 = 5.
  int cell = 0;
  if (Type == cbtThreeState)
    cell = State == cbChecked ? 2 : State == cbGrayed ? 4 : 0;
  else
    cell = State == cbChecked ? 2 : 0;
  return Enabled ? cell : cell + 1;
}

UINT KlCheckFrameFlags(TKlItemCheckBoxType Type, TCheckBoxState State, bool Enabled) {
  UINT flags = DFCS_BUTTONCHECK;
  if (Type == cbtRadioButton) {
    flags = DFCS_BUTTONRADIO;
    if (State == cbChecked) flags |= DFCS_CHECKED;
  } else if (Type == cbtThreeState && State == cbGrayed) {
    flags |= DFCS_CHECKED | DFCS_BUTTON3STATE;
  } else if (State == cbChecked) {
    flags |= DFCS_CHECKED;
  }
  if (!Enabled) flags |= DFCS_INACTIVE;
  return flags;
}

int KlCheckThemePart(TKlItemCheckBoxType Type) {
  return Type == cbtRadioButton ? KlBpRadioButton : KlBpCheckBox;
}

// A disabled checked box gives 5 + 3 = 8. Radio buttons have no mixed state, so a grayed one is
// drawn as unchecked.
int KlCheckThemeState(TKlItemCheckBoxType Type, TCheckBoxState State, bool Enabled) {
  // Normal states; the disabled one of each lies three further on.
  int state = 1;
  if (State == cbChecked)
    state = 5;
  else if (State == cbGrayed && Type != cbtRadioButton)
    state = 9;
  return Enabled ? state : state + 3;
}

int KlGlyphThemeState(bool Expanded) { return Expanded ? KlGlpsOpened : KlGlpsClosed; }

TKlTreeButtonPicture KlButtonPicture(bool HasChildren, bool Expanded) {
  if (!HasChildren) return kbpLeaf;
  return Expanded ? kbpMinus : kbpPlus;
}

// HasChildren is set even when the result is false. ForceButtons makes a childless item count as a
// parent, so it gets a plus or minus; without it such an item gets a button only through
// ShowLeafButton.
bool KlWantsButton(const TKlButtonInput& In, bool& HasChildren) {
  HasChildren = In.ShownChildren || In.ForceButtons;
  return In.ShowButtons && !In.SuppressButtons && (In.ShowRootButtons || !In.TopLevel) &&
         (HasChildren || In.ShowLeafButton);
}

bool KlShowsStateImage(TKlTreeItem* Item) {
  return Item->GetState(isFocused) || Item->GetState(isSelected) || Item->GetState(isExpanded);
}

// Without ChangeStateImage the list's own style stands. With RowSelect the style is always
// replaced, even by dsNormal, while without it only a cut item departs from the current style.
TDrawingStyle KlImageDrawingStyle(bool ChangeStateImage, bool RowSelect, bool Selected, bool Cut,
                                  bool Focused, TDrawingStyle Current) {
  if (!ChangeStateImage) return Current;
  if (RowSelect) {
    if (Selected || Cut) return dsSelected;
    return Focused ? dsFocus : dsNormal;
  }
  return Cut ? dsSelected : Current;
}

// Offsets count from the cell's leading edge, whichever side that is. With ItemIndent 18, a check
// box and two valid images 16 wide, the gap is 6, Left2 is 6, Left is 22 + 6 = 28 and Advance is
// 44. An empty image with its ShowEmpty setting on takes up width and sets its flag but is not
// drawn.
TKlImagesPlan KlPlanImages(const TKlImagesInput& In) {
  const int gap = In.ItemIndent / 3;
  TKlImagesPlan p;
  int x = 0;
  if (In.HasList2) {
    if (In.Valid2) {
      if (In.CheckGap) x += gap;
      p.Left2 = x;
      p.Draw2 = p.Flag2 = true;
      x += In.Width2;
    } else if (In.ShowEmpty2) {
      x += In.Width2;
      p.Flag2 = true;
    }
  }
  if (In.HasList) {
    if (In.Valid) {
      if (p.Flag2 || In.CheckGap) x += gap;
      p.Left = x;
      p.Draw = p.Flag = true;
      x += In.Width;
    } else if (In.ShowEmpty) {
      if (p.Flag2) x += gap;
      x += In.Width;
      p.Flag = true;
    }
  }
  p.Advance = x;
  return p;
}

// Takes the top of the first selected row and the bottom of the last, so Rows must run from top to
// bottom, and unselected rows between them fall inside the span. With no selected row Top and
// Bottom stay as the caller left them; with OneRow and several selected they are written although
// the result is false.
bool KlDragSpan(bool OneRow, const std::vector<TKlDragRow>& Rows, int& Top, int& Bottom) {
  int found = 0;
  for (const TKlDragRow& row : Rows) {
    if (!row.Selected) continue;
    if (found == 0) Top = row.Rect.Top;
    Bottom = row.Rect.Bottom;
    ++found;
  }
  return found > 0 && !(OneRow && found > 1);
}

// --- image pictures

namespace {

// A device-independent bitmap: blits between those are the platform's
// fastest, which a picture drawn for every row needs.
HBITMAP Dib(int Width, int Height, int Bits) {
  // BITMAPINFO itself has room for one colour only, and a one-bit bitmap needs two: entry 0 stays
  // black from the zeroing and entry 1 is set to white.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
  } info{};
  info.header.biSize = sizeof info.header;
  info.header.biWidth = Width;
  // A negative height makes the rows run from the top down.
  info.header.biHeight = -Height;
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(Bits);
  info.colours[1] = RGBQUAD{255, 255, 255, 0};
  void* bits = nullptr;
  return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits,
                          nullptr, 0);
}

}  // namespace

// The bitmaps can be deleted before the DC because Find and Draw select the previous object back
// each time; a bitmap still selected into a DC cannot be deleted.
TKlImagePictures::~TKlImagePictures() {
  for (const TEntry& e : entries_) {
    DeleteObject(e.Image);
    DeleteObject(e.Mask);
  }
  for (TChangeLink* link : links_) delete link;
  if (dc_) DeleteDC(dc_);
}

// Drops every copy made from the list along with its link, so the next Find registers a new link.
// Links that have lost their sender go too, whichever list they belonged to. The predicates free
// what they erase, since the entries are plain handles and pointers.
void TKlImagePictures::Forget(TCustomImageList* List) {
  std::erase_if(entries_, [&](const TEntry& e) {
    if (e.List != List) return false;
    DeleteObject(e.Image);
    DeleteObject(e.Mask);
    return true;
  });
  std::erase_if(links_, [&](TChangeLink* link) {
    if (link->Sender() != List && link->Sender()) return false;
    delete link;
    return true;
  });
}

void TKlImagePictures::ListChange(TObject* Sender) {
  Forget(static_cast<TCustomImageList*>(Sender));
}

// Returns the copy for this list, index and style, making it on first use. The pointer leads into
// entries_, so use it at once and do not hold it across another Find or Forget.
const TKlImagePictures::TEntry* TKlImagePictures::Find(TCustomImageList* List, int Index,
                                                       TDrawingStyle Style) {
  // A list freed since its copies were made has left its link without a
  // sender, and another list may live at its address now.
  TChangeLink* link = nullptr;
  for (TChangeLink* l : links_)
    if (l->Sender() == List) link = l;
  if (!link) {
    Forget(List);
    link = new TChangeLink;
    link->OnChange = TNotifyEvent(this, &TKlImagePictures::ListChange);
    List->RegisterChanges(link);
    links_.push_back(link);
  }
  for (const TEntry& e : entries_)
    if (e.List == List && e.Index == Index && e.Style == Style) return &e;

  const int w = List->Width(), h = List->Height();
  if (!dc_) dc_ = CreateCompatibleDC(nullptr);
  TEntry e{List, Index, Style, Dib(w, h, 32), Dib(w, h, 1)};
  const UINT style = Style == dsTransparent ? ILD_TRANSPARENT : ILD_NORMAL;
  HGDIOBJ old = SelectObject(dc_, e.Image);
  // Pixels the image leaves alone must stay black, so that they add nothing when Draw combines the
  // picture with SRCPAINT.
  PatBlt(dc_, 0, 0, w, h, BLACKNESS);
  ImageList_DrawEx(List->Handle(), Index, dc_, 0, 0, 0, 0, CLR_NONE, CLR_NONE, style);
  SelectObject(dc_, e.Mask);
  // Starting from white makes whatever the image does not cover count as transparent in the mask.
  PatBlt(dc_, 0, 0, w, h, WHITENESS);
  ImageList_DrawEx(List->Handle(), Index, dc_, 0, 0, 0, 0, CLR_NONE, CLR_NONE, style | ILD_MASK);
  SelectObject(dc_, old);
  entries_.push_back(e);
  return &entries_.back();
}

void TKlImagePictures::Draw(TCustomImageList* List, TCanvas* Canvas, int X, int Y, int Index) {
  const TDrawingStyle style = List->DrawingStyle();
  // Copies serve only masked images drawn in the normal or transparent style with no background
  // colour. Anything else, such as the dsSelected or dsFocus that DrawImages may set, is left to
  // the list's own drawing.
  const bool plain = (style == dsNormal || style == dsTransparent) && List->BkColor() == clNone &&
                     List->ImageType() == itImage && List->Masked();
  if (!plain) {
    List->Draw(Canvas, X, Y, Index, true);
    return;
  }
  const TEntry* e = Find(List, Index, style);
  HDC target = Canvas->Handle();
  const int w = List->Width(), h = List->Height();
  // The mask keeps the destination where it is white; the picture, black
  // there, adds the image's pixels everywhere else.
  HGDIOBJ old = SelectObject(dc_, e->Mask);
  // A one-bit source can take the target's text and background colours in a blit, so these are set
  // to black and white for the AND and put back afterwards, leaving the canvas's own text colours
  // as they were.
  const COLORREF text = SetTextColor(target, RGB(0, 0, 0));
  const COLORREF back = ::SetBkColor(target, RGB(255, 255, 255));
  BitBlt(target, X, Y, w, h, dc_, 0, 0, SRCAND);
  SetTextColor(target, text);
  ::SetBkColor(target, back);
  SelectObject(dc_, e->Image);
  BitBlt(target, X, Y, w, h, dc_, 0, 0, SRCPAINT);
  SelectObject(dc_, old);
}

// --- painters

template <class F>
void TKlTreePainters::Compose(TCanvas* Canvas, const TRect& Target, TBitmap* Bitmap, F&& Draw) {
  // Draw paints on the bitmap with its origin at Target's top left corner, so callers pass it
  // coordinates relative to Target. For an empty or inverted Target it is not called at all.
  const int w = Target.Right - Target.Left, h = Target.Bottom - Target.Top;
  if (w <= 0 || h <= 0) return;
  // The bitmap only grows, and is device-independent: remaking it for each
  // part of each row, or copying between device-dependent bitmaps, costs
  // more than all the rest of a row's painting.
  if (Bitmap->PixelFormat() != pf32bit) Bitmap->SetPixelFormat(pf32bit);
  // Each side grows on its own: a 20 by 16 bitmap asked for 16 by 18 becomes 20 by 18.
  if (Bitmap->Width() < w || Bitmap->Height() < h)
    Bitmap->SetSize(std::max<int>(w, Bitmap->Width()), std::max<int>(h, Bitmap->Height()));
  HDC dc = Bitmap->Canvas()->Handle();
  HDC target = Canvas->Handle();
  // The bitmap still holds the last part drawn, so the target's pixels are copied in first; they
  // are also what shows through where Draw leaves gaps.
  BitBlt(dc, 0, 0, w, h, target, Target.Left, Target.Top, SRCCOPY);
  Draw(Bitmap->Canvas(), dc);
  BitBlt(target, Target.Left, Target.Top, w, h, dc, 0, 0, SRCCOPY);
}

void TKlTreePainters::DrawButtons(TCanvas* Canvas, TKlTreeItem* Item, const TRect& R,
                                  const TRect& C, TBitmap* Bitmap, bool HasChildren) {
  (void)Bitmap;
  if (C.Left >= C.Right) return;
  const int indent = s_.ItemIndent;
  const int rowHeight = R.Bottom - R.Top + 1;
  // The button is centred in a strip one indent wide at the cell's outer edge, not in the whole
  // cell.
  const int column = s_.RightAlignedTree ? C.Right - indent : C.Left;
  const bool expanded = Item->GetExpanded();
  auto area = [&](int Width, int Height) {
    TRect a;
    kl::GetCenteredRect(Width, indent, Height, rowHeight, a);
    return TRect(column + a.Left, R.Top + a.Top, column + a.Right + 1, R.Top + a.Bottom + 1);
  };

  if (s_.TreeTheme) {
    const int state = KlGlyphThemeState(expanded);
    SIZE part{9, 9};
    kl::GetThemePartSize(s_.TreeTheme, Canvas->Handle(), KlTvpGlyph, state, nullptr, TrueSize,
                         &part);
    const TRect a = area(part.cx + 1, part.cy + 1);
    // The part keeps its full size and only the clip is cut to the cell, so a narrow column cuts
    // the glyph off and does not squeeze it.
    const TRect partRect(a.Left, a.Top, a.Left + part.cx, a.Top + part.cy);
    const TRect clip = Intersection(a, C);
    kl::DrawThemeBackground(s_.TreeTheme, Canvas->Handle(), KlTvpGlyph, state, partRect.Ptr(),
                            clip.Ptr());
    return;
  }

  const TKlTreeButtonPicture choice = KlButtonPicture(HasChildren, expanded);
  TBitmap* picture = nullptr;
  TRect a;
  TColor transparent = clNone;
  if (s_.CustomPlusMinus) {
    // The order must match the values of TKlTreeButtonPicture, which index the array.
    TBitmap* pictures[3] = {s_.PlusPicture, s_.MinusPicture, s_.LeafPicture};
    picture = pictures[choice];
    // All three pictures are placed by the size of the plus picture, so they share one top left
    // corner and a button does not jump when its item expands.
    const TSize size = PictureSize(s_.PlusPicture);
    a = area(size.cx, size.cy);
    if (picture && !picture->Empty())
      transparent = picture->Canvas()->Pixels(0, picture->Height() - 1);
  } else {
    picture = s_.ButtonBitmaps[choice];
    a = area(10, 10);
    // The white inside, never the black frame.
    if (picture && !picture->Empty())
      transparent = picture->Canvas()->Pixels(1, picture->Height() - 2);
  }
  if (!picture || picture->Empty()) return;
  const TRect whole(a.Left, a.Top, a.Left + picture->Width(), a.Top + picture->Height());
  const TRect shown = Intersection(whole, C);
  if (KlEmpty(shown)) return;
  // Moves the visible part into the picture's own coordinates: a picture at 4 in a cell that
  // begins at 6 is copied from its column 2 on.
  const TRect source(shown.Left - whole.Left, shown.Top - whole.Top, shown.Right - whole.Left,
                     shown.Bottom - whole.Top);
  if (s_.PlusMinusTransparent) {
    kl::DrawTransparentBitmapRect(Canvas->Handle(), picture->Handle(), shown.Left, shown.Top,
                                  source, transparent);
  } else {
    BitBlt(Canvas->Handle(), shown.Left, shown.Top, source.Width(), source.Height(),
           picture->Canvas()->Handle(), source.Left, source.Top, SRCCOPY);
  }
}

// Outside a pass each call opens a new handle, which the caller hands to Release. During a pass
// there is one handle for each value of ForWindow, kept until EndPass, and a failed open is
// remembered too, so it is not tried again for every row.
kl::HTHEME TKlTreePainters::ButtonTheme(bool ForWindow) {
  HWND window = ForWindow ? s_.Window : nullptr;
  if (!inPass_) return kl::OpenThemeData(window, L"BUTTON");
  if (!passThemesOpened_[ForWindow]) {
    passThemes_[ForWindow] = kl::OpenThemeData(window, L"BUTTON");
    passThemesOpened_[ForWindow] = true;
  }
  return passThemes_[ForWindow];
}

// Does nothing during a pass, when the handle is shared, so callers can pair it with ButtonTheme
// in either case.
void TKlTreePainters::Release(kl::HTHEME Theme) {
  if (!inPass_ && Theme) kl::CloseThemeData(Theme);
}

// Closes the handles kept for the pass, so none obtained during it may be used afterwards.
// Clearing the opened flags makes the next pass open the themes afresh.
void TKlTreePainters::EndPass() {
  inPass_ = false;
  for (int k = 0; k < 2; ++k) {
    if (passThemes_[k]) kl::CloseThemeData(passThemes_[k]);
    passThemes_[k] = nullptr;
    passThemesOpened_[k] = false;
  }
}

// A custom glyph is a strip of six cells, as KlCheckGlyphCell numbers them, so one of 78 by 13
// gives a box of 13 by 13. If no button theme can be opened, the size falls back to CheckBoxSize.
TSize TKlTreePainters::CheckBoxExtent(TKlTreeItem* Item) {
  const TKlItemCheckBoxType type = Item->CheckBoxType();
  if (s_.CustomCheckboxes) {
    const TSize size = PictureSize(type == cbtRadioButton ? s_.RadioButtonGlyph : s_.CheckBoxGlyph);
    return TSize{size.cx / 6, size.cy};
  }
  if (s_.TreeTheme) {
    if (kl::HTHEME theme = ButtonTheme(true)) {
      SIZE size{s_.CheckBoxSize, s_.CheckBoxSize};
      const int state = KlCheckThemeState(type, Item->CheckBoxState(), Item->CheckBoxEnabled());
      kl::GetThemePartSize(theme, nullptr, KlCheckThemePart(type), state, nullptr, TrueSize, &size);
      Release(theme);
      return TSize{size.cx, size.cy};
    }
  }
  return TSize{s_.CheckBoxSize, s_.CheckBoxSize};
}

// C is both input and output: it comes back without the space the box takes, ready for the next
// part of the cell. An item without a check box leaves it unchanged.
void TKlTreePainters::DrawCheckBoxes(TCanvas* Canvas, TKlTreeItem* Item, const TRect& R, TRect& C,
                                     TBitmap* Bitmap) {
  (void)R;
  if (!Item->ShowCheckBox()) return;
  const TKlItemCheckBoxType type = Item->CheckBoxType();
  const TCheckBoxState state = Item->CheckBoxState();
  const bool enabled = Item->CheckBoxEnabled();
  const bool right = s_.RightAlignedTree;
  const int middle = RowMiddle(C);
  const TSize size = CheckBoxExtent(Item);
  const int w = size.cx, h = size.cy;
  // The box's left edge; a right-aligned classic box keeps the original's
  // two-pixel shift to the right.
  int left = right ? C.Right - w : C.Left;
  const bool classic = !s_.CustomCheckboxes && !s_.TreeTheme;
  if (classic && right) left = C.Right - w + 2;
  const bool visible = right ? C.Left < C.Right : left < C.Right;

  if (visible && s_.CustomCheckboxes) {
    TBitmap* glyph = type == cbtRadioButton ? s_.RadioButtonGlyph : s_.CheckBoxGlyph;
    const TRect area = Intersection(TRect(left, middle - h / 2, left + w, middle + w / 2), C);
    // A missing glyph has width 0, so this test also keeps the null pointer from being used below.
    if (w > 0 && !KlEmpty(area)) {
      // Skips to the cell for the state, then past the columns cut off at the left: cell 3 of
      // width 13 begins at 39, or at 43 with four columns cut.
      const int cellLeft = KlCheckGlyphCell(type, state, enabled) * w + (area.Left - left);
      const int top = area.Top - (middle - h / 2);
      const TColor transparent = glyph->TransparentColor();
      HBITMAP image = glyph->Handle();
      Compose(Canvas, area, Bitmap, [&](TCanvas*, HDC DC) {
        kl::DrawTransparentBitmapRect(
            DC, image, 0, 0,
            TRect(cellLeft, top, cellLeft + area.Width(), std::min<int>(h, top + area.Height())),
            transparent);
      });
    }
  } else if (visible && s_.TreeTheme) {
    const TRect box(left, middle - h / 2, left + w, middle - h / 2 + h);
    // Both branches draw the same part and state; the first reuses the pass's handle, which needs
    // no Release because EndPass closes it.
    if (inPass_) {
      if (kl::HTHEME theme = ButtonTheme(false))
        kl::DrawThemeBackground(theme, Canvas->Handle(), KlCheckThemePart(type),
                                KlCheckThemeState(type, state, enabled), box.Ptr(), C.Ptr());
    } else {
      kl::DrawThemeBackgroundByClass(L"BUTTON", Canvas->Handle(), KlCheckThemePart(type),
                                     KlCheckThemeState(type, state, enabled), box, &C);
    }
  } else if (visible) {
    const TRect box(left, middle - w / 2, left + w - 1, middle - w / 2 + w - 1);
    const TRect area = Intersection(box, C);
    // The frame keeps the whole box, shifted to the clipped area's origin. A box from 20 to 32 in
    // a cell ending at 28 gives a frame from 0 to 12, of which Compose copies back 8 columns, so
    // the box is cut and not shrunk.
    RECT frame{box.Left - area.Left, box.Top - area.Top, box.Right - area.Left,
               box.Bottom - area.Top};
    Compose(Canvas, area, Bitmap, [&](TCanvas*, HDC DC) {
      DrawFrameControl(DC, &frame, DFC_BUTTON, KlCheckFrameFlags(type, state, enabled));
    });
  }
  // The space is taken even when the box did not fit. C may end up inverted, which DrawImages
  // checks for before it draws.
  if (right)
    C.Right -= w;
  else
    C.Left += w;
}

// The tree is asked only when the chosen index is -1. A missing state image does not fall back to
// the item's ordinary index, and any other index out of range is passed on for DrawImages to
// reject.
int TKlTreePainters::PictureIndex(TKlTreeItem* Item, bool Second) {
  const bool useState = KlShowsStateImage(Item);
  int index = Second ? (useState ? Item->StateImageIndex2() : Item->ImageIndex2())
                     : (useState ? Item->StateImageIndex() : Item->ImageIndex());
  if (index == -1 && s_.Tree)
    index = Second ? s_.Tree->DoGetPicture2(Item) : s_.Tree->DoGetPicture(Item);
  return index;
}

void TKlTreePainters::DrawItemImage(TCanvas* Canvas, TCustomImageList* List, int Index, int Offset,
                                    const TRect& C, TBitmap* Bitmap) {
  const int listWidth = List->Width(), listHeight = List->Height();
  // Limits the width to what is left of the cell after Offset; a width of 0 passes the test below
  // but Compose then draws nothing.
  const int width = std::min<int>(listWidth, C.Right - C.Left - Offset);
  if (width < 0) return;
  const int top = C.Top + (C.Bottom - C.Top + 1) / 2 - listHeight / 2;
  const bool right = s_.RightAlignedTree;
  // Right-aligned, Offset counts from the right edge and the image loses its left side. In a cell
  // from 0 to 50 with Offset 40, a 16 wide image gets width 10 at 0 and is drawn at 10 - 16 = -6,
  // so its right ten columns show.
  const int left = right ? C.Right - Offset - width : C.Left + Offset;
  const TRect target(left, top, left + width, top + listHeight);
  Compose(Canvas, target, Bitmap, [&](TCanvas* On, HDC) {
    pictures_.Draw(List, On, right ? width - listWidth : 0, 0, Index);
  });
}

void TKlTreePainters::DrawImages(TCanvas* Canvas, TKlTreeItem* Item, const TRect& R, TRect& C,
                                 TBitmap* Bitmap) {
  (void)R;
  if (C.Left >= C.Right) return;
  const bool selected = Item->GetState(isSelected), cut = Item->GetState(isCut),
             focused = Item->GetState(isFocused);
  // The style belongs to the list, which other items draw from too, so it is changed only around
  // Body and then put back.
  auto styled = [&](TCustomImageList* List, auto&& Body) {
    const TDrawingStyle saved = List->DrawingStyle();
    const TDrawingStyle style =
        KlImageDrawingStyle(s_.ChangeStateImage, s_.RowSelect, selected, cut, focused, saved);
    if (style != saved) List->SetDrawingStyle(style);
    Body();
    if (style != saved) List->SetDrawingStyle(saved);
  };

  // Without a list of its own the second image comes from Images, so both can be drawn from one
  // list.
  TCustomImageList* list2 = s_.Images2 ? s_.Images2 : s_.Images;
  TKlImagesInput in;
  in.ItemIndent = s_.ItemIndent;
  in.CheckGap = Item->ShowCheckBox() && s_.ShowCheckboxes;
  int index2 = -1, index = -1;
  if (list2) {
    index2 = PictureIndex(Item, true);
    in.HasList2 = true;
    in.Width2 = list2->Width();
    // Guards the drawing against indices outside the list, among them the -1 that means no image.
    in.Valid2 = index2 >= 0 && index2 < list2->Count();
    in.ShowEmpty2 = s_.ShowEmptyImages2;
  }
  if (s_.Images) {
    index = PictureIndex(Item, false);
    in.HasList = true;
    in.Width = s_.Images->Width();
    in.Valid = index >= 0 && index < s_.Images->Count();
    in.ShowEmpty = s_.ShowEmptyImages;
  }
  const TKlImagesPlan plan = KlPlanImages(in);
  if (plan.Draw2)
    styled(list2, [&] { DrawItemImage(Canvas, list2, index2, plan.Left2, C, Bitmap); });
  if (plan.Draw)
    styled(s_.Images, [&] { DrawItemImage(Canvas, s_.Images, index, plan.Left, C, Bitmap); });
  // Records whether each image has its place, which includes an empty one that was reserved. Where
  // there is no list, the item's earlier flag is written back unchanged.
  Item->SetImageDrawn(s_.Images ? plan.Flag : Item->ImageDrawn(),
                      list2 ? plan.Flag2 : Item->Image2Drawn());
  // Advance covers reserved empty images too, so the texts of items with and without a picture can
  // line up.
  if (s_.RightAlignedTree)
    C.Right -= plan.Advance;
  else
    C.Left += plan.Advance;
}

KL_CLASS_IMPL(TKlImagePictures)
