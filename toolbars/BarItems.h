// The item tree of the toolbar family: every command on a toolbar, a menu bar
// or a popup menu is an item, a non-visual component with a caption, an
// image, check and enabled state, a shortcut and a click handler, that may
// hold child items. Items never paint themselves: views show the children of
// one item and follow its notices; viewers size and paint one item in a view.
//
// This unit holds the base class: the tree operations, the notices between
// items and views (relayed through inline groups and link parents), the
// inherited display options, radio groups, shortcut lookup, the deferred
// click and the link to an action. The item kinds are in BarItemKinds.h.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "BarClickQueue.h"
#include "Classes.h"
#include "ImgList.h"
#include "Menus.h"
#include "Messages.h"
#include "SysUtils.h"
#include "TypInfo.h"

class TBarCustomItem;
class TBarCustomItemActionLink;
class TBarImageChangeLink;
class TBasicAction;
// Views, viewers and popup windows come with their own units; the item only
// names them.
class TBarView;
class TBarItemViewer;
class TBarItemViewerMeta;
class TBarPopupWindow;
class TBarPopupWindowMeta;
using TBarItemViewerClass = const TBarItemViewerMeta*;
using TBarPopupWindowClass = const TBarPopupWindowMeta*;

// Tree operations fail with this class and the family's two resource texts.
KL_EXCEPTION(EBarItemError, Exception)

// How an item shows its caption and image.
enum TBarItemDisplayMode { nbdmDefault, nbdmTextOnly, nbdmTextOnlyInMenus, nbdmImageAndText };
KL_ENUM_INFO(TBarItemDisplayMode, "nbdmDefault", "nbdmTextOnly", "nbdmTextOnlyInMenus",
             "nbdmImageAndText")

// Display options; an item's effective options are its parent's (without
// kboDefault) less MaskOptions plus Options.
enum TBarItemOption {
  kboDefault,  // drawn in bold as the default command
  kboDropdownArrow,
  kboImageAboveCaption,
  kboLongHintInMenuOnly,
  kboNoRotation,
  kboSameWidth,
  kboShowHint,
  kboToolbarStyle,
  kboToolbarSize  // only together with kboToolbarStyle
};
KL_ENUM_INFO(TBarItemOption, "kboDefault", "kboDropdownArrow", "kboImageAboveCaption",
             "kboLongHintInMenuOnly", "kboNoRotation", "kboSameWidth", "kboShowHint",
             "kboToolbarStyle", "kboToolbarSize")
using TBarItemOptions = TSet<TBarItemOption, 16>;

// What kind of thing an item is, as views and viewers see it.
enum TItemTrait {
  itOpensSubmenu,      // opens a popup of its children
  itSelectable,        // can become the selected item of a view
  itDivider,           // a separator for layout and drawing
  itInlineGroup,       // not shown itself: its children show inline in the
                       // parent's view, and its notices go on to the parent
  itPassesClicks,      // a press on it in a toolbar ends the menu loop and
                       // passes through to the window
  itComboLike,         // split button: a command part and a drop-down part
  itManualOpen,        // selecting it in drop-down mode does not open it
  itSubmenuMarker,     // set by TBarSubmenuItem; nothing in the family reads it
  itKeepsLine,         // a separator that starts no new line after a break
  itAlignsRight,       // it and the rest of its line go to the line's far end
  itSkipsFirstSelect,  // skipped when a popup selects its first item
  itRepaintsOnSelect,  // repainted when it becomes or stops being selected
  itRepaintsOnHover    // the selected item is repainted when the mouse
                       // enters or leaves it while pressed
};
using TItemTraits = TSet<TItemTrait, 16>;

// The change an item reports to its listeners (value 7 is not used).
enum TItemNotice {
  ntAdded = 0,          // Insert: the new index and child
  ntRemoving = 1,       // Delete, before the child goes: its index and the child
  ntLinkChanged = 2,    // LinkSubitems changed
  ntBatchStart = 3,     // Insert, Move
  ntBatchEnd = 4,       // Insert, Move
  ntRepaint = 5,        // a child changed: -1 and the child
  ntRepaintResize = 6,  // a child changed its size: -1 and the child
  ntRenamed = 8,        // a child was renamed: -1 and the child
  ntImagesChanged = 9   // SubMenuImages or its images changed
};

// A listener of an item: Ancestor is the item that first reported the notice
// (an inline group or a link parent when it was relayed); Relayed tells that
// Ancestor is not the item listened to.
using TBarItemNotifyEvent = TEvent<void(TBarCustomItem* Ancestor, bool Relayed, TItemNotice Kind,
                                        int Index, TBarCustomItem* Item)>;
// A submenu opens; FromLink when Sender is the item linked to this one.
using TBarPopupEvent = TEvent<void(TBarCustomItem* Sender, bool FromLink)>;
// A viewer of the item becomes (Selecting) or stops being the selected one.
using TBarSelectEvent =
    TEvent<void(TBarCustomItem* Sender, TBarItemViewer* Viewer, bool Selecting)>;

// Implemented by components that hold an item tree (toolbars): gives the
// tree's root, so that items stored under the component find their parent.
struct IBarItemsOwner : IInterface {
  KL_INTERFACE_ID(IBarItemsOwner, "{A5C0D7CC-3EC4-4090-A0F8-3D03271877EA}")
  virtual TBarCustomItem* GetItems() = 0;
};

// A notice climbs a chain of inline groups by at most this many relays past
// the first, and the shortcut search follows at most this many links in a
// branch: deeper chains are cycles or mistakes.
inline constexpr int kBarMaxRelayDepth = 10;
inline constexpr int kBarMaxLinkJumps = 25;

class TBarCustomItem : public TComponent, public IBarQueueTarget {
  KL_CLASS_META_EXTERN(TBarCustomItem, TComponent, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  explicit TBarCustomItem(TComponent* AOwner);
  ~TBarCustomItem() override;

  // --- virtual operations, in the order the family relies on

  // Tells the parent that this item changed (ntRepaintResize when its size
  // may have changed, else ntRepaint); nothing without a parent.
  virtual void Change(bool NeedResize);
  // Builds, places and shows the popup window of this item's children
  // (the popup unit's CreateItemPopup). Alignment: 0 left, 1 right, 2 centre
  // of the popup at PopupPoint.
  virtual TBarPopupWindow* CreatePopup(TBarView* ParentView, TBarItemViewer* ParentViewer,
                                       bool PositionAsSubmenu, bool SelectFirstItem,
                                       bool Customizing, const TPoint& PopupPoint, int Alignment);
  // Fires OnPopup (Sender, FromLink), then clicks the item unless it is a
  // split button.
  virtual void DoPopup(TBarCustomItem* Sender, bool FromLink);
  // Called by the Enabled writer.
  virtual void EnabledChanged();
  // The view whose overflowing items a popup of this item lists instead of
  // its children; nil here.
  virtual TBarView* GetOverflowSourceView();
  // The class of viewer a view makes for this item (the viewer unit's).
  virtual TBarItemViewerClass GetItemViewerClass(TBarView* View);
  virtual TBarPopupWindowClass GetPopupWindowClass();
  // Whether a view must replace the item's viewer before sizing it.
  virtual bool ViewerNeedsRebuild(TBarItemViewer* Viewer);
  // Runs the command: see the precedence in the source.
  virtual void Click();
  // Lets the action update the item.
  virtual void InitiateAction();

  // --- the tree

  int Count() const { return static_cast<int>(items_.size()); }
  // EBarItemError for an index outside 0 .. Count - 1.
  TBarCustomItem* Items(int Index) const;
  TBarCustomItem* Parent() const { return parent_; }
  void Add(TBarCustomItem* Item) { Insert(Count(), Item); }
  // EBarItemError when Item has a parent already (or would contain this
  // item) or Index is outside 0 .. Count; both trees are then unchanged.
  void Insert(int Index, TBarCustomItem* Item);
  // Takes the child out without freeing it.
  void Delete(int Index);
  int IndexOf(const TBarCustomItem* Item) const;
  void Remove(TBarCustomItem* Item);
  void Move(int CurIndex, int NewIndex);

  // The component that represents the tree to the form designer; toolbars
  // set it on their root item.
  TComponent* ItemParentComponent() const { return parentComponent_; }
  void SetItemParentComponent(TComponent* Value) { parentComponent_ = Value; }

  // --- notices

  // A handler registered twice needs two detaches.
  void AttachObserver(const TBarItemNotifyEvent& Handler);
  void DetachObserver(const TBarItemNotifyEvent& Handler);
  // Reports a change to this item's listeners (and relays it upwards).
  void Notify(TItemNotice Kind, int Index, TBarCustomItem* Item);
  // The number of registrations, for inspection.
  int ObserverCount() const { return observers_ ? static_cast<int>(observers_->size()) : 0; }

  // --- properties

  TBasicAction* Action() const;
  void SetAction(TBasicAction* Value);
  bool AutoCheck() const { return autoCheck_; }
  void SetAutoCheck(bool Value) { autoCheck_ = Value; }
  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& Value);
  bool Checked() const { return checked_; }
  void SetChecked(bool Value);
  TBarItemDisplayMode DisplayMode() const { return displayMode_; }
  void SetDisplayMode(TBarItemDisplayMode Value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value);
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int Value);
  int HelpContext() const { return helpContext_; }
  void SetHelpContext(int Value) { helpContext_ = Value; }
  // Short hint, "|", long hint.
  const AnsiString& Hint() const { return hint_; }
  void SetHint(const AnsiString& Value) { hint_ = Value; }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int Value);
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* Value);
  bool InheritOptions() const { return inheritOptions_; }
  void SetInheritOptions(bool Value);
  TBarItemOptions MaskOptions() const { return maskOptions_; }
  void SetMaskOptions(TBarItemOptions Value);
  TBarItemOptions Options() const { return options_; }
  void SetOptions(TBarItemOptions Value);
  TBarItemOptions EffectiveOptions() const { return effectiveOptions_; }
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut Value) { shortCut_ = Value; }
  TCustomImageList* SubMenuImages() const { return subMenuImages_; }
  void SetSubMenuImages(TCustomImageList* Value);
  // The item whose children this item shows instead of its own; the item
  // itself counts as nil.
  TBarCustomItem* LinkSubitems() const { return linkSubitems_; }
  void SetLinkSubitems(TBarCustomItem* Value);
  // The items whose LinkSubitems is this one, in the order they linked.
  int LinkParentCount() const { return linkParents_ ? linkParents_->Count() : 0; }
  TBarCustomItem* LinkParents(int Index) const;
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  TItemTraits ItemTraits() const { return itemTraits_; }

  TNotifyEvent OnClick;
  TBarPopupEvent OnPopup;
  TBarSelectEvent OnSelect;

  // --- shortcuts

  // The text after the caption's first Tab; else the text of ShortCut; else "".
  AnsiString GetShortCutText() const;
  // Searches this item's tree depth first (through LinkSubitems, at most 25
  // links deep in a branch) for the item with the shortcut. TopLevel: the
  // child of this item through which it was reached, nil for a direct child.
  TBarCustomItem* ItemForShortCut(TShortCut AShortCut, TBarCustomItem*& TopLevel);
  // Runs the command of this (root) item's tree whose shortcut the key
  // message is, firing the popup events of the submenus on its way first as
  // opening them by hand would; whether a command ran.
  bool IsShortCut(const TWMKey& Message);

  // --- the action

  // The values this item takes from a TCustomAction; with CheckDefaults only
  // those it still holds at their defaults.
  virtual void ActionChange(TObject* Sender, bool CheckDefaults);
  TBarCustomItemActionLink* ActionLink() const { return actionLink_; }
  // Whether a property is stored: not when the action supplies it.
  bool IsCaptionStored() const;
  bool IsCheckedStored() const;
  bool IsEnabledStored() const;
  bool IsHelpContextStored() const;
  bool IsHintStored() const;
  bool IsImageIndexStored() const;
  bool IsShortCutStored() const;
  bool IsVisibleStored() const;
  bool IsOnClickStored() const;

  // --- streaming

  void GetChildren(TGetChildProc Proc, TComponent* Root) override;
  void SetChildOrder(TComponent* Child, int Order) override;
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }
  void SetParentComponent(TComponent* Value) override;

  void Loaded() override;
  void SetName(const AnsiString& NewName) override;

  // The queued click (PostItemClick).
  void ExecuteQueued(WPARAM Kind) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Unlink() override;
  // The class of the link made for an action.
  virtual TClass GetActionLinkClass();
  void SetItemTraits(TItemTraits Value) { itemTraits_ = Value; }

 private:
  friend class TBarCustomItemActionLink;

  struct TObserverRecord {
    TBarItemNotifyEvent Handler;
    int Count;
  };

  void RaiseIndexError() const;
  void DeliverNotice(TBarCustomItem* Ancestor, int Depth, TItemNotice Kind, int Index,
                     TBarCustomItem* Item);
  void RecalcOptions();
  void UncheckGroupSiblings();
  bool IsSelfOrAncestor(const TBarCustomItem* Item) const;
  void ReplaceImageList(TCustomImageList*& Field, TBarImageChangeLink*& Link,
                        TCustomImageList* Value, TNotifyEvent Handler, bool& SizeChanged);
  void ImagesChanged(TObject* Sender);
  void SubMenuImagesChanged(TObject* Sender);
  void DoActionChange(TObject* Sender);

  TBarCustomItemActionLink* actionLink_ = nullptr;
  bool autoCheck_ = false;
  AnsiString caption_;
  bool checked_ = false;
  TBarItemDisplayMode displayMode_ = nbdmDefault;
  bool enabled_ = true;
  TBarItemOptions effectiveOptions_;
  int groupIndex_ = 0;
  int helpContext_ = 0;
  AnsiString hint_;
  int imageIndex_ = -1;
  TCustomImageList* images_ = nullptr;
  TBarImageChangeLink* imagesLink_ = nullptr;
  std::vector<TBarCustomItem*> items_;
  TItemTraits itemTraits_{itSelectable, itRepaintsOnSelect, itRepaintsOnHover};
  // Made on first use, freed when it becomes empty.
  TList* linkParents_ = nullptr;
  TBarItemOptions maskOptions_;
  TBarItemOptions options_;
  bool inheritOptions_ = true;
  // Made on first use, freed when it becomes empty.
  std::unique_ptr<std::vector<TObserverRecord>> observers_;
  TBarCustomItem* parent_ = nullptr;
  TComponent* parentComponent_ = nullptr;
  TShortCut shortCut_ = 0;
  TCustomImageList* subMenuImages_ = nullptr;
  TBarImageChangeLink* subMenuImagesLink_ = nullptr;
  TBarCustomItem* linkSubitems_ = nullptr;
  bool visible_ = true;
};

// Queues a later Click of the item: the menu loop runs the chosen command
// this way once all its popups are gone. Destroying the item first voids it.
void PostItemClick(TBarCustomItem* Item);
