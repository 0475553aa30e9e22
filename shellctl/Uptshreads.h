// Reading a shell folder off the window's thread: the items of a folder
// with their attributes and order, the order of items given, and the icons
// of folder rows. Each read binds the folder anew from its PIDL on a thread
// of its own (a shell folder is not handed between threads), with the
// system's critical-error boxes off, and posts a message to the window it
// was given when it ends; what it raises ends it as failed and goes to the
// window's thread with it. The controls wait for their reads with
// TPTShReadWaits.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "classlib/Wndclass.h"
#include "shellctl/Uptshellutils.h"

class TPTShListData;

// The low 16 bits of a comparison's result, signed; 0 when it failed.
int CompareResult(HRESULT hr);

// The folder's comparison of two items by a sort column as the shell
// controls keep it (1-based; negative: descending), signed; 0 when it failed.
int PTShCompareBy(IShellFolder* folder, int sortColumn, LPCITEMIDLIST a, LPCITEMIDLIST b);

// A PIDL's bytes, its terminator included.
std::string_view PidlBytes(LPCITEMIDLIST pidl);

// A folder read on a thread of its own, so that the window answers while
// the shell enumerates it: its items enumerated with the attributes asked
// for, then put in order by the folder's comparison. The thread holds the
// read until it ends, then posts AM_FOLDERREAD to the window it was given.
class TPTShFolderRead {
 public:
  struct TItem {
    TPidl Pidl;
    SFGAOF Attributes = 0;
    size_t Origin = 0;  // items given to sort: the place it came from
  };

  // sortColumn: as the list's SortColumn (0: as enumerated); attributes:
  // the request of each item's attributes. Without a window to tell, the
  // folder is read here and now.
  static std::shared_ptr<TPTShFolderRead> Start(LPCITEMIDLIST folder, HWND owner, SHCONTF flags, int sortColumn,
                                                SFGAOF attributes, HWND wnd, bool indexed = false);
  // Only puts items given in order (copies of the list's, Origin set).
  static std::shared_ptr<TPTShFolderRead> Sort(LPCITEMIDLIST folder, int sortColumn, std::vector<TItem> items,
                                               HWND wnd);

  // No more items are read nor compared: the thread ends soon.
  void Stop() { stop_ = true; }
  bool Stopped() const { return stop_; }
  bool Done() const { return done_; }

  // After Done: the folder could not be bound or enumerated (nothing is
  // listed); else the last result of the enumeration and the items.
  bool EnumFailed = false;
  // What the read raised on its thread (it failed): the window's thread
  // raises it again.
  std::exception_ptr Error;
  HRESULT End = S_OK;
  int SortColumn = 0;
  std::vector<TItem> Items;
  // With Indexed: the items by their PIDLs' bytes (for a refresh to match
  // the list's items with).
  bool Indexed = false;
  std::unordered_multimap<std::string_view, size_t> ByBytes;

 private:
  TPTShFolderRead() = default;
  void Run();
  void Enumerate(IShellFolder* folder, IEnumIDList* items);
  void SortItems(IShellFolder* folder);

  TPidl folder_;
  HWND owner_ = nullptr;
  SHCONTF flags_ = 0;
  SFGAOF attributes_ = 0;
  bool given_ = false;
  HWND wnd_ = nullptr;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
};

// The icons of folder rows of a list, asked on a thread of their own with
// the list's folder bound there anew; posts AM_ICONSREAD to the window it
// was given when done.
class TPTShIconRead {
 public:
  struct TItem {
    TPTShListData* Data;  // only compared: the item may be gone
    TPidl Rel;
    int Icon = -1;
  };

  // fill: the list's fill the rows belong to.
  static std::shared_ptr<TPTShIconRead> Start(LPCITEMIDLIST folder, std::vector<TItem> items, unsigned fill,
                                              HWND wnd);
  void Stop() { stop_ = true; }
  bool Done() const { return done_; }
  unsigned Fill = 0;
  std::vector<TItem> Items;
  // What the read raised on its thread (the icons after it are not known).
  std::exception_ptr Error;

 private:
  TPTShIconRead() = default;
  void Run();

  TPidl folder_;
  HWND wnd_ = nullptr;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
};

// ---------------------------------------------------------------- the waits

// The waits of one shell control for its reads. While one runs, the window
// handles what the program sends, posts, paints and times, but no input:
// keys and clicks stay queued, in order, for the loop the wait runs in (the
// application's, a menu's, a message box's), which takes them once the
// read is done. A read is held from Hold to the end of its scope (a fill
// holds one while it adds its items); when the last ends, OnLastEnded is
// called (the control posts itself what was put off meanwhile).
class TPTShReadWaits {
 public:
  // alive: false once the control is freed.
  explicit TPTShReadWaits(std::shared_ptr<bool> alive) : alive_(std::move(alive)) {}
  TPTShReadWaits(const TPTShReadWaits&) = delete;
  TPTShReadWaits& operator=(const TPTShReadWaits&) = delete;
  // The reads held now (waits nested in each other, fills adding items).
  int Count() const { return count_; }
  [[nodiscard]] auto Hold() {
    ++count_;
    return TFinally([this, alive = alive_] {
      if (*alive) Release();
    });
  }
  // Holds a read until done() holds, the program ends or the control goes;
  // done must read nothing of the control.
  TPumpResult Until(const std::function<bool()>& done);
  // Handles what is queued now but input (between the slices of a fill).
  TPumpResult Queued();
  std::function<void()> OnLastEnded;

 private:
  void Release();
  std::shared_ptr<bool> alive_;
  int count_ = 0;
};
