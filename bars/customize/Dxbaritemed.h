// The dialog that makes a new item of a registered item class in a
// category of a designed manager.
#pragma once

#include "bars/Dxbar.h"
#include "classlib/Stdctrls.h"

class TdxBarItemAddEditor : public TForm {
 public:
  explicit TdxBarItemAddEditor(TComponent* owner);

  TLabel* Label1;
  TLabel* Label2;
  TLabel* Label3;
  TLabel* Label4;
  TEdit* Edit1;
  TEdit* Edit2;
  TComboBox* ComboBox1;
  TComboBox* ComboBox2;
  TButton* BOk;
  TButton* BCancel;

  // The item made by OK (none before).
  TdxBarItem* Item = nullptr;
  TdxBarManager* BarManager = nullptr;

  // Proposes the name of a new item of the chosen type.
  void ComboBox1Click(TObject* sender);

 private:
  void FormShow(TObject* sender);
  void BOkClick(TObject* sender);
};

// The first free name for an item of the class: the class name without its
// first letter and the smallest number from 1 that no item of the manager
// has as its name (letter case ignored).
String dxBarNewItemName(TdxBarManager* manager, TdxBarItemClass itemClass);

// Asks for the type, name, caption and category of a new item and makes it,
// owned by the manager's owner; category is the row proposed. The new item,
// or none when cancelled.
TdxBarItem* dxBarItemAddEditor(TdxBarManager* manager, int category);
