// The hyperlink editor: a text editor whose text is shown underlined in the
// link colour and is started by a double click, a single click or a start
// key. Starting hands the text to an event or, without one, to the shell's
// "OPEN" verb; the account grid's web-address cells come from the database
// or an imported file, so the shell only ever receives web and mail
// addresses.
#pragma once

#include "Menus.h"
#include "kxTextEdit.h"

// ---------------------------------------------------------------------------
// Properties

class TkxCustomHyperLinkEditProperties : public TkxCustomTextEditProperties {
  KL_CLASS_EXTERN(TkxCustomHyperLinkEditProperties, TkxCustomTextEditProperties)
 public:
  using TkxCustomTextEditProperties::TkxCustomTextEditProperties;
  // No selection of the whole text on entry.
  void AfterConstruction() override;
  // The text properties, then the link settings and the start event, in
  // one change block.
  void Assign(TPersistent* Source) override;

  static TkxCustomEditViewDataClass ClassGetViewDataClass();
  static TkxContainerViewInfoClass ClassGetViewInfoClass();

  bool SingleClick() const { return singleClick_; }
  void SetSingleClick(bool Value);
  TColor LinkColor() const { return linkColor_; }
  void SetLinkColor(TColor Value);
  // Ctrl+Enter unless set otherwise.
  TShortCut StartKey() const { return startKey_; }
  void SetStartKey(TShortCut Value) { startKey_ = Value; }

  // A single-click editor is hot wherever the mouse is.
  uint16_t GetSupportedOperations() override;

  // Replaces the shell call when assigned.
  TNotifyEvent OnStartClick;

 private:
  bool singleClick_ = false;
  TColor linkColor_ = clBlue;
  TShortCut startKey_ = 16397;
};

class TkxHyperLinkEditProperties : public TkxCustomHyperLinkEditProperties {
  KL_CLASS_META_EXTERN(TkxHyperLinkEditProperties, TkxCustomHyperLinkEditProperties,
                TPublishedMeta<TkxCustomEditPropertiesMeta>)
  KL_PUBLISHED()
 public:
  using TkxCustomHyperLinkEditProperties::TkxCustomHyperLinkEditProperties;
  static TkxCustomEditClass ClassGetContainerClass();
};

// ---------------------------------------------------------------------------
// View data and view info

class TkxHyperLinkEditViewInfo : public TkxCustomTextEditViewInfo {
  KL_CLASS_EXTERN(TkxHyperLinkEditViewInfo, TkxCustomTextEditViewInfo)
 public:
  TkxHyperLinkEditViewInfo() = default;

  TColor LinkColor = clBlue;
  bool SingleClick = false;

  bool HasHotButton() override;
  // A single-click editor is one button as a whole.
  bool IsPointInButton(const TPoint& P) override;
  // Underlined, in the link colour; a selected row of an unfocused host
  // keeps its own text colour.
  void PrepareCanvasFont(TkxCanvas* ACanvas) override;
};

class TkxHyperLinkEditViewData : public TkxCustomTextEditViewData {
  KL_CLASS_EXTERN(TkxHyperLinkEditViewData, TkxCustomTextEditViewData)
 public:
  using TkxCustomTextEditViewData::TkxCustomTextEditViewData;
  // The link colour and the single-click flag first.
  void Calculate(TkxCanvas* ACanvas, const TRect& ABounds, const TPoint& P, int Button,
                 TShiftState Shift, TkxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) override;
};

// ---------------------------------------------------------------------------
// Starting a link

enum TkxHyperLinkTarget {
  // A blank text: nothing to start.
  hltNone,
  // A text that could start a program or a script: refused.
  hltRefused,
  // A web or mail address, to open.
  hltOpen
};

// What the shell may open for a link text: texts whose scheme (letters,
// digits, "+", "-" and "." before the first ":", after leading blanks) is
// http, https, ftp or mailto in any case, as they stand; a text without a
// scheme, without a backslash, colon or blank once trimmed, as "http://"
// and the trimmed text. ALink is what to open.
TkxHyperLinkTarget HyperLinkTarget(const AnsiString& AText, AnsiString& ALink);

// ---------------------------------------------------------------------------
// The editor

class TkxCustomHyperLinkEdit : public TkxCustomTextEdit {
  KL_CLASS_EXTERN(TkxCustomHyperLinkEdit, TkxCustomTextEdit)
 public:
  using TkxCustomTextEdit::TkxCustomTextEdit;

  static TkxCustomEditPropertiesClass ClassGetPropertiesClass();

  TkxCustomHyperLinkEditProperties* ActiveProperties() {
    return static_cast<TkxCustomHyperLinkEditProperties*>(GetActiveProperties());
  }
  // The cursor to restore after the hand.
  TCursor SavedCursor() const { return savedCursor_; }

  // The table of virtual operations this class adds.
  // The start event, else the shell opens the display text.
  virtual void DoStart();

  // The editor operations it answers.
  void UpdateInnerControlAppearance() override;
  void SelectAll() override;
  void ActivateByMouse(TShiftState Shift, int X, int Y, TkxCustomEditData*& AEditData) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseEnter(TControl* AControl) override;
  void MouseLeave(TControl* AControl) override;

 private:
  // The point lies in the inner edit's client area (editor coordinates).
  bool IsInInnerEdit(int X, int Y);
  void ShowHandCursor();

  TCursor savedCursor_ = crDefault;
};

class TkxHyperLinkEdit : public TkxCustomHyperLinkEdit {
  KL_CLASS_EXTERN(TkxHyperLinkEdit, TkxCustomHyperLinkEdit)
  KL_PUBLISHED()
 public:
  using TkxCustomHyperLinkEdit::TkxCustomHyperLinkEdit;
  TkxHyperLinkEditProperties* Properties() const {
    return static_cast<TkxHyperLinkEditProperties*>(TkxCustomEdit::Properties());
  }
  // Copies into the own properties unless a repository item is set.
  void SetProperties(TkxHyperLinkEditProperties* Value);
  AnsiString GetEditText() { return Text(); }
  void SetEditText(const AnsiString& Value) { SetText(Value); }
};

// Registers the hyperlink editor's properties class with its description.
extern const TUnitEntry kxHyperLinkEditUnit;
