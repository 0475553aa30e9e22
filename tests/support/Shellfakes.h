// Shell folders for the tests: a fake folder to build on, an enumerator of
// given items, the real desktop with some folders bound in place of others,
// and a real folder whose reads and sorts wait until the test lets them go.
// Installed in place of the shell's desktop with TScopedDesktop.
#pragma once

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shellctl/Uptshellutils.h"

// A PIDL made by hand from the data of its items; the bytes live in the
// string.
std::string PidlBytes(const std::vector<std::string>& items);
inline LPCITEMIDLIST AsPidl(const std::string& bytes) { return reinterpret_cast<LPCITEMIDLIST>(bytes.data()); }
std::string BytesOf(LPCITEMIDLIST pidl);

// A folder whose methods answer E_NOTIMPL unless a test overrides them. It
// counts its references and never frees itself (it lives on the stack);
// Offers2 decides whether it answers IShellFolder2.
class TFakeShellFolder : public IShellFolder2 {
 public:
  virtual ~TFakeShellFolder() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs_); }
  HRESULT STDMETHODCALLTYPE ParseDisplayName(HWND, IBindCtx*, LPWSTR, ULONG*, PIDLIST_RELATIVE*, ULONG*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE EnumObjects(HWND, SHCONTF, IEnumIDList**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE BindToObject(PCUIDLIST_RELATIVE, IBindCtx*, REFIID, void** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE BindToStorage(PCUIDLIST_RELATIVE, IBindCtx*, REFIID, void**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CompareIDs(LPARAM, PCUIDLIST_RELATIVE, PCUIDLIST_RELATIVE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateViewObject(HWND, REFIID, void** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetAttributesOf(UINT, PCUITEMID_CHILD_ARRAY, SFGAOF*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetUIObjectOf(HWND, UINT, PCUITEMID_CHILD_ARRAY, REFIID, UINT*, void**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetDisplayNameOf(PCUITEMID_CHILD, SHGDNF, STRRET*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetNameOf(HWND, PCUITEMID_CHILD, LPCWSTR, SHGDNF, PITEMID_CHILD*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetDefaultSearchGUID(GUID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumSearches(IEnumExtraSearch**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDefaultColumn(DWORD, ULONG*, ULONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDefaultColumnState(UINT, SHCOLSTATEF*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDetailsEx(PCUITEMID_CHILD, const SHCOLUMNID*, VARIANT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDetailsOf(PCUITEMID_CHILD, UINT, SHELLDETAILS*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE MapColumnToSCID(UINT, SHCOLUMNID*) override { return E_NOTIMPL; }

  int Refs() const { return refs_; }
  bool Offers2 = true;

 private:
  // Atomic: a thread that reads a folder holds it too.
  std::atomic<int> refs_{0};
};

// An enumerator over copies of some PIDLs that then answers End.
class TFakeEnum : public IEnumIDList {
 public:
  TFakeEnum(std::vector<std::string> items, HRESULT end) : items_(std::move(items)), end_(end) {}
  virtual ~TFakeEnum() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Next(ULONG count, LPITEMIDLIST* items, ULONG* fetched) override;
  HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reset() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clone(IEnumIDList**) override { return E_NOTIMPL; }

 private:
  LONG refs_ = 1;
  std::vector<std::string> items_;
  size_t next_ = 0;
  HRESULT end_;
};

// The real desktop, but for what a test changes: the items it lists (all
// when none are given), items whose attributes fail, and folders bound in
// place of some items. Lives on the stack; install it with TScopedDesktop.
// It goes once no thread holds it (a read overtaken may still be at its
// end on its thread).
class TDesktopWrapper : public TFakeShellFolder {
 public:
  TDesktopWrapper();
  ~TDesktopWrapper() override;
  HRESULT STDMETHODCALLTYPE EnumObjects(HWND owner, SHCONTF flags, IEnumIDList** out) override;
  HRESULT STDMETHODCALLTYPE BindToObject(PCUIDLIST_RELATIVE pidl, IBindCtx* bc, REFIID iid, void** out) override;
  HRESULT STDMETHODCALLTYPE CompareIDs(LPARAM lParam, PCUIDLIST_RELATIVE a, PCUIDLIST_RELATIVE b) override {
    return real_->CompareIDs(lParam, a, b);
  }
  HRESULT STDMETHODCALLTYPE GetAttributesOf(UINT count, PCUITEMID_CHILD_ARRAY items, SFGAOF* attributes) override;
  HRESULT STDMETHODCALLTYPE GetDisplayNameOf(PCUITEMID_CHILD pidl, SHGDNF flags, STRRET* name) override {
    return real_->GetDisplayNameOf(pidl, flags, name);
  }
  HRESULT STDMETHODCALLTYPE ParseDisplayName(HWND owner, IBindCtx* bc, LPWSTR name, ULONG* eaten,
                                             PIDLIST_RELATIVE* pidl, ULONG* attributes) override {
    return real_->ParseDisplayName(owner, bc, name, eaten, pidl, attributes);
  }
  HRESULT STDMETHODCALLTYPE GetUIObjectOf(HWND owner, UINT count, PCUITEMID_CHILD_ARRAY items, REFIID iid,
                                          UINT* reserved, void** out) override {
    return real_->GetUIObjectOf(owner, count, items, iid, reserved, out);
  }
  // The desktop's items (one-item PIDLs) with their display names.
  std::map<String, std::string> Children;
  // Listed instead of all children when not empty.
  std::vector<std::string> Listed;
  // Items whose attributes cannot be had.
  std::set<std::string> FailingAttributes;
  // Absolute PIDLs (or others of the same path) bound to these folders.
  std::map<std::string, IShellFolder*> Bound;

 private:
  TComPtr<IShellFolder> real_;
};

// A real folder whose enumeration (on the thread that reads it for a fill
// or an expansion) waits until the test lets it go; made with open set, it
// waits only once the test closes it. Its comparisons on another thread
// than the one that made it (a sort's) wait while the test holds them, and
// the first to wait posts HeldMessage to HeldNotice.
class TGatedFolder : public TFakeShellFolder {
 public:
  explicit TGatedFolder(LPCITEMIDLIST pidl, bool open = false);
  ~TGatedFolder() override;
  void Go() { SetEvent(go_); }
  void Close() { ResetEvent(go_); }
  void HoldCompares() { ResetEvent(compares_); }
  void LetCompares() { SetEvent(compares_); }
  std::atomic<int> Enumerations{0};
  // Comparisons waiting now.
  std::atomic<int> ComparesHeld{0};
  HWND HeldNotice = nullptr;
  UINT HeldMessage = WM_APP;
  // Calls on other threads than the folder's: enumerations, comparisons
  // and objects asked for (a row's icon), and those of them made without the
  // system's critical-error boxes off.
  std::atomic<int> EnumerationsOnThreads{0};
  std::atomic<int> ComparesOnThreads{0};
  std::atomic<int> ObjectsOnThreads{0};
  std::atomic<int> CallsWithBoxes{0};
  HRESULT STDMETHODCALLTYPE EnumObjects(HWND owner, SHCONTF flags, IEnumIDList** out) override;
  HRESULT STDMETHODCALLTYPE CompareIDs(LPARAM column, PCUIDLIST_RELATIVE a, PCUIDLIST_RELATIVE b) override;
  HRESULT STDMETHODCALLTYPE GetAttributesOf(UINT count, PCUITEMID_CHILD_ARRAY items, SFGAOF* attributes) override {
    return real_->GetAttributesOf(count, items, attributes);
  }
  HRESULT STDMETHODCALLTYPE GetDisplayNameOf(PCUITEMID_CHILD pidl, SHGDNF flags, STRRET* name) override {
    return real_->GetDisplayNameOf(pidl, flags, name);
  }
  HRESULT STDMETHODCALLTYPE GetUIObjectOf(HWND owner, UINT count, PCUITEMID_CHILD_ARRAY items, REFIID iid,
                                          UINT* reserved, void** out) override;

 protected:
  IShellFolder* Real() const { return real_.Get(); }
  // Opens the gates and waits until no thread holds the folder: a read
  // overtaken may still be at its end on its thread.
  void LetGo();
  // Counts a call made on another thread than the folder's.
  void Seen(std::atomic<int>& calls);

 private:
  TComPtr<IShellFolder> real_;
  DWORD thread_ = GetCurrentThreadId();
  HANDLE go_;
  HANDLE compares_ = CreateEventA(nullptr, TRUE, TRUE, nullptr);
};

// The fake folder in place of the desktop for a scope.
class TScopedDesktop {
 public:
  explicit TScopedDesktop(IShellFolder* folder) { SetShellDesktopFolder(folder); }
  ~TScopedDesktop() { SetShellDesktopFolder(nullptr); }
};
