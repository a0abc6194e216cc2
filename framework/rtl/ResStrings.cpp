/*
 * Serves resource texts, letting registered replacements win over a module's string table. Lookups
 * and changes of the list share one mutex, and a miss falls through to Windows. The list exists
 * only between the first start and the matching last stop; the pointer to it is read before the
 * mutex is taken, so start and stop must not overlap other calls.
 */
#include "ResStrings.h"

#include <mutex>
#include <vector>

namespace {

struct TReplacement {
  const HINSTANCE* module;
  int identifier;
  AnsiString text;
};

struct TReplacements {
  std::mutex lock;
  std::vector<TReplacement> items;

  // The caller must hold the lock; the result is valid only until the list changes. Matching uses
  // the address of the module variable, not the handle in it.
  TReplacement* Find(PResStringRec rec) {
    for (TReplacement& r : items)
      if (r.module == rec->Module && r.identifier == rec->Identifier) return &r;
    return nullptr;
  }
};

// Owned by the unit's start-up entry.
TReplacements* replacements = nullptr;
int replacementStarts = 0;

AnsiString LoadFromModule(PResStringRec rec) {
  HINSTANCE module = rec->Module ? *rec->Module : GetModuleHandleW(nullptr);
  // With a zero buffer size the platform hands out the text in place, whole.
  const wchar_t* text = nullptr;
  int length =
      LoadStringW(module, static_cast<UINT>(rec->Identifier), reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || !text) return AnsiString();
  // Text handed out in place is not null-terminated, so the returned length has to delimit it.
  return WideStringToString(WideString(text, static_cast<std::size_t>(length)));
}

}  // namespace

void ResStringsInitialize() {
  if (replacementStarts++ == 0) replacements = new TReplacements;
}

void ResStringsFinalize() {
  // An extra stop is ignored, and only the last of nested stops deletes the list.
  if (replacementStarts == 0 || --replacementStarts > 0) return;
  delete replacements;
  replacements = nullptr;
}

AnsiString LoadResString(PResStringRec ResStringRec) {
  if (replacements) {
    std::lock_guard<std::mutex> guard(replacements->lock);
    // The text is copied for the caller while the lock is still held.
    if (TReplacement* r = replacements->Find(ResStringRec)) return r->text;
  }
  return LoadFromModule(ResStringRec);
}

void SetResStringReplacement(PResStringRec ResStringRec, const AnsiString& Text) {
  if (!replacements) throw EInvalidOperation(SResStringsNotStarted);
  std::lock_guard<std::mutex> guard(replacements->lock);
  if (TReplacement* r = replacements->Find(ResStringRec))
    r->text = Text;
  else
    replacements->items.push_back({ResStringRec->Module, ResStringRec->Identifier, Text});
}

void RemoveResStringReplacement(PResStringRec ResStringRec) {
  if (!replacements) return;
  std::lock_guard<std::mutex> guard(replacements->lock);
  std::erase_if(replacements->items, [&](const TReplacement& r) {
    return r.module == ResStringRec->Module && r.identifier == ResStringRec->Identifier;
  });
}
