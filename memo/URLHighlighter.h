// The URL highlighter: finds web, mail, news, FTP and other addresses in the
// text of the memos that use it, shows each kind in its own style and opens
// an address with the shell when the user clicks it (or, if asked, on the
// release after a double click). THighlightInfo is the style of one kind.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Graphics.h"
#include "LoomHighlighter.h"
#include "TypInfo.h"

class TLoomMemo;
class TLoomNavigator;
struct ParagraphRec;

// How one kind of highlight is shown. OnChange follows every change but one
// of Cursor.
class THighlightInfo : public TPersistent {
  KL_CLASS_META_EXTERN(THighlightInfo, TPersistent, TPublishedMeta<TPersistent::MetaClass>)
  KL_PUBLISHED()
 public:
  THighlightInfo() = default;
  // From another info: everything but Cursor, then OnChange.
  void Assign(TPersistent* Source) override;

  bool AltFont() const { return altFont_; }
  void SetAltFont(bool Value);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles Value);
  TColor Background() const { return background_; }
  void SetBackground(TColor Value);
  TColor Foreground() const { return foreground_; }
  void SetForeground(TColor Value);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor Value) { cursor_ = Value; }

  TNotifyEvent OnChange;

 private:
  void Changed();

  bool altFont_ = false;
  TFontStyles style_;
  TColor background_ = -1;
  TColor foreground_ = clBlack;
  TCursor cursor_ = crDefault;
};

// The kinds of address; each has its style.
enum TURLType : uint8_t { utWeb, utEmail, utNews, utFile, utOther };

// Whether to highlight an address of kind URLType found where the context
// CurrentContext holds (0: none).
using TURLEvent = TEvent<bool(TObject* Sender, int16_t CurrentContext, TURLType URLType)>;

class TURLHighlighter : public TLoomHighlighter {
  KL_CLASS_META_EXTERN(TURLHighlighter, TLoomHighlighter, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  explicit TURLHighlighter(TComponent* AOwner);
  // Leaves the hook lists of every memo it joined.
  ~TURLHighlighter() override;
  void Loaded() override;

  // The prefixes in matching order: an address found by prefix I gets the
  // context BaseContext + I.
  struct TPrefix {
    const char* Text;
    TURLType Kind;
    bool DelimiterBefore;
  };
  static constexpr int kPrefixCount = 15;
  static const TPrefix& Prefix(int Index);
  // Characters that end an address.
  static bool IsDelimiter(char C);
  // Whether an address may be handed to the shell: it starts with a scheme
  // of the prefix table.
  static bool HasKnownScheme(const AnsiString& Address);

  int BaseContext() const { return baseContext_; }
  void SetBaseContext(int Value) { baseContext_ = Value; }
  THighlightInfo* WebURL() const { return infos_[utWeb]; }
  void SetWebURL(THighlightInfo* Value) { infos_[utWeb]->Assign(Value); }
  THighlightInfo* EmailURL() const { return infos_[utEmail]; }
  void SetEmailURL(THighlightInfo* Value) { infos_[utEmail]->Assign(Value); }
  THighlightInfo* NNTP_URL() const { return infos_[utNews]; }
  void SetNNTP_URL(THighlightInfo* Value) { infos_[utNews]->Assign(Value); }
  THighlightInfo* FileURL() const { return infos_[utFile]; }
  void SetFileURL(THighlightInfo* Value) { infos_[utFile]->Assign(Value); }
  THighlightInfo* OtherURL() const { return infos_[utOther]; }
  void SetOtherURL(THighlightInfo* Value) { infos_[utOther]->Assign(Value); }
  THighlightInfo* Info(TURLType Kind) const { return infos_[Kind]; }
  bool LaunchURLs() const { return launchURLs_; }
  void SetLaunchURLs(bool Value) { launchURLs_ = Value; }
  bool DblClickLaunch() const { return dblClickLaunch_; }
  void SetDblClickLaunch(bool Value) { dblClickLaunch_ = Value; }
  // The context in which addresses are highlighted without OnURL.
  int Scope() const { return scope_; }
  void SetScope(int Value);
  // Addresses are highlighted whatever context holds and over other highlights.
  bool Priority() const { return priority_; }
  void SetPriority(bool Value);

  TURLEvent OnURL;

  // The address waiting for the release after a double click ("" none).
  const AnsiString& WaitingAddress() const { return waiting_; }

  void ScanRange(TLoomNavigator* Start, TLoomNavigator* End, int KeywordCount) override;
  void Notify(TLoomMemo* Memo, int32_t Code) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void InfoChanged(TObject* Sender);
  // Every memo that uses the highlighter highlights its text again.
  void Rehighlight();
  // Returns the offset from which the paragraph is scanned: the addresses of
  // this highlighter that start in the range, or that the range cuts into or
  // directly follows with only ",", "." and ";" between, are taken away.
  int DropOwnAddresses(ParagraphRec* Par, int From, int To, int KeywordCount);
  bool ScanParagraph(TLoomMemo* Memo, int ParIndex, int From, int To, int KeywordCount);
  // Joins both hook lists of the memo (event hooks for clicks and changes,
  // message hooks for what ends a waiting address).
  void Register(TLoomMemo* Memo);
  // Leaves the memo's message hooks and forgets the waiting address.
  void Unregister(TLoomMemo* Memo);
  // Leaves both lists for good.
  void Unhook(TLoomMemo* Memo);
  void Open(const AnsiString& Address);
  IpmNotify* Hook() { return static_cast<IpmNotify*>(this); }

  int baseContext_ = 1024;
  THighlightInfo* infos_[5] = {};
  bool launchURLs_ = true;
  bool dblClickLaunch_ = false;
  int scope_ = 0;
  bool priority_ = false;
  TLoomMemo* registered_ = nullptr;  // the memo last registered with
  AnsiString waiting_;
  bool doubleClick_ = false;
  TLoomNavigator* from_ = nullptr;  // without a memo between scans
  TLoomNavigator* to_ = nullptr;
  std::vector<TLoomMemo*> hooked_;  // memos whose event hooks hold it
};

KL_ENUM_INFO(TURLType, "utWeb", "utEmail", "utNews", "utFile", "utOther")
