// The demo program's forms, one per issue of the editor family.
#pragma once

#include <string>

#include "Forms.h"

// The database forms name their file through an alias of the engine's
// configuration, made for the form's life.
void SetDemoAliasPath(const std::string& AAlias, const std::string& APath);
void DeleteDemoAlias(const std::string& AAlias);

// The text layout: one text laid out in boxes side by side (left, centred,
// right, justified, justified to the last row), below them a cut text ending
// in dots, a single line too wide for its box, a highlighted range, and a
// box measured to the size its text needs.
class TTextLayoutForm : public TForm {
  KL_CLASS(TTextLayoutForm, TForm)
 public:
  explicit TTextLayoutForm(TComponent* AOwner);

 protected:
  void Paint() override;
};

// Editor buttons: a test editor with an ellipsis, a drop-down and a glyph
// button in every border style (rows) and every button style (columns),
// and a row of disabled editors.
class TEditButtonsForm : public TForm {
  KL_CLASS(TEditButtonsForm, TForm)
 public:
  explicit TEditButtonsForm(TComponent* AOwner);
  ~TEditButtonsForm() override;

 protected:
  void Paint() override;

 private:
  TBitmap* glyph_ = nullptr;
};

// An options page: a radio group of three items in two columns, and a group
// box with its caption along its left side holding two free radio buttons.
class TOptionsPageForm : public TForm {
  KL_CLASS(TOptionsPageForm, TForm)
 public:
  explicit TOptionsPageForm(TComponent* AOwner);
};

// The text editor: a plain editor, a master-password box and a right-aligned
// editor in tab order; the right-aligned one is painted by its view info
// while it has no focus.
class TTextEditForm : public TForm {
  KL_CLASS(TTextEditForm, TForm)
 public:
  explicit TTextEditForm(TComponent* AOwner);
};

// A lookup grid of three columns over an in-memory list: header, the second
// column sorted, grid lines, a focused row.
class TLookupGridForm : public TForm {
  KL_CLASS(TLookupGridForm, TForm)
 public:
  explicit TLookupGridForm(TComponent* AOwner);
};

// The mask editor: a phone-number mask holding the focus, showing its blanks
// and literals, and two date masks, one showing the stored form and one its
// blanks while unfocused.
class TMaskEditForm : public TForm {
  KL_CLASS(TMaskEditForm, TForm)
 public:
  explicit TMaskEditForm(TComponent* AOwner);

 protected:
  void DoShow() override;

 private:
  TWinControl* focused_ = nullptr;
};

// The spin editor: spin editors with stacked buttons, buttons at the right
// with fast buttons, and buttons at both ends; below them a mask field of
// the extended pattern kind holding a partly typed phone number.
class TSpinEditForm : public TForm {
  KL_CLASS(TSpinEditForm, TForm)
 public:
  explicit TSpinEditForm(TComponent* AOwner);
};

class TkxCustomDropDownEdit;
class TTimer;

// The drop-down editor: an editor of folder names whose sizeable popup with
// the system panel (size grip and close button) is open.
class TDropDownEditForm : public TForm {
  KL_CLASS(TDropDownEditForm, TForm)
 public:
  explicit TDropDownEditForm(TComponent* AOwner);

 private:
  void OpenPopup(TObject* Sender);
  TkxCustomDropDownEdit* edit_ = nullptr;
  TTimer* opener_ = nullptr;
};

class TkxCalcEdit;

// A calculator editor with its calculator popup open.
class TCalcEditForm : public TForm {
  KL_CLASS(TCalcEditForm, TForm)
 public:
  explicit TCalcEditForm(TComponent* AOwner);

 private:
  void OpenPopup(TObject* Sender);
  TkxCalcEdit* edit_ = nullptr;
  TTimer* opener_ = nullptr;
};

class TkxComboBox;
class TkxPopupEdit;

// The combo box and the popup editor: a popup editor whose popup hosts a
// panel holding a fixed-list combo box, both popups open and one row of the
// combo box's list highlighted.
class TComboBoxForm : public TForm {
  KL_CLASS(TComboBoxForm, TForm)
 public:
  explicit TComboBoxForm(TComponent* AOwner);

 private:
  void OpenPopups(TObject* Sender);
  TkxPopupEdit* popupEdit_ = nullptr;
  TkxComboBox* combo_ = nullptr;
  TTimer* opener_ = nullptr;
  int step_ = 0;
};

// The memo with its own vertical scroll bar over more lines than fit, and a
// hyperlink editor showing a web address.
class TMemoForm : public TForm {
  KL_CLASS(TMemoForm, TForm)
 public:
  explicit TMemoForm(TComponent* AOwner);
};

// The time and currency editors: a 12-hour time editor holding the focus, a
// 24-hour one without seconds, a currency editor showing the currency format
// and an empty one showing its null text.
class TTimeCurrencyForm : public TForm {
  KL_CLASS(TTimeCurrencyForm, TForm)
 public:
  explicit TTimeCurrencyForm(TComponent* AOwner);

 protected:
  void DoShow() override;

 private:
  TWinControl* focused_ = nullptr;
};

class TkxDateEdit;

// The date editor: an expiry date whose calendar popup opens once the form
// shows, with its Today and Clear buttons.
class TDateEditForm : public TForm {
  KL_CLASS(TDateEditForm, TForm)
 public:
  explicit TDateEditForm(TComponent* AOwner);

 private:
  void OpenPopup(TObject* Sender);
  TkxDateEdit* edit_ = nullptr;
  TTimer* opener_ = nullptr;
};

class TkxBlobEdit;

// The image and BLOB form: an image editor showing a picture, a button
// editor, and a BLOB editor of a memo whose popup opens once the form shows.
class TImageBlobForm : public TForm {
  KL_CLASS(TImageBlobForm, TForm)
 public:
  explicit TImageBlobForm(TComponent* AOwner);

 private:
  void OpenPopup(TObject* Sender);
  TkxBlobEdit* blob_ = nullptr;
  TTimer* opener_ = nullptr;
};

// The dataset-bound editors on one record of a small table made in the
// temporary folder: a text editor, a check box, a spin editor and a date
// editor.
class TDBEditorsForm : public TForm {
  KL_CLASS(TDBEditorsForm, TForm)
 public:
  explicit TDBEditorsForm(TComponent* AOwner);
  ~TDBEditorsForm() override;

 private:
  std::string path_;
  std::string alias_;
};

class TkxImageComboBox;

// The image combo box with its list of images and descriptions open once
// the form shows, and below it an MRU editor holding a few recent texts.
class TImageComboForm : public TForm {
  KL_CLASS(TImageComboForm, TForm)
 public:
  explicit TImageComboForm(TComponent* AOwner);

 private:
  void OpenPopup(TObject* Sender);
  TkxImageComboBox* combo_ = nullptr;
  TTimer* opener_ = nullptr;
};

class TkxDBLookupComboBox;
class TDatabase;

// The lookup combo box as the program uses it: bound to a text field of a
// small table, listing a few hundred folder names (the key is the only list
// column, free text allowed, no header, no grid lines), its popup opened
// once the form shows.
class TLookupComboForm : public TForm {
  KL_CLASS(TLookupComboForm, TForm)
 public:
  explicit TLookupComboForm(TComponent* AOwner);
  ~TLookupComboForm() override;

 private:
  void OpenPopup(TObject* Sender);
  TkxDBLookupComboBox* combo_ = nullptr;
  TTimer* opener_ = nullptr;
  TDatabase* db_ = nullptr;
  std::string path_, alias_;
};
