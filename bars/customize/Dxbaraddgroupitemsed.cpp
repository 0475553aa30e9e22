#include "Dxbaraddgroupitemsed.h"

#include "Dxbarcustform.h"

namespace {

// A header row starts with this mark, which is not shown.
constexpr char kHeaderMark = '~';

TPanel* MakePanel(TWinControl* form, const char* name, TAlign align, int width, int height) {
  auto* p = MakeControl<TPanel>(form, form, name, 0, 0, width, height);
  p->SetAlign(align);
  p->SetBevelOuter(bvNone);
  p->SetCaption("");
  return p;
}

void FillColor(HDC dc, const TRect& r, COLORREF color) {
  HBRUSH b = CreateSolidBrush(color);
  RECT rc = r;
  FillRect(dc, &rc, b);
  DeleteObject(b);
}

// The list's window class is its own, so that its style is the list's alone.
class TChooserListBox : public TListBox {
 public:
  using TListBox::TListBox;

 protected:
  void CreateParams(TCreateParams& params) override {
    TListBox::CreateParams(params);
    params.WindowClass = &ControlSuperclass("TdxBarGroupItemsListBox", "LISTBOX");
  }
};

}  // namespace

TfrmAddGroupItems::TfrmAddGroupItems(TComponent* owner) : TForm(owner) {
  SetName("frmAddGroupItems");
  SetCaption("Add Group Items");
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 364, 400);
  OnCreate = {this, &TfrmAddGroupItems::FormCreate};
  OnDestroy = {this, &TfrmAddGroupItems::FormDestroy};
  OnCloseQuery = {this, &TfrmAddGroupItems::FormCloseQuery};

  Panel1 = MakePanel(this, "Panel1", alBottom, 356, 41);
  Panel2 = MakePanel(this, "Panel2", alTop, 356, 8);
  Panel3 = MakePanel(this, "Panel3", alLeft, 8, 300);
  Panel4 = MakePanel(this, "Panel4", alRight, 8, 300);
  lbGroupItems = MakeControl<TChooserListBox>(this, this, "lbGroupItems", 8, 8, 340, 300);
  lbGroupItems->SetAlign(alClient);
  lbGroupItems->SetMultiSelect(true);
  lbGroupItems->SetStyle(lbOwnerDrawVariable);
  lbGroupItems->OnDrawItem = {this, &TfrmAddGroupItems::DrawRow};
  lbGroupItems->OnMeasureItem = {this, &TfrmAddGroupItems::MeasureRow};
  btnOk = MakeControl<TButton>(this, Panel1, "btnOk", 192, 9, 75, 25);
  btnOk->SetCaption("OK");
  btnOk->SetDefault(true);
  btnOk->SetModalResult(mrOk);
  btnCancel = MakeControl<TButton>(this, Panel1, "btnCancel", 273, 9, 75, 25);
  btnCancel->SetCaption("Cancel");
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);
  EndLoading();
}

void TfrmAddGroupItems::FormCreate(TObject*) {
  // The list paints every pixel of itself: no erasing, and a change of its
  // width repaints the halves of every row.
  previousWndProc_ = lbGroupItems->WindowProc;
  lbGroupItems->WindowProc = {this, &TfrmAddGroupItems::ListWndProc};
  lbGroupItems->HandleNeeded();
  HWND list = lbGroupItems->Handle();
  SetClassLongPtrA(list, GCL_STYLE, GetClassLongPtrA(list, GCL_STYLE) | CS_HREDRAW);
}

void TfrmAddGroupItems::FormDestroy(TObject*) {
  if (previousWndProc_) lbGroupItems->WindowProc = previousWndProc_;
}

void TfrmAddGroupItems::ListWndProc(TMessage& msg) {
  if (msg.Msg == WM_ERASEBKGND) {
    msg.Result = 1;
    return;
  }
  previousWndProc_(msg);
}

void TfrmAddGroupItems::Fill(TdxBarGroup* group) {
  group_ = group;
  TStrings* rows = lbGroupItems->Items();
  rows->BeginUpdate();
  rows->Clear();
  TdxBarManager* m = group->BarManager();
  if (m && m->GroupCount() > 1) {
    rows->Add(String(1, kHeaderMark) + "< Groups >");
    for (int i = 0; i < m->GroupCount(); ++i)
      if (TdxBarGroup* g = m->Groups(i); g != group && !g->IsDestroying()) rows->AddObject(g->Name(), g);
  }
  if (m)
    for (int c = 0; c < m->Categories()->Count(); ++c) {
      std::vector<TdxBarItem*> items;
      m->GetAllItemsByCategory(c, items);
      if (items.empty()) continue;
      rows->Add(String(1, kHeaderMark) + m->Categories()->Get(c));
      for (TdxBarItem* item : items) rows->AddObject(item->Caption(), item);
    }
  rows->EndUpdate();
}

void TfrmAddGroupItems::MeasureRow(TWinControl*, int, int& height) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, lbGroupItems->Font()->Handle());
  SIZE s{0, 0};
  GetTextExtentPoint32A(dc, "Qq", 2, &s);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  height = s.cy + 2;
}

void TfrmAddGroupItems::DrawRow(TWinControl*, int index, TRect rect, TOwnerDrawState state) {
  TCanvas* c = lbGroupItems->Canvas();
  HDC dc = c->Handle();
  TStrings* rows = lbGroupItems->Items();
  String text = rows->Get(index);
  TObject* object = rows->Objects(index);
  bool selected = state.Contains(odSelected);
  SetBkMode(dc, OPAQUE);
  if (!text.empty() && text[0] == kHeaderMark) {
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    RECT r = rect;
    String shown = text.substr(1);
    ExtTextOutA(dc, rect.left + 2, rect.top + 1, ETO_OPAQUE, &r, shown.c_str(), static_cast<UINT>(shown.size()), nullptr);
  } else {
    // Rows already in the group are greyed.
    auto* component = dynamic_cast<TComponent*>(object);
    bool member = group_ && component && group_->IndexOf(component) >= 0;
    COLORREF text_color, back;
    if (member) {
      text_color = GetSysColor(COLOR_BTNFACE);
      back = GetSysColor(COLOR_WINDOW);
    } else if (selected) {
      text_color = GetSysColor(COLOR_HIGHLIGHTTEXT);
      back = GetSysColor(COLOR_HIGHLIGHT);
    } else {
      text_color = GetSysColor(COLOR_WINDOWTEXT);
      back = GetSysColor(COLOR_WINDOW);
    }
    SetTextColor(dc, text_color);
    SetBkColor(dc, back);
    auto* item = dynamic_cast<TdxBarItem*>(object);
    int half = item ? rect.left + rect.Width() / 2 : rect.right;
    RECT left{rect.left, rect.top, half, rect.bottom};
    String shown = "   " + text;
    ExtTextOutA(dc, rect.left, rect.top + 1, ETO_OPAQUE | ETO_CLIPPED, &left, shown.c_str(),
                static_cast<UINT>(shown.size()), nullptr);
    if (item) {
      RECT right{half, rect.top, rect.right, rect.bottom};
      String name = item->Name();
      ExtTextOutA(dc, half + 2, rect.top + 1, ETO_OPAQUE | ETO_CLIPPED, &right, name.c_str(),
                  static_cast<UINT>(name.size()), nullptr);
      HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      HGDIOBJ oldPen = SelectObject(dc, pen);
      MoveToEx(dc, half, rect.top, nullptr);
      LineTo(dc, half, rect.bottom);
      SelectObject(dc, oldPen);
      DeleteObject(pen);
    }
  }
  // The rest of the list after the last row.
  if (index == rows->Count() - 1) {
    RECT client;
    GetClientRect(lbGroupItems->Handle(), &client);
    if (rect.bottom < client.bottom)
      FillColor(dc, TRect(client.left, rect.bottom, client.right, client.bottom), GetSysColor(COLOR_BTNFACE));
  }
}

void TfrmAddGroupItems::FormCloseQuery(TObject*, bool&) {
  if (ModalResult() != mrOk) return;
  Result.clear();
  for (int i = 0; i < lbGroupItems->Items()->Count(); ++i)
    if (lbGroupItems->Selected(i))
      if (auto* component = dynamic_cast<TComponent*>(lbGroupItems->Items()->Objects(i))) Result.push_back(component);
}

bool dxBarChooseGroupItem(TdxBarGroup* group, std::vector<TComponent*>& list) {
  if (!group) return false;
  TOwned<TfrmAddGroupItems> dialog(new TfrmAddGroupItems(nullptr));
  TfrmAddGroupItems* d = dialog.get();
  if (TdxBarCustomizingForm* form = dxBarCustomizingForm()) d->SetFont(form->Font());
  d->Fill(group);
  if (d->ShowModal() != mrOk) return false;
  list.insert(list.end(), d->Result.begin(), d->Result.end());
  return true;
}
