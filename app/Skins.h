// The look the user chooses for the main window: skins (row colours of the
// accounts grid and one of five sets of toolbar pictures), the pictures of the
// picture buttons in their normal, hover and disabled states, the buttons'
// pressed look, the fonts kept under the engine alias key and the stored
// layout of the accounts grid.
#pragma once

#include <array>

#include "Graphics.h"
#include "System.h"

class TComponent;
class TControl;
class TRegistry;
class TBarItem;
class TkxCustomGridView;

// One skin of View, Skins.
struct TSkin {
  const char* Name;        // also the settings' treestyle
  TColor EvenColor;        // GridEven
  TColor OddColor;         // GridOdd
  const char* PictureSet;  // SkinName and the settings' toolbarstyle
};
inline constexpr int SkinCount = 5;
// In the menu's order: Light Grid, White Texture, Clouds, Gears, Puzzle.
const std::array<TSkin, SkinCount>& Skins();
// The skin called Name (any letter case), or nullptr.
const TSkin* FindSkin(const AnsiString& Name);

// The five picture sets: "lightgrid", "clouds", "gears", "whitetexture", "grey".
inline constexpr int PictureSetCount = 5;
const std::array<const char*, PictureSetCount>& PictureSets();
// The set's own spelling when Name is one of them (any letter case), else empty.
AnsiString FindPictureSet(const AnsiString& Name);

enum class TPictureState { Normal, Over, Off };

// The names of the controls that show skin pictures, in the order the loading
// routines go through them: TbFileOpen to TBPasswordDel, then TBSave, cmdURL,
// cmdURL2 and cmdEmail.
inline constexpr int PictureControlCount = 17;
const std::array<const char*, PictureControlCount>& PictureControls();

// The bitmap resource of a control's picture in a set and state: prefix of
// the set + base of the control + "OVER" / "OFF". Empty when the set or the
// control is unknown (any letter case) or the state has no picture
// (TbFileOpen and TBExit have no "OFF" picture, TBSave no hover picture).
// The save button's normal picture is "SAVEON" (unsaved changes); the web and
// mail buttons' normal picture is their "OFF" one.
AnsiString SkinPictureName(const AnsiString& Set, const AnsiString& Control, TPictureState State);
// Every distinct name the rule above can form.
std::vector<AnsiString> AllSkinPictureNames();

// Loads the program's bitmap resource Name into the picture of Control (an
// image); false when Control is no image or the resource is missing.
bool LoadPicture(TControl* Control, const AnsiString& Name);

// The loading routines. Form owns the controls (found by name); a set that
// matches none of the five loads nothing.
// Normal pictures of TbFileOpen to TBPasswordDel.
void LoadSkinImages(TComponent* Form, const AnsiString& Set);
// "OFF" pictures of TBGenerate to TBPasswordDel, and "SAVEOFF" for TBSave.
void LoadDisabledSkinImages(TComponent* Form, const AnsiString& Set);
// TbFileOpen and TBExit normal, the others as LoadDisabledSkinImages.
void LoadStartupSkinImages(TComponent* Form, const AnsiString& Set);

// One control's picture under the mouse and back, in the set SkinName; the
// banner of the add and edit buttons changes with them.
void ShowHoverImage(TComponent* Form, TControl* Control);
void ShowNormalImage(TComponent* Form, TControl* Control);
// The picture buttons' mouse entering and leaving: the hover sound, and the
// hover or normal picture, for the buttons that react now (Open and Exit
// always, the others while a database is connected).
void PictureButtonMouseEnter(TComponent* Form, TControl* Control);
void PictureButtonMouseLeave(TComponent* Form, TControl* Control);

// The pressed look: down moves the button one pixel right and down; a
// command started from the button moves it back at once and marks it (Tag
// -1), so the release after the command does not move it a second time.
void ImageButtonMouseDown(TControl* Control);
void ImageButtonClicked(TControl* Control);
void ImageButtonMouseUp(TControl* Control);

// Applies the skin Name: the grid styles' colours (the styles "GridEven" and
// "GridOdd" owned by Form) and the normal pictures of its set, which becomes
// SkinName; then, also for a name that matches no skin, the settings
// usecolor, toolbarstyle, treestyle, rowcolor1 and rowcolor2.
void ApplySkin(TComponent* Form, const AnsiString& Name);
// The Skins submenu's ticks, from the settings. Items: the five skin items in
// the order of Skins().
void TickSkinsMenu(const std::array<TBarItem*, SkinCount>& Items);

// The font values: 4 bytes of colour, then the 60-byte logical font record.
inline constexpr int FontValueSize = 64;
// Writes Font under Key (created when missing) as the binary value Name;
// ERegistryException when the key cannot be created.
void WriteFontToRegistry(TRegistry* Registry, const AnsiString& Key, const AnsiString& Name,
                         TFont* Font);
// A font of the program's under the engine alias key of the current user,
// through the settings guard: a key the user may not write is a setting not
// kept, as any other.
void StoreFontValue(const AnsiString& Name, TFont* Font);
// Reads the value written above into Font; anything but 64 binary bytes, a
// record no font is made from, a missing value or key leaves the font as it is.
// Returns why a value that is there is no font (empty when read or missing).
AnsiString ReadFontFromRegistry(TRegistry* Registry, const AnsiString& Key, const AnsiString& Name,
                                TFont* Font);

// The accounts view's layout under the engine alias key of the current user.
// A stored layout that cannot be read is set aside: the view keeps its
// designed layout, the layout's key is removed and the log says so.
void RestoreGridLayout(TkxCustomGridView* View);
void StoreGridLayout(TkxCustomGridView* View);
