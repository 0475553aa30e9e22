// The chooser of the items and groups to add to a group of a designed
// manager.
#pragma once

#include <vector>

#include "bars/Dxbar.h"
#include "classlib/Extctrls.h"
#include "classlib/Stdctrls.h"

class TfrmAddGroupItems : public TForm {
 public:
  explicit TfrmAddGroupItems(TComponent* owner);

  TPanel* Panel1;
  TPanel* Panel2;
  TPanel* Panel3;
  TPanel* Panel4;
  TListBox* lbGroupItems;
  TButton* btnOk;
  TButton* btnCancel;

  // Rows: "~< Groups >" and the other groups when there are several, then
  // per category with items a "~" row with its name and its items.
  void Fill(TdxBarGroup* group);
  // The objects of the selected rows, added on OK.
  std::vector<TComponent*> Result;

 private:
  void FormCreate(TObject* sender);
  void FormDestroy(TObject* sender);
  void FormCloseQuery(TObject* sender, bool& canClose);
  void ListWndProc(TMessage& msg);
  void DrawRow(TWinControl* control, int index, TRect rect, TOwnerDrawState state);
  void MeasureRow(TWinControl* control, int index, int& height);
  TdxBarGroup* group_ = nullptr;
  TWndMethod previousWndProc_;
};

// Lets the user choose items and groups for the group; true when
// confirmed, with the chosen ones appended to list.
bool dxBarChooseGroupItem(TdxBarGroup* group, std::vector<TComponent*>& list);
