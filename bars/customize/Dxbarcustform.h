// The Customize window of a bar manager: toolbars, commands and options of
// the live manager, edited while it is customizing.
#pragma once

#include <memory>
#include <vector>

#include "bars/Dxbar.h"
#include "bars/Dxbarwinitems.h"
#include "classlib/Buttons.h"
#include "classlib/Comctrls.h"
#include "classlib/Extctrls.h"
#include "classlib/Stdctrls.h"

// The bars list: a check box per bar, checked while the bar is visible.
class TCheckListBox : public TListBox {
 public:
  TCheckListBox(TComponent* owner, TdxBarManager* manager);
  TdxBar* Bar(int index) const;
  // Shows or hides the bar of a row; a bar that cannot close beeps.
  void Toggle(int index);
  void RepaintCheck(int index);
  int CheckSize() const { return checkSize_; }

 protected:
  void DrawItem(int index, const TRect& rect, TOwnerDrawState state) override;
  void Dispatch(TMessage& msg) override;
  void KeyPress(char& key) override;

 private:
  int checkSize_ = 0;
  TdxBarManager* manager_;
};

// Draws an item as the commands list shows it: a button or an edit field,
// as the manager's style draws them.
void DrawCommandRow(TCanvas* canvas, TdxBarManager* manager, TdxBarItem* item, const TRect& rect, bool selected);

// The commands of a category as they look on a bar; a press drags one.
class TCommandsListBox : public TListBox {
 public:
  TCommandsListBox(TComponent* owner, TdxBarManager* manager);
  TdxBarItem* Item(int index) const;
  // Called on a right press after the row under it was selected.
  TNotifyEvent OnRightPress;

 protected:
  void DrawItem(int index, const TRect& rect, TOwnerDrawState state) override;
  void MeasureItem(int index, int& height) override;
  void Dispatch(TMessage& msg) override;

 private:
  TdxBarManager* manager_;
};

// The members of a group: items as the commands list draws them, groups
// by name.
class TGroupItemsListBox : public TListBox {
 public:
  TGroupItemsListBox(TComponent* owner, TdxBarManager* manager);

 protected:
  void DrawItem(int index, const TRect& rect, TOwnerDrawState state) override;
  void MeasureItem(int index, int& height) override;

 private:
  TdxBarManager* manager_;
};

// A flat button that drops its popup menu below itself while it is down.
class TCheckableButton : public TGraphicControl {
 public:
  explicit TCheckableButton(TComponent* owner);
  ~TCheckableButton() override { *alive_ = false; }
  bool Checked() const { return checked_; }
  void SetChecked(bool value);
  TdxBarPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TdxBarPopupMenu* value) { popupMenu_ = value; }

 protected:
  void Paint() override;
  void Dispatch(TMessage& msg) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

 private:
  bool checked_ = false;
  bool hot_ = false;
  bool poppedUp_ = false;
  // The press that closed the popup is not a new press.
  bool closedByPress_ = false;
  // That press was handled while the popup was open.
  bool pressedWhileUp_ = false;
  TdxBarPopupMenu* popupMenu_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Where the selected rows of a list go when they are gathered into one
// block one place up (starting above the first of them, never above the
// top) or down (ending below the last of them, never past the end): the
// old row of each new row.
std::vector<int> dxBarGatherRows(const std::vector<bool>& selected, bool up);

class TdxBarCustomizingForm : public TForm {
 public:
  // Posted to itself: take the activation over from the disabled main form.
  static constexpr UINT WM_TAKEACTIVATION = WM_USER + 1;
  explicit TdxBarCustomizingForm(TdxBarManager* manager);
  ~TdxBarCustomizingForm() override;
  TdxBarManager* BarManager() const { return barManager_; }
  // Follows the main form's showing and hiding.
  void UpdateVisibility(const WINDOWPOS& pos);
  // Activates page n and runs the page change.
  void SelectPage(int page);

  TPanel* Panel1;
  TPanel* Panel2;
  TPanel* Panel3;
  TPanel* Panel4;
  TBitBtn* BHelp;
  TButton* BClose;
  TPageControl* PageControl;
  TTabSheet* TabSheet1;
  TTabSheet* TabSheet2;
  TTabSheet* TabSheet3;
  TTabSheet* TabSheet4;
  TTabSheet* TabSheet5;
  TLabel* LabelToobars;
  TButton* BBarNew;
  TButton* BBarRename;
  TButton* BBarDelete;
  TButton* BBarReset;
  TPanel* Panel6;
  TLabel* LabelCategories;
  TLabel* LabelCommands;
  TPanel* Panel5;
  TPanel* Panel8;
  TPanel* Panel7;
  TListBox* LCategories;
  TPanel* Panel9;
  TLabel* LabelDescription;
  TBevel* Bevel1;
  TLabel* DescriptionLabel;
  TPanel* StandardOptionsPanel;
  TCheckBox* CBLargeIcons;
  TCheckBox* CBHint1;
  TCheckBox* CBHint2;
  TLabel* LabelMenuAnimations;
  TComboBox* ComboBoxMenuAnimations;
  TPanel* EnhancedOptionsPanel;
  TLabel* Label3;
  TBevel* Bevel3;
  TCheckBox* CBMenusShowRecentItemsFirst;
  TCheckBox* CBShowFullMenusAfterDelay;
  TButton* BResetUsageData;
  TLabel* Label2;
  TBevel* Bevel2;
  TCheckBox* CBLargeIconsEx;
  TCheckBox* CBHint1Ex;
  TCheckBox* CBHint2Ex;
  TLabel* Label1;
  TComboBox* ComboBoxMenuAnimationsEx;
  TListBox* LAllCommands = nullptr;
  TCheckBox* CBShowCommandsWithShortCut = nullptr;
  TGroupBox* GroupBox1 = nullptr;
  TListBox* lbGroups = nullptr;
  TButton* btnGroupAdd = nullptr;
  TButton* btnGroupDelete = nullptr;
  TGroupBox* GroupBox2 = nullptr;
  TGroupItemsListBox* lbGroupItems = nullptr;
  TButton* btnGroupItemAdd = nullptr;
  TButton* btnGroupItemDelete = nullptr;
  TSpeedButton* btnMoveUp = nullptr;
  TSpeedButton* btnMoveDown = nullptr;
  // The window's own bars: the items of the designing popups.
  TdxBarManager* BarManager1 = nullptr;
  TdxBarPopupMenu* CategoriesPopupMenu = nullptr;
  TdxBarButton* CategoriesAdd = nullptr;
  TdxBarButton* CategoriesInsert = nullptr;
  TdxBarButton* CategoriesRename = nullptr;
  TdxBarButton* CategoriesVisible = nullptr;
  TdxBarCombo* CategoriesItemsVisible = nullptr;
  TdxBarButton* CategoriesDelete = nullptr;
  TdxBarPopupMenu* CommandsPopupMenu = nullptr;
  TdxBarButton* CommandsAdd = nullptr;
  TdxBarButton* CommandsDelete = nullptr;
  TdxBarButton* CommandsClear = nullptr;
  TdxBarButton* CommandsMoveUp = nullptr;
  TdxBarButton* CommandsMoveDown = nullptr;
  TdxBarButton* CommandsSubMenuEditor = nullptr;

  TCheckListBox* BarsList() const { return barsList_; }
  TCommandsListBox* CommandsList() const { return commandsList_; }
  // The "... modify" buttons (designing only; none otherwise).
  TCheckableButton* CategoriesPopupButton() const { return categoriesPopupButton_; }
  TCheckableButton* CommandsPopupButton() const { return commandsPopupButton_; }

  // The handlers, also run by the unit's update routines.
  void BarsListBoxClick(TObject* sender);
  void LCategoriesClick(TObject* sender);
  void LCommandsClick(TObject* sender);
  void PageControlChange(TObject* sender);
  void UpdateOptions();
  void UpdateHelpButton();
  void BarManagerStyleChanged();
  // The rows again after a bar changed: texts and check boxes.
  void UpdateBars();
  void UpdateItems();
  void UpdateItemsEx(TdxBarItem* item, bool reselect);
  void FullUpdateItems();
  // The designing pages: the All commands rows and columns, the groups
  // and the selected group's members.
  void UpdateAllCommands();
  void UpdateAllCommandsColumns();
  void UpdateGroups();
  void UpdateGroupItems();

 protected:
  void CreateParams(TCreateParams& params) override;
  void Dispatch(TMessage& msg) override;
  void Activate() override;

 private:
  void FormClose(TObject* sender, TCloseAction& action);
  void BBarNewClick(TObject* sender);
  void BBarRenameClick(TObject* sender);
  void BBarDeleteClick(TObject* sender);
  void BBarResetClick(TObject* sender);
  void BCloseClick(TObject* sender);
  void BHelpClick(TObject* sender);
  void CBMenusShowRecentItemsFirstClick(TObject* sender);
  void CBShowFullMenusAfterDelayClick(TObject* sender);
  void BResetUsageDataClick(TObject* sender);
  void CBLargeIconsClick(TObject* sender);
  void CBHint1Click(TObject* sender);
  void CBHint1ExClick(TObject* sender);
  void CBHint2Click(TObject* sender);
  void ComboBoxMenuAnimationsClick(TObject* sender);
  void SetAnimationRow(TLabel* label, TComboBox* combo);
  void CreateBarManager1();
  void CreateDesignPages();
  // Categories and commands while designing.
  void LCategoriesKeyDown(TObject* sender, WORD& key, TShiftState shift);
  void LCategoriesMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void LCategoriesDragOver(TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept);
  void LCategoriesDragDrop(TObject* sender, TObject* source, int x, int y);
  void CategoriesPopupMenuPopup(TObject* sender);
  void CategoriesAddClick(TObject* sender);
  void CategoriesInsertClick(TObject* sender);
  void CategoriesRenameClick(TObject* sender);
  void CategoriesVisibleClick(TObject* sender);
  void CategoriesItemsVisibleChange(TObject* sender);
  void CategoriesDeleteClick(TObject* sender);
  void LCommandsKeyDown(TObject* sender, WORD& key, TShiftState shift);
  void LCommandsRightPress(TObject* sender);
  void CommandsPopupMenuPopup(TObject* sender);
  void CommandsAddClick(TObject* sender);
  void CommandsDeleteClick(TObject* sender);
  void CommandsClearClick(TObject* sender);
  void CommandsMoveUpClick(TObject* sender);
  void CommandsMoveDownClick(TObject* sender);
  void CommandsSubMenuEditorClick(TObject* sender);
  void MoveCommand(int delta);
  // The category of the selected row (-1: none).
  int SelectedCategory();
  void InsertCategory(int row, int mode);
  // All commands.
  void LAllCommandsClick(TObject* sender);
  void LAllCommandsDrawItem(TWinControl* control, int index, TRect rect, TOwnerDrawState state);
  void CBShowCommandsWithShortCutClick(TObject* sender);
  // Groups.
  TdxBarGroup* SelectedGroup();
  void UpdateGroupEnables();
  void GroupsChanged();
  void lbGroupsClick(TObject* sender);
  void lbGroupsEnter(TObject* sender);
  void lbGroupItemsClick(TObject* sender);
  void lbGroupItemsEnter(TObject* sender);
  void GroupListKeyDown(TObject* sender, WORD& key, TShiftState shift);
  void btnGroupAddClick(TObject* sender);
  void btnGroupDeleteClick(TObject* sender);
  void btnGroupItemAddClick(TObject* sender);
  void btnGroupItemDeleteClick(TObject* sender);
  void btnMoveClick(TObject* sender);
  std::vector<int> GroupItemsMove(bool up);
  void RebuildCommands();
  TdxBar* SelectedBar();
  // The categories row of a category; -1 when it is not listed.
  int CategoryRow(int category);
  bool ManagerAlive() const;

  TCheckListBox* barsList_ = nullptr;
  TCommandsListBox* commandsList_ = nullptr;
  TCheckableButton* categoriesPopupButton_ = nullptr;
  TCheckableButton* commandsPopupButton_ = nullptr;
  bool passingActivation_ = false;  // while the activation goes on to the main form
  bool updating_ = false;
  int groupItemsLock_ = 0;
  int draggedCategory_ = -1;
  // Set while commands are deleted: their going rebuilds only the All
  // commands list.
  bool rebuildLock_ = false;
  int groupEnablesLock_ = 0;
  // The group items list was entered after the groups list.
  bool groupFocus_ = false;
  int nameWidth_ = 0, captionWidth_ = 0, shortCutWidth_ = 0;
  bool loadingOptions_ = false;
  TdxBarManager* barManager_ = nullptr;
};

// The open Customize window, or none.
TdxBarCustomizingForm* dxBarCustomizingForm();
