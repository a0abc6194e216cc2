/*
 * Dresses a form's toolbar and grid in a skin and keeps fonts and the grid layout in the registry.
 * A skin gives two row colours and a picture set; SkinPictureName combines set, control and state
 * into a bitmap resource name, which is loaded into the image of that control found on the form.
 * ApplySkin notes the set in AppState.SkinName, from which the hover functions take it later, and
 * saves the choice through the settings functions. The ImageButton functions move a control by one
 * pixel and rely on the order down, click, up.
 */
#include "Skins.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "BarItemKinds.h"
#include "Bitmaps.h"
#include "DatabasePath.h"
#include "ExtCtrls.h"
#include "Global.h"
#include "Registry.h"
#include "Settings.h"
#include "SysUtils.h"
#include "kxGrid.h"
#include "kxStyles.h"

// A stored font is 4 bytes of colour followed by the LOGFONTA of 60 bytes, 64 in all. A change of
// either size would make the values already stored unreadable.
static_assert(sizeof(LOGFONTA) == FontValueSize - 4,
              "the font value holds the logical font record without pointers");

// Each row holds the name, the even and odd row colours and the picture set. "puzzle" is the one
// skin whose set, "grey", has another name. The row order counts: TickSkinsMenu pairs menu items
// with skins by index.
const std::array<TSkin, SkinCount>& Skins() {
  static const std::array<TSkin, SkinCount> skins = {{
      {"lightgrid", 14869218, clWhite, "lightgrid"},
      {"whitetexture", 14869218, clWhite, "whitetexture"},
      {"clouds", 16575452, 15925247, "clouds"},
      {"gears", 13103859, clWhite, "gears"},
      {"puzzle", 14603227, clWhite, "grey"},
  }};
  return skins;
}

// Case is ignored. The pointer leads into the static table, so it stays valid and must not be
// freed; an unknown name gives nullptr.
const TSkin* FindSkin(const AnsiString& Name) {
  for (const TSkin& skin : Skins())
    if (SameText(Name, skin.Name)) return &skin;
  return nullptr;
}

// Each name here needs a row in setPrefixes, or SkinPictureName finds no pictures for it. The rows
// are matched by name, so the order of the two tables may differ.
const std::array<const char*, PictureSetCount>& PictureSets() {
  static const std::array<const char*, PictureSetCount> sets = {"lightgrid", "clouds", "gears",
                                                                "whitetexture", "grey"};
  return sets;
}

// Returns the table's own spelling, "clouds" for "CLOUDS". The loaders below use an empty result
// as the sign of an unknown set.
AnsiString FindPictureSet(const AnsiString& Name) {
  for (const char* set : PictureSets())
    if (SameText(Name, set)) return set;
  return AnsiString();
}

namespace {

// How a control's picture names are made.
enum TPictureKind {
  pkSkinned,   // prefix + base + suffix
  pkAlwaysOn,  // as pkSkinned, without an "OFF" picture
  pkSave,      // "SAVEON" / "SAVEOFF", no hover picture
  pkLink,      // base + "OVER" under the mouse, base + "OFF" otherwise
};

// Name must equal the component's name on the form, since the image is looked up by it. The two
// bases differ only for the account banner and its add and delete buttons, for instance "PBANNER"
// and "PASSWORDSBANNER".
struct TPictureControl {
  const char* Name;
  TPictureKind Kind;
  const char* Base;       // for the sets without a prefix and "CLOUD"
  const char* OtherBase;  // for "GEAR", "WT" and "GREY"
};

// In the order of PictureControls().
constexpr TPictureControl pictureControls[PictureControlCount] = {
    {"TbFileOpen", pkAlwaysOn, "FILEOPEN", "FILEOPEN"},
    {"TBExit", pkAlwaysOn, "EXIT", "EXIT"},
    {"TBGenerate", pkSkinned, "GENERATE", "GENERATE"},
    {"tbGroupsBanner", pkSkinned, "GROUPSBANNER", "GROUPSBANNER"},
    {"TBGroupsAdd", pkSkinned, "GROUPSADD", "GROUPSADD"},
    {"TBGroupsEdit", pkSkinned, "GROUPSEDIT", "GROUPSEDIT"},
    {"TBOptions", pkSkinned, "OPTIONS", "OPTIONS"},
    {"TBReport", pkSkinned, "REPORT", "REPORT"},
    {"TBLog", pkSkinned, "LOG", "LOG"},
    {"TBFind", pkSkinned, "FIND", "FIND"},
    {"TBPasswordBanner", pkSkinned, "PBANNER", "PASSWORDSBANNER"},
    {"TBPasswordAdd", pkSkinned, "PASSWORDADD", "PASSWORDSADD"},
    {"TBPasswordDel", pkSkinned, "PASSWORDDEL", "PASSWORDSDEL"},
    {"TBSave", pkSave, "SAVE", "SAVE"},
    {"cmdURL", pkLink, "URL", "URL"},
    {"cmdURL2", pkLink, "URL", "URL"},
    {"cmdEmail", pkLink, "EMAIL", "EMAIL"},
};
// TbFileOpen to TBPasswordDel: the pictures of a set.
constexpr int skinnedControlCount = 13;

// Needed because a set's name is not its resource prefix: "whitetexture" has pictures that begin
// with "WT".
struct TPictureSetPrefix {
  const char* Set;
  const char* Prefix;
  bool OtherBases;  // the account banner and its buttons use their other base
};
constexpr TPictureSetPrefix setPrefixes[PictureSetCount] = {
    {"lightgrid", "", false},     {"clouds", "CLOUD", false}, {"gears", "GEAR", true},
    {"whitetexture", "WT", true}, {"grey", "GREY", true},
};

const TPictureControl* FindPictureControl(const AnsiString& Name) {
  for (const TPictureControl& c : pictureControls)
    if (SameText(Name, c.Name)) return &c;
  return nullptr;
}

const TPictureSetPrefix* FindSetPrefix(const AnsiString& Set) {
  for (const TPictureSetPrefix& p : setPrefixes)
    if (SameText(Set, p.Set)) return &p;
  return nullptr;
}

// Does nothing when the state has no picture or the form lacks the control: the empty name ends it
// here, and a failed lookup reaches LoadPicture as a null pointer, which it refuses.
void LoadControlPicture(TComponent* Form, const AnsiString& Control, const AnsiString& Set,
                        TPictureState State) {
  AnsiString name = SkinPictureName(Set, Control, State);
  if (name.empty()) return;
  LoadPicture(dynamic_cast<TControl*>(Form->FindComponent(Control)), name);
}

// The banner that changes with the control, or nullptr.
const char* BannerOf(const AnsiString& Control) {
  // The add and edit or delete buttons change together with the banner of their group, so the
  // hover functions must load two pictures for them.
  if (SameText(Control, "TBGroupsAdd") || SameText(Control, "TBGroupsEdit"))
    return "tbGroupsBanner";
  if (SameText(Control, "TBPasswordAdd") || SameText(Control, "TBPasswordDel"))
    return "TBPasswordBanner";
  return nullptr;
}

// Opening a file and leaving the program work without a database. The other controls show their
// "OFF" pictures then, which a hover or leave must not replace.
bool ReactsNow(const AnsiString& Control) {
  return SameText(Control, "TbFileOpen") || SameText(Control, "TBExit") || DatabaseConnected();
}

}  // namespace

// Built once from pictureControls, so the names keep that table's order and need no second list.
const std::array<const char*, PictureControlCount>& PictureControls() {
  static const std::array<const char*, PictureControlCount> names = [] {
    std::array<const char*, PictureControlCount> n{};
    for (int i = 0; i < PictureControlCount; ++i) n[i] = pictureControls[i].Name;
    return n;
  }();
  return names;
}

// For "TBPasswordAdd" under the mouse, "grey" gives "GREYPASSWORDSADDOVER" and "clouds" gives
// "CLOUDPASSWORDADDOVER". An empty result means that there is no such picture, and callers then
// leave the control as it is.
AnsiString SkinPictureName(const AnsiString& Set, const AnsiString& Control, TPictureState State) {
  const TPictureSetPrefix* set = FindSetPrefix(Set);
  const TPictureControl* control = FindPictureControl(Control);
  // An unknown set gives no name even for the save and link buttons, whose names don't depend on
  // the set.
  if (!set || !control) return AnsiString();
  const char* suffix = State == TPictureState::Over  ? "OVER"
                       : State == TPictureState::Off ? "OFF"
                                                     : "";
  switch (control->Kind) {
    case pkSave:
      if (State == TPictureState::Over) return AnsiString();
      return State == TPictureState::Off ? "SAVEOFF" : "SAVEON";
    // Normal and Off share one picture here: "cmdURL" shows "URLOFF" unless the mouse is over it.
    case pkLink:
      return AnsiString(control->Base) + (State == TPictureState::Over ? "OVER" : "OFF");
    case pkAlwaysOn:
      if (State == TPictureState::Off) return AnsiString();
      break;
    case pkSkinned:
      break;
  }
  return AnsiString(set->Prefix) + (set->OtherBases ? control->OtherBase : control->Base) + suffix;
}

// The save and link names come up again for each set, and both web buttons share "URL", so a name
// is added only when it is not yet in the list. The first occurrence fixes the order.
std::vector<AnsiString> AllSkinPictureNames() {
  std::vector<AnsiString> names;
  for (const char* set : PictureSets())
    for (const char* control : PictureControls())
      for (TPictureState state : {TPictureState::Normal, TPictureState::Over, TPictureState::Off}) {
        AnsiString name = SkinPictureName(set, control, state);
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
          names.push_back(name);
      }
  return names;
}

bool LoadPicture(TControl* Control, const AnsiString& Name) {
  auto* image = dynamic_cast<TImage*>(Control);
  // Type 2 is RT_BITMAP. Looking for the resource first turns a missing bitmap into a false result
  // and leaves the present picture in place. A null Control or one that is no TImage ends here
  // too.
  if (!image || !FindResourceA(HInstance(), Name.c_str(), MAKEINTRESOURCEA(2))) return false;
  image->Picture()->Bitmap()->LoadFromResourceName(HInstance(), Name);
  return true;
}

// Covers the first 13 table rows only; the save and link pictures are the same in all sets. An
// unknown set changes nothing.
void LoadSkinImages(TComponent* Form, const AnsiString& Set) {
  if (FindPictureSet(Set).empty()) return;
  for (int i = 0; i < skinnedControlCount; ++i)
    LoadControlPicture(Form, pictureControls[i].Name, Set, TPictureState::Normal);
}

// The open and exit buttons have no "OFF" picture and are passed over. TBSave lies behind the
// first 13 rows and is therefore loaded on its own.
void LoadDisabledSkinImages(TComponent* Form, const AnsiString& Set) {
  if (FindPictureSet(Set).empty()) return;
  for (int i = 0; i < skinnedControlCount; ++i)
    if (pictureControls[i].Kind == pkSkinned)
      LoadControlPicture(Form, pictureControls[i].Name, Set, TPictureState::Off);
  LoadControlPicture(Form, "TBSave", Set, TPictureState::Off);
}

// The two buttons usable without a database get their normal pictures, the rest of the toolbar
// starts disabled.
void LoadStartupSkinImages(TComponent* Form, const AnsiString& Set) {
  if (FindPictureSet(Set).empty()) return;
  LoadControlPicture(Form, "TbFileOpen", Set, TPictureState::Normal);
  LoadControlPicture(Form, "TBExit", Set, TPictureState::Normal);
  LoadDisabledSkinImages(Form, Set);
}

void ShowHoverImage(TComponent* Form, TControl* Control) {
  AnsiString name = Control->Name();
  if (SameText(name, "TBSave")) return;
  LoadControlPicture(Form, name, AppState.SkinName, TPictureState::Over);
  if (const char* banner = BannerOf(name))
    LoadControlPicture(Form, banner, AppState.SkinName, TPictureState::Over);
}

// TBSave is left out because its Normal picture is "SAVEON": loading it when the mouse leaves
// would show the button as active even while "SAVEOFF" is right.
void ShowNormalImage(TComponent* Form, TControl* Control) {
  AnsiString name = Control->Name();
  if (SameText(name, "TBSave")) return;
  // The web and mail buttons' normal picture is their "OFF" one.
  LoadControlPicture(Form, name, AppState.SkinName, TPictureState::Normal);
  if (const char* banner = BannerOf(name))
    LoadControlPicture(Form, banner, AppState.SkinName, TPictureState::Normal);
}

// The same test guards entering and leaving, so a control that doesn't react makes no sound and
// keeps its picture.
void PictureButtonMouseEnter(TComponent* Form, TControl* Control) {
  if (!ReactsNow(Control->Name())) return;
  PlayHoverSound(DatabaseConnected());
  ShowHoverImage(Form, Control);
}

void PictureButtonMouseLeave(TComponent* Form, TControl* Control) {
  if (!ReactsNow(Control->Name())) return;
  PlayHoverSound(DatabaseConnected());
  ShowNormalImage(Form, Control);
}

// Shifts the control one pixel right and down to look pressed. ImageButtonClicked or
// ImageButtonMouseUp takes the shift back, and exactly one of them must do so per press.
void ImageButtonMouseDown(TControl* Control) {
  Control->SetBounds(Control->Left() + 1, Control->Top() + 1, Control->Width(), Control->Height());
}

// The click event comes before the mouse-up event. With Left at 100, the press gives 101, the
// click 100, and the tag of -1 tells the mouse-up not to move it again.
void ImageButtonClicked(TControl* Control) {
  Control->SetTag(-1);
  Control->SetBounds(Control->Left() - 1, Control->Top() - 1, Control->Width(), Control->Height());
}

// Without a click, as when the button is released outside the control, the tag is not -1 and the
// shift is undone here. This use of the tag means such a control can't keep -1 there for another
// purpose.
void ImageButtonMouseUp(TControl* Control) {
  if (Control->Tag() == -1) {
    Control->SetTag(0);
    return;
  }
  Control->SetBounds(Control->Left() - 1, Control->Top() - 1, Control->Width(), Control->Height());
}

void ApplySkin(TComponent* Form, const AnsiString& Name) {
  // Either style may be missing, so both pointers are tested before each use.
  auto* even = dynamic_cast<TkxStyle*>(Form->FindComponent("GridEven"));
  auto* odd = dynamic_cast<TkxStyle*>(Form->FindComponent("GridOdd"));
  const TSkin* skin = FindSkin(Name);
  if (skin) {
    if (even) even->SetColor(skin->EvenColor);
    if (odd) odd->SetColor(skin->OddColor);
    LoadSkinImages(Form, skin->PictureSet);
    // Holds the picture set, not the skin's name: choosing "puzzle" stores "grey", the name the
    // picture lookup needs.
    AppState.SkinName = skin->PictureSet;
  }
  // A chosen skin ends the use of custom colours; while this flag is true, TickSkinsMenu ticks no
  // item.
  WriteUseColor(false);
  // "puzzle" is stored as toolbar style "grey" and tree style "puzzle", the pair that
  // TickSkinsMenu looks for.
  WriteToolbarStyle(SameText(Name, "puzzle") ? AnsiString("grey") : Name);
  WriteTreeStyle(Name);
  // Without the styles (a window still without its grid) the settings keep
  // the colours they would have given them.
  WriteRowColor1(even ? even->Color() : skin ? skin->EvenColor : ReadRowColor1());
  WriteRowColor2(odd ? odd->Color() : skin ? skin->OddColor : ReadRowColor2());
}

// Items must stand in the order of Skins(); null entries are allowed. All ticks are cleared first,
// so with custom colours or an unmatched pair of styles none remains.
void TickSkinsMenu(const std::array<TBarItem*, SkinCount>& Items) {
  for (TBarItem* item : Items)
    if (item) item->SetChecked(false);
  if (ReadUseColor()) return;
  AnsiString toolbar = ReadToolbarStyle("");
  AnsiString tree = ReadTreeStyle();
  // Both settings must match, since "grey" alone as toolbar style doesn't say that the "puzzle"
  // skin is active.
  for (int i = 0; i < SkinCount; ++i)
    if (Items[i] && SameText(tree, Skins()[i].Name) && SameText(toolbar, Skins()[i].PictureSet))
      Items[i]->SetChecked(true);
}

void WriteFontToRegistry(TRegistry* Registry, const AnsiString& Key, const AnsiString& Name,
                         TFont* Font) {
  unsigned char value[FontValueSize] = {};
  LOGFONTA lf{};
  // Runs before the key is opened, so a font whose record can't be read in full creates no key and
  // leaves the stored value alone.
  if (GetObjectA(Font->Handle(), sizeof lf, &lf) != sizeof lf) return;
  std::memcpy(value + 4, &lf, sizeof lf);
  if (!Registry->OpenKey(Key, true)) throw ERegistryException("Failed to create key " + Key);
  try {
    uint32_t color = static_cast<uint32_t>(Font->Color());
    // The lowest byte goes first: colour 0x00E2C3A1 is stored as A1 C3 E2 00. ReadFontFromRegistry
    // puts the bytes together in the same order.
    for (int i = 0; i < 4; ++i) value[i] = static_cast<unsigned char>(color >> (8 * i));
    Registry->WriteBinaryData(Name, value, FontValueSize);
  } catch (...) {
    // The registry object belongs to the caller, so the key is closed on this path too before the
    // exception goes on.
    Registry->CloseKey();
    throw;
  }
  Registry->CloseKey();
}

void StoreFontValue(const AnsiString& Name, TFont* Font) {
  GuardedWrite([&] {
    TOwnedPtr<TRegistry> registry = MakeOwned<TRegistry>();
    registry->SetRootKey(HKEY_CURRENT_USER);
    WriteFontToRegistry(registry.get(), DatabaseAliasKey(), Name, Font);
  });
}

// Returns an empty text when the font was read or nothing is stored, otherwise the reason why the
// value is unusable. Font is changed only after all checks have passed.
AnsiString ReadFontFromRegistry(TRegistry* Registry, const AnsiString& Key, const AnsiString& Name,
                                TFont* Font) {
  // Opening read-only narrows the registry's access for good; the caller's
  // later writes through it keep theirs.
  const REGSAM access = Registry->Access();
  // Closes the key and then gives the access back, on every return after the key was opened and
  // also when an exception passes.
  struct TRestore {
    TRegistry* registry;
    REGSAM access;
    ~TRestore() {
      registry->CloseKey();
      registry->SetAccess(access);
    }
  };
  if (!Registry->OpenKeyReadOnly(Key)) {
    // No key is open on this path, so only the access has to be put back.
    Registry->SetAccess(access);
    return "";
  }
  TRestore restore{Registry, access};
  if (!Registry->ValueExists(Name)) return "";
  unsigned char value[FontValueSize] = {};
  // A value of another size or type is no font of ours; reading it would fail.
  if (Registry->GetDataType(Name) != rdBinary) return "not a binary value";
  // The size must match exactly before the read, because the buffer has room for FontValueSize
  // bytes and a shorter value would leave part of the record unfilled.
  if (const int size = Registry->GetDataSize(Name); size != FontValueSize)
    return IntToStr(size) + " bytes, not " + IntToStr(FontValueSize);
  if (Registry->ReadBinaryData(Name, value, FontValueSize) != FontValueSize) return "unreadable";
  LOGFONTA lf;
  std::memcpy(&lf, value + 4, sizeof lf);
  // The face name ends within its field whatever the value holds.
  lf.lfFaceName[LF_FACESIZE - 1] = '\0';
  HFONT handle = CreateFontIndirectA(&lf);
  // The system may refuse the record; Font then still has its former handle and colour.
  if (!handle) return "no font the system makes";
  uint32_t color = 0;
  for (int i = 0; i < 4; ++i) color |= uint32_t(value[i]) << (8 * i);
  Font->SetHandle(handle);
  Font->SetColor(static_cast<TColor>(color));
  return "";
}

void RestoreGridLayout(TkxCustomGridView* View) {
  // The designed layout, kept to fall back on: a value that fits no
  // property ends the restore half-way.
  TOwnedPtr<TMemoryStream> designed = MakeOwned<TMemoryStream>();
  // Must come before the restore, which may already have changed some columns by the time it
  // fails.
  View->StoreToStream(designed.get());
  try {
    View->RestoreFromRegistry(DatabaseAliasKey(), true);
  } catch (const std::exception& e) {
    // Writing left the position at the end of the stream; without the rewind the fallback would
    // read nothing.
    designed->SetPosition(0);
    // Columns the damaged layout added go again.
    View->RestoreFromStream(designed.get(), false, true);
    // The close stores the layout anew under the key.
    const AnsiString layoutKey = DatabaseAliasKey() + "\\" +
                                 (View->Owner() ? View->Owner()->Name() + "." : AnsiString()) +
                                 View->Name();
    // The key is built from the alias key, the owner's name with a dot, if there is an owner, and
    // the view's name. Removing it keeps the same damaged layout from failing again at the next
    // restore.
    SetAsideStoredValue("stored layout of the accounts grid", e.what(), "the designed layout",
                        [&] { MakeOwned<TRegistry>()->DeleteKey(layoutKey); });
  }
}

// Writes under the same alias key that RestoreGridLayout reads.
void StoreGridLayout(TkxCustomGridView* View) {
  // Not re-created: the key also holds the engine's "Path" of the database,
  // which the close that follows still needs. A key the user may not write
  // is a setting not kept, as any other.
  GuardedWrite([View] { View->StoreToRegistry(DatabaseAliasKey(), false); });
}
