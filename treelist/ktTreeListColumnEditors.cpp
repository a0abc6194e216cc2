// What a column does with its in-place editor and its view data: the editor
// class it names, the set-up of an editor, loading a node's text into it and
// taking the edited value back, and the view data a cell is painted and
// measured with. Also the masked column, the shared check style controller
// and the unit start-up that registers the column classes and the cursors.
#include "ClassRegistry.h"
#include "Cursors.h"
#include "Forms.h"
#include "SysUtils.h"
#include "ktTreeListColumns.h"

namespace kt {

// --- the column's editor ------------------------------------------------------------------------

TktInplaceEditClass TktTreeListColumn::GetInplaceEditClass() {
  // The editor class chosen here also decides the view data class, because GetViewData asks it for
  // one. An override therefore changes both how a cell is edited and how it is painted.
  return &TktInplaceTreeListTextEdit::StaticClass();
}

// Creates the view data on first use and then keeps it in viewData_, so calls share one object
// until the editor class names a different view data class. The column keeps ownership: callers
// must not free the result, nor hold it across a change of editor class, which frees it.
TktEditViewData* TktTreeListColumn::GetViewData() {
  TClass wanted = GetInplaceEditClass()->GetViewDataClass();
  if (viewData_ && viewData_->ClassType() != wanted) {
    FreeObj(viewData_);
    // Cleared so that the test below sees no object and builds one of the wanted class.
    viewData_ = nullptr;
  }
  if (!viewData_) viewData_ = static_cast<TktEditViewData*>(wanted->NewInstance());
  return viewData_;
}

// Pushes the column's settings and event handlers into an editor. A null editor is ignored, and
// the text settings apply only when the editor is a text editor.
void TktTreeListColumn::InitEditor(TktInplaceEdit* Editor) {
  if (!Editor) return;
  Editor->SetReadOnly(ReadOnly());
  Editor->OnChange = TNotifyEvent(this, &TktTreeListColumn::DoChange);
  Editor->OnValidate = TktEditValidateEvent(this, &TktTreeListColumn::DoValidate);
  if (auto* text = dynamic_cast<TktInplaceTextEdit*>(Editor)) {
    text->SetCharCase(charCase_);
    text->SetMaxLength(MaxLength());
    text->SetOEMConvert(oemConvert_);
    text->SetPasswordChar(passwordChar_);
  }
}

// Loads the node's text into the editor, then reads it back, so Value holds the content as the
// editor reports it rather than the raw string. Without a tree or node the editor is loaded with
// an empty string; without an editor Value is left untouched.
void TktTreeListColumn::LoadEditorValue(TktTreeListNode* Node, TktInplaceEdit* Editor,
                                        Variant& Value) {
  if (!Editor) return;
  AnsiString text = treeList_ && Node ? treeList_->GetNodeString(Node, GetIndex()) : AnsiString();
  Editor->SetEditValue(Variant(text));
  Editor->GetEditValue(Value, false);
}

// Stores the edited content as the node's string, then returns the node's value in Value. With no
// editor, or one that is not an edit class, nothing is written but Value is still filled. Without
// a tree or node Value keeps what the caller passed.
void TktTreeListColumn::AssignEditValue(TktTreeListNode* Node, TktInplaceEdit* Editor,
                                        Variant& Value) {
  if (!treeList_ || !Node) return;
  if (Editor && Editor->IsEditClass()) {
    Variant edited;
    Editor->GetEditValue(edited, false);
    // Null and empty variants are both stored as an empty string.
    treeList_->SetNodeString(
        Node, GetIndex(),
        VarIsNull(edited) || VarIsEmpty(edited) ? AnsiString() : VarToStr(edited));
  }
  // Read from the tree after the write, so the caller gets what the node now holds, not what was
  // typed.
  Value = treeList_->GetNodeValue(Node, GetIndex());
}

// Fills the view data for one cell. The object from GetViewData is reused between cells, so even
// constant fields are set again here; a field set only under a condition would keep the previous
// cell's value.
void TktTreeListColumn::PrepareViewData(TktEditViewData* ViewData,
                                        const TktTreeListCellViewData& Cell) {
  ViewData->Enabled = true;
  ViewData->Focused = false;
  ViewData->Hot = Cell.HotTrack;
  ViewData->BorderStyle = xbsNone;
  ViewData->BorderColor = clNone;
  // The default for looks that the switch below doesn't name, and for a column without a tree.
  ViewData->ButtonStyle = bts3D;
  if (treeList_) {
    switch (treeList_->LookAndFeel()) {
      case lfFlat:
        ViewData->ButtonStyle = btsFlat;
        break;
      case lfUltraFlat:
        ViewData->ButtonStyle = btsHotFlat;
        break;
      default:
        break;
    }
  }
  ViewData->Shadow = false;
  ViewData->Edges = ktAllEdges;
  // A cell without a brush has no background of its own to fill, so it is marked transparent.
  ViewData->Transparent = Cell.Brush == nullptr;
  ViewData->KeepBkMode = false;
  ViewData->TextMargins = TRect(1, 0, 0, 0);
  ViewData->Bounds = Cell.Bounds;
  // Multi-line wins over the column's vertical alignment: such a cell gets 3 even when
  // vertAlignment_ is tlBottom, which would otherwise give 2.
  if (Cell.MultiLine)
    ViewData->VerticalLayout = 3;
  else
    ViewData->VerticalLayout = vertAlignment_ == tlCenter ? 1 : vertAlignment_ == tlBottom ? 2 : 0;
  ViewData->Font = Cell.Font ? Cell.Font->Handle() : nullptr;
  ViewData->Brush = Cell.Brush ? Cell.Brush->Handle() : nullptr;
  ViewData->BkColor = static_cast<COLORREF>(ColorToRGB(Cell.BackColor));
  ViewData->TextColor = static_cast<COLORREF>(ColorToRGB(Cell.TextColor));
  ViewData->Alignment = Cell.Alignment;
  ViewData->IsEditClass = false;
  ViewData->Value = Variant(Cell.Text);
  ViewData->DataLength = static_cast<int>(Cell.Text.size());
  ViewData->MeasureOnly = false;
  if (auto* text = dynamic_cast<TktTextEditViewData*>(ViewData)) {
    text->CharCase = charCase_;
    text->EndEllipsis = Cell.EndEllipsis;
    text->PasswordChar = passwordChar_;
  }
}

// --- the masked column --------------------------------------------------------------------------

const TPropTable& TktTreeListMaskColumn::PublishedProperties() {
  using C = TktTreeListMaskColumn;
  static constexpr TPropInfo props[] = {
      Published<&C::EditMask, &C::SetEditMask>("EditMask"),
      Published<&C::IgnoreMaskBlank, &C::SetIgnoreMaskBlank>("IgnoreMaskBlank").Default(false),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

TktInplaceEditClass TktTreeListMaskColumn::GetInplaceEditClass() {
  return &TktInplaceTreeListMaskEdit::StaticClass();
}

// The base set-up runs first; the mask settings are then added if the editor is a mask editor.
void TktTreeListMaskColumn::InitEditor(TktInplaceEdit* Editor) {
  TktTreeListColumn::InitEditor(Editor);
  if (auto* mask = dynamic_cast<TktInplaceMaskEdit*>(Editor)) {
    // Set from outside: the data definition keeps its hands off it.
    mask->SetEditMask(editMask_);
    mask->SetIgnoreMaskBlank(ignoreMaskBlank_);
  }
}

void TktTreeListMaskColumn::RestoreDefaults() {
  TktTreeListColumn::RestoreDefaults();
  editMask_.clear();
}

// With a masked source and a tree, the base copy and the mask copy share one update bracket.
// Otherwise the base copies without it, and the mask follows if the source has one.
void TktTreeListMaskColumn::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TktTreeListMaskColumn*>(Source);
  if (!s || !TreeList()) {
    TktTreeListColumn::Assign(Source);
    if (s) editMask_ = s->editMask_;
    return;
  }
  TreeList()->BeginUpdate();
  try {
    TktTreeListColumn::Assign(Source);
    editMask_ = s->editMask_;
  } catch (...) {
    // Balances BeginUpdate before the exception travels on, or the tree would stay locked in its
    // update state.
    TreeList()->EndUpdate();
    throw;
  }
  TreeList()->EndUpdate();
}

// --- the shared check style controller ----------------------------------------------------------

TktCheckEditStyleController::TktCheckEditStyleController(TComponent* AOwner)
    : TktEditStyleController(AOwner) {
  SetBorderStyle(xbsNone);
  SetButtonStyle(bts3D);
}

void TktCheckEditStyleController::RestoreDefaults() {
  BeginUpdate();
  try {
    TktEditStyleController::RestoreDefaults();
    // Set after the base reset, so this class's own border and button styles have the last word,
    // matching the constructor.
    SetBorderStyle(xbsNone);
    SetButtonStyle(bts3D);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// --- unit start-up ------------------------------------------------------------------------------

namespace {

struct TCursorEntry {
  TCursor id;
  const char* name;
};

// Start-up loads and shut-down clears cursors by walking this one table, so an entry added here is
// covered by both.
constexpr TCursorEntry kTreeListCursors[] = {
    {-1124, "KTTLDELETECURSOR"},      {-1131, "KTTL_FULLSCROLLCURSOR"},
    {-1132, "KTTL_HORSCROLLCURSOR"},  {-1133, "KTTL_VERSCROLLCURSOR"},
    {-1134, "KTTL_UPSCROLLCURSOR"},   {-1135, "KTTL_RIGHTSCROLLCURSOR"},
    {-1136, "KTTL_DOWNSCROLLCURSOR"}, {-1137, "KTTL_LEFTSCROLLCURSOR"},
    {-1138, "KTTL_DRAGCOPY"},         {-1139, "KTTL_MULTIDRAGCOPY"},
};

int& ControlUnitCount() {
  static int count = 0;
  return count;
}

struct TExtEditorsState {
  int count = 0;
  TktEditorCaptions captions;
  TktCheckEditStyleController* checkController = nullptr;
};

// A function-local static, built on first call, so callers don't depend on the order in which
// static objects are initialised.
TExtEditorsState& ExtEditors() {
  static TExtEditorsState state;
  return state;
}

}  // namespace

void ktTreeListControlInitialize() {
  // Counted: only the call that finds zero registers anything, and each call needs its own
  // finalize.
  if (ControlUnitCount()++ > 0) return;
  RegisterClass(&TktTreeListColumn::StaticClass());
  RegisterClass(&TktTreeListMaskColumn::StaticClass());
  if (Screen)
    for (const TCursorEntry& c : kTreeListCursors)
      LoadCursorFileResource(Screen->CursorTable(), c.id, HInstance(), c.name);
}

void ktTreeListControlFinalize() {
  // The zero test comes first so that a surplus call can't drive the count negative. After two
  // initialize calls, the first finalize goes from 2 to 1 and returns; the second reaches 0 and
  // tears down.
  if (ControlUnitCount() == 0 || --ControlUnitCount() > 0) return;
  if (Screen)
    for (const TCursorEntry& c : kTreeListCursors) Screen->SetCursors(c.id, nullptr);
  UnRegisterClass(&TktTreeListMaskColumn::StaticClass());
  UnRegisterClass(&TktTreeListColumn::StaticClass());
}

const TktEditorCaptions& ktEditorCaptions() { return ExtEditors().captions; }

// Null before the first ktExtEditorsInitialize and after the last finalize. The pointer is
// borrowed; the shared state owns the controller.
TktCheckEditStyleController* ktCheckEditStyleController() { return ExtEditors().checkController; }

void ktExtEditorsInitialize() {
  TExtEditorsState& state = ExtEditors();
  if (state.count++ > 0) return;
  state.captions.Today = "Today";
  state.captions.Clear = "Clear";
  char buffer[4] = {};
  int first = 0;
  // Windows returns a digit counting from Monday as 0, while the caption counts from Sunday as 0.
  // So "0" becomes 1, and "6", Sunday, becomes 7 and wraps to 0 below. If the call fails, first
  // stays 0, also Sunday.
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, buffer, sizeof buffer) > 0)
    first = buffer[0] - '0' + 1;
  state.captions.FirstDayOfWeek = first > 6 ? 0 : first;
  if (Screen)
    LoadCursorFileResource(Screen->CursorTable(), crktHandPoint, HInstance(), "KT_HANDPOINT");
  // Created without an owner, so ktExtEditorsFinalize has to free it.
  state.checkController = Create<TktCheckEditStyleController>(nullptr);
}

void ktExtEditorsFinalize() {
  TExtEditorsState& state = ExtEditors();
  if (state.count == 0 || --state.count > 0) return;
  FreeObj(state.checkController);
  state.checkController = nullptr;
  if (Screen) Screen->SetCursors(crktHandPoint, nullptr);
}

}  // namespace kt
