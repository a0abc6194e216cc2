// Popup menus and their items, and keyboard shortcuts. A menu keeps its items
// as objects and builds the platform's menu from them each time it is shown
// (or its Handle is asked for), so the items are the only truth.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Controls.h"

class TCustomImageList;
class TChangeLink;
class TMenu;

// ---------------------------------------------------------------------------
// Shortcuts: a virtual-key code in the low byte, the shift keys above.

using TShortCut = uint16_t;
inline constexpr TShortCut scNone = 0;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;

TShortCut ShortCut(WORD Key, TShiftState Shift);
void ShortCutToKey(TShortCut ShortCut, WORD& Key, TShiftState& Shift);
// "Ctrl+Enter", "Shift+F5", "Alt+A", "Del"...; "" for scNone or an unnamed key.
AnsiString ShortCutToText(TShortCut ShortCut);
// The shortcut a key message stands for: its key, Alt from the key data and
// Shift and Ctrl from the thread's key state.
TShortCut ShortCutFromMessage(const TWMKey& Message);

// Measures an owner-drawn item: Width and Height come in with the default size.
using TMenuMeasureItemEvent =
    TEvent<void(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height)>;
// Draws an owner-drawn item into ARect; Selected is the highlighted state.
using TMenuDrawItemEvent =
    TEvent<void(TObject* Sender, TCanvas* ACanvas, const TRect& ARect, bool Selected)>;

// ---------------------------------------------------------------------------
// TMenuItem

class TMenuItem : public TComponent {
  KL_CLASS_EXTERN(TMenuItem, TComponent)
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  // "&" marks the mnemonic; a caption of "-" makes the item a separator.
  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& Value);
  bool IsLine() const { return caption_ == "-"; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value);
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  bool Checked() const { return checked_; }
  void SetChecked(bool Value);
  // The default item shows in bold; a tray icon runs it on a double click.
  bool Default() const { return default_; }
  void SetDefault(bool Value);
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut Value);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int Value);

  // --- the tree of items
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int Index) const;
  TMenuItem* Parent() const { return parent_; }
  // Adds or inserts an item that has no parent yet (EMenuError otherwise).
  void Add(TMenuItem* Item);
  void Insert(int Index, TMenuItem* Item);
  // Takes the item out without freeing it.
  void Delete(int Index);
  void Remove(TMenuItem* Item);
  // Frees every child item.
  void Clear();
  int IndexOf(const TMenuItem* Item) const;
  // The position within the parent (-1 without one); setting it moves the item.
  int MenuIndex() const;
  void SetMenuIndex(int Value);
  // The menu the item's tree belongs to (nil when it is in none).
  TMenu* GetParentMenu() const;
  // The item (this one or below) with the shortcut that is enabled and
  // visible with all its parents; nil when none is.
  TMenuItem* FindByShortCut(TShortCut Value);
  // The item (this one or below) with the command id of the built menu.
  TMenuItem* FindByCommand(UINT Command);
  UINT Command() const { return command_; }

  // Runs OnClick.
  virtual void Click();
  // The size of an owner-drawn item with Canvas's font: the default size,
  // then OnMeasureItem.
  virtual void MeasureItem(TCanvas* ACanvas, int& Width, int& Height);
  // Draws an owner-drawn item: OnDrawItem, else the image, text and shortcut.
  virtual void DrawItem(TCanvas* ACanvas, const TRect& ARect, bool Selected);
  // MeasureItem with the screen's menu font on a screen canvas.
  void MeasureWithMenuFont(int& Width, int& Height);

  TNotifyEvent OnClick;
  TMenuMeasureItemEvent OnMeasureItem;
  TMenuDrawItemEvent OnDrawItem;

 private:
  friend class TMenu;
  void Changed();
  void CheckFree(TMenuItem* Item);
  void AppendTo(HMENU Menu, bool OwnerDraw, UINT& NextCommand);

  AnsiString caption_;
  bool enabled_ = true;
  bool visible_ = true;
  bool checked_ = false;
  bool default_ = false;
  TShortCut shortCut_ = scNone;
  int imageIndex_ = -1;
  TMenuItem* parent_ = nullptr;
  TMenu* menu_ = nullptr;  // set on the root item of a menu
  std::vector<TMenuItem*> items_;
  UINT command_ = 0;
};

KL_EXCEPTION(EMenuError, Exception)

// ---------------------------------------------------------------------------
// TMenu and TPopupMenu

class TMenu : public TComponent {
  KL_CLASS_EXTERN(TMenu, TComponent)
 public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;

  // The root item; its children are the menu's items.
  TMenuItem* Items() const { return items_; }
  // The images of the items (ImageIndex); not owned. An image list makes the
  // items owner-drawn.
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* Value);
  // Items are measured (OnMeasureItem) and drawn by the program.
  bool OwnerDraw() const { return ownerDraw_; }
  void SetOwnerDraw(bool Value);
  // The platform's menu, built from the items when they changed.
  HMENU Handle();
  // Runs the enabled, visible item with the key's shortcut; false when none has it.
  bool IsShortCut(TWMKey& Message);
  // The item with the command id of the built menu.
  TMenuItem* FindItem(UINT Command) { return items_->FindByCommand(Command); }
  // An item changed: the platform's menu is built again when next needed.
  void MenuChanged();

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  bool IsOwnerDraw() const { return ownerDraw_ || images_; }
  // The messages an owner-drawn menu sends its owner window.
  bool HandleMenuMessage(TMessage& Message);

 private:
  void DestroyMenuHandle();
  void ImageListChange(TObject* Sender);

  TMenuItem* items_;
  TCustomImageList* images_ = nullptr;
  std::unique_ptr<TChangeLink> imageLink_;
  bool ownerDraw_ = false;
  HMENU handle_ = nullptr;
  bool dirty_ = true;
};

class TPopupMenu : public TMenu, public IControlPopupMenu {
  KL_CLASS_EXTERN(TPopupMenu, TMenu)
  KL_INTERFACES(TMenu, IControlPopupMenu)
 public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;

  // Shows the menu at the screen point and returns when it closes; then the
  // chosen item's OnClick runs (none when the menu was cancelled).
  virtual void Popup(int X, int Y);
  // A right click on a control with this menu shows it by itself.
  bool AutoPopup() const { return autoPopup_; }
  void SetAutoPopup(bool Value) { autoPopup_ = Value; }
  // The control the menu was last shown for.
  TComponent* PopupComponent() const { return popupComponentAlive_ ? popupComponent_ : nullptr; }
  void SetPopupComponent(TComponent* Value);
  // The hidden window that owns the shown menu (nil while none is shown).
  HWND WindowHandle() const { return window_; }

  // Runs before the menu shows; the items may still change in it.
  TNotifyEvent OnPopup;

  // IControlPopupMenu
  bool AutoPopupMenu() override { return autoPopup_; }
  void PopupForControl(TControl* Control, int X, int Y) override;
  bool IsShortCutKey(TWMKey& Message) override { return IsShortCut(Message); }

 protected:
  virtual void DoPopup(TObject* Sender);
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void WindowProc(TMessage& Message);

  bool autoPopup_ = true;
  TComponent* popupComponent_ = nullptr;
  // Free notifications are shared with the control's own link to this menu,
  // which may drop them; the token still tells when the component is gone.
  TLiveToken popupComponentAlive_;
  HWND window_ = nullptr;
};
