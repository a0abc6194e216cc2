// The rich memo bound to one field of a dataset. It shows the field's text,
// lets the user edit it only while the record can be edited, puts the
// dataset into edit state on the first key that changes the text, writes
// the text back when the record is written or the control is left, and
// paints a copy of itself (for data-aware grids) through a hidden memo.
// A memo (blob) field may wait to be loaded until the user asks for it.
#pragma once

#include "DB.h"
#include "DBCtrls.h"
#include "LoomMemo.h"

class TDBLoomMemo : public TLoomMemo {
  KL_CLASS_META_EXTERN(TDBLoomMemo, TLoomMemo, TPublishedMeta<TCustomControl::MetaClass>)
  KL_PUBLISHED()
 public:
  explicit TDBLoomMemo(TComponent* AOwner);
  ~TDBLoomMemo() override;

  // Puts a blob field's text into the memo when it is not there yet.
  virtual void LoadMemo();

  bool AutoDisplay() const { return autoDisplay_; }
  // Turned on, it loads the text at once.
  void SetAutoDisplay(bool Value);
  AnsiString DataField() const { return dataLink_->FieldName(); }
  void SetDataField(const AnsiString& Value) { dataLink_->SetFieldName(Value); }
  TDataSource* DataSource() const { return dataLink_->DataSource(); }
  void SetDataSource(TDataSource* Value);
  // The link's read-only flag. The memo's own (TLoomMemo::ReadOnly) follows
  // whether the record is being edited.
  bool ReadOnly() const { return dataLink_->ReadOnly(); }
  void SetReadOnly(bool Value) { dataLink_->SetReadOnly(Value); }
  TField* Field() const { return dataLink_->Field(); }
  TFieldDataLink* DataLink() const { return dataLink_; }
  // The field's text is in the memo and may be edited.
  bool TextLoaded() const { return loaded_; }
  // The hidden memo that paints copies (nil before the first copy).
  TLoomMemo* PaintMemo() const { return paintMemo_; }

  // Text changes made by the user put the record into edit state.
  void SetSelTextBuf(const char* Txt) override;
  void LoadFromStream(TStream* Stream) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  // A paste or a cut edits the record as typing does, however it comes
  // (keys, WM_PASTE and WM_CUT, a menu).
  void PasteFromClipboard() override;
  void CutToClipboard() override;
  // A field that is not a blob shows its edit text while focused and its
  // display text otherwise.
  void SetFocused(bool Value);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Dispatch(TMessage& Message) override;
  void CMEnter(TMessage& Message) override;
  void CMExit(TMessage& Message) override;
  void WMLButtonDblClk(TWMLButtonDblClk& Message) override;
  void WMPaint(TWMPaint& Message) override;
  void DataChange(TObject* Sender);
  void EditingChange(TObject* Sender);
  void UpdateData(TObject* Sender);
  // Gives the paint memo this memo's look and key lists.
  void SyncPaintMemo();

 private:
  // Asks the link to edit (and to mark the record changed), marking the
  // request as the memo's own.
  void EditThroughLink(bool MarkModified);
  // The field's text just went in: nothing of it can be undone.
  void TextTakenFromField();
  // The user changed the text: the record is edited and marked changed.
  void TextEdited();

  TFieldDataLink* dataLink_ = nullptr;
  bool autoDisplay_ = true;
  bool fieldFocused_ = false;
  bool loaded_ = false;
  bool inDataChange_ = false;
  bool modifying_ = false;
  bool loading_ = false;
  TLoomMemo* paintMemo_ = nullptr;
};
