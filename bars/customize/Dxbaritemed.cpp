#include "Dxbaritemed.h"

#include "Dxbarcustform.h"
#include "bars/Dxbarstrs.h"

namespace {

TLabel* MakeLabel(TdxBarItemAddEditor* form, const char* name, int top, const char* caption, TWinControl* focus) {
  auto* l = MakeControl<TLabel>(form, name, 8, top + 4, 47, 13);
  l->SetAutoSize(false);
  l->SetCaption(caption);
  l->SetFocusControl(focus);
  return l;
}

}  // namespace

TdxBarItemAddEditor::TdxBarItemAddEditor(TComponent* owner) : TForm(owner) {
  SetName("dxBarItemAddEditor");
  SetBorderStyle(bsDialog);
  SetFormStyle(fsStayOnTop);
  SetPosition(poScreenCenter);
  SetCaption("Command Bars: Add Item");
  SetClientWidth(263);
  SetClientHeight(150);
  OnShow = {this, &TdxBarItemAddEditor::FormShow};

  Edit1 = MakeControl<TEdit>(this, "Edit1", 61, 8, 194, 21);
  Edit2 = MakeControl<TEdit>(this, "Edit2", 61, 36, 194, 21);
  Edit2->SetText("New Item");
  ComboBox1 = MakeControl<TComboBox>(this, "ComboBox1", 61, 64, 194, 21);
  ComboBox1->SetStyle(csDropDownList);
  ComboBox1->SetDropDownCount(100);
  ComboBox1->OnClick = {this, &TdxBarItemAddEditor::ComboBox1Click};
  ComboBox2 = MakeControl<TComboBox>(this, "ComboBox2", 61, 92, 194, 21);
  ComboBox2->SetStyle(csDropDownList);
  Label1 = MakeLabel(this, "Label1", 8, "Name:", Edit1);
  Label2 = MakeLabel(this, "Label2", 36, "Caption:", Edit2);
  Label3 = MakeLabel(this, "Label3", 64, "Type:", ComboBox1);
  Label4 = MakeLabel(this, "Label4", 92, "Category:", ComboBox2);
  BOk = MakeControl<TButton>(this, "BOk", 101, 121, 75, 23);
  BOk->SetCaption("OK");
  BOk->SetDefault(true);
  BOk->SetModalResult(mrOk);
  BOk->OnClick = {this, &TdxBarItemAddEditor::BOkClick};
  BCancel = MakeControl<TButton>(this, "BCancel", 180, 121, 75, 23);
  BCancel->SetCaption("Cancel");
  BCancel->SetCancel(true);
  BCancel->SetModalResult(mrCancel);
  EndLoading();
}

String dxBarNewItemName(TdxBarManager* manager, TdxBarItemClass itemClass) {
  String base = String(itemClass->Name).substr(1);
  for (int n = 1;; ++n) {
    String name = base + IntToStr(n);
    bool taken = false;
    for (int i = 0; i < manager->ItemCount() && !taken; ++i) taken = SameText(manager->Items(i)->Name(), name);
    if (!taken) return name;
  }
}

void TdxBarItemAddEditor::ComboBox1Click(TObject*) {
  TdxBarItemClass itemClass = dxBarVisibleItemClass(ComboBox1->ItemIndex());
  if (itemClass && BarManager) Edit1->SetText(dxBarNewItemName(BarManager, itemClass));
}

void TdxBarItemAddEditor::FormShow(TObject*) { SetActiveControl(Edit1); }

void TdxBarItemAddEditor::BOkClick(TObject*) {
  TdxBarItemClass itemClass = dxBarVisibleItemClass(ComboBox1->ItemIndex());
  if (!itemClass || !BarManager) {
    SetModalResult(mrNone);
    return;
  }
  // A name the form cannot take is told and keeps the dialog open, with
  // nothing made.
  String name = Edit1->Text();
  String error;
  if (name.empty()) error = dxBarLoadStr(dxSBAR_COMMANDNAMECANNOTBEBLANK);
  TdxBarItem* item = nullptr;
  if (error.empty()) {
    try {
      item = itemClass->Create(BarManager->Owner() ? BarManager->Owner() : BarManager->MainForm());
      item->SetName(name);
    } catch (const Exception& e) {
      error = e.Message;
      if (item) item->Free();
      item = nullptr;
    }
  }
  if (!error.empty()) {
    SetModalResult(mrNone);
    Application->MessageBox(error, Application->Title, MB_ICONERROR);
    SetActiveControl(Edit1);
    return;
  }
  item->SetCategory(ComboBox2->ItemIndex());
  item->SetCaption(Edit2->Text());
  Item = item;
  dxBarDesignerModified(BarManager);
}

TdxBarItem* dxBarItemAddEditor(TdxBarManager* manager, int category) {
  TOwned<TdxBarItemAddEditor> dialog(new TdxBarItemAddEditor(nullptr));
  TdxBarItemAddEditor* d = dialog.get();
  if (TdxBarCustomizingForm* form = dxBarCustomizingForm()) d->SetFont(form->Font());
  d->BarManager = manager;
  TdxBarManagerCategories* categories = manager->Categories();
  for (int i = 0; i < categories->Count(); ++i) d->ComboBox2->Items()->Add(categories->Get(i));
  d->ComboBox2->SetItemIndex(category >= 0 && category < categories->Count() ? category : 0);
  for (int i = 0; i < dxBarVisibleItemCount(); ++i) d->ComboBox1->Items()->Add(dxBarVisibleItemClass(i)->Name);
  d->ComboBox1->SetItemIndex(0);
  d->ComboBox1Click(nullptr);
  if (d->ShowModal() != mrOk) return nullptr;
  return d->Item;
}
