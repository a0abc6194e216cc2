// The memo's start/stop key definitions: a region opens at a start key and
// closes at its stop key (or, for keys that say so, at the end of the
// paragraph). The keys live in a blocked record array; each record owns the
// zero-terminated copies of its keys.
#pragma once

#include <cstdint>

#include "DynArray2.h"
#include "KeywordList.h"
#include "UpperCasing.h"

enum : uint8_t {
  kfParagraphEnd = 0x01  // the region also ends at the end of the paragraph
};

// One key. The records are copied bytewise by the blocked array, so the
// texts are raw allocations (std::malloc) that the list frees.
struct StartStopInfo {
  uint8_t KeyOptions;
  uint8_t Style;
  int32_t Context;
  int16_t Cursor;
  int32_t Foreground;
  int32_t Background;
  char* StartMatch;  // upper-cased unless case-sensitive
  char* StopMatch;
  uint16_t StartLength;
  uint16_t StopLength;
  char* StartKey;  // as entered
  char* StopKey;
  int32_t Extra1;
  int32_t Extra2;
  int32_t Extra3;
  int16_t SameStartIndex;  // the first earlier key with the same options and start; -1 none
  uint8_t KeyFlags;        // bit 0 kfParagraphEnd; bits 1 to 3 carried from the stream
  // Computed before a parse (Prepare).
  bool NeedSepBeforeStart;
  bool NeedSepAfterStart;
  bool NeedSepBeforeStop;
  bool NeedSepAfterStop;
};

class TStartStopKeyList : public TDynArray2 {
  KL_CLASS_EXTERN(TStartStopKeyList, TDynArray2)
 public:
  // Pointer-sized text slots make a record wider than 64 bytes; the stride
  // keeps records 16-byte aligned.
  static constexpr uint16_t kStride = (sizeof(StartStopInfo) + 15) / 16 * 16;

  TStartStopKeyList();
  ~TStartStopKeyList() override;

  StartStopInfo* Key(int Index) const { return static_cast<StartStopInfo*>(Items(Index)); }

  int AddKey(const AnsiString& StartKey, const AnsiString& StopKey, bool ParagraphEnd,
             int32_t Background, int32_t Foreground, int16_t Cursor, int32_t Context, uint8_t Style,
             uint8_t Options);
  void ClearKeys();
  // Lines "start|stop=options,style,context,cursor,foreground,background,keyflags";
  // a name without "|" is a start key with an empty stop key; lines without
  // "=" are skipped; nil counts as an empty list. A value that is no integer
  // raises EConvertError; the keys added before it stay.
  void LoadFromValueList(TStrings* Strings);
  // Every key as a value of nine integers, each followed by ",".
  void SaveToValueList(TStrings* Strings);
  void DefineProperties(TFiler* Filer) override;

  // Computes the separator needs of every key from Separators (the memo's)
  // and sets Prepared.
  void Prepare(const TSysCharSet& Separators);

  TlmUpperCase UpperCaseType() const { return upperCaseType_; }
  void SetUpperCaseType(TlmUpperCase Value);
  uint8_t AllFlags() const { return allFlags_; }
  uint16_t MaxStartLength() const { return maxStartLength_; }
  uint16_t MaxStopLength() const { return maxStopLength_; }
  bool Prepared() const { return prepared_ != 0; }
  // Cleared by every change of the keys and of the memo's separators.
  void SetPrepared(bool Value) { prepared_ = Value ? 1 : 0; }

 private:
  void FreeTexts(StartStopInfo* Info);
  void MakeMatches(StartStopInfo* Info);
  void FindSameStart(int Index);
  void ReadKeys(TReader* Reader);
  void WriteKeys(TWriter* Writer);

  TlmUpperCase upperCaseType_ = lmuAscii;
  uint8_t allFlags_ = koCaseSensitive;
  uint16_t maxStartLength_ = 0;
  uint16_t maxStopLength_ = 0;
  uint8_t prepared_ = 0;
};
