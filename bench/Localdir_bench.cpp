// The main window's local pane with a big folder: the folder's node in the
// tree is clicked, until the local list shows all its rows, painted; a
// file is added to the folder and the list refreshed (as after a download
// into it) and sorted the other way; the list is shown in List view and in
// the details again; every row is selected, then one by a letter typed;
// another program (a thread here) removes every hundredth file of the
// folder, until the list has lost their rows (its watch of the folder tells
// it), then makes them again, until the list shows them; the folder above
// is clicked, until the list shows its one row; then the big folder's node
// is opened (its folders looked for). Meanwhile a thread posts a message to
// the main window every 10 ms; the worst delay between posting and handling
// tells whether the window kept answering.
//   localdir_bench.exe [FILES [FOLDER]]
// FILES empty files (100000 by default) are made in a folder of the temp
// folder's own, and removed at the end; or FOLDER (a Windows path) holds
// only a folder "big" of FILES files, made and removed by the caller
// (bench/localdir.sh makes them outside Wine, far faster). Prints "RESULT
// step seconds worst-delay-ms rows memory-MB" for each step (memory: the
// process's working set once the step is done), the working set before,
// the bytes per row and the seconds the other program took to remove and
// to make its files, or "FAILED text".
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "application/Startup.h"
#include "application/frame/Main.h"
#include "application/frame/Regdataunit.h"
#include "bench/Probe.h"

namespace {


double Seconds() {
  LARGE_INTEGER c, f;
  QueryPerformanceCounter(&c);
  QueryPerformanceFrequency(&f);
  return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

double WorkingSetMB() {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc)) return 0;
  return static_cast<double>(pmc.WorkingSetSize) / (1024.0 * 1024.0);
}

class TPrintedDialogs : public TSystemDialogs {
 public:
  int MessageBox(HWND, const String& text, const String& caption, UINT) override {
    std::printf("box %s: %s\n", caption.c_str(), text.c_str());
    return IDNO;
  }
};

// Runs a step while probing, until done and the list painted; false when
// it did not end in time.
bool Measure(HWND main, HWND list, const char* name, const std::function<void()>& start,
             const std::function<bool()>& done, int rows) {
  RedrawWindow(main, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  PumpUntil(nullptr, DeadlineAfter(300));
  probe::Reset();
  double t0, t1;
  {
    probe::TProber prober(main);
    t0 = Seconds();
    start();
    if (PumpUntil(done, DeadlineAfter(300000)) != prDone) return false;
    UpdateWindow(list);
    t1 = Seconds();
    PumpUntil(nullptr, kPumpQueued);
  }
  std::printf("RESULT %s %.3f %.1f %d %.1f (%d probes, %d above 50 ms)\n", name, t1 - t0, probe::figures.worst.load(), rows,
              WorkingSetMB(), probe::figures.probes.load(), probe::figures.over50.load());
  std::fflush(stdout);
  return true;
}

String FileName(const String& dir, int i) {
  char name[32];
  std::snprintf(name, sizeof name, "\\file_%06d.txt", i);
  return dir + name;
}

// A click on the node's text as the tree window takes it (the tree's list
// follows a click at once, the keys' moves after a pause); posted, so that
// it does not depend on the pointer.
void ClickNode(TTreeNode* node) {
  node->MakeVisible();
  TRect r = node->DisplayRect(true);
  // The text's start: a long name may run past the pane.
  RECT client{};
  HWND tree = node->TreeView()->Handle();
  GetClientRect(tree, &client);
  LPARAM at = MAKELPARAM(std::min<LONG>(r.left + 4, client.right - 1), (r.top + r.bottom) / 2);
  PostMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(tree, WM_LBUTTONUP, 0, at);
}

TTreeNode* ChildByText(TTreeNode* node, const String& text) {
  for (int i = 0; node && i < node->Count(); ++i)
    if (SameText(node->Item(i)->Text(), text)) return node->Item(i);
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
  const bool given = argc > 2;
  Application->Initialize();
  Application->Title = "NembraBench-" + IntToStr(GetCurrentProcessId());
  TPrintedDialogs dialogs;
  SetSystemDialogs(&dialogs);
  TProgramUnits units;
  TReg::WriteBool(SettingsSection, "Lanline", true);

  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  String root = given ? String(argv[2]) : String(temp) + "localdir_bench-" + IntToStr(GetCurrentProcessId());
  String big = root + "\\big";
  ForceDirectories(big);
  double made0 = Seconds();
  for (int i = 0; !given && i < files; ++i) {
    HANDLE h = CreateFileA(FileName(big, i).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      std::printf("FAILED making file %d\n", i);
      return 1;
    }
    CloseHandle(h);
  }
  if (!given) std::printf("made %d files in %.1f s\n", files, Seconds() - made0);
  String profiles = String(temp) + "localdir_bench_accounts.dat";

  int rc = 0;
  {
    auto* form = new TFormMain(Application, profiles);
    form->SetWindowState(wsMaximized);
    form->Show();
    form->SelectLocalFolder(root);
    TPTShellList* list = form->LocList;
    TPTShellTree* tree = form->LocTree;
    PumpUntil([&] { return list->Items()->Count() == 1; }, DeadlineAfter(60000));
    TTreeNode* rootNode = tree->Selected();
    if (rootNode) rootNode->Expand(false);
    TTreeNode* bigNode = ChildByText(rootNode, "big");
    if (list->Items()->Count() != 1 || !bigNode) {
      std::printf("FAILED the folder above: %d rows\n", list->Items()->Count());
      rc = 1;
    } else {
      HWND main = form->Handle();
      probe::Install(main);
      PumpUntil(nullptr, DeadlineAfter(500));
      double before = WorkingSetMB();
      std::printf("RESULT before %.1f\n", before);
      bool ok = Measure(main, list->Handle(), "open", [&] { ClickNode(bigNode); },
                        [&] { return list->Items()->Count() == files; }, files);
      double after = WorkingSetMB();
      if (ok) std::printf("RESULT per-row %.0f bytes\n", (after - before) * 1024 * 1024 / std::max(files, 1));
      // A file more in the folder (a download into it): the list refreshed.
      ok = ok && Measure(main, list->Handle(), "refresh", [&] {
        CloseHandle(CreateFileA(FileName(big, files).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        form->RefreshLocalFiles();
      }, [&] { return list->Items()->Count() == files + 1; }, files + 1);
      // The list sorted the other way by its first column (a click on its
      // header), until the first row is the last name.
      TListItem* last = ok ? list->Items()->Item(files) : nullptr;
      ok = ok && Measure(main, list->Handle(), "sort", [&] { list->SetSortColumn(-1); },
                         [&] { return list->Items()->Item(0) == last; }, files + 1);
      // The list in List view (the View menu's), and back in the details.
      ok = ok && Measure(main, list->Handle(), "list-view", [&] { form->ActionListView->Execute(); },
                         [&] { return list->ViewStyle() == vsList; }, files + 1);
      ok = ok && Measure(main, list->Handle(), "details-view", [&] { form->ActionDetailView->Execute(); },
                         [&] { return list->ViewStyle() == vsReport; }, files + 1);
      // Every row selected (as Ctrl+A selects them), then one chosen by a
      // letter typed (the first of the rows' names).
      ok = ok && Measure(main, list->Handle(), "select-all", [&] { list->SelectAll(); },
                         [&] { return list->SelCount() == files + 1; }, files + 1);
      ok = ok && Measure(main, list->Handle(), "select-all-letter",
                         [&] { PostMessageA(list->Handle(), WM_CHAR, 'f', 1); },
                         [&] { return list->SelCount() == 1; }, files + 1);
      // Every hundredth file removed by another program (a thread here),
      // then made again: the list follows through its watch of the folder.
      std::vector<int> some;
      for (int i = 0; i < files; i += 100) some.push_back(i);
      const int left = files + 1 - static_cast<int>(some.size());
      // How long the other program took for its part.
      std::thread outside;
      double outsideSeconds = 0;
      ok = ok && Measure(main, list->Handle(), "remove", [&] {
        outside = std::thread([&] {
          double t0 = Seconds();
          for (int i : some) DeleteFileA(FileName(big, i).c_str());
          outsideSeconds = Seconds() - t0;
        });
      }, [&] { return list->Items()->Count() == left; }, left);
      if (outside.joinable()) outside.join();
      if (ok) std::printf("RESULT removed-outside %.3f\n", outsideSeconds);
      ok = ok && Measure(main, list->Handle(), "add", [&] {
        outside = std::thread([&] {
          double t0 = Seconds();
          for (int i : some)
            CloseHandle(CreateFileA(FileName(big, i).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
          outsideSeconds = Seconds() - t0;
        });
      }, [&] { return list->Items()->Count() == files + 1; }, files + 1);
      if (outside.joinable()) outside.join();
      if (ok) std::printf("RESULT made-outside %.3f\n", outsideSeconds);
      ok = ok && Measure(main, list->Handle(), "leave", [&] { ClickNode(rootNode); },
                         [&] { return list->Items()->Count() == 1; }, 1);
      // The big folder's node opened in the tree (its button clicked): the
      // tree looks for folders in it.
      ok = ok && Measure(main, tree->Handle(), "expand", [&] { bigNode->Expand(false); },
                         [&] { return bigNode->Expanded() || !bigNode->HasChildren(); }, 0);
      if (!ok) {
        std::printf("FAILED the list shows %d rows\n", list->Items()->Count());
        rc = 1;
      }
      probe::Remove(main);
    }
    form->Free();
  }
  for (int i = 0; !given && i < files; ++i) DeleteFileA(FileName(big, i).c_str());
  DeleteFileA(FileName(big, files).c_str());
  if (!given) {
    RemoveDirectoryA(big.c_str());
    RemoveDirectoryA(root.c_str());
  }
  DeleteFileA(profiles.c_str());
  TRegistry r;
  r.DeleteKey(TReg::GetKeyPath());
  return rc;
}
