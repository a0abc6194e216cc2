// Styles: named sets of visual values (background bitmap and colour, font,
// text colour), each either assigned or left to a default; the repository
// on a form that holds them and the style sheets; styles objects that map
// the indexes of a control's visual elements to styles, fall back on a
// sheet, and resolve an element's values. Every change of a style reaches
// each styles object using it, and through it the control.
#pragma once

#include <vector>

#include "Bitmaps.h"
#include "Graphics.h"
#include "StartupTable.h"
#include "TypInfo.h"
#include "kxClasses.h"

enum TkxStyleValue { svBitmap, svColor, svFont, svTextColor };
KL_ENUM_INFO(TkxStyleValue, "svBitmap", "svColor", "svFont", "svTextColor")
using TkxStyleValues = TSet<TkxStyleValue, 8>;

class TkxCustomStyles;
class TkxCustomStyleSheet;
class TReader;
class TWriter;
class TkxStyleRepository;

// Class references of styles and style sheets (components: the virtual
// constructor takes the owner).
using TkxCustomStyleClass = TComponentClass;
using TkxCustomStyleSheetClass = TComponentClass;
// Class references of styles objects (the constructor takes the owner).
using TkxCustomStylesClass = TkxInterfacedPersistentClass;

// ---------------------------------------------------------------------------
// TkxCustomStyle

class TkxCustomStyle : public TComponent {
  KL_CLASS_EXTERN(TkxCustomStyle, TComponent)
 public:
  explicit TkxCustomStyle(TComponent* AOwner) : TComponent(AOwner) {}
  void BeforeDestruction() override;

  TkxStyleRepository* StyleRepository() const { return repository_; }
  void SetStyleRepository(TkxStyleRepository* ARepository);

  // A form stores styles inside their repository.
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }
  // The parent must be a TkxStyleRepository (EInvalidCast otherwise); it
  // becomes the repository, also while the style is being read.
  void SetParentComponent(TComponent* Value) override;

  // Tells each styles object using the style, the last first.
  virtual void NotifyListeners();
  // A styles object starts or stops using the style.
  virtual void AttachStyles(TkxCustomStyles* AStyles);
  virtual void DetachStyles(TkxCustomStyles* AStyles);
  virtual void ResetValues() {}

  int ListenerCount() const { return static_cast<int>(listeners_.size()); }
  TkxCustomStyles* Listeners(int Index) const { return listeners_.at(Index); }

 private:
  std::vector<TkxCustomStyles*> listeners_;  // each at most once
  TkxStyleRepository* repository_ = nullptr;
};

// ---------------------------------------------------------------------------
// TkxStyle

class TkxStyle : public TkxCustomStyle {
  KL_CLASS_META_EXTERN(TkxStyle, TkxCustomStyle, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  explicit TkxStyle(TComponent* AOwner);
  ~TkxStyle() override;
  // From another style: the values, then its flags exactly.
  void Assign(TPersistent* Source) override;
  // No value assigned; the font keeps its settings.
  void ResetValues() override;

  TkxStyleValues AssignedValues() const { return assigned_; }
  void SetAssignedValues(TkxStyleValues Value);
  // clDefault leaves the colour unassigned.
  TColor Color() const { return color_; }
  void SetColor(TColor Value);
  TBitmap* Bitmap() const { return bitmap_; }
  void SetBitmap(TBitmap* Value) { bitmap_->Assign(Value); }
  TFont* Font() const { return font_; }
  void SetFont(TFont* Value) { font_->Assign(Value); }
  TColor TextColor() const { return textColor_; }
  void SetTextColor(TColor Value);

  bool IsColorStored() const { return assigned_.Contains(svColor); }
  bool IsBitmapStored() const { return assigned_.Contains(svBitmap); }
  bool IsFontStored() const { return assigned_.Contains(svFont); }
  bool IsTextColorStored() const { return assigned_.Contains(svTextColor); }

 private:
  void BitmapChanged(TObject* Sender);
  void FontChanged(TObject* Sender);
  void SetColorValue(TColor& Field, TColor Value, TkxStyleValue Flag);

  TkxStyleValues assigned_;
  TColor color_ = clDefault;
  TColor textColor_ = clDefault;
  TBitmap* bitmap_ = nullptr;
  TFont* font_ = nullptr;
};

// ---------------------------------------------------------------------------
// TkxStyleRepository

class TkxStyleRepository : public TComponent {
  KL_CLASS_EXTERN(TkxStyleRepository, TComponent)
 public:
  explicit TkxStyleRepository(TComponent* AOwner) : TComponent(AOwner) {}
  // Frees the styles, then the style sheets, each from the last.
  void BeforeDestruction() override;

  // First the styles owned by Root, then the style sheets owned by it.
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;

  // A style of the class, owned by the repository (or AOwner), in the repository.
  virtual TkxCustomStyle* NewStyle(TkxCustomStyleClass AStyleClass);
  virtual TkxCustomStyle* NewStyleOwnedBy(TkxCustomStyleClass AStyleClass, TComponent* AOwner);
  virtual TkxCustomStyleSheet* NewStyleSheet(TkxCustomStyleSheetClass AStyleSheetClass);
  virtual TkxCustomStyleSheet* NewStyleSheetOwnedBy(TkxCustomStyleSheetClass AStyleSheetClass,
                                                    TComponent* AOwner);

  int Count() const { return static_cast<int>(styles_.size()); }
  TkxCustomStyle* Items(int Index) const { return styles_.at(Index); }
  int StyleSheetCount() const { return static_cast<int>(sheets_.size()); }
  TkxCustomStyleSheet* StyleSheets(int Index) const { return sheets_.at(Index); }

 private:
  friend class TkxCustomStyle;
  friend class TkxCustomStyleSheet;
  std::vector<TkxCustomStyle*> styles_;
  std::vector<TkxCustomStyleSheet*> sheets_;
};

// ---------------------------------------------------------------------------
// TkxCustomStyles

// One index and the style it uses.
struct TkxStylesPair {
  int Index;
  TkxCustomStyle* Style;
};

// Maps element indexes to styles; indexes it does not map fall back on its
// style sheet, and that sheet's, along the chain.
class TkxCustomStyles : public TkxInterfacedPersistent {
  KL_CLASS_EXTERN(TkxCustomStyles, TkxInterfacedPersistent)
 public:
  explicit TkxCustomStyles(TPersistent* AOwner) : TkxInterfacedPersistent(AOwner) {}
  ~TkxCustomStyles() override;
  // From other styles: only their style sheet.
  void Assign(TPersistent* Source) override;

  // The style of the index: its own pair's, else the sheet chain's (not
  // while the owner is being written, so inherited styles are never stored).
  TkxCustomStyle* GetStyle(int Index) const;
  void SetStyle(int Index, TkxCustomStyle* Style);
  TkxCustomStyleSheet* StyleSheet() const { return styleSheet_; }
  // Ignores a sheet of another styles class, its own sheet, and a sheet
  // whose chain leads back to its own sheet.
  void SetStyleSheet(TkxCustomStyleSheet* Value);
  // The sheet this object is the styles of; nil for ordinary styles.
  TkxCustomStyleSheet* OwnerStyleSheet() const { return ownerStyleSheet_; }
  bool IsDestroying() const { return destroying_; }

  // Binary search of the pairs; Position is the insertion point when not found.
  bool FindPair(int Index, int& Position) const;
  int GetCount() const { return static_cast<int>(items_.size()); }
  const TkxStylesPair& GetPair(int Position) const { return items_.at(Position); }

  virtual void StyleValueChanged(int Index) { (void)Index; }
  // StyleValueChanged, then the users of the owner sheet; nothing while destroying.
  virtual void NotifyChanged(int Index);
  void HandleStyleChanged(TkxCustomStyle* AStyle);
  void HandleStyleRemoved(TkxCustomStyle* AStyle);

 private:
  friend class TkxCustomStyleSheet;
  bool UsesStyle(TkxCustomStyle* AStyle) const;
  bool AcceptsStyleSheet(TkxCustomStyleSheet* Value) const;

  std::vector<TkxStylesPair> items_;  // sorted by index, one per index
  TkxCustomStyleSheet* styleSheet_ = nullptr;
  TkxCustomStyleSheet* ownerStyleSheet_ = nullptr;
  bool destroying_ = false;
};

// ---------------------------------------------------------------------------
// TkxStyles

// The resolved values of one element; unset values are nil and clDefault.
struct TkxViewParams {
  TBitmap* Bitmap = nullptr;
  TColor Color = clDefault;
  TFont* Font = nullptr;
  TColor TextColor = clDefault;
};

// Told when a control's font changes.
struct IkxFontListener : IInterface {
  KL_INTERFACE_ID(IkxFontListener, "{B144DD7E-0B27-439A-B908-FC3ACFE6A2D3}")
  virtual void FontChanged(TObject* Sender, TFont* AFont) = 0;
};

class TkxStyles : public TkxCustomStyles, public IkxFontListener {
  KL_CLASS_EXTERN(TkxStyles, TkxCustomStyles)
  KL_INTERFACES(TkxCustomStyles, IkxFontListener)
 public:
  explicit TkxStyles(TPersistent* AOwner) : TkxCustomStyles(AOwner) {}

  // The readers and writers of the descendants' indexed style properties.
  TkxCustomStyle* GetValue(int Index) const { return GetStyle(Index); }
  void SetValue(int Index, TkxCustomStyle* Value) { SetStyle(Index, Value); }

  // The defaults of an element; the base gives only a nil bitmap.
  virtual void FillDefaultParams(int Index, TObject* AData, TkxViewParams& AParams);
  // No style at the index, or one without a font.
  virtual bool UsesDefaultFont(int Index);
  // The assigned, non-empty bitmap of the index's style, else nil.
  TBitmap* GetAssignedBitmap(int Index);
  // AStyle's values first, then the index's style, then the defaults.
  void ResolveViewParams(int Index, TObject* AData, TkxCustomStyle* AStyle, TkxViewParams& AParams);
  // Notifies the indexes whose default font is AFont.
  void FontChanged(TObject* Sender, TFont* AFont) override;

  int MaxDefaultParamsIndex() const { return maxDefaultParamsIndex_; }
  bool BitmapInViewParams() const { return bitmapInViewParams_; }

 protected:
  void SetBitmapInViewParams(bool Value) { bitmapInViewParams_ = Value; }

 private:
  int maxDefaultParamsIndex_ = 0;
  bool bitmapInViewParams_ = false;
};

// ---------------------------------------------------------------------------
// TkxCustomStyleSheet

class TkxCustomStyleSheet : public TkxComponent {
  KL_CLASS_META_EXTERN(TkxCustomStyleSheet, TkxComponent, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  explicit TkxCustomStyleSheet(TComponent* AOwner);
  // The styles object is made here, of the class GetStylesClass gives.
  void AfterConstruction() override;
  void BeforeDestruction() override;
  ~TkxCustomStyleSheet() override;
  // From another sheet: the caption and the styles.
  void Assign(TPersistent* Source) override;
  void DefineProperties(TFiler* Filer) override;

  // The styles class of this sheet; the base's is TkxCustomStyles.
  virtual TkxCustomStylesClass GetStylesClass() const;

  // The stored caption, else the component's name.
  AnsiString Caption() const;
  // The name (letter case aside) clears the stored caption.
  void SetCaption(const AnsiString& Value);
  bool IsCaptionStored() const { return !caption_.empty(); }
  bool BuiltIn() const { return builtIn_; }
  TkxCustomStyles* GetStyles() const { return styles_; }
  void SetStyles(TkxCustomStyles* Value) { styles_->Assign(Value); }
  TkxCustomStyles* Styles() const { return styles_; }

  TkxStyleRepository* StyleRepository() const { return repository_; }
  void SetStyleRepository(TkxStyleRepository* ARepository);
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }
  // As for styles: the parent must be a repository.
  void SetParentComponent(TComponent* Value) override;

  void AddUser(TkxCustomStyles* AStyles);
  void RemoveUser(TkxCustomStyles* AStyles);
  int UserCount() const { return static_cast<int>(users_.size()); }
  TkxCustomStyles* Users(int Index) const { return users_.at(Index); }
  // Tells every user of the change, then refreshes the design-time links.
  void NotifyUsers(int Index);

 protected:
  // The owners of styles from other modules.
  void CollectLinkedComponents(TList* List) override;

 private:
  void ReadBuiltIn(TReader* Reader);
  void WriteBuiltIn(TWriter* Writer);

  AnsiString caption_;
  bool builtIn_;
  TkxCustomStyles* styles_ = nullptr;
  std::vector<TkxCustomStyles*> users_;
  TkxStyleRepository* repository_ = nullptr;
};

// Start-up: TkxStyle joins the streaming class registry (after the registry's own unit).
void InitializeStyles();
void FinalizeStyles();
inline constexpr TUnitEntry kxStylesUnit{"kxStyles", InitializeStyles, FinalizeStyles};
