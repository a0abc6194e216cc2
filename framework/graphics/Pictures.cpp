/*
 * Keeps a shared table of graphic classes, keyed by file extension and by clipboard format, and
 * implements a picture that owns one graphic of such a class. Loading looks up the class, creates
 * an instance, lets it read the data and then passes it to Adopt, which swaps it in and reports
 * the change. Assigning a graphic makes a copy first and ends in the same step. The table exists
 * between the outermost GraphicsInitialize and its matching GraphicsFinalize, so lookups and
 * registrations must fall between those calls.
 */
#include "Pictures.h"

#include <vector>

#include "Metafiles.h"

namespace {

struct FileFormat {
  AnsiString extension;  // lower case, without the dot
  AnsiString description;
  TGraphicClass graphicClass;
};

struct ClipboardFormat {
  UINT format;
  TGraphicClass graphicClass;
};

// The graphic formats: those of the framework's own graphics from the start;
// units with graphics of their own (JPEG, GIF) add theirs when they start.
struct FormatRegistry {
  // The order matters: searches and filters run from the back, so of these entries bitmaps are
  // listed first.
  std::vector<FileFormat> files{
      {"wmf", "Metafiles", &TMetafile::StaticClass()},
      {"emf", "Enhanced Metafiles", &TMetafile::StaticClass()},
      {"ico", "Icons", &TIcon::StaticClass()},
      {"bmp", "Bitmaps", &TBitmap::StaticClass()},
  };
  std::vector<ClipboardFormat> clipboard{
      {CF_ENHMETAFILE, &TMetafile::StaticClass()},
      {CF_BITMAP, &TBitmap::StaticClass()},
  };
};

// Owned by the unit's start-up entry.
FormatRegistry* registry = nullptr;
// Nesting depth: the step from 0 to 1 creates the registry, the step back to 0 deletes it.
int starts = 0;

FormatRegistry& Registry() {
  if (!registry) throw EInvalidOperation(SGraphicFormatsNotStarted);
  return *registry;
}

// Searches from the newest entry back, so a later registration of an extension overrides an
// earlier one, the starting entries included. Case is ignored; no match gives null.
TGraphicClass FileFormatClass(const AnsiString& ext) {
  const auto& files = Registry().files;
  for (auto it = files.rbegin(); it != files.rend(); ++it)
    if (SameText(it->extension, ext)) return it->graphicClass;
  return nullptr;
}

TGraphicClass ClipboardFormatClass(UINT format) {
  const auto& formats = Registry().clipboard;
  for (auto it = formats.rbegin(); it != formats.rend(); ++it)
    if (it->format == format) return it->graphicClass;
  return nullptr;
}

// The descriptions "Name (*.ext)|*.ext" and the masks "*.ext" of the class's
// formats, newest first, joined by "|" and ";".
void BuildFilterStrings(TGraphicClass graphicClass, AnsiString& descriptions, AnsiString& filters) {
  descriptions.clear();
  filters.clear();
  int count = 0;
  const auto& files = Registry().files;
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    // InheritsFrom lets a base class gather its descendants' formats. An entry without an
    // extension is skipped because it would give the bare mask "*.".
    if (!it->graphicClass->InheritsFrom(graphicClass) || it->extension.empty()) continue;
    if (count) {
      descriptions += "|";
      filters += ";";
    }
    descriptions += it->description + " (*." + it->extension + ")|*." + it->extension;
    filters += "*." + it->extension;
    ++count;
  }
  // From two formats on, a combined entry goes in front. With the starting table, TMetafile gives
  // "All (*.emf;*.wmf)|*.emf;*.wmf|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf".
  if (count > 1) descriptions = "All (" + filters + ")|" + filters + "|" + descriptions;
}

}  // namespace

AnsiString GraphicFilter(TGraphicClass GraphicClass) {
  AnsiString descriptions, filters;
  BuildFilterStrings(GraphicClass, descriptions, filters);
  return descriptions;
}

// Unlike the filters, this needs the exact class: a descendant's extension is not returned for its
// base. With the starting table TMetafile gives "emf", which is entered after "wmf".
AnsiString GraphicExtension(TGraphicClass GraphicClass) {
  const auto& files = Registry().files;
  for (auto it = files.rbegin(); it != files.rend(); ++it)
    if (it->graphicClass == GraphicClass) return it->extension;
  return AnsiString();
}

AnsiString GraphicFileMask(TGraphicClass GraphicClass) {
  AnsiString descriptions, filters;
  BuildFilterStrings(GraphicClass, descriptions, filters);
  return filters;
}

void GraphicsInitialize() {
  if (starts++ == 0) registry = new FormatRegistry;
}

void GraphicsFinalize() {
  // A surplus call at zero is ignored, so the count cannot go negative.
  if (starts == 0 || --starts > 0) return;
  delete registry;
  registry = nullptr;
}

void TPicture::RegisterFileFormat(const AnsiString& AExtension, const AnsiString& ADescription,
                                  TGraphicClass AGraphicClass) {
  // An extension registered twice keeps both entries: the newer one wins the lookup, but both
  // appear in the filters.
  Registry().files.push_back({AnsiLowerCase(AExtension), ADescription, AGraphicClass});
}

void TPicture::RegisterClipboardFormat(UINT AFormat, TGraphicClass AGraphicClass) {
  Registry().clipboard.push_back({AFormat, AGraphicClass});
}

void TPicture::UnregisterGraphicClass(TGraphicClass AClass) {
  // Unlike registering, this does not throw without a registry, so a unit may still call it after
  // the registry is gone.
  if (!registry) return;
  FormatRegistry& r = *registry;
  // Descendants of AClass go too.
  std::erase_if(r.files, [&](const FileFormat& f) { return f.graphicClass->InheritsFrom(AClass); });
  std::erase_if(r.clipboard,
                [&](const ClipboardFormat& f) { return f.graphicClass->InheritsFrom(AClass); });
}

bool TPicture::SupportsClipboardFormat(UINT AFormat) {
  return ClipboardFormatClass(AFormat) != nullptr;
}

// ---------------------------------------------------------------------------
// TPicture

TPicture::TPicture() = default;

TPicture::~TPicture() { FreeObj(graphic_); }

void TPicture::Changed(TObject*) {
  if (OnChange) OnChange(this);
}

void TPicture::Progress(TObject* Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow,
                        const TRect& R, const AnsiString& Msg) {
  if (OnProgress) OnProgress(Sender, Stage, PercentDone, RedrawNow, R, Msg);
}

// Takes ownership of Value, which may be null but must not be the graphic already held, since that
// one is freed here. The new graphic is in place and wired up before the old one goes, so OnChange
// handlers find the new one.
void TPicture::Adopt(TGraphic* Value) {
  TGraphic* old = graphic_;
  graphic_ = Value;
  if (graphic_) {
    graphic_->OnChange = TNotifyEvent(this, &TPicture::Changed);
    graphic_->OnProgress = TProgressEvent(this, &TPicture::Progress);
  }
  FreeObj(old);
  Changed(this);
}

void TPicture::SetGraphic(TGraphic* Value) {
  if (Value == graphic_) return;
  TGraphic* copy = nullptr;
  if (Value) {
    // The copy gets the run-time class of Value, so a descendant stays what it is. It is filled
    // before Adopt, so a failing Assign leaves the current graphic in place.
    copy = static_cast<const TGraphicMeta*>(Value->ClassType())->Create();
    try {
      copy->Assign(Value);
    } catch (...) {
      FreeObj(copy);
      throw;
    }
  }
  Adopt(copy);
}

// Makes the static casts in Bitmap, Icon and Metafile valid. Those getters can therefore change
// the picture: asking an icon picture for its Bitmap discards the icon and fires OnChange.
void TPicture::ForceType(TGraphicClass GraphicType) {
  if (graphic_ && graphic_->InheritsFrom(GraphicType)) return;
  Adopt(GraphicType->Create());
}

TBitmap* TPicture::Bitmap() {
  ForceType(&TBitmap::StaticClass());
  return static_cast<TBitmap*>(graphic_);
}

void TPicture::SetBitmap(TBitmap* Value) { SetGraphic(Value); }

TIcon* TPicture::Icon() {
  ForceType(&TIcon::StaticClass());
  return static_cast<TIcon*>(graphic_);
}

void TPicture::SetIcon(TIcon* Value) { SetGraphic(Value); }

TMetafile* TPicture::Metafile() {
  ForceType(&TMetafile::StaticClass());
  return static_cast<TMetafile*>(graphic_);
}

void TPicture::SetMetafile(TMetafile* Value) { SetGraphic(Value); }

int TPicture::Width() const { return graphic_ ? graphic_->Width() : 0; }

int TPicture::Height() const { return graphic_ ? graphic_->Height() : 0; }

// A source picture without a graphic empties this one. Assigning a picture to itself does nothing,
// as SetGraphic sees the same pointer.
void TPicture::Assign(TPersistent* Source) {
  if (!Source)
    SetGraphic(nullptr);
  else if (auto* p = dynamic_cast<TPicture*>(Source))
    SetGraphic(p->graphic_);
  else if (auto* g = dynamic_cast<TGraphic*>(Source))
    SetGraphic(g);
  else
    TPersistent::Assign(Source);
}

void TPicture::AssignTo(TPersistent* Dest) {
  if (graphic_ && Dest && Dest->InheritsFrom(graphic_->ClassType()))
    Dest->Assign(graphic_);
  else
    TPersistent::AssignTo(Dest);
}

void TPicture::LoadFromFile(const AnsiString& Filename) {
  AnsiString ext = ExtractFileExt(Filename);
  // The registry holds extensions without the dot: "a.BMP" gives ".BMP", then "BMP", which matches
  // "bmp".
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  TGraphicClass cls = FileFormatClass(ext);
  if (!cls) throw EInvalidGraphic(SUnknownExtension, {ext});
  TGraphic* g = cls->Create();
  try {
    // Progress is wired before the load so that reading can report through this picture. OnChange
    // waits for Adopt, so handlers do not hear of a half-loaded graphic.
    g->OnProgress = TProgressEvent(this, &TPicture::Progress);
    g->LoadFromFile(Filename);
  } catch (...) {
    FreeObj(g);
    throw;
  }
  Adopt(g);
}

void TPicture::SaveToFile(const AnsiString& Filename) {
  if (graphic_) graphic_->SaveToFile(Filename);
}

void TPicture::LoadFromClipboardFormat(UINT AFormat, HANDLE AData, HPALETTE APalette) {
  TGraphicClass cls = ClipboardFormatClass(AFormat);
  if (!cls) throw EInvalidGraphic(SUnknownClipboardFormat);
  TGraphic* g = cls->Create();
  try {
    g->LoadFromClipboardFormat(AFormat, AData, APalette);
  } catch (...) {
    FreeObj(g);
    throw;
  }
  Adopt(g);
}

void TPicture::SaveToClipboardFormat(UINT& AFormat, HANDLE& AData, HPALETTE& APalette) {
  // Without a graphic the three arguments stay untouched, so the caller must set them beforehand
  // to recognise that case.
  if (graphic_) graphic_->SaveToClipboardFormat(AFormat, AData, APalette);
}

KL_CLASS_IMPL(TPicture)
