// The sub-menu editor of a designed manager: a caption bar with the menu of
// a sub item's or popup menu's links open under it, edited in place while
// the manager customizes.
#pragma once

#include "bars/Dxbar.h"

class TdxBarSubMenuEditor : public TForm {
 public:
  explicit TdxBarSubMenuEditor(TComponent* owner);
  ~TdxBarSubMenuEditor() override;

  TdxBarItemLinks* ItemLinks() const { return itemLinks_; }
  // New links are remembered and followed; none destroys the editor.
  void SetItemLinks(TdxBarItemLinks* value);
  // The menu window of the links (none while it is not shown).
  TCustomdxBarControl* MenuWindow() const;
  // Shows the menu of the links under the caption unless it shows, or
  // while a command is dragged the menu cannot hold; the editor takes the
  // menu's width.
  void OpenMenu();

 protected:
  void CreateParams(TCreateParams& params) override;
  void Dispatch(TMessage& msg) override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void FormActivate(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);
  void FormDestroy(TObject* sender);
  void PlaceMenu();
  void HideMenu();
  // The editor goes (once its handlers have returned).
  void Go();
  TdxBarItemLinks* itemLinks_ = nullptr;
  TComponent* linksOwner_ = nullptr;
  int menuWidth_ = 0;
};

// Opens the editor for the links (one editor at a time).
void ShowdxBarSubMenuEditor(TdxBarItemLinks* itemLinks);
// The open editor, or none.
TdxBarSubMenuEditor* dxBarSubMenuEditor();
