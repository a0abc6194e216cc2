// Line hints: the hint window the view shows over a cell whose text does not
// fit (or over every cell), after the pointer rested on it, and the messages
// that hide it again.
#include <algorithm>

#include "Forms.h"
#include "KlTreeControl.h"
#include "KlVCLUtils.h"
#include "Messages.h"

using kl::TKlHeaderSection;

namespace {

// The application's hint pauses count 0 as 1000 ms.
int PauseOrDefault(int Pause) { return Pause > 0 ? Pause : 1000; }

// The part of a hint before its first "|".
WideString ShortHintOf(const WideString& Hint) {
  // "Name|Full name" gives "Name", a hint without a bar is returned whole, and one that starts
  // with a bar gives an empty text.
  size_t bar = Hint.find(L'|');
  return bar == WideString::npos ? Hint : Hint.substr(0, bar);
}

}  // namespace

// Created on first use and disabled at once, as a new TTimer starts enabled. The same timer serves
// the delay before a hint and the time until it hides; FHintItem tells which of the two is
// running.
TTimer* TKlTreeView::LineHintTimer() {
  if (!FHintTimer) {
    FHintTimer = Create<TTimer>(this);
    FHintTimer->SetEnabled(false);
    FHintTimer->OnTimer = TNotifyEvent(this, &TKlTreeView::OnLineHintTimer);
  }
  return FHintTimer;
}

void TKlTreeView::OnLineHintTimer(TObject*) {
  // A timer that fires while the hint shows is the hide timer.
  if (FHintItem) return HideLineHint();
  // The timer stays enabled here, so it fires again after each interval until the editor is gone.
  if (FEditor) return;
  LineHintTimer()->SetEnabled(false);
  if (!FTree->HandleAllocated() || FTree->ComponentState().Contains(csDesigning)) return;
  TryShowLineHint(FHintCoord.X, FHintCoord.Y);
  // Only a hint that is still showing gets a hide timer; an OnShowLineHint
  // handler may have hidden it already.
  if (FTree->HideHintOnTimer() && FHintItem) {
    int timeout = FTree->LineHintTimeout();
    // A tree timeout of 0 or less falls back to the application's hide pause, and that one to 1000
    // ms.
    if (timeout <= 0) timeout = PauseOrDefault(Application ? Application->HintHidePause() : 0);
    LineHintTimer()->SetInterval(timeout);
    LineHintTimer()->SetEnabled(true);
  }
}

// GetItemAt returns the row at Y even when X hits no part of it. Here such a point counts as no
// item.
TKlTreeItem* TKlTreeView::HintItemAt(int X, int Y, int& SectionIndex) {
  TKlHitPart part = hpNone;
  TKlTreeItem* item = GetItemAt(X, Y, part, SectionIndex);
  return part == hpNone ? nullptr : item;
}

// The horizontal correction of a main column locked against scrolling.
static int LockedCorrection(TCustomKlTree* Tree, kl::TCustomKlHeader* Header) {
  int main = Tree->MainTreeColumn();
  kl::TKlHeaderSections* sections = Header->Sections();
  // With a LeftPosition of 40 and the main column locked this gives -40. Callers add it to the
  // scroll offset, 40 - 40 = 0, so the column's text is compared as if nothing were scrolled.
  if (Header->Visible() && main != -1 && main < sections->Count() &&
      sections->Item(main) == Header->LockedSection())
    return -Tree->LeftPosition();
  return 0;
}

// Decides only whether a hint is due at this point; ShowLineHint fetches the text again, places
// the window and may still decline.
void TKlTreeView::TryShowLineHint(int X, int Y) {
  int sectionIndex = -1;
  TKlTreeItem* item = HintItemAt(X, Y, sectionIndex);
  if (!item) return;
  kl::TKlHeaderSections* sections = FHeader->Sections();
  TKlHeaderSection* section = sectionIndex >= 0 && sectionIndex < sections->Count()
                                  ? sections->Item(sectionIndex)
                                  : nullptr;
  bool due = false;
  if (FTree->HintType() == shtHintOnly) {
    due = true;
  } else {
    WideString text;
    // The call may redirect section to the main column when a cell is empty. The tests below
    // therefore measure the column the text really comes from.
    GetLineHintText(item, section, text);
    if (FTree->LineHintMode() == shmAll) {
      due = true;
    } else if (FTree->LineHintMode() == shmLong) {
      const int main = FTree->MainTreeColumn();
      const bool columns = FTree->ShowColumns() && section;
      const bool inMain = !columns || section->Index() == main;
      int width = 0;
      if (item->IsHTML() && text.starts_with(L"<html>")) {
        // The item's column data leaves out the main column, so sections after it move down by
        // one: with main 1, section 3 uses entry 2.
        int column = columns && section->Index() > main ? section->Index() - 1 : sectionIndex;
        TKlHTMLData* data = inMain ? item->MainRenderData() : item->ColumnRenderData(column);
        if (data) width = reinterpret_cast<kl::TKlHTMLData*>(data)->TextSize.cx;
      } else if (HandleAllocated()) {
        Canvas()->Font()->Assign(Font());
        TRect r(0, 0, 0, 0);
        kl::DrawTextWide(Canvas()->Handle(), text.c_str(), -1, r, DT_CALCRECT | DT_NOPREFIX);
        width = r.Width();
      }
      const int L = LockedCorrection(FTree, FHeader);
      const int viewLeft = FTree->LeftPosition() + L;
      const int viewRight = ClientWidth() + FTree->LeftPosition() + L;
      // An item with a hint of its own gets it even when its text fits.
      if (!item->GetHint().empty()) {
        due = true;
      } else if (inMain) {
        // Due when the text is wider than the space it was drawn in, or when either end lies
        // outside the view. With TextLeft 20, TextRight 100 and a width of 95, 80 < 95 makes it
        // due.
        due = item->TextRight - item->TextLeft < width || viewRight < item->TextRight ||
              item->TextLeft < viewLeft;
      } else {
        // Cells keep a gap on both sides. An ItemIndent of 17 gives 5, so a section 100 wide has
        // room for 90 and a text of 95 is due.
        const int gap = FTree->ItemIndent() / 3;
        due = section->Width() - gap * 2 < width || section->Right() - gap > viewRight ||
              section->Left() + gap < viewLeft;
      }
    }
  }
  if (due && !FHintItem) ShowLineHint(item, section);
}

void TKlTreeView::GetLineHintText(TKlTreeItem* Item, TKlHeaderSection*& Section, WideString& Text) {
  TCustomKlTree* t = FTree;
  if (t->HintType() != shtMainText) {
    Text = ShortHintOf(Item->GetHint());
    // shtHintOnly ends here even with an empty text, which later means no hint. The remaining type
    // goes on to the cell or main text when the item has no hint.
    if (t->HintType() == shtHintOnly || !Text.empty()) return;
  }
  const TLineHintType type = t->LineHintType();
  if (type != lhtMainTextOnly && t->ShowColumns() && Section) {
    const bool virtualMode = t->VirtualityLevel() != vlNone;
    const int main = t->MainTreeColumn();
    const bool isMain = Section->Index() == main;
    // Stored texts and styles skip the main column, while virtual mode counts sections as they
    // are. With main 1, section 3 has k = 2 when stored and k = 3 when virtual.
    const int k = Section->Index() > main && !virtualMode ? Section->Index() - 1 : Section->Index();
    TKlCellStyle* style = nullptr;
    if (Item->UseStyles()) {
      if (virtualMode) {
        style = VirtStyle();
        t->DoVirtualStyleNeeded(Item, k, style);
      } else {
        style = Item->GetMainStyle();
        // A main style with InheritProps set holds for the other cells too. Otherwise the cell's
        // own style replaces it, if the item has one at k.
        if (!isMain && k < Item->GetStylesCount() && !(style && style->InheritProps))
          style = Item->GetStyles(k);
      }
    }
    // A cell not drawn as text has nothing to quote, so the main text stands in, unless only cell
    // texts are wanted.
    if (style && style->DrawStyle != KlhsText) {
      Text = type == lhtCellTextOnly ? WideString() : Item->GetText();
      return;
    }
    if (isMain) {
      Text = Item->GetText();
      return;
    }
    WideString cell;
    if (virtualMode) {
      cell = t->DoVirtualTextNeeded(Item, Section->Index());
    } else if (TKlWideStringList* texts = Item->ColumnText(); texts && k < texts->GetCount()) {
      cell = texts->Get(k);
    }
    // A password column shows its mask, in the hint as on the row.
    if (!cell.empty() && Section->Password()) cell = L"******";
    if (!cell.empty() || type == lhtCellTextOnly) {
      Text = cell;
      return;
    }
    // An empty cell: the main text, placed over the main column.
    kl::TKlHeaderSections* sections = t->Header()->Sections();
    // Section is a reference: changing it tells the caller to measure and place the hint by the
    // main column, or without a section when there is none.
    Section = main >= 0 && main < sections->Count() ? sections->Item(main) : nullptr;
  }
  Text = Item->GetText();
}

// The hint window's screen rectangle for Text with its top left at (X, Top).
static TRect LineHintBounds(TKlTreeView* View, kl::TKlHintWindow* Wnd, const WideString& Text,
                            int X, int Top) {
  // The limit of 10000 pixels leaves long texts room to stay on one line. A size of 100 by 18 at
  // screen point (50, 20) gives (50, 20, 151, 37).
  TRect size = Wnd->CalcHintRectW(10000, Text);
  TPoint p = View->ClientToScreen(TPoint(X, Top));
  return TRect(p.X, p.Y, p.X + size.Width() + 1, p.Y + size.Height() - 1);
}

void TKlTreeView::ShowLineHint(TKlTreeItem* Item, TKlHeaderSection* Section) {
  if (FTree->IsEditing() || FFrameSelecting) return;
  TRect row = GetItemRect(FRows->IndexOf(Item));
  if (row.Right <= row.Left || row.Bottom <= row.Top) return;
  WideString text;
  GetLineHintText(Item, Section, text);
  if (text.empty()) return;
  if (!FHintWnd) FHintWnd = Create<kl::TKlHintWindow>(this);
  FHintWnd->SetFont(Font());
  if (FTree->UseSystemHintColors()) {
    FHintWnd->SetColor(clInfoBk);
    FHintWnd->Font()->SetColor(clInfoText);
  } else {
    FHintWnd->SetColor(FTree->LineHintColor());
    FHintWnd->Font()->SetColor(FTree->TextColor());
  }
  FHintWnd->SetIsHTML(Item->IsHTML());
  const int L = LockedCorrection(FTree, FHeader);
  const int left = FTree->LeftPosition();
  int x = Item->TextLeft - left - L;
  if (FTree->ShowColumns() && Section && Section->Index() != FTree->MainTreeColumn())
    x = Section->Left() + FTree->ItemIndent() / 5 - left - L;
  // Text scrolled off to the left would start the hint outside the view: TextLeft 20 with a scroll
  // offset of 50 gives -30, which becomes 0.
  x = std::max(x, 0);
  TRect bounds = LineHintBounds(this, FHintWnd, text, x, row.Top);
  TPoint mouse = FHintCoord;
  if (FTree->ShowColumns()) mouse.Y += FTree->HeaderHeight();
  bool show = true;
  // The handler may replace the text. This copy shows whether it did, as the bounds then have to
  // be computed anew.
  const WideString offered = text;
  FTree->DoShowLineHint(Item, Section, text, FHintWnd, mouse, show);
  if (!show) return;
  if (text != offered) bounds = LineHintBounds(this, FHintWnd, text, x, row.Top);
  // Set only once the hint is really to show. From here on the next timer tick hides it, and moves
  // over the same item leave it alone.
  FHintItem = Item;
  FHintWnd->ActivateHintW(bounds, text);
}

// Also cancels a hint still waiting for its delay, since the shared timer is stopped in either
// case. Only the window handle is released; the FHintWnd object is kept for the next hint.
void TKlTreeView::HideLineHint() {
  FHintItem = nullptr;
  if (FHintTimer) FHintTimer->SetEnabled(false);
  if (FHintWnd && FHintWnd->HandleAllocated()) {
    ShowWindow(FHintWnd->Handle(), SW_HIDE);
    FHintWnd->ReleaseHandle();
  }
}

void TKlTreeView::LineHintMouseMove(int X, int Y) {
  if (FTree->LineHintMode() == shmNone || FFrameSelecting) return;
  // Windows also sends mouse moves without a change of position, for instance when a window
  // appears or vanishes under the pointer. Those must not restart the delay.
  if (X == FHintCoord.X && Y == FHintCoord.Y) return;
  TKlTreeItem* candidate = GetItemAtY(Y);
  // Moves within the row of the showing hint change nothing. With HideHintOnMove off, moving over
  // the empty area keeps the hint as well.
  if ((!FTree->HideHintOnMove() && !candidate) || candidate == FHintItem) return;
  // Has to come before the timer is started, because it stops it. Each accepted move so begins the
  // full delay again, and FHintCoord holds the point the timer will test.
  HideLineHint();
  FHintCoord = TPoint(X, Y);
  TTimer* timer = LineHintTimer();
  timer->SetInterval(PauseOrDefault(Application ? Application->HintShortPause() : 0));
  timer->SetEnabled(true);
}

void TKlTreeView::LineHintMessage(const TMessage& Message) {
  const UINT m = Message.Msg;
  const bool component = m == CM_ACTIVATE || m == CM_DEACTIVATE;
  if (FHintItem && FTree->HideHintOnMove()) {
    if ((m >= WM_MOUSEFIRST && m <= WM_MOUSEWHEEL) || m == WM_NCMOUSEMOVE) {
      // These carry screen coordinates; the others client ones.
      POINT p{static_cast<short>(LOWORD(Message.LParam)),
              static_cast<short>(HIWORD(Message.LParam))};
      if ((m == WM_NCMOUSEMOVE || m == WM_MOUSEWHEEL) && HandleAllocated())
        ::ScreenToClient(Handle(), &p);
      int section = -1;
      if (HintItemAt(p.x, p.y, section) != FHintItem) HideLineHint();
      return;
    }
    if ((m >= WM_KEYFIRST && m <= WM_KEYFIRST + 8) || component || m == CM_APPKEYDOWN ||
        m == CM_APPSYSCOMMAND || m == WM_COMMAND)
      HideLineHint();
  }
  if (FHintItem && component) HideLineHint();
  // Reached with HideHintOnMove off or with no hint showing; in the latter case it cancels a
  // pending delay once the pointer has moved onto the frame.
  if (m == WM_NCMOUSEMOVE) HideLineHint();
}
