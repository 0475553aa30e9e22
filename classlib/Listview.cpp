#include "Listview.h"

#include <algorithm>
#include <unordered_set>

#include <windowsx.h>

namespace {

void InitViewClasses() {
  static bool done = [] {
    INITCOMMONCONTROLSEX icc{};
    icc.dwSize = sizeof icc;
    icc.dwICC = ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES;
    return InitCommonControlsEx(&icc) != FALSE;
  }();
  (void)done;
}

// Copies text into a window's buffer of size bytes, cut to fit.
void CopyText(const String& text, char* buffer, int size) {
  if (!buffer || size <= 0) return;
  size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

int CALLBACK ByIndex(LPARAM a, LPARAM b, LPARAM) {
  return reinterpret_cast<TListItem*>(a)->Index() - reinterpret_cast<TListItem*>(b)->Index();
}

// The list changes its own window: notifications that come back meanwhile
// are not the user's.
struct TFlagScope {
  bool& flag;
  bool saved;
  explicit TFlagScope(bool& f) : flag(f), saved(f) { flag = true; }
  ~TFlagScope() { flag = saved; }
};
struct TCountScope {
  int& count;
  explicit TCountScope(int& c) : count(c) { ++count; }
  ~TCountScope() { --count; }
};

// What a virtual window keeps of each item, and what it asks for.
constexpr UINT kWindowStates = LVIS_SELECTED | LVIS_FOCUSED;
constexpr UINT kCallbackStates = LVIS_CUT | LVIS_DROPHILITED | LVIS_OVERLAYMASK | LVIS_STATEIMAGEMASK;

}  // namespace

// ---------------------------------------------------------------- TListColumn

int TListColumn::Index() const {
  auto& v = owner_->items_;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

void TListColumn::SetCaption(const String& value) {
  if (value == caption_) return;
  caption_ = value;
  Push(false);
}

int TListColumn::Width() const {
  TCustomListView* lv = owner_->owner_;
  HWND header = lv->HeaderHandle();
  int i = Index();
  if (header && i >= 0 && i < static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0))) {
    HDITEMA hd{};
    hd.mask = HDI_WIDTH;
    if (SendMessageA(header, HDM_GETITEMA, i, reinterpret_cast<LPARAM>(&hd))) return hd.cxy;
  }
  return width_;
}

void TListColumn::SetWidth(int value) {
  if (value >= 0 && value == Width()) return;
  width_ = value;
  TCustomListView* lv = owner_->owner_;
  if (lv->HandleAllocated() && lv->ViewStyle() == vsReport) {
    SendMessageA(lv->Handle(), LVM_SETCOLUMNWIDTH, Index(), MAKELPARAM(value, 0));
    if (value < 0) width_ = Width();
  }
  lv->UpdateAutoSizeColumns();
}

void TListColumn::SetAlignment(TAlignment value) {
  if (value == alignment_) return;
  alignment_ = value;
  Push(false);
}

void TListColumn::SetAutoSize(bool value) {
  if (value == autoSize_) return;
  autoSize_ = value;
  owner_->owner_->UpdateAutoSizeColumns();
}

// Inserts or updates the column in the window.
void TListColumn::Push(bool insert) {
  TCustomListView* lv = owner_->owner_;
  if (!lv->HandleAllocated()) return;
  int index = Index();
  LVCOLUMNA col{};
  col.mask = LVCF_TEXT | LVCF_FMT | LVCF_SUBITEM;
  col.fmt = alignment_ == taRightJustify ? LVCFMT_RIGHT : alignment_ == taCenter ? LVCFMT_CENTER : LVCFMT_LEFT;
  col.pszText = const_cast<char*>(caption_.c_str());
  col.iSubItem = index;
  if (insert) {
    col.mask |= LVCF_WIDTH;
    col.cx = width_ >= 0 ? width_ : 50;
    SendMessageA(lv->handle_, LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&col));
    if (width_ < 0 && lv->ViewStyle() == vsReport) {
      SendMessageA(lv->handle_, LVM_SETCOLUMNWIDTH, index, MAKELPARAM(width_, 0));
      width_ = Width();
    }
  } else {
    SendMessageA(lv->handle_, LVM_SETCOLUMNA, index, reinterpret_cast<LPARAM>(&col));
  }
}

// ---------------------------------------------------------------- TListColumns

TListColumns::~TListColumns() {
  for (TListColumn* c : items_) delete c;
}

TListColumn* TListColumns::Add() {
  auto* c = new TListColumn(this);
  items_.push_back(c);
  c->Push(true);
  owner_->UpdateAutoSizeColumns();
  return c;
}

TListColumn* TListColumns::Items(int index) const {
  if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", index));
  return items_[static_cast<size_t>(index)];
}

void TListColumns::Delete(int index) {
  TListColumn* c = Items(index);
  if (owner_->HandleAllocated()) SendMessageA(owner_->handle_, LVM_DELETECOLUMN, index, 0);
  items_.erase(items_.begin() + index);
  delete c;
  // The columns after it show the sub-items of their new places.
  for (int i = index; i < Count(); ++i) items_[static_cast<size_t>(i)]->Push(false);
  owner_->UpdateAutoSizeColumns();
}

void TListColumns::Clear() {
  while (!items_.empty()) {
    int last = Count() - 1;
    if (owner_->HandleAllocated()) SendMessageA(owner_->handle_, LVM_DELETECOLUMN, last, 0);
    delete items_.back();
    items_.pop_back();
  }
}

// ---------------------------------------------------------------- TSubItems

void TSubItems::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) throw EStringListError(Format("List index out of bounds (%d)", index));
}

const String& TSubItems::Get(int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)];
}

namespace {
// Sets the window's text of one cell: the callback, or empty. A virtual
// window holds no texts: the cell is drawn again.
void SetCellText(TCustomListView* lv, int item, int subItem, bool callback) {
  if (lv->VirtualWindow()) {
    // Within an items update the whole window is drawn again at its end.
    if (!lv->Items()->Updating()) SendMessageA(lv->Handle(), LVM_UPDATE, item, 0);
    return;
  }
  LVITEMA it{};
  it.iSubItem = subItem;
  it.pszText = callback ? LPSTR_TEXTCALLBACKA : const_cast<char*>("");
  SendMessageA(lv->Handle(), LVM_SETITEMTEXTA, item, reinterpret_cast<LPARAM>(&it));
}
}  // namespace

void TSubItems::Put(int index, const String& s) {
  CheckIndex(index);
  if (items_[static_cast<size_t>(index)] == s) return;
  items_[static_cast<size_t>(index)] = s;
  owner_->Changed(false, false);
}

void TSubItems::Insert(int index, const String& s) {
  if (index < 0 || index > Count()) throw EStringListError(Format("List index out of bounds (%d)", index));
  items_.insert(items_.begin() + index, s);
  TCustomListView* lv = owner_->ListView();
  if (lv->HandleAllocated()) {
    SetCellText(lv, owner_->index_, Count(), true);
    if (index + 1 < Count()) owner_->Changed(false, false);
  }
}

void TSubItems::Delete(int index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
  TCustomListView* lv = owner_->ListView();
  if (lv->HandleAllocated()) {
    SetCellText(lv, owner_->index_, Count() + 1, false);
    owner_->Changed(false, false);
  }
}

void TSubItems::Clear() {
  if (items_.empty()) return;
  TCustomListView* lv = owner_->ListView();
  if (lv->HandleAllocated())
    for (int k = Count(); k >= 1; --k) SetCellText(lv, owner_->index_, k, false);
  items_.clear();
}

// ---------------------------------------------------------------- TListItem

TListItem::TListItem(TListItems* owner) : owner_(owner), subItems_(new TSubItems(this)) {}

TListItem::~TListItem() { delete subItems_; }

TCustomListView* TListItem::ListView() const { return owner_->owner_; }

void TListItem::Changed(bool textChanged, bool dataChanged) {
  TCustomListView* lv = ListView();
  if (lv->HandleAllocated() && !owner_->Updating()) SendMessageA(lv->handle_, LVM_UPDATE, index_, 0);
  lv->SortAfterChange(this, textChanged, dataChanged);
}

void TListItem::SetCaption(const String& value) {
  if (value == caption_) return;
  caption_ = value;
  Changed(true, false);
}

void TListItem::SetImageIndex(int value) {
  if (value == imageIndex_) return;
  imageIndex_ = value;
  Changed(false, false);
}

void TListItem::SetData(void* value) {
  if (value == data_) return;
  data_ = value;
  TCustomListView* lv = ListView();
  lv->SortAfterChange(this, false, true);
}

UINT TListItem::StateBits() const {
  UINT s = state_ & (LVIS_SELECTED | LVIS_FOCUSED | LVIS_CUT | LVIS_DROPHILITED);
  if (overlayIndex_ >= 0) s |= INDEXTOOVERLAYMASK(overlayIndex_ + 1);
  if (stateIndex_ >= 0) s |= INDEXTOSTATEIMAGEMASK(stateIndex_ + 1);
  return s;
}

bool TListItem::GetState(UINT mask) const {
  TCustomListView* lv = ListView();
  lv->SyncWindowCount();
  if (lv->HandleAllocated() && !(lv->virtualWindow_ && (mask & kCallbackStates)))
    return (SendMessageA(lv->handle_, LVM_GETITEMSTATE, index_, mask) & mask) != 0;
  return (state_ & mask) != 0;
}

void TListItem::SetState(UINT mask, bool value) {
  if (value)
    state_ |= mask;
  else
    state_ &= ~mask;
  TCustomListView* lv = ListView();
  if (!lv->HandleAllocated()) return;
  lv->SyncWindowCount();
  if (lv->virtualWindow_ && (mask & kCallbackStates)) {
    SendMessageA(lv->handle_, LVM_UPDATE, index_, 0);
    return;
  }
  LVITEMA it{};
  it.stateMask = mask;
  it.state = value ? mask : 0;
  SendMessageA(lv->handle_, LVM_SETITEMSTATE, index_, reinterpret_cast<LPARAM>(&it));
}

void TListItem::SetOverlayIndex(int value) {
  if (value == overlayIndex_) return;
  overlayIndex_ = value;
  TCustomListView* lv = ListView();
  if (!lv->HandleAllocated()) return;
  if (lv->virtualWindow_) {
    SendMessageA(lv->handle_, LVM_UPDATE, index_, 0);
    return;
  }
  LVITEMA it{};
  it.stateMask = LVIS_OVERLAYMASK;
  it.state = value >= 0 ? INDEXTOOVERLAYMASK(value + 1) : 0;
  SendMessageA(lv->handle_, LVM_SETITEMSTATE, index_, reinterpret_cast<LPARAM>(&it));
}

void TListItem::SetStateIndex(int value) {
  if (value == stateIndex_) return;
  stateIndex_ = value;
  TCustomListView* lv = ListView();
  if (!lv->HandleAllocated()) return;
  if (lv->virtualWindow_) {
    SendMessageA(lv->handle_, LVM_UPDATE, index_, 0);
    return;
  }
  LVITEMA it{};
  it.stateMask = LVIS_STATEIMAGEMASK;
  it.state = value >= 0 ? INDEXTOSTATEIMAGEMASK(value + 1) : 0;
  SendMessageA(lv->handle_, LVM_SETITEMSTATE, index_, reinterpret_cast<LPARAM>(&it));
}

void TListItem::Delete() {
  if (deleting_) return;
  deleting_ = true;
  ListView()->Delete(this);
  owner_->Remove(this);
  delete this;
}

bool TListItem::MakeVisible(bool partialOK) {
  TCustomListView* lv = ListView();
  if (!lv->HandleAllocated()) return false;
  lv->SyncWindowCount();
  return SendMessageA(lv->handle_, LVM_ENSUREVISIBLE, index_, partialOK) != 0;
}

TRect TListItem::DisplayRect(TDisplayCode code) const {
  TCustomListView* lv = ListView();
  RECT r{};
  if (!lv->HandleAllocated()) return TRect();
  lv->SyncWindowCount();
  static const int codes[] = {LVIR_BOUNDS, LVIR_ICON, LVIR_LABEL, LVIR_SELECTBOUNDS};
  r.left = codes[code];
  if (!SendMessageA(lv->handle_, LVM_GETITEMRECT, index_, reinterpret_cast<LPARAM>(&r))) return TRect();
  return TRect(r);
}

bool TListItem::EditCaption() {
  TCustomListView* lv = ListView();
  if (!lv->HandleAllocated() && !lv->Parent()) return false;
  HWND h = lv->Handle();
  lv->SyncWindowCount();
  if (lv->CanFocus() && GetFocus() != h) lv->SetFocus();
  return SendMessageA(h, LVM_EDITLABELA, index_, 0) != 0;
}

void TListItem::Update() {
  TCustomListView* lv = ListView();
  if (lv->HandleAllocated()) SendMessageA(lv->handle_, LVM_UPDATE, index_, 0);
}

// ---------------------------------------------------------------- TListItemMaker

TListItemMaker::~TListItemMaker() {
  for (TListItem* it : items_) delete it;
}

TListItem* TListItemMaker::Add(String caption, std::vector<String> subItems, int imageIndex, void* data) {
  auto* item = new TListItem(target_);
  item->caption_ = std::move(caption);
  item->subItems_->items_ = std::move(subItems);
  item->imageIndex_ = imageIndex;
  item->data_ = data;
  items_.push_back(item);
  return item;
}

void TListItemMaker::SetImageIndex(size_t index, int imageIndex) { items_.at(index)->imageIndex_ = imageIndex; }

void TListItemMaker::Reorder(const std::vector<size_t>& order) {
  std::vector<bool> named(items_.size(), false);
  for (size_t i : order)
    if (i >= named.size() || named[i]) break;
    else named[i] = true;
  if (order.size() != items_.size() || std::find(named.begin(), named.end(), false) != named.end())
    throw EListError("The order does not name every item once");
  std::vector<TListItem*> v;
  v.reserve(order.size());
  for (size_t i : order) v.push_back(items_[i]);
  items_ = std::move(v);
}

// ---------------------------------------------------------------- TListItems

TListItems::~TListItems() {
  for (TListItem* it : items_) delete it;
}

void TListItems::Renumber(int from) {
  for (size_t i = static_cast<size_t>(std::max(from, 0)); i < items_.size(); ++i) items_[i]->index_ = static_cast<int>(i);
}

TListItem* TListItems::Add() { return Insert(Count()); }

TListItem* TListItems::Insert(int index) {
  if (index < 0 || index > Count()) throw EListError(Format("List index out of bounds (%d)", index));
  // A virtual window's states stay at their indexes: they follow by hand.
  std::vector<TCustomListView::TWindowState> states;
  bool moving = owner_->virtualWindow_ && owner_->HandleAllocated() && index < Count();
  if (moving) states = owner_->WindowStates();
  auto* item = new TListItem(this);
  items_.insert(items_.begin() + index, item);
  Renumber(index);
  try {
    owner_->PushItem(item);
  } catch (...) {
    items_.erase(items_.begin() + index);
    Renumber(index);
    delete item;
    if (moving) {
      owner_->SetWindowCount();
      owner_->RestoreWindowStates(states);
    }
    throw;
  }
  if (moving) owner_->RestoreWindowStates(states);
  owner_->InsertItem(item);
  return item;
}

void TListItems::AddMade(TListItemMaker& made) {
  if (made.target_ != this) throw EListError("The items were made for another list");
  if (made.items_.empty()) return;
  BeginUpdate();
  TFinally end([this] { EndUpdate(); });
  int from = Count();
  items_.insert(items_.end(), made.items_.begin(), made.items_.end());
  made.items_.clear();
  Renumber(from);
  if (owner_->HandleAllocated()) {
    if (owner_->virtualWindow_) {
      owner_->countPending_ = true;
    } else {
      for (size_t i = static_cast<size_t>(from); i < items_.size(); ++i) owner_->PushItem(items_[i]);
    }
  }
  TSortType sort = owner_->sortType_;
  if (sort != stNone && !owner_->IsLoading()) owner_->sortPending_ = true;
  for (size_t i = static_cast<size_t>(from); i < items_.size(); ++i) owner_->InsertItem(items_[i]);
}

TListItem* TListItems::Item(int index) const {
  if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", index));
  return items_[static_cast<size_t>(index)];
}

int TListItems::IndexOf(const TListItem* item) const {
  if (!item || item->owner_ != this) return -1;
  int i = item->index_;
  return i >= 0 && i < Count() && items_[static_cast<size_t>(i)] == item ? i : -1;
}

void TListItems::Delete(int index) { Item(index)->Delete(); }

void TListItems::Remove(TListItem* item) {
  int index = IndexOf(item);
  if (index < 0) return;
  if (owner_->virtualWindow_ && owner_->HandleAllocated()) {
    std::vector<TCustomListView::TWindowState> states = owner_->WindowStates();
    std::erase_if(states, [item](const TCustomListView::TWindowState& s) { return s.Item == item; });
    items_.erase(items_.begin() + index);
    Renumber(index);
    owner_->SetWindowCount();
    owner_->RestoreWindowStates(states);
    return;
  }
  if (owner_->HandleAllocated()) {
    TCountScope op(owner_->modelOp_);
    SendMessageA(owner_->handle_, LVM_DELETEITEM, index, 0);
  }
  items_.erase(items_.begin() + index);
  Renumber(index);
}

void TListItems::DeleteItems(const std::vector<TListItem*>& items) {
  std::vector<TListItem*> doomed;
  for (TListItem* it : items)
    if (IndexOf(it) >= 0 && !it->deleting_) {
      it->deleting_ = true;
      doomed.push_back(it);
    }
  if (doomed.empty()) return;
  bool virtualWindow = owner_->virtualWindow_ && owner_->HandleAllocated();
  BeginUpdate();
  TFinally end([this] { EndUpdate(); });
  std::vector<TCustomListView::TWindowState> states;
  if (virtualWindow) states = owner_->WindowStates();
  for (TListItem* it : doomed) owner_->Delete(it);
  if (virtualWindow) {
    std::unordered_set<TListItem*> going(doomed.begin(), doomed.end());
    std::erase_if(states, [&going](const TCustomListView::TWindowState& s) { return going.count(s.Item) > 0; });
    std::erase_if(items_, [&going](TListItem* it) { return going.count(it) > 0; });
    Renumber(0);
    owner_->SetWindowCount();
    owner_->RestoreWindowStates(states);
  } else {
    for (TListItem* it : doomed) Remove(it);
  }
  for (TListItem* it : doomed) delete it;
}

void TListItems::Clear() {
  if (items_.empty()) return;
  std::vector<TListItem*> doomed = items_;
  for (TListItem* it : doomed) it->deleting_ = true;
  BeginUpdate();
  for (TListItem* it : doomed) owner_->Delete(it);
  if (owner_->HandleAllocated()) {
    TCountScope op(owner_->modelOp_);
    SendMessageA(owner_->handle_, LVM_DELETEALLITEMS, 0, 0);
  }
  items_.clear();
  for (TListItem* it : doomed) delete it;
  EndUpdate();
}

// A virtual window hears nothing of the items until the update ends; its
// redrawing stays on (turning it off and on again costs far more under Wine
// than the one repaint at the end).
void TListItems::BeginUpdate() {
  if (updateCount_++ == 0 && owner_->HandleAllocated() && !owner_->virtualWindow_)
    SendMessageA(owner_->handle_, WM_SETREDRAW, FALSE, 0);
}

void TListItems::EndUpdate() {
  if (updateCount_ == 0 || --updateCount_ > 0) return;
  owner_->SyncWindowCount();
  if (owner_->sortPending_) owner_->SortNow(nullptr, 0);
  if (owner_->HandleAllocated()) {
    if (!owner_->virtualWindow_) SendMessageA(owner_->handle_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(owner_->handle_, nullptr, TRUE);
  }
}

// ---------------------------------------------------------------- TCustomListView

TCustomListView::TCustomListView(TComponent* owner) : TWinControl(owner) {
  columns_ = new TListColumns(this);
  items_ = new TListItems(this);
  smallLink_ = new TChangeLink;
  largeLink_ = new TChangeLink;
  stateLink_ = new TChangeLink;
  smallLink_->OnChange = {this, &TCustomListView::ImageListChange};
  largeLink_->OnChange = {this, &TCustomListView::ImageListChange};
  stateLink_->OnChange = {this, &TCustomListView::ImageListChange};
  color_ = clWindow;
  brush_->SetColor(color_);
  tabStop_ = true;
  // The window reports clicks (NM_CLICK) itself; the mouse is captured only
  // from a press on an item (HoldPressOnItem).
  ControlStyle >> csCaptureMouse;
  ControlStyle >> csClickEvents;
  width_ = 250;
  height_ = 150;
}

TCustomListView::~TCustomListView() {
  Destroying();
  if (HandleAllocated()) DestroyHandle();
  delete items_;
  delete columns_;
  delete smallLink_;
  delete largeLink_;
  delete stateLink_;
}

void TCustomListView::BeforeDestruction() {
  // OnDeletion for every item while the list is whole.
  items_->Clear();
  TWinControl::BeforeDestruction();
}

void TCustomListView::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == smallImages_) SetSmallImages(nullptr);
  if (component == largeImages_) SetLargeImages(nullptr);
  if (component == stateImages_) SetStateImages(nullptr);
}

void TCustomListView::Loaded() {
  TWinControl::Loaded();
  if (sortType_ != stNone) AlphaSort();
}

// -------- window

void TCustomListView::CreateParams(TCreateParams& params) {
  InitViewClasses();
  TWinControl::CreateParams(params);
  params.WindowClass = &ControlSuperclass("TListView", WC_LISTVIEWA);
  static const DWORD views[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
  params.Style |= views[viewStyle_] | LVS_SHAREIMAGELISTS;
  if (virtualWindow_) params.Style |= LVS_OWNERDATA;
  if (!multiSelect_) params.Style |= LVS_SINGLESEL;
  if (!readOnly_) params.Style |= LVS_EDITLABELS;
  if (!hideSelection_) params.Style |= LVS_SHOWSELALWAYS;
  if (!showColumnHeaders_) params.Style |= LVS_NOCOLUMNHEADER;
  if (!columnClick_) params.Style |= LVS_NOSORTHEADER;
  params.ExStyle |= WS_EX_CLIENTEDGE;
}

DWORD TCustomListView::ExtendedStyle() const {
  DWORD s = 0;
  if (rowSelect_) s |= LVS_EX_FULLROWSELECT;
  if (gridLines_) s |= LVS_EX_GRIDLINES;
  return s;
}

void TCustomListView::ApplyColors() {
  if (!HandleAllocated()) return;
  COLORREF bk = ColorToRGB(color_);
  SendMessageA(handle_, LVM_SETBKCOLOR, 0, bk);
  SendMessageA(handle_, LVM_SETTEXTBKCOLOR, 0, bk);
  SendMessageA(handle_, LVM_SETTEXTCOLOR, 0, ColorToRGB(font_->Color()));
}

void TCustomListView::CreateWnd() {
  TWinControl::CreateWnd();
  TFlagScope quiet(suppressEvents_);
  SendMessageA(handle_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES, ExtendedStyle());
  ApplyColors();
  PushImageList(LVSIL_NORMAL);
  PushImageList(LVSIL_SMALL);
  PushImageList(LVSIL_STATE);
  PushColumns();
  int count = items_->Count();
  // The window takes the items' states without telling of them.
  for (TListItem* it : items_->items_) it->selectionTold_ = (it->state_ & LVIS_SELECTED) != 0;
  if (virtualWindow_) {
    SendMessageA(handle_, LVM_SETCALLBACKMASK, kCallbackStates, 0);
    if (viewStyle_ == vsReport)
      SendMessageA(handle_, LVM_SETITEMCOUNT, count, LVSICF_NOSCROLL);
    else
      LayOutRows(GetWindowLongPtrA(handle_, GWL_STYLE));
    countPending_ = false;
    for (TListItem* it : items_->items_)
      if (UINT state = it->state_ & kWindowStates) {
        LVITEMA lv{};
        lv.stateMask = kWindowStates;
        lv.state = state;
        SendMessageA(handle_, LVM_SETITEMSTATE, it->index_, reinterpret_cast<LPARAM>(&lv));
      }
    UpdateAutoSizeColumns();
    return;
  }
  if (count > 0 || allocBy_ > 0) SendMessageA(handle_, LVM_SETITEMCOUNT, std::max(count, allocBy_), 0);
  // Redrawn once at the end: a window that redraws adds each item in time
  // proportional to the items before it.
  SendMessageA(handle_, WM_SETREDRAW, FALSE, 0);
  for (TListItem* it : items_->items_) PushItem(it);
  // An update that began before the window goes on in it.
  if (!items_->Updating()) SendMessageA(handle_, WM_SETREDRAW, TRUE, 0);
  UpdateAutoSizeColumns();
}

void TCustomListView::PushColumns() {
  for (TListColumn* c : columns_->items_) c->Push(true);
}

void TCustomListView::PushItem(TListItem* item) {
  if (!HandleAllocated()) return;
  if (virtualWindow_) {
    // Within an items update the count goes to the window once, at its end.
    if (items_->Updating())
      countPending_ = true;
    else
      SetWindowCount();
    return;
  }
  LVITEMA lv{};
  lv.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  lv.iItem = item->index_;
  lv.pszText = LPSTR_TEXTCALLBACKA;
  lv.iImage = I_IMAGECALLBACK;
  lv.lParam = reinterpret_cast<LPARAM>(item);
  // A state given at insertion costs the window change notifications.
  if (UINT state = item->StateBits()) {
    lv.mask |= LVIF_STATE;
    lv.state = state;
    lv.stateMask = LVIS_SELECTED | LVIS_FOCUSED | LVIS_CUT | LVIS_DROPHILITED | LVIS_OVERLAYMASK | LVIS_STATEIMAGEMASK;
  }
  if (SendMessageA(handle_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&lv)) != item->index_)
    throw EOutOfResources("Unable to insert an item");
  for (int k = 1; k <= item->subItems_->Count(); ++k) SetCellText(this, item->index_, k, true);
}

// The user's changes (selection, focus, column widths) go to the objects.
void TCustomListView::SaveWindowState() {
  if (!HandleAllocated()) return;
  for (TListColumn* c : columns_->items_)
    if (!c->autoSize_) c->width_ = c->Width();
  for (TListItem* it : items_->items_) it->state_ &= ~(LVIS_SELECTED | LVIS_FOCUSED);
  int n = items_->Count();
  for (int i = -1, guard = 0; guard < n; ++guard) {
    i = NextIndex(i, LVNI_SELECTED);
    if (i < 0 || i >= n) break;
    items_->items_[static_cast<size_t>(i)]->state_ |= LVIS_SELECTED;
  }
  int f = NextIndex(-1, LVNI_FOCUSED);
  if (f >= 0 && f < n) items_->items_[static_cast<size_t>(f)]->state_ |= LVIS_FOCUSED;
}

void TCustomListView::DestroyWnd() {
  if (!IsDestroying()) SaveWindowState();
  TWinControl::DestroyWnd();
}

void TCustomListView::StyleChanged() {
  if (HandleAllocated() && !IsLoading()) RecreateWnd();
}

HWND TCustomListView::HeaderHandle() const {
  if (!HandleAllocated()) return nullptr;
  return reinterpret_cast<HWND>(SendMessageA(handle_, LVM_GETHEADER, 0, 0));
}

// -------- properties

void TCustomListView::SetViewStyle(TViewStyle value) {
  if (value == viewStyle_) return;
  if (HandleAllocated() && viewStyle_ == vsReport)
    for (TListColumn* c : columns_->items_)
      if (!c->autoSize_) c->width_ = c->Width();
  viewStyle_ = value;
  if (!HandleAllocated() || IsLoading()) return;
  static const DWORD views[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
  LONG_PTR style = GetWindowLongPtrA(handle_, GWL_STYLE);
  style = (style & ~static_cast<LONG_PTR>(LVS_TYPEMASK)) | views[value];
  // Drawn once the view is whole: Wine's list view invalidates each row it
  // places, and each column it sizes moves what the window shows.
  bool hold = value != vsReport;
  if (hold) HoldRedraw();
  {
    TFinally release([this, hold] { if (hold) ReleaseRedraw(); });
    if (virtualWindow_) {
      SyncWindowCount();
      LayOutRows(style);
    } else {
      SetWindowLongPtrA(handle_, GWL_STYLE, style);
    }
    if (value == vsReport) {
      for (TListColumn* c : columns_->items_)
        if (c->width_ >= 0 && c->Width() != c->width_)
          SendMessageA(handle_, LVM_SETCOLUMNWIDTH, c->Index(), MAKELPARAM(c->width_, 0));
      UpdateAutoSizeColumns();
    }
  }
  Invalidate();
}

void TCustomListView::HoldRedraw() {
  if (redrawHolds_++ > 0 || !HandleAllocated()) return;
  // A window within an items update draws nothing already (but a virtual one).
  redrawHeld_ = virtualWindow_ || !items_->Updating();
  if (redrawHeld_) Perform(WM_SETREDRAW, FALSE, 0);
}

void TCustomListView::ReleaseRedraw() {
  if (--redrawHolds_ > 0 || !redrawHeld_) return;
  redrawHeld_ = false;
  if (HandleAllocated()) Perform(WM_SETREDRAW, TRUE, 0);
}

void TCustomListView::SetMultiSelect(bool value) {
  if (value == multiSelect_) return;
  multiSelect_ = value;
  StyleChanged();
}

void TCustomListView::SetReadOnly(bool value) {
  if (value == readOnly_) return;
  readOnly_ = value;
  StyleChanged();
}

void TCustomListView::SetHideSelection(bool value) {
  if (value == hideSelection_) return;
  hideSelection_ = value;
  StyleChanged();
}

void TCustomListView::SetShowColumnHeaders(bool value) {
  if (value == showColumnHeaders_) return;
  showColumnHeaders_ = value;
  StyleChanged();
}

void TCustomListView::SetColumnClick(bool value) {
  if (value == columnClick_) return;
  columnClick_ = value;
  StyleChanged();
}

void TCustomListView::SetRowSelect(bool value) {
  if (value == rowSelect_) return;
  rowSelect_ = value;
  if (HandleAllocated())
    SendMessageA(handle_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, ExtendedStyle());
}

void TCustomListView::SetGridLines(bool value) {
  if (value == gridLines_) return;
  gridLines_ = value;
  if (HandleAllocated()) SendMessageA(handle_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES, ExtendedStyle());
}

void TCustomListView::SetAllocBy(int value) {
  if (value < 0) value = 0;
  if (value == allocBy_) return;
  allocBy_ = value;
  if (HandleAllocated() && !virtualWindow_ && value > items_->Count()) SendMessageA(handle_, LVM_SETITEMCOUNT, value, 0);
}

void TCustomListView::SetVirtualWindow(bool value) {
  if (value == virtualWindow_) return;
  virtualWindow_ = value;
  StyleChanged();
}

void TCustomListView::SetWindowCount() {
  countPending_ = false;
  if (!HandleAllocated() || !virtualWindow_) return;
  if (viewStyle_ == vsReport)
    SendMessageA(handle_, LVM_SETITEMCOUNT, items_->Count(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  else
    LayOutRows(GetWindowLongPtrA(handle_, GWL_STYLE));
}

// Wine's list view lays out a virtual window's rows one by one: for the
// list and small icon views it measures every row's label (each an
// LVN_GETDISPINFO, a message through every thread hook), for the icon views
// it places every row and invalidates each place (a round trip to the
// display server each), and a window's first paint with rows measures and
// places them all again. The rows a count adds it places nowhere: they
// would stand at the first place, and a paint would draw them all. So the
// window takes its view (style) or its count with its drawing off and one
// row in it, the row of the widest label standing in for all; then it
// takes its rows back, and the icon views place them in one go.
void TCustomListView::LayOutRows(LONG_PTR style) {
  int count = items_->Count();
  DWORD view = static_cast<DWORD>(style) & LVS_TYPEMASK;
  bool measured = view == LVS_LIST || view == LVS_SMALLICON;
  TFlagScope quiet(suppressEvents_);
  bool hold = view != LVS_REPORT;
  if (hold) HoldRedraw();
  TFinally redraw([this, hold] {
    if (hold) ReleaseRedraw();
  });
  // The states the window keeps go with the rows it loses for a while.
  std::vector<TWindowState> states;
  bool allSelected = false;
  int mark = -1;
  // A count changed under the caption editor keeps it open: the rows are
  // only placed.
  bool sameView = GetWindowLongPtrA(handle_, GWL_STYLE) == style;
  bool standIn = count > 1 && view != LVS_REPORT && !(sameView && IsEditing());
  if (standIn) {
    allSelected = multiSelect_ && SelCount() == count;
    if (allSelected) {
      int f = static_cast<int>(Perform(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
      if (TListItem* it = ItemOfIndex(f)) states.push_back({it, LVIS_FOCUSED});
    } else {
      states = WindowStates();
    }
    mark = static_cast<int>(Perform(LVM_GETSELECTIONMARK, 0, 0));
    standIn_ = WidestLabel();
    Perform(LVM_SETITEMCOUNT, 1, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  }
  {
    TFinally standInGone([this] { standIn_ = nullptr; });
    if (view != LVS_REPORT && count > 0 && (standIn || count == 1)) {
      if (!standIn) Perform(LVM_SETITEMCOUNT, count, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
      // A paint away from the screen: the window's first.
      HDC screen = GetDC(handle_);
      HDC dc = CreateCompatibleDC(screen);
      HBITMAP bitmap = CreateCompatibleBitmap(screen, 1, 1);
      HGDIOBJ old = SelectObject(dc, bitmap);
      Perform(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
      SelectObject(dc, old);
      DeleteObject(bitmap);
      DeleteDC(dc);
      ReleaseDC(handle_, screen);
    }
    // The same view measures again by way of another.
    if (measured && sameView && (standIn || count == 1))
      SetWindowLongPtrA(handle_, GWL_STYLE, (style & ~static_cast<LONG_PTR>(LVS_TYPEMASK)) | LVS_ICON);
    SetWindowLongPtrA(handle_, GWL_STYLE, style);
  }
  Perform(LVM_SETITEMCOUNT, count, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  if (view == LVS_ICON || view == LVS_SMALLICON) Perform(LVM_ARRANGE, LVA_DEFAULT, 0);
  if (standIn) {
    // The focus given back scrolls the window to its row: the window stays
    // where the view put it.
    SCROLLINFO horz{sizeof horz, SIF_POS}, vert{sizeof vert, SIF_POS};
    bool scrolls = GetScrollInfo(handle_, SB_HORZ, &horz) && GetScrollInfo(handle_, SB_VERT, &vert);
    // The window kept the states of its first row.
    if (allSelected) {
      LVITEMA all{};
      all.stateMask = LVIS_SELECTED;
      all.state = LVIS_SELECTED;
      Perform(LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&all));
    }
    for (const TWindowState& s : states) {
      LVITEMA lv{};
      lv.stateMask = kWindowStates;
      lv.state = s.State | (allSelected ? LVIS_SELECTED : 0);
      Perform(LVM_SETITEMSTATE, s.Item->index_, reinterpret_cast<LPARAM>(&lv));
    }
    Perform(LVM_SETSELECTIONMARK, 0, mark);
    if (scrolls) {
      SetScrollInfo(handle_, SB_HORZ, &horz, FALSE);
      SetScrollInfo(handle_, SB_VERT, &vert, FALSE);
    }
  }
}

// The item whose label the window measures widest. The labels are summed
// from the font's character widths: first by a text each begins with
// (GetLabelBound, had for less than the label), then, widest first, by
// the labels themselves until no text left is wide enough to come near
// the widest label; those near it are measured by the window itself
// (LVM_GETSTRINGWIDTH, as it measures a row: the label as the window asks
// for it, at most 259 characters).
TListItem* TCustomListView::WidestLabel() {
  constexpr size_t kLabelMax = 259;
  constexpr int kNear = 3;
  constexpr size_t kMeasured = 16;
  auto label = [this](TListItem* it) {
    String text = it->caption_;
    GetItemText(it, 0, text);
    if (text.size() > kLabelMax) text.resize(kLabelMax);
    return text;
  };
  // Character widths in the window's font; a code page of more than one
  // byte a character measures every text.
  int widths[256];
  CPINFO cp{};
  bool table = GetCPInfo(CP_ACP, &cp) && cp.MaxCharSize == 1;
  HDC dc = GetDC(handle_);
  HFONT font = reinterpret_cast<HFONT>(Perform(WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  TFinally releaseDc([this, dc, oldFont] {
    SelectObject(dc, oldFont);
    ReleaseDC(handle_, dc);
  });
  if (table && !GetCharWidth32A(dc, 0, 255, widths)) table = false;
  auto sum = [&](const String& text) {
    size_t n = std::min(text.size(), kLabelMax);
    int w = 0;
    if (table) {
      for (size_t i = 0; i < n; ++i) w += widths[static_cast<unsigned char>(text[i])];
    } else {
      SIZE size{};
      GetTextExtentPoint32A(dc, text.data(), static_cast<int>(n), &size);
      w = size.cx;
    }
    return w;
  };
  std::vector<std::pair<int, TListItem*>> bounds;
  bounds.reserve(items_->items_.size());
  String given;
  for (TListItem* it : items_->items_) {
    given = it->caption_;
    GetLabelBound(it, given);
    bounds.push_back({sum(given), it});
  }
  if (bounds.empty()) return nullptr;
  auto narrower = [](const auto& a, const auto& b) { return a.first < b.first; };
  std::make_heap(bounds.begin(), bounds.end(), narrower);
  std::vector<std::pair<int, TListItem*>> summed;
  int widestSum = -1;
  for (auto end = bounds.end(); end != bounds.begin(); --end) {
    int bound = bounds.front().first;
    // Enough labels as wide as the widest came, or none left comes near it.
    if (bound < widestSum - kNear || (summed.size() >= kMeasured && bound <= widestSum)) break;
    std::pop_heap(bounds.begin(), end, narrower);
    TListItem* it = (end - 1)->second;
    int w = sum(label(it));
    summed.push_back({w, it});
    widestSum = std::max(widestSum, w);
  }
  std::stable_sort(summed.begin(), summed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  TListItem* widest = summed[0].second;
  int best = -1;
  for (size_t i = 0; i < summed.size() && i < kMeasured && summed[i].first >= widestSum - kNear; ++i) {
    String text = label(summed[i].second);
    int w = static_cast<int>(Perform(LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(text.c_str())));
    if (w > best) {
      best = w;
      widest = summed[i].second;
    }
  }
  return widest;
}

int TCustomListView::NextIndex(int from, UINT flags) const {
  WPARAM start = static_cast<WPARAM>(from);
  // Only the list view's own procedure answers (every window made has it).
  if (DefWndProc() == DefWindowProcA) return static_cast<int>(SendMessageA(handle_, LVM_GETNEXTITEM, start, flags));
  return static_cast<int>(CallWindowProcA(DefWndProc(), handle_, LVM_GETNEXTITEM, start, flags));
}

void TCustomListView::SyncWindowCount() const {
  if (countPending_) const_cast<TCustomListView*>(this)->SetWindowCount();
}

std::vector<TCustomListView::TWindowState> TCustomListView::WindowStates() const {
  std::vector<TWindowState> states;
  if (!HandleAllocated()) return states;
  SyncWindowCount();
  int focused = NextIndex(-1, LVNI_FOCUSED);
  bool focusSeen = false;
  for (int i = -1; (i = NextIndex(i, LVNI_SELECTED)) >= 0;) {
    TListItem* it = ItemOfIndex(i);
    if (!it) break;
    UINT state = LVIS_SELECTED;
    if (i == focused) {
      state |= LVIS_FOCUSED;
      focusSeen = true;
    }
    states.push_back({it, state});
  }
  if (!focusSeen)
    if (TListItem* it = ItemOfIndex(focused)) states.push_back({it, LVIS_FOCUSED});
  return states;
}

void TCustomListView::RestoreWindowStates(const std::vector<TWindowState>& states) {
  if (!HandleAllocated()) return;
  SyncWindowCount();
  TFlagScope quiet(suppressEvents_);
  LVITEMA none{};
  none.stateMask = kWindowStates;
  SendMessageA(handle_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
  for (const TWindowState& s : states) {
    if (items_->IndexOf(s.Item) < 0) continue;
    LVITEMA lv{};
    lv.stateMask = kWindowStates;
    lv.state = s.State;
    SendMessageA(handle_, LVM_SETITEMSTATE, s.Item->index_, reinterpret_cast<LPARAM>(&lv));
  }
  Invalidate();
}

int TCustomListView::FindCaption(const NMLVFINDITEMA& find) {
  const LVFINDINFOA& fi = find.lvfi;
  int count = items_->Count();
  if (!(fi.flags & (LVFI_STRING | LVFI_PARTIAL)) || !fi.psz || count == 0) return -1;
  String wanted = fi.psz;
  int start = find.iStart < 0 || find.iStart >= count ? 0 : find.iStart;
  String caption;
  for (int n = 0; n < count; ++n) {
    int i = start + n;
    if (i >= count) {
      if (!(fi.flags & LVFI_WRAP)) break;
      i -= count;
    }
    TListItem* it = items_->items_[static_cast<size_t>(i)];
    // The label begins the bound: a bound that does not begin with the
    // name wanted rules the label out.
    caption = it->caption_;
    GetLabelBound(it, caption);
    if (caption.size() < wanted.size() || !AnsiSameText(caption.substr(0, wanted.size()), wanted)) continue;
    caption = it->caption_;
    GetItemText(it, 0, caption);
    bool match = (fi.flags & LVFI_PARTIAL) ? caption.size() >= wanted.size() &&
                                                 AnsiSameText(caption.substr(0, wanted.size()), wanted)
                                           : AnsiSameText(caption, wanted);
    if (match) return i;
  }
  return -1;
}

void TCustomListView::ColorChanged() {
  TWinControl::ColorChanged();
  ApplyColors();
}

void TCustomListView::FontChanged() {
  TWinControl::FontChanged();
  ApplyColors();
}

// -------- image lists

void TCustomListView::SetImageList(TCustomImageList*& slot, TCustomImageList* value, int which) {
  if (slot == value) return;
  TChangeLink* link = which == LVSIL_NORMAL ? largeLink_ : which == LVSIL_SMALL ? smallLink_ : stateLink_;
  if (slot) {
    slot->UnRegisterChanges(link);
    slot->RemoveFreeNotification(this);
  }
  slot = value;
  if (value) {
    value->RegisterChanges(link);
    value->FreeNotification(this);
  }
  PushImageList(which);
}

void TCustomListView::SetSmallImages(TCustomImageList* value) { SetImageList(smallImages_, value, LVSIL_SMALL); }
void TCustomListView::SetLargeImages(TCustomImageList* value) { SetImageList(largeImages_, value, LVSIL_NORMAL); }
void TCustomListView::SetStateImages(TCustomImageList* value) { SetImageList(stateImages_, value, LVSIL_STATE); }

void TCustomListView::PushImageList(int which) {
  if (!HandleAllocated()) return;
  TCustomImageList* list = which == LVSIL_NORMAL ? largeImages_ : which == LVSIL_SMALL ? smallImages_ : stateImages_;
  HIMAGELIST h = list ? list->Handle() : nullptr;
  SendMessageA(handle_, LVM_SETIMAGELIST, which, reinterpret_cast<LPARAM>(h));
}

void TCustomListView::ImageListChange(TObject* sender) {
  if (!HandleAllocated()) return;
  if (sender == largeImages_) PushImageList(LVSIL_NORMAL);
  if (sender == smallImages_) PushImageList(LVSIL_SMALL);
  if (sender == stateImages_) PushImageList(LVSIL_STATE);
  Invalidate();
}

// -------- columns

void TCustomListView::UpdateAutoSizeColumns() {
  if (!HandleAllocated() || viewStyle_ != vsReport || sizingColumns_) return;
  int autoCount = static_cast<int>(
      std::count_if(columns_->items_.begin(), columns_->items_.end(), [](TListColumn* c) { return c->autoSize_; }));
  if (autoCount == 0) return;
  int fixed = 0;
  for (TListColumn* c : columns_->items_)
    if (!c->autoSize_) fixed += c->Width();
  TFlagScope sizing(sizingColumns_);
  RECT r;
  GetClientRect(handle_, &r);
  int share = std::max(static_cast<int>(r.right - r.left - fixed) / autoCount, 30);
  for (TListColumn* c : columns_->items_)
    if (c->autoSize_ && c->Width() != share) {
      SendMessageA(handle_, LVM_SETCOLUMNWIDTH, c->Index(), MAKELPARAM(share, 0));
      c->width_ = share;
    }
}

// -------- sorting

int TCustomListView::DoCompare(TListItem* item1, TListItem* item2, LPARAM data) {
  if (OnCompare) {
    int c = 0;
    OnCompare(this, item1, item2, data, c);
    return c;
  }
  return lstrcmpA(item1->caption_.c_str(), item2->caption_.c_str());
}

void TCustomListView::SortNow(TViewCompare compare, LPARAM data) {
  sortPending_ = false;
  auto& v = items_->items_;
  if (v.size() < 2) return;
  auto less = [&](TListItem* a, TListItem* b) {
    int c = compare ? compare(reinterpret_cast<LPARAM>(a), reinterpret_cast<LPARAM>(b), data) : DoCompare(a, b, data);
    return c < 0;
  };
  // Items already in order stay as they are (a stable sort keeps them so).
  if (std::is_sorted(v.begin(), v.end(), less)) return;
  // Sorted apart, so that a comparison that throws leaves the items whole.
  std::vector<TListItem*> sorted = v;
  std::stable_sort(sorted.begin(), sorted.end(), less);
  std::vector<TWindowState> states;
  if (virtualWindow_) states = WindowStates();
  v.swap(sorted);
  items_->Renumber(0);
  if (!HandleAllocated()) return;
  if (virtualWindow_)
    RestoreWindowStates(states);
  else
    SendMessageA(handle_, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&ByIndex));
}

bool TCustomListView::Reorder(const std::vector<TListItem*>& order) {
  auto& v = items_->items_;
  if (order.size() != v.size()) return false;
  std::vector<bool> seen(v.size());
  for (TListItem* it : order) {
    int i = items_->IndexOf(it);
    if (i < 0 || seen[static_cast<size_t>(i)]) return false;
    seen[static_cast<size_t>(i)] = true;
  }
  sortPending_ = false;
  std::vector<TWindowState> states;
  if (virtualWindow_) states = WindowStates();
  v = order;
  items_->Renumber(0);
  if (!HandleAllocated()) return true;
  if (virtualWindow_)
    RestoreWindowStates(states);
  else
    SendMessageA(handle_, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&ByIndex));
  return true;
}

void TCustomListView::SortAfterChange(TListItem* item, bool textChanged, bool dataChanged) {
  bool wanted = (textChanged && (sortType_ == stText || sortType_ == stBoth)) ||
                (dataChanged && (sortType_ == stData || sortType_ == stBoth));
  if (!wanted || IsLoading() || item->deleting_) return;
  if (items_->Updating()) {
    sortPending_ = true;
    return;
  }
  // Still in order beside its neighbours: the whole list is.
  auto& v = items_->items_;
  size_t i = static_cast<size_t>(item->index_);
  if ((i == 0 || DoCompare(v[i - 1], item, 0) <= 0) && (i + 1 >= v.size() || DoCompare(item, v[i + 1], 0) <= 0))
    return;
  SortNow(nullptr, 0);
}

void TCustomListView::SetSortType(TSortType value) {
  if (value == sortType_) return;
  sortType_ = value;
  if (value != stNone && !IsLoading()) AlphaSort();
}

bool TCustomListView::AlphaSort() { return CustomSort(nullptr, 0); }

bool TCustomListView::CustomSort(TViewCompare compare, LPARAM data) {
  if (items_->Updating() && !compare && data == 0) {
    sortPending_ = true;
    return true;
  }
  SortNow(compare, data);
  return true;
}

// -------- selection and hit tests

TListItem* TCustomListView::ItemOfIndex(int index) const {
  return index >= 0 && index < items_->Count() ? items_->items_[static_cast<size_t>(index)] : nullptr;
}

TListItem* TCustomListView::Selected() const { return GetNextItem(nullptr, sdAll, {isSelected}); }

void TCustomListView::SetSelected(TListItem* item) {
  ClearSelection();
  if (item) item->SetSelected(true);
}

TListItem* TCustomListView::ItemFocused() const { return GetNextItem(nullptr, sdAll, {isFocused}); }

void TCustomListView::SetItemFocused(TListItem* item) {
  if (item) {
    item->SetFocused(true);
  } else if (TListItem* f = ItemFocused()) {
    f->SetFocused(false);
  }
}

int TCustomListView::SelCount() const {
  SyncWindowCount();
  if (HandleAllocated()) return static_cast<int>(SendMessageA(handle_, LVM_GETSELECTEDCOUNT, 0, 0));
  int n = 0;
  for (TListItem* it : items_->items_)
    if (it->state_ & LVIS_SELECTED) ++n;
  return n;
}

TListItem* TCustomListView::GetNextItem(TListItem* start, TSearchDirection direction, TItemStates states) const {
  UINT mask = 0;
  if (states.Contains(isCut)) mask |= LVIS_CUT;
  if (states.Contains(isDropHilited)) mask |= LVIS_DROPHILITED;
  if (states.Contains(isFocused)) mask |= LVIS_FOCUSED;
  if (states.Contains(isSelected)) mask |= LVIS_SELECTED;
  int from = start ? items_->IndexOf(start) : -1;
  if (HandleAllocated()) {
    SyncWindowCount();
    static const UINT dirs[] = {LVNI_TOLEFT, LVNI_TORIGHT, LVNI_ABOVE, LVNI_BELOW, LVNI_ALL};
    UINT flags = dirs[direction];
    if (mask & LVIS_CUT) flags |= LVNI_CUT;
    if (mask & LVIS_DROPHILITED) flags |= LVNI_DROPHILITED;
    if (mask & LVIS_FOCUSED) flags |= LVNI_FOCUSED;
    if (mask & LVIS_SELECTED) flags |= LVNI_SELECTED;
    return ItemOfIndex(NextIndex(from, flags));
  }
  if (direction != sdAll && direction != sdBelow) return nullptr;
  for (int i = from + 1; i < items_->Count(); ++i) {
    TListItem* it = items_->items_[static_cast<size_t>(i)];
    if ((it->StateBits() & mask) == mask) return it;
  }
  return nullptr;
}

void TCustomListView::SelectAll() {
  if (!multiSelect_) return;
  for (TListItem* it : items_->items_) it->state_ |= LVIS_SELECTED;
  if (!HandleAllocated()) return;
  // Drawn once after: Wine invalidates each row's place it sets.
  TRedrawHold hold(this);
  LVITEMA it{};
  it.stateMask = LVIS_SELECTED;
  it.state = LVIS_SELECTED;
  SendMessageA(handle_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&it));
}

void TCustomListView::ClearSelection() {
  for (TListItem* it : items_->items_) it->state_ &= ~LVIS_SELECTED;
  if (!HandleAllocated()) return;
  if (SendMessageA(handle_, LVM_GETSELECTEDCOUNT, 0, 0) == 0) return;
  TRedrawHold hold(this);
  LVITEMA it{};
  it.stateMask = LVIS_SELECTED;
  SendMessageA(handle_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&it));
}

THitTests TCustomListView::GetHitTestInfoAt(int x, int y) const {
  THitTests result;
  if (!HandleAllocated()) return result;
  LVHITTESTINFO ht{};
  ht.pt = {x, y};
  SendMessageA(handle_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht));
  if (ht.flags & LVHT_ABOVE) result << htAbove;
  if (ht.flags & LVHT_BELOW) result << htBelow;
  if (ht.flags & LVHT_NOWHERE) result << htNowhere;
  if (ht.flags & LVHT_ONITEM) result << htOnItem;
  if (ht.flags & LVHT_ONITEMICON) result << htOnIcon;
  if (ht.flags & LVHT_ONITEMLABEL) result << htOnLabel;
  if (ht.flags & LVHT_ONITEMSTATEICON) result << htOnStateIcon;
  if (ht.flags & LVHT_TOLEFT) result << htToLeft;
  if (ht.flags & LVHT_TORIGHT) result << htToRight;
  return result;
}

TListItem* TCustomListView::GetItemAt(int x, int y) const {
  if (!HandleAllocated()) return nullptr;
  LVHITTESTINFO ht{};
  ht.pt = {x, y};
  int i = static_cast<int>(SendMessageA(handle_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht)));
  return (ht.flags & LVHT_ONITEM) ? ItemOfIndex(i) : nullptr;
}

TListItem* TCustomListView::TopItem() const {
  if (!HandleAllocated()) return nullptr;
  return ItemOfIndex(static_cast<int>(SendMessageA(handle_, LVM_GETTOPINDEX, 0, 0)));
}

bool TCustomListView::IsEditing() const {
  return HandleAllocated() && SendMessageA(handle_, LVM_GETEDITCONTROL, 0, 0) != 0;
}

// -------- events

bool TCustomListView::CanChange(TListItem* item, TItemChange change) {
  bool allow = true;
  if (OnChanging) OnChanging(this, item, change, allow);
  return allow;
}

void TCustomListView::Change(TListItem* item, TItemChange change) {
  if (OnChange) OnChange(this, item, change);
}

void TCustomListView::DoSelectItem(TListItem* item, bool selected) {
  if (OnSelectItem) OnSelectItem(this, item, selected);
}

void TCustomListView::TellSelected(TListItem* item, bool selected) {
  if (item->selectionTold_ == selected) return;
  item->selectionTold_ = selected;
  DoSelectItem(item, selected);
}

void TCustomListView::TellSelected(const std::vector<TSelectionChange>& changes) {
  for (const TSelectionChange& c : changes)
    if (ItemOfIndex(c.Index) == c.Item && !c.Item->deleting_) TellSelected(c.Item, c.Selected);
}

void TCustomListView::TellWindowSelection() {
  if (suppressEvents_ || !HandleAllocated()) return;
  SyncWindowCount();
  const int n = items_->Count();
  const auto& v = items_->items_;
  TRuns told;
  int toldRows = 0;
  for (int i = 0; i < n; ++i) {
    const TListItem* it = v[static_cast<size_t>(i)];
    if (!it->selectionTold_ || it->deleting_) continue;
    ++toldRows;
    if (!told.empty() && told.back().second == i - 1)
      told.back().second = i;
    else
      told.push_back({i, i});
  }
  TRuns window = WindowSelectionRuns(told, toldRows);
  if (window == told) return;
  std::vector<TSelectionChange> changes;
  size_t r = 0;
  for (int i = 0; i < n; ++i) {
    while (r < window.size() && window[r].second < i) ++r;
    bool selected = r < window.size() && window[r].first <= i;
    TListItem* it = v[static_cast<size_t>(i)];
    if (!it->deleting_ && it->selectionTold_ != selected) changes.push_back({i, it, selected});
  }
  TellSelected(changes);
}

// The window holds the runs when it has as many rows selected and none
// outside them (the next selected row after each run's end, or before the
// first, is the next run's first): runs + 2 messages. Otherwise it is the
// one run from its first selected row that a range selection leaves, or it
// is read row by row. The messages go straight to the window (Perform):
// under Wine each one sent passes every thread hook.
TCustomListView::TRuns TCustomListView::WindowSelectionRuns(const TRuns& likely, int likelyRows) {
  const int n = items_->Count();
  const int count = static_cast<int>(Perform(LVM_GETSELECTEDCOUNT, 0, 0));
  auto next = [&](int from) {
    int i = static_cast<int>(Perform(LVM_GETNEXTITEM, static_cast<WPARAM>(from), LVNI_SELECTED));
    return i >= 0 && i < n ? i : -1;
  };
  auto holds = [&](const TRuns& runs, int rows) {
    if (rows != count) return false;
    int from = -1;
    for (const auto& run : runs) {
      if (next(from) != run.first) return false;
      from = run.second;
    }
    return next(from) < 0;
  };
  constexpr size_t kRunsChecked = 1024;
  if (likely.size() <= kRunsChecked && holds(likely, likelyRows)) return likely;
  TRuns runs;
  if (count == 0) return runs;
  int first = next(-1);
  if (first >= 0 && first + count <= n) {
    runs.push_back({first, first + count - 1});
    if (holds(runs, count)) return runs;
    runs.clear();
  }
  for (int i = next(-1), guard = 0; i >= 0 && guard < n; i = next(i), ++guard) {
    if (!runs.empty() && runs.back().second == i - 1)
      runs.back().second = i;
    else
      runs.push_back({i, i});
  }
  return runs;
}

// A letter typed that finds a row: the window goes on to choose it alone,
// the many rows selected before deselected first in one go (see
// DeselectBeforeInput). With Shift held (a capital) the window would
// select the range from its selection mark to the row: the mark is put on
// the row first.
void TCustomListView::FoundByTyping(int found) {
  if (!typing_ || found < 0) return;
  if (GetKeyState(VK_SHIFT) & 0x8000) {
    if (multiSelect_) Perform(LVM_SETSELECTIONMARK, 0, found);
    return;
  }
  if (GetKeyState(VK_CONTROL) & 0x8000) return;
  if (found == static_cast<int>(Perform(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED))) return;
  if (ManySelected()) DeselectAllAtOnce();
}

bool TCustomListView::ManySelected() {
  return virtualWindow_ && multiSelect_ && HandleAllocated() &&
         Perform(LVM_GETSELECTEDCOUNT, 0, 0) >= std::max(DeselectFirstFrom, 1);
}

// One message, told once, the window's drawing held: under Wine each row
// deselected would invalidate its place.
void TCustomListView::DeselectAllAtOnce() {
  TRedrawHold hold(this);
  LVITEMA it{};
  it.stateMask = LVIS_SELECTED;
  Perform(LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&it));
}

// A virtual multi-selection window answers a plain move of the focus to
// another row, a plain press on a row not selected (or on no row), the
// release of a plain press on a selected row that did not drag, and a
// typed letter that finds a row (see LVN_ODFINDITEM) by deselecting every
// selected row but one with a notification pair each (Wine's
// LISTVIEW_SetSelection): 100,000 rows took 20 s and more. Those rows go
// first in one message; the window then selects its row as it would.
void TCustomListView::DeselectBeforeInput(TMessage& msg) {
  if (!virtualWindow_ || !multiSelect_ || !HandleAllocated()) return;
  switch (msg.Msg) {
    case WM_KEYDOWN: {
      if ((GetKeyState(VK_SHIFT) | GetKeyState(VK_CONTROL) | GetKeyState(VK_MENU)) & 0x8000) return;
      const int n = items_->Count();
      const int focus = static_cast<int>(Perform(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
      if (focus < 0 || focus >= n) return;
      int target = -1;
      switch (msg.WParam) {
        case VK_HOME: target = 0; break;
        case VK_END: target = n - 1; break;
        // A page moves the focus unless it stands at the end already.
        case VK_PRIOR: target = focus > 0 ? 0 : focus; break;
        case VK_NEXT: target = focus < n - 1 ? n - 1 : focus; break;
        case VK_UP: target = static_cast<int>(Perform(LVM_GETNEXTITEM, focus, LVNI_ABOVE)); break;
        case VK_DOWN: target = static_cast<int>(Perform(LVM_GETNEXTITEM, focus, LVNI_BELOW)); break;
        case VK_LEFT: target = static_cast<int>(Perform(LVM_GETNEXTITEM, focus, LVNI_TOLEFT)); break;
        case VK_RIGHT: target = static_cast<int>(Perform(LVM_GETNEXTITEM, focus, LVNI_TORIGHT)); break;
        default: return;
      }
      if (target < 0 || target >= n || target == focus || !ManySelected()) return;
      DeselectAllAtOnce();
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      pressedSelected_ = -1;
      dragSincePress_ = false;
      if (msg.WParam & (MK_SHIFT | MK_CONTROL)) return;
      LVHITTESTINFO hit{};
      hit.pt = POINT{GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam)};
      int i = static_cast<int>(Perform(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
      bool onRow = i >= 0 && i < items_->Count() && (hit.flags & LVHT_ONITEM);
      if (onRow && (Perform(LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_SELECTED) & LVIS_SELECTED)) {
        if (msg.Msg == WM_LBUTTONDOWN) pressedSelected_ = i;
        return;
      }
      // A right press beside the rows is left to the window.
      if ((onRow || msg.Msg == WM_LBUTTONDOWN) && ManySelected()) DeselectAllAtOnce();
      return;
    }
    case WM_LBUTTONUP: {
      int pressed = pressedSelected_;
      pressedSelected_ = -1;
      if (pressed < 0 || dragSincePress_ || (msg.WParam & (MK_SHIFT | MK_CONTROL))) return;
      LVHITTESTINFO hit{};
      hit.pt = POINT{GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam)};
      int i = static_cast<int>(Perform(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
      if (i == pressed && (hit.flags & LVHT_ONITEM) && ManySelected()) DeselectAllAtOnce();
      return;
    }
    default:
      return;
  }
}

bool TCustomListView::CanEdit(TListItem* item) {
  bool allow = !readOnly_;
  if (allow && OnEditing) OnEditing(this, item, allow);
  return allow;
}

void TCustomListView::Edit(const LVITEMA& item) {
  TListItem* it = ItemOfIndex(item.iItem);
  if (!it || !item.pszText) return;
  String s = item.pszText;
  if (OnEdited) OnEdited(this, it, s);
  it->SetCaption(s);
}

void TCustomListView::ColClick(TListColumn* column) {
  if (OnColumnClick) OnColumnClick(this, column);
}

void TCustomListView::Delete(TListItem* item) {
  if (OnDeletion) OnDeletion(this, item);
}

void TCustomListView::InsertItem(TListItem* item) {
  if (OnInsert) OnInsert(this, item);
}

void TCustomListView::GetImageIndex(TListItem* item) {
  if (OnGetImageIndex) OnGetImageIndex(this, item);
}

void TCustomListView::GetItemText(TListItem* item, int subItem, String& text) {
  if (OnData) OnData(this, item, subItem, text);
}

// -------- messages

namespace {
TItemChange ChangeOf(UINT changed) {
  if (changed & LVIF_TEXT) return ctText;
  if (changed & LVIF_IMAGE) return ctImage;
  return ctState;
}
}  // namespace

void TCustomListView::CNNotify(TMessage& msg) {
  auto* nm = reinterpret_cast<NMHDR*>(msg.LParam);
  msg.Result = 0;
  switch (nm->code) {
    case LVN_GETDISPINFOA: {
      auto* di = reinterpret_cast<NMLVDISPINFOA*>(nm);
      TListItem* it = ItemOfRequest(di->item.iItem);
      if (!it) return;
      int sub = di->item.iSubItem;
      if ((di->item.mask & LVIF_TEXT) && di->item.pszText && di->item.cchTextMax > 0) {
        const String* stored = &it->caption_;
        static const String empty;
        if (sub > 0) stored = sub - 1 < it->subItems_->Count() ? &it->subItems_->items_[static_cast<size_t>(sub - 1)] : &empty;
        if (OnData) {
          String text = *stored;
          GetItemText(it, sub, text);
          CopyText(text, di->item.pszText, di->item.cchTextMax);
        } else {
          CopyText(*stored, di->item.pszText, di->item.cchTextMax);
        }
      }
      if ((di->item.mask & LVIF_IMAGE) && sub == 0) {
        GetImageIndex(it);
        di->item.iImage = it->imageIndex_;
      }
      if ((di->item.mask & LVIF_STATE) && virtualWindow_) {
        UINT asked = di->item.stateMask & kCallbackStates;
        di->item.state = (di->item.state & ~asked) | (it->StateBits() & asked);
      }
      return;
    }
    case LVN_ODSTATECHANGED: {
      if (suppressEvents_) return;
      auto* od = reinterpret_cast<NMLVODSTATECHANGE*>(nm);
      Change(nullptr, ctState);
      if ((od->uOldState ^ od->uNewState) & LVIS_SELECTED) {
        std::vector<TSelectionChange> changes;
        for (int i = std::max(od->iFrom, 0); i <= od->iTo; ++i)
          if (TListItem* it = ItemOfIndex(i)) changes.push_back({i, it, (od->uNewState & LVIS_SELECTED) != 0});
        TellSelected(changes);
      }
      return;
    }
    case LVN_ODFINDITEMA:
      msg.Result = FindCaption(*reinterpret_cast<NMLVFINDITEMA*>(nm));
      FoundByTyping(static_cast<int>(msg.Result));
      return;
    case LVN_ODFINDITEMW: {
      // The window may ask in UTF-16 whatever the parent's format.
      auto* fw = reinterpret_cast<NMLVFINDITEMW*>(nm);
      NMLVFINDITEMA fa{};
      fa.iStart = fw->iStart;
      fa.lvfi.flags = fw->lvfi.flags;
      String text;
      if (fw->lvfi.psz && TryWideToString(fw->lvfi.psz, -1, text)) fa.lvfi.psz = text.c_str();
      msg.Result = fa.lvfi.psz ? FindCaption(fa) : -1;
      FoundByTyping(static_cast<int>(msg.Result));
      return;
    }
    case LVN_ITEMCHANGING:
    case LVN_ITEMCHANGED: {
      if (suppressEvents_) return;
      auto* lv = reinterpret_cast<NMLISTVIEW*>(nm);
      TListItem* it = lv->iItem >= 0 ? ItemOfIndex(lv->iItem) : nullptr;
      if (lv->iItem >= 0 && (!it || it->deleting_)) return;
      TItemChange change = ChangeOf(lv->uChanged);
      if (nm->code == LVN_ITEMCHANGING) {
        msg.Result = CanChange(it, change) ? FALSE : TRUE;
        return;
      }
      Change(it, change);
      if (!(lv->uChanged & LVIF_STATE) || !((lv->uOldState ^ lv->uNewState) & LVIS_SELECTED)) return;
      bool selected = (lv->uNewState & LVIS_SELECTED) != 0;
      if (it) {
        TellSelected(it, selected);
        return;
      }
      // Every item's (a virtual window's selection cleared or set at once).
      std::vector<TSelectionChange> changes;
      for (TListItem* each : items_->items_)
        if (!each->deleting_ && each->selectionTold_ != selected) changes.push_back({each->index_, each, selected});
      TellSelected(changes);
      return;
    }
    case LVN_BEGINLABELEDITA: {
      TListItem* it = ItemOfIndex(reinterpret_cast<NMLVDISPINFOA*>(nm)->item.iItem);
      msg.Result = it && CanEdit(it) ? FALSE : TRUE;
      return;
    }
    case LVN_ENDLABELEDITA:
      // The caption stays a callback: the window keeps no text of its own.
      Edit(reinterpret_cast<NMLVDISPINFOA*>(nm)->item);
      msg.Result = FALSE;
      return;
    case LVN_COLUMNCLICK: {
      int i = reinterpret_cast<NMLISTVIEW*>(nm)->iSubItem;
      if (i >= 0 && i < columns_->Count()) ColClick(columns_->items_[static_cast<size_t>(i)]);
      return;
    }
    case LVN_BEGINDRAG:
      dragSincePress_ = true;
      if (DragMode() == dmAutomatic || autoDragPending_) BeginDrag(true);
      return;
    case LVN_DELETEALLITEMS:
      // The items were told already; no LVN_DELETEITEM for each.
      msg.Result = TRUE;
      return;
    case NM_CLICK:
      Click();
      return;
    default:
      TWinControl::Dispatch(msg);
  }
}

// A paint of many rows under Wine holds the thread for a while: each row
// is a message to the parent through every thread hook, and its icon and
// text are drawn; on a busy machine a row can take a millisecond. A virtual
// window's paint that the pump dispatches paints a large part in bands
// from the top, and leaves the rest for a paint after the messages that
// came meanwhile: the part below a band is taken from the paint and asked
// for again. The band is at most a quarter of the window; it halves while
// a band takes longer than kBandMs and doubles again while one takes far
// less. A paint sent to the window (UpdateWindow) paints all.
void TCustomListView::PaintBand(TMessage& msg) {
  constexpr uint64_t kBandMs = 25;
  const MSG* pumped = PumpedMessage();
  RECT client{};
  if (!virtualWindow_ || msg.WParam || !pumped || pumped->message != WM_PAINT || pumped->hwnd != handle_ ||
      !GetClientRect(handle_, &client)) {
    TWinControl::Dispatch(msg);
    return;
  }
  int most = std::max(static_cast<int>(client.bottom - client.top) / 4, 16);
  for (;;) {
    RECT update{};
    GetUpdateRect(handle_, &update, FALSE);
    int band = paintBand_ > 0 ? std::clamp(paintBand_, 16, most) : most;
    // A rest of less than half a band goes with it.
    if (update.bottom - update.top <= band + band / 2) {
      TWinControl::Dispatch(msg);
      return;
    }
    HRGN below = CreateRectRgn(update.left, update.top + band, update.right, update.bottom);
    HRGN rest = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(handle_, rest, FALSE);
    CombineRgn(rest, rest, below, RGN_AND);
    DeleteObject(below);
    ValidateRgn(handle_, rest);
    uint64_t start = GetTickCount64();
    {
      TFinally later([this, rest] {
        if (HandleAllocated()) InvalidateRgn(handle_, rest, TRUE);
        DeleteObject(rest);
      });
      TWinControl::Dispatch(msg);
    }
    uint64_t took = GetTickCount64() - start;
    if (took > kBandMs)
      paintBand_ = std::max(band / 2, 16);
    else if (took < kBandMs / 3)
      paintBand_ = std::min(band * 2, most);
    if (!HandleAllocated() || HIWORD(GetQueueStatus(QS_INPUT | QS_POSTMESSAGE | QS_SENDMESSAGE))) return;
  }
}

// The window reports a drag from the moves it receives. One that returns
// from a press without capturing the mouse (Wine's) sees no move over its
// header or another window, and a drag whose first move lands there never
// starts: a press on an item keeps the mouse until the release or the drag.
// A window that tracks the press itself has seen either by then.
void TCustomListView::HoldPressOnItem(LPARAM at) {
  if (!HandleAllocated() || GetCapture() || !(GetKeyState(VK_LBUTTON) & 0x8000)) return;
  LVHITTESTINFO hit{};
  hit.pt = POINT{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  if (SendMessageA(handle_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)) < 0 || !(hit.flags & LVHT_ONITEM)) return;
  SetCapture(handle_);
  pressHeld_ = true;
}

void TCustomListView::ReleasePress() {
  if (!pressHeld_) return;
  pressHeld_ = false;
  // A drag started meanwhile keeps the capture.
  if (HandleAllocated() && GetCapture() == handle_ && !Dragging()) ReleaseCapture();
}

void TCustomListView::Dispatch(TMessage& msg) {
  switch (msg.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: {
      // A virtual window under Wine selects a range (Shift with a key, a
      // typed letter or a click) without telling of its items, and tells
      // of the focus with the selection already in the old state: what it
      // holds once it has handled the input is what counts.
      HWND wnd = handle_;
      DeselectBeforeInput(msg);
      bool wasTyping = typing_;
      typing_ = msg.Msg == WM_CHAR;
      // Shift selects a range: under Wine each row of it set invalidates
      // its place, 100,000 rows a second; the window is drawn once after.
      bool moves = msg.Msg == WM_KEYDOWN ? msg.WParam >= VK_PRIOR && msg.WParam <= VK_DOWN : msg.Msg != WM_SYSKEYDOWN;
      bool hold = virtualWindow_ && multiSelect_ && moves && (GetKeyState(VK_SHIFT) & 0x8000) && items_->Count() > 1 &&
                  IsWindowVisible(wnd);
      if (hold) HoldRedraw();
      DispatchListMessage(msg);
      if (IsWindow(wnd) && TObjectWindowClass::ObjectOf(wnd) == static_cast<TWindowObject*>(this)) {
        if (hold) ReleaseRedraw();
        typing_ = wasTyping;
        TellWindowSelection();
      }
      return;
    }
    default:
      DispatchListMessage(msg);
  }
}

void TCustomListView::DispatchListMessage(TMessage& msg) {
  switch (msg.Msg) {
    case CN_NOTIFY:
      CNNotify(msg);
      return;
    case WM_NOTIFY: {
      TWinControl::Dispatch(msg);
      auto* nm = reinterpret_cast<NMHDR*>(msg.LParam);
      if ((nm->code == HDN_ITEMCHANGEDA || nm->code == HDN_ITEMCHANGEDW) && nm->hwndFrom == HeaderHandle())
        UpdateAutoSizeColumns();
      return;
    }
    case WM_SIZE:
      TWinControl::Dispatch(msg);
      UpdateAutoSizeColumns();
      return;
    case WM_PAINT:
      PaintBand(msg);
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (dragMode_ == dmAutomatic) {
        // The window reports a drag of an item itself (LVN_BEGINDRAG); the
        // base must not start one on every press.
        struct TRestore {
          TCustomListView* lv;
          ~TRestore() {
            lv->dragMode_ = dmAutomatic;
            lv->autoDragPending_ = false;
          }
        } restore{this};
        dragMode_ = dmManual;
        autoDragPending_ = true;
        TWinControl::Dispatch(msg);
        HoldPressOnItem(msg.LParam);
        return;
      }
      TWinControl::Dispatch(msg);
      return;
    case WM_MOUSEMOVE:
      // A release that went elsewhere.
      if (pressHeld_ && !(msg.WParam & MK_LBUTTON)) ReleasePress();
      TWinControl::Dispatch(msg);
      return;
    case WM_LBUTTONUP:
      // Free before the window tells of the click.
      ReleasePress();
      TWinControl::Dispatch(msg);
      return;
    case WM_CAPTURECHANGED:
      pressHeld_ = false;
      TWinControl::Dispatch(msg);
      return;
    case CM_WANTSPECIALKEY:
      // The caption editor takes Enter and Escape.
      msg.Result = IsEditing() ? 1 : 0;
      return;
    case LVM_DELETEITEM:
      if (!modelOp_) {
        TListItem* it = ItemOfIndex(static_cast<int>(msg.WParam));
        if (it) it->Delete();
        msg.Result = it != nullptr;
        return;
      }
      TWinControl::Dispatch(msg);
      return;
    case LVM_DELETEALLITEMS:
      if (!modelOp_) {
        items_->Clear();
        msg.Result = TRUE;
        return;
      }
      TWinControl::Dispatch(msg);
      return;
    default:
      TWinControl::Dispatch(msg);
  }
}
