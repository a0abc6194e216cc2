/*
 * Keeps an ordered array of icon objects that the list creates and frees itself; a nil pointer
 * stands for an empty entry. Pictures passed in are copied, and each icon's change event is
 * hooked, so editing an icon in place counts as a change of the list. Reports pass through one
 * gate guarded by a counter, which lets compound operations such as assigning or loading end in a
 * single event.
 */
#include "IconList.h"

#include "Filer.h"
#include "SysUtils.h"

TIconList::~TIconList() {
  for (TIcon* icon : items_) {
    if (!icon) continue;
    // Unhooked first, so that freeing the icon cannot call back into a list being destroyed.
    icon->OnChange = nullptr;
    icon->Free();
  }
}

void TIconList::BeginUpdate() { ++updateCount_; }

void TIconList::EndUpdate() {
  // An unmatched call is ignored, so the counter never drops below zero. The closing call reports
  // even when nothing was altered or an error ended the bracket.
  if (updateCount_ > 0 && --updateCount_ == 0) Changed();
}

void TIconList::Changed() {
  if (updateCount_ == 0 && OnChange) OnChange(this);
}

void TIconList::IconChanged(TObject* Sender) {
  (void)Sender;
  Changed();
}

TIcon* TIconList::NewIcon() {
  TIcon* icon = Create<TIcon>();
  icon->OnChange = TNotifyEvent(this, &TIconList::IconChanged);
  return icon;
}

// Limit is inclusive: callers pass Count - 1 to name an existing entry and Count where appending
// is allowed. For an empty list the former is -1, which refuses every index.
void TIconList::CheckIndex(int Index, int Limit) {
  if (Index < 0 || Index > Limit) throw EListError(SListIndexError, {Index});
}

TIcon* TIconList::Get(int Index) {
  CheckIndex(Index, Count() - 1);
  return items_[Index];
}

int TIconList::Count() { return static_cast<int>(items_.size()); }

void TIconList::Put(int Index, TIcon* Icon) {
  CheckIndex(Index, Count());
  BeginUpdate();
  try {
    if (Index == Count()) items_.push_back(nullptr);
    if (!items_[Index]) items_[Index] = NewIcon();
    items_[Index]->Assign(Icon);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

int TIconList::Add(TIcon* Icon) {
  Insert(Count(), Icon);
  return Count() - 1;
}

int TIconList::AddResource(HINSTANCE Instance, const char* ResName) {
  InsertResource(Count(), Instance, ResName);
  return Count() - 1;
}

void TIconList::Insert(int Index, TIcon* Icon) {
  CheckIndex(Index, Count());
  TIcon* icon = Create<TIcon>();
  // Copied before the hook and the insertion: a failure leaves the list as it was, and the copying
  // itself reports nothing.
  try {
    icon->Assign(Icon);
  } catch (...) {
    icon->Free();
    throw;
  }
  icon->OnChange = TNotifyEvent(this, &TIconList::IconChanged);
  items_.insert(items_.begin() + Index, icon);
  Changed();
}

void TIconList::InsertResource(int Index, HINSTANCE Instance, const char* ResName) {
  CheckIndex(Index, Count());
  TIcon* icon = Create<TIcon>();
  icon->SetHandle(LoadIconA(Instance, ResName));
  icon->OnChange = TNotifyEvent(this, &TIconList::IconChanged);
  items_.insert(items_.begin() + Index, icon);
  Changed();
}

void TIconList::Delete(int Index) {
  CheckIndex(Index, Count() - 1);
  TIcon* icon = items_[Index];
  // Leaves the array before it is freed, so the list never holds a dead pointer.
  items_.erase(items_.begin() + Index);
  if (icon) {
    icon->OnChange = nullptr;
    icon->Free();
  }
  Changed();
}

void TIconList::Clear() {
  BeginUpdate();
  try {
    for (int i = Count() - 1; i >= 0; --i) Delete(i);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TIconList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1, Count() - 1);
  CheckIndex(Index2, Count() - 1);
  std::swap(items_[Index1], items_[Index2]);
  Changed();
}

void TIconList::Move(int CurIndex, int NewIndex) {
  CheckIndex(CurIndex, Count() - 1);
  CheckIndex(NewIndex, Count() - 1);
  TIcon* icon = items_[CurIndex];
  items_.erase(items_.begin() + CurIndex);
  // NewIndex is the final position, counted after the removal: moving 0 to 2 in A B C D gives B C
  // D, then B C A D.
  items_.insert(items_.begin() + NewIndex, icon);
  Changed();
}

// Compares pointers, not pictures: the icon handed to Add is not found, since the list holds a
// copy. Nil finds the first empty entry.
int TIconList::IndexOf(TIcon* Icon) {
  for (int i = 0; i < Count(); ++i)
    if (items_[i] == Icon) return i;
  return -1;
}

void TIconList::Assign(TPersistent* Source) {
  if (!Source) {
    Clear();
    return;
  }
  if (auto* list = dynamic_cast<TIconList*>(Source)) {
    BeginUpdate();
    try {
      Clear();
      for (int i = 0; i < list->Count(); ++i) Put(i, list->Get(i));
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  if (auto* icon = dynamic_cast<TIcon*>(Source)) {
    BeginUpdate();
    try {
      Clear();
      Add(icon);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  inherited::Assign(Source);
}

namespace iconlist_stream {

int32_t ReadInt(TStream* Stream) {
  int32_t v = 0;
  Stream->ReadBuffer(&v, sizeof v);
  return v;
}

}  // namespace iconlist_stream

void TIconList::LoadFromStream(TStream* Stream) {
  BeginUpdate();
  try {
    Clear();
    const int32_t n = iconlist_stream::ReadInt(Stream);
    // Each entry takes at least its size field: a count the stream cannot
    // hold is refused before anything is allocated.
    if (n < 0 || int64_t{n} * 4 > Stream->Size() - Stream->Position()) throw EReadError(SReadError);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t s = iconlist_stream::ReadInt(Stream);
      if (s <= 0) {
        items_.push_back(nullptr);
        continue;
      }
      if (int64_t{s} > Stream->Size() - Stream->Position()) throw EReadError(SReadError);
      // The entry gets a stream of its own, so the icon's loader cannot read on into the next
      // entry.
      TMemoryStream* bytes = Create<TMemoryStream>();
      try {
        bytes->SetSize(s);
        Stream->ReadBuffer(bytes->Memory(), s);
        bytes->SetPosition(0);
        TIcon* icon = NewIcon();
        // Listed before it is loaded, so the list owns the icon even when loading throws.
        items_.push_back(icon);
        icon->LoadFromStream(bytes);
      } catch (...) {
        bytes->Free();
        throw;
      }
      bytes->Free();
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TIconList::SaveToStream(TStream* Stream) {
  const int32_t n = Count();
  Stream->WriteBuffer(&n, sizeof n);
  for (TIcon* icon : items_) {
    // Nil and blank icons are both written as size 0 and load back as nil entries.
    if (!icon || icon->Empty()) {
      const int32_t zero = 0;
      Stream->WriteBuffer(&zero, sizeof zero);
      continue;
    }
    // The size precedes the bytes, so the icon is saved to memory first to learn it.
    TMemoryStream* bytes = Create<TMemoryStream>();
    try {
      icon->SaveToStream(bytes);
      const int32_t s = static_cast<int32_t>(bytes->Size());
      Stream->WriteBuffer(&s, sizeof s);
      if (s > 0) Stream->WriteBuffer(bytes->Memory(), s);
    } catch (...) {
      bytes->Free();
      throw;
    }
    bytes->Free();
  }
}

bool TIconList::StoreIcons(TFiler* Filer) {
  auto* ancestor = dynamic_cast<TIconList*>(Filer->Ancestor());
  if (!ancestor) return Count() > 0;
  // Entries are compared only between lists of equal length.
  if (ancestor->Count() != Count()) return Count() > 0;
  if (Count() == 0) return false;
  for (int i = 0; i < Count(); ++i)
    if (ancestor->items_[i] != items_[i]) return true;
  return false;
}

void TIconList::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  Filer->DefineBinaryProperty("Icons", TStreamProc(this, &TIconList::LoadFromStream),
                              TStreamProc(this, &TIconList::SaveToStream), StoreIcons(Filer));
}

KL_CLASS_IMPL(TIconList)
