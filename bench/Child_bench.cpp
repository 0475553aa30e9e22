// The connection window under load, in process with the main window: open
// in another folder, it changes into a folder of many entries (CWD, PWD,
// LIST, parse, both lists filled), lists it again (the previous rows
// cleared first), shows the lists in each view the View menu offers (and
// again without the bars' hooks, as a trial), selects rows of the file list
// by keys and clicks (every row, then one; a thousand by pages), downloads
// a large file, (given BATCHDIR) makes a batch download of a folder tree,
// and (given MANYDIR, a folder of many small files) downloads all its files
// selected in the file list by Files > Download File(s), then the same
// folder by a batch download.
// Meanwhile a thread posts a message to the main window every 10 ms; the
// worst delay between posting and handling tells whether the program kept
// answering.
//   child_bench.exe HOST PORT USER PASS LISTDIR BIGDIR BIGNAME LOCALDIR [ENTRIES [BATCHDIR [MANYDIR]]]
// (LISTDIR, BIGDIR, BATCHDIR and MANYDIR as the server names them, BATCHDIR
// "-" for no batch of a tree; LOCALDIR a Windows path; ENTRIES the rows
// LISTDIR holds, 100000 by default; the batch download goes into
// LOCALDIR\batch, MANYDIR's files into LOCALDIR\select and
// LOCALDIR\selectbatch). The bars, the layout store and the frame's seams
// are started as the program's start does.
// Prints "RESULT step seconds worst-delay-ms items-or-bytes" for each of
// list, relist, the views (view-icon, view-smallicon, view-list, view-report,
// the same with -nohooks; the file list's rows), the selection steps
// (select-all, select-all-up, select-all-click, select-all-letter,
// select-home, select-pagedown, select-pagedown-nohooks; the rows
// selected), download, batch, selectdownload and selectbatch (files
// written; the last two end once the main window's local list shows every
// file), or "FAILED text"; bench/childcompare.sh runs it beside curl.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "application/Startup.h"
#include "application/connections/Child.h"
#include "application/frame/Main.h"
#include "application/frame/Regdataunit.h"
#include "bench/Probe.h"

namespace {


double Now() {
  LARGE_INTEGER c, f;
  QueryPerformanceCounter(&c);
  QueryPerformanceFrequency(&f);
  return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

// Message boxes are printed and answered at once: nobody watches. A batch
// goes on.
class TPrintedDialogs : public TSystemDialogs {
 public:
  int MessageBox(HWND, const String& text, const String& caption, UINT) override {
    std::printf("box %s: %s\n", caption.c_str(), text.c_str());
    return caption == "Continue?" ? IDYES : IDNO;
  }
};

// The files below a folder.
int64_t FilesBelow(const String& folder) {
  int64_t n = 0;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return 0;
  do {
    String name = fd.cFileName;
    if (name == "." || name == "..") continue;
    n += (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FilesBelow(folder + "\\" + name) : 1;
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return n;
}

bool Idle(TFormMdi* child) {
  return !child->Busy() && !child->ListingPending() && child->Ftp1->ClientState() == ftpReady;
}

// Runs step while probing; false when it did not end in time. The step
// starts from a settled window: what the previous step left to paint is
// painted first, so it is not counted.
bool Measure(HWND main, const char* name, int64_t& amount, const std::function<bool()>& start,
             const std::function<bool()>& done, const std::function<int64_t()>& result, DWORD limitMs = 600000) {
  RedrawWindow(main, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  PumpUntil(nullptr, DeadlineAfter(200));
  probe::Reset();
  double t0, t1;
  {
    probe::TProber prober(main);
    t0 = Now();
    if (!start()) return false;
    if (PumpUntil(done, DeadlineAfter(limitMs)) != prDone) return false;
    t1 = Now();
    // The probes posted meanwhile are handled too.
    PumpUntil(nullptr, kPumpQueued);
  }
  amount = result();
  std::printf("RESULT %s %.3f %.1f %lld (%d probes, %d over 100 ms)\n", name, t1 - t0, probe::figures.worst.load(),
              static_cast<long long>(amount), probe::figures.probes.load(), probe::figures.over100.load());
  std::fflush(stdout);
  return true;
}

// ---------------------------------------------------------------- views

// The requests the file list sends its parent for the texts and images of
// its rows (LVN_GETDISPINFO), counted with the time their answers took.
WNDPROC gParentProc = nullptr;
HWND gCountedList = nullptr;
int64_t gRequests = 0;
double gRequestSeconds = 0;

LRESULT CALLBACK CountingParentProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* nm = reinterpret_cast<NMHDR*>(lp);
  if (msg == WM_NOTIFY && nm->hwndFrom == gCountedList &&
      (nm->code == LVN_GETDISPINFOA || nm->code == LVN_GETDISPINFOW)) {
    ++gRequests;
    double t0 = Now();
    LRESULT r = CallWindowProcA(gParentProc, wnd, msg, wp, lp);
    gRequestSeconds += Now() - t0;
    return r;
  }
  return CallWindowProcA(gParentProc, wnd, msg, wp, lp);
}

bool Painted(TCustomListView* list) {
  return list->HandleAllocated() && !GetUpdateRect(list->Handle(), nullptr, FALSE);
}

// Each view of the remote lists chosen as the View menu chooses it (the
// main window's action), from the details the window opened with and back:
// the time until both lists show the new view, painted, and the main
// window's worst delay. With hooks false, a trial: the same with the bars'
// thread hooks removed.
bool MeasureViews(TFormMain* form, TFormMdi* child, HWND main, bool hooks) {
  struct TStep {
    const char* Name;
    TAction* Action;
    TViewStyle Style;
  } steps[] = {{"view-icon", form->ActionLgIconView, vsIcon},
               {"view-smallicon", form->ActionSmIconView, vsSmallIcon},
               {"view-list", form->ActionListView, vsList},
               {"view-report", form->ActionDetailView, vsReport}};
  HWND parent = GetParent(child->RemoteFiles->Handle());
  gCountedList = child->RemoteFiles->Handle();
  gParentProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingParentProc)));
  if (!hooks) dxBarRemoveHooks();
  bool ok = true;
  for (const TStep& step : steps) {
    int64_t amount = 0;
    double action = 0;
    String name = String(step.Name) + (hooks ? "" : "-nohooks");
    gRequests = 0;
    gRequestSeconds = 0;
    ok = ok && Measure(main, name.c_str(), amount, [&] {
      double t0 = Now();
      step.Action->Execute();
      action = Now() - t0;
      return true;
    }, [&] {
      return child->RemoteFiles->ViewStyle() == step.Style && child->RemoteDirs->ViewStyle() == step.Style &&
             Painted(child->RemoteFiles) && Painted(child->RemoteDirs);
    }, [&] { return static_cast<int64_t>(child->RemoteFiles->Items()->Count()); });
    if (ok)
      std::printf("  %s: the action %.3f s; %lld requests for rows, %.3f s in their answers\n", name.c_str(), action,
                  static_cast<long long>(gRequests), gRequestSeconds);
  }
  if (!hooks) dxBarInstallHooks();
  SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gParentProc));
  std::fflush(stdout);
  return ok;
}

// ---------------------------------------------------------------- selection

// Keys and clicks go as a person gives them (SendInput), to the file list
// in front with the focus.
void SendKey(WORD key, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = key;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  if (key == VK_END || key == VK_HOME || key == VK_NEXT || key == VK_PRIOR || key == VK_DOWN || key == VK_UP)
    in.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
  SendInput(1, &in, sizeof(in));
}

void Press(WORD key, bool shift = false) {
  if (shift) SendKey(VK_SHIFT, false);
  SendKey(key, false);
  SendKey(key, true);
  if (shift) SendKey(VK_SHIFT, true);
}

INPUT MouseAt(POINT p, DWORD flags) {
  int vx = GetSystemMetrics(SM_XVIRTUALSCREEN), vy = GetSystemMetrics(SM_YVIRTUALSCREEN);
  int vw = GetSystemMetrics(SM_CXVIRTUALSCREEN), vh = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
  in.mi.dx = static_cast<LONG>((static_cast<int64_t>(p.x - vx) * 65536 + vw - 1) / vw);
  in.mi.dy = static_cast<LONG>((static_cast<int64_t>(p.y - vy) * 65536 + vh - 1) / vh);
  return in;
}

// A click on the row index rows below the list's top row.
void ClickRow(TCustomListView* list, int below) {
  int top = static_cast<int>(SendMessageA(list->Handle(), LVM_GETTOPINDEX, 0, 0));
  RECT r{LVIR_LABEL};
  SendMessageA(list->Handle(), LVM_GETITEMRECT, static_cast<WPARAM>(top + below), reinterpret_cast<LPARAM>(&r));
  POINT p{r.left + 8, (r.top + r.bottom) / 2};
  ClientToScreen(list->Handle(), &p);
  INPUT in[2] = {MouseAt(p, MOUSEEVENTF_LEFTDOWN), MouseAt(p, MOUSEEVENTF_LEFTUP)};
  SendInput(2, in, sizeof(INPUT));
}

bool NoInputWaiting() { return !HIWORD(GetQueueStatus(QS_INPUT)); }

// The file list of a folder of many files: every row selected with
// Shift+End, then one row chosen by Down, by a click and by a typed letter
// (each after every row was selected again), and a thousand rows selected
// with Shift+PageDown, the keys given at once as a person holding them
// would. Each step ends once the list's selection is the one wanted and the
// window told of it (the actions read it).
bool MeasureSelection(TFormMain* form, TFormMdi* child, HWND main) {
  TCustomListView* list = child->RemoteFiles;
  const int n = list->Items()->Count();
  if (n < 2) return false;
  SetForegroundWindow(main);
  SetFocus(list->Handle());
  list->SetSelected(list->Items()->Item(0));
  list->SetItemFocused(list->Items()->Item(0));
  PumpUntil(nullptr, DeadlineAfter(200));
  // count -1: every row from the top to the focused one.
  auto told = [&](int count) {
    if (count < 0) {
      TListItem* focused = list->ItemFocused();
      count = focused && focused->Index() > 0 ? focused->Index() + 1 : -1;
    }
    return NoInputWaiting() && list->SelCount() == count && !child->SelectionChangePending();
  };
  HWND parent = GetParent(list->Handle());
  gCountedList = list->Handle();
  gParentProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingParentProc)));
  TFinally restore([&] { SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gParentProc)); });
  bool ok = true;
  int64_t amount = 0;
  auto step = [&](const char* name, const std::function<void()>& input, int count) {
    gRequests = 0;
    gRequestSeconds = 0;
    ok = ok && Measure(main, name, amount, [&] {
      input();
      return true;
    }, [&] { return told(count); }, [&] { return static_cast<int64_t>(list->SelCount()); }, 120000);
    if (ok)
      std::printf("  %s: %lld requests for rows, %.3f s in their answers\n", name, static_cast<long long>(gRequests),
                  gRequestSeconds);
    if (!ok)
      std::printf("  %s: %d rows selected, %d wanted; input waiting %d, change pending %d, focus %d\n", name,
                  list->SelCount(), count, !NoInputWaiting(), child->SelectionChangePending(),
                  list->ItemFocused() ? list->ItemFocused()->Index() : -1);
  };
  auto selectAll = [&](const char* name) {
    step(name, [] {
      Press(VK_HOME);
      Press(VK_END, true);
    }, n);
  };
  selectAll("select-all");
  step("select-all-up", [] { Press(VK_UP); }, 1);
  selectAll("select-all-again");
  step("select-all-click", [&] { ClickRow(list, 2); }, 1);
  selectAll("select-all-again");
  // The first letter of the top row's name, typed with the last row focused:
  // the search goes round to a row that begins with it.
  const String& top = list->Items()->Item(0)->Caption();
  const WORD letter = top.empty() ? 'E' : static_cast<WORD>(std::toupper(static_cast<unsigned char>(top[0])));
  step("select-all-letter", [letter] { Press(letter); }, 1);
  // Shift+PageDown from the top row, the keys given at once as a person
  // holding them would, a page of rows more each: rows enough for a
  // thousand.
  int perPage = std::max(1, static_cast<int>(SendMessageA(list->Handle(), LVM_GETCOUNTPERPAGE, 0, 0)));
  int pages = (std::min(n, 1000) + perPage - 1) / perPage;
  auto pageDown = [&] {
    SendKey(VK_SHIFT, false);
    for (int i = 0; i < pages; ++i) {
      SendKey(VK_NEXT, false);
      SendKey(VK_NEXT, true);
    }
    SendKey(VK_SHIFT, true);
  };
  step("select-home", [] { Press(VK_HOME); }, 1);
  step("select-pagedown", pageDown, -1);
  // Again without the bars' thread hooks, as a trial: what of a step is
  // their passing of the window's notifications.
  dxBarRemoveHooks();
  step("select-home", [] { Press(VK_HOME); }, 1);
  step("select-pagedown-nohooks", pageDown, -1);
  dxBarInstallHooks();
  (void)form;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 9) {
    std::fprintf(stderr, "usage: child_bench HOST PORT USER PASS LISTDIR BIGDIR BIGNAME LOCALDIR [ENTRIES [BATCHDIR [MANYDIR]]]\n");
    return 2;
  }
  const int64_t entries = argc > 9 ? std::atoll(argv[9]) : 100000;
  Application->Initialize();
  Application->Title = "NembraBench-" + IntToStr(GetCurrentProcessId());
  TPrintedDialogs dialogs;
  SetSystemDialogs(&dialogs);
  TProgramUnits units;
  TReg::WriteBool(SettingsSection, "Lanline", true);
  DirParser = new TDirParser(Application);

  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  String profiles = String(temp) + "child_bench_accounts.dat";
  {
    TMemIniFile ini(profiles);
    const char* batchDir = argc > 10 ? argv[10] : argv[6];
    const char* manyDir = argc > 11 ? argv[11] : argv[6];
    for (auto [name, dir] : {std::pair<const char*, const char*>{"List", argv[6]}, std::pair<const char*, const char*>{"Big", argv[6]},
                             std::pair<const char*, const char*>{"Batch", batchDir},
                             std::pair<const char*, const char*>{"Many", manyDir}}) {
      ini.WriteString(name, "HostName", argv[1]);
      ini.WriteString(name, "Port", argv[2]);
      ini.WriteString(name, "UserName", argv[3]);
      ini.WriteString(name, "PassWord", argv[4]);
      ini.WriteString(name, "Passive", "1");
      ini.WriteString(name, "StartDir", dir);
    }
    ini.UpdateFile();
  }
  auto* form = new TFormMain(Application, profiles);
  form->SetWindowState(wsMaximized);
  form->Show();
  form->SelectLocalFolder(argv[8]);
  ProcessQueuedMessages();
  HWND main = form->Handle();
  probe::printSlow = true;
  probe::Install(main);

  int rc = 0;
  int64_t amount = 0;
  TFormMdi* child = nullptr;
  auto items = [&] { return static_cast<int64_t>(child->RemoteFiles->Items()->Count()); };
  auto idle = [&] { return child && Idle(child); };
  // The list: a window open in the folder above changes into the big one
  // (CWD, PWD, LIST, parse, both lists filled).
  form->OpenConnection("List");
  child = dynamic_cast<TFormMdi*>(FormMdi);
  if (!child || PumpUntil(idle, DeadlineAfter(60000)) != prDone) {
    std::printf("FAILED login\n");
    return 1;
  }
  // The rest of the login chain, from a given request on.
  auto chain = [&](bool cwd) {
    child->BeginBusy();
    child->Ftp1->OnRequestDone = {child, &TFormMdi::Ftp1RequestDone};
    if (cwd) {
      child->Ftp1->SetHostDirName(argv[5]);
      child->Ftp1->CwdAsync();
    } else {
      child->Ftp1->PwdAsync();
    }
    return true;
  };
  bool ok = Measure(main, "list", amount, [&] { return chain(true); }, idle, items);
  // Again: the rows of the first listing go first.
  ok = ok && Measure(main, "relist", amount, [&] { return chain(false); }, idle, items);
  if (!ok || amount < entries) {
    if (child)
      for (int i = std::max(0, child->LogLines->Count() - 15); i < child->LogLines->Count(); ++i)
        std::printf("log: %s\n", child->LogLines->Get(i).c_str());
    std::printf("FAILED listing: %lld items\n", static_cast<long long>(amount));
    rc = 1;
  }
  // The views of the lists that hold the folder; then again without the
  // bars' hooks, as a trial.
  if (rc == 0 && !(MeasureViews(form, child, main, true) && MeasureViews(form, child, main, false))) {
    std::printf("FAILED views\n");
    rc = 1;
  }
  if (rc == 0 && !MeasureSelection(form, child, main)) {
    std::printf("FAILED selection\n");
    rc = 1;
  }
  form->CloseAllChildren();
  ProcessQueuedMessages();

  // The download, in a window of its own.
  String target = String(argv[8]) + "\\" + argv[7];
  DeleteFileA(target.c_str());
  if (rc == 0) {
    form->OpenConnection("Big");
    child = dynamic_cast<TFormMdi*>(FormMdi);
    PumpUntil(idle, DeadlineAfter(60000));
    for (int i = 0; i < child->RemoteFiles->Items()->Count(); ++i) {
      TListItem* it = child->RemoteFiles->Items()->Item(i);
      it->SetSelected(it->Caption() == argv[7]);
    }
    ok = Measure(main, "download", amount, [&] {
      child->DownloadSelected();
      return child->Busy();
    }, idle, [&] { return FileSizeOf(target); });
    if (!ok) {
      std::printf("FAILED download\n");
      rc = 1;
    }
    std::printf("log tail: %s\n", child->LogLines->Count() ? child->LogLines->Get(child->LogLines->Count() - 1).c_str() : "");
    form->CloseAllChildren();
    ProcessQueuedMessages();
    DeleteFileA(target.c_str());
  }

  // The batch download, in a window of its own, into a folder of its own.
  if (rc == 0 && argc > 10 && String(argv[10]) != "-") {
    String into = String(argv[8]) + "\\batch";
    ForceDirectories(into);
    form->SelectLocalFolder(into);
    form->OpenConnection("Batch");
    child = dynamic_cast<TFormMdi*>(FormMdi);
    PumpUntil(idle, DeadlineAfter(60000));
    ok = Measure(main, "batch", amount, [&] {
      child->BatchDownload();
      return child->Busy();
    }, idle, [&] { return FilesBelow(into); });
    if (!ok || !child->LogLines->Count() ||
        child->LogLines->Get(child->LogLines->Count() - 1) != "Completed batch download operation") {
      for (int i = std::max(0, child->LogLines->Count() - 15); i < child->LogLines->Count(); ++i)
        std::printf("log: %s\n", child->LogLines->Get(i).c_str());
      std::printf("FAILED batch download\n");
      rc = 1;
    }
    form->CloseAllChildren();
    ProcessQueuedMessages();
  }
  // Many small files: all selected in the file list and downloaded by
  // Files > Download File(s) (its action, as the menu runs it), then the
  // same folder by a batch download, each into a folder of its own. Each
  // step ends once the main window's local list shows every file.
  if (rc == 0 && argc > 11) {
    form->OpenConnection("Many");
    child = dynamic_cast<TFormMdi*>(FormMdi);
    PumpUntil(idle, DeadlineAfter(60000));
    const int64_t files = child->RemoteFiles->Items()->Count();
    auto shown = [&] { return static_cast<int64_t>(form->LocList->Items()->Count()) == files; };
    auto into = [&](const char* name) {
      String folder = String(argv[8]) + "\\" + name;
      ForceDirectories(folder);
      form->SelectLocalFolder(folder);
      PumpUntil([&] { return SameText(form->LocalFolder(), folder) && form->LocList->Items()->Count() == 0; },
                DeadlineAfter(10000));
      return folder;
    };
    String select = into("select");
    child->RemoteFiles->SelectAll();
    PumpUntil([&] { return form->ActionDownloadFile->Enabled(); }, DeadlineAfter(10000));
    double command = 0;
    ok = files > 0 && Measure(main, "selectdownload", amount, [&] {
      auto t0 = std::chrono::steady_clock::now();
      form->ActionDownloadFile->Execute();
      command = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      return child->Busy();
    }, [&] { return Idle(child) && shown(); }, [&] { return FilesBelow(select); });
    if (ok) std::printf("  selectdownload: the command %.3f s\n", command);
    if (!ok || amount != files) {
      for (int i = std::max(0, child->LogLines->Count() - 15); i < child->LogLines->Count(); ++i)
        std::printf("log: %s\n", child->LogLines->Get(i).c_str());
      std::printf("FAILED selected download: %lld of %lld files\n", static_cast<long long>(amount),
                  static_cast<long long>(files));
      rc = 1;
    }
    if (rc == 0) {
      String batch = into("selectbatch");
      ok = Measure(main, "selectbatch", amount, [&] {
        child->BatchDownload();
        return child->Busy();
      }, [&] { return Idle(child) && shown(); }, [&] { return FilesBelow(batch); });
      if (!ok || amount != files) {
        for (int i = std::max(0, child->LogLines->Count() - 15); i < child->LogLines->Count(); ++i)
          std::printf("log: %s\n", child->LogLines->Get(i).c_str());
        std::printf("FAILED batch download of the selected files' folder: %lld of %lld files\n",
                    static_cast<long long>(amount), static_cast<long long>(files));
        rc = 1;
      }
    }
    form->CloseAllChildren();
    ProcessQueuedMessages();
  }
  probe::Remove(main);
  form->Free();
  DeleteFileA(profiles.c_str());
  TRegistry r;
  r.DeleteKey(TReg::GetKeyPath());
  return rc;
}
