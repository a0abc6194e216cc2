/*
 * Ties a text memo to one field of a data source through a field data link. Text flows in when the
 * link reports a data change: a plain field is shown at once, a blob either loaded or stood in for
 * by its label in parentheses until asked for. Edits flow out by putting the record into edit
 * state through the link and writing the whole text back when the link asks for it. The flags for
 * modifying, loading and data change keep these two directions from setting each other off. For
 * replicated painting, a second hidden memo draws the field's text.
 */
#include "DBLoomMemo.h"

#include "Forms.h"
#include "LoomMemoStrings.h"
#include "UIService.h"

namespace {

// Every line break of a blob's text as CR LF.
AnsiString WithCrLfBreaks(const AnsiString& S) {
  AnsiString out;
  out.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    const char c = S[i];
    if (c == '\r' || c == '\n') {
      // For "A\r\n\nB" the \r and the differing \n after it give one break, and the second \n
      // gives another; two equal characters in a row are two breaks.
      out += "\r\n";
      // A pair of either order is one break.
      if (i + 1 < S.size() && (S[i + 1] == '\r' || S[i + 1] == '\n') && S[i + 1] != c) ++i;
    } else {
      out += c;
    }
  }
  return out;
}

// The characters a typed key edits the text with: Ctrl+B, E, F, H, I, J, M,
// T, U, V, X and the printable ones.
bool EditsText(unsigned char C) {
  switch (C) {
    case 2:
    case 5:
    case 6:
    case 8:
    case 9:
    case 10:
    case 13:
    case 20:
    case 21:
    case 22:
    case 24:
      return true;
    default:
      return C >= 32;
  }
}

}  // namespace

TDBLoomMemo::TDBLoomMemo(TComponent* AOwner) : TLoomMemo(AOwner) {
  // Nothing can be typed until editing starts.
  TLoomMemo::SetReadOnly(true);
  // Lets a container paint this control as copies for other records; WMPaint answers those
  // requests.
  SetControlStyle(ControlStyle() + TControlStyle{csReplicatable});
  dataLink_ = Create<TFieldDataLink>();
  dataLink_->SetControl(this);
  dataLink_->OnDataChange = TNotifyEvent(this, &TDBLoomMemo::DataChange);
  dataLink_->OnEditingChange = TNotifyEvent(this, &TDBLoomMemo::EditingChange);
  dataLink_->OnUpdateData = TNotifyEvent(this, &TDBLoomMemo::UpdateData);
}

TDBLoomMemo::~TDBLoomMemo() {
  // Leaving the data source must not reach a memo that is going.
  dataLink_->OnDataChange = TNotifyEvent();
  dataLink_->OnEditingChange = TNotifyEvent();
  dataLink_->OnUpdateData = TNotifyEvent();
  FreeAndNil(dataLink_);
  if (paintMemo_) {
    // SyncPaintMemo lent it this memo's key lists, so the loan ends before it is freed.
    paintMemo_->ShareKeyLists(nullptr);
    FreeAndNil(paintMemo_);
  }
}

// ---------------------------------------------------------------------------
// Properties

void TDBLoomMemo::SetAutoDisplay(bool Value) {
  if (autoDisplay_ == Value) return;
  autoDisplay_ = Value;
  // Switching on fetches a blob still shown as its label; switching off leaves loaded text alone
  // until the next data change.
  if (Value) LoadMemo();
}

void TDBLoomMemo::SetDataSource(TDataSource* Value) {
  TDataSource* old = DataSource();
  if (Value == old) return;
  if (old) old->RemoveFreeNotification(this);
  dataLink_->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
}

void TDBLoomMemo::Notification(TComponent* AComponent, TOperation Operation) {
  TLoomMemo::Notification(AComponent, Operation);
  if (Operation == opRemove && dataLink_ && AComponent && AComponent == DataSource())
    SetDataSource(nullptr);
}

// ---------------------------------------------------------------------------
// The data link's events

void TDBLoomMemo::TextTakenFromField() {
  // The undo list must never bring another record's text into this one.
  ClearUndo();
}

void TDBLoomMemo::DataChange(TObject*) {
  // Starting an edit can itself report a data change; taking the field's text then would overwrite
  // what is being typed.
  if (modifying_) return;
  TLiveToken alive(this);
  inDataChange_ = true;
  try {
    TField* field = Field();
    if (!field) {
      Clear();
      if (ComponentState().Contains(csDesigning)) SetText(Name());
      loaded_ = false;
    } else if (Is<TBlobField>(field)) {
      // Read before loaded_ is cleared below. A blob already loaded and being edited is fetched
      // again even without AutoDisplay, so its text doesn't fall back to the label.
      const bool reload = autoDisplay_ || (dataLink_->Editing() && loaded_);
      Clear();
      loaded_ = false;
      if (reload)
        LoadMemo();
      else
        SetText("(" + field->DisplayLabel() + ")");
    } else {
      // The focused memo of a modifiable field shows the editable form, otherwise the formatted
      // one; SetFocused resets the link to switch between them.
      const AnsiString text =
          fieldFocused_ && dataLink_->CanModify() ? field->Text() : field->DisplayText();
      // Equal text is not set again, which leaves the caret where it is.
      if (text != GetText()) {
        BeginUpdate();
        try {
          SetText(text);
          SetSelStart(0);
        } catch (...) {
          if (alive) EndUpdate();
          throw;
        }
        EndUpdate();
      }
      loaded_ = true;
    }
    if (!alive) return;
    TextTakenFromField();
    Change();
  } catch (...) {
    if (alive) inDataChange_ = false;
    throw;
  }
  if (alive) inDataChange_ = false;
}

void TDBLoomMemo::LoadMemo() {
  TField* field = Field();
  // A blob is fetched once per data change; other fields get their text in DataChange.
  if (loaded_ || !Is<TBlobField>(field)) return;
  TLiveToken alive(this);
  loading_ = true;
  BeginUpdate();
  try {
    Lines()->SetText(field->AsString());
  } catch (...) {
    if (alive) {
      EndUpdate();
      loading_ = false;
    }
    throw;
  }
  EndUpdate();
  if (!alive) return;
  SetSelStart(0);
  loaded_ = true;
  loading_ = false;
  TextTakenFromField();
  // Comes after loaded_ is set, because EditingChange reads it to decide whether typing is
  // allowed.
  EditingChange(nullptr);
}

void TDBLoomMemo::EditingChange(TObject*) {
  // Both conditions count: a record in edit state whose blob shows just its label must not have
  // that label edited.
  TLoomMemo::SetReadOnly(!(dataLink_->Editing() && loaded_));
}

void TDBLoomMemo::UpdateData(TObject*) { Field()->SetAsString(GetText()); }

// ---------------------------------------------------------------------------
// Edits

void TDBLoomMemo::EditThroughLink(bool MarkModified) {
  // Makes DataChange ignore the link's reports meanwhile. It is cleared on failure too, or later
  // records would no longer be shown.
  modifying_ = true;
  try {
    dataLink_->Edit();
    if (MarkModified) dataLink_->Modified();
  } catch (...) {
    modifying_ = false;
    throw;
  }
  modifying_ = false;
}

void TDBLoomMemo::TextEdited() {
  // Text arriving from the field is no edit; without this test, moving to another record would put
  // it into edit state.
  if (inDataChange_ || loading_) return;
  EditThroughLink(true);
  loaded_ = true;
}

void TDBLoomMemo::SetSelTextBuf(const char* Txt) {
  TLiveToken alive(this);
  TLoomMemo::SetSelTextBuf(Txt);
  if (alive) TextEdited();
}

void TDBLoomMemo::LoadFromStream(TStream* Stream) {
  TLiveToken alive(this);
  TLoomMemo::LoadFromStream(Stream);
  // Here the text changes first and the link hears of it afterwards; the key handlers start the
  // edit first, so that the memo is writable when the inherited code acts.
  if (alive) TextEdited();
}

void TDBLoomMemo::KeyDown(WORD& Key, TShiftState Shift) {
  TLiveToken alive(this);
  // The label of an unloaded blob takes no keys. Shift must be exactly ssShift for Insert, the
  // paste shortcut.
  if (!loaded_)
    Key = 0;
  else if (Key == VK_DELETE || Key == VK_BACK ||
           (Key == VK_INSERT && Shift == TShiftState{ssShift}))
    EditThroughLink(false);
  if (!alive) return;
  TLoomMemo::KeyDown(Key, Shift);
}

void TDBLoomMemo::KeyPress(char& Key) {
  TLiveToken alive(this);
  const unsigned char c = static_cast<unsigned char>(Key);
  if (loaded_) {
    TField* field = Field();
    // Control characters skip the field's check, so Backspace and Enter work in fields that accept
    // few characters.
    if (c > 31 && field && !field->IsValidChar(Key)) {
      UIService()->Beep(0);
      Key = 0;
    } else if (EditsText(c)) {
      EditThroughLink(false);
    } else if (c == 27) {
      // Escape drops the edit by taking the field's text again.
      dataLink_->Reset();
    }
  } else {
    // Enter on the label loads the blob and is then swallowed, so it adds no line break.
    if (c == 13) LoadMemo();
    Key = 0;
  }
  if (!alive) return;
  TLoomMemo::KeyPress(Key);
}

void TDBLoomMemo::PasteFromClipboard() {
  TLiveToken alive(this);
  // The memo stays read-only until the record is edited.
  if (!loaded_ || ReadOnly()) return;
  EditThroughLink(false);
  if (alive) TLoomMemo::PasteFromClipboard();
}

void TDBLoomMemo::CutToClipboard() {
  TLiveToken alive(this);
  // With nothing selected there is nothing to cut, so the record isn't put into edit state.
  if (loaded_ && !ReadOnly() && SelLength() != 0) EditThroughLink(false);
  if (alive) TLoomMemo::CutToClipboard();
}

// ---------------------------------------------------------------------------
// Focus and messages

void TDBLoomMemo::SetFocused(bool Value) {
  if (fieldFocused_ == Value) return;
  fieldFocused_ = Value;
  // Fetches the text again in the form that suits the new focus state; a blob has one form and
  // needs no reload.
  if (!Is<TBlobField>(Field())) dataLink_->Reset();
}

void TDBLoomMemo::CMEnter(TMessage& Message) {
  TLiveToken alive(this);
  SetFocused(true);
  if (alive) TLoomMemo::CMEnter(Message);
}

void TDBLoomMemo::CMExit(TMessage& Message) {
  try {
    // Must precede SetFocused(false), whose reset would replace the typed text with the field's
    // old value.
    dataLink_->UpdateRecord();
  } catch (...) {
    // What was typed stays where it can be corrected.
    SetFocus();
    throw;
  }
  TLiveToken alive(this);
  SetFocused(false);
  if (alive) TLoomMemo::CMExit(Message);
}

void TDBLoomMemo::WMLButtonDblClk(TWMLButtonDblClk& Message) {
  if (loaded_)
    TLoomMemo::WMLButtonDblClk(Message);
  else
    LoadMemo();
}

void TDBLoomMemo::Dispatch(TMessage& Message) {
  if (Message.Msg == CM_GETDATALINK) {
    // The link stays owned by the memo; the caller merely borrows the pointer.
    Message.Result = reinterpret_cast<LRESULT>(dataLink_);
    return;
  }
  TLoomMemo::Dispatch(Message);
}

// ---------------------------------------------------------------------------
// Painted copies

void TDBLoomMemo::SyncPaintMemo() {
  // Made at the first painted copy and kept for later ones. It has no owner, so the destructor
  // frees it.
  if (!paintMemo_) {
    paintMemo_ = Create<TLoomMemo>(nullptr);
    paintMemo_->SetVisible(false);
    paintMemo_->SetUpdateMode(umOnNeed);
  }
  TLoomMemo* m = paintMemo_;
  // Copied before each painted copy, so property setters needn't keep the paint memo up to date. A
  // new property that affects the look has to be added here.
  m->SetLineHeight(LineHeight());
  m->SetAlignment(Alignment());
  m->SetBorderStyle(BorderStyle());
  m->SetWordWrap(WordWrap());
  m->SetAltFont(AltFont());
  m->SetFont(Font());
  m->SetApplyKeyWords(ApplyKeyWords());
  m->SetApplyStartStopKeys(ApplyStartStopKeys());
  m->SetBackgroundBmp(BackgroundBmp());
  m->SetEndOfTextMark(EndOfTextMark());
  m->SetHighlightBackgnd(HighlightBackgnd());
  m->SetHighlightColor(HighlightColor());
  m->SetJustified(Justified());
  m->SetLeftMargin(LeftMargin());
  m->SetNullReplacement(NullReplacement());
  m->SetRightMargin(RightMargin());
  m->SetSeparatorSet(SeparatorSet());
  m->SetStaticFormat(StaticFormat());
  m->SetTabStops(TabStops());
  m->SetColor(Color());
  m->SetCtl3D(Ctl3D());
  m->SetScrollBars(ScrollBars());
  m->SetWidth(Width());
  m->SetHeight(Height());
  m->ShareKeyLists(this);
}

void TDBLoomMemo::WMPaint(TWMPaint& Message) {
  // Ordinary painting is inherited; just the copies go through the paint memo, which leaves this
  // memo's own text and caret untouched.
  if (!ControlState().Contains(csPaintCopy)) return TLoomMemo::WMPaint(Message);
  // The paint memo needs a window, which it borrows from the form.
  TCustomForm* form = GetParentForm(this);
  Message.Result = 0;
  if (!form) return;
  SyncPaintMemo();
  paintMemo_->SetHighlighter(Highlighter());
  AnsiString text;
  if (TField* field = Field()) {
    if (!Is<TBlobField>(field))
      text = field->DisplayText();
    else if (autoDisplay_)
      text = WithCrLfBreaks(field->AsString());
    else
      text = "(" + field->DisplayLabel() + ")";
  }
  paintMemo_->SetText(text);
  paintMemo_->SetParent(form);
  try {
    paintMemo_->HandleNeeded();
    // WParam is handed on so that the copy is drawn on the device context the caller supplied.
    paintMemo_->Perform(WM_PAINT, Message.WParam, 0);
  } catch (...) {
    paintMemo_->SetParent(nullptr);
    paintMemo_->SetHighlighter(nullptr);
    throw;
  }
  // Parent and highlighter are lent for this one paint and taken back on failure as well, so the
  // form doesn't keep a hidden child.
  paintMemo_->SetParent(nullptr);
  paintMemo_->SetHighlighter(nullptr);
  Message.Result = 0;
}

const TPropTable& TDBLoomMemo::PublishedProperties() {
  using M = TDBLoomMemo;
  static const TPropInfo props[] = {
      Published<&M::AutoDisplay, &M::SetAutoDisplay>("AutoDisplay").Default(true),
      Published<&M::DataField, &M::SetDataField>("DataField"),
      Published<&M::DataSource, &M::SetDataSource>("DataSource"),
      Published<&M::ReadOnly, &M::SetReadOnly>("ReadOnly").Default(false),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

KL_CLASS_IMPL(TDBLoomMemo)
