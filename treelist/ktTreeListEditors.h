// The in-place editors of the tree list's cells and their style: the text
// and masked editors as the tree list makes them, and a style whose defaults
// follow the tree list's grid and look.
#pragma once

#include "ktInplaceMaskEdit.h"
#include "ktInplaceTextEdit.h"
#include "ktTreeList.h"

namespace kt {

// The style of an editor inside a tree list: its defaults follow the tree
// list's grid and look.
class TktTreeListEditStyle : public TktEditStyle {
  KL_CLASS(TktTreeListEditStyle, TktEditStyle)
 public:
  explicit TktTreeListEditStyle(TktInplaceEdit* Edit) : TktEditStyle(Edit) {}
  TCustomktTreeList* TreeList() const { return treeList_; }
  void SetTreeList(TCustomktTreeList* Value) { treeList_ = Value; }
  TColor GetDefaultBorderColor() override { return clWindowFrame; }
  TktEditBorderStyle GetDefaultBorderStyle() override;
  TktEditButtonViewStyle GetDefaultButtonStyle() override;
  TktEditButtonTransparence GetDefaultButtonTransparence() override { return ebtNone; }
  TktEditEdges GetDefaultEdges() override { return ktAllEdges; }
  bool GetDefaultHotTrack() override { return false; }
  bool GetDefaultShadow() override { return false; }

 private:
  TCustomktTreeList* treeList_ = nullptr;
};

class TktInplaceTreeListTextEdit : public TktInplaceTextEdit {
  KL_CLASS(TktInplaceTreeListTextEdit, TktInplaceTextEdit)
 public:
  explicit TktInplaceTreeListTextEdit(TComponent* AOwner) : TktInplaceTextEdit(AOwner) {}
};

class TktInplaceTreeListMaskEdit : public TktInplaceMaskEdit {
  KL_CLASS(TktInplaceTreeListMaskEdit, TktInplaceMaskEdit)
 public:
  explicit TktInplaceTreeListMaskEdit(TComponent* AOwner) : TktInplaceMaskEdit(AOwner) {}
};

}  // namespace kt
