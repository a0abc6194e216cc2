// The memo's keyword definitions: words or strings shown in their own style
// wherever they occur. The list is a string list of the keywords as entered;
// each keyword carries its options, style, colours, cursor and context, and
// the derived match key (upper-cased unless the keyword is case-sensitive).
#pragma once

#include <cstdint>

#include "Classes.h"
#include "Filer.h"
#include "UpperCasing.h"

// Option bits shared by keywords and start/stop keys.
enum : uint8_t {
  koCaseSensitive = 0x01,  // match the unchanged text
  koWholeWord = 0x02,      // separators required around the match
  koGathered = 0x0C,       // bits gathered into the list's AllFlags
  koStreamMark = 0x80      // never stored: marks the newer stream form
};

// The attributes a keyword is shown with (KeyHeader copies these).
struct TKeyHeader {
  uint8_t KeyOptions = 0;
  uint8_t Style = 0;
  int32_t Context = 0;
  int16_t Cursor = 0;
  int32_t Foreground = 0;
  int32_t Background = 0;
};

struct TKeyInfoLen : TKeyHeader {
  AnsiString Keyword;   // as entered
  AnsiString MatchKey;  // upper-cased unless case-sensitive
  int32_t KeyLength = 0;
  int32_t Extra1 = 0;
  int32_t Extra2 = 0;
  int32_t Extra3 = 0;
};

class TKeywordList : public TStrings {
  KL_CLASS_EXTERN(TKeywordList, TStrings)
 public:
  ~TKeywordList() override;

  AnsiString Get(int Index) override;
  int GetCount() override;
  void Clear() override;
  void Delete(int Index) override;
  // A keyword without options, style, context or cursor, and with clNone colours.
  void Insert(int Index, const AnsiString& S) override;
  void Assign(TPersistent* Source) override;
  // Rebuilds the derived data when the last update ends.
  void SetUpdateState(bool Updating) override;
  void DefineProperties(TFiler* Filer) override;

  int AddKeyword(const AnsiString& Keyword, uint8_t Options, int32_t Background, int32_t Foreground,
                 int16_t Cursor, int32_t Context, uint8_t Style);
  // The record of keyword Index (out of range: EStringListError).
  TKeyInfoLen* Info(int Index);
  void KeyHeader(int Index, TKeyHeader& Dest) { Dest = *Info(Index); }

  // Lines "keyword=options,style,context,cursor,foreground,background";
  // lines without "=" are skipped. A value that is no integer raises
  // EConvertError; the keywords added before it stay.
  void LoadFromValueList(TStrings* Strings);
  // Every keyword as a value of eight integers, each followed by ",".
  void SaveToValueList(TStrings* Strings);

  uint8_t AllFlags() const { return allFlags_; }
  int MaxKeyLength() const { return maxKeyLength_; }
  uint8_t Updating() const { return updating_; }
  TlmUpperCase UpperCaseType() const { return upperCaseType_; }
  void SetUpperCaseType(TlmUpperCase Value);

 private:
  TList* Items();
  // Recomputes AllFlags, MaxKeyLength and every KeyLength and MatchKey.
  void Rebuild();
  void Changed() {
    if (!updating_) Rebuild();
  }
  void ReadStrings(TReader* Reader);
  void WriteStrings(TWriter* Writer);

  TList* items_ = nullptr;  // of TKeyInfoLen, owned; made on first use
  uint8_t allFlags_ = 0;
  uint8_t updating_ = 0;
  TlmUpperCase upperCaseType_ = lmuAscii;
  int maxKeyLength_ = 0;
};

// Splits the value part of a value-list line at "," into at least Count
// integers; a missing or non-numeric one raises EConvertError.
void ParseKeyValues(const AnsiString& Value, int32_t* Out, int Count);
