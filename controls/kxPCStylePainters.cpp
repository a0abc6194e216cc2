#include "kxPCStylePainters.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// TkxPCButtonedPainter

bool TkxPCButtonedPainter::IsTabPressedLook(int AVisibleIndex) {
  TkxTab* tab = ParentControl()->VisibleTabList()->GetTab(AVisibleIndex);
  return !tab->IsFocused() && (tab->IsPressed() || tab->Selected() || tab->IsMainTab());
}

TColor TkxPCButtonedPainter::GetTabColor(int AVisibleIndex) {
  TkxTab* tab = ParentControl()->VisibleTabList()->GetTab(AVisibleIndex);
  if (tab->Highlighted()) return clHighlight;
  if (tab->IsMainTab()) return clBtnHighlight;
  return ParentControl()->Color();
}

void TkxPCButtonedPainter::GetPageFrameRect(TRect& R) {
  TkxPCStandardPainter::GetPageFrameRect(R);
  TkxCustomTabControl* c = ParentControl();
  if (!c->HideTabs() && c->RowCount() > 0) {
    switch (c->TabPosition()) {
      case tpTop:
        R.Top += 2;
        break;
      case tpBottom:
        R.Bottom -= 2;
        break;
      case tpLeft:
        R.Left += 2;
        break;
      case tpRight:
        R.Right -= 2;
        break;
    }
  }
  if (c->ShowFrame()) R = TRect(R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2);
  R.Right = std::max(R.Right, R.Left);
  R.Bottom = std::max(R.Bottom, R.Top);
}

void TkxPCButtonedPainter::DrawFrame() {
  if (ParentControl()->ShowFrame()) TkxPCStandardPainter::DrawFrame();
}

// ---------------------------------------------------------------------------
// TkxPCButtonsPainter

void TkxPCButtonsPainter::DrawTabShape(int AVisibleIndex) {
  TkxCustomTabControl* c = ParentControl();
  TkxTab* tab = c->VisibleTabList()->GetTab(AVisibleIndex);
  const TRect r = c->GetTabFullRect(AVisibleIndex);
  const bool sunken = tab->IsPressed() || tab->Selected() || tab->IsMainTab() || tab->IsFocused();
  TkxCanvas* canvas = Canvas();
  const TRect inner(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  if (sunken) {
    canvas->DrawSideFrame(r, cl3DDkShadow, clBtnHighlight);
    canvas->DrawSideFrame(inner, clBtnShadow, cl3DLight);
  } else {
    canvas->DrawSideFrame(r, clBtnHighlight, cl3DDkShadow);
    canvas->DrawSideFrame(inner, cl3DLight, clBtnShadow);
  }
  canvas->SetBrushColor(GetTabColor(AVisibleIndex));
  canvas->FillRect(TRect(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2));
  DrawFocusMark(AVisibleIndex, inner);
}
