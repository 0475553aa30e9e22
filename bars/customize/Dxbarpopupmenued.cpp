#include "Dxbarpopupmenued.h"

#include <algorithm>

#include "Dxbarcustform.h"
#include "bars/Dxbarcontrols.h"
#include "bars/Dxbarstrs.h"

namespace {
TdxBarSubMenuEditor* gEditor = nullptr;

// The window the Customize window belongs to: the designed form.
TCustomForm* OwnerForm(TdxBarItemLinks* links) {
  if (TdxBarCustomizingForm* form = dxBarCustomizingForm()) return form->BarManager()->MainForm();
  return links && links->BarManager() ? links->BarManager()->MainForm() : nullptr;
}

}  // namespace

TdxBarSubMenuEditor* dxBarSubMenuEditor() { return gEditor; }

TdxBarSubMenuEditor::TdxBarSubMenuEditor(TComponent* owner) : TForm(owner) {
  SetName("dxBarSubMenuEditor");
  Tag = 100;
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetClientWidth(196);
  SetClientHeight(4);
  OnActivate = {this, &TdxBarSubMenuEditor::FormActivate};
  OnClose = {this, &TdxBarSubMenuEditor::FormClose};
  OnDestroy = {this, &TdxBarSubMenuEditor::FormDestroy};
  EndLoading();
  SetCaption(dxBarLoadStr(dxSBAR_SUBMENUEDITORCAPTION));
}

TdxBarSubMenuEditor::~TdxBarSubMenuEditor() {
  if (gEditor == this) gEditor = nullptr;
}

void TdxBarSubMenuEditor::CreateParams(TCreateParams& p) {
  TForm::CreateParams(p);
  p.WindowClass = &ControlWindowClass("TdxBarSubMenuEditor", CS_SAVEBITS | CS_OWNDC);
  p.Style = WS_POPUP | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU;
  p.ExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
  if (TCustomForm* form = OwnerForm(itemLinks_); form && form->HandleAllocated()) p.WndParent = form->Handle();
}

TCustomdxBarControl* TdxBarSubMenuEditor::MenuWindow() const {
  return itemLinks_ ? itemLinks_->BarControl() : nullptr;
}

void TdxBarSubMenuEditor::SetItemLinks(TdxBarItemLinks* value) {
  if (value == itemLinks_) return;
  if (linksOwner_) RemoveFreeNotification(linksOwner_);
  HideMenu();
  itemLinks_ = value;
  linksOwner_ = value ? dynamic_cast<TComponent*>(value->Owner()) : nullptr;
  if (linksOwner_) FreeNotification(linksOwner_);
  if (!value) Go();
}

void TdxBarSubMenuEditor::Go() {
  if (gEditor == this) gEditor = nullptr;
  if (Dispatching())
    Release();
  else
    Free();
}

void TdxBarSubMenuEditor::Notification(TComponent* component, TOperation operation) {
  TForm::Notification(component, operation);
  if (operation == opRemove && component && component == linksOwner_) {
    // The links went with their owner.
    itemLinks_ = nullptr;
    linksOwner_ = nullptr;
    Go();
  }
}

void TdxBarSubMenuEditor::HideMenu() {
  if (itemLinks_) itemLinks_->DestroyBarControl();
}

void TdxBarSubMenuEditor::PlaceMenu() {
  auto* menu = dynamic_cast<TdxBarSubMenuControl*>(MenuWindow());
  if (!menu || !menu->HandleAllocated() || !HandleAllocated()) return;
  RECT r;
  GetWindowRect(Handle(), &r);
  SetWindowPos(menu->Handle(), nullptr, r.left, r.bottom, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void TdxBarSubMenuEditor::FormActivate(TObject*) { OpenMenu(); }

void TdxBarSubMenuEditor::OpenMenu() {
  if (!itemLinks_) return;
  TdxBarManager* m = itemLinks_->BarManager();
  if (m && m->Dragging())
    if (auto* sub = dynamic_cast<TCustomdxBarSubItem*>(itemLinks_->Owner()); sub && !sub->CanContainItem(m->DraggingItem()))
      return;
  if (!itemLinks_->BarControl()) {
    itemLinks_->CreateBarControl();
    auto* menu = dynamic_cast<TdxBarSubMenuControl*>(itemLinks_->BarControl());
    if (!menu) return;
    TdxBarControlRef ref(menu);
    menu->SetBounds(Left(), Top() + Height(), menu->Width(), menu->Height());
    menu->SetOwnerHeight(Height());
    menu->Show();
    if (!BarControlExists(ref)) return;
  }
  if (TCustomdxBarControl* menu = MenuWindow()) {
    menuWidth_ = menu->Width();
    SetWidth(menuWidth_);
  }
}

void TdxBarSubMenuEditor::FormClose(TObject*, TCloseAction& action) { action = caFree; }

void TdxBarSubMenuEditor::FormDestroy(TObject*) {
  HideMenu();
  if (linksOwner_) RemoveFreeNotification(linksOwner_);
  linksOwner_ = nullptr;
  itemLinks_ = nullptr;
  if (gEditor == this) gEditor = nullptr;
}

void TdxBarSubMenuEditor::Dispatch(TMessage& msg) {
  switch (msg.Msg) {
    case WM_GETMINMAXINFO: {
      TForm::Dispatch(msg);
      // Neither wider nor taller than the caption over the menu.
      if (TCustomdxBarControl* menu = MenuWindow()) menuWidth_ = menu->Width();
      if (menuWidth_ <= 0 || !HandleAllocated()) return;
      auto* info = reinterpret_cast<MINMAXINFO*>(msg.LParam);
      RECT r;
      GetWindowRect(Handle(), &r);
      POINT size{menuWidth_, r.bottom - r.top};
      info->ptMinTrackSize = size;
      info->ptMaxTrackSize = size;
      info->ptMaxSize = size;
      return;
    }
    case WM_WINDOWPOSCHANGED: {
      TForm::Dispatch(msg);
      auto* pos = reinterpret_cast<const WINDOWPOS*>(msg.LParam);
      if (pos && !(pos->flags & SWP_NOMOVE)) PlaceMenu();
      return;
    }
    case WM_NCLBUTTONDOWN:
      if (msg.WParam == HTCLOSE) HideMenu();
      TForm::Dispatch(msg);
      return;
    default:
      TForm::Dispatch(msg);
  }
}

void ShowdxBarSubMenuEditor(TdxBarItemLinks* itemLinks) {
  if (!itemLinks) return;
  if (TdxBarManager* m = itemLinks->BarManager()) {
    m->Customizing(true);
    if (m->IsCustomizing())
      if (TdxBarCustomizingForm* form = dxBarCustomizingForm()) form->SelectPage(1);
  }
  if (!gEditor) gEditor = new TdxBarSubMenuEditor(nullptr);
  TdxBarSubMenuEditor* editor = gEditor;
  editor->SetClientHeight(0);
  editor->SetItemLinks(itemLinks);
  if (gEditor != editor) return;
  ProcessMouseMessages();
  if (!editor->Visible()) {
    // Beside the Customize window, on its monitor's work area.
    if (TdxBarCustomizingForm* form = dxBarCustomizingForm(); form && form->HandleAllocated()) {
      RECT r;
      GetWindowRect(form->Handle(), &r);
      TRect work = GetWorkArea(TPoint(r.left, r.top));
      int left = std::max<int>(work.left, std::min<int>(r.right + 8, work.right - editor->Width()));
      editor->SetBounds(left, r.top, editor->Width(), editor->Height());
    }
  }
  editor->Show();
  if (gEditor == editor) editor->OpenMenu();
}
