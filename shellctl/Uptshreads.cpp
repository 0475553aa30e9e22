// Reading a shell folder off the window's thread.
#include "shellctl/Uptshreads.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "shellctl/Uptshellcontrols.h"
#include "shellctl/Uptshitemdata.h"

int CompareResult(HRESULT hr) { return SUCCEEDED(hr) ? static_cast<short>(HRESULT_CODE(hr)) : 0; }

int PTShCompareBy(IShellFolder* folder, int sortColumn, LPCITEMIDLIST a, LPCITEMIDLIST b) {
  if (!folder) return 0;
  int c = CompareResult(folder->CompareIDs(std::abs(sortColumn) - 1, a, b));
  return sortColumn < 0 ? -c : c;
}

std::string_view PidlBytes(LPCITEMIDLIST pidl) {
  return std::string_view(reinterpret_cast<const char*>(pidl), pidl ? IdListLen(pidl) : 0);
}

// ---------------------------------------------------------------- a folder's items

std::shared_ptr<TPTShFolderRead> TPTShFolderRead::Start(LPCITEMIDLIST folder, HWND owner, SHCONTF flags,
                                                        int sortColumn, SFGAOF attributes, HWND wnd, bool indexed) {
  auto read = std::shared_ptr<TPTShFolderRead>(new TPTShFolderRead);
  read->Indexed = indexed;
  read->folder_ = CopyIdList(nullptr, folder);
  read->owner_ = owner;
  read->flags_ = flags;
  read->attributes_ = attributes;
  read->SortColumn = sortColumn;
  read->wnd_ = wnd;
  if (wnd)
    std::thread([read] { read->Run(); }).detach();
  else
    read->Run();
  return read;
}

std::shared_ptr<TPTShFolderRead> TPTShFolderRead::Sort(LPCITEMIDLIST folder, int sortColumn, std::vector<TItem> items,
                                                       HWND wnd) {
  auto read = std::shared_ptr<TPTShFolderRead>(new TPTShFolderRead);
  read->folder_ = CopyIdList(nullptr, folder);
  read->SortColumn = sortColumn;
  read->Items = std::move(items);
  read->given_ = true;
  read->wnd_ = wnd;
  std::thread([read] { read->Run(); }).detach();
  return read;
}

namespace {

// No "insert a disk" box from the system for the thread (or for the scope,
// on a thread that goes on).
auto ThreadCriticalErrorsOff() {
  DWORD old = 0;
  if (!SetThreadErrorMode(GetThreadErrorMode() | SEM_FAILCRITICALERRORS, &old)) old = GetThreadErrorMode();
  return TFinally([old] { SetThreadErrorMode(old, nullptr); });
}

}  // namespace

void TPTShFolderRead::Run() {
  auto quiet = ThreadCriticalErrorsOff();
  HRESULT co = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  try {
    TComPtr<IShellFolder> folder;
    TComPtr<IEnumIDList> items;
    if (given_) {
      if (SUCCEEDED(ShellGetFolderFromIdList(folder_.get(), folder)) && folder) SortItems(folder.Get());
    } else if (FAILED(ShellGetFolderFromIdList(folder_.get(), folder)) || !folder ||
               FAILED(folder->EnumObjects(owner_, flags_, items.Put())) || !items) {
      EnumFailed = true;
    } else {
      Enumerate(folder.Get(), items.Get());
      items.Reset();
      if (SortColumn != 0) SortItems(folder.Get());
      if (Indexed) {
        ByBytes.reserve(Items.size());
        for (size_t i = 0; i < Items.size() && !stop_; ++i) ByBytes.emplace(PidlBytes(Items[i].Pidl.get()), i);
      }
    }
  } catch (...) {
    Error = std::current_exception();
    EnumFailed = true;
    ByBytes.clear();
    Items.clear();
  }
  if (SUCCEEDED(co)) CoUninitialize();
  done_ = true;
  if (wnd_) PostMessageA(wnd_, AM_FOLDERREAD, 0, 0);
}

void TPTShFolderRead::Enumerate(IShellFolder* folder, IEnumIDList* items) {
  Items.reserve(512);
  for (;;) {
    if (stop_) {
      End = S_FALSE;
      return;
    }
    LPITEMIDLIST item = nullptr;
    ULONG count = 0;
    End = items->Next(1, &item, &count);
    if (End != S_OK || count == 0) {
      if (item) ShellMemFree(item);
      return;
    }
    LPCITEMIDLIST rel = item;
    SFGAOF attributes = attributes_;
    if (FAILED(folder->GetAttributesOf(1, &rel, &attributes))) attributes = 0;
    Items.push_back({TPidl(item), attributes});
  }
}

// Equal items keep the order they came in, as the list's own sort does.
// Items that come in order (as a file system may list them) are only
// checked: one comparison each.
void TPTShFolderRead::SortItems(IShellFolder* folder) {
  auto before = [&](const TItem& a, const TItem& b) {
    return !stop_ && PTShCompareBy(folder, SortColumn, a.Pidl.get(), b.Pidl.get()) < 0;
  };
  if (!std::is_sorted(Items.begin(), Items.end(), before)) std::stable_sort(Items.begin(), Items.end(), before);
}

// ---------------------------------------------------------------- folder rows' icons

std::shared_ptr<TPTShIconRead> TPTShIconRead::Start(LPCITEMIDLIST folder, std::vector<TItem> items, unsigned fill,
                                                    HWND wnd) {
  auto read = std::shared_ptr<TPTShIconRead>(new TPTShIconRead);
  read->folder_ = CopyIdList(nullptr, folder);
  read->Items = std::move(items);
  read->Fill = fill;
  read->wnd_ = wnd;
  std::thread([read] { read->Run(); }).detach();
  return read;
}

void TPTShIconRead::Run() {
  auto quiet = ThreadCriticalErrorsOff();
  HRESULT co = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  try {
    TComPtr<IShellFolder> folder;
    if (FAILED(ShellGetFolderFromIdList(folder_.get(), folder))) folder.Reset();
    for (TItem& item : Items) {
      if (stop_) break;
      item.Icon = PTShItemIconIndex(folder.Get(), folder_.get(), item.Rel.get());
    }
  } catch (...) {
    Error = std::current_exception();
  }
  if (SUCCEEDED(co)) CoUninitialize();
  done_ = true;
  PostMessageA(wnd_, AM_ICONSREAD, 0, 0);
}

// ---------------------------------------------------------------- the waits

namespace {

TPumpFilter NoInput() {
  TPumpFilter which;
  which.NoInput = true;
  return which;
}

}  // namespace

TPumpResult TPTShReadWaits::Until(const std::function<bool()>& done) {
  std::shared_ptr<bool> alive = alive_;
  auto held = Hold();
  return PumpUntil(done, kPumpForever, alive, NoInput());
}

TPumpResult TPTShReadWaits::Queued() {
  std::shared_ptr<bool> alive = alive_;
  return PumpUntil(nullptr, kPumpQueued, alive, NoInput());
}

void TPTShReadWaits::Release() {
  if (--count_ == 0 && OnLastEnded) OnLastEnded();
}
