#include "Dxbarcustform.h"

#include <algorithm>
#include <utility>

#include <mmsystem.h>
#include <windowsx.h>

#include "Dxbaraddgroupitemsed.h"
#include "Dxbaritemed.h"
#include "Dxbarnameed.h"
#include "Dxbarpopupmenued.h"
#include "bars/Dxbarquickcust.h"
#include "bars/Dxbarstrs.h"
#include "bars/Dxbarwinitems.h"

namespace {

TdxBarCustomizingForm* gForm = nullptr;
// Set while the window goes, so that leaving customizing mode does not
// destroy it a second time.
bool gClosing = false;
// The managers' forms disabled while the window is open.
std::vector<HWND> gDisabledWindows;

void EnableDisabledWindows() {
  std::vector<HWND> windows;
  windows.swap(gDisabledWindows);
  for (HWND w : windows)
    if (IsWindow(w)) EnableWindow(w, TRUE);
}

TSize TextSize(TFont* font, const String& text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font->Handle());
  SIZE s{0, 0};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &s);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return TSize{s.cx, s.cy};
}

TPanel* MakePanel(TWinControl* form, TWinControl* parent, const char* name, TAlign align, int width, int height) {
  auto* p = MakeControl<TPanel>(form, parent, name, 0, 0, width, height);
  p->SetAlign(align);
  p->SetBevelOuter(bvNone);
  p->SetCaption("");
  return p;
}

TLabel* MakeLabel(TWinControl* form, TWinControl* parent, const char* name, int left, int top, const String& caption) {
  auto* l = MakeControl<TLabel>(form, parent, name, left, top, 0, 13);
  l->SetCaption(caption);
  return l;
}

TButton* MakeButton(TWinControl* form, TWinControl* parent, const char* name, int left, int top, int width,
                    int height, const String& caption) {
  auto* b = MakeControl<TButton>(form, parent, name, left, top, width, height);
  b->SetCaption(caption);
  return b;
}

TCheckBox* MakeCheck(TWinControl* form, TWinControl* parent, const char* name, int left, int top,
                     const String& caption) {
  auto* c = MakeControl<TCheckBox>(form, parent, name, left, top, 300, 17);
  c->SetCaption(caption);
  return c;
}

void FillRectColor(HDC dc, const TRect& r, TColor color) {
  HBRUSH b = CreateSolidBrush(ColorToRGB(color));
  RECT rc = r;
  FillRect(dc, &rc, b);
  DeleteObject(b);
}

void FrameRectColor(HDC dc, const TRect& r, COLORREF color) {
  HBRUSH b = CreateSolidBrush(color);
  RECT rc = r;
  FrameRect(dc, &rc, b);
  DeleteObject(b);
}

// The small right-pointing triangle of sub menus and drop-down buttons.
void DrawRightTriangle(HDC dc, int x, int y, COLORREF color) {
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = SelectObject(dc, pen);
  for (int i = 0; i < 3; ++i) {
    MoveToEx(dc, x + i, y + i, nullptr);
    LineTo(dc, x + i, y + 7 - i);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

}  // namespace

// ---------------------------------------------------------------- bars list

TCheckListBox::TCheckListBox(TComponent* owner, TdxBarManager* manager) : TListBox(owner), manager_(manager) {
  SetStyle(lbOwnerDrawFixed);
}

TdxBar* TCheckListBox::Bar(int index) const {
  if (index < 0 || index >= Items()->Count()) return nullptr;
  auto* bar = static_cast<TdxBar*>(Items()->Objects(index));
  return manager_->Bars()->IndexOf(bar) >= 0 ? bar : nullptr;
}

void TCheckListBox::RepaintCheck(int index) {
  if (!HandleAllocated() || index < 0 || index >= Items()->Count()) return;
  TRect r = ItemRect(index);
  r.right = r.left + ItemHeight();
  RECT rc = r;
  InvalidateRect(Handle(), &rc, FALSE);
  UpdateWindow(Handle());
}

void TCheckListBox::Toggle(int index) {
  TdxBar* bar = Bar(index);
  if (!bar) return;
  if (bar->CanClose()) {
    bar->SetVisible(!bar->Visible());
    RepaintCheck(index);
  } else {
    SystemDialogs()->PlaySystemSound("SystemDefault", SND_ASYNC);
  }
}

void TCheckListBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
  checkSize_ = ItemHeight();
  TCanvas* c = Canvas();
  HDC dc = c->Handle();
  TRect text = rect;
  text.left += checkSize_;
  c->FillRect(text);
  TdxBar* bar = Bar(index);
  String caption = bar ? bar->Caption() : String();
  TRect tr = text;
  tr.left += 2;
  c->DrawText(caption, tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  TRect box(rect.left, rect.top, rect.left + checkSize_, rect.bottom);
  FillRectColor(dc, box, Color());
  int size = checkSize_ - 2;
  RECT check{rect.left + 1, rect.top + (rect.Height() - size) / 2, 0, 0};
  check.right = check.left + size;
  check.bottom = check.top + size;
  UINT flags = DFCS_BUTTONCHECK;
  if (bar && bar->Visible()) flags |= DFCS_CHECKED;
  if (bar && !bar->CanClose()) flags |= DFCS_INACTIVE;
  DrawFrameControl(dc, &check, DFC_BUTTON, flags);
}

void TCheckListBox::KeyPress(char& key) {
  if (key == ' ') {
    Toggle(ItemIndex());
    key = 0;
  }
  TListBox::KeyPress(key);
}

void TCheckListBox::Dispatch(TMessage& msg) {
  switch (msg.Msg) {
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      TPoint p(GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam));
      int index = ItemAtPos(p, true);
      TRect r = index >= 0 ? ItemRect(index) : TRect();
      bool inCheck = index >= 0 && p.x - r.left < ItemHeight();
      // A double click in the check box is a second press there.
      if (msg.Msg == WM_LBUTTONDBLCLK && inCheck) msg.Msg = WM_LBUTTONDOWN;
      if (msg.Msg != WM_LBUTTONDOWN && msg.Msg != WM_LBUTTONDBLCLK && index >= 0 && index != ItemIndex()) {
        // Other buttons select as well.
        SetFocus();
        SetItemIndex(index);
        Click();
      }
      TListBox::Dispatch(msg);
      if (inCheck && HandleAllocated()) Toggle(index);
      return;
    }
    default:
      TListBox::Dispatch(msg);
  }
}

// ---------------------------------------------------------------- commands list

TCommandsListBox::TCommandsListBox(TComponent* owner, TdxBarManager* manager) : TListBox(owner), manager_(manager) {
  SetStyle(lbOwnerDrawVariable);
  SetItemHeight(22);
  ControlStyle << csOpaque;
  ControlStyle >> csCaptureMouse;
}

TdxBarItem* TCommandsListBox::Item(int index) const {
  if (index < 0 || index >= Items()->Count()) return nullptr;
  return static_cast<TdxBarItem*>(Items()->Objects(index));
}

void TCommandsListBox::MeasureItem(int, int& height) { height = 22; }

namespace {

void DrawButtonRow(TCanvas* canvas, TdxBarManager* manager, TdxBarItem* item, const TRect& rect, bool selected,
                   bool flat) {
  HDC dc = canvas->Handle();
  TColor textColor = selected && !flat ? clHighlightText : clBtnText;
  TColor back = selected ? (flat ? TColor(manager->FlatToolbarsSelColor()) : clHighlight) : (flat ? clWindow : clBtnFace);
  FillRectColor(dc, rect, back);
  int cellWidth = flat ? rect.Height() : 23;
  TRect cell(rect.left, rect.top, rect.left + cellWidth, rect.bottom);
  if (flat) {
    if (!selected) FillRectColor(dc, cell, clBtnFace);
  } else {
    HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(clBtnShadow));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, rect.left + 23, rect.top, nullptr);
    LineTo(dc, rect.left + 23, rect.bottom);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  TBitmap* glyph = item->Glyph();
  bool fromBitmap = glyph && !glyph->Empty();
  TCustomImageList* images = manager->Images();
  bool hasImage = fromBitmap || (images && item->ImageIndex() >= 0 && item->ImageIndex() < images->Count());
  if (hasImage) {
    int gw = fromBitmap ? glyph->Width() : images->Width();
    int gh = fromBitmap ? glyph->Height() : images->Height();
    TRect g(cell.left + (cell.Width() - gw) / 2, cell.top + (cell.Height() - gh) / 2, 0, 0);
    g.right = g.left + gw;
    g.bottom = g.top + gh;
    TRect fill = cell;
    if (flat) InflateRect(reinterpret_cast<RECT*>(&fill), -1, -1);
    HBRUSH brush = CreateSolidBrush(ColorToRGB(flat && !selected ? clBtnFace : back));
    TransparentDraw(dc, brush, fill, g, fromBitmap ? glyph : nullptr, fromBitmap ? nullptr : images,
                    item->ImageIndex(), true, false, flat, selected, false, false, manager->ImageListBkColor());
    DeleteObject(brush);
  }
  if (selected && !flat) {
    RECT c = cell;
    DrawEdge(dc, &c, BDR_RAISEDINNER, BF_RECT);
  }
  // The arrow part of drop-down buttons and the sub menus' triangle.
  int right = rect.right;
  auto* button = dynamic_cast<TdxBarButton*>(item);
  auto* container = dynamic_cast<TCustomdxBarContainerItem*>(item);
  bool dropDown = button && button->ButtonStyle() == bsDropDown;
  bool triangle = dropDown || (dynamic_cast<TCustomdxBarSubItem*>(item) && !(container && container->HideWhenRun()));
  COLORREF textRGB = ColorToRGB(textColor);
  if (dropDown) {
    TRect arrow(rect.right - 13, rect.top, rect.right, rect.bottom);
    RECT a = arrow;
    if (flat) {
      if (selected)
        FrameFlatSelRect(dc, arrow);
      else
        FrameRectColor(dc, arrow, GetSysColor(COLOR_BTNSHADOW));
    } else if (selected) {
      DrawEdge(dc, &a, BDR_RAISEDINNER, BF_RECT);
    } else {
      DrawEdge(dc, &a, EDGE_ETCHED, BF_LEFT);
    }
    right -= 13;
  }
  if (triangle) DrawRightTriangle(dc, rect.right - 9, rect.top + 7, textRGB);
  String caption = GetTextOf(item->Caption());
  if (container && container->HideWhenRun()) caption = "(" + caption + ")";
  TRect tr(flat ? rect.left + rect.Height() + 10 : rect.left + 24 + 2, rect.top, right - 2, rect.bottom);
  canvas->Font()->SetColor(textColor);
  SetBkMode(dc, TRANSPARENT);
  canvas->DrawText(caption, tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (selected && flat) FrameFlatSelRect(dc, rect);
}

void DrawEditRow(TCanvas* canvas, TdxBarManager* manager, TdxBarItem* item, const TRect& rect, bool selected,
                 bool flat) {
  HDC dc = canvas->Handle();
  TColor textColor = selected && !flat ? clHighlightText : clBtnText;
  TColor back = selected ? (flat ? TColor(manager->FlatToolbarsSelColor()) : clHighlight) : (flat ? clWindow : clBtnFace);
  FillRectColor(dc, rect, back);
  String caption = GetTextOf(item->Caption());
  int boxWidth = canvas->TextWidth(caption) + (flat ? 11 : 3);
  TRect tr(rect.left + 2, rect.top, rect.left + boxWidth, rect.bottom);
  canvas->Font()->SetColor(textColor);
  SetBkMode(dc, TRANSPARENT);
  canvas->DrawText(caption, tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  TRect field(rect.left + boxWidth + 4, rect.top + 1, rect.right, rect.bottom - 1);
  if (field.left >= field.right) return;
  RECT f = field;
  if (flat) {
    if (selected)
      FrameFlatSelRect(dc, field);
    else
      FrameRectColor(dc, field, GetSysColor(COLOR_BTNSHADOW));
    InflateRect(&f, -1, -1);
  } else {
    DrawEdge(dc, &f, selected ? EDGE_SUNKEN : EDGE_ETCHED, BF_RECT | BF_ADJUST);
  }
  FillRectColor(dc, TRect(f), clWindow);
  if (dynamic_cast<TCustomdxBarCombo*>(item)) {
    TRect arrow(f.right - 11, f.top, f.right, f.bottom);
    FillRectColor(dc, arrow, clBtnFace);
    DrawItemArrow(dc, arrow, atDown, true, false, flat);
  }
}

}  // namespace

void DrawCommandRow(TCanvas* canvas, TdxBarManager* manager, TdxBarItem* item, const TRect& rect, bool selected) {
  bool flat = manager->Style() == bmsFlat;
  if (dynamic_cast<TdxBarEdit*>(item))
    DrawEditRow(canvas, manager, item, rect, selected, flat);
  else
    DrawButtonRow(canvas, manager, item, rect, selected, flat);
}

void TCommandsListBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
  TdxBarItem* item = Item(index);
  if (!item) return;
  DrawCommandRow(Canvas(), manager_, item, rect, state.Contains(odSelected));
  if (state.Contains(odFocused) && manager_->Style() != bmsFlat) {
    RECT f = rect;
    InflateRect(&f, -2, -2);
    ::DrawFocusRect(Canvas()->Handle(), &f);
  }
}

void TCommandsListBox::Dispatch(TMessage& msg) {
  switch (msg.Msg) {
    case CN_DRAWITEM: {
      // No full-row focus rectangle; with no rows nothing at all.
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(msg.LParam);
      msg.Result = 1;
      if (static_cast<int>(d->itemID) < 0 || static_cast<int>(d->itemID) >= Items()->Count()) return;
      TCanvas* c = Canvas();
      c->SetHandle(d->hDC);
      c->Font()->Assign(Font());
      c->Brush()->Assign(Brush());
      DrawItem(static_cast<int>(d->itemID), d->rcItem, OwnerDrawState(d->itemState));
      // The rest of the list below the last row.
      if (static_cast<int>(d->itemID) == Items()->Count() - 1) {
        RECT client;
        GetClientRect(Handle(), &client);
        if (d->rcItem.bottom < client.bottom)
          FillRectColor(d->hDC, TRect(client.left, d->rcItem.bottom, client.right, client.bottom), Color());
      }
      c->SetHandle(nullptr);
      return;
    }
    case WM_ERASEBKGND: {
      // Only below the last row.
      auto dc = reinterpret_cast<HDC>(msg.WParam);
      RECT client;
      GetClientRect(Handle(), &client);
      int n = Items()->Count();
      if (n > 0) {
        TRect last = ItemRect(n - 1);
        client.top = std::max<LONG>(client.top, last.bottom);
      }
      if (client.top < client.bottom) FillRectColor(dc, TRect(client), Color());
      msg.Result = 1;
      return;
    }
    case WM_MOUSEACTIVATE: {
      TListBox::Dispatch(msg);
      POINT p;
      GetCursorPos(&p);
      ::ScreenToClient(Handle(), &p);
      int index = ItemAtPos(TPoint(p.x, p.y), true);
      if (index >= 0 && index != ItemIndex()) {
        SetItemIndex(index);
        Click();
      }
      return;
    }
    case WM_SETFOCUS:
      TListBox::Dispatch(msg);
      if (ItemIndex() < 0 && Items()->Count() > 0) {
        SetItemIndex(0);
        Click();
      }
      return;
    case WM_LBUTTONDOWN: {
      TListBox::Dispatch(msg);
      TPoint p(GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam));
      int index = ItemAtPos(p, true);
      if (index < 0 || index != ItemIndex() || !HandleAllocated()) return;
      // A press on the selected row may start dragging the command.
      Click();
      TPoint s = ClientToScreen(p);
      if (DragDetect(Handle(), POINT{s.x, s.y}))
        if (TdxBarItem* item = Item(index)) manager_->DragAndDrop(item, nullptr);
      return;
    }
    case WM_RBUTTONDOWN: {
      TPoint p(GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam));
      SetFocus();
      int index = ItemAtPos(p, true);
      if (index >= 0) {
        SetItemIndex(index);
        Click();
      }
      TListBox::Dispatch(msg);
      if (OnRightPress && HandleAllocated()) OnRightPress(this);
      return;
    }
    default:
      TListBox::Dispatch(msg);
  }
}

// ---------------------------------------------------------------- group members

TGroupItemsListBox::TGroupItemsListBox(TComponent* owner, TdxBarManager* manager)
    : TListBox(owner), manager_(manager) {
  SetStyle(lbOwnerDrawVariable);
  SetMultiSelect(true);
}

void TGroupItemsListBox::MeasureItem(int index, int& height) {
  if (dynamic_cast<TdxBarItem*>(Items()->Objects(index))) {
    height = 22;
    return;
  }
  height = TextSize(Font(), "0").cy + 4;
}

void TGroupItemsListBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
  TObject* object = Items()->Objects(index);
  bool selected = state.Contains(odSelected);
  if (auto* item = dynamic_cast<TdxBarItem*>(object)) {
    DrawCommandRow(Canvas(), manager_, item, rect, selected);
    return;
  }
  TCanvas* c = Canvas();
  FillRectColor(c->Handle(), rect, selected ? clHighlight : clWindow);
  c->Font()->SetColor(selected ? clHighlightText : clWindowText);
  SetBkMode(c->Handle(), TRANSPARENT);
  TRect r = rect;
  r.left += 4;
  c->DrawText(Items()->Get(index), r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

// ---------------------------------------------------------------- "... modify" buttons

TCheckableButton::TCheckableButton(TComponent* owner) : TGraphicControl(owner) {
  ControlStyle >> csCaptureMouse;
}

void TCheckableButton::SetChecked(bool value) {
  if (value == checked_) return;
  checked_ = value;
  Invalidate();
}

void TCheckableButton::Paint() {
  TCanvas* c = Canvas();
  HDC dc = c->Handle();
  TRect r = ClientRect();
  FillRectColor(dc, r, Parent() ? Parent()->Color() : clBtnFace);
  TCustomForm* form = GetParentForm(this);
  bool active = form && form->HandleAllocated() && GetActiveWindow() == form->Handle();
  if (checked_ || (hot_ && active)) {
    RECT e = r;
    DrawEdge(dc, &e, checked_ ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  }
  if (checked_) OffsetRect(reinterpret_cast<RECT*>(&r), 1, 1);
  c->Font()->Assign(Font());
  c->Font()->SetColor(clBtnText);
  SetBkMode(dc, TRANSPARENT);
  c->DrawText(Caption(), r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

void TCheckableButton::Dispatch(TMessage& msg) {
  switch (msg.Msg) {
    case WM_MOUSEMOVE:
      if (!hot_) {
        hot_ = true;
        TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, Handle(), 0};
        TrackMouseEvent(&tme);
        Invalidate();
      }
      TGraphicControl::Dispatch(msg);
      return;
    case WM_MOUSELEAVE:
      hot_ = false;
      Invalidate();
      msg.Result = 0;
      return;
    default:
      TGraphicControl::Dispatch(msg);
  }
}

void TCheckableButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  // The press that closed the popup (handled while it was open, or still
  // to come) opens nothing.
  if (poppedUp_ || closedByPress_) {
    if (poppedUp_) pressedWhileUp_ = true;
    closedByPress_ = false;
    return;
  }
  if (!popupMenu_ || !HandleAllocated()) return;
  SetChecked(true);
  UpdateWindow(Handle());
  TPoint p = ClientToScreen(TPoint(0, Height()));
  std::shared_ptr<bool> alive = alive_;
  poppedUp_ = true;
  pressedWhileUp_ = false;
  popupMenu_->PopupEx(p.x, p.y, 0, Height(), true, nullptr);
  if (!*alive) return;
  poppedUp_ = false;
  SetChecked(false);
  POINT cursor;
  GetCursorPos(&cursor);
  RECT wr;
  GetWindowRect(Handle(), &wr);
  // A button still held there is that press, unless it came already.
  if (!pressedWhileUp_ && LeftButtonPressed() && PtInRect(&wr, cursor)) closedByPress_ = true;
}

std::vector<int> dxBarGatherRows(const std::vector<bool>& selected, bool up) {
  int n = static_cast<int>(selected.size());
  std::vector<int> chosen, others;
  for (int i = 0; i < n; ++i) (selected[static_cast<size_t>(i)] ? chosen : others).push_back(i);
  std::vector<int> order;
  if (chosen.empty()) {
    for (int i = 0; i < n; ++i) order.push_back(i);
    return order;
  }
  int count = static_cast<int>(chosen.size());
  // Where the block starts among all rows.
  int start = up ? std::max(0, chosen.front() - 1) : std::min(n - count, chosen.back() + 2 - count);
  order = others;
  order.insert(order.begin() + start, chosen.begin(), chosen.end());
  return order;
}

// ---------------------------------------------------------------- the window

TdxBarCustomizingForm::TdxBarCustomizingForm(TdxBarManager* manager)
    : TForm(manager->MainForm()), barManager_(manager) {
  // The window is no part of a designed form it belongs to.
  SetDesigning(false);
  SetName("dxBarCustomizingForm");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetPosition(poScreenCenter);
  SetClientWidth(366);
  SetClientHeight(310);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  OnClose = {this, &TdxBarCustomizingForm::FormClose};

  Panel4 = MakePanel(this, this, "Panel4", alTop, 366, 8);
  Panel1 = MakePanel(this, this, "Panel1", alBottom, 366, 36);
  Panel2 = MakePanel(this, this, "Panel2", alLeft, 6, 266);
  Panel3 = MakePanel(this, this, "Panel3", alRight, 6, 266);
  BHelp = MakeControl<TBitBtn>(this, Panel1, "BHelp", 6, 8, 24, 23);
  BHelp->OnClick = {this, &TdxBarCustomizingForm::BHelpClick};
  BClose = MakeButton(this, Panel1, "BClose", 285, 8, 75, 23, "Close");
  BClose->SetCancel(true);
  BClose->SetDefault(true);
  BClose->SetModalResult(mrOk);
  BClose->OnClick = {this, &TdxBarCustomizingForm::BCloseClick};

  PageControl = MakeControl<TPageControl>(this, this, "PageControl", 6, 8, 354, 266);
  PageControl->SetAlign(alClient);
  PageControl->OnChange = {this, &TdxBarCustomizingForm::PageControlChange};
  auto page = [&](const char* name, const char* caption) {
    auto* p = MakeControl<TTabSheet>(this, nullptr, name);
    p->SetPageControl(PageControl);
    p->SetCaption(caption);
    return p;
  };
  TabSheet1 = page("TabSheet1", " Toolbars ");
  TabSheet2 = page("TabSheet2", " Commands ");
  TabSheet3 = page("TabSheet3", " Options ");
  TabSheet4 = page("TabSheet4", " All commands ");
  TabSheet5 = page("TabSheet5", "Groups");

  // Toolbars.
  LabelToobars = MakeLabel(this, TabSheet1, "LabelToobars", 4, 4, "Toolb&ars:");
  barsList_ = new TCheckListBox(this, manager);
  barsList_->SetName("BarsListBox");
  barsList_->SetParent(TabSheet1);
  barsList_->SetBounds(4, 20, 227, 213);
  barsList_->OnClick = {this, &TdxBarCustomizingForm::BarsListBoxClick};
  BBarNew = MakeButton(this, TabSheet1, "BBarNew", 239, 21, 104, 22, "&New...");
  BBarNew->OnClick = {this, &TdxBarCustomizingForm::BBarNewClick};
  BBarRename = MakeButton(this, TabSheet1, "BBarRename", 239, 50, 104, 22, "R&ename...");
  BBarRename->OnClick = {this, &TdxBarCustomizingForm::BBarRenameClick};
  BBarDelete = MakeButton(this, TabSheet1, "BBarDelete", 239, 79, 104, 22, "&Delete");
  BBarDelete->OnClick = {this, &TdxBarCustomizingForm::BBarDeleteClick};
  BBarReset = MakeButton(this, TabSheet1, "BBarReset", 239, 108, 104, 22, "&Reset...");
  BBarReset->OnClick = {this, &TdxBarCustomizingForm::BBarResetClick};

  // Commands.
  Panel6 = MakePanel(this, TabSheet2, "Panel6", alTop, 346, 25);
  Panel5 = MakePanel(this, TabSheet2, "Panel5", alLeft, 5, 200);
  Panel8 = MakePanel(this, TabSheet2, "Panel8", alRight, 5, 200);
  Panel7 = MakePanel(this, TabSheet2, "Panel7", alClient, 336, 200);
  LabelCategories = MakeLabel(this, Panel6, "LabelCategories", 6, 8, "Cate&gories:");
  LabelCommands = MakeLabel(this, Panel6, "LabelCommands", 148, 8, "Comman&ds:");
  Panel9 = MakePanel(this, Panel7, "Panel9", alBottom, 336, 66);
  LCategories = MakeControl<TListBox>(this, Panel7, "LCategories", 0, 0, 135, 140);
  LCategories->SetAlign(alLeft);
  LCategories->SetItemHeight(13);
  LCategories->OnClick = {this, &TdxBarCustomizingForm::LCategoriesClick};
  commandsList_ = new TCommandsListBox(this, manager);
  commandsList_->SetName("LCommands");
  commandsList_->SetParent(Panel7);
  commandsList_->SetBounds(142, 0, 194, 140);
  commandsList_->SetAlign(alRight);
  commandsList_->SetColor(clBtnFace);
  commandsList_->OnClick = {this, &TdxBarCustomizingForm::LCommandsClick};
  Bevel1 = MakeControl<TBevel>(this, Panel9, "Bevel1", 0, 10, 336, 2);
  Bevel1->SetShape(bsTopLine);
  LabelDescription = MakeLabel(this, Panel9, "LabelDescription", 0, 4, "Description  ");
  DescriptionLabel = MakeControl<TLabel>(this, Panel9, "DescriptionLabel", 0, 20, 335, 40);
  DescriptionLabel->SetAutoSize(false);
  DescriptionLabel->SetWordWrap(true);
  DescriptionLabel->SetShowAccelChar(false);
  DescriptionLabel->SetCaption("");

  // Options.
  StandardOptionsPanel = MakePanel(this, TabSheet3, "StandardOptionsPanel", alClient, 346, 238);
  CBLargeIcons = MakeCheck(this, StandardOptionsPanel, "CBLargeIcons", 24, 38, "&Large icons");
  CBLargeIcons->OnClick = {this, &TdxBarCustomizingForm::CBLargeIconsClick};
  CBHint1 = MakeCheck(this, StandardOptionsPanel, "CBHint1", 24, 63, "Show Tool&Tips on toolbars");
  CBHint1->OnClick = {this, &TdxBarCustomizingForm::CBHint1Click};
  CBHint2 = MakeCheck(this, StandardOptionsPanel, "CBHint2", 24, 85, "Show s&hortcut keys in ToolTips");
  CBHint2->OnClick = {this, &TdxBarCustomizingForm::CBHint2Click};
  LabelMenuAnimations = MakeLabel(this, StandardOptionsPanel, "LabelMenuAnimations", 24, 152, "&Menu animations:");
  ComboBoxMenuAnimations = MakeControl<TComboBox>(this, StandardOptionsPanel, "ComboBoxMenuAnimations", 134, 148, 93, 21);
  ComboBoxMenuAnimations->SetStyle(csDropDownList);
  ComboBoxMenuAnimations->OnChange = {this, &TdxBarCustomizingForm::ComboBoxMenuAnimationsClick};
  LabelMenuAnimations->SetFocusControl(ComboBoxMenuAnimations);

  EnhancedOptionsPanel = MakePanel(this, TabSheet3, "EnhancedOptionsPanel", alClient, 346, 238);
  Bevel3 = MakeControl<TBevel>(this, EnhancedOptionsPanel, "Bevel3", 8, 14, 330, 2);
  Bevel3->SetShape(bsTopLine);
  Label3 = MakeLabel(this, EnhancedOptionsPanel, "Label3", 8, 8, "Personalized Menus and Toolbars  ");
  CBMenusShowRecentItemsFirst = MakeCheck(this, EnhancedOptionsPanel, "CBMenusShowRecentItemsFirst", 20, 32,
                                          "Me&nus show recently used commands first");
  CBMenusShowRecentItemsFirst->OnClick = {this, &TdxBarCustomizingForm::CBMenusShowRecentItemsFirstClick};
  CBShowFullMenusAfterDelay = MakeCheck(this, EnhancedOptionsPanel, "CBShowFullMenusAfterDelay", 36, 52,
                                        "Show f&ull menus after a short delay");
  CBShowFullMenusAfterDelay->OnClick = {this, &TdxBarCustomizingForm::CBShowFullMenusAfterDelayClick};
  BResetUsageData = MakeButton(this, EnhancedOptionsPanel, "BResetUsageData", 20, 76, 119, 22, "&Reset my usage data");
  BResetUsageData->OnClick = {this, &TdxBarCustomizingForm::BResetUsageDataClick};
  Bevel2 = MakeControl<TBevel>(this, EnhancedOptionsPanel, "Bevel2", 8, 114, 330, 2);
  Bevel2->SetShape(bsTopLine);
  Label2 = MakeLabel(this, EnhancedOptionsPanel, "Label2", 8, 108, "Other  ");
  CBLargeIconsEx = MakeCheck(this, EnhancedOptionsPanel, "CBLargeIconsEx", 20, 132, "&Large icons");
  CBLargeIconsEx->OnClick = {this, &TdxBarCustomizingForm::CBLargeIconsClick};
  CBHint1Ex = MakeCheck(this, EnhancedOptionsPanel, "CBHint1Ex", 20, 152, "Show Tool&Tips on toolbars");
  CBHint1Ex->OnClick = {this, &TdxBarCustomizingForm::CBHint1ExClick};
  CBHint2Ex = MakeCheck(this, EnhancedOptionsPanel, "CBHint2Ex", 36, 172, "Show s&hortcut keys in ToolTips");
  CBHint2Ex->OnClick = {this, &TdxBarCustomizingForm::CBHint2Click};
  Label1 = MakeLabel(this, EnhancedOptionsPanel, "Label1", 20, 200, "&Menu animations:");
  ComboBoxMenuAnimationsEx = MakeControl<TComboBox>(this, EnhancedOptionsPanel, "ComboBoxMenuAnimationsEx", 132, 196, 93, 21);
  ComboBoxMenuAnimationsEx->SetStyle(csDropDownList);
  ComboBoxMenuAnimationsEx->OnChange = {this, &TdxBarCustomizingForm::ComboBoxMenuAnimationsClick};
  Label1->SetFocusControl(ComboBoxMenuAnimationsEx);
  CreateDesignPages();
  EndLoading();
  CreateBarManager1();

  // The manager's font, the texts and the measured sizes.
  Font()->SetName(manager->Font()->Name());
  Font()->SetCharset(manager->Font()->Charset());
  SetCaption(dxBarLoadStr(dxSBAR_CAPTION));
  TabSheet1->SetCaption(dxBarLoadStr(dxSBAR_TABSHEET1));
  TabSheet2->SetCaption(dxBarLoadStr(dxSBAR_TABSHEET2));
  TabSheet3->SetCaption(dxBarLoadStr(dxSBAR_TABSHEET3));
  BClose->SetCaption(dxBarLoadStr(dxSBAR_CLOSE));
  int closeWidth = TextSize(Font(), BClose->Caption()).cx + 49;
  BClose->SetBounds(Panel1->Width() - Panel3->Width() - closeWidth, BClose->Top(), closeWidth, BClose->Height());
  UpdateHelpButton();

  barsList_->SetItemHeight(TextSize(Font(), "0").cy + 2);
  BBarReset->SetVisible(!manager->IsDesigning() && manager->CanReset());
  LabelToobars->SetFocusControl(barsList_);
  LabelToobars->SetCaption(dxBarLoadStr(dxSBAR_TOOLBARS));
  BBarNew->SetCaption(dxBarLoadStr(dxSBAR_TNEW));
  BBarRename->SetCaption(dxBarLoadStr(dxSBAR_TRENAME));
  BBarDelete->SetCaption(dxBarLoadStr(dxSBAR_TDELETE));
  BBarReset->SetCaption(dxBarLoadStr(dxSBAR_TRESET));
  LabelCommands->SetFocusControl(commandsList_);
  LabelCategories->SetFocusControl(LCategories);
  LabelCategories->SetCaption(dxBarLoadStr(dxSBAR_CATEGORIES));
  LabelCommands->SetCaption(dxBarLoadStr(dxSBAR_COMMANDS));
  LabelDescription->SetCaption(dxBarLoadStr(dxSBAR_DESCRIPTION));
  if (manager->IsDesigning()) {
    auto modify = [&](const char* name, int left, int width, TdxBarPopupMenu* popup) {
      auto* b = MakeControl<TCheckableButton>(this, Panel6, name, left, 6, width, 17);
      b->SetCaption(dxBarLoadStr(dxSBAR_MODIFY));
      b->SetPopupMenu(popup);
      return b;
    };
    categoriesPopupButton_ = modify("CategoriesPopupButton", 65, 75, CategoriesPopupMenu);
    commandsPopupButton_ = modify("CommandsPopupButton", 207, 134, CommandsPopupMenu);
    // The keys, presses and drags of the designing popups.
    LCategories->OnKeyDown = {this, &TdxBarCustomizingForm::LCategoriesKeyDown};
    LCategories->OnMouseDown = {this, &TdxBarCustomizingForm::LCategoriesMouseDown};
    LCategories->OnDragOver = {this, &TdxBarCustomizingForm::LCategoriesDragOver};
    LCategories->OnDragDrop = {this, &TdxBarCustomizingForm::LCategoriesDragDrop};
    LCategories->SetDragMode(dmAutomatic);
    commandsList_->OnKeyDown = {this, &TdxBarCustomizingForm::LCommandsKeyDown};
    commandsList_->OnRightPress = {this, &TdxBarCustomizingForm::LCommandsRightPress};
  }
  CategoriesAdd->SetCaption(dxBarLoadStr(dxSBAR_ADD));
  CategoriesInsert->SetCaption(dxBarLoadStr(dxSBAR_INSERT));
  CategoriesRename->SetCaption(dxBarLoadStr(dxSBAR_RENAME));
  CategoriesVisible->SetCaption(dxBarLoadStr(dxSBAR_VISIBLE));
  CategoriesDelete->SetCaption(dxBarLoadStr(dxSBAR_DELETE));
  CommandsAdd->SetCaption(dxBarLoadStr(dxSBAR_ADD));
  CommandsDelete->SetCaption(dxBarLoadStr(dxSBAR_DELETE));
  CommandsClear->SetCaption(dxBarLoadStr(dxSBAR_CLEAR));
  CommandsMoveUp->SetCaption(dxBarLoadStr(dxSBAR_MOVEUP));
  CommandsMoveDown->SetCaption(dxBarLoadStr(dxSBAR_MOVEDOWN));
  CommandsSubMenuEditor->SetCaption(dxBarLoadStr(dxSBAR_SUBMENUEDITOR));

  if (manager->Style() == bmsStandard) {
    CBLargeIcons->SetCaption(dxBarLoadStr(dxSBAR_PERSMENUSANDTOOLBARS + 5));
    CBHint1->SetCaption(dxBarLoadStr(dxSBAR_PERSMENUSANDTOOLBARS + 6));
    CBHint2->SetCaption(dxBarLoadStr(dxSBAR_PERSMENUSANDTOOLBARS + 7));
    SetAnimationRow(LabelMenuAnimations, ComboBoxMenuAnimations);
  } else {
    Label3->SetCaption(dxBarLoadStr(dxSBAR_PERSMENUSANDTOOLBARS));
    CBMenusShowRecentItemsFirst->SetCaption(dxBarLoadStr(dxSBAR_PERSMENUSANDTOOLBARS + 1));
    CBShowFullMenusAfterDelay->SetCaption(dxBarLoadStr(dxSBAR_PERSMENUSANDTOOLBARS + 2));
    BResetUsageData->SetCaption(dxBarLoadStr(dxSBAR_PERSMENUSANDTOOLBARS + 3));
    BResetUsageData->SetWidth(TextSize(Font(), BResetUsageData->Caption()).cx + 17);
    Label2->SetCaption(dxBarLoadStr(dxSBAR_PERSMENUSANDTOOLBARS + 4));
    CBLargeIconsEx->SetCaption(dxBarLoadStr(dxSBAR_PERSMENUSANDTOOLBARS + 5));
    CBHint1Ex->SetCaption(dxBarLoadStr(dxSBAR_PERSMENUSANDTOOLBARS + 6));
    CBHint2Ex->SetCaption(dxBarLoadStr(dxSBAR_PERSMENUSANDTOOLBARS + 7));
    SetAnimationRow(Label1, ComboBoxMenuAnimationsEx);
  }
  // A style switched while the window is open shows the other panel: both
  // animation combos have their entries.
  if (ComboBoxMenuAnimations->Items()->Count() == 0) SetAnimationRow(LabelMenuAnimations, ComboBoxMenuAnimations);
  if (ComboBoxMenuAnimationsEx->Items()->Count() == 0) SetAnimationRow(Label1, ComboBoxMenuAnimationsEx);

  // The group lines start after their captions.
  for (auto [label, bevel] : {std::pair{LabelDescription, Bevel1}, std::pair{Label3, Bevel3}, std::pair{Label2, Bevel2}}) {
    int right = bevel->Left() + bevel->Width();
    int left = label->Left() + label->Width();
    bevel->SetBounds(left, bevel->Top(), std::max(0, right - left), bevel->Height());
  }

  if (!manager->IsDesigning()) {
    TabSheet4->SetTabVisible(false);
    TabSheet5->SetTabVisible(false);
  }
  PageControl->SetActivePage(TabSheet1);

  TdxBars* bars = manager->Bars();
  int first = -1;
  for (int i = 0; i < bars->Count(); ++i) {
    TdxBar* bar = bars->Items(i);
    if (bar->Hidden() && !manager->IsDesigning()) continue;
    int row = barsList_->Items()->AddObject(bar->Caption(), bar);
    if (first < 0 && bar->Visible()) first = row;
  }
  barsList_->SetItemIndex(first);

  TdxBarManagerCategories* categories = manager->Categories();
  for (int i = 0; i < categories->Count(); ++i)
    if (manager->IsDesigning() || manager->CategoryVisible(i)) LCategories->Items()->Add(categories->Get(i));
  if (LCategories->Items()->Count() > 0) LCategories->SetItemIndex(0);
  LCategoriesClick(nullptr);

  BarManagerStyleChanged();
  UpdateOptions();
  UpdateAllCommands();
  UpdateGroups();
  BarsListBoxClick(nullptr);
}

TdxBarCustomizingForm::~TdxBarCustomizingForm() {
  if (!gClosing && gForm == this) {
    gClosing = true;
    EnableDisabledWindows();
    gForm = nullptr;
    if (ManagerAlive()) barManager_->Customizing(false);
    gClosing = false;
  }
  if (gForm == this) gForm = nullptr;
  if (ManagerAlive() && barManager_->IsDesigning()) dxBarDesignerSelect(barManager_);
}

bool TdxBarCustomizingForm::ManagerAlive() const {
  return dxBarManagerList && dxBarManagerList->IndexOf(barManager_) >= 0 && !barManager_->IsDestroying();
}

void TdxBarCustomizingForm::CreateParams(TCreateParams& p) {
  TForm::CreateParams(p);
  p.WindowClass = &ControlWindowClass("TdxBarCustomizingForm", CS_SAVEBITS | CS_OWNDC);
  p.Style = WS_POPUP | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU;
  p.ExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
  if (TCustomForm* main = barManager_->MainForm(); main && main->HandleAllocated()) p.WndParent = main->Handle();
}

void TdxBarCustomizingForm::Dispatch(TMessage& msg) {
  switch (msg.Msg) {
    case WM_ACTIVATE: {
      TCustomForm* main = barManager_->MainForm();
      if (main && main->HandleAllocated() && reinterpret_cast<HWND>(msg.LParam) == main->Handle() &&
          LOWORD(msg.WParam) != WA_INACTIVE) {
        // The main form echoes the activation passed on to it below: the
        // default handling would take the focus from this window's control.
        if (passingActivation_) {
          msg.Result = 0;
          return;
        }
        // The disabled main form was activated and hands the activation on:
        // this window takes it over once that activation is done.
        if (GetActiveWindow() != Handle()) {
          PostMessageA(Handle(), WM_TAKEACTIVATION, 0, 0);
          msg.Result = 0;
          return;
        }
      }
      TForm::Dispatch(msg);
      // The main form's caption and its floating bars stay active while
      // this window is used.
      if (main && main->HandleAllocated() && reinterpret_cast<HWND>(msg.LParam) != main->Handle()) {
        passingActivation_ = true;
        struct TReset {
          bool& Flag;
          ~TReset() { Flag = false; }
        } reset{passingActivation_};
        SendMessageA(main->Handle(), WM_ACTIVATE, msg.WParam, msg.LParam);
        SendMessageA(main->Handle(), WM_NCACTIVATE, LOWORD(msg.WParam) != WA_INACTIVE, 0);
      }
      return;
    }
    case WM_TAKEACTIVATION: {
      // Still wanted only while the main form is the disabled active window.
      TCustomForm* main = barManager_->MainForm();
      HWND active = GetActiveWindow();
      if (main && main->HandleAllocated() && active == main->Handle() && !IsWindowEnabled(active) && IsWindowVisible(Handle()))
        SetForegroundWindow(Handle());
      msg.Result = 0;
      return;
    }
    case WM_DESTROY:
      TForm::Dispatch(msg);
      // The window goes with its owner: customizing ends.
      if (!gClosing && !IsDestroying() && gForm == this) {
        gClosing = true;
        EnableDisabledWindows();
        gForm = nullptr;
        if (ManagerAlive()) barManager_->Customizing(false);
        gClosing = false;
      }
      return;
    default:
      TForm::Dispatch(msg);
  }
}

void TdxBarCustomizingForm::Activate() {
  TForm::Activate();
  // Not while a link's customizing popup is open.
  if (!dxBarCustomizingPopup()) PageControlChange(nullptr);
}

void TdxBarCustomizingForm::FormClose(TObject*, TCloseAction& action) {
  EnableDisabledWindows();
  action = caFree;
}

void TdxBarCustomizingForm::UpdateVisibility(const WINDOWPOS& pos) {
  if (!HandleAllocated()) return;
  if (pos.flags & SWP_SHOWWINDOW) ShowWindow(Handle(), SW_SHOW);
  if (pos.flags & SWP_HIDEWINDOW) ShowWindow(Handle(), SW_HIDE);
}

void TdxBarCustomizingForm::SelectPage(int page) {
  PageControl->SetActivePageIndex(page);
  PageControlChange(nullptr);
}

void TdxBarCustomizingForm::PageControlChange(TObject*) {
  TTabSheet* page = PageControl->ActivePage();
  bool designing = barManager_->IsDesigning();
  auto* selected = dynamic_cast<TdxBarItem*>(designing ? dxBarDesignerSelection() : nullptr);
  if (selected && selected->BarManager() != barManager_) selected = nullptr;
  if (page == TabSheet1) {
    BarsListBoxClick(nullptr);
  } else if (page == TabSheet2) {
    if (selected)
      UpdateItemsEx(selected, false);
    else
      LCommandsClick(nullptr);
  } else if (page == TabSheet4) {
    int row = selected ? LAllCommands->Items()->IndexOfObject(selected) : -1;
    if (row >= 0)
      LAllCommands->SetItemIndex(row);
    else
      LAllCommandsClick(nullptr);
  } else if (page == TabSheet5) {
    if (TdxBarGroup* group = SelectedGroup()) dxBarDesignerSelect(group);
  }
}

void TdxBarCustomizingForm::UpdateHelpButton() {
  BHelp->SetGlyph(barManager_->HelpButtonGlyph());
  BHelp->SetVisible(barManager_->ShowHelpButton());
}

void TdxBarCustomizingForm::SetAnimationRow(TLabel* label, TComboBox* combo) {
  label->SetCaption(dxBarLoadStr(dxSBAR_MENUANIMATIONS));
  int x = label->Left() + label->Width() + 10;
  if (x > combo->Left()) combo->SetLeft(x);
  TStrings* items = combo->Items();
  items->Clear();
  int widest = 0;
  for (int i = 0; i < 4; ++i) {
    String text = dxBarLoadStr(dxSBAR_MENUANIM1 + i);
    items->Add(text);
    widest = std::max(widest, static_cast<int>(TextSize(Font(), text).cx));
  }
  combo->SetWidth(widest + 54);
}

void TdxBarCustomizingForm::BarManagerStyleChanged() {
  BarManager1->SetStyle(barManager_->Style());
  commandsList_->SetColor(barManager_->Style() == bmsFlat ? clWindow : clBtnFace);
  commandsList_->Invalidate();
  lbGroupItems->Invalidate();
}

// ---------------------------------------------------------------- toolbars page

TdxBar* TdxBarCustomizingForm::SelectedBar() { return barsList_->Bar(barsList_->ItemIndex()); }

void TdxBarCustomizingForm::BarsListBoxClick(TObject* sender) {
  TdxBar* bar = barsList_->Items()->Count() > 0 ? SelectedBar() : nullptr;
  bool designing = barManager_->IsDesigning();
  bool renamable = bar && (designing || !bar->LoadedWithForm());
  BBarRename->SetEnabled(renamable);
  BBarDelete->SetEnabled(renamable && (designing || bar->CanClose()));
  BBarReset->SetEnabled(bar && bar->CanReset());
  if (designing && bar && sender) dxBarDesignerSelect(bar);
}

void TdxBarCustomizingForm::UpdateBars() {
  TStrings* rows = barsList_->Items();
  // The rows of bars freed elsewhere go; the selection keeps its bar, or
  // its row number when that bar went.
  int selected = barsList_->ItemIndex();
  bool gone = false;
  for (int i = rows->Count() - 1; i >= 0; --i) {
    if (barsList_->Bar(i)) continue;
    rows->Delete(i);
    if (selected > i) --selected;
    gone = true;
  }
  if (gone) barsList_->SetItemIndex(std::min(selected, rows->Count() - 1));
  for (int i = 0; i < rows->Count(); ++i) {
    TdxBar* bar = barsList_->Bar(i);
    if (rows->Get(i) != bar->Caption()) {
      int selected = barsList_->ItemIndex();
      rows->Put(i, bar->Caption());
      if (selected == i) barsList_->SetItemIndex(i);
    }
  }
  BarsListBoxClick(nullptr);
  if (barsList_->HandleAllocated()) {
    for (int i = 0; i < rows->Count(); ++i) barsList_->RepaintCheck(i);
  }
}

void TdxBarCustomizingForm::BBarNewClick(TObject*) {
  String name = barManager_->Bars()->GetUniqueToolbarName(dxBarLoadStr(dxSBAR_NEWTOOLBARCAPTION));
  if (!dxBarEditName(name, 0, 0, barManager_, nullptr)) return;
  TdxBar* bar = barManager_->Bars()->Add();
  bar->SetCaption(name);
  RECT wr;
  GetWindowRect(Handle(), &wr);
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  GetMonitorInfoA(MonitorFromPoint(POINT{wr.left, wr.top}, MONITOR_DEFAULTTONEAREST), &mi);
  int left = wr.left - 50;
  if (left < mi.rcWork.left) left = wr.right + 10;
  int top = wr.top;
  if (mi.rcWork.top > top) top = mi.rcWork.top + 10;
  bar->SetFloatLeft(left);
  bar->SetFloatTop(top);
  // A new toolbar floats at that place.
  bar->SetDockingStyle(dsNone);
  bar->SetVisible(true);
  int row = barsList_->Items()->AddObject(bar->Caption(), bar);
  barsList_->SetItemIndex(row);
  BarsListBoxClick(nullptr);
}

void TdxBarCustomizingForm::BBarRenameClick(TObject*) {
  int row = barsList_->ItemIndex();
  TdxBar* bar = SelectedBar();
  if (!bar) return;
  String name = bar->Caption();
  if (!dxBarEditName(name, 0, 1, barManager_, bar)) return;
  barsList_->Items()->Put(row, name);
  bar->SetCaption(name);
  barsList_->SetItemIndex(row);
  BarsListBoxClick(nullptr);
}

void TdxBarCustomizingForm::BBarDeleteClick(TObject*) {
  int row = barsList_->ItemIndex();
  TdxBar* bar = SelectedBar();
  if (!bar) return;
  if (Application->MessageBox(Format(dxBarLoadStr(dxSBAR_WANTTODELETETOOLBAR), barsList_->Items()->Get(row)),
                              Application->Title, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
    return;
  barsList_->Items()->Delete(row);
  int count = barsList_->Items()->Count();
  barsList_->SetItemIndex(row < count ? row : count - 1);
  barManager_->Bars()->Delete(bar->Index());
  BarsListBoxClick(nullptr);
}

void TdxBarCustomizingForm::BBarResetClick(TObject*) {
  if (TdxBar* bar = SelectedBar()) bar->ResetWithConfirmation();
}

// ---------------------------------------------------------------- commands page

int TdxBarCustomizingForm::CategoryRow(int category) {
  if (category < 0 || category >= barManager_->Categories()->Count()) return -1;
  if (barManager_->IsDesigning()) return category;
  if (!barManager_->CategoryVisible(category)) return -1;
  int row = 0;
  for (int i = 0; i < category; ++i)
    if (barManager_->CategoryVisible(i)) ++row;
  return row;
}

void TdxBarCustomizingForm::RebuildCommands() {
  TStrings* rows = commandsList_->Items();
  rows->BeginUpdate();
  rows->Clear();
  int row = LCategories->ItemIndex();
  if (row >= 0) {
    int category = barManager_->IsDesigning() ? row : barManager_->GetCategoryRealIndex(row);
    std::vector<TdxBarItem*> items;
    barManager_->GetItemsByCategory(category, items);
    for (TdxBarItem* item : items) rows->AddObject(item->Caption(), item);
  }
  rows->EndUpdate();
}

void TdxBarCustomizingForm::LCategoriesClick(TObject*) {
  RebuildCommands();
  DescriptionLabel->SetCaption("");
}

void TdxBarCustomizingForm::LCommandsClick(TObject*) {
  barManager_->SetSelectedItem(nullptr);
  TdxBarItem* item = commandsList_->Item(commandsList_->ItemIndex());
  DescriptionLabel->SetCaption(item ? item->Description() : String());
  if (DescriptionLabel->Parent() && DescriptionLabel->Parent()->HandleAllocated())
    UpdateWindow(DescriptionLabel->Parent()->Handle());
  if (barManager_->IsDesigning() && !updating_) {
    if (item)
      dxBarDesignerSelect(item);
    else
      dxBarDesignerSelect(barManager_);
  }
}

void TdxBarCustomizingForm::UpdateItems() {
  commandsList_->Invalidate();
  bool updating = updating_;
  updating_ = true;
  LCommandsClick(nullptr);
  updating_ = updating;
  UpdateAllCommandsColumns();
}

void TdxBarCustomizingForm::UpdateItemsEx(TdxBarItem* item, bool reselect) {
  if (!item) return;
  bool updating = updating_;
  updating_ = true;
  int row = CategoryRow(item->Category());
  // A category not listed (hidden) keeps the selected row.
  if (row >= 0 && (reselect || LCategories->ItemIndex() != row)) {
    LCategories->SetItemIndex(row);
    RebuildCommands();
  }
  int itemRow = commandsList_->Items()->IndexOfObject(item);
  if (itemRow >= 0) commandsList_->SetItemIndex(itemRow);
  LCommandsClick(nullptr);
  updating_ = updating;
}

void TdxBarCustomizingForm::FullUpdateItems() {
  if (!rebuildLock_) {
    bool updating = updating_;
    updating_ = true;
    int row = commandsList_->ItemIndex();
    RebuildCommands();
    int count = commandsList_->Items()->Count();
    commandsList_->SetItemIndex(std::min(row, count - 1));
    LCommandsClick(nullptr);
    updating_ = updating;
  }
  UpdateAllCommands();
  // A group's members go with their items.
  UpdateGroupItems();
  if (!rebuildLock_ && PageControl->ActivePage() == TabSheet4) PageControlChange(nullptr);
}

// ---------------------------------------------------------------- options page

void TdxBarCustomizingForm::UpdateOptions() {
  bool loading = loadingOptions_;
  loadingOptions_ = true;
  TdxBarManager* m = barManager_;
  bool standard = m->Style() == bmsStandard;
  StandardOptionsPanel->SetVisible(standard);
  EnhancedOptionsPanel->SetVisible(!standard);
  CBMenusShowRecentItemsFirst->SetChecked(m->MenusShowRecentItemsFirst());
  CBShowFullMenusAfterDelay->SetChecked(m->ShowFullMenusAfterDelay());
  CBShowFullMenusAfterDelay->SetEnabled(CBMenusShowRecentItemsFirst->Checked());
  CBLargeIcons->SetChecked(m->LargeIcons());
  CBLargeIconsEx->SetChecked(m->LargeIcons());
  CBHint1->SetChecked(m->ShowHint());
  CBHint1Ex->SetChecked(m->ShowHint());
  CBHint2->SetChecked(m->ShowShortCutInHint());
  CBHint2Ex->SetChecked(m->ShowShortCutInHint());
  CBHint2Ex->SetEnabled(CBHint1Ex->Checked());
  ComboBoxMenuAnimations->SetItemIndex(m->MenuAnimations());
  ComboBoxMenuAnimationsEx->SetItemIndex(m->MenuAnimations());
  loadingOptions_ = loading;
}

void TdxBarCustomizingForm::CBMenusShowRecentItemsFirstClick(TObject*) {
  if (loadingOptions_) return;
  CBShowFullMenusAfterDelay->SetEnabled(CBMenusShowRecentItemsFirst->Checked());
  barManager_->SetMenusShowRecentItemsFirst(CBMenusShowRecentItemsFirst->Checked());
}

void TdxBarCustomizingForm::CBShowFullMenusAfterDelayClick(TObject*) {
  if (loadingOptions_) return;
  barManager_->SetShowFullMenusAfterDelay(CBShowFullMenusAfterDelay->Checked());
}

void TdxBarCustomizingForm::BResetUsageDataClick(TObject*) { barManager_->ResetUsageDataWithConfirmation(); }

void TdxBarCustomizingForm::CBLargeIconsClick(TObject* sender) {
  if (loadingOptions_) return;
  if (auto* box = dynamic_cast<TCheckBox*>(sender)) barManager_->SetLargeIcons(box->Checked());
}

void TdxBarCustomizingForm::CBHint1Click(TObject*) {
  if (loadingOptions_) return;
  barManager_->SetShowHint(CBHint1->Checked());
}

void TdxBarCustomizingForm::CBHint1ExClick(TObject*) {
  if (loadingOptions_) return;
  CBHint2Ex->SetEnabled(CBHint1Ex->Checked());
  barManager_->SetShowHint(CBHint1Ex->Checked());
}

void TdxBarCustomizingForm::CBHint2Click(TObject* sender) {
  if (loadingOptions_) return;
  if (auto* box = dynamic_cast<TCheckBox*>(sender)) barManager_->SetShowShortCutInHint(box->Checked());
}

void TdxBarCustomizingForm::ComboBoxMenuAnimationsClick(TObject* sender) {
  if (loadingOptions_) return;
  auto* combo = dynamic_cast<TComboBox*>(sender);
  if (combo && combo->ItemIndex() >= 0)
    barManager_->SetMenuAnimations(static_cast<TdxBarMenuAnimations>(combo->ItemIndex()));
}

// ---------------------------------------------------------------- buttons

void TdxBarCustomizingForm::BCloseClick(TObject*) { Close(); }

void TdxBarCustomizingForm::BHelpClick(TObject*) {
  if (barManager_->IsDesigning()) return;
  barManager_->DoHelpButtonClick();
  if (barManager_->HelpContext() != 0) Application->HelpContext(barManager_->HelpContext());
}

// ---------------------------------------------------------------- the window's own bars

void TdxBarCustomizingForm::CreateBarManager1() {
  BarManager1 = new TdxBarManager(this);
  BarManager1->SetName("BarManager1");
  BarManager1->SetUseSystemFont(false);
  BarManager1->SetFont(barManager_->Font());
  BarManager1->SetStretchGlyphs(false);
  TStringList categories;
  categories.Add("Categories");
  categories.Add("Commands");
  BarManager1->SetCategories(&categories);

  auto popup = [&](const char* name, TNotifyEvent onPopup) {
    auto* p = new TdxBarPopupMenu(this);
    p->SetName(name);
    p->OnPopup = onPopup;
    return p;
  };
  auto button = [&](const char* name, int category, const char* caption, TShortCut shortCut,
                    void (TdxBarCustomizingForm::*click)(TObject*)) {
    auto* b = new TdxBarButton(this);
    b->SetName(name);
    b->SetCategory(category);
    b->SetCaption(caption);
    b->SetShortCut(shortCut);
    b->OnClick = {this, click};
    return b;
  };
  auto link = [](TdxBarPopupMenu* menu, TdxBarItem* item, bool beginGroup) {
    TdxBarItemLink* l = menu->ItemLinks()->Add();
    l->SetItem(item);
    l->SetBeginGroup(beginGroup);
  };

  CategoriesPopupMenu = popup("CategoriesPopupMenu", {this, &TdxBarCustomizingForm::CategoriesPopupMenuPopup});
  CategoriesAdd = button("CategoriesAdd", 0, "Add...", 0, &TdxBarCustomizingForm::CategoriesAddClick);
  CategoriesInsert = button("CategoriesInsert", 0, "Insert...", VK_INSERT, &TdxBarCustomizingForm::CategoriesInsertClick);
  CategoriesRename = button("CategoriesRename", 0, "Rename...", 0, &TdxBarCustomizingForm::CategoriesRenameClick);
  CategoriesVisible = button("CategoriesVisible", 0, "Visible", 0, &TdxBarCustomizingForm::CategoriesVisibleClick);
  CategoriesVisible->SetButtonStyle(bsChecked);
  CategoriesItemsVisible = new TdxBarCombo(this);
  CategoriesItemsVisible->SetName("CategoriesItemsVisible");
  CategoriesItemsVisible->SetCategory(0);
  CategoriesItemsVisible->SetCaption("Items Visible:");
  CategoriesItemsVisible->SetShowCaption(true);
  CategoriesItemsVisible->SetWidth(100);
  for (const char* value : {"Never", "InCustomizing", "Always"}) CategoriesItemsVisible->Items()->Add(value);
  CategoriesItemsVisible->OnChange = {this, &TdxBarCustomizingForm::CategoriesItemsVisibleChange};
  CategoriesDelete = button("CategoriesDelete", 0, "Delete", VK_DELETE, &TdxBarCustomizingForm::CategoriesDeleteClick);
  link(CategoriesPopupMenu, CategoriesAdd, false);
  link(CategoriesPopupMenu, CategoriesInsert, false);
  link(CategoriesPopupMenu, CategoriesRename, false);
  link(CategoriesPopupMenu, CategoriesVisible, true);
  link(CategoriesPopupMenu, CategoriesItemsVisible, false);
  link(CategoriesPopupMenu, CategoriesDelete, true);

  CommandsPopupMenu = popup("CommandsPopupMenu", {this, &TdxBarCustomizingForm::CommandsPopupMenuPopup});
  CommandsAdd = button("CommandsAdd", 1, "Add...", VK_INSERT, &TdxBarCustomizingForm::CommandsAddClick);
  CommandsDelete = button("CommandsDelete", 1, "Delete", VK_DELETE, &TdxBarCustomizingForm::CommandsDeleteClick);
  CommandsClear = button("CommandsClear", 1, "Clear", 0, &TdxBarCustomizingForm::CommandsClearClick);
  CommandsMoveUp = button("CommandsMoveUp", 1, "Move Up", scCtrl | VK_UP, &TdxBarCustomizingForm::CommandsMoveUpClick);
  CommandsMoveDown =
      button("CommandsMoveDown", 1, "Move Down", scCtrl | VK_DOWN, &TdxBarCustomizingForm::CommandsMoveDownClick);
  CommandsSubMenuEditor =
      button("CommandsSubMenuEditor", 1, "SubMenu Editor...", 0, &TdxBarCustomizingForm::CommandsSubMenuEditorClick);
  link(CommandsPopupMenu, CommandsAdd, false);
  link(CommandsPopupMenu, CommandsDelete, false);
  link(CommandsPopupMenu, CommandsClear, false);
  link(CommandsPopupMenu, CommandsMoveUp, true);
  link(CommandsPopupMenu, CommandsMoveDown, false);
  link(CommandsPopupMenu, CommandsSubMenuEditor, true);
}

// ---------------------------------------------------------------- the designing pages

namespace {

// A small black triangle pointing up or down on a transparent ground.
void MakeArrowGlyph(TBitmap* glyph, bool up) {
  glyph->SetSize(9, 9);
  TCanvas* c = glyph->Canvas();
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(TRect(0, 0, 9, 9));
  for (int i = 0; i < 4; ++i) {
    // Each row narrower towards the tip.
    int y = up ? 6 - i : 2 + i;
    for (int x = 1 + i; x <= 7 - i; ++x) c->SetPixel(x, y, clBlack);
  }
}

}  // namespace

void TdxBarCustomizingForm::CreateDesignPages() {
  LAllCommands = MakeControl<TListBox>(this, TabSheet4, "LAllCommands", 4, 4, 338, 204);
  LAllCommands->SetStyle(lbOwnerDrawFixed);
  LAllCommands->SetItemHeight(16);
  LAllCommands->OnDrawItem = {this, &TdxBarCustomizingForm::LAllCommandsDrawItem};
  LAllCommands->OnClick = {this, &TdxBarCustomizingForm::LAllCommandsClick};
  CBShowCommandsWithShortCut = MakeCheck(this, TabSheet4, "CBShowCommandsWithShortCut", 4, 214,
                                         "Show commands that may have a shortcut");
  CBShowCommandsWithShortCut->SetChecked(true);
  CBShowCommandsWithShortCut->OnClick = {this, &TdxBarCustomizingForm::CBShowCommandsWithShortCutClick};

  GroupBox1 = MakeControl<TGroupBox>(this, TabSheet5, "GroupBox1", 4, 2, 152, 232);
  GroupBox1->SetCaption(" Groups ");
  lbGroups = MakeControl<TListBox>(this, GroupBox1, "lbGroups", 8, 18, 136, 174);
  lbGroups->OnClick = {this, &TdxBarCustomizingForm::lbGroupsClick};
  lbGroups->OnEnter = {this, &TdxBarCustomizingForm::lbGroupsEnter};
  lbGroups->OnKeyDown = {this, &TdxBarCustomizingForm::GroupListKeyDown};
  btnGroupAdd = MakeButton(this, GroupBox1, "btnGroupAdd", 8, 199, 64, 23, "Add");
  btnGroupAdd->OnClick = {this, &TdxBarCustomizingForm::btnGroupAddClick};
  btnGroupDelete = MakeButton(this, GroupBox1, "btnGroupDelete", 80, 199, 64, 23, "Delete");
  btnGroupDelete->OnClick = {this, &TdxBarCustomizingForm::btnGroupDeleteClick};

  btnMoveUp = MakeControl<TSpeedButton>(this, TabSheet5, "btnMoveUp", 161, 92, 23, 22);
  btnMoveDown = MakeControl<TSpeedButton>(this, TabSheet5, "btnMoveDown", 161, 120, 23, 22);
  for (TSpeedButton* b : {btnMoveUp, btnMoveDown}) {
    TBitmap glyph;
    MakeArrowGlyph(&glyph, b == btnMoveUp);
    b->SetGlyph(&glyph);
    b->OnClick = {this, &TdxBarCustomizingForm::btnMoveClick};
  }

  GroupBox2 = MakeControl<TGroupBox>(this, TabSheet5, "GroupBox2", 189, 2, 153, 232);
  GroupBox2->SetCaption(" Items ");
  lbGroupItems = new TGroupItemsListBox(this, barManager_);
  lbGroupItems->SetName("lbGroupItems");
  lbGroupItems->SetParent(GroupBox2);
  lbGroupItems->SetBounds(8, 18, 137, 174);
  lbGroupItems->OnClick = {this, &TdxBarCustomizingForm::lbGroupItemsClick};
  lbGroupItems->OnEnter = {this, &TdxBarCustomizingForm::lbGroupItemsEnter};
  lbGroupItems->OnKeyDown = {this, &TdxBarCustomizingForm::GroupListKeyDown};
  btnGroupItemAdd = MakeButton(this, GroupBox2, "btnGroupItemAdd", 8, 199, 64, 23, "&Add...");
  btnGroupItemAdd->OnClick = {this, &TdxBarCustomizingForm::btnGroupItemAddClick};
  btnGroupItemDelete = MakeButton(this, GroupBox2, "btnGroupItemDelete", 81, 199, 64, 23, "Delete");
  btnGroupItemDelete->OnClick = {this, &TdxBarCustomizingForm::btnGroupItemDeleteClick};
}

// ---------------------------------------------------------------- categories while designing

int TdxBarCustomizingForm::SelectedCategory() {
  int row = LCategories->ItemIndex();
  return row >= 0 && row < barManager_->Categories()->Count() ? row : -1;
}

void TdxBarCustomizingForm::CategoriesPopupMenuPopup(TObject*) {
  int category = SelectedCategory();
  bool selected = category >= 0;
  CategoriesInsert->SetEnabled(selected);
  CategoriesRename->SetEnabled(selected);
  CategoriesVisible->SetEnabled(selected);
  CategoriesItemsVisible->SetEnabled(selected);
  CategoriesDelete->SetEnabled(selected && barManager_->Categories()->Count() > 1);
  CategoriesVisible->SetDown(selected && barManager_->CategoryVisible(category));
  CategoriesItemsVisible->SetItemIndex(selected ? static_cast<int>(barManager_->CategoryItemsVisible(category)) : -1);
}

void TdxBarCustomizingForm::LCategoriesKeyDown(TObject*, WORD& key, TShiftState shift) {
  if (!shift.Empty() || (key != VK_INSERT && key != VK_DELETE)) return;
  CategoriesPopupMenuPopup(nullptr);
  TdxBarButton* command = key == VK_INSERT ? CategoriesInsert : CategoriesDelete;
  key = 0;
  if (command->Enabled()) command->Click();
}

void TdxBarCustomizingForm::LCategoriesMouseDown(TObject*, TMouseButton button, TShiftState, int x, int y) {
  int row = LCategories->ItemAtPos(TPoint(x, y), true);
  if (button == mbLeft) {
    draggedCategory_ = row;
    return;
  }
  if (button != mbRight) return;
  if (row >= 0 && row != LCategories->ItemIndex()) {
    LCategories->SetItemIndex(row);
    LCategoriesClick(nullptr);
  }
  TPoint p = LCategories->ClientToScreen(TPoint(x, y));
  CategoriesPopupMenu->Popup(p.x, p.y);
}

void TdxBarCustomizingForm::LCategoriesDragOver(TObject*, TObject* source, int x, int y, TDragState, bool& accept) {
  int row = LCategories->ItemAtPos(TPoint(x, y), true);
  accept = source == LCategories && draggedCategory_ >= 0 && row >= 0 && row != draggedCategory_;
}

void TdxBarCustomizingForm::LCategoriesDragDrop(TObject*, TObject* source, int x, int y) {
  int from = draggedCategory_, to = LCategories->ItemAtPos(TPoint(x, y), true);
  draggedCategory_ = -1;
  if (source != LCategories || from < 0 || to < 0 || from == to) return;
  barManager_->Categories()->Move(from, to);
  LCategories->Items()->Move(from, to);
  LCategories->SetItemIndex(to);
  LCategoriesClick(nullptr);
  dxBarDesignerModified(barManager_);
}

void TdxBarCustomizingForm::InsertCategory(int row, int mode) {
  String name;
  if (!dxBarEditName(name, 1, mode, barManager_, nullptr)) return;
  TdxBarManagerCategories* categories = barManager_->Categories();
  if (row < 0 || row >= categories->Count()) {
    row = categories->Add(name);
    LCategories->Items()->Add(name);
  } else {
    categories->Insert(row, name);
    LCategories->Items()->Insert(row, name);
  }
  LCategories->SetItemIndex(row);
  LCategoriesClick(nullptr);
}

void TdxBarCustomizingForm::CategoriesAddClick(TObject*) { InsertCategory(-1, 0); }

void TdxBarCustomizingForm::CategoriesInsertClick(TObject*) {
  int category = SelectedCategory();
  if (category >= 0) InsertCategory(category, 1);
}

void TdxBarCustomizingForm::CategoriesRenameClick(TObject*) {
  int category = SelectedCategory();
  if (category < 0) return;
  String name = barManager_->Categories()->Get(category);
  if (!dxBarEditName(name, 1, 2, barManager_, nullptr)) return;
  barManager_->Categories()->Put(category, name);
  LCategories->Items()->Put(category, name);
  LCategories->SetItemIndex(category);
}

void TdxBarCustomizingForm::CategoriesVisibleClick(TObject*) {
  int category = SelectedCategory();
  if (category >= 0) barManager_->SetCategoryVisible(category, !barManager_->CategoryVisible(category));
}

void TdxBarCustomizingForm::CategoriesItemsVisibleChange(TObject*) {
  int category = SelectedCategory();
  int value = CategoriesItemsVisible->ItemIndex();
  if (category >= 0 && value >= 0 && value <= ivAlways && value != barManager_->CategoryItemsVisible(category))
    barManager_->SetCategoryItemsVisible(category, static_cast<TdxBarItemVisible>(value));
}

void TdxBarCustomizingForm::CategoriesDeleteClick(TObject*) {
  int category = SelectedCategory();
  TdxBarManagerCategories* categories = barManager_->Categories();
  if (category < 0 || categories->Count() <= 1) return;
  if (Application->MessageBox(Format(dxBarLoadStr(dxSBAR_WANTTODELETECATEGORY), categories->Get(category)),
                              Application->Title, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
    return;
  {
    // Its commands go with it; the rows are made again after.
    bool locked = rebuildLock_;
    rebuildLock_ = true;
    TFinally guard([&] { rebuildLock_ = locked; });
    categories->Delete(category);
  }
  LCategories->Items()->Delete(category);
  int count = LCategories->Items()->Count();
  LCategories->SetItemIndex(std::min(category, count - 1));
  LCategoriesClick(nullptr);
  UpdateGroupItems();
}

// ---------------------------------------------------------------- commands while designing

void TdxBarCustomizingForm::CommandsPopupMenuPopup(TObject*) {
  int row = commandsList_->ItemIndex();
  int count = commandsList_->Items()->Count();
  TdxBarItem* item = commandsList_->Item(row);
  CommandsAdd->SetEnabled(SelectedCategory() >= 0);
  CommandsDelete->SetEnabled(item != nullptr);
  CommandsClear->SetEnabled(count > 0);
  CommandsMoveUp->SetEnabled(item && row > 0);
  CommandsMoveDown->SetEnabled(item && row < count - 1);
  CommandsSubMenuEditor->SetEnabled(dynamic_cast<TCustomdxBarSubItem*>(item) != nullptr);
}

void TdxBarCustomizingForm::LCommandsKeyDown(TObject*, WORD& key, TShiftState shift) {
  TdxBarButton* command = nullptr;
  bool ctrl = shift == TShiftState{ssCtrl};
  if (ctrl && key == VK_UP) command = CommandsMoveUp;
  if (ctrl && key == VK_DOWN) command = CommandsMoveDown;
  if (shift.Empty() && key == VK_INSERT) command = CommandsAdd;
  if (shift.Empty() && key == VK_DELETE) command = CommandsDelete;
  if (!command) return;
  key = 0;
  CommandsPopupMenuPopup(nullptr);
  if (command->Enabled()) command->Click();
}

void TdxBarCustomizingForm::LCommandsRightPress(TObject*) {
  POINT p;
  GetCursorPos(&p);
  CommandsPopupMenu->Popup(p.x, p.y);
}

void TdxBarCustomizingForm::CommandsAddClick(TObject*) {
  int category = SelectedCategory();
  if (category < 0) return;
  TdxBarItem* item = dxBarItemAddEditor(barManager_, category);
  if (!item) return;
  UpdateItemsEx(item, true);
  UpdateAllCommands();
}

void TdxBarCustomizingForm::CommandsDeleteClick(TObject*) {
  int row = commandsList_->ItemIndex();
  TdxBarItem* item = commandsList_->Item(row);
  if (!item) return;
  {
    bool locked = rebuildLock_;
    rebuildLock_ = true;
    TFinally guard([&] { rebuildLock_ = locked; });
    dxBarDesignerDelete(item);
  }
  RebuildCommands();
  int count = commandsList_->Items()->Count();
  commandsList_->SetItemIndex(std::min(row, count - 1));
  LCommandsClick(nullptr);
  UpdateGroupItems();
}

void TdxBarCustomizingForm::CommandsClearClick(TObject*) {
  int category = SelectedCategory();
  if (category < 0) return;
  if (Application->MessageBox(Format(dxBarLoadStr(dxSBAR_WANTTOCLEARCOMMANDS), barManager_->Categories()->Get(category)),
                              Application->Title, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
    return;
  {
    bool locked = rebuildLock_;
    rebuildLock_ = true;
    TFinally guard([&] { rebuildLock_ = locked; });
    std::vector<TdxBarItem*> items;
    barManager_->GetAllItemsByCategory(category, items);
    for (TdxBarItem* item : items) dxBarDesignerDelete(item);
  }
  RebuildCommands();
  LCommandsClick(nullptr);
  UpdateGroupItems();
}

void TdxBarCustomizingForm::MoveCommand(int delta) {
  int row = commandsList_->ItemIndex();
  int other = row + delta;
  TdxBarItem* item = commandsList_->Item(row);
  TdxBarItem* neighbour = commandsList_->Item(other);
  if (!item || !neighbour) return;
  barManager_->ExchangeItems(barManager_->IndexOfItem(item), barManager_->IndexOfItem(neighbour));
  commandsList_->Items()->Move(row, other);
  commandsList_->SetItemIndex(other);
  LCommandsClick(nullptr);
  UpdateAllCommands();
}

void TdxBarCustomizingForm::CommandsMoveUpClick(TObject*) { MoveCommand(-1); }
void TdxBarCustomizingForm::CommandsMoveDownClick(TObject*) { MoveCommand(1); }

void TdxBarCustomizingForm::CommandsSubMenuEditorClick(TObject*) {
  if (auto* sub = dynamic_cast<TCustomdxBarSubItem*>(commandsList_->Item(commandsList_->ItemIndex())))
    ShowdxBarSubMenuEditor(sub->ItemLinks());
}

// ---------------------------------------------------------------- all commands

void TdxBarCustomizingForm::UpdateAllCommands() {
  if (!LAllCommands || !barManager_->IsDesigning()) return;
  TStrings* rows = LAllCommands->Items();
  bool redraw = LAllCommands->HandleAllocated();
  if (redraw) SendMessageA(LAllCommands->Handle(), WM_SETREDRAW, FALSE, 0);
  int top = LAllCommands->TopIndex();
  TObject* selected = LAllCommands->ItemIndex() >= 0 ? rows->Objects(LAllCommands->ItemIndex()) : nullptr;
  rows->BeginUpdate();
  rows->Clear();
  bool withShortCut = CBShowCommandsWithShortCut->Checked();
  for (int i = 0; i < barManager_->ItemCount(); ++i) {
    TdxBarItem* item = barManager_->Items(i);
    if (item->Category() < 0 || item->IsDestroying()) continue;
    // Only the buttons have a shortcut of their own.
    if (withShortCut && !dynamic_cast<TdxBarButton*>(item)) continue;
    rows->AddObject(item->Name(), item);
  }
  rows->EndUpdate();
  int row = selected ? rows->IndexOfObject(selected) : -1;
  LAllCommands->SetItemIndex(row);
  LAllCommands->SetTopIndex(std::min(top, std::max(0, rows->Count() - 1)));
  UpdateAllCommandsColumns();
  if (redraw) {
    SendMessageA(LAllCommands->Handle(), WM_SETREDRAW, TRUE, 0);
    InvalidateRect(LAllCommands->Handle(), nullptr, TRUE);
  }
}

void TdxBarCustomizingForm::UpdateAllCommandsColumns() {
  if (!LAllCommands || !barManager_->IsDesigning()) return;
  nameWidth_ = captionWidth_ = shortCutWidth_ = 0;
  TStrings* rows = LAllCommands->Items();
  for (int i = 0; i < rows->Count(); ++i) {
    auto* item = static_cast<TdxBarItem*>(rows->Objects(i));
    nameWidth_ = std::max(nameWidth_, static_cast<int>(TextSize(LAllCommands->Font(), item->Name()).cx));
    captionWidth_ = std::max(captionWidth_, static_cast<int>(TextSize(LAllCommands->Font(), item->Caption()).cx));
    shortCutWidth_ = std::max(shortCutWidth_,
                              static_cast<int>(TextSize(LAllCommands->Font(), ShortCutToText(item->ShortCut())).cx));
  }
  LAllCommands->SetScrollWidth(nameWidth_ + 10 + captionWidth_ + 10 + shortCutWidth_ + 10);
  LAllCommands->Invalidate();
}

void TdxBarCustomizingForm::LAllCommandsDrawItem(TWinControl*, int index, TRect rect, TOwnerDrawState state) {
  TCanvas* c = LAllCommands->Canvas();
  HDC dc = c->Handle();
  auto* item = static_cast<TdxBarItem*>(LAllCommands->Items()->Objects(index));
  bool selected = state.Contains(odSelected);
  FillRectColor(dc, rect, selected ? clHighlight : clWindow);
  if (!item) return;
  c->Font()->SetColor(selected ? clHighlightText : clWindowText);
  SetBkMode(dc, TRANSPARENT);
  int x1 = rect.left + nameWidth_ + 10;
  int x2 = x1 + captionWidth_ + 10;
  auto text = [&](int left, int right, const String& s) {
    TRect r(left + 5, rect.top, right, rect.bottom);
    c->DrawText(s, r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  };
  text(rect.left, x1, item->Name());
  text(x1, x2, item->Caption());
  text(x2, rect.right, ShortCutToText(item->ShortCut()));
  HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(selected ? clHighlightText : clBtnShadow));
  HGDIOBJ old = SelectObject(dc, pen);
  for (int x : {x1, x2}) {
    MoveToEx(dc, x, rect.top, nullptr);
    LineTo(dc, x, rect.bottom);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

void TdxBarCustomizingForm::LAllCommandsClick(TObject*) {
  int row = LAllCommands->ItemIndex();
  if (row >= 0)
    dxBarDesignerSelect(static_cast<TdxBarItem*>(LAllCommands->Items()->Objects(row)));
  else
    dxBarDesignerSelect(barManager_);
}

void TdxBarCustomizingForm::CBShowCommandsWithShortCutClick(TObject*) { UpdateAllCommands(); }

// ---------------------------------------------------------------- groups

TdxBarGroup* TdxBarCustomizingForm::SelectedGroup() {
  int row = lbGroups ? lbGroups->ItemIndex() : -1;
  return row >= 0 ? static_cast<TdxBarGroup*>(lbGroups->Items()->Objects(row)) : nullptr;
}

void TdxBarCustomizingForm::UpdateGroups() {
  if (!lbGroups || !barManager_->IsDesigning()) return;
  TdxBarGroup* selected = SelectedGroup();
  TStrings* rows = lbGroups->Items();
  rows->BeginUpdate();
  rows->Clear();
  for (int i = 0; i < barManager_->GroupCount(); ++i)
    if (TdxBarGroup* g = barManager_->Groups(i); !g->IsDestroying()) rows->AddObject(g->Name(), g);
  rows->EndUpdate();
  int row = selected ? rows->IndexOfObject(selected) : -1;
  if (row < 0 && rows->Count() > 0) row = 0;
  lbGroups->SetItemIndex(row);
  UpdateGroupItems();
}

void TdxBarCustomizingForm::UpdateGroupItems() {
  if (!lbGroupItems || !barManager_->IsDesigning()) return;
  ++groupItemsLock_;
  TFinally guard([&] { --groupItemsLock_; });
  TStrings* rows = lbGroupItems->Items();
  std::vector<TObject*> selected;
  for (int i = 0; i < rows->Count(); ++i)
    if (lbGroupItems->Selected(i)) selected.push_back(rows->Objects(i));
  rows->BeginUpdate();
  rows->Clear();
  if (TdxBarGroup* group = SelectedGroup())
    for (int i = 0; i < group->Count(); ++i) {
      TComponent* c = group->Items(i);
      if (c->IsDestroying()) continue;
      auto* item = dynamic_cast<TdxBarItem*>(c);
      rows->AddObject(item ? item->Caption() : c->Name(), c);
    }
  rows->EndUpdate();
  for (TObject* o : selected)
    if (int row = rows->IndexOfObject(o); row >= 0) lbGroupItems->SetSelected(row, true);
  UpdateGroupEnables();
}

std::vector<int> TdxBarCustomizingForm::GroupItemsMove(bool up) {
  std::vector<bool> selected;
  for (int i = 0; i < lbGroupItems->Items()->Count(); ++i) selected.push_back(lbGroupItems->Selected(i));
  return dxBarGatherRows(selected, up);
}

void TdxBarCustomizingForm::UpdateGroupEnables() {
  if (groupEnablesLock_ > 0) return;
  TdxBarGroup* group = SelectedGroup();
  btnGroupDelete->SetEnabled(group != nullptr);
  btnGroupItemAdd->SetEnabled(group != nullptr);
  btnGroupItemDelete->SetEnabled(group && lbGroupItems->SelCount() > 0);
  bool up, down;
  if (groupFocus_) {
    auto unchanged = [](const std::vector<int>& order) {
      for (size_t i = 0; i < order.size(); ++i)
        if (order[i] != static_cast<int>(i)) return false;
      return true;
    };
    up = group && !unchanged(GroupItemsMove(true));
    down = group && !unchanged(GroupItemsMove(false));
  } else {
    int index = group ? group->Index() : -1;
    up = index > 0;
    down = index >= 0 && index < barManager_->GroupCount() - 1;
  }
  btnMoveUp->SetEnabled(up);
  btnMoveDown->SetEnabled(down);
}

void TdxBarCustomizingForm::GroupsChanged() { dxBarDesignerModified(barManager_); }

void TdxBarCustomizingForm::lbGroupsClick(TObject*) {
  UpdateGroupItems();
  if (TdxBarGroup* group = SelectedGroup()) dxBarDesignerSelect(group);
}

void TdxBarCustomizingForm::lbGroupsEnter(TObject*) {
  groupFocus_ = false;
  UpdateGroupEnables();
}

void TdxBarCustomizingForm::lbGroupItemsClick(TObject*) {
  if (groupItemsLock_ == 0) UpdateGroupEnables();
}

void TdxBarCustomizingForm::lbGroupItemsEnter(TObject*) {
  groupFocus_ = true;
  UpdateGroupEnables();
}

void TdxBarCustomizingForm::GroupListKeyDown(TObject* sender, WORD& key, TShiftState shift) {
  if (!shift.Empty() || (key != VK_INSERT && key != VK_DELETE)) return;
  bool items = sender == lbGroupItems;
  TButton* button = key == VK_INSERT ? (items ? btnGroupItemAdd : btnGroupAdd) : (items ? btnGroupItemDelete : btnGroupDelete);
  key = 0;
  if (button->Enabled()) button->Click();
}

void TdxBarCustomizingForm::btnGroupAddClick(TObject*) {
  TdxBarGroup* group = barManager_->CreateGroup();
  TComponent* owner = group->Owner();
  int n = 1;
  while (owner && owner->FindComponent("dxBarGroup" + IntToStr(n))) ++n;
  group->SetName("dxBarGroup" + IntToStr(n));
  UpdateGroups();
  lbGroups->SetItemIndex(lbGroups->Items()->IndexOfObject(group));
  lbGroupsClick(nullptr);
  GroupsChanged();
}

void TdxBarCustomizingForm::btnGroupDeleteClick(TObject*) {
  TdxBarGroup* group = SelectedGroup();
  if (!group) return;
  int row = lbGroups->ItemIndex();
  dxBarDesignerDelete(group);
  UpdateGroups();
  int count = lbGroups->Items()->Count();
  lbGroups->SetItemIndex(std::min(row, count - 1));
  lbGroupsClick(nullptr);
  GroupsChanged();
}

void TdxBarCustomizingForm::btnGroupItemAddClick(TObject*) {
  TdxBarGroup* group = SelectedGroup();
  if (!group) return;
  std::vector<TComponent*> chosen;
  if (!dxBarChooseGroupItem(group, chosen)) return;
  {
    TFinally guard([&] {
      UpdateGroupItems();
      GroupsChanged();
    });
    for (TComponent* c : chosen) group->Add(c);
  }
}

void TdxBarCustomizingForm::btnGroupItemDeleteClick(TObject*) {
  TdxBarGroup* group = SelectedGroup();
  if (!group) return;
  for (int i = lbGroupItems->Items()->Count() - 1; i >= 0; --i)
    if (lbGroupItems->Selected(i)) group->Remove(static_cast<TComponent*>(lbGroupItems->Items()->Objects(i)));
  UpdateGroupItems();
  GroupsChanged();
}

void TdxBarCustomizingForm::btnMoveClick(TObject* sender) {
  bool up = sender == btnMoveUp;
  TdxBarGroup* group = SelectedGroup();
  if (!group) return;
  if (!groupFocus_) {
    int index = group->Index();
    group->SetIndex(up ? index - 1 : index + 1);
    UpdateGroups();
  } else {
    std::vector<int> order = GroupItemsMove(up);
    std::vector<TComponent*> members;
    for (int row : order) members.push_back(static_cast<TComponent*>(lbGroupItems->Items()->Objects(row)));
    // The members take the new order in the group.
    for (size_t i = 0; i < members.size(); ++i) group->Move(group->IndexOf(members[i]), static_cast<int>(i));
    // The moved members stay selected.
    UpdateGroupItems();
  }
  GroupsChanged();
}

// ---------------------------------------------------------------- unit routines

TdxBarCustomizingForm* dxBarCustomizingForm() { return gForm; }

bool dxBarCustomizingFormExists() { return gForm != nullptr; }

void dxBarCustomizing(TdxBarManager* manager, bool show) {
  if (show) {
    if (gForm) return;
    if (manager->OnShowCustomizingForm) manager->OnShowCustomizingForm(manager);
    gDisabledWindows.clear();
    if (dxBarManagerList)
      for (int i = 0; i < dxBarManagerList->Count(); ++i) {
        TCustomForm* form = dxBarManagerList->GetBarManager(i)->MainForm();
        if (form && form->HandleAllocated() && IsWindowEnabled(form->Handle())) {
          EnableWindow(form->Handle(), FALSE);
          gDisabledWindows.push_back(form->Handle());
        }
      }
    gForm = new TdxBarCustomizingForm(manager);
    gForm->Show();
    return;
  }
  if (!gClosing && gForm) {
    gClosing = true;
    EnableDisabledWindows();
    TdxBarCustomizingForm* form = gForm;
    gForm = nullptr;
    form->Free();
    gClosing = false;
  }
  if (TdxBarSubMenuEditor* editor = dxBarSubMenuEditor()) editor->Free();
  if (manager->OnHideCustomizingForm) manager->OnHideCustomizingForm(manager);
}

void UpdateCustomizingBars() {
  if (gForm) gForm->UpdateBars();
}

void UpdateCustomizingBarItems() {
  if (gForm) gForm->UpdateItems();
}

void UpdateCustomizingBarItemsEx(TdxBarItem* item, bool reselect) {
  if (gForm) gForm->UpdateItemsEx(item, reselect);
}

void FullUpdateCustomizingBarItems() {
  if (gForm) gForm->FullUpdateItems();
}

void UpdateCustomizingAllCommands() {
  if (gForm) gForm->UpdateAllCommandsColumns();
}

void UpdateGroupItems() {
  if (gForm) gForm->UpdateGroupItems();
}

void UpdateGroups() {
  if (gForm) gForm->UpdateGroups();
}

void UpdateBarManagerOptions() {
  if (gForm) gForm->UpdateOptions();
}

void UpdateHelpButton() {
  if (gForm) gForm->UpdateHelpButton();
}

void HostBarManagerStyleChanged() {
  if (!gForm) return;
  UpdateCustomizingBarItems();
  UpdateBarManagerOptions();
  gForm->BarManagerStyleChanged();
}
