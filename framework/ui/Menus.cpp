/*
 * Builds Windows popup menus from a tree of item objects and runs the handler of the chosen item.
 * A change to an item climbs to the root item, whose menu pointer leads to the menu, and only
 * marks the built menu as stale; the next request for the handle builds it again and numbers the
 * items. Showing a popup therefore runs its popup event first, then builds, tracks, and looks up
 * the returned number in the tree. Owner-drawn menus send measure and draw messages to a hidden
 * window, and each message carries a pointer back to its item. A parent item frees its children,
 * while an item taken out of the tree belongs to the caller.
 */
#include "Menus.h"

#include <algorithm>

#include "Forms.h"
#include "ImgList.h"

// ---------------------------------------------------------------------------
// Shortcuts

TShortCut ShortCut(WORD Key, TShiftState Shift) {
  // The modifier flags use the high byte, so a key code reaching into it would be read as Shift,
  // Ctrl or Alt. For example, 'A' (0x41) with ssCtrl gives 0x4041.
  if (Key & 0xFF00) return scNone;
  TShortCut result = Key;
  if (Shift.Contains(ssShift)) result |= scShift;
  if (Shift.Contains(ssCtrl)) result |= scCtrl;
  if (Shift.Contains(ssAlt)) result |= scAlt;
  return result;
}

// The reverse of ShortCut: 0x6041 gives key 0x41 with Shift (0x2000) and Ctrl (0x4000). Shift is
// emptied first, so nothing the caller had in it survives.
void ShortCutToKey(TShortCut ShortCut, WORD& Key, TShiftState& Shift) {
  Key = ShortCut & 0xFF;
  Shift = TShiftState();
  if (ShortCut & scShift) Shift.Include(ssShift);
  if (ShortCut & scCtrl) Shift.Include(ssCtrl);
  if (ShortCut & scAlt) Shift.Include(ssAlt);
}

static AnsiString MenuKeyName(WORD Key) {
  struct TNamedKey {
    WORD key;
    const char* name;
  };
  static const TNamedKey names[] = {{VK_BACK, "BkSp"},  {VK_TAB, "Tab"},     {VK_RETURN, "Enter"},
                                    {VK_ESCAPE, "Esc"}, {VK_SPACE, "Space"}, {VK_PRIOR, "PgUp"},
                                    {VK_NEXT, "PgDn"},  {VK_END, "End"},     {VK_HOME, "Home"},
                                    {VK_LEFT, "Left"},  {VK_UP, "Up"},       {VK_RIGHT, "Right"},
                                    {VK_DOWN, "Down"},  {VK_INSERT, "Ins"},  {VK_DELETE, "Del"}};
  for (const TNamedKey& n : names)
    if (n.key == Key) return n.name;
  // The virtual-key codes of digits and letters equal their ASCII codes, so the code can be used
  // as the character.
  if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z')) return AnsiString(1, char(Key));
  // The function keys are numbered in sequence: VK_F5 - VK_F1 + 1 is 5, giving "F5".
  if (Key >= VK_F1 && Key <= VK_F24) return "F" + std::to_string(Key - VK_F1 + 1);
  if (Key >= VK_NUMPAD0 && Key <= VK_NUMPAD9) return "Num " + std::to_string(Key - VK_NUMPAD0);
  // Other keys by the keyboard layout's name of the key.
  UINT scan = MapVirtualKeyA(Key, 0);
  char text[64] = {};
  // GetKeyNameTextA expects the scan code in bits 16 to 23, as in a key message's LParam. A scan
  // code of 0 means the layout has no such key, and the result is then empty.
  if (scan && GetKeyNameTextA(static_cast<LONG>(scan << 16), text, sizeof text) > 0) return text;
  return AnsiString();
}

AnsiString ShortCutToText(TShortCut ShortCut) {
  AnsiString name = MenuKeyName(ShortCut & 0xFF);
  // Without a key name there is no text at all, so modifiers alone never show as a dangling
  // "Ctrl+". The order is fixed: 0x6041 becomes "Shift+Ctrl+A".
  if (name.empty()) return AnsiString();
  AnsiString prefix;
  if (ShortCut & scShift) prefix += "Shift+";
  if (ShortCut & scCtrl) prefix += "Ctrl+";
  if (ShortCut & scAlt) prefix += "Alt+";
  return prefix + name;
}

TShortCut ShortCutFromMessage(const TWMKey& Message) {
  TShiftState shift = KeyDataToShiftState(Message.KeyData());
  return ShortCut(Message.CharCode(), shift);
}

// ---------------------------------------------------------------------------
// TMenuItem

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
  // Remove takes this item out of the parent's list and marks the menu as stale, so the parent
  // keeps no pointer to a freed item.
  if (parent_) parent_->Remove(this);
  // Children go with their item, whoever owns them.
  while (!items_.empty()) {
    TMenuItem* child = items_.back();
    items_.pop_back();
    // The child is unlinked before it is freed; otherwise its destructor would call Remove for an
    // item already popped from the list, which throws.
    child->parent_ = nullptr;
    child->Free();
  }
}

// Does nothing while the item's tree hangs in no menu. The setters call it only on a real change,
// so setting the same value again causes no rebuild.
void TMenuItem::Changed() {
  if (TMenu* menu = GetParentMenu()) menu->MenuChanged();
}

void TMenuItem::SetCaption(const AnsiString& Value) {
  if (caption_ == Value) return;
  caption_ = Value;
  Changed();
}

void TMenuItem::SetEnabled(bool Value) {
  if (enabled_ == Value) return;
  enabled_ = Value;
  Changed();
}

void TMenuItem::SetVisible(bool Value) {
  if (visible_ == Value) return;
  visible_ = Value;
  Changed();
}

void TMenuItem::SetChecked(bool Value) {
  if (checked_ == Value) return;
  checked_ = Value;
  Changed();
}

void TMenuItem::SetDefault(bool Value) {
  if (default_ == Value) return;
  // One default item per level.
  if (Value && parent_)
    for (TMenuItem* sibling : parent_->items_) sibling->default_ = false;
  // Set after the loop, because the loop clears this item along with its siblings. One Changed is
  // enough for all of them, since the whole menu is rebuilt.
  default_ = Value;
  Changed();
}

void TMenuItem::SetShortCut(TShortCut Value) {
  if (shortCut_ == Value) return;
  shortCut_ = Value;
  Changed();
}

void TMenuItem::SetImageIndex(int Value) {
  if (imageIndex_ == Value) return;
  imageIndex_ = Value;
  Changed();
}

TMenuItem* TMenuItem::Items(int Index) const {
  if (Index < 0 || Index >= Count()) throw EMenuError("Menu index out of range");
  return items_[static_cast<std::size_t>(Index)];
}

// An item may have only one parent and may not be put below itself. The walk up from this item
// catches the second case: if A holds B, B->Add(A) passes the parent test as A is a root, but the
// walk from B reaches A and throws.
void TMenuItem::CheckFree(TMenuItem* Item) {
  if (!Item) throw EMenuError("Menu item is nil");
  if (Item->parent_) throw EMenuError("Menu inserted twice");
  for (TMenuItem* p = this; p; p = p->parent_)
    if (p == Item) throw EMenuError("Menu inserted twice");
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

void TMenuItem::Insert(int Index, TMenuItem* Item) {
  CheckFree(Item);
  // Index may equal Count, which appends. Both checks run before the list is touched, so a refused
  // insert changes nothing.
  if (Index < 0 || Index > Count()) throw EMenuError("Menu index out of range");
  items_.insert(items_.begin() + Index, Item);
  Item->parent_ = this;
  Changed();
}

void TMenuItem::Delete(int Index) {
  TMenuItem* item = Items(Index);
  items_.erase(items_.begin() + Index);
  // With the parent cleared, CheckFree accepts the item again, here or in another menu. Freeing it
  // is now up to the caller or its owner.
  item->parent_ = nullptr;
  Changed();
}

void TMenuItem::Remove(TMenuItem* Item) {
  int i = IndexOf(Item);
  if (i < 0) throw EMenuError("Menu item not found");
  Delete(i);
}

void TMenuItem::Clear() {
  while (!items_.empty()) {
    TMenuItem* child = items_.back();
    items_.pop_back();
    child->parent_ = nullptr;
    child->Free();
  }
  Changed();
}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
  auto it = std::find(items_.begin(), items_.end(), Item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

int TMenuItem::MenuIndex() const { return parent_ ? parent_->IndexOf(this) : -1; }

void TMenuItem::SetMenuIndex(int Value) {
  if (!parent_) return;
  // Kept in a local because Delete clears parent_ before Insert is called.
  TMenuItem* parent = parent_;
  int count = parent->Count();
  // The upper limit is count - 1, as the list is one shorter when the item goes back in. With A,
  // B, C, moving A to 2 leaves B, C and then inserts at 2: B, C, A.
  Value = std::clamp(Value, 0, count - 1);
  if (Value == MenuIndex()) return;
  parent->Delete(MenuIndex());
  parent->Insert(Value, this);
}

// Only the root item has menu_ set, so the search has to climb to the top first.
TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* root = this;
  while (root->parent_) root = root->parent_;
  return root->menu_;
}

// Searches depth first, so the first of several items with the same shortcut wins. A hidden or
// disabled item ends the search for its whole branch. The root has no parent and is never a result
// itself.
TMenuItem* TMenuItem::FindByShortCut(TShortCut Value) {
  if (!visible_ || !enabled_) return nullptr;
  if (parent_ && shortCut_ == Value && !IsLine()) return this;
  for (TMenuItem* child : items_)
    if (TMenuItem* found = child->FindByShortCut(Value)) return found;
  return nullptr;
}

TMenuItem* TMenuItem::FindByCommand(UINT Command) {
  // 0 stands for no command: TrackPopupMenu returns it on cancel, and the root and items not yet
  // built hold it. Without this test a cancelled popup would match the root.
  if (Command == 0) return nullptr;
  if (command_ == Command) return this;
  for (TMenuItem* child : items_)
    if (TMenuItem* found = child->FindByCommand(Command)) return found;
  return nullptr;
}

// Tests only this item's own enabled state, not that of its parents.
void TMenuItem::Click() {
  if (enabled_ && OnClick) OnClick(this);
}

void TMenuItem::MeasureItem(TCanvas* ACanvas, int& Width, int& Height) {
  if (IsLine()) {
    Width = 0;
    Height = GetSystemMetrics(SM_CYMENU) / 2;
  } else {
    AnsiString text = caption_;
    // The mnemonic marks take no room on screen, so they are left out of the measured text.
    std::erase(text, '&');
    // The four spaces reserve a gap between the caption and the shortcut, which DrawItem puts at
    // opposite edges.
    if (shortCut_) text += "    " + ShortCutToText(shortCut_);
    // The 8 pixels are the margins DrawItem leaves, 4 on each side. The 6 added below is its gap
    // between picture and text, so these numbers must change together.
    Width = ACanvas->TextWidth(text) + 8;
    Height = std::max<int>(ACanvas->TextHeight("Wg") + 4, GetSystemMetrics(SM_CYMENU));
    TMenu* menu = GetParentMenu();
    if (menu && menu->Images()) {
      Width += menu->Images()->Width() + 6;
      Height = std::max(Height, menu->Images()->Height() + 4);
    }
  }
  // Runs last and gets the default size by reference, so a handler may adjust it or replace it.
  if (OnMeasureItem) OnMeasureItem(this, ACanvas, Width, Height);
}

// Measuring happens without a drawing DC at hand, so the screen's is borrowed. A measure handler
// may throw, hence the same cleanup on both paths: detach the canvas, free it, release the DC.
void TMenuItem::MeasureWithMenuFont(int& Width, int& Height) {
  HDC dc = GetDC(nullptr);
  TCanvas* canvas = Create<TCanvas>();
  try {
    canvas->SetHandle(dc);
    if (Screen) canvas->Font()->Assign(Screen->MenuFont());
    MeasureItem(canvas, Width, Height);
  } catch (...) {
    canvas->SetHandle(nullptr);
    canvas->Free();
    ReleaseDC(nullptr, dc);
    throw;
  }
  canvas->SetHandle(nullptr);
  canvas->Free();
  ReleaseDC(nullptr, dc);
}

namespace {

// A check mark of two strokes, three pixels thick, centred in ARect.
void DrawCheckMark(TCanvas* ACanvas, const TRect& ARect, TColor AColor) {
  // The mark is 7 pixels wide and 7 high. In a 16 by 16 rectangle at the origin, x is 4 and y is
  // 6, so it covers columns 4 to 10 and rows 6 to 12.
  const int x = (ARect.Left + ARect.Right) / 2 - 4;
  const int y = (ARect.Top + ARect.Bottom) / 2 - 2;
  const COLORREF color = ColorToRGB(AColor);
  HDC dc = ACanvas->Handle();
  for (int i = 0; i < 7; ++i) {
    const int top = i < 3 ? y + i : y + 4 - i;  // down two pixels, then up four
    for (int dy = 0; dy < 3; ++dy) SetPixel(dc, x + i, top + 2 + dy, color);
  }
}

}  // namespace

void TMenuItem::DrawItem(TCanvas* ACanvas, const TRect& ARect, bool Selected) {
  // A handler replaces the default drawing entirely, background included.
  if (OnDrawItem) {
    OnDrawItem(this, ACanvas, ARect, Selected);
    return;
  }
  ACanvas->Brush()->SetColor(Selected ? clHighlight : clMenu);
  ACanvas->FillRect(ARect);
  if (IsLine()) {
    TRect line(ARect.Left, (ARect.Top + ARect.Bottom) / 2 - 1, ARect.Right,
               (ARect.Top + ARect.Bottom) / 2 + 1);
    // With BF_TOP only the upper edge is drawn, so the etched line sits around the middle of the
    // item.
    RECT r = {line.Left, line.Top, line.Right, line.Bottom};
    DrawEdge(ACanvas->Handle(), &r, EDGE_ETCHED, BF_TOP);
    return;
  }
  int x = ARect.Left + 4;
  const TColor textColor = !enabled_ ? clGrayText : Selected ? clHighlightText : clMenuText;
  TMenu* menu = GetParentMenu();
  if (menu && menu->Images()) {
    TCustomImageList* images = menu->Images();
    const int top = ARect.Top + (ARect.Bottom - ARect.Top - images->Height()) / 2;
    const TRect slot(x, top, x + images->Width(), top + images->Height());
    const bool hasImage = imageIndex_ >= 0 && imageIndex_ < images->Count();
    // The picture slot carries the checked state: a checked picture is framed
    // as pressed, a checked item without a picture shows a check mark there.
    if (checked_ && hasImage) {
      RECT frame = {slot.Left - 2, slot.Top - 2, slot.Right + 2, slot.Bottom + 2};
      DrawEdge(ACanvas->Handle(), &frame, BDR_SUNKENOUTER, BF_RECT);
    } else if (checked_) {
      DrawCheckMark(ACanvas, slot, textColor);
    }
    if (hasImage) images->Draw(ACanvas, x, top, imageIndex_, enabled_);
    // The slot's width is skipped even without a picture, so all captions line up. With 16-pixel
    // images the text starts at Left + 4 + 16 + 6 = Left + 26.
    x += images->Width() + 6;
  }
  ACanvas->Font()->SetColor(textColor);
  // A clear brush lets the text go over the background filled above.
  ACanvas->Brush()->SetStyle(bsClear);
  RECT r = {x, ARect.Top, ARect.Right - 4, ARect.Bottom};
  UINT format = DT_SINGLELINE | DT_VCENTER;
  DrawTextA(ACanvas->Handle(), caption_.c_str(), -1, &r, format | DT_LEFT);
  if (shortCut_) {
    AnsiString text = ShortCutToText(shortCut_);
    // Shares the caption's rectangle, aligned right. DT_NOPREFIX shows an "&" in a key name as it
    // is, while the caption's "&" underlines its mnemonic.
    DrawTextA(ACanvas->Handle(), text.c_str(), -1, &r, format | DT_RIGHT | DT_NOPREFIX);
  }
}

// Appends the visible children to Menu and goes down into submenus. NextCommand is passed by
// reference, so numbering runs on through all levels: File with Open and Save, followed by Quit,
// gets 1, 2, 3 and 4.
void TMenuItem::AppendTo(HMENU Menu, bool OwnerDraw, UINT& NextCommand) {
  for (TMenuItem* item : items_) {
    if (!item->visible_) continue;
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_DATA;
    item->command_ = NextCommand++;
    info.wID = item->command_;
    // The pointer by which HandleMenuMessage finds the item again when Windows asks for its size
    // or drawing.
    info.dwItemData = reinterpret_cast<ULONG_PTR>(item);
    if (item->IsLine()) info.fType |= MFT_SEPARATOR;
    // Separators are marked too, which is why MeasureItem and DrawItem have a branch for lines.
    if (OwnerDraw) info.fType |= MFT_OWNERDRAW;
    AnsiString text = item->caption_;
    // Windows puts the text after a tab into a right-hand column of its own.
    if (item->shortCut_) text += "\t" + ShortCutToText(item->shortCut_);
    if (!item->IsLine()) {
      info.fMask |= MIIM_STRING;
      // Points into the local text, which must live until InsertMenuItemA below.
      info.dwTypeData = text.data();
    }
    if (item->checked_) info.fState |= MFS_CHECKED;
    if (item->default_) info.fState |= MFS_DEFAULT;
    if (!item->enabled_) info.fState |= MFS_DISABLED | MFS_GRAYED;
    if (!item->items_.empty()) {
      info.fMask |= MIIM_SUBMENU;
      info.hSubMenu = CreatePopupMenu();
      item->AppendTo(info.hSubMenu, OwnerDraw, NextCommand);
    }
    // TRUE means by position, and the current item count as position appends.
    InsertMenuItemA(Menu, GetMenuItemCount(Menu), TRUE, &info);
  }
}

// ---------------------------------------------------------------------------
// TMenu

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), items_(Create<TMenuItem>(nullptr)) {
  // Makes this item the root that GetParentMenu looks for.
  items_->menu_ = this;
  imageLink_ = std::make_unique<TChangeLink>();
  imageLink_->OnChange = TNotifyEvent(this, &TMenu::ImageListChange);
}

TMenu::~TMenu() {
  DestroyMenuHandle();
  if (images_) images_->UnRegisterChanges(imageLink_.get());
  // Cut before the items are freed, so none of them can reach the menu while it is being
  // destroyed.
  items_->menu_ = nullptr;
  items_->Free();
}

void TMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == images_) {
    images_ = nullptr;
    // Losing the images can also end owner drawing, so the built menu no longer fits.
    MenuChanged();
  }
}

void TMenu::SetImages(TCustomImageList* Value) {
  if (images_ == Value) return;
  if (images_) {
    // The old list is unlinked from both notifications before the new one is linked, so it can no
    // longer mark this menu as stale.
    images_->UnRegisterChanges(imageLink_.get());
    images_->RemoveFreeNotification(this);
  }
  images_ = Value;
  if (images_) {
    images_->RegisterChanges(imageLink_.get());
    images_->FreeNotification(this);
  }
  MenuChanged();
}

void TMenu::ImageListChange(TObject* Sender) {
  (void)Sender;
  MenuChanged();
}

void TMenu::SetOwnerDraw(bool Value) {
  if (ownerDraw_ == Value) return;
  ownerDraw_ = Value;
  MenuChanged();
}

// Only sets a flag: the built menu stays alive until Handle is next called, so a handler may
// change items while the menu is on screen.
void TMenu::MenuChanged() { dirty_ = true; }

void TMenu::DestroyMenuHandle() {
  // DestroyMenu also destroys the submenus, so only the top handle has to be kept.
  if (handle_) DestroyMenu(handle_);
  handle_ = nullptr;
  dirty_ = true;
}

// A handle returned earlier becomes invalid when a rebuild takes place, so callers should ask
// again instead of storing it.
HMENU TMenu::Handle() {
  if (handle_ && !dirty_) return handle_;
  DestroyMenuHandle();
  handle_ = CreatePopupMenu();
  if (!handle_) RaiseLastOSError();
  // Numbering starts at 1 because 0 means that nothing was chosen.
  UINT next = 1;
  items_->AppendTo(handle_, IsOwnerDraw(), next);
  // Cleared only after the build is complete; if an exception interrupts it, the next call starts
  // over.
  dirty_ = false;
  return handle_;
}

bool TMenu::IsShortCut(TWMKey& Message) {
  TShortCut sc = ShortCutFromMessage(Message);
  // Without a key the code could be scNone, which would match the first item that has no shortcut.
  if ((sc & 0xFF) == 0) return false;
  TMenuItem* item = items_->FindByShortCut(sc);
  if (!item) return false;
  item->Click();
  return true;
}

static TMenuItem* MenuItemOfData(ULONG_PTR Data) { return reinterpret_cast<TMenuItem*>(Data); }

// Returns true when the message is fully handled; false leaves it to the caller's default
// processing.
bool TMenu::HandleMenuMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam);
      // Owner-drawn controls send the same messages, so those not from a menu are turned away.
      if (!mis || mis->CtlType != ODT_MENU) return false;
      TMenuItem* item = MenuItemOfData(mis->itemData);
      if (!item) return false;
      int w = 0, h = 0;
      item->MeasureWithMenuFont(w, h);
      // A measure handler may leave a negative size, which would turn into a huge number as UINT.
      mis->itemWidth = static_cast<UINT>(std::max(w, 0));
      mis->itemHeight = static_cast<UINT>(std::max(h, 0));
      Message.Result = TRUE;
      return true;
    }
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
      if (!dis || dis->CtlType != ODT_MENU) return false;
      TMenuItem* item = MenuItemOfData(dis->itemData);
      if (!item) return false;
      TCanvas* canvas = Create<TCanvas>();
      // The DC belongs to Windows, so its state is saved before the canvas selects fonts and
      // brushes, and restored on both paths, also when a draw handler throws.
      int saved = SaveDC(dis->hDC);
      try {
        canvas->SetHandle(dis->hDC);
        if (Screen) canvas->Font()->Assign(Screen->MenuFont());
        item->DrawItem(
            canvas, TRect(dis->rcItem.left, dis->rcItem.top, dis->rcItem.right, dis->rcItem.bottom),
            (dis->itemState & ODS_SELECTED) != 0);
      } catch (...) {
        canvas->SetHandle(nullptr);
        canvas->Free();
        RestoreDC(dis->hDC, saved);
        throw;
      }
      canvas->SetHandle(nullptr);
      canvas->Free();
      RestoreDC(dis->hDC, saved);
      Message.Result = TRUE;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// TPopupMenu

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

TPopupMenu::~TPopupMenu() {
  if (window_) DeallocateHWnd(window_);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TMenu::Notification(AComponent, Operation);
  // Covers a component destroyed while the menu still refers to it; clearing the token as well
  // keeps both fields in step.
  if (Operation == opRemove && AComponent == popupComponent_) {
    popupComponent_ = nullptr;
    popupComponentAlive_ = TLiveToken();
  }
}

void TPopupMenu::SetPopupComponent(TComponent* Value) {
  if (PopupComponent() == Value) return;
  // PopupComponent returns nil once the token reports the component gone, so a freed component is
  // never called here.
  if (PopupComponent()) PopupComponent()->RemoveFreeNotification(this);
  popupComponent_ = Value;
  popupComponentAlive_ = TLiveToken(Value);
  if (popupComponent_) popupComponent_->FreeNotification(this);
}

// The control is recorded first, so that an OnPopup handler can already ask which control the menu
// is shown for.
void TPopupMenu::PopupForControl(TControl* Control, int X, int Y) {
  SetPopupComponent(Control);
  Popup(X, Y);
}

void TPopupMenu::DoPopup(TObject* Sender) {
  if (OnPopup) OnPopup(Sender);
}

// The hidden window exists to receive the menu's measure and draw messages; the rest gets default
// handling.
void TPopupMenu::WindowProc(TMessage& Message) {
  if (HandleMenuMessage(Message)) return;
  Message.Result = DefWindowProcA(window_, Message.Msg, Message.WParam, Message.LParam);
}

void TPopupMenu::Popup(int X, int Y) {
  // Handlers, and messages dispatched while the menu is open, may free this menu. The token is a
  // local, so it can be tested without touching members.
  TLiveToken alive(this);
  DoPopup(this);
  if (!alive) return;
  // Asked for after DoPopup, so that changes made in OnPopup are in the menu shown.
  HMENU menu = Handle();
  // Created on first use and kept for later popups until the destructor.
  if (!window_) window_ = AllocateHWnd(TWndMethod(this, &TPopupMenu::WindowProc));
  // The owner must be in the foreground, or the menu would not close when
  // the user clicks elsewhere.
  SetForegroundWindow(window_);
  // TPM_RETURNCMD makes the call wait and return the chosen id, instead of sending WM_COMMAND to
  // the window.
  UINT command = static_cast<UINT>(TrackPopupMenu(
      menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, X, Y, 0, window_, nullptr));
  if (!alive) return;
  // Lets the menu's window go before an item's handler opens a dialog.
  PostMessageA(window_, WM_NULL, 0, 0);
  // Must stay last: the click may free the menu, and nothing here uses it afterwards.
  if (TMenuItem* item = FindItem(command)) item->Click();
}

KL_CLASS_IMPL(TMenuItem)
KL_CLASS_IMPL(TMenu)
KL_CLASS_IMPL(TPopupMenu)
