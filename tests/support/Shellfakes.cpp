#include "support/Shellfakes.h"

#include <cstring>

std::string PidlBytes(const std::vector<std::string>& items) {
  std::string bytes;
  for (const auto& data : items) {
    size_t cb = data.size() + 2;
    bytes += static_cast<char>(cb & 0xFF);
    bytes += static_cast<char>(cb >> 8);
    bytes += data;
  }
  bytes.append(2, '\0');
  return bytes;
}

std::string BytesOf(LPCITEMIDLIST pidl) {
  if (!pidl) return std::string();
  return std::string(reinterpret_cast<const char*>(pidl), IdListLen(pidl));
}

HRESULT STDMETHODCALLTYPE TFakeShellFolder::QueryInterface(REFIID iid, void** out) {
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IShellFolder) ||
      (Offers2 && IsEqualIID(iid, IID_IShellFolder2))) {
    *out = static_cast<IShellFolder2*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE TFakeEnum::QueryInterface(REFIID iid, void** out) {
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IEnumIDList)) {
    *out = static_cast<IEnumIDList*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE TFakeEnum::Release() {
  LONG n = InterlockedDecrement(&refs_);
  if (n == 0) delete this;
  return static_cast<ULONG>(n);
}

HRESULT STDMETHODCALLTYPE TFakeEnum::Next(ULONG count, LPITEMIDLIST* items, ULONG* fetched) {
  if (fetched) *fetched = 0;
  if (count == 0) return S_OK;
  if (next_ >= items_.size()) return end_;
  const std::string& bytes = items_[next_++];
  items[0] = static_cast<LPITEMIDLIST>(ShellMemAlloc(bytes.size()));
  std::memcpy(items[0], bytes.data(), bytes.size());
  if (fetched) *fetched = 1;
  return S_OK;
}

TDesktopWrapper::TDesktopWrapper() {
  SHGetDesktopFolder(real_.Put());
  TComPtr<IEnumIDList> items;
  if (FAILED(real_->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, items.Put())) ||
      !items)
    return;
  LPITEMIDLIST item = nullptr;
  ULONG n = 0;
  while (items->Next(1, &item, &n) == S_OK && n == 1) {
    TPidl holder(item);
    Children[ShellGetFriendlyNameFromIdList(real_.Get(), item, ptfnInFolder)] = BytesOf(item);
  }
}

TDesktopWrapper::~TDesktopWrapper() {
  for (int i = 0; i < 20000 && Refs() > 0; ++i) Sleep(1);
}

HRESULT STDMETHODCALLTYPE TDesktopWrapper::EnumObjects(HWND owner, SHCONTF flags, IEnumIDList** out) {
  if (Listed.empty()) return real_->EnumObjects(owner, flags, out);
  *out = new TFakeEnum(Listed, S_FALSE);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TDesktopWrapper::BindToObject(PCUIDLIST_RELATIVE pidl, IBindCtx* bc, REFIID iid,
                                                        void** out) {
  auto it = Bound.find(BytesOf(pidl));
  if (it != Bound.end()) return it->second->QueryInterface(iid, out);
  // A file-system folder's list carries its times: the same path counts.
  String path = ShellGetPathFromIdList(pidl);
  for (const auto& [bytes, folder] : Bound)
    if (!path.empty() && SameText(ShellGetPathFromIdList(AsPidl(bytes)), path)) return folder->QueryInterface(iid, out);
  return real_->BindToObject(pidl, bc, iid, out);
}

HRESULT STDMETHODCALLTYPE TDesktopWrapper::GetAttributesOf(UINT count, PCUITEMID_CHILD_ARRAY items,
                                                           SFGAOF* attributes) {
  for (UINT i = 0; i < count; ++i)
    if (FailingAttributes.count(BytesOf(items[i]))) return E_FAIL;
  return real_->GetAttributesOf(count, items, attributes);
}

TGatedFolder::TGatedFolder(LPCITEMIDLIST pidl, bool open) : go_(CreateEventA(nullptr, TRUE, open, nullptr)) {
  ShellGetFolderFromIdList(pidl, real_);
}

TGatedFolder::~TGatedFolder() {
  LetGo();
  CloseHandle(go_);
  CloseHandle(compares_);
}

void TGatedFolder::LetGo() {
  Go();
  LetCompares();
  for (int i = 0; i < 20000 && Refs() > 0; ++i) Sleep(1);
}

void TGatedFolder::Seen(std::atomic<int>& calls) {
  if (GetCurrentThreadId() == thread_) return;
  ++calls;
  if (!(GetThreadErrorMode() & SEM_FAILCRITICALERRORS)) ++CallsWithBoxes;
}

HRESULT STDMETHODCALLTYPE TGatedFolder::EnumObjects(HWND owner, SHCONTF flags, IEnumIDList** out) {
  Seen(EnumerationsOnThreads);
  ++Enumerations;
  WaitForSingleObject(go_, 20000);
  return real_->EnumObjects(owner, flags, out);
}

HRESULT STDMETHODCALLTYPE TGatedFolder::CompareIDs(LPARAM column, PCUIDLIST_RELATIVE a, PCUIDLIST_RELATIVE b) {
  Seen(ComparesOnThreads);
  if (GetCurrentThreadId() != thread_ && WaitForSingleObject(compares_, 0) == WAIT_TIMEOUT) {
    if (ComparesHeld++ == 0 && HeldNotice) PostMessageA(HeldNotice, HeldMessage, 0, 0);
    WaitForSingleObject(compares_, 20000);
    --ComparesHeld;
  }
  return real_->CompareIDs(column, a, b);
}

HRESULT STDMETHODCALLTYPE TGatedFolder::GetUIObjectOf(HWND owner, UINT count, PCUITEMID_CHILD_ARRAY items,
                                                      REFIID iid, UINT* reserved, void** out) {
  Seen(ObjectsOnThreads);
  return real_->GetUIObjectOf(owner, count, items, iid, reserved, out);
}
