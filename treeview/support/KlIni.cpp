/*
 * Keeps a tree of named entries, each a key, a typed value or both, and loads and saves it as a
 * text or binary file; in registry mode the typed reads and writes go to a registry key instead.
 * OpenKey resolves a path and moves the shared pair current_ and currentKey_, which the other
 * calls then work on, and KeepKey puts that pair back afterwards. File-mode writes pass through
 * CreateValue and set modified_; WriteValue then saves at once unless LazyWrite is on, in which
 * case destruction saves what is pending. The pair must change together, and no entry may be freed
 * while current_ points at or below it.
 */
#include "KlIni.h"

#include <cstring>
#include <vector>

#include "KlStrUtils.h"
#include "KlTools.h"

namespace kl_ini {

// Child names are compared in this form, so " Color " and "COLOR" mean the same child. The stored
// name keeps its own spelling.
AnsiString NormName(const AnsiString& S) { return UpperCase(Trim(S)); }

bool StartsWithText(const AnsiString& S, const AnsiString& Prefix) {
  return S.size() >= Prefix.size() && AnsiSameText(S.substr(0, Prefix.size()), Prefix);
}

}  // namespace kl_ini

using namespace kl_ini;

// ---------------------------------------------------------------------------
// TKlIniEntry

TKlIniEntry::TKlIniEntry(TKlIniEntry* Parent, const AnsiString& Name, bool IsKey)
    : children_(MakeOwned<TKlList>()), isKey_(IsKey), parent_(Parent), name_(Name) {
  // Deleting from the list is what frees a child, through this event; the list itself holds bare
  // pointers.
  children_->OnDelete = TKlListDeleteEvent(this, &TKlIniEntry::ChildDeleted);
}

// The subtree is emptied here first, with the loop in ClearChildren, so that the base class finds
// no children left.
void TKlIniEntry::Unlink() {
  ClearChildren();
  TObject::Unlink();
}

void TKlIniEntry::ChildDeleted(TObject* /*Sender*/, void* Item) {
  // The index holds bare pointers and would keep one to the freed child. The next FindChild builds
  // it again if enough children remain.
  index_.reset();
  static_cast<TKlIniEntry*>(Item)->Free();
}

void TKlIniEntry::SetName(const AnsiString& Value) {
  name_ = Value;
  // The parent's index is keyed by the normalised name, so it would still answer to the old name.
  if (parent_) parent_->index_.reset();
}

// Scans the children while there are fewer than 16 and builds a hash index at the first lookup
// from 16 on. Both ways return the first child of that name: the scan stops at it, and emplace
// leaves an existing entry alone.
TKlIniEntry* TKlIniEntry::FindChild(const AnsiString& Name) {
  AnsiString wanted = NormName(Name);
  constexpr int kIndexFrom = 16;
  if (!index_ && children_->Count() >= kIndexFrom) {
    index_ = std::make_unique<std::unordered_map<AnsiString, TKlIniEntry*>>();
    for (int i = 0; i < children_->Count(); ++i) {
      auto* child = static_cast<TKlIniEntry*>(children_->FastGet(i));
      index_->emplace(NormName(child->name_), child);
    }
    // Counts the entries looked at. With 20 children the lookup that builds the index adds 20 for
    // the build and 1 for the search; the following ones add 1 each.
    ChildrenVisited += static_cast<uint64_t>(children_->Count());
  }
  if (index_) {
    ++ChildrenVisited;
    auto found = index_->find(wanted);
    return found == index_->end() ? nullptr : found->second;
  }
  for (int i = 0; i < children_->Count(); ++i) {
    ++ChildrenVisited;
    auto* child = static_cast<TKlIniEntry*>(children_->FastGet(i));
    if (NormName(child->name_) == wanted) return child;
  }
  return nullptr;
}

// Appends without looking for a namesake, so callers that want unique names must try FindChild
// first. The new entry belongs to this one.
TKlIniEntry* TKlIniEntry::AddChild(const AnsiString& Name, bool IsKey) {
  auto* child = Create<TKlIniEntry>(this, Name, IsKey);
  children_->Add(child);
  if (index_) index_->emplace(NormName(Name), child);  // an earlier namesake stays first
  return child;
}

void TKlIniEntry::DeleteChild(TKlIniEntry* Child) {
  int index = children_->IndexOf(Child);
  // Delete runs ChildDeleted, which frees the entry, so Child is a dead pointer from here on. An
  // entry that is not a direct child is ignored.
  if (index >= 0) children_->Delete(index);
}

// Hands the children over to Into, whose holder must now free them.
void TKlIniEntry::TakeChildren(std::vector<TKlIniEntry*>& Into) {
  for (int i = 0; i < children_->Count(); ++i)
    Into.push_back(static_cast<TKlIniEntry*>(children_->FastGet(i)));
  // The entries are still alive and now listed in Into, so emptying the list must not free them.
  children_->SetCount(0);
  index_.reset();
}

// Level by level instead of by recursion: a file may nest keys deeper than
// the stack could follow.
void TKlIniEntry::ClearChildren() {
  std::vector<TKlIniEntry*> pending;
  TakeChildren(pending);
  while (!pending.empty()) {
    TKlIniEntry* entry = pending.back();
    pending.pop_back();
    // The children join the worklist before their parent is freed, so Free meets an entry with no
    // subtree. For A holding B and C, A goes first, then C, then B.
    entry->TakeChildren(pending);
    entry->Free();
  }
}

// Walks up from Entry, so the cost is its depth and not the size of this subtree. An entry
// contains itself; nil is contained nowhere.
bool TKlIniEntry::Contains(const TKlIniEntry* Entry) const {
  for (; Entry; Entry = Entry->parent_)
    if (Entry == this) return true;
  return false;
}

// Takes the entry back to ivtNone but leaves its name, its key flag and its children alone. The
// setters call it first, so that no field of the former type survives.
void TKlIniEntry::ReleaseValue() {
  valueType_ = ivtNone;
  boolValue_ = false;
  intValue_ = 0;
  strValue_.clear();
  list_.reset();
  binary_.reset();
  first_ = 0;
  second_ = 0;
}

void TKlIniEntry::SetBool(bool Value) {
  ReleaseValue();
  valueType_ = ivtBoolean;
  boolValue_ = Value;
}

void TKlIniEntry::SetInteger(int32_t Value) {
  ReleaseValue();
  valueType_ = ivtInteger;
  intValue_ = Value;
}

void TKlIniEntry::SetString(const AnsiString& Value) {
  // Value must not refer to this entry's own strValue_, which is cleared here before the copy is
  // made.
  ReleaseValue();
  valueType_ = ivtString;
  strValue_ = Value;
}

// An existing list is returned with its items, so repeated calls can append to it; a value of
// another type is dropped first. The entry keeps ownership of the list.
TStringList* TKlIniEntry::MakeList() {
  if (valueType_ != ivtStringList || !list_) {
    ReleaseValue();
    valueType_ = ivtStringList;
    list_ = MakeOwned<TStringList>();
  }
  return list_.get();
}

void TKlIniEntry::SetBinary(std::unique_ptr<uint8_t[]> Buffer, int32_t Size) {
  ReleaseValue();
  valueType_ = ivtBinary;
  binary_ = std::move(Buffer);
  // The byte count shares first_ with the integer pair. Without a buffer it is 0 whatever Size
  // says, so that no reader walks a null pointer.
  first_ = binary_ ? Size : 0;
}

void TKlIniEntry::SetIntPair(int32_t First, int32_t Second) {
  ReleaseValue();
  valueType_ = ivtIntPair;
  first_ = First;
  second_ = Second;
}

// ---------------------------------------------------------------------------
// TKlIniFile

// Reopens the key that was current when it was made; every operation that
// takes a Key leaves the current key as it found it.
class TKlIniFile::KeepKey {
 public:
  // Keeps the path as a copied string rather than the entry pointer, so the guard stays valid if
  // the entry is freed meanwhile.
  explicit KeepKey(TKlIniFile* Owner) : owner_(Owner), key_(Owner->currentKey_) {}
  ~KeepKey() {
    try {
      // An empty saved key is replaced by the root path, because OpenKey takes an empty Key as
      // "stay where you are". Opening is done without creation, so restoring never adds a key.
      // Exceptions stop here since one leaving a destructor would end the program.
      owner_->OpenKey(key_.empty() ? owner_->RootPath() : key_, false);
    } catch (...) {
    }
  }
  KeepKey(const KeepKey&) = delete;
  KeepKey& operator=(const KeepKey&) = delete;

 private:
  TKlIniFile* owner_;
  AnsiString key_;
};

TKlIniFile::TKlIniFile(TComponent* AOwner)
    : TComponent(AOwner), root_(MakeOwned<TKlIniEntry>(nullptr, AnsiString(), true)) {
  // The root is a nameless key without a parent; walks up the tree end at it.
  current_ = root_.get();
  currentKey_ = RootPath();
}

TKlIniFile::~TKlIniFile() = default;

void TKlIniFile::BeforeDestruction() {
  // Without LazyWrite the typed writes have already been saved. The save has to come before root_
  // is released, and its failure must not stop the destruction.
  if (lazyWrite_ && modified_) {
    try {
      Save();
    } catch (const Exception&) {
    }
  }
  TComponent::BeforeDestruction();
  root_.reset();
  current_ = nullptr;
  registry_.reset();
  useRegistry_ = false;
}

void TKlIniFile::Loaded() {
  TComponent::Loaded();
  // Loads a file named by the stored properties once the component has been read in. A failure,
  // such as a missing file, is not reported, and the component goes on with whatever the tree then
  // holds.
  if (!path_.empty() && !useRegistry_) {
    try {
      Load();
    } catch (...) {
    }
  }
}

void TKlIniFile::DoBeforeSave() {
  if (OnBeforeSave) OnBeforeSave(this);
}
void TKlIniFile::DoAfterLoad() {
  if (OnAfterLoad) OnAfterLoad(this);
}
void TKlIniFile::DoBeforeLoad() {
  if (OnBeforeLoad) OnBeforeLoad(this);
}
void TKlIniFile::DoAfterSave() {
  if (OnAfterSave) OnAfterSave(this);
}

// ---------------------------------------------------------------------------
// Keys

bool TKlIniFile::OpenKey(const AnsiString& Key, bool CanCreate) {
  // An empty Key means the current key. Naming the current key by its full path costs no lookup
  // either; case does not matter.
  if (Key.empty() || AnsiSameText(Key, currentKey_)) return true;
  if (useRegistry_) return OpenRegistryKey(Key, CanCreate);
  return OpenFileKey(Key, CanCreate);
}

// Walks Key part by part from the root (leading delimiter) or from the current key. With "\" as
// delimiter and root path, "\A\B" resets to the root, splits into A and B and ends with
// currentKey_ "\A\B". A failure halfway leaves the current key at the last part reached, so
// callers must restore it, usually with KeepKey.
bool TKlIniFile::OpenFileKey(AnsiString Key, bool CanCreate) {
  const char d = delimiter_;
  // Simple mode has a single level of keys: after one leading delimiter is dropped the rest is one
  // name, not split further, and the search starts at the root whatever key was current.
  if (simple_) {
    current_ = root_.get();
    currentKey_ = RootPath();
    if (!Key.empty() && Key[0] == d) Key.erase(0, 1);
    if (Key.empty()) return true;
    TKlIniEntry* entry = root_->FindChild(Key);
    if (!entry) {
      if (!CanCreate) return false;
      entry = root_->AddChild(Key, true);
      modified_ = true;
    } else if (!entry->IsKey()) {
      // The same rule as for nested keys: a value becomes a key only on creation.
      if (!CanCreate) return false;
      entry->SetIsKey(true);
      modified_ = true;
    }
    current_ = entry;
    currentKey_ = RootPath() + Key;
    return true;
  }

  if (Key[0] == d) {
    current_ = root_.get();
    currentKey_ = RootPath();
    Key.erase(0, 1);
  } else if (currentKey_.empty()) {
    currentKey_ = RootPath();
  } else if (currentKey_ != RootPath()) {
    // The loop below appends a part and then a delimiter, so a non-root path needs its delimiter
    // first: "\A" becomes "\A\", and B makes it "\A\B\".
    currentKey_ += d;
  }
  if (Key.empty()) return true;
  // One closing delimiter is tolerated: "A\" opens A. A second one leaves an empty part, which is
  // refused below.
  if (Key.back() == d) Key.pop_back();

  std::vector<AnsiString> parts;
  size_t start = 0;
  for (;;) {
    size_t end = Key.find(d, start);
    parts.push_back(Key.substr(start, end == AnsiString::npos ? AnsiString::npos : end - start));
    if (end == AnsiString::npos) break;
    start = end + 1;
  }
  // The whole path is checked before the walk starts, so a malformed one such as "A\\B" creates
  // nothing.
  for (const AnsiString& part : parts)
    if (part.empty()) return false;

  TKlIniEntry* entry = current_;
  for (const AnsiString& part : parts) {
    TKlIniEntry* child = entry->FindChild(part);
    if (!child) {
      if (!CanCreate) return false;
      child = entry->AddChild(part, true);
      modified_ = true;
    } else if (!child->IsKey()) {
      if (!CanCreate) return false;
      child->SetIsKey(true);  // keys and values share names; the value stays
      modified_ = true;
    }
    // The path takes the caller's spelling: "\colors" finds a key stored as "Colors", yet
    // currentKey_ then reads "\colors".
    currentKey_ += part;
    currentKey_ += d;
    current_ = child;
    entry = child;
  }
  // Takes off the delimiter added after the last part; the size test spares a path that is just
  // the root's own delimiter.
  if (currentKey_.size() > 1 && currentKey_.back() == d) currentKey_.pop_back();
  return true;
}

// Makes Key absolute within Path, opens Path + Key, and derives currentKey_ from what the registry
// reports. With Path "\SOFTWARE" and current key "\A", "B" becomes "\A\B", "\SOFTWARE\A\B" is
// opened, and cutting Path off again leaves "\A\B".
bool TKlIniFile::OpenRegistryKey(AnsiString Key, bool CanCreate) {
  if (Key[0] != '\\') {
    AnsiString base = currentKey_.empty() ? AnsiString("\\") : currentKey_;
    Key = base + (base.back() == '\\' ? "" : "\\") + Key;
  }
  if (!Key.empty() && Key.back() == '\\') Key.pop_back();
  // Both halves may bring a separator: Path "\" with Key "\A" must give "\A", not "\\A".
  if (!path_.empty() && path_.back() == '\\' && !Key.empty() && Key[0] == '\\') Key.erase(0, 1);
  // The full path is noted before closing, so that a failed open can go back to it. currentKey_
  // has not been touched by then and still matches.
  AnsiString before = "\\" + registry_->CurrentPath();
  registry_->CloseKey();
  if (!registry_->OpenKey(path_ + Key, CanCreate)) {
    registry_->OpenKey(before, true);
    return false;
  }
  AnsiString now = registry_->CurrentPath();
  // Gives the reported path a leading "\" if it has none, because path_ has one and the prefix
  // test compares the two.
  if (now.empty() || now[0] != '\\') now = "\\" + now;
  // Under the registry's own root every path would lose its leading "\".
  if (path_ != "\\" && StartsWithText(now, path_)) now.erase(0, path_.size());
  // Opening Path itself leaves nothing after the cut, and that is written as "\".
  currentKey_ = now.empty() ? AnsiString("\\") : now;
  return true;
}

// Opens Path + CurrentKey with creation, as registry mode starts.
bool TKlIniFile::ReopenRegistry() {
  AnsiString key = path_;
  // A current key of "\" adds nothing, which avoids a trailing separator: "\SOFTWARE" stays as it
  // is, while "\A" gives "\SOFTWARE\A".
  if (currentKey_.size() > 1) key += currentKey_;
  registry_->CloseKey();
  return registry_->OpenKey(key, true);
}

// Builds the path from the entry upwards, putting each parent's name in front: for B under A first
// "\B", then "\A\B". Nil and the root give the root path.
AnsiString TKlIniFile::PathOf(TKlIniEntry* Entry) const {
  if (!Entry || Entry == root_.get()) return RootPath();
  AnsiString path;
  for (TKlIniEntry* e = Entry; e && e != root_.get(); e = e->Parent())
    path = AnsiString(1, delimiter_) + e->Name() + path;
  return path;
}

// Moves the current key out of a subtree about to be freed, and so has to run before the deletion.
// KeepEntry is for clearing, where Entry itself survives and may stay current; otherwise its
// parent becomes current.
void TKlIniFile::LeaveSubtree(TKlIniEntry* Entry, bool KeepEntry) {
  if (!Entry->Contains(current_)) return;
  if (KeepEntry && current_ == Entry) return;
  current_ = KeepEntry ? Entry : Entry->Parent();
  currentKey_ = PathOf(current_);
}

bool TKlIniFile::KeyExists(const AnsiString& Key) {
  KeepKey keep(this);
  // Opened without creation, so that asking does not add the key. The answer is fixed before keep
  // restores the former key.
  return OpenKey(Key, false);
}

// Works on the text alone and does not check that the key exists. With "\A" current, "B" gives
// "\A\B" and an empty Key gives "\A". The root loses its only delimiter and comes out empty, which
// callers have to expect.
AnsiString TKlIniFile::GetFullKeyPath(const AnsiString& Key) {
  AnsiString full;
  if (!Key.empty() && Key[0] == delimiter_)
    full = Key;
  else if (currentKey_.empty() || currentKey_ == RootPath())
    full = RootPath() + Key;
  else
    full = currentKey_ + delimiter_ + Key;
  if (!full.empty() && full.back() == delimiter_) full.pop_back();
  return full;
}

AnsiString TKlIniFile::ExtractKeyName(const AnsiString& Key) {
  AnsiString full = GetFullKeyPath(Key);
  size_t p = full.rfind(delimiter_);
  // "\A\B" gives "B"; for the root the result is empty.
  return p == AnsiString::npos ? full : full.substr(p + 1);
}

AnsiString TKlIniFile::ExtractParentKey(const AnsiString& Key) {
  AnsiString full = GetFullKeyPath(Key);
  size_t p = full.rfind(delimiter_);
  // "\A\B" gives "\A", while "\A" gives an empty string: a parent that is the root is reported as
  // empty, as in GetFullKeyPath.
  return p == AnsiString::npos ? AnsiString() : full.substr(0, p);
}

// ---------------------------------------------------------------------------
// Entries

TKlIniEntry* TKlIniFile::GetValueEntry(const AnsiString& Key, const AnsiString& ValueName) {
  if (useRegistry_) throw EKlIniError(SKlIniGetValueEntry);
  KeepKey keep(this);
  if (!OpenKey(Key, false)) return nullptr;
  // An empty ValueName asks for the key's own entry, since keys and values share entries. The root
  // answers nil, so Delete, ClearKey and RenameKey cannot touch it, and an entry they get has a
  // parent.
  if (ValueName.empty()) return current_ == root_.get() ? nullptr : current_;
  // The result is taken from current_ before keep goes out of scope and moves it back.
  return current_->FindChild(ValueName);
}

TKlIniEntry* TKlIniFile::CreateValue(const AnsiString& Key, const AnsiString& ValueName) {
  if (useRegistry_) throw EKlIniError(SKlIniCreateValue);
  KeepKey keep(this);
  if (!OpenKey(Key, true)) return nullptr;
  // The empty Key stands for the key just opened. An entry that already exists is reused and loses
  // its value only; its children and its key flag stay.
  TKlIniEntry* entry = GetValueEntry(AnsiString(), ValueName);
  if (entry)
    entry->ReleaseValue();
  else
    entry = current_->AddChild(ValueName, false);
  modified_ = true;
  return entry;
}

void TKlIniFile::SetValueType(const AnsiString& Key, const AnsiString& ValueName,
                              TKlIniValueType ValueType) {
  if (useRegistry_) throw EKlIniError(SKlIniSetValueType);
  TKlIniEntry* entry = CreateValue(Key, ValueName);
  if (!entry) return;
  // A list value needs its list object, which MakeList creates; the other types just take the type
  // over fields that CreateValue has cleared.
  if (ValueType == ivtStringList)
    entry->MakeList();
  else
    entry->SetValueType(ValueType);
  modified_ = true;
}

bool TKlIniFile::Delete(const AnsiString& Key, const AnsiString& ValueName) {
  if (!useRegistry_) {
    TKlIniEntry* entry = GetValueEntry(Key, ValueName);
    if (!entry || entry == root_.get()) return false;
    // The current key has to leave the subtree first, since the next line frees it and current_
    // would dangle.
    LeaveSubtree(entry, false);
    entry->Parent()->DeleteChild(entry);
    modified_ = true;
    return true;
  }
  if (!ValueName.empty()) {
    KeepKey keep(this);
    return OpenKey(Key, false) && registry_->DeleteValue(ValueName);
  }
  AnsiString full = GetFullKeyPath(Key);
  // Joins Path and key without doubling the separator: "\SOFTWARE" and "\A" give "\SOFTWARE\A",
  // but under Path "\" the key "\A" is already complete.
  if (!(path_ == "\\" && !full.empty() && full[0] == '\\')) full = path_ + full;
  // On Windows NT the registry refuses to delete a key that still has subkeys. ClearKey removes
  // them by calling Delete for each, so the two recurse down the tree.
  if (kl::IsWinNT()) ClearKey(Key);
  bool result = registry_->DeleteKey(full);
  // A value of the deleted key's name goes too: keys and values share names.
  AnsiString parent = ExtractParentKey(Key);
  // With a value name given, this call takes the value branch above. Its outcome is not reported;
  // the result tells whether the key went.
  Delete(parent.empty() ? RootPath() : parent, ExtractKeyName(Key));
  return result;
}

bool TKlIniFile::ClearKey(const AnsiString& Key) {
  if (!useRegistry_) {
    TKlIniEntry* entry = GetValueEntry(Key, AnsiString());
    if (!entry) return false;
    // The entry itself stays, so a current key below it moves up to it and one that is the entry
    // does not move.
    LeaveSubtree(entry, true);
    entry->ClearChildren();
    modified_ = true;
    if (!lazyWrite_) Save();
    return true;
  }
  AnsiString full;
  auto names = MakeOwned<TStringList>();
  {
    KeepKey keep(this);
    if (!OpenKey(Key, false)) return false;
    // The full path is noted while the key is open, because keep returns to the former key at the
    // end of the block. The names are collected first, so that deleting does not disturb the
    // enumeration.
    full = currentKey_;
    registry_->GetKeyNames(names.get());
  }
  for (int i = 0; i < names->Count(); ++i)
    Delete((full == "\\" ? full : full + "\\") + names->Strings(i), AnsiString());
  KeepKey keep(this);
  if (!OpenKey(full, false)) return true;
  registry_->GetValueNames(names.get());
  for (int i = 0; i < names->Count(); ++i) registry_->DeleteValue(names->Strings(i));
  return true;
}

bool TKlIniFile::RenameKey(const AnsiString& Key, const AnsiString& NewName) {
  if (useRegistry_) throw EKlIniError(SKlIniRenameKey);
  TKlIniEntry* entry = GetValueEntry(Key, AnsiString());
  // A delimiter inside a name would read as a path step, and the key could no longer be opened.
  if (!entry || NewName.find(delimiter_) != AnsiString::npos) return false;
  TKlIniEntry* other = entry->Parent()->FindChild(NewName);
  // Finding the entry itself is no clash, so "colors" can become "Colors". A plain value of the
  // new name does not block the renaming either.
  if (other && other != entry && other->IsKey()) return false;
  entry->SetName(NewName);
  // current_ still points at the right entry, but the text of its path contains the old name and
  // has to be rebuilt.
  if (entry->Contains(current_)) currentKey_ = PathOf(current_);
  modified_ = true;
  return true;
}

bool TKlIniFile::RenameValue(const AnsiString& Key, const AnsiString& OldName,
                             const AnsiString& NewName) {
  if (useRegistry_) {
    KeepKey keep(this);
    if (!OpenKey(Key, false)) return false;
    try {
      // A refusal that the registry reports by exception becomes a plain false, as for the file
      // forms.
      registry_->RenameValue(OldName, NewName);
    } catch (...) {
      return false;
    }
    return true;
  }
  TKlIniEntry* entry = GetValueEntry(Key, OldName);
  // Any entry that already answers to NewName, key or value, blocks the renaming. An empty OldName
  // is refused because it would select the key itself.
  if (!entry || OldName.empty() || NewName.find(delimiter_) != AnsiString::npos ||
      GetValueEntry(Key, NewName))
    return false;
  entry->SetName(NewName);
  modified_ = true;
  return true;
}

bool TKlIniFile::EnumSubKeys(const AnsiString& Key, TStrings* Strings) {
  KeepKey keep(this);
  // A read must not create keys: the file would be rewritten for nothing.
  if (!OpenKey(Key, false)) return false;
  if (useRegistry_) {
    registry_->GetKeyNames(Strings);
    return true;
  }
  // Names are appended to Strings in the order of the tree; what the list held before stays in it.
  for (int i = 0; i < current_->ChildCount(); ++i)
    if (current_->Child(i)->IsKey()) Strings->Add(current_->Child(i)->Name());
  return true;
}

bool TKlIniFile::EnumValues(const AnsiString& Key, TStrings* Strings) {
  KeepKey keep(this);
  if (!OpenKey(Key, false)) return false;
  if (useRegistry_) {
    registry_->GetValueNames(Strings);
    // In the file forms a name that is both key and value is listed as a key only. Taking the
    // subkeys' names out gives the same answer here.
    auto keys = MakeOwned<TStringList>();
    registry_->GetKeyNames(keys.get());
    // Runs backwards because Delete shifts the later items down.
    for (int i = Strings->Count() - 1; i >= 0; --i)
      if (keys->IndexOf(Strings->Strings(i)) >= 0) Strings->Delete(i);
    return true;
  }
  for (int i = 0; i < current_->ChildCount(); ++i)
    if (!current_->Child(i)->IsKey()) Strings->Add(current_->Child(i)->Name());
  return true;
}

// ---------------------------------------------------------------------------
// Typed values

bool TKlIniFile::QueryRegistry(const AnsiString& Name, DWORD& Type, AnsiString& Data) {
  // Asks twice: first for type and size with no buffer, then for the data. The type goes back as
  // stored, and the callers decide what they accept.
  HKEY key = registry_->CurrentKey();
  DWORD size = 0;
  if (!key || RegQueryValueExA(key, Name.c_str(), nullptr, &Type, nullptr, &size) != ERROR_SUCCESS)
    return false;
  Data.assign(size, '\0');
  if (size > 0 && RegQueryValueExA(key, Name.c_str(), nullptr, &Type,
                                   reinterpret_cast<BYTE*>(Data.data()), &size) != ERROR_SUCCESS)
    return false;
  // The second call reports the bytes it really delivered, which may be fewer than first
  // announced.
  Data.resize(size);
  return true;
}

bool TKlIniFile::ReadBool(const AnsiString& Key, const AnsiString& ValueName, bool& Value,
                          bool Default) {
  // The default goes in first, so each false return below leaves Value usable.
  Value = Default;
  if (useRegistry_) {
    KeepKey keep(this);
    DWORD type;
    AnsiString data;
    if (!OpenKey(Key, false) || !QueryRegistry(ValueName, type, data) || type != REG_DWORD ||
        data.size() != 4)
      return false;
    int32_t v;
    std::memcpy(&v, data.data(), 4);
    Value = v != 0;
    return true;
  }
  TKlIniEntry* entry = GetValueEntry(Key, ValueName);
  if (!entry) return false;
  if (entry->ValueType() == ivtBoolean) {
    Value = entry->BoolValue();
    return true;
  }
  // Integers count as booleans because simple mode saves them as 1 or 0 and a text load reads
  // those back as integers.
  if (entry->ValueType() == ivtInteger) {
    Value = entry->IntValue() != 0;
    return true;
  }
  return false;
}

bool TKlIniFile::ReadInteger(const AnsiString& Key, const AnsiString& ValueName, int& Value,
                             int Default) {
  Value = Default;
  if (useRegistry_) {
    KeepKey keep(this);
    DWORD type;
    AnsiString data;
    // Only a DWORD of exactly four bytes is accepted; the copy below relies on that size.
    if (!OpenKey(Key, false) || !QueryRegistry(ValueName, type, data) || type != REG_DWORD ||
        data.size() != 4)
      return false;
    std::memcpy(&Value, data.data(), 4);
    return true;
  }
  TKlIniEntry* entry = GetValueEntry(Key, ValueName);
  if (!entry) return false;
  if (entry->ValueType() == ivtInteger) {
    Value = entry->IntValue();
    return true;
  }
  if (entry->ValueType() == ivtString) {
    int v, code;
    Val(entry->StrValue(), v, code);
    if (code == 0) Value = v;
  }
  return false;
}

bool TKlIniFile::ReadString(const AnsiString& Key, const AnsiString& ValueName, AnsiString& Value,
                            const AnsiString& Default) {
  Value = Default;
  if (useRegistry_) {
    KeepKey keep(this);
    DWORD type;
    AnsiString data;
    if (!OpenKey(Key, false) || !QueryRegistry(ValueName, type, data)) return false;
    switch (type) {
      case REG_SZ:
      case REG_EXPAND_SZ:
        // Registry strings may be stored with or without their closing zero, so the text ends at
        // the first zero or at the end of the data.
        Value = AnsiString(data.c_str(), strnlen(data.c_str(), data.size()));
        return true;
      case REG_MULTI_SZ: {
        // Each string followed by CR LF, as a list value of the file forms reads.
        Value.clear();
        size_t pos = 0;
        while (pos < data.size()) {
          size_t len = strnlen(data.c_str() + pos, data.size() - pos);
          // An empty string closes the list. The bytes a, 0, b, 0, 0 give "a" and "b", each
          // followed by CR LF: pos goes 0, 2, 4 and stops there.
          if (len == 0) break;
          Value += data.substr(pos, len) + "\r\n";
          pos += len + 1;
        }
        return true;
      }
      case REG_DWORD: {
        if (data.size() != 4) return false;
        int32_t v;
        std::memcpy(&v, data.data(), 4);
        // The DWORD is read as signed, so 0xFFFFFFFF comes out as "-1", matching what WriteInteger
        // stores for -1.
        Value = IntToStr(v);
        return true;
      }
      case REG_BINARY:
        kl::BinaryToTaggedHex(data.data(), static_cast<int>(data.size()), Value);
        return true;
      default:
        return false;
    }
  }
  TKlIniEntry* entry = GetValueEntry(Key, ValueName);
  if (!entry) return false;
  switch (entry->ValueType()) {
    case ivtStringList:
      Value = entry->List()->Text();
      return true;
    case ivtString:
      Value = entry->StrValue();
      return true;
    case ivtInteger:
      Value = IntToStr(entry->IntValue());
      return true;
    case ivtBoolean:
      Value = entry->BoolValue() ? "true" : "false";
      return true;
    case ivtBinary:
      kl::BinaryToTaggedHex(entry->Binary(), entry->BinarySize(), Value);
      return true;
    case ivtIntPair:
      // A string such as "1.5" comes back from a text file as a pair.
      Value = kl::IntPairToStr(entry->First(), entry->Second());
      return true;
    default:
      return false;
  }
}

template <class F>
bool TKlIniFile::WriteValue(const AnsiString& Key, const AnsiString& ValueName, F&& Set) {
  // The common path of the file-mode writes: opens or creates the key, gets an entry emptied by
  // CreateValue, lets Set fill it, and saves at once unless writing is lazy. The save happens
  // while the written key is still current; keep restores the former one afterwards.
  KeepKey keep(this);
  if (!OpenKey(Key, true)) return false;
  TKlIniEntry* entry = CreateValue(AnsiString(), ValueName);
  if (!entry) return false;
  Set(entry);
  modified_ = true;
  if (!lazyWrite_) Save();
  return true;
}

bool TKlIniFile::SetRegistry(const AnsiString& Key, const AnsiString& Name, DWORD Type,
                             const void* Data, DWORD Size) {
  KeepKey keep(this);
  // The handle is tested as well, because opening can succeed without one: OpenKey answers true
  // for an empty Key without touching the registry.
  if (!OpenKey(Key, true) || !registry_->CurrentKey()) return false;
  return RegSetValueExA(registry_->CurrentKey(), Name.c_str(), 0, Type,
                        static_cast<const BYTE*>(Data), Size) == ERROR_SUCCESS;
}

bool TKlIniFile::WriteBool(const AnsiString& Key, const AnsiString& ValueName, bool Value) {
  if (useRegistry_) {
    // The registry has no boolean type; ReadBool takes any non-zero DWORD as true.
    DWORD v = Value ? 1 : 0;
    return SetRegistry(Key, ValueName, REG_DWORD, &v, sizeof v);
  }
  // Stored in simple mode too: Save writes it there as 1 or 0.
  return WriteValue(Key, ValueName, [&](TKlIniEntry* e) { e->SetBool(Value); });
}

bool TKlIniFile::WriteInteger(const AnsiString& Key, const AnsiString& ValueName, int Value) {
  if (useRegistry_) {
    int32_t v = Value;
    return SetRegistry(Key, ValueName, REG_DWORD, &v, sizeof v);
  }
  return WriteValue(Key, ValueName, [&](TKlIniEntry* e) { e->SetInteger(Value); });
}

bool TKlIniFile::WriteString(const AnsiString& Key, const AnsiString& ValueName,
                             const AnsiString& Value) {
  // The size passed on includes the closing zero, as REG_SZ expects: "abc" is written as 4 bytes.
  if (useRegistry_)
    return SetRegistry(Key, ValueName, REG_SZ, Value.c_str(), static_cast<DWORD>(Value.size() + 1));
  return WriteValue(Key, ValueName, [&](TKlIniEntry* e) { e->SetString(Value); });
}

// ---------------------------------------------------------------------------
// Properties

void TKlIniFile::SetDelimiter(char Value) {
  if (Value == delimiter_) return;
  // Registry paths are separated by "\" and OpenRegistryKey is written for that character alone.
  if (useRegistry_ && Value != '\\') throw EKlIniError(SKlIniDelimiter);
  // Section paths in both file forms are joined with this character, so a file with nested keys
  // has to be loaded with the delimiter it was saved with.
  delimiter_ = Value;
  if (current_ == root_.get()) currentKey_ = RootPath();
  if (!lazyWrite_) Save();
}

void TKlIniFile::SetLazyWrite(bool Value) {
  lazyWrite_ = Value;
  if (registry_) registry_->SetLazyWrite(Value);
}

void TKlIniFile::SetPath(const AnsiString& Value) {
  if (Value == path_) return;
  // For a file only the name is noted; nothing is read or written until Load or Save.
  if (!useRegistry_) {
    path_ = Value;
    return;
  }
  AnsiString key = Value;
  // Brings the path into the form the registry code expects, with a leading and no closing
  // separator: "SOFTWARE\X\" becomes "\SOFTWARE\X", and an empty value becomes "\".
  if (!key.empty() && key.back() == '\\') key.pop_back();
  if (key.empty() || key[0] != '\\') key = "\\" + key;
  registry_->CloseKey();
  if (registry_->OpenKey(key, true)) {
    path_ = key;
    currentKey_ = "\\";  // the open key is the new Path itself
  } else {
    // path_ and currentKey_ are still the old ones, so this returns to the key that was open
    // before.
    ReopenRegistry();
  }
}

namespace kl_ini {

struct RootMap {
  TRegRootType type;
  HKEY key;
};
// Read in both directions: GetRegRoot looks up the type by handle, SetRegRoot the handle by type.
// A root missing here cannot be selected.
const RootMap kRoots[] = {{rrtHKEY_CLASSES_ROOT, HKEY_CLASSES_ROOT},
                          {rrtHKEY_CURRENT_USER, HKEY_CURRENT_USER},
                          {rrtHKEY_LOCAL_MACHINE, HKEY_LOCAL_MACHINE},
                          {rrtHKEY_USERS, HKEY_USERS},
                          {rrtHKEY_CURRENT_CONFIG, HKEY_CURRENT_CONFIG}};

}  // namespace kl_ini

TRegRootType TKlIniFile::GetRegRoot() const {
  for (const RootMap& r : kRoots)
    if (r.key == regRoot_) return r.type;
  return rrtHKEY_CURRENT_USER;
}

void TKlIniFile::SetRegRoot(TRegRootType Value) {
  for (const RootMap& r : kRoots) {
    if (r.type != Value || r.key == regRoot_) continue;
    regRoot_ = r.key;
    if (registry_) {
      // The root has to change before the reopening, which opens Path and the current key under
      // the new root and creates them there if needed.
      registry_->SetRootKey(regRoot_);
      ReopenRegistry();
    }
  }
}

void TKlIniFile::SetUseRegistry(bool Value) {
  if (Value == useRegistry_) return;
  // Leaving registry mode drops the registry object. Nothing is copied between the tree and the
  // registry in either direction.
  if (!Value) {
    registry_.reset();
    useRegistry_ = false;
    return;
  }
  registry_ = MakeOwned<TRegistry>();
  // Root key and lazy mode are set before ReopenRegistry, which opens Path under that root and
  // therefore also needs a Path.
  registry_->SetRootKey(regRoot_);
  registry_->SetLazyWrite(lazyWrite_);
  useRegistry_ = true;
  if (path_.empty()) path_ = "\\SOFTWARE";
  ReopenRegistry();
}

const TPropTable& TKlIniFile::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TKlIniFile::BinaryMode, &TKlIniFile::SetBinaryMode>("BinaryMode").Default(false),
      Published<&TKlIniFile::Comment, &TKlIniFile::SetComment>("Comment"),
      Published<&TKlIniFile::Delimiter, &TKlIniFile::SetDelimiter>("Delimiter").Default('\\'),
      Published<&TKlIniFile::DivChar, &TKlIniFile::SetDivChar>("DivChar").Default('='),
      Published<&TKlIniFile::LazyWrite, &TKlIniFile::SetLazyWrite>("LazyWrite").Default(true),
      Published<&TKlIniFile::Path, &TKlIniFile::SetPath>("Path"),
      Published<&TKlIniFile::Simple, &TKlIniFile::SetSimple>("Simple").Default(false),
      Published<&TKlIniFile::GetRegRoot, &TKlIniFile::SetRegRoot>("RegRoot").Default(
          rrtHKEY_CURRENT_USER),
      Published<&TKlIniFile::UseRegistry, &TKlIniFile::SetUseRegistry>("UseRegistry")
          .Default(false),
      Published<&TKlIniFile::WarningMessage, &TKlIniFile::SetWarningMessage>("WarningMessage"),
      Published<&TKlIniFile::OnBeforeSave, &TKlIniFile::OnBeforeSave>("OnBeforeSave"),
      Published<&TKlIniFile::OnAfterLoad, &TKlIniFile::OnAfterLoad>("OnAfterLoad"),
      Published<&TKlIniFile::OnBeforeLoad, &TKlIniFile::OnBeforeLoad>("OnBeforeLoad"),
      Published<&TKlIniFile::OnAfterSave, &TKlIniFile::OnAfterSave>("OnAfterSave"),
  };
  // Built on the first call and shared by later ones. A newly published property needs its own
  // line in props.
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// ---------------------------------------------------------------------------
// The file forms

namespace kl_ini {

void WriteByte(TStream* Stream, uint8_t Value) { Stream->WriteBuffer(&Value, 1); }

// The four bytes go out as they lie in memory, little-endian on Windows; the loader reads them
// straight back into an int32_t.
void WriteInt32(TStream* Stream, int32_t Value) { Stream->WriteBuffer(&Value, 4); }

// A four-byte length and then the characters without a closing zero: "abc" takes 7 bytes. ReadStr
// is the counterpart.
void WriteStr(TStream* Stream, const AnsiString& S) {
  WriteInt32(Stream, Length(S));
  if (!S.empty()) Stream->WriteBuffer(S.data(), Length(S));
}

[[noreturn]] void ReadError() { throw EReadError(SReadError); }

// Reads a length-prefixed string of at most Limit bytes (prefix included);
// a damaged length raises before anything is allocated.
AnsiString ReadStr(TStream* Stream, int64_t Limit) {
  if (Limit < 4) ReadError();
  int32_t length;
  Stream->ReadBuffer(&length, 4);
  // The length has to fit both the caller's limit and the rest of the stream. With Limit 10 at
  // most 6 characters are accepted, since the prefix took 4.
  if (length < 0 || length > Limit - 4 || length > Stream->Size() - Stream->Position()) ReadError();
  AnsiString s(length, '\0');
  if (length > 0) Stream->ReadBuffer(s.data(), length);
  return s;
}

int64_t Remaining(TStream* Stream) { return Stream->Size() - Stream->Position(); }

}  // namespace kl_ini

void TKlIniFile::ParseLine(const AnsiString& Line, AnsiString& Name, bool& HasValue,
                           AnsiString& Value) {
  Name.clear();
  Value.clear();
  HasValue = false;
  // Inside quotes neither the divider nor the comment mark counts, and the quotes stay in the
  // text. With "=" and ";", the line a="x;y";z gives the name a and the value "x;y" in its quotes.
  // Further dividers belong to the value.
  bool quoted = false;
  for (size_t i = 0; i < Line.size(); ++i) {
    char c = Line[i];
    if (quoted) {
      if (c == '"') quoted = false;
    } else {
      if (c == '"') quoted = true;
      // An empty Comment means the form has no comments.
      if (!comment_.empty() && Line.compare(i, comment_.size(), comment_) == 0) break;
      if (c == divChar_ && !HasValue) {
        HasValue = true;
        continue;
      }
    }
    (HasValue ? Value : Name) += c;
  }
}

// Writes the key's heading, then its values, then its subkeys by recursion. Path has no leading
// delimiter, so B under A is headed [A\B]; the loader puts the root path in front again. The root
// has no heading, and its values open the file.
void TKlIniFile::SaveKeyText(TStream* Stream, const AnsiString& Path, TKlIniEntry* Entry) {
  if (Entry != root_.get()) {
    kl::WriteTextLine(Stream, AnsiString());
    kl::WriteTextLine(Stream, "[" + Path + "]");
  }
  for (int i = 0; i < Entry->ChildCount(); ++i) {
    TKlIniEntry* e = Entry->Child(i);
    if (e->IsKey()) continue;
    // Free-text lines of a loaded file go back without name and divider.
    const AnsiString& name = e->Name();
    AnsiString head = name.empty() || name[0] == '#' ? AnsiString() : name + divChar_;
    AnsiString text;
    switch (e->ValueType()) {
      case ivtNone:
        // An entry without a value gets no line at all.
        continue;
      case ivtBoolean:
        text = simple_ ? (e->BoolValue() ? "1" : "0") : (e->BoolValue() ? "true" : "false");
        break;
      case ivtInteger:
        text = IntToStr(e->IntValue());
        break;
      case ivtString:
        text = e->StrValue();
        break;
      case ivtBinary:
        kl::BinaryToTaggedHex(e->Binary(), e->BinarySize(), text);
        break;
      case ivtIntPair:
        text = kl::IntPairToStr(e->First(), e->Second());
        break;
      case ivtStringList:
        // Each item has its own line, such as Names[0]=a and Names[1]=b. The loader drops the
        // index and goes by the order of the lines.
        for (int j = 0; j < e->List()->Count(); ++j)
          kl::WriteTextLine(Stream,
                            name + "[" + IntToStr(j) + "]" + divChar_ + e->List()->Strings(j));
        continue;
    }
    kl::WriteTextLine(Stream, head + text);
  }
  // Subkeys need a second pass: a value written after a subkey's heading would be read back as
  // part of that subkey.
  for (int i = 0; i < Entry->ChildCount(); ++i) {
    TKlIniEntry* e = Entry->Child(i);
    if (e->IsKey())
      SaveKeyText(Stream, Path.empty() ? e->Name() : Path + delimiter_ + e->Name(), e);
  }
}

void TKlIniFile::ReadTextValue(TKlIniEntry* Entry, const AnsiString& Value) {
  AnsiString upper = UpperCase(Value);
  // The text is recognised in any case, but saving writes it in lower case, or as 1 or 0 in simple
  // mode.
  if (upper == "TRUE" || upper == "FALSE") {
    Entry->SetBool(upper == "TRUE");
    return;
  }
  int code;
  kl::TKlIntPair pair;
  kl::StrToIntPair(Value, code, pair);
  // A pair is accepted only if it prints back to the very same text, so that loading and saving
  // cannot alter the value.
  if (code == 0 && kl::IntPairToStr(pair.First, pair.Second) == Value) {
    Entry->SetIntPair(pair.First, pair.Second);
    return;
  }
  int number;
  Val(Value, number, code);
  // The same round-trip test: "7" becomes an integer, but "007" would print as "7" and therefore
  // stays a string.
  if (code == 0 && IntToStr(number) == Value) {
    Entry->SetInteger(number);
    return;
  }
  // This prefix marks tagged hex, the form in which binary values are written to text. Shorter
  // text simply compares unequal.
  if (Value.compare(0, 4, "454C") == 0) {
    std::unique_ptr<uint8_t[]> buffer;
    int size = 0;
    // The type stays binary even when the text does not parse.
    if (!kl::TaggedHexToBinary(Value, buffer, size)) size = 0;
    Entry->SetBinary(std::move(buffer), size);
    return;
  }
  Entry->SetString(Value);
}

void TKlIniFile::LoadFromTextLines(TStrings* Lines, int FirstIndex) {
  // Values that come before any heading belong to the root. section and sectionEntry must always
  // name the same key, one for lookups by path and one for adding.
  AnsiString section = RootPath();
  TKlIniEntry* sectionEntry = root_.get();
  // Set while the current section's path could not be opened, for instance one with an empty part.
  // Its lines are then dropped up to the next heading instead of landing in the section before.
  bool skipping = false;
  for (int i = FirstIndex; i < Lines->Count(); ++i) {
    AnsiString line = Lines->Strings(i);
    if (line.empty()) continue;
    if (!comment_.empty() && line.compare(0, comment_.size(), comment_) == 0) continue;
    if (line[0] == '[') {
      skipping = false;
      // A heading without its closing bracket is accepted, and the rest of the line is the path:
      // "[A" opens A.
      AnsiString path = line.back() == ']' && line.size() > 1
                            ? RootPath() + line.substr(1, line.size() - 2)
                            : RootPath() + line.substr(1);
      if (AnsiSameText(path, currentKey_) || OpenKey(path, true)) {
        section = path;
        sectionEntry = current_;
      } else {
        skipping = true;
      }
      // The heading was opened only to find or create its key. Going back to the root leaves the
      // root current when the load ends.
      OpenKey(RootPath(), false);
      continue;
    }
    if (skipping) continue;
    AnsiString name, value;
    bool hasValue;
    ParseLine(line, name, hasValue, value);
    // A line without a divider is kept whole under "#" and its line number: the line at index 4
    // becomes "#5". The number keeps such names apart, and the "#" tells SaveKeyText to write the
    // text alone.
    if (!hasValue) {
      value = line;
      name = "#" + IntToStr(i + 1);
    }
    bool listItem = !name.empty() && name.back() == ']';
    // "Names[3]" becomes "Names". A name that ends in a bracket but has no opening one becomes
    // empty, and the line is passed over.
    if (listItem) name = name.substr(0, name.find('[') == AnsiString::npos ? 0 : name.find('['));
    if (name.empty()) continue;
    // A name met again in the same section reuses its entry: a plain value replaces the earlier
    // one, while a list item is appended.
    TKlIniEntry* entry = GetValueEntry(section, name);
    if (!entry) entry = sectionEntry->AddChild(name, false);
    if (listItem) {
      entry->MakeList()->Add(value);
    } else {
      entry->ReleaseValue();
      ReadTextValue(entry, value);
    }
  }
}

// Writes a section record (byte 1 and the path) and after it the key's value records: byte 0,
// name, type byte, payload size, payload. The size lets the loader step over a type it does not
// know. The root is written with an empty path.
void TKlIniFile::SaveKeyBinary(TStream* Stream, const AnsiString& Path, TKlIniEntry* Entry) {
  WriteByte(Stream, 1);
  WriteStr(Stream, Path);
  for (int i = 0; i < Entry->ChildCount(); ++i) {
    TKlIniEntry* e = Entry->Child(i);
    if (e->IsKey() || e->ValueType() == ivtNone) continue;
    WriteByte(Stream, 0);
    WriteStr(Stream, e->Name());
    WriteByte(Stream, e->ValueType());
    switch (e->ValueType()) {
      case ivtBoolean:
        WriteInt32(Stream, 1);
        WriteByte(Stream, e->BoolValue() ? 1 : 0);
        break;
      case ivtInteger:
        WriteInt32(Stream, 4);
        WriteInt32(Stream, e->IntValue());
        break;
      case ivtString:
        // The payload is the string with its own length prefix, so "abc" has size 7.
        WriteInt32(Stream, Length(e->StrValue()) + 4);
        WriteStr(Stream, e->StrValue());
        break;
      case ivtStringList: {
        // The size precedes the items and has to be summed first, 4 bytes of prefix for each: "ab"
        // and "c" make 6 + 5 = 11. No item count is written.
        int32_t size = 0;
        for (int j = 0; j < e->List()->Count(); ++j) size += Length(e->List()->Strings(j)) + 4;
        WriteInt32(Stream, size);
        for (int j = 0; j < e->List()->Count(); ++j) WriteStr(Stream, e->List()->Strings(j));
        break;
      }
      case ivtBinary:
        WriteInt32(Stream, e->BinarySize() + 4);
        WriteInt32(Stream, e->BinarySize());
        if (e->BinarySize() > 0) Stream->WriteBuffer(e->Binary(), e->BinarySize());
        break;
      case ivtIntPair:
        WriteInt32(Stream, 8);
        WriteInt32(Stream, e->First());
        WriteInt32(Stream, e->Second());
        break;
      case ivtNone:
        break;
    }
  }
  // Subkeys follow the values because a value record belongs to the last section record before it.
  for (int i = 0; i < Entry->ChildCount(); ++i) {
    TKlIniEntry* e = Entry->Child(i);
    if (e->IsKey())
      SaveKeyBinary(Stream, Path.empty() ? e->Name() : Path + delimiter_ + e->Name(), e);
  }
}

void TKlIniFile::LoadFromBinaryStream(TStream* Stream) {
  TKlIniEntry* section = root_.get();
  bool skipping = false;
  while (Remaining(Stream) > 0) {
    uint8_t kind;
    Stream->ReadBuffer(&kind, 1);
    if (kind == 1) {
      AnsiString path = ReadStr(Stream, Remaining(Stream));
      // Paths are saved without the leading delimiter. Adding the root path makes them absolute,
      // and the root's empty path becomes the root path itself.
      if (path.empty() || path[0] != delimiter_) path = RootPath() + path;
      // A section that cannot be opened is passed over with its values, which still have to be
      // read past record by record.
      skipping = !OpenKey(path, true);
      if (!skipping) section = current_;
      OpenKey(RootPath(), false);
      continue;
    }
    if (kind != 0) ReadError();
    AnsiString name = ReadStr(Stream, Remaining(Stream));
    uint8_t type;
    Stream->ReadBuffer(&type, 1);
    int32_t size;
    Stream->ReadBuffer(&size, 4);
    // Sizes come from the file: one that the rest cannot hold is damage.
    if (size < 0 || size > Remaining(Stream)) ReadError();
    // A value of an unknown type is stepped over by its size, and the records after it are still
    // read.
    if (skipping || type < ivtBoolean || type > ivtIntPair) {
      Stream->Seek(size, soCurrent);
      continue;
    }
    int64_t end = Stream->Position() + size;
    // Raises when fewer than the given bytes of this payload are left, so that a short payload is
    // not filled up from the next record.
    auto need = [&](int64_t bytes) {
      if (end - Stream->Position() < bytes) ReadError();
    };
    TKlIniEntry* entry = section->FindChild(name);
    if (!entry) entry = section->AddChild(name, false);
    entry->ReleaseValue();
    switch (type) {
      case ivtBoolean: {
        need(1);
        uint8_t b;
        Stream->ReadBuffer(&b, 1);
        entry->SetBool(b != 0);
        break;
      }
      case ivtInteger: {
        need(4);
        int32_t v;
        Stream->ReadBuffer(&v, 4);
        entry->SetInteger(v);
        break;
      }
      case ivtString:
        entry->SetString(ReadStr(Stream, end - Stream->Position()));
        break;
      case ivtStringList: {
        // With no count stored, items are read until the payload is used up, and each one is
        // limited to what is left of it.
        TStringList* list = entry->MakeList();
        while (Stream->Position() < end) list->Add(ReadStr(Stream, end - Stream->Position()));
        break;
      }
      case ivtBinary: {
        need(4);
        int32_t bytes;
        Stream->ReadBuffer(&bytes, 4);
        if (bytes < 0 || bytes > end - Stream->Position()) ReadError();
        std::unique_ptr<uint8_t[]> buffer;
        // With zero bytes the buffer stays null, and SetBinary then records size 0.
        if (bytes > 0) {
          buffer.reset(new uint8_t[bytes]);
          Stream->ReadBuffer(buffer.get(), bytes);
        }
        entry->SetBinary(std::move(buffer), bytes);
        break;
      }
      case ivtIntPair: {
        need(8);
        int32_t a, b;
        Stream->ReadBuffer(&a, 4);
        Stream->ReadBuffer(&b, 4);
        entry->SetIntPair(a, b);
        break;
      }
    }
    // Goes on from the payload's end even if the case read less: an integer stored with size 10
    // leaves 6 bytes to be passed over.
    Stream->SetPosition(end);
  }
}

bool TKlIniFile::Load() {
  if (useRegistry_) return false;
  DoBeforeLoad();
  // The old tree goes before the file is opened, so a failed load leaves no former values behind.
  // current_ may have pointed into it and is set to the root straight afterwards.
  root_->ClearChildren();
  current_ = root_.get();
  currentKey_ = RootPath();
  try {
    if (binaryMode_) {
      auto file = MakeOwned<TFileStream>(path_, fmOpenRead | fmShareDenyWrite);
      LoadFromBinaryStream(file.get());
    } else {
      auto lines = MakeOwned<TStringList>();
      lines->LoadFromFile(path_);
      LoadFromTextLines(lines.get(), 0);
    }
  } catch (...) {
    // Not rewritten from a partial tree on destruction.
    modified_ = false;
    DoAfterLoad();
    throw;
  }
  // Opening the sections created keys, but the tree is the file's.
  modified_ = false;
  DoAfterLoad();
  return true;
}

bool TKlIniFile::Save() {
  // The two save events come in pairs on each way out: without a file to write, after success, and
  // before a failure is raised again.
  DoBeforeSave();
  if (useRegistry_ || path_.empty()) {
    DoAfterSave();
    return false;
  }
  try {
    // Creating the file empties an existing one, so the former content is gone as soon as this
    // succeeds.
    auto file = MakeOwned<TFileStream>(path_, fmCreate);
    if (binaryMode_) {
      SaveKeyBinary(file.get(), AnsiString(), root_.get());
    } else {
      // With a Comment set, the line begins with the comment mark and the loader passes over it.
      if (!warningMessage_.empty()) kl::WriteTextLine(file.get(), comment_ + warningMessage_);
      SaveKeyText(file.get(), AnsiString(), root_.get());
    }
    // Reached only when the whole tree has been written; after a failure the changes still count
    // as pending.
    modified_ = false;
    FlushFileBuffers(file->Handle());
  } catch (...) {
    DoAfterSave();
    throw;
  }
  DoAfterSave();
  return true;
}

void TKlIniFile::SetSimple(bool Value) {
  if (Value == simple_) return;
  // The registry code does not look at simple_, so there is no tree to convert.
  if (useRegistry_) {
    simple_ = Value;
    return;
  }
  AnsiString temp;
  kl::GetUniqueTempFileName(temp);
  // The store goes through a temporary file in its current form and comes
  // back in the other; Path, the pending changes and the folder are as they
  // were afterwards, also when the round trip fails.
  struct Restore {
    TKlIniFile* self;
    AnsiString path, temp;
    bool modified;
    char delimiter;
    ~Restore() {
      // The delimiter goes back before RootPath is asked for, because the root path depends on it.
      // currentKey_ is rewritten only at the root, where Load leaves the current key.
      self->delimiter_ = delimiter;
      self->path_ = path;
      self->modified_ = modified;
      if (self->current_ == self->root_.get()) self->currentKey_ = self->RootPath();
      DeleteFileA(temp.c_str());
    }
  } restore{this, path_, temp, modified_, delimiter_};
  path_ = temp;
  // The order matters: written while simple_ still has its old value, read after it has changed.
  // The load and save events fire here too, with Path naming the temporary file.
  Save();
  simple_ = Value;
  // A zero delimiter makes every section path one flat key name.
  if (Value) delimiter_ = '\0';
  Load();
}

KL_CLASS_IMPL(TKlIniEntry)
KL_CLASS_IMPL(TKlIniFile)
