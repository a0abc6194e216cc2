// Grid levels: what the grid shows and how views nest. The root level's
// children are the grid's tabs; each level may carry a pattern view and child
// levels whose views are the details of its view, tied to it by data relations.
#pragma once

#include <vector>

#include "kxGrid.h"

// Declares the tree of levels behind a grid, together with the frame, tab and style settings a
// level carries. A TkxGridLevel links upwards through its parent pointer and downwards through two
// lists, one of its children and one that answers the questions about visible children. Settings
// handed to a level are assigned into the options and styles objects it already has. Two events
// let a handler supply a tab's style or the view for a master record by writing to a reference
// argument. The classes used for new levels and styles come from virtual methods, so a derived
// level can change them.
enum TkxGridDetailTabsPosition { dtpNone, dtpLeft, dtpTop };
KL_ENUM_INFO(TkxGridDetailTabsPosition, "dtpNone", "dtpLeft", "dtpTop")

// The detail frame and tabs of a level.
class TkxGridLevelOptions : public TPersistent {
  KL_CLASS_META_EXTERN(TkxGridLevelOptions, TPersistent, TPublishedMeta<TPersistent::MetaClass>)
  KL_PUBLISHED()
 public:
  explicit TkxGridLevelOptions(TkxGridLevel* ALevel) : level_(ALevel) {}
  void Assign(TPersistent* Source) override;
  TkxGridLevel* Level() const { return level_; }

  TColor DetailFrameColor() const { return detailFrameColor_; }
  void SetDetailFrameColor(TColor Value);
  // True as soon as the colour differs from clDefault, the starting value of the field; setting
  // clDefault explicitly therefore counts as not stored.
  bool IsDetailFrameColorStored() const { return detailFrameColor_ != clDefault; }
  int DetailFrameWidth() const { return detailFrameWidth_; }
  void SetDetailFrameWidth(int Value);
  bool IsDetailFrameWidthStored() const;
  TkxGridDetailTabsPosition DetailTabsPosition() const { return detailTabsPosition_; }
  void SetDetailTabsPosition(TkxGridDetailTabsPosition Value);
  bool IsDetailTabsPositionStored() const { return detailTabsPosition_ != dtpNone; }
  // The frame colour in use: the painter's when none is set.
  TColor GetActualDetailFrameColor() const;

 protected:
  TPersistent* GetOwner() override;

 private:
  friend class TkxCustomGrid;
  TkxGridLevel* level_;
  // The starting value doubles as the mark for "no colour of its own" that
  // IsDetailFrameColorStored tests, so the two must change together.
  TColor detailFrameColor_ = clDefault;
  int detailFrameWidth_ = 1;
  TkxGridDetailTabsPosition detailTabsPosition_ = dtpNone;
};

using TkxGridGetTabStyleEvent =
    TEvent<void(TkxGridLevel* Sender, TkxGridLevel* ATabLevel, TkxCustomStyle*& AStyle)>;

// The tab styles of a level's children.
class TkxGridLevelStyles : public TkxStyles {
  KL_CLASS_EXTERN(TkxGridLevelStyles, TkxStyles)
 public:
  static constexpr int Tab = 0;
  static constexpr int TabsBackground = 1;
  explicit TkxGridLevelStyles(TPersistent* AOwner) : TkxStyles(AOwner) {}
  TkxGridLevel* Level() const;
  void FillDefaultParams(int Index, TObject* AData, TkxViewParams& AParams) override;
  void StyleValueChanged(int Index) override;
  virtual void GetTabParams(TkxGridLevel* ATabLevel, TkxViewParams& AParams);

  // AStyle arrives as a reference to a pointer, so a handler answers by writing its style there
  // for the given tab level.
  TkxGridGetTabStyleEvent OnGetTabStyle;
};

using TkxGridLevelStylesClass = TkxCustomStylesClass;

using TkxGridLevelGetGridViewEvent =
    TEvent<void(TkxGridLevel* Sender, int AMasterRecordIndex, TkxCustomGridView*& AGridView)>;

class TkxGridLevel : public TComponent {
  KL_CLASS_META_EXTERN(TkxGridLevel, TComponent, TPublishedMeta<TComponentMeta>)
  KL_PUBLISHED()
 public:
  // Only the owner is passed on, so options_ and styles_ are still null when the constructor
  // returns. A virtual call made here, such as GetStylesClass, would not reach an override in a
  // derived level.
  explicit TkxGridLevel(TComponent* AOwner) : TComponent(AOwner) {}
  void AfterConstruction() override;
  void BeforeDestruction() override;
  ~TkxGridLevel() override;

  TkxCustomGrid* Control() const { return control_; }
  TkxGridLevel* Parent() const { return parent_; }
  TkxCustomGridView* GridView() const { return gridView_; }
  void SetGridView(TkxCustomGridView* Value);
  TkxCustomDataRelation* DataRelation() const { return dataRelation_; }
  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& Value);
  int MaxDetailHeight() const { return maxDetailHeight_; }
  void SetMaxDetailHeight(int Value);
  TkxGridLevelOptions* Options() const { return options_; }
  // Value is assigned into the existing object and its pointer is not kept, so Options() returns
  // the same object before and after. Needs options_ to exist already.
  void SetOptions(TkxGridLevelOptions* Value) { options_->Assign(Value); }
  TkxGridLevelStyles* Styles() const { return styles_; }
  void SetStyles(TkxGridLevelStyles* Value) { styles_->Assign(Value); }
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);

  bool IsActive() const;
  bool IsRoot() const;
  bool IsTop() const;
  bool IsVisibleChain() const;
  bool IsVisibleOnScreen() const;
  // Looks at the visible list alone: a level with a Count of 3 and a VisibleCount of 0 is not a
  // master.
  bool IsMaster() const { return !visibleItems_.empty(); }
  int Count() const { return static_cast<int>(items_.size()); }
  // The bounds are checked by at(), which throws std::out_of_range; a negative index becomes a
  // huge unsigned one and throws too.
  TkxGridLevel* Items(int Index) const { return items_.at(Index); }
  int VisibleCount() const { return static_cast<int>(visibleItems_.size()); }
  TkxGridLevel* VisibleItems(int Index) const { return visibleItems_.at(Index); }
  int Index() const;
  int VisibleIndex() const;
  TkxGridLevel* GetFirstVisibleChild() const;
  void SetActive(bool Value);
  // Makes a level of the level class as a child (owned by AOwner).
  TkxGridLevel* Add(TComponent* AOwner = nullptr);
  void AddLevel(TkxGridLevel* ALevel);
  void RemoveLevel(TkxGridLevel* ALevel);
  void DestroyLevels();
  void AddDataRelation(TkxGridLevel* ALevel);
  void RemoveDataRelation(TkxGridLevel* ALevel);
  void CheckPatternRelation(bool AVisible, bool AIsDetail);

  TComponent* GetParentComponent() const override;
  // Answers True without looking at parent_, so also for a level that has no parent yet.
  bool HasParent() const override { return true; }
  void SetParentComponent(TComponent* Value) override;
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;

  TkxGridLevelGetGridViewEvent OnGetGridView;

  // The table of virtual operations.
  virtual TkxCustomGridView* CreateLinkedGridView(TkxCustomDataRelation* AMasterRelation,
                                                  int AMasterRecordIndex);
  virtual void Changed(bool AHardChange);
  virtual void CheckHeight(int& AHeight);
  virtual TComponentClass GetLevelClass();
  virtual TkxGridLevelStylesClass GetStylesClass();
  virtual void VisibleChildrenChanged(TkxGridLevel* AChild);

 private:
  friend class TkxCustomGrid;
  void RebuildVisibleItems();
  void SetControl(TkxCustomGrid* AControl);
  void FreeDataRelation();

  TkxCustomGrid* control_ = nullptr;
  TkxGridLevel* parent_ = nullptr;
  // The vector holds bare pointers, so erasing an entry does not destroy the level.
  std::vector<TkxGridLevel*> items_;
  // IsMaster, VisibleCount and VisibleItems trust this list without testing Visible themselves, so
  // it has to follow changes to items_ and to the children's visibility.
  std::vector<TkxGridLevel*> visibleItems_;
  TkxCustomGridView* gridView_ = nullptr;
  TkxCustomDataRelation* dataRelation_ = nullptr;
  AnsiString caption_;
  int maxDetailHeight_ = 0;
  TkxGridLevelOptions* options_ = nullptr;
  TkxGridLevelStyles* styles_ = nullptr;
  bool visible_ = true;
  bool destroying_ = false;
};
