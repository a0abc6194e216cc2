// Small classes with published properties for the streaming tests: a
// filter-like settings object with a binary defined property, the wrapper
// component that stores it, and components with children, references and a
// collection.
#pragma once

#include <string>
#include <vector>

#include "ClassRegistry.h"
#include "ExceptionMessage.h"
#include "Filer.h"
#include "TypInfo.h"

// The names in the macro stand in the order of the enumerators; keep both lists in step when
// adding one. Ordinals 0 to 3 fit the 8 bits of TTestOptions.
enum TTestOption { toCaseInsensitive, toShowDescription, toSoftNull, toSoftCompare };
KL_ENUM_INFO(TTestOption, "toCaseInsensitive", "toShowDescription", "toSoftNull", "toSoftCompare")
using TTestOptions = TSet<TTestOption, 8>;

enum TTestKind { tkdNone, tkdSome, tkdAll };
KL_ENUM_INFO(TTestKind, "tkdNone", "tkdSome", "tkdAll")

// Settings stored as published properties plus raw bytes ("Criteria") that
// are written only when there are some.
class TTestCriteria : public TPersistent {
  KL_CLASS_META(TTestCriteria, TPersistent, TPublishedMeta<TMetaClass>)
  KL_PUBLISHED()
 public:
  int MaxValueListCount() const { return maxCount_; }
  void SetMaxValueListCount(int Value) { maxCount_ = Value; }
  TTestOptions Options() const { return options_; }
  void SetOptions(TTestOptions Value) { options_ = Value; }
  char PercentWildcard() const { return percent_; }
  void SetPercentWildcard(char Value) { percent_ = Value; }
  char UnderscoreWildcard() const { return underscore_; }
  void SetUnderscoreWildcard(char Value) { underscore_ = Value; }

  // Copies every field, the raw bytes included, from another object of this class. Any other
  // source goes to the base class, which decides what to do with it.
  void Assign(TPersistent* Source) override {
    if (auto* s = Is<TTestCriteria>(Source) ? static_cast<TTestCriteria*>(Source) : nullptr) {
      maxCount_ = s->maxCount_;
      options_ = s->options_;
      percent_ = s->percent_;
      underscore_ = s->underscore_;
      Data = s->Data;
      return;
    }
    inherited::Assign(Source);
  }
  // Data has no entry in the property table, so it reaches the stream through this pair of
  // procedures. The last argument is worked out at the time of the call, so it reflects the bytes
  // held just then.
  void DefineProperties(TFiler* Filer) override {
    Filer->DefineBinaryProperty("Criteria", TStreamProc(this, &TTestCriteria::ReadData),
                                TStreamProc(this, &TTestCriteria::WriteData), !Data.empty());
  }
  // Compares the same five fields that Assign copies. A new field belongs in both, or a round trip
  // could lose it and still compare equal.
  bool operator==(const TTestCriteria& o) const {
    return maxCount_ == o.maxCount_ && options_ == o.options_ && percent_ == o.percent_ &&
           underscore_ == o.underscore_ && Data == o.Data;
  }

  std::string Data;

 private:
  // Takes the whole stream as the value: Data is first sized to the stream and then filled in
  // place. For a stream of 3 bytes it becomes 3 characters long, zero bytes counting like any
  // others.
  void ReadData(TStream* Stream) {
    Data.assign(static_cast<std::size_t>(Stream->Size()), '\0');
    Stream->ReadBuffer(Data.data(), static_cast<int>(Data.size()));
  }
  void WriteData(TStream* Stream) {
    Stream->WriteBuffer(Data.data(), static_cast<int>(Data.size()));
  }

  // These initial values equal the defaults declared in PublishedProperties. Change them together,
  // since a filer that leaves out default values relies on a new object already holding them.
  int maxCount_ = 0;
  TTestOptions options_;
  char percent_ = '%';
  char underscore_ = '_';
};

// The entries are compile-time constants, while the table is built once, on the first call, and
// shared from then on. It is made for the inherited class, which ties it to the properties of the
// base.
inline const TPropTable& TTestCriteria::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TTestCriteria::MaxValueListCount, &TTestCriteria::SetMaxValueListCount>(
          "MaxValueListCount")
          .Default(0),
      Published<&TTestCriteria::Options, &TTestCriteria::SetOptions>("Options").Default(
          TTestOptions()),
      Published<&TTestCriteria::PercentWildcard, &TTestCriteria::SetPercentWildcard>(
          "PercentWildcard")
          .Default('%'),
      Published<&TTestCriteria::UnderscoreWildcard, &TTestCriteria::SetUnderscoreWildcard>(
          "UnderscoreWildcard")
          .Default('_'),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// The component around the settings: one published object property.
class TTestWrapper : public TComponent {
  KL_CLASS_META(TTestWrapper, TComponent, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  explicit TTestWrapper(TComponent* AOwner) : TComponent(AOwner) {}
  // The wrapper owns its settings object from construction to destruction.
  ~TTestWrapper() override { FreeObj(filter_); }
  TTestCriteria* Filter() const { return filter_; }
  // Copies the contents and keeps the pointer, so the caller still owns Value, and pointers
  // obtained from Filter() stay valid.
  void SetFilter(TTestCriteria* Value) { filter_->Assign(Value); }

 private:
  // Created before the constructor body runs, so Filter() has an object to read into from the
  // start.
  TTestCriteria* filter_ = Create<TTestCriteria>();
};

inline const TPropTable& TTestWrapper::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TTestWrapper::Filter, &TTestWrapper::SetFilter>("Filter"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// One item of a collection: a caption and a width.
class TTestColumn : public TCollectionItem {
  KL_CLASS_META(TTestColumn, TCollectionItem, TPublishedMeta<TCollectionItemMeta>)
  KL_PUBLISHED()
 public:
  explicit TTestColumn(TCollection* Collection) : TCollectionItem(Collection) {}
  AnsiString Caption() const { return caption_; }
  void SetCaption(const AnsiString& Value) { caption_ = Value; }
  int Width() const { return width_; }
  void SetWidth(int Value) { width_ = Value; }

 private:
  AnsiString caption_;
  // Must equal the Default(64) of the published entry below.
  int width_ = 64;
};

inline const TPropTable& TTestColumn::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TTestColumn::Caption, &TTestColumn::SetCaption>("Caption"),
      Published<&TTestColumn::Width, &TTestColumn::SetWidth>("Width").Default(64),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// A component with properties of most kinds, a reference to another
// component, a collection, children (the components it owns) and a log of
// what happened to it while it was read.
class TTestPanel : public TComponent {
  KL_CLASS_META(TTestPanel, TComponent, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  // The collection gets this panel as its owner and TTestColumn as the class of its items, so a
  // reader can add items without knowing their type.
  explicit TTestPanel(TComponent* AOwner) : TComponent(AOwner) {
    columns_ = Create<TOwnedCollection>(this, &TTestColumn::StaticClass());
  }
  // The collection is a plain pointer member, not an owned component, so it has to be freed here.
  ~TTestPanel() override { FreeObj(columns_); }

  AnsiString Caption() const { return caption_; }
  void SetCaption(const AnsiString& Value) { caption_ = Value; }
  WideString Hint() const { return hint_; }
  void SetHint(const WideString& Value) { hint_ = Value; }
  TTestKind Kind() const { return kind_; }
  void SetKind(TTestKind Value) { kind_ = Value; }
  bool Visible() const { return visible_; }
  void SetVisible(bool Value) { visible_ = Value; }
  double Ratio() const { return ratio_; }
  void SetRatio(double Value) { ratio_ = Value; }
  Variant Value() const { return value_; }
  void SetValue(const Variant& Value) { value_ = Value; }
  TTestPanel* Buddy() const { return buddy_; }
  // Stores a bare reference: the panel neither owns its buddy nor hears here of its end.
  void SetBuddy(TTestPanel* Value) { buddy_ = Value; }
  // Read only: the stored items are read into the collection itself.
  TOwnedCollection* Columns() const { return columns_; }
  TNotifyEvent OnClick;

  // Reports the owned components in index order, whatever the root is, so children appear in the
  // stream in that order.
  void GetChildren(TGetChildProc Proc, TComponent* Root) override {
    (void)Root;
    for (int i = 0; i < ComponentCount(); ++i) Proc(Components(i));
  }
  // Records the call and attaches nothing. Value must not be null, because its name is read.
  void SetParentComponent(TComponent* Value) override { Log.push_back("parent " + Value->Name()); }
  // Logs after the inherited step. The entry is "loaded", or "loaded buddy B" when Buddy already
  // points at a component named B, so the log shows whether references were resolved by then.
  void Loaded() override {
    inherited::Loaded();
    Log.push_back(AnsiString("loaded") + (Buddy() ? " buddy " + Buddy()->Name() : ""));
  }

  std::vector<AnsiString> Log;

 private:
  AnsiString caption_;
  WideString hint_;
  TTestKind kind_ = tkdNone;
  // Must equal Default(true) in the table, just as kind_ must equal Default(tkdNone).
  bool visible_ = true;
  double ratio_ = 0;
  Variant value_;
  TTestPanel* buddy_ = nullptr;
  TOwnedCollection* columns_;
};

// Entries without a Default, such as Ratio, declare no value to compare with. Columns has a getter
// and no setter, and OnClick names the data member itself for both reading and writing.
inline const TPropTable& TTestPanel::PublishedProperties() {
  static constexpr TPropInfo props[] = {
      Published<&TTestPanel::Caption, &TTestPanel::SetCaption>("Caption"),
      Published<&TTestPanel::Hint, &TTestPanel::SetHint>("Hint"),
      Published<&TTestPanel::Kind, &TTestPanel::SetKind>("Kind").Default(tkdNone),
      Published<&TTestPanel::Visible, &TTestPanel::SetVisible>("Visible").Default(true),
      Published<&TTestPanel::Ratio, &TTestPanel::SetRatio>("Ratio"),
      Published<&TTestPanel::Value, &TTestPanel::SetValue>("Value"),
      Published<&TTestPanel::Buddy, &TTestPanel::SetBuddy>("Buddy"),
      Published<&TTestPanel::Columns>("Columns"),
      Published<&TTestPanel::OnClick, &TTestPanel::OnClick>("OnClick"),
  };
  static const TPropTable table = MakePropTable<inherited>(props);
  return table;
}

// Starts the class registry for one test.
class TRegistryScope {
 public:
  // Ties initialization and finalization to a block, so the registry is also finalized when a
  // failed assertion leaves the test early. Copying is deleted because a copy would finalize a
  // second time.
  TRegistryScope() { ClassRegistryInitialize(); }
  ~TRegistryScope() { ClassRegistryFinalize(); }
  TRegistryScope(const TRegistryScope&) = delete;
  TRegistryScope& operator=(const TRegistryScope&) = delete;
};

// The bytes of a stream.
inline std::string StreamBytes(TMemoryStream& stream) {
  // Built from pointer and length, so zero bytes inside the stream do not end the text.
  return std::string(static_cast<const char*>(stream.Memory()),
                     static_cast<std::size_t>(stream.Size()));
}
