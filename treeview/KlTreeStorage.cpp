// The tree's settings in a settings store (font, sort settings, the header's
// layout) and the switch into and out of virtual mode.
#include "KlTreeControl.h"
#include "KlVCLUtils.h"

namespace {

// A stored ordinal is taken only when it names a value of its enumeration:
// the store is a file anybody can edit.
template <class E>
void TakeOrdinal(int Stored, int Last, E& Field) {
  if (Stored >= 0 && Stored <= Last) Field = static_cast<E>(Stored);
}

}  // namespace

// The header keeps its layout below the tree's key path.
AnsiString TCustomKlTree::AttachHeaderStorage() {
  const AnsiString delimiter(1, storage_->Delimiter());
  AnsiString path = delimiter;
  if (TCustomForm* form = GetOwnerForm(this); form && !form->Name().empty())
    path += form->Name() + delimiter;
  path += storagePath_;
  header_->SetStorage(storage_);
  header_->SetStoragePath(path);
  return path;
}

void TCustomKlTree::SaveToStorage() {
  if (!storage_) return;
  const AnsiString path = AttachHeaderStorage();
  header_->SaveToStorage();
  const AnsiString previous = storage_->CurrentKey();
  if (storage_->OpenKey(path, true)) {
    TFont* font = TControl::Font();
    const TFontStyles style = font->Style();
    storage_->WriteInteger("", "FontSize", font->Size());
    storage_->WriteInteger("", "FontColor", font->Color());
    storage_->WriteString("", "FontName", font->Name());
    storage_->WriteBool("", "FontBold", style.Contains(fsBold));
    storage_->WriteBool("", "FontItalic", style.Contains(fsItalic));
    storage_->WriteBool("", "FontUnderline", style.Contains(fsUnderline));
    storage_->WriteBool("", "FontStrikeout", style.Contains(fsStrikeOut));
    storage_->WriteInteger("", "SortType", sortType_);
    storage_->WriteInteger("", "SortMode", sortMode_);
    storage_->WriteInteger("", "SortDir", sortDir_);
    storage_->WriteInteger("", "SortSection", sortSection_);
  }
  storage_->OpenKey(previous, false);
}

void TCustomKlTree::LoadFromStorage() {
  TKlTreeUpdateBracket bracket(this);
  if (!storage_) return;
  const AnsiString path = AttachHeaderStorage();
  header_->LoadFromStorage();
  const AnsiString previous = storage_->CurrentKey();
  // The store's current key is given back also when a value fails.
  struct TReopen {
    TKlIniFile* store;
    const AnsiString& key;
    ~TReopen() { store->OpenKey(key, false); }
  } reopen{storage_, previous};
  if (!storage_->OpenKey(path, false)) return;
  TFont* font = TControl::Font();
  int number = 0;
  storage_->ReadInteger("", "FontSize", number, font->Size());
  font->SetSize(number);
  storage_->ReadInteger("", "FontColor", number, font->Color());
  font->SetColor(number);
  AnsiString name;
  storage_->ReadString("", "FontName", name, font->Name());
  font->SetName(name);
  const std::pair<const char*, TFontStyle> flags[] = {{"FontBold", fsBold},
                                                      {"FontItalic", fsItalic},
                                                      {"FontUnderline", fsUnderline},
                                                      {"FontStrikeout", fsStrikeOut}};
  for (const auto& [valueName, flag] : flags) {
    bool on = false;
    storage_->ReadBool("", valueName, on, font->Style().Contains(flag));
    font->SetStyle(on ? font->Style() + flag : font->Style() - flag);
  }
  // Straight into the fields: no writer runs, so the extra sort sections
  // stay and nothing is sorted.
  storage_->ReadInteger("", "SortType", number, sortType_);
  TakeOrdinal(number, stCurrency, sortType_);
  storage_->ReadInteger("", "SortMode", number, sortMode_);
  TakeOrdinal(number, smAddClick, sortMode_);
  storage_->ReadInteger("", "SortDir", number, sortDir_);
  TakeOrdinal(number, sdDescend, sortDir_);
  // -1 is no sort column; a number the header lacks is damage.
  storage_->ReadInteger("", "SortSection", number, sortSection_);
  if (number >= -1 && number < header_->Sections()->Count()) sortSection_ = number;
}

// ---------------------------------------------------------------------------
// Virtual mode

void TCustomKlTree::SetVirtualityLevel(TVirtualityLevel Value) {
  if (virtualityLevel_ == Value) return;
  virtualityLevel_ = Value;
  TKlTreeUpdateBracket bracket(this);
  FreeAndNil(view_->FVirtStyle);
  if (Value != vlNone) view_->FVirtStyle = Create<TKlCellStyle>(nullptr);
  // The items' texts and styles go, or come back empty.
  for (int i = 0; i < allItems_->Count(); ++i) {
    auto* item = static_cast<TKlTreeItem*>(allItems_->FastGet(i));
    if (Value == vlNone)
      item->NewStaticData();
    else
      item->DisposeStaticData();
  }
  MarkRowsStale();
  MarkRecountVisible();
}
