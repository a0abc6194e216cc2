/*
 * Holds keyword records behind a string-list interface and keeps their derived match data in step
 * with them. Edits end in Changed, which runs Rebuild at once unless an update is open; the bulk
 * loaders Assign and ReadStrings add records directly and rely on EndUpdate for a single rebuild.
 * Records are heap objects in a plain pointer list, so code that drops an entry must also delete
 * it. Keywords persist either as text lines of comma-separated integers or as a binary stream with
 * an older and a newer record form.
 */
#include "KeywordList.h"

#include <algorithm>

#include "Filer.h"
#include "Graphics.h"
#include "SysUtils.h"

// After the last field the position moves to size + 1, so further fields stay empty and StrToInt
// raises. With "1,2" and Count 3, the third field starts at 4, past size 3. Values beyond Count
// are ignored.
void ParseKeyValues(const AnsiString& Value, int32_t* Out, int Count) {
  size_t at = 0;
  for (int i = 0; i < Count; ++i) {
    size_t comma = at <= Value.size() ? Value.find(',', at) : AnsiString::npos;
    AnsiString field;
    if (at <= Value.size())
      field = Value.substr(at, comma == AnsiString::npos ? AnsiString::npos : comma - at);
    Out[i] = StrToInt(field);
    at = comma == AnsiString::npos ? Value.size() + 1 : comma + 1;
  }
}

TKeywordList::~TKeywordList() {
  if (items_) {
    for (int i = 0; i < items_->Count(); ++i) delete static_cast<TKeyInfoLen*>(items_->Items(i));
    items_->Free();
  }
}

TList* TKeywordList::Items() {
  if (!items_) items_ = Create<TList>();
  return items_;
}

TKeyInfoLen* TKeywordList::Info(int Index) {
  // Without a list GetCount is 0, so this check also keeps items_ from being used while null.
  if (Index < 0 || Index >= GetCount()) Error(SListIndexError, Index);
  return static_cast<TKeyInfoLen*>(items_->Items(Index));
}

AnsiString TKeywordList::Get(int Index) { return Info(Index)->Keyword; }

int TKeywordList::GetCount() { return items_ ? items_->Count() : 0; }

void TKeywordList::Clear() {
  if (items_) {
    for (int i = 0; i < items_->Count(); ++i) delete static_cast<TKeyInfoLen*>(items_->Items(i));
    items_->Clear();
  }
  Changed();
}

void TKeywordList::Delete(int Index) {
  // Fetched first: this checks the index and keeps the pointer, which the list forgets on Delete.
  TKeyInfoLen* info = Info(Index);
  items_->Delete(Index);
  delete info;
  Changed();
}

void TKeywordList::Insert(int Index, const AnsiString& S) {
  if (Index < 0 || Index > GetCount()) Error(SListIndexError, Index);
  auto* info = new TKeyInfoLen;
  info->Keyword = S;
  info->Foreground = clNone;
  info->Background = clNone;
  Items()->Insert(Index, info);
  Changed();
}

int TKeywordList::AddKeyword(const AnsiString& Keyword, uint8_t Options, int32_t Background,
                             int32_t Foreground, int16_t Cursor, int32_t Context, uint8_t Style) {
  auto* info = new TKeyInfoLen;
  info->Keyword = Keyword;
  info->KeyOptions = Options;
  info->Style = Style;
  info->Context = Context;
  info->Cursor = Cursor;
  info->Foreground = Foreground;
  info->Background = Background;
  int index = Items()->Add(info);
  Changed();
  return index;
}

void TKeywordList::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TKeywordList*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  // Clear would delete the very records about to be copied.
  if (source == this) return;
  BeginUpdate();
  try {
    Clear();
    // The copied MatchKey is provisional: EndUpdate derives it again with this list's own
    // upper-case type.
    for (int i = 0; i < source->GetCount(); ++i) Items()->Add(new TKeyInfoLen(*source->Info(i)));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TKeywordList::SetUpdateState(bool Updating) {
  updating_ = Updating ? 1 : 0;
  if (!Updating) Rebuild();
}

void TKeywordList::SetUpperCaseType(TlmUpperCase Value) {
  if (Value == upperCaseType_) return;
  upperCaseType_ = Value;
  Rebuild();
}

void TKeywordList::Rebuild() {
  // Starts set and is cleared by the first case-insensitive keyword, so the bit means that no
  // keyword ignores case. Options 0x05 and 0x08 give 0x01, 0x05, 0x0D, then 0x0C.
  allFlags_ = koCaseSensitive;
  maxKeyLength_ = 0;
  for (int i = 0; i < GetCount(); ++i) {
    TKeyInfoLen* info = Info(i);
    info->KeyLength = static_cast<int32_t>(info->Keyword.size());
    // Restarts from the keyword as entered, so a changed upper-case type never works on an already
    // converted key.
    info->MatchKey = info->Keyword;
    allFlags_ |= info->KeyOptions & koGathered;
    if (!(info->KeyOptions & koCaseSensitive)) {
      allFlags_ &= static_cast<uint8_t>(~koCaseSensitive);
      UpperCaseBy(upperCaseType_, info->MatchKey.data(), info->KeyLength);
    }
    maxKeyLength_ = std::max(maxKeyLength_, info->KeyLength);
  }
}

void TKeywordList::LoadFromValueList(TStrings* Strings) {
  Clear();
  for (int i = 0; i < Strings->Count(); ++i) {
    AnsiString line = Strings->Strings(i);
    size_t eq = line.find('=');
    if (eq == AnsiString::npos) continue;
    int32_t v[6];
    // Parsed before anything is added, so a bad line leaves no partial keyword. Saved lines hold
    // eight values; the two extras are not read back.
    ParseKeyValues(line.substr(eq + 1), v, 6);
    AddKeyword(line.substr(0, eq), static_cast<uint8_t>(v[0]), v[5], v[4],
               static_cast<int16_t>(v[3]), v[2], static_cast<uint8_t>(v[1]));
  }
}

void TKeywordList::SaveToValueList(TStrings* Strings) {
  for (int i = 0; i < GetCount(); ++i) {
    TKeyInfoLen* k = Info(i);
    const int32_t values[8] = {k->KeyOptions, k->Style,      k->Context, k->Cursor,
                               k->Foreground, k->Background, k->Extra1,  k->Extra2};
    AnsiString value;
    for (int32_t v : values) value += IntToStr(v) + ",";
    Strings->SetValues(k->Keyword, value);
  }
}

void TKeywordList::DefineProperties(TFiler* Filer) {
  Filer->DefineProperty("Strings", TReaderProc(this, &TKeywordList::ReadStrings),
                        TWriterProc(this, &TKeywordList::WriteStrings), GetCount() > 0);
}

namespace {
// NextValue only peeks. A record begins with a string, so an integer here can only be an extra of
// the current one.
bool NextIsInteger(TReader* Reader) {
  TValueType v = Reader->NextValue();
  return v == vaInt8 || v == vaInt16 || v == vaInt32;
}
}  // namespace

void TKeywordList::ReadStrings(TReader* Reader) {
  Reader->ReadListBegin();
  BeginUpdate();
  try {
    Clear();
    while (!Reader->EndOfList()) {
      auto* info = new TKeyInfoLen;
      // Added before it is filled, so the list owns the record if a read raises.
      Items()->Add(info);
      // Wide strings come back in the ANSI code page.
      info->Keyword = Reader->ReadString();
      int first = Reader->ReadInteger();
      // Strips the stream mark: options 5 are written as 133, and 133 & 127 gives 5 again.
      info->KeyOptions = static_cast<uint8_t>(first & 127);
      info->Style = static_cast<uint8_t>(Reader->ReadInteger());
      info->Context = Reader->ReadInteger();
      info->Cursor = static_cast<int16_t>(Reader->ReadInteger());
      info->Foreground = Reader->ReadInteger();
      info->Background = Reader->ReadInteger();
      if (first & koStreamMark) {
        info->Extra1 = Reader->ReadInteger();
        info->Extra2 = Reader->ReadInteger();
        info->Extra3 = Reader->ReadInteger();
      } else if (NextIsInteger(Reader)) {
        // The older form carries two extras, and only sometimes.
        info->Extra1 = Reader->ReadInteger();
        info->Extra2 = Reader->ReadInteger();
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  Reader->ReadListEnd();
}

// The field order must match ReadStrings; the mark on the options promises that three extras
// follow.
void TKeywordList::WriteStrings(TWriter* Writer) {
  Writer->WriteListBegin();
  for (int i = 0; i < GetCount(); ++i) {
    TKeyInfoLen* k = Info(i);
    Writer->WriteString(k->Keyword);
    Writer->WriteInteger(k->KeyOptions | koStreamMark);
    Writer->WriteInteger(k->Style);
    Writer->WriteInteger(k->Context);
    Writer->WriteInteger(k->Cursor);
    Writer->WriteInteger(k->Foreground);
    Writer->WriteInteger(k->Background);
    Writer->WriteInteger(k->Extra1);
    Writer->WriteInteger(k->Extra2);
    Writer->WriteInteger(k->Extra3);
  }
  Writer->WriteListEnd();
}

KL_CLASS_IMPL(TKeywordList)
