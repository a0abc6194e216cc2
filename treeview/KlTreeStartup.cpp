#include "KlTreeStartup.h"

#include "Forms.h"

namespace {

struct TShared {
  HMODULE ole = nullptr;
  TBitmap* pictures[3] = {nullptr, nullptr, nullptr};
};

TShared& Shared() {
  static TShared s;
  return s;
}

const char* const kPictureNames[3] = {"PlusBmp", "MinusBmp", "LeafBmp"};

// The screen's cursor table owns what it holds: each cursor is a copy of its
// own, from the OLE library when it has it, else from the screen's stand-in.
void RegisterCursor(TCursor Index, int Resource, TCursor StandIn) {
  HCURSOR h = nullptr;
  if (Shared().ole)
    h = static_cast<HCURSOR>(
        LoadImageA(Shared().ole, MAKEINTRESOURCEA(Resource), IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE));
  if (!h) h = CopyIcon(Screen->Cursors(StandIn));
  Screen->SetCursors(Index, h);
}

}  // namespace

TBitmap* KlTreeButtonPicture(TKlTreeButtonPicture Which) { return Shared().pictures[Which]; }

void KlTreeInitialize() {
  TShared& s = Shared();
  s.ole = LoadLibraryA("OLE32.DLL");
  RegisterCursor(crKlTreeNoDrop, 1, crNoDrop);
  RegisterCursor(crKlTreeMove, 2, crDrag);
  RegisterCursor(crKlTreeCopy, 3, crDrag);
  HINSTANCE instance = GetModuleHandleA(nullptr);
  for (int i = 0; i < 3; ++i) {
    TBitmap* b = Create<TBitmap>();
    try {
      b->LoadFromResourceName(instance, kPictureNames[i]);
      b->SetPixelFormat(pfDevice);
    } catch (...) {
      // A program without the pictures draws its buttons without them.
    }
    s.pictures[i] = b;
  }
}

void KlTreeFinalize() {
  TShared& s = Shared();
  for (TBitmap*& b : s.pictures)
    if (b) FreeAndNil(b);
  if (Screen) {
    for (TCursor c : {crKlTreeNoDrop, crKlTreeMove, crKlTreeCopy}) Screen->SetCursors(c, nullptr);
  }
  if (s.ole) FreeLibrary(s.ole);
  s.ole = nullptr;
}
