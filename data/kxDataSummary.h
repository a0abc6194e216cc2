// Footer and group summaries of a data controller: their definitions (items
// naming a data field and a kind), the computation over the filtered records
// and the data groups, and the texts shown in group rows and footers.
#pragma once

#include <vector>

#include "Classes.h"
#include "TypInfo.h"
#include "Variants.h"

class TkxCustomDataController;
class TkxCustomDataField;
class TkxDataSummary;
class TkxDataSummaryItem;
class TkxDataSummaryItems;
class TkxDataSummaryGroup;

enum TkxSummaryKind { skNone, skSum, skMin, skMax, skCount, skAverage };
// The names stand in the same order as the enumerators, so a kind added to one list needs the same
// place in the other.
KL_ENUM_INFO(TkxSummaryKind, "skNone", "skSum", "skMin", "skMax", "skCount", "skAverage")
enum TkxSummaryPosition { spGroup, spFooter };
KL_ENUM_INFO(TkxSummaryPosition, "spGroup", "spFooter")
enum TkxSummaryOption { soNullIgnore, soSelectedRecords };
KL_ENUM_INFO(TkxSummaryOption, "soNullIgnore", "soSelectedRecords")
using TkxSummaryOptions = TSet<TkxSummaryOption, 8>;

// Working values of a calculation, one element per item.
using TkxDataSummaryValues = std::vector<Variant>;
using TkxDataSummaryCountValues = std::vector<int32_t>;

// Handlers get this struct by const reference and TkxSummaryEventOutArguments by plain reference,
// so whatever a handler hands back travels through the latter.
struct TkxSummaryEventArguments {
  int RecordIndex;
  TkxDataSummaryItem* SummaryItem;
};
// CountValue and Done have no initializers. Whoever raises the event must set them first, or a
// handler that leaves them alone hands back indeterminate values.
struct TkxSummaryEventOutArguments {
  Variant Value;
  Variant SummaryValue;
  int32_t CountValue;
  bool Done;
};

using TkxDataSummaryItemGetTextEvent = TEvent<void(
    TkxDataSummaryItem* Sender, const Variant& AValue, bool AIsFooter, AnsiString& AText)>;
using TkxSummaryEvent =
    TEvent<void(TkxDataSummaryItems* ASender, const TkxSummaryEventArguments& Arguments,
                TkxSummaryEventOutArguments& OutArguments)>;
using TkxAfterSummaryEvent = TEvent<void(TkxDataSummary* ASender)>;

// A summary item or group link: one data field of the controller.
class TkxCustomDataSummaryItem : public TCollectionItem {
  KL_CLASS_EXTERN(TkxCustomDataSummaryItem, TCollectionItem)
 public:
  using TCollectionItem::TCollectionItem;
  void Assign(TPersistent* Source) override;
  // Left to the descendants, since summary items and group links sit in different collections and
  // so reach the controller by different ways.
  virtual TkxCustomDataController* GetDataController() = 0;
  // Runs before the item takes AField.
  virtual void ItemLinkChanging(TkxCustomDataField* AField) { (void)AField; }
  // The item of the field, or nil.
  TObject* GetItemLink();
  // Accepts an item of the controller or one of its data fields.
  void SetItemLink(TObject* Value);
  TkxCustomDataField* Field() const { return field_; }
  // Drops the field without telling anyone (the field goes away).
  void ClearField() { field_ = nullptr; }

 private:
  // A plain pointer, nil until a field is linked. It has to be cleared or relinked before the
  // field is deleted, or Field() would return a dangling pointer.
  TkxCustomDataField* field_ = nullptr;
};

class TkxDataSummaryItem : public TkxCustomDataSummaryItem {
  KL_CLASS_META_EXTERN(TkxDataSummaryItem, TkxCustomDataSummaryItem, TPublishedMeta<TCollectionItemMeta>)
  KL_PUBLISHED()
 public:
  using TkxCustomDataSummaryItem::TkxCustomDataSummaryItem;
  void Assign(TPersistent* Source) override;
  TkxCustomDataController* GetDataController() override;
  virtual bool IsPositionStored() const;
  // Gives the linked field unless a descendant overrides it. Field() is not virtual, so it keeps
  // returning the link itself whatever the override says.
  virtual TkxCustomDataField* GetDataField() { return Field(); }
  // A data field of the controller goes away.
  virtual void DataFieldRemoved(TkxCustomDataField* AField) { (void)AField; }
  virtual void FormatValue(const Variant& AValue, bool AIsFooter, AnsiString& AText);
  // Starts from an empty text and calls the virtual overload, so a descendant's formatting applies
  // here too. A descendant that overrides the virtual one hides this overload by name and needs a
  // using declaration to keep it callable on its own type.
  AnsiString FormatValue(const Variant& AValue, bool AIsFooter) {
    AnsiString text;
    FormatValue(AValue, AIsFooter, text);
    return text;
  }

  AnsiString Format() const { return format_; }
  void SetFormat(const AnsiString& Value);
  TkxSummaryKind Kind() const { return kind_; }
  void SetKind(TkxSummaryKind Value);
  TkxSummaryPosition Position() const;
  void SetPosition(TkxSummaryPosition Value);
  // The position as set, whatever the collection makes of it.
  TkxSummaryPosition OwnPosition() const { return position_; }
  TkxDataSummaryItems* SummaryItems() const;

  // AText is passed by reference, so a handler changes the text in place.
  TkxDataSummaryItemGetTextEvent OnGetText;

 private:
  AnsiString format_;
  TkxSummaryKind kind_ = skNone;
  // A new item starts as spGroup even inside TkxDataFooterSummaryItems. There OwnPosition() can
  // return spGroup although the item sits in the footer, so it does not tell where an item is
  // shown.
  TkxSummaryPosition position_ = spGroup;
};

class TkxDataSummaryItems : public TOwnedCollection {
  KL_CLASS_EXTERN(TkxDataSummaryItems, TOwnedCollection)
 public:
  TkxDataSummaryItems(TkxDataSummary* ASummary, TCollectionItemClass AItemClass);
  // The collection has the say on an item's position, which lets a descendant put all its items in
  // one place without changing what each item has stored.
  virtual TkxSummaryPosition GetItemPosition(TkxDataSummaryItem* AItem);
  virtual bool IsItemPositionStored(TkxDataSummaryItem* AItem);
  virtual void AssignEvents(TPersistent* Source);
  virtual void GetDefaultFormat(TVarType AValueType, TkxSummaryKind AKind, AnsiString& AFormat,
                                bool AIsFooter);
  // Leaves AText as the caller passed it, so a caller that wants an empty result for collections
  // without group texts must pass in an empty string.
  virtual void GetGroupSummaryText(const Variant& AValues, AnsiString& AText) {
    (void)AValues;
    (void)AText;
  }
  void Assign(TPersistent* Source) override;

  // The cast is unchecked, here and in Items(), so the AItemClass given to the constructor must be
  // TkxDataSummaryItem or a descendant of it.
  TkxDataSummaryItem* Add() { return static_cast<TkxDataSummaryItem*>(TCollection::Add()); }
  TkxDataSummaryItem* Items(int Index) const {
    return static_cast<TkxDataSummaryItem*>(TCollection::Items(Index));
  }
  // The first item on AItemLink, or -1.
  int IndexOfItemLink(TObject* AItemLink);
  TkxDataSummary* Summary() const { return summary_; }

  TkxSummaryEvent OnSummary;

 protected:
  // By the VCL convention, Item is the one item that changed, or nil when the collection as a
  // whole did, as after an addition or a removal. An override must therefore cope with nil.
  void Update(TCollectionItem* Item) override;

 private:
  TkxDataSummary* summary_;
};

// Every item sits in the footer.
class TkxDataFooterSummaryItems : public TkxDataSummaryItems {
  KL_CLASS_EXTERN(TkxDataFooterSummaryItems, TkxDataSummaryItems)
 public:
  using TkxDataSummaryItems::TkxDataSummaryItems;
  TkxSummaryPosition GetItemPosition(TkxDataSummaryItem* AItem) override;
  bool IsItemPositionStored(TkxDataSummaryItem* AItem) override;
};

// The items of group rows, with the texts their joined values are wrapped in.
class TkxDataGroupSummaryItems : public TkxDataSummaryItems {
  KL_CLASS_META_EXTERN(TkxDataGroupSummaryItems, TkxDataSummaryItems, TPublishedMeta<TMetaClass>)
  KL_PUBLISHED()
 public:
  // The same type serves as the summary's default set and as the set inside each
  // TkxDataSummaryGroup. AOwner is there for a holder other than ASummary and may be left out.
  TkxDataGroupSummaryItems(TkxDataSummary* ASummary, TCollectionItemClass AItemClass,
                           TPersistent* AOwner = nullptr);
  void Assign(TPersistent* Source) override;
  void GetGroupSummaryText(const Variant& AValues, AnsiString& AText) override;
  AnsiString GroupSummaryText(const Variant& AValues) {
    AnsiString text;
    GetGroupSummaryText(AValues, text);
    return text;
  }
  TPersistent* GetOwner() override;

  AnsiString BeginText() const { return beginText_; }
  void SetBeginText(const AnsiString& Value);
  AnsiString EndText() const { return endText_; }
  void SetEndText(const AnsiString& Value);
  AnsiString Separator() const { return separator_; }
  void SetSeparator(const AnsiString& Value);
  // These three tests repeat the initial texts of the fields below, and both places must change
  // together. If only the separator's initial value became ";", a "," set on purpose would count
  // as not stored and come back as ";" after loading.
  bool IsBeginTextStored() const { return beginText_ != "("; }
  bool IsEndTextStored() const { return endText_ != ")"; }
  bool IsSeparatorStored() const { return separator_ != ","; }

 private:
  TPersistent* groupOwner_;
  AnsiString beginText_ = "(";
  AnsiString endText_ = ")";
  AnsiString separator_ = ",";
};

// Ties an item to a summary group; an item belongs to one group at most.
class TkxDataSummaryGroupItemLink : public TkxCustomDataSummaryItem {
  KL_CLASS_EXTERN(TkxDataSummaryGroupItemLink, TkxCustomDataSummaryItem)
 public:
  using TkxCustomDataSummaryItem::TkxCustomDataSummaryItem;
  TkxCustomDataController* GetDataController() override;
  // Called before the new field is taken, so Field() still returns the old one here. That is the
  // moment to remove another group's link to AField and keep an item in one group at most.
  void ItemLinkChanging(TkxCustomDataField* AField) override;
  TkxDataSummaryGroup* Group() const;
};

class TkxDataSummaryGroupItemLinks : public TOwnedCollection {
  KL_CLASS_EXTERN(TkxDataSummaryGroupItemLinks, TOwnedCollection)
 public:
  TkxDataSummaryGroupItemLinks(TkxDataSummaryGroup* AGroup, TCollectionItemClass AItemClass);
  // As with the summary items, the unchecked cast requires AItemClass to be
  // TkxDataSummaryGroupItemLink or a descendant.
  TkxDataSummaryGroupItemLink* Add() {
    return static_cast<TkxDataSummaryGroupItemLink*>(TCollection::Add());
  }
  TkxDataSummaryGroupItemLink* Items(int Index) const {
    return static_cast<TkxDataSummaryGroupItemLink*>(TCollection::Items(Index));
  }
  int IndexOfItemLink(TObject* AItemLink);
  TkxDataSummaryGroup* Group() const { return group_; }

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  TkxDataSummaryGroup* group_;
};

// Pairs links with summary items: FindByItemLink leads from a controller item to the group, and
// SummaryItems() then gives the summaries that go with it.
class TkxDataSummaryGroup : public TCollectionItem {
  KL_CLASS_META_EXTERN(TkxDataSummaryGroup, TCollectionItem, TPublishedMeta<TCollectionItemMeta>)
  KL_PUBLISHED()
 public:
  explicit TkxDataSummaryGroup(TCollection* Collection);
  ~TkxDataSummaryGroup() override;
  void Assign(TPersistent* Source) override;
  TkxDataSummaryGroupItemLinks* Links() const { return links_; }
  // Copies the contents of Value, so the caller keeps ownership of it and the group keeps its own
  // collection object. The links inside are replaced, so pointers to single links do not survive
  // the call.
  void SetLinks(TkxDataSummaryGroupItemLinks* Value) { links_->Assign(Value); }
  TkxDataGroupSummaryItems* SummaryItems() const { return summaryItems_; }
  void SetSummaryItems(TkxDataGroupSummaryItems* Value) { summaryItems_->Assign(Value); }
  TkxDataSummary* Summary() const;

 private:
  TkxDataSummaryGroupItemLinks* links_ = nullptr;
  TkxDataGroupSummaryItems* summaryItems_ = nullptr;
};

class TkxDataSummaryGroups : public TOwnedCollection {
  KL_CLASS_EXTERN(TkxDataSummaryGroups, TOwnedCollection)
 public:
  explicit TkxDataSummaryGroups(TkxDataSummary* ASummary);
  TkxDataSummaryGroup* Add() { return static_cast<TkxDataSummaryGroup*>(TCollection::Add()); }
  TkxDataSummaryGroup* Items(int Index) const {
    return static_cast<TkxDataSummaryGroup*>(TCollection::Items(Index));
  }
  // The first group whose links hold the item, or nil.
  TkxDataSummaryGroup* FindByItemLink(TObject* AItemLink);
  TkxDataSummary* Summary() const { return summary_; }

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  TkxDataSummary* summary_;
};

// Stands in for a virtual constructor: code holding a TkxDataSummaryClass can create a descendant
// chosen at run time. It is declared ahead of TkxDataSummary because that class names it in its
// class macro, and the forward declaration is enough for the returned pointer.
class TkxDataSummaryMeta : public TPublishedMeta<TMetaClass> {
 public:
  using TPublishedMeta<TMetaClass>::TPublishedMeta;
  virtual TkxDataSummary* Create(TkxCustomDataController* ADataController) const;

  template <class Base, class C>
  class Ctor : public TPublishedMeta<TMetaClass>::Ctor<Base, C> {
   public:
    using TPublishedMeta<TMetaClass>::Ctor<Base, C>::Ctor;
    TkxDataSummary* Create(TkxCustomDataController* ADataController) const override;
  };
};
using TkxDataSummaryClass = const TkxDataSummaryMeta*;

// A calculation is split into virtual stages that share two arrays, values and counts, with the
// element at an index belonging to the item at that index. InitValues and CalculateRange may
// change both arrays, while FinishValues only reads the counts and delivers its outcome in a
// single Variant.
class TkxDataSummary : public TPersistent {
  KL_CLASS_META_EXTERN(TkxDataSummary, TPersistent, TkxDataSummaryMeta)
  KL_PUBLISHED()
 public:
  // Only stores the controller; the three collections are still nil. Virtual calls made in this
  // constructor would not reach a descendant's GetSummaryItemClass, whereas AfterConstruction runs
  // on the complete object.
  explicit TkxDataSummary(TkxCustomDataController* ADataController)
      : dataController_(ADataController) {}
  void AfterConstruction() override;
  void BeforeDestruction() override;
  ~TkxDataSummary() override;
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() override;

  // --- Virtual operations -------------------------------------------------
  virtual void InitValues(TkxDataSummaryItems* AItems, TkxDataSummaryCountValues& ACounts,
                          TkxDataSummaryValues& AValues);
  // The values come before the counts here but after them in InitValues and FinishValues. The two
  // vector types differ, so a swapped call does not compile.
  virtual void CalculateRange(TkxDataSummaryItems* AItems, int AFirstIndex,
                              TkxDataSummaryValues& AValues, TkxDataSummaryCountValues& ACounts,
                              int ALastIndex);
  virtual void Changed(bool ARedrawOnly);
  virtual void DoAfterSummary();
  // Gets the count along with the value because an average can be settled only at the end: a sum
  // of 30 over a count of 3 gives 10.
  virtual void FinishValue(TkxDataSummaryItem* AItem, Variant& AValue, int ACount);
  virtual void CalculateItem(TkxDataSummaryItem* AItem, int ARecordIndex, int32_t& ACount,
                             Variant& AValue);
  virtual void FinishValues(TkxDataSummaryItems* AItems, const TkxDataSummaryCountValues& ACounts,
                            Variant& AResult, TkxDataSummaryValues& AValues);
  virtual int GetRecordIndex(int AIndex);
  virtual TCollectionItemClass GetSummaryGroupItemLinkClass();
  // An override must return a class derived from TkxDataSummaryItem, since the collections cast
  // their items to that type without a check.
  virtual TCollectionItemClass GetSummaryItemClass();
  // The values travel as one Variant, which holds nothing before the first calculation, so an
  // index needs checking against it before an element is read.
  virtual bool IsValueIndexValid(const Variant& AValues, int AIndex);
  virtual void NotifyControllerChanged(bool ARedrawOnly);
  virtual void AssignEvents(TPersistent* Source);
  virtual void Calculate();
  virtual void CalculateFooterSummary();
  virtual void CalculateGroupSummaries();

  // --- Update bracket -----------------------------------------------------
  void BeginUpdate();
  // Each BeginUpdate must be matched by one call of either EndUpdate or CancelUpdate, on early
  // exits and exceptions too.
  void EndUpdate();
  void CancelUpdate();

  // --- Values and texts ---------------------------------------------------
  Variant GetFooterSummaryValue(int AIndex);
  AnsiString GetFooterSummaryText(int AIndex);
  // The summary items of a grouping level, nil for a level that does not exist.
  TkxDataGroupSummaryItems* GetGroupSummaryItems(int ALevel);
  AnsiString GetGroupSummaryText(int ARowIndex);
  Variant GetGroupSummaryValueByRow(int ARowIndex, int ALevel, int AItemIndex);
  int GetGroupFooterItemIndex(int ALevel, TObject* AItem);
  AnsiString GetGroupFooterSummaryText(int ARowIndex, int ALevel, int AItemIndex);
  // Unlinks every item and link on AField (it goes away).
  void ClearFieldLinks(TkxCustomDataField* AField);

  // --- Properties ---------------------------------------------------------
  TkxCustomDataController* DataController() const { return dataController_; }
  TkxDataGroupSummaryItems* DefaultGroupSummaryItems() const { return defaultGroupSummaryItems_; }
  // Copies into the existing collection, as do the two setters below, so Value stays with the
  // caller. The collection must already have been created, since the pointer is used without a
  // check.
  void SetDefaultGroupSummaryItems(TkxDataGroupSummaryItems* Value) {
    defaultGroupSummaryItems_->Assign(Value);
  }
  TkxDataFooterSummaryItems* FooterSummaryItems() const { return footerSummaryItems_; }
  void SetFooterSummaryItems(TkxDataFooterSummaryItems* Value) {
    footerSummaryItems_->Assign(Value);
  }
  TkxDataSummaryGroups* SummaryGroups() const { return summaryGroups_; }
  void SetSummaryGroups(TkxDataSummaryGroups* Value) { summaryGroups_->Assign(Value); }
  TkxSummaryOptions Options() const { return options_; }
  void SetOptions(TkxSummaryOptions Value);
  // Refers to the member itself, so a caller that needs the values beyond the next calculation
  // must copy them.
  const Variant& FooterSummaryValues() const { return footerValues_; }
  bool Destroying() const { return destroying_; }
  bool CalculationSuppressed() const { return suppressed_; }
  // Only sets the flag: switching it off calculates nothing, so a caller that needs fresh values
  // has to ask for them. Unlike lockCount_ it does not count, and an inner reset to false ends an
  // outer suppression as well.
  void SetCalculationSuppressed(bool Value) { suppressed_ = Value; }

  TkxAfterSummaryEvent OnAfterSummary;

 private:
  TkxCustomDataController* dataController_;
  TkxDataGroupSummaryItems* defaultGroupSummaryItems_ = nullptr;
  TkxDataFooterSummaryItems* footerSummaryItems_ = nullptr;
  TkxDataSummaryGroups* summaryGroups_ = nullptr;
  TkxSummaryOptions options_;
  Variant footerValues_;
  // A counter and not a flag, so that update brackets can nest: after two BeginUpdate calls, one
  // EndUpdate still leaves the outer bracket open.
  int lockCount_ = 0;
  bool destroying_ = false;
  bool inAfterSummary_ = false;
  bool suppressed_ = false;
};

template <class Base, class C>
TkxDataSummary* TkxDataSummaryMeta::Ctor<Base, C>::Create(
    TkxCustomDataController* ADataController) const {
  // Decided at compile time, so creation is not even instantiated for a class that is abstract or
  // cannot be built from a controller pointer. Such a class passes the call to Base. Constructors
  // are not inherited by themselves, so a descendant without a using declaration or its own
  // matching constructor also ends up here.
  if constexpr (std::is_abstract_v<C> || !std::is_constructible_v<C, TkxCustomDataController*>) {
    return Base::Create(ADataController);
  } else {
    // The leading :: is needed, because a plain Create would find this member function and not the
    // global template.
    return ::Create<C>(ADataController);
  }
}
