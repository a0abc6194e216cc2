/*
 * Keeps start/stop key records whose four texts are malloc copies owned by the list, since the
 * array beneath copies records as plain bytes. AddKey is the one way in for both loaders: it fills
 * a record, derives its match texts, widens the list's summary values and links the key to an
 * earlier one with the same start. Every change of the keys or of the upper-casing clears the
 * prepared state, so Prepare has to run again before the separator needs can be relied on.
 * Streaming goes through DefineProperties, which hands over ReadKeys and WriteKeys.
 */
#include "StartStopKeyList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Filer.h"
#include "SysUtils.h"

namespace {

// Text needs no terminator of its own, because N alone decides how much is copied. With N = 0 the
// result is an allocated empty string, not null. The caller releases it with std::free.
char* DupText(const char* Text, size_t N) {
  char* p = static_cast<char*>(std::malloc(N + 1));
  if (!p) throw EOutOfMemory("Out of memory");
  if (N) std::memcpy(p, Text, N);
  p[N] = 0;
  return p;
}

const char* Safe(const char* P) { return P ? P : ""; }

// Looks at the type of the next value without consuming it, so ReadKeys can tell two forms of a
// record apart.
bool NextIsInteger(TReader* Reader) {
  TValueType v = Reader->NextValue();
  return v == vaInt8 || v == vaInt16 || v == vaInt32;
}

}  // namespace

TStartStopKeyList::TStartStopKeyList() : TDynArray2(sizeof(StartStopInfo), kStride) {}

// The base array knows only bytes, so the texts have to be released here while the records still
// exist.
TStartStopKeyList::~TStartStopKeyList() {
  for (int i = 0; i < Count(); ++i) FreeTexts(Key(i));
}

// The pointers are cleared after the release, so a second call on the same record does no harm.
void TStartStopKeyList::FreeTexts(StartStopInfo* Info) {
  std::free(Info->StartMatch);
  std::free(Info->StopMatch);
  std::free(Info->StartKey);
  std::free(Info->StopKey);
  Info->StartMatch = Info->StopMatch = Info->StartKey = Info->StopKey = nullptr;
}

// Needs StartKey, StopKey and both lengths to be set. The match texts have the same lengths as the
// keys, and upper-casing works in place on them, which leaves the keys as entered.
void TStartStopKeyList::MakeMatches(StartStopInfo* Info) {
  std::free(Info->StartMatch);
  std::free(Info->StopMatch);
  // Both slots are nulled before allocating: if DupText throws, FreeTexts must not meet pointers
  // that were already freed.
  Info->StartMatch = nullptr;
  Info->StopMatch = nullptr;
  Info->StartMatch = DupText(Info->StartKey, Info->StartLength);
  Info->StopMatch = DupText(Info->StopKey, Info->StopLength);
  if (!(Info->KeyOptions & koCaseSensitive)) {
    UpperCaseBy(upperCaseType_, Info->StartMatch, Info->StartLength);
    UpperCaseBy(upperCaseType_, Info->StopMatch, Info->StopLength);
  }
}

// Links to the first equal key, not the nearest: if keys 0, 1 and 2 share options and start, both
// 1 and 2 get index 0. The match texts are compared, so they must be up to date for this key and
// all before it.
void TStartStopKeyList::FindSameStart(int Index) {
  StartStopInfo* k = Key(Index);
  k->SameStartIndex = -1;
  for (int i = 0; i < Index; ++i) {
    const StartStopInfo* e = Key(i);
    if (e->KeyOptions == k->KeyOptions && std::strcmp(e->StartMatch, k->StartMatch) == 0) {
      k->SameStartIndex = static_cast<int16_t>(i);
      return;
    }
  }
}

int TStartStopKeyList::AddKey(const AnsiString& StartKey, const AnsiString& StopKey,
                              bool ParagraphEnd, int32_t Background, int32_t Foreground,
                              int16_t Cursor, int32_t Context, uint8_t Style, uint8_t Options) {
  StartStopInfo info{};
  info.KeyOptions = Options;
  info.Style = Style;
  info.Context = Context;
  info.Cursor = Cursor;
  info.Foreground = Foreground;
  info.Background = Background;
  // Lengths are 16-bit; longer keys are cut.
  info.StartLength = static_cast<uint16_t>(std::min<size_t>(StartKey.size(), 65535));
  info.StopLength = static_cast<uint16_t>(std::min<size_t>(StopKey.size(), 65535));
  info.StartKey = DupText(StartKey.data(), info.StartLength);
  // Until Add has taken the record, its texts belong to this function, so a failed allocation
  // frees those already made. The record began zeroed, which makes the slots not yet filled
  // harmless to free.
  try {
    info.StopKey = DupText(StopKey.data(), info.StopLength);
    MakeMatches(&info);
  } catch (...) {
    FreeTexts(&info);
    throw;
  }
  info.KeyFlags = ParagraphEnd ? kfParagraphEnd : 0;
  int index = Add(&info);
  // The maxima only grow here; ClearKeys is what takes them back to 0.
  maxStartLength_ = std::max(maxStartLength_, info.StartLength);
  maxStopLength_ = std::max(maxStopLength_, info.StopLength);
  // A key that ends with the paragraph raises the maximum to at least 2, even when its stop key is
  // empty.
  if (ParagraphEnd) maxStopLength_ = std::max<uint16_t>(maxStopLength_, 2);
  // The flag starts set and the first case-insensitive key clears it, so it stays only while every
  // key is case-sensitive. koGathered works the other way round: one key is enough to set it.
  if (!(Options & koCaseSensitive)) allFlags_ &= static_cast<uint8_t>(~koCaseSensitive);
  allFlags_ |= Options & koGathered;
  FindSameStart(index);
  prepared_ = 0;
  return index;
}

// Texts go first, because after SetCount(0) the records can no longer be reached. The summary
// values return to their initial state, with koCaseSensitive set as for a new list; the
// upper-casing type is kept.
void TStartStopKeyList::ClearKeys() {
  for (int i = 0; i < Count(); ++i) FreeTexts(Key(i));
  SetCount(0);
  SetCapacity(0);
  allFlags_ = koCaseSensitive;
  maxStartLength_ = 0;
  maxStopLength_ = 0;
  prepared_ = 0;
}

void TStartStopKeyList::SetUpperCaseType(TlmUpperCase Value) {
  if (Value == upperCaseType_) return;
  upperCaseType_ = Value;
  // Case-sensitive keys are left out, as their match texts do not depend on the upper-casing. The
  // links are then searched again for all keys, since starts that differed before may now be
  // equal, or the reverse.
  for (int i = 0; i < Count(); ++i)
    if (!(Key(i)->KeyOptions & koCaseSensitive)) MakeMatches(Key(i));
  for (int i = 0; i < Count(); ++i) FindSameStart(i);
  prepared_ = 0;
}

void TStartStopKeyList::Prepare(const TSysCharSet& Separators) {
  for (int i = 0; i < Count(); ++i) {
    StartStopInfo* k = Key(i);
    k->NeedSepBeforeStart = k->NeedSepAfterStart = false;
    k->NeedSepBeforeStop = k->NeedSepAfterStop = false;
    // Without koWholeWord all four needs stay false, as set above.
    if (!(k->KeyOptions & koWholeWord)) continue;
    if (k->StartLength > 0) {
      // A separator is needed only next to a key character that is not one itself. With '<' a
      // separator and letters not, the start key "<b" needs none before it but one after it.
      k->NeedSepBeforeStart = !Separators.Contains(k->StartKey[0]);
      k->NeedSepAfterStart = !Separators.Contains(k->StartKey[k->StartLength - 1]);
    }
    if (k->StopLength > 0) {
      k->NeedSepBeforeStop = !Separators.Contains(k->StopKey[0]);
      k->NeedSepAfterStop = !Separators.Contains(k->StopKey[k->StopLength - 1]);
    }
  }
  prepared_ = 1;
}

void TStartStopKeyList::LoadFromValueList(TStrings* Strings) {
  ClearKeys();
  if (!Strings) return;
  for (int i = 0; i < Strings->Count(); ++i) {
    AnsiString line = Strings->Strings(i);
    size_t eq = line.find('=');
    if (eq == AnsiString::npos) continue;
    AnsiString name = line.substr(0, eq);
    size_t bar = name.find('|');
    AnsiString start = bar == AnsiString::npos ? name : name.substr(0, bar);
    AnsiString stop = bar == AnsiString::npos ? AnsiString() : name.substr(bar + 1);
    int32_t v[7];
    ParseKeyValues(line.substr(eq + 1), v, 7);
    // The values arrive in the order options, style, context, cursor, foreground, background, key
    // flags, so they are passed on from the back: v[5] is the background and v[0] the options.
    AddKey(start, stop, (v[6] & kfParagraphEnd) != 0, v[5], v[4], static_cast<int16_t>(v[3]), v[2],
           static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[0]));
  }
}

void TStartStopKeyList::SaveToValueList(TStrings* Strings) {
  for (int i = 0; i < Count(); ++i) {
    const StartStopInfo* k = Key(i);
    const int32_t values[9] = {k->KeyOptions, k->Style,    k->Context, k->Cursor, k->Foreground,
                               k->Background, k->KeyFlags, k->Extra1,  k->Extra2};
    AnsiString value;
    for (int32_t v : values) value += IntToStr(v) + ",";
    Strings->SetValues(AnsiString(Safe(k->StartMatch)) + "|" + Safe(k->StopMatch), value);
  }
}

// The last argument keeps an empty list from writing the property.
void TStartStopKeyList::DefineProperties(TFiler* Filer) {
  Filer->DefineProperty("Keys", TReaderProc(this, &TStartStopKeyList::ReadKeys),
                        TWriterProc(this, &TStartStopKeyList::WriteKeys), Count() > 0);
}

void TStartStopKeyList::ReadKeys(TReader* Reader) {
  ClearKeys();
  Reader->ReadListBegin();
  while (!Reader->EndOfList()) {
    AnsiString start = Reader->ReadString();
    AnsiString stop = Reader->ReadString();
    int first = Reader->ReadInteger();
    int style = Reader->ReadInteger();
    int context = Reader->ReadInteger();
    int cursor = Reader->ReadInteger();
    int foreground = Reader->ReadInteger();
    int background = Reader->ReadInteger();
    bool parEnd = false;
    bool extras = false;
    int extra1 = 0, extra2 = 0, packed = 0;
    // With the mark in the first integer the Boolean comes right after the background, followed by
    // three integers. Without it, two integers may stand before the Boolean, and only the type of
    // the next value shows whether they do.
    if (first & koStreamMark) {
      parEnd = Reader->ReadBoolean();
      extra1 = Reader->ReadInteger();
      extra2 = Reader->ReadInteger();
      packed = Reader->ReadInteger();
      extras = true;
    } else {
      if (NextIsInteger(Reader)) {
        extra1 = Reader->ReadInteger();
        extra2 = Reader->ReadInteger();
        extras = true;
      }
      parEnd = Reader->ReadBoolean();
    }
    int index = AddKey(start, stop, parEnd, background, foreground, static_cast<int16_t>(cursor),
                       context, static_cast<uint8_t>(style), static_cast<uint8_t>(first & 127));
    if (extras) {
      // AddKey takes no extras, so they are put into the stored record afterwards.
      StartStopInfo* k = Key(index);
      k->Extra1 = extra1;
      k->Extra2 = extra2;
      k->Extra3 = packed >> 4;
      // This replaces the flags AddKey set, so the paragraph end is merged in again; in the form
      // without the mark packed is 0 and would lose it.
      k->KeyFlags = static_cast<uint8_t>((packed & 15) | (parEnd ? kfParagraphEnd : 0));
    }
  }
  Reader->ReadListEnd();
  prepared_ = 0;
}

void TStartStopKeyList::WriteKeys(TWriter* Writer) {
  Writer->WriteListBegin();
  for (int i = 0; i < Count(); ++i) {
    const StartStopInfo* k = Key(i);
    Writer->WriteString(Safe(k->StartMatch));
    Writer->WriteString(Safe(k->StopMatch));
    Writer->WriteInteger(k->KeyOptions | koStreamMark);
    Writer->WriteInteger(k->Style);
    Writer->WriteInteger(k->Context);
    Writer->WriteInteger(k->Cursor);
    Writer->WriteInteger(k->Foreground);
    Writer->WriteInteger(k->Background);
    Writer->WriteBoolean((k->KeyFlags & kfParagraphEnd) != 0);
    Writer->WriteInteger(k->Extra1);
    Writer->WriteInteger(k->Extra2);
    // Extra3 shares the integer with the flags' four bits.
    uint32_t packed = (static_cast<uint32_t>(k->Extra3) << 4) | (k->KeyFlags & 15u);
    // Extra3 = 5 with flags 1 gives 5 * 16 + 1 = 81; ReadKeys gets back 81 >> 4 = 5 and 81 & 15 =
    // 1. The shift is done unsigned so that a negative Extra3 keeps its bit pattern.
    Writer->WriteInteger(static_cast<int32_t>(packed));
  }
  Writer->WriteListEnd();
}

KL_CLASS_IMPL(TStartStopKeyList)
