// Controls over the system's common control classes: the rich edit box, the
// status bar and the page control with its tab sheets. The common controls
// are initialised when the first of them is made.
#pragma once

#include <memory>
#include <vector>

#include "Controls.h"
#include "StdCtrls.h"
// After the platform's base header, which they need.
#include <commctrl.h>
#include <richedit.h>

// Initialises the common control classes this unit uses (once per process).
void InitCommonControlClasses();

// ---------------------------------------------------------------------------
// TRichEdit

class TCustomRichEdit;

enum TAttributeType { atSelected, atDefaultText };

// The character format of a rich edit box's selection (or its default text),
// read and written through EM_GETCHARFORMAT and EM_SETCHARFORMAT.
class TTextAttributes : public TPersistent {
  KL_CLASS_EXTERN(TTextAttributes, TPersistent)
 public:
  TTextAttributes(TCustomRichEdit* AOwner, TAttributeType AType)
      : richEdit_(AOwner), type_(AType) {}
  TColor Color();
  void SetColor(TColor Value);
  TFontStyles Style();
  void SetStyle(TFontStyles Value);
  AnsiString Name();
  void SetName(const AnsiString& Value);
  // In points.
  int Size();
  void SetSize(int Value);
  void Assign(TPersistent* Source) override;

 private:
  CHARFORMAT2A Get();
  void Set(CHARFORMAT2A& Format);
  TCustomRichEdit* richEdit_;
  TAttributeType type_;
};

enum TSearchType { stWholeWord, stMatchCase };
using TSearchTypes = TSet<TSearchType, 8>;

// The lines of a rich edit box; loading a stream takes rich text when it is
// rich text and plain text otherwise.
class TRichEditLines : public TEditLines {
  KL_CLASS_EXTERN(TRichEditLines, TEditLines)
 public:
  explicit TRichEditLines(TCustomRichEdit* AEdit);
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;

 private:
  TCustomRichEdit* richEdit_;
};

// A multi-line edit box with character formats ("RichEdit20A").
class TCustomRichEdit : public TCustomMemo {
  KL_CLASS_EXTERN(TCustomRichEdit, TCustomMemo)
 public:
  explicit TCustomRichEdit(TComponent* AOwner);
  ~TCustomRichEdit() override;

  TTextAttributes* SelAttributes() const { return selAttributes_.get(); }
  TTextAttributes* DefAttributes() const { return defAttributes_.get(); }
  // Streams are plain text, not rich text.
  bool PlainText() const { return plainText_; }
  void SetPlainText(bool Value) { plainText_ = Value; }
  // The position of the text in [StartPos, StartPos + Length), or -1.
  // (The platform header's FindText macro renames it alike everywhere.)
  int FindText(const AnsiString& SearchStr, int StartPos, int Length, TSearchTypes Options);
  // The text in or out through the window's stream messages (SF_TEXT or SF_RTF).
  void StreamIn(TStream* Stream, bool Rich);
  void StreamOut(TStream* Stream, bool Rich);

  TNotifyEvent OnSelectionChange;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Dispatch(TMessage& Message) override;
  virtual void CNNotify(TWMNotify& Message);
  virtual void SelectionChange();

 private:
  std::unique_ptr<TTextAttributes> selAttributes_;
  std::unique_ptr<TTextAttributes> defAttributes_;
  // What the window held while it is recreated: the rich text, the selection
  // and the modified flag.
  std::unique_ptr<TMemoryStream> saved_;
  int savedSelStart_ = 0;
  int savedSelLength_ = 0;
  bool savedModified_ = false;
  bool plainText_ = false;
};

class TRichEdit : public TCustomRichEdit {
  KL_CLASS_EXTERN(TRichEdit, TCustomRichEdit)
 public:
  explicit TRichEdit(TComponent* AOwner) : TCustomRichEdit(AOwner) {}
};

// ---------------------------------------------------------------------------
// TStatusBar

class TStatusBar;

enum TStatusPanelStyle { psText, psOwnerDraw };
enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };

class TStatusPanel : public TCollectionItem {
  KL_CLASS_EXTERN(TStatusPanel, TCollectionItem)
 public:
  explicit TStatusPanel(TCollection* Collection) : TCollectionItem(Collection) {}
  void Assign(TPersistent* Source) override;
  AnsiString GetDisplayName() override { return text_; }

  const AnsiString& Text() const { return text_; }
  void SetText(const AnsiString& Value);
  int Width() const { return width_; }
  void SetWidth(int Value);
  TStatusPanelStyle Style() const { return style_; }
  void SetStyle(TStatusPanelStyle Value);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment Value);
  TStatusPanelBevel Bevel() const { return bevel_; }
  void SetBevel(TStatusPanelBevel Value);

 private:
  AnsiString text_;
  int width_ = 50;
  TStatusPanelStyle style_ = psText;
  TAlignment alignment_ = taLeftJustify;
  TStatusPanelBevel bevel_ = pbLowered;
};

class TStatusPanels : public TCollection {
  KL_CLASS_EXTERN(TStatusPanels, TCollection)
 public:
  explicit TStatusPanels(TStatusBar* AStatusBar);
  TStatusPanel* Add() { return static_cast<TStatusPanel*>(TCollection::Add()); }
  TStatusPanel* Items(int Index) const {
    return static_cast<TStatusPanel*>(TCollection::Items(Index));
  }
  TStatusPanel* operator[](int Index) const { return Items(Index); }
  TPersistent* GetOwner() override;
  void Update(TCollectionItem* Item) override;

 private:
  TStatusBar* statusBar_;
};

using TDrawPanelEvent = TEvent<void(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect)>;

// A bar of panels at the bottom of a form ("msctls_statusbar32").
class TStatusBar : public TWinControl {
  KL_CLASS_EXTERN(TStatusBar, TWinControl)
 public:
  explicit TStatusBar(TComponent* AOwner);
  ~TStatusBar() override;

  TStatusPanels* Panels() const { return panels_.get(); }
  void SetPanels(TStatusPanels* Value) { panels_->Assign(Value); }
  // One panel across the bar showing SimpleText instead of the panels.
  bool SimplePanel() const { return simplePanel_; }
  void SetSimplePanel(bool Value);
  const AnsiString& SimpleText() const { return simpleText_; }
  void SetSimpleText(const AnsiString& Value);
  bool SizeGrip() const { return sizeGrip_; }
  void SetSizeGrip(bool Value);
  TCanvas* Canvas() const { return canvas_.get(); }
  // Hands the panels to the window again (their edges and texts).
  void UpdatePanels();
  void UpdatePanel(int Index);

  TDrawPanelEvent OnDrawPanel;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& Message) override;
  // An owner-drawn panel: OnDrawPanel, or the panel's colour.
  virtual void DrawPanel(TStatusPanel* Panel, const TRect& Rect);
  virtual void CNDrawItem(TWMDrawItem& Message);
  // Drawing over the bar once it has painted itself, on Canvas (the paint
  // hook: a descendant paints its own size grip here).
  virtual void Paint() {}
  void WMPaint(TWMPaint& Message) override;
  void PaintWindow(HDC DC) override;

 private:
  std::unique_ptr<TStatusPanels> panels_;
  std::unique_ptr<TControlCanvas> canvas_;
  bool simplePanel_ = false;
  AnsiString simpleText_;
  bool sizeGrip_ = true;
};

// ---------------------------------------------------------------------------
// TPageControl

class TPageControl;

// One page of a page control; its tab shows while TabVisible.
class TTabSheet : public TWinControl {
  KL_CLASS_EXTERN(TTabSheet, TWinControl)
 public:
  explicit TTabSheet(TComponent* AOwner);

  TPageControl* PageControl() const { return pageControl_; }
  void SetPageControl(TPageControl* APageControl);
  // The position among the page control's pages (-1 without one).
  int PageIndex() const;
  void SetPageIndex(int Value);
  // The position among the visible tabs (-1 while the tab is hidden).
  int TabIndex() const;
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool Value);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int Value);

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;

 protected:
  void Unlink() override;
  void CMTextChanged(TMessage& Message) override;
  void CMShowingChanged(TMessage& Message) override;

 private:
  friend class TPageControl;
  TPageControl* pageControl_ = nullptr;
  bool tabVisible_ = true;
  int imageIndex_ = -1;
};

using TTabChangingEvent = TEvent<void(TObject* Sender, bool& AllowChange)>;

// Tabs over stacked pages ("SysTabControl32"); the active page shows.
class TPageControl : public TWinControl {
  KL_CLASS_EXTERN(TPageControl, TWinControl)
 public:
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;

  int PageCount() const { return static_cast<int>(pages_.size()); }
  TTabSheet* Pages(int Index) const;
  TTabSheet* ActivePage() const { return activePage_; }
  void SetActivePage(TTabSheet* Page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int Value);
  // The next (or previous) page after CurrentPage whose tab shows, or nil.
  TTabSheet* FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible);
  void SelectNextPage(bool GoForward);
  // The tab under the client point (-1 for none).
  int IndexOfTabAt(int X, int Y);
  void AdjustClientRect(TRect& Rect) override;

  TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual void CNNotify(TWMNotify& Message);
  virtual bool CanChange();
  virtual void Change();
  void CMDialogKey(TCMDialogKey& Message) override;

 private:
  friend class TTabSheet;
  void InsertPage(TTabSheet* Page);
  void RemovePage(TTabSheet* Page);
  void MovePage(TTabSheet* Page, int Index);
  void ChangeActivePage(TTabSheet* Page);
  // The window's tabs again from the pages, and the active one selected.
  void UpdateTabs();
  void UpdateTab(TTabSheet* Page);
  TTabSheet* PageOfTab(int TabIndex) const;
  std::vector<TTabSheet*> pages_;
  TTabSheet* activePage_ = nullptr;
};
