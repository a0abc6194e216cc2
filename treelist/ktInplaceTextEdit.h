// The text editor of the tree list's cells: an editor base whose editing is
// done by a plain-text rich-edit window it subclasses itself, with character
// case, maximum length, password character, selection access, clipboard and
// undo commands, its own context menu, and a painter for the text when the
// editor is drawn without its window.
//
// The rich-edit library is loaded by the editors' unit entry below, not by the
// framework: the editors must work whatever the framework loaded.
#pragma once

#include <richedit.h>
#include <richole.h>

#include "Menus.h"
#include "StdCtrls.h"
#include "ktContainer.h"

namespace kt {

class TktTextEditViewData : public TktEditViewData {
  KL_CLASS_EXTERN(TktTextEditViewData, TktEditViewData)
 public:
  TEditCharCase CharCase = ecNormal;
  bool EndEllipsis = false;  // left false by an editor; the tree list's cells set it
  char PasswordChar = 0;
};

class TktInplaceTextEditMeta : public TktInplaceEditMeta {
 public:
  using TktInplaceEditMeta::TktInplaceEditMeta;
  TClass GetViewDataClass() const override { return &TktTextEditViewData::StaticClass(); }
  // The text, when the editor's window does not show it.
  void DrawContent(HDC DC, const TRect& Rect, TktEditViewData* ViewData,
                   bool FromWindowPaint) const override;
};

// The context menu's commands, in menu order (separators excluded).
enum TktTextEditMenuCommand {
  tmcUndo,
  tmcRedo,
  tmcCut,
  tmcCopy,
  tmcPaste,
  tmcDelete,
  tmcSelectAll
};

class TktInplaceTextEdit : public TktInplaceEdit, public IRichEditOleCallback {
  KL_CLASS_META_EXTERN(TktInplaceTextEdit, TktInplaceEdit, TktInplaceTextEditMeta)
  KL_PLATFORM_IUNKNOWN()
 public:
  explicit TktInplaceTextEdit(TComponent* AOwner);
  ~TktInplaceTextEdit() override;
  void Loaded() override;

  TEditCharCase CharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase Value);
  int MaxLength() const { return maxLength_; }
  // Marks the maximum length as set explicitly (StoredValues bit 1).
  void SetStoredMaxLength(int Value);
  char PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char Value);
  bool OEMConvert() const { return oemConvert_; }
  void SetOEMConvert(bool Value);

  // Commands sent to the window; without one they do nothing.
  void Clear();
  void ClearUndo();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  void Undo();
  void Redo();
  // Queries; false without a window.
  bool CanUndo();
  bool CanRedo();
  bool CanPaste();
  int GetTextLength();

  static AnsiString ApplyCaseToText(const AnsiString& Text, TEditCharCase Case);

  // The context menu (nil until first used) and its item of a command.
  TPopupMenu* ContextMenu() const { return contextMenu_; }
  TMenuItem* ContextMenuItem(TktTextEditMenuCommand Command) const;
  // Makes the menu when needed and enables its items for the editor's state,
  // as before each popup.
  void UpdateContextMenu();

  TNotifyEvent OnSelectionChange;

  // The operations the editor introduces, in the order introduced.
  virtual void ApplyCharCase();
  virtual void ApplyMaxLength(int Value);
  virtual int GetSelLength();
  virtual int GetSelStart();
  virtual void GetSelText(AnsiString& Text);
  virtual bool UsesOleCallback() { return DataDefinition() != nullptr; }
  virtual void SelectionChanged();
  virtual void SetMaxLength(int Value);
  virtual void SetSelLength(int Value);
  virtual void SetSelStart(int Value);
  virtual int GetDefaultMaxLength() { return 0; }
  virtual int GetSelTextBuf(char* Buffer, int Size);

  // Overrides of the editor base.
  bool IsEditClass() override { return true; }
  void CaretToEnd() override;
  void SelectAll() override;
  void RestoreDefaults() override;
  void RefreshDataProperties() override;
  void SetEditValue(const Variant& Value) override;
  TktEditViewData* CreateViewData(bool FromData) override;
  bool GetModified() override;
  void SetModified(bool Value) override;
  void SetReadOnly(bool Value) override;

  // IUnknown: the counting only counts; the editor is freed by its owner.
  long __stdcall QueryInterface(const TGUID& iid, void** obj) override;
  unsigned long __stdcall _AddRef() override;
  unsigned long __stdcall _Release() override;
  bool GetInterface(const TGUID& iid, void** obj) override;
  int CallbackRefCount() const { return refCount_; }

  // IRichEditOleCallback: refuses drops and embedded objects.
  HRESULT __stdcall GetNewStorage(LPSTORAGE* lplpstg) override;
  HRESULT __stdcall GetInPlaceContext(LPOLEINPLACEFRAME* lplpFrame, LPOLEINPLACEUIWINDOW* lplpDoc,
                                      LPOLEINPLACEFRAMEINFO lpFrameInfo) override;
  HRESULT __stdcall ShowContainerUI(WINBOOL fShow) override;
  HRESULT __stdcall QueryInsertObject(LPCLSID lpclsid, LPSTORAGE lpstg, LONG cp) override;
  HRESULT __stdcall DeleteObject(LPOLEOBJECT lpoleobj) override;
  HRESULT __stdcall QueryAcceptData(LPDATAOBJECT lpdataobj, CLIPFORMAT* lpcfFormat, DWORD reco,
                                    WINBOOL fReally, HGLOBAL hMetaPict) override;
  HRESULT __stdcall ContextSensitiveHelp(WINBOOL fEnterMode) override;
  HRESULT __stdcall GetClipboardData(CHARRANGE* lpchrg, DWORD reco,
                                     LPDATAOBJECT* lplpdataobj) override;
  HRESULT __stdcall GetDragDropEffect(WINBOOL fDrag, DWORD grfKeyState, LPDWORD pdwEffect) override;
  HRESULT __stdcall GetContextMenu(WORD seltype, LPOLEOBJECT lpoleobj, CHARRANGE* lpchrg,
                                   HMENU* lphmenu) override;

 protected:
  void WndProc(TMessage& Message) override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void CMEnter(TMessage& Message) override;
  void CMColorChanged(TMessage& Message) override;
  void CMFontChanged(TMessage& Message) override;
  void CMTextChanged(TMessage& Message) override;
  void WMSize(TWMSize& Message) override;
  void WMContextMenu(TWMContextMenu& Message) override;

  bool Creating() const { return creating_; }
  bool SettingValue() const { return settingValue_; }
  bool ApplyingCase() const { return applyingCase_; }
  void SetSettingValue(bool Value) { settingValue_ = Value; }
  // The window's selection as (start, end).
  void GetSelection(int& Start, int& End);
  void SetSelection(int Start, int End);

 private:
  bool Loading() const { return ComponentState().Contains(csLoading); }
  void UpdateFormatRect();
  void UpdateCharColor();
  bool HandleMouse(TMessage& Message);
  void RunMenuCommand(TObject* Sender);
  bool AnyPopupMenu();

  TEditCharCase charCase_ = ecNormal;
  int maxLength_ = 0;
  char passwordChar_ = 0;
  bool oemConvert_ = false;
  bool keptModified_ = false;
  TPopupMenu* contextMenu_ = nullptr;  // owned as a component
  int refCount_ = 0;
  bool creating_ = false;
  bool settingValue_ = false;
  bool applyingCase_ = false;
};

// Start and end of the editors' unit: the rich-edit library and the context
// menu's captions; calls nest.
void ktInplaceEditorsInitialize();
void ktInplaceEditorsFinalize();
inline constexpr TUnitEntry ktInplaceEditorsUnit{"ktInplaceEditors", ktInplaceEditorsInitialize,
                                                 ktInplaceEditorsFinalize};
// Whether the unit loaded the rich-edit library.
bool RichEditLibraryLoaded();

}  // namespace kt
