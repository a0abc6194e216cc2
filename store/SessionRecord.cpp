/*
 * Keeps a small text record beside a database, telling what a session did with it: a head line,
 * then lines of a key and mostly a value. WriteSessionRecord puts the whole record down at once,
 * and the Mark functions then append single lines to it as the session goes on. ReadSessionRecord
 * parses both kinds of line into a TSessionRecord, whose methods compare passwords and files with
 * what was noted. The record must exist before a mark can be added.
 */
#include "SessionRecord.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "EncryptedFile.h"
#include "FileTransfer.h"
#include "FileUtils.h"
#include "OpenedFile.h"

namespace {

// Compared with the start of the text on reading: changing it makes the records already on disk
// unreadable.
const char kHead[] = "Keyloom session 2";

// Always 16 lower-case digits with leading zeros, the one form ParseHex takes: 255 becomes
// 00000000000000ff.
AnsiString Hex(uint64_t Value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(Value));
  return AnsiString(text, 16);
}

// The exact length makes a value cut short fail instead of passing as a smaller number. Sixteen
// digits always fit 64 bits, so stoull cannot throw here. Value is left alone on failure.
bool ParseHex(const std::string& Text, uint64_t& Value) {
  if (Text.size() != 16 || Text.find_first_not_of("0123456789abcdef") != std::string::npos)
    return false;
  Value = std::stoull(Text, nullptr, 16);
  return true;
}

}  // namespace

bool TSessionRecord::ProvesBase(uint64_t Fingerprint) const {
  return std::find(Bases.begin(), Bases.end(), Fingerprint) != Bases.end();
}

// The password itself is not in the list: its check value is computed anew and looked up.
bool TSessionRecord::WrittenWith(const AnsiString& Password) const {
  if (Checks.empty()) return false;
  const AnsiString check = PasswordCheckValue(Password);
  return std::find(Checks.begin(), Checks.end(), check) != Checks.end();
}

// Reads the whole copy at each call, so the answer is about the file as it is now. Empty when no
// copy was noted, or it cannot be read or has changed.
AnsiString TSessionRecord::ProvenSavedCopy() const {
  uint64_t now = 0;
  return !Saved.empty() && FingerprintOfFile(Saved, now) && now == SavedFingerprint ? Saved
                                                                                    : AnsiString();
}

bool TSessionRecord::HoldsSession(uint64_t Fingerprint) const {
  return std::find(Folded.begin(), Folded.end(), Fingerprint) != Folded.end();
}

// Without a fold-copy line the mark and a file of that name are enough. Once there is such a line,
// the file must also match its fingerprint, and a line without a readable fingerprint proves
// nothing.
bool TSessionRecord::ProvesFoldJournal(const AnsiString& Name) const {
  if (!FoldJournal || !FileExists(Name)) return false;
  if (!FoldJournalCopied) return true;
  uint64_t now = 0;
  return FoldCopyKnown && FingerprintOfFile(Name, now) && now == FoldCopy;
}

// The blocks belong to one check value only; for another the list is empty.
std::vector<TEncryptedBlock> TSessionRecord::BlocksFor(const AnsiString& Check) const {
  return Check == BlocksCheck ? BaseBlocks : std::vector<TEncryptedBlock>();
}

AnsiString SessionRecordName(const AnsiString& Path) { return WorkNameBeside(Path, "open"); }

// False may leave Record partly filled, so its fields count only after true. A malformed value in
// most lines refuses the whole record, while an unknown key is skipped.
bool ReadSessionRecord(const AnsiString& Path, TSessionRecord& Record) {
  Record = {};
  FILE* f = std::fopen(SessionRecordName(Path).c_str(), "rb");
  if (!f) return false;
  std::string text;
  char piece[4096];
  size_t n;
  while ((n = std::fread(piece, 1, sizeof piece, f)) > 0 && text.size() < (1u << 16))
    text.append(piece, n);
  std::fclose(f);
  // The older record: the image's fingerprint alone.
  if (ParseHex(text, Record.Image)) {
    // The image stands as the only base, so ProvesBase works for the older record too.
    Record.Bases = {Record.Image};
    return true;
  }
  if (text.compare(0, sizeof kHead - 1, kHead) != 0) return false;
  bool image = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t space = line.find(' ');
    // Split at the first space only, so a path may hold spaces. A line without one, such as
    // "closing", is all key.
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    uint64_t fingerprint = 0;
    if (key == "image") {
      if (!ParseHex(value, Record.Image)) return false;
      image = true;
    } else if (key == "base") {
      if (!ParseHex(value, fingerprint)) return false;
      Record.Bases.push_back(fingerprint);
    } else if (key == "check") {
      Record.Checks.push_back(value);
    } else if (key == "saved") {
      // Sixteen digits, a space and at least one character of the name make 18.
      if (value.size() < 18 || !ParseHex(value.substr(0, 16), Record.SavedFingerprint))
        return false;
      Record.Saved = value.substr(17);
    } else if (key == "identity") {
      unsigned volume = 0, high = 0, low = 0;
      int used = 0;
      // %n gives where the volume path starts and is not counted in the result, hence 3. As
      // written below, three numbers of 8 digits with their spaces make it 27.
      if (std::sscanf(value.c_str(), "%x %x %x %n", &volume, &high, &low, &used) < 3) return false;
      Record.Identity.Known = true;
      Record.Identity.Volume = volume;
      Record.Identity.IndexHigh = high;
      Record.Identity.IndexLow = low;
      Record.Identity.VolumePath = value.substr(size_t(used));
    } else if (key == "blocks") {
      Record.BlocksCheck = value;
    } else if (key == "block") {
      // "<offset> <the block's 16 bytes in hex>"
      TEncryptedBlock block;
      unsigned offset = 0;
      int used = 0;
      // Nine characters of offset and space, then 32 digits: 41 in all. The length check keeps the
      // loop below inside the value.
      if (std::sscanf(value.c_str(), "%x %n", &offset, &used) < 1 ||
          value.size() != size_t(used) + 32 ||
          value.find_first_not_of("0123456789abcdef", size_t(used)) != std::string::npos)
        return false;
      for (int i = 0; i < 16; ++i) {
        unsigned byte = 0;
        if (std::sscanf(value.c_str() + used + 2 * i, "%2x", &byte) != 1) return false;
        block.Bytes[i] = uint8_t(byte);
      }
      block.Offset = offset;
      Record.BaseBlocks.push_back(block);
    } else if (key == "closing") {
      Record.Closing = true;
    } else if (key == "folded") {
      // Appended in place: a line cut short by a full disk proves nothing.
      if (ParseHex(value, fingerprint)) Record.Folded.push_back(fingerprint);
    } else if (key == "saving-at-start") {
      Record.SavingAtStart = true;
    } else if (key == "journal-aside") {
      Record.JournalAside = true;
    } else if (key == "fold-journal") {
      Record.FoldJournal = true;
    } else if (key == "fold-copy") {
      // A line cut short by a full disk proves no file.
      Record.FoldJournalCopied = true;
      Record.FoldCopyKnown = ParseHex(value, Record.FoldCopy);
    }
  }
  return image;
}

// Replaces the whole file: marks appended since Record was read are lost unless Record holds them
// too.
bool WriteSessionRecord(const AnsiString& Path, const TSessionRecord& Record) {
  AnsiString text;
  auto line = [&](const char* Key, const AnsiString& Value) {
    text.append(Key).append(Value).append("\n");
  };
  line(kHead, "");
  line("image ", Hex(Record.Image));
  if (Record.Identity.Known) {
    char identity[32];
    std::snprintf(identity, sizeof identity, "%08x %08x %08x ", unsigned(Record.Identity.Volume),
                  unsigned(Record.Identity.IndexHigh), unsigned(Record.Identity.IndexLow));
    line("identity ", AnsiString(identity) + Record.Identity.VolumePath);
  }
  for (uint64_t base : Record.Bases) line("base ", Hex(base));
  for (const AnsiString& check : Record.Checks) line("check ", check);
  if (!Record.BaseBlocks.empty()) {
    line("blocks ", Record.BlocksCheck);
    for (const TEncryptedBlock& block : Record.BaseBlocks) {
      // Offset, space, 32 digits and the terminating zero; n goes from 9 to 41.
      char text[8 + 1 + 32 + 1];
      int n = std::snprintf(text, sizeof text, "%08x ", unsigned(block.Offset));
      for (int i = 0; i < 16; ++i)
        n += std::snprintf(text + n, sizeof text - n, "%02x", block.Bytes[i]);
      line("block ", AnsiString(text, size_t(n)));
    }
  }
  if (!Record.Saved.empty())
    line("saved ", Hex(Record.SavedFingerprint).append(" ").append(Record.Saved));
  if (Record.Closing) line("closing", "");
  for (uint64_t folded : Record.Folded) line("folded ", Hex(folded));
  if (Record.SavingAtStart) line("saving-at-start", "");
  if (Record.JournalAside) line("journal-aside", "");
  if (Record.FoldJournal) line("fold-journal", "");
  if (Record.FoldJournalCopied)
    line("fold-copy ", Record.FoldCopyKnown ? Hex(Record.FoldCopy) : AnsiString());
  // Written under a work name and then moved over the record, so a failed write leaves the old
  // record as it was.
  const AnsiString name = SessionRecordName(Path), work = WorkNameBeside(name);
  try {
    TWorkFile file(work);
    file.WriteAt(0, text.data(), uint32_t(text.size()));
    file.Keep();
  } catch (const Exception&) {
    return false;
  }
  if (MoveFileExA(work.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  DeleteWorkFile(work);
  return false;
}

namespace {

// Adds Line to the record beside Path in place: a few bytes in the record's
// own block, which a full disk still takes.
bool AppendToSessionRecord(const AnsiString& Path, const AnsiString& Line) {
  // Append access puts the line at the end, after the earlier marks. OPEN_EXISTING makes this fail
  // when there is no record, rather than start one without its head.
  HANDLE h = CreateFileA(SessionRecordName(Path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  // True only when the line is written whole and flushed, so a caller can rely on the mark before
  // its next step.
  const bool written = WriteFile(h, Line.data(), DWORD(Line.size()), &done, nullptr) &&
                       done == Line.size() && FlushFileBuffers(h);
  CloseHandle(h);
  return written;
}

}  // namespace

bool MarkSessionClosing(const AnsiString& Path) { return AppendToSessionRecord(Path, "closing\n"); }

// Each call adds one more fingerprint, and HoldsSession accepts any of them.
bool MarkSessionFolded(const AnsiString& Path, uint64_t Fingerprint) {
  return AppendToSessionRecord(Path, "folded " + Hex(Fingerprint) + "\n");
}

bool MarkSessionSavingAtStart(const AnsiString& Path) {
  return AppendToSessionRecord(Path, "saving-at-start\n");
}

bool MarkSessionJournalAside(const AnsiString& Path) {
  return AppendToSessionRecord(Path, "journal-aside\n");
}

bool MarkSessionFoldJournal(const AnsiString& Path) {
  return AppendToSessionRecord(Path, "fold-journal\n");
}

// From here on ProvesFoldJournal asks for this fingerprint, no longer just for a file of that
// name. When there are several such lines, the last one read decides.
bool MarkSessionFoldJournalCopy(const AnsiString& Path, uint64_t Fingerprint) {
  return AppendToSessionRecord(Path, "fold-copy " + Hex(Fingerprint) + "\n");
}

AnsiString FoldJournalName(const AnsiString& Path) { return WorkNameBeside(Path, "fold"); }
