// The main window's panes with real connection windows against scripted
// servers: new local items sorted in, the folders of a batch download in
// the local tree, stored sizes the window cannot show, the actions after a
// selection made with the mouse or the keys, the status bar's connection
// panels, and the keys of the replace question.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "../connections/Childtest.h"
#include "application/connections/Stos.h"
#include "application/frame/Regdataunit.h"
#include "bars/Dxbaranimation.h"
#include "bars/Dxbarcontrols.h"
#include "support/Input.h"
#include "support/Modal.h"
#include "support/Pixels.h"
#include "support/Screenshot.h"
#include "support/Shellfakes.h"
#include "support/Winwait.h"

#include <commctrl.h>

namespace {

class MainPanes : public ChildTest {
 protected:
  // The local list's names in row order.
  std::vector<String> LocalRows() const {
    std::vector<String> rows;
    for (int i = 0; i < form->LocList->Items()->Count(); ++i)
      if (TPTShListData* data = form->LocList->ItemData(form->LocList->Items()->Item(i)))
        rows.push_back(data->GetDisplayName());
    return rows;
  }
  // A connection window to a scripted server that is idle and listed (the
  // server in *started).
  TFormMdi* Connected(const String& profile, const TFtpScript& script, TFtpScriptServer** started = nullptr) {
    TFtpScriptServer& server = StartServer(script);
    if (started) *started = &server;
    WriteProfile(profile, {{"HostName", "127.0.0.1"}, {"UserName", "nembraftp"}, {"PassWord", "secret"},
                           {"Port", IntToStr(server.Port())}, {"Passive", "1"}, {"ServerType", "0"}});
    TFormMdi* child = Open(profile);
    if (!child) return nullptr;
    if (!WaitIdle(child) || !child->Connected()) {
      ADD_FAILURE() << child->LogLines->Text();
      return nullptr;
    }
    return child;
  }
  String Panel(int i) const { return form->Stat1->Panels()->Items(i)->Text(); }
  // With the local tree's own watch of the drives off (what it had pending
  // run first), so that only a batch refreshes it: a connection window to a
  // server holding docs (d.txt, in/i.txt) and an empty folder.
  TFormMdi* ConnectedForABatch(TFtpScriptServer** started) {
    TPTShellTree* tree = form->LocTree;
    tree->SetOptions(tree->Options() - ptstoDynamicRefresh);
    ProcessQueuedMessages();
    tree->Synchronize(false);
    TFtpScript script;
    script.Tree.Folders = {"/home", "/home/docs", "/home/docs/in", "/home/empty"};
    script.Tree.Files = {{"/home/docs/d.txt", "dd"}, {"/home/docs/in/i.txt", "iii"}};
    return Connected("Batch", script, started);
  }

  // A command that needs selected rows of a list (exactly one with One),
  // with a toolbar button or without one.
  struct TCommand {
    TAction* Action;
    bool One;
    bool Button;
  };
  // A way of selecting in a list as a person does it, and the rows it
  // leaves selected. Empty: a click below the last row.
  struct TSelectStep {
    const char* What;
    enum TKind { Empty, Row, ShiftRow, Key, Typed } Kind;
    std::vector<WORD> Keys;  // a key, or Shift and a key
    String Text;  // the row clicked, or the text typed
    std::vector<String> Selected;
  };
  static std::vector<String> SelectedRows(TCustomListView* list) {
    std::vector<String> names;
    for (TListItem* it = list->GetNextItem(nullptr, sdAll, {isSelected}); it;
         it = list->GetNextItem(it, sdAll, {isSelected}))
      names.push_back(it->Caption());
    return names;
  }
  // The command's button on a toolbar (nullptr: none).
  TdxBarItemLink* ToolbarButton(TAction* action) const {
    TdxBarManager* m = form->Bar1;
    for (int b = 0; b < m->Bars()->Count(); ++b) {
      TdxBar* bar = m->Bars()->Items(b);
      if (bar == m->MainMenuBar() || !bar->Control()) continue;
      for (int i = 0; i < bar->ItemLinks()->Count(); ++i) {
        TdxBarItemLink* link = bar->ItemLinks()->Items(i);
        if (link->Item()->Action() == action && link->Control()) return link;
      }
    }
    return nullptr;
  }
  ::testing::AssertionResult ClickButton(TAction* action) const {
    TdxBarItemLink* link = ToolbarButton(action);
    if (!link) return ::testing::AssertionFailure() << "no toolbar button for " << action->Name();
    TCustomdxBarControl* bar = link->Control()->Parent();
    TRect r = bar->GetItemRect(link->Control());
    return Click(bar->Handle(), POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  // The button as the screen shows it.
  std::vector<uint32_t> ButtonLook(TAction* action) const {
    TdxBarItemLink* link = ToolbarButton(action);
    TDibSurface s = CaptureScreen(link->Control()->Parent()->GetItemScreenRect(link->Control()));
    return std::vector<uint32_t>(s.Bits(), s.Bits() + s.Width() * s.Height());
  }
  // Selects in the list by each step, then checks the rows selected and
  // that every command (its action, and its toolbar button as drawn) is
  // enabled exactly when the selection allows it. The first step selects
  // nothing: the buttons' looks then are their disabled ones.
  void FollowSelection(TCustomListView* list, const std::vector<TCommand>& commands,
                       const std::vector<TSelectStep>& steps) {
    HWND h = list->Handle();
    uint64_t lastTyped = 0;
    std::map<TAction*, std::vector<uint32_t>> disabledLook;
    auto drawnEnabled = [&](TAction* a) { return disabledLook.count(a) && ButtonLook(a) != disabledLook[a]; };
    for (const TSelectStep& step : steps) {
      SCOPED_TRACE(String(list->Name()) + ", " + step.What);
      POINT at{};
      if (step.Kind == TSelectStep::Empty) {
        RECT c{};
        GetClientRect(h, &c);
        at = POINT{c.right - 30, c.bottom - 30};
      } else if (step.Kind == TSelectStep::Row || step.Kind == TSelectStep::ShiftRow) {
        TListItem* row = nullptr;
        for (int i = 0; i < list->Items()->Count(); ++i)
          if (list->Items()->Item(i)->Caption() == step.Text) row = list->Items()->Item(i);
        ASSERT_NE(row, nullptr);
        TRect r = row->DisplayRect(drLabel);
        at = POINT{r.left + 5, (r.top + r.bottom) / 2};
      }
      switch (step.Kind) {
        case TSelectStep::Empty:
        case TSelectStep::Row:
          ASSERT_TRUE(Click(h, at));
          break;
        case TSelectStep::ShiftRow:
          ASSERT_TRUE(Gesture(h, {{TGestureStep::KeyDown, {}, VK_SHIFT},
                                  {TGestureStep::Move, at},
                                  {TGestureStep::ButtonDown, at},
                                  {TGestureStep::ButtonUp, at},
                                  {TGestureStep::KeyUp, {}, VK_SHIFT}}));
          break;
        case TSelectStep::Key:
          ASSERT_TRUE(FocusWindow(h));
          if (step.Keys.size() == 1)
            ASSERT_TRUE(KeyChord({step.Keys[0]}));
          else
            ASSERT_TRUE(KeyChord({step.Keys[0], step.Keys[1]}));
          break;
        case TSelectStep::Typed:
          ASSERT_TRUE(FocusWindow(h));
          // A pause that ends the list's type-ahead search of the last name.
          if (lastTyped) WaitUntil([&] { return GetTickCount64() > lastTyped + 700; }, 2000);
          ASSERT_TRUE(TypeText(step.Text));
          lastTyped = GetTickCount64();
          break;
      }
      auto follows = [&] {
        int n = list->SelCount();
        for (const TCommand& c : commands) {
          bool want = n >= 1 && (!c.One || n == 1);
          if (c.Action->Enabled() != want || (c.Button && drawnEnabled(c.Action) != want)) return false;
        }
        return true;
      };
      if (step.Kind == TSelectStep::Empty && disabledLook.empty()) {
        ASSERT_TRUE(step.Selected.empty());
        ASSERT_TRUE(WaitUntil([&] {
          return SelectedRows(list).empty() &&
                 std::none_of(commands.begin(), commands.end(), [](const TCommand& c) { return c.Action->Enabled(); });
        }));
        PumpFor(100);
        for (const TCommand& c : commands) {
          ASSERT_EQ(ToolbarButton(c.Action) != nullptr, c.Button) << c.Action->Name();
          if (c.Button) disabledLook[c.Action] = ButtonLook(c.Action);
        }
      }
      WaitUntil([&] { return SelectedRows(list) == step.Selected && follows(); }, 3000);
      EXPECT_EQ(SelectedRows(list), step.Selected);
      int n = list->SelCount();
      for (const TCommand& c : commands) {
        bool want = n >= 1 && (!c.One || n == 1);
        EXPECT_EQ(c.Action->Enabled(), want) << c.Action->Name();
        if (c.Button) {
          EXPECT_EQ(drawnEnabled(c.Action), want) << c.Action->Name() << "'s button";
        }
      }
    }
  }
  // Each way of selecting: a click on a row, the arrow keys (Shift with one
  // takes a range), a click with Shift, and a name typed in lower case and
  // in capitals (Shift held), the capitals after a click below the rows
  // and after the same name in lower case. rows: three names in their
  // order, the first beginning "ex".
  static std::vector<TSelectStep> WaysOfSelecting(const std::vector<String>& rows, bool multi) {
    using S = TSelectStep;
    auto range = [&](size_t from, size_t to) {
      if (!multi) return std::vector<String>{rows[to]};
      return std::vector<String>(rows.begin() + static_cast<long>(from), rows.begin() + static_cast<long>(to) + 1);
    };
    return {{"a click below the rows", S::Empty, {}, "", {}},
            {"a click on a row", S::Row, {}, rows[1], {rows[1]}},
            {"Up", S::Key, {VK_UP}, "", {rows[0]}},
            {"Shift+Down", S::Key, {VK_SHIFT, VK_DOWN}, "", range(0, 1)},
            {"a click with Shift", S::ShiftRow, {}, rows[2], range(0, 2)},
            {"a click below the rows", S::Empty, {}, "", {}},
            {"\"ex\" typed", S::Typed, {}, "ex", {rows[0]}},
            {"\"EX\" typed after \"ex\"", S::Typed, {}, "EX", {rows[0]}},
            {"a click below the rows", S::Empty, {}, "", {}},
            {"\"EX\" typed", S::Typed, {}, "EX", {rows[0]}}};
  }
};

}  // namespace

TEST_F(MainPanes, ADownloadAndANewFolderAreSortedIn) {
  WriteFileBytes(local + "\\a.txt", "a");
  WriteFileBytes(local + "\\c.txt", "c");
  ForceDirectories(local + "\\m-folder");
  TFtpScript script;
  script.Listing = UnixLine("b.txt", 5);
  script.Files["b.txt"] = "bravo";
  OpenMain();
  ASSERT_TRUE(WaitUntil([&] { return LocalRows().size() == 3; }, 10000));
  EXPECT_EQ(LocalRows(), (std::vector<String>{"m-folder", "a.txt", "c.txt"}));
  TFormMdi* child = Connected("Sorted", script);
  ASSERT_NE(child, nullptr);
  SelectFiles(child, {"b.txt"});
  ASSERT_TRUE(WaitUntil([&] { return form->ActionDownloadFile->Enabled(); }));
  form->ActionDownloadFile->Execute();
  ASSERT_TRUE(WaitIdle(child));
  ASSERT_EQ(ReadFileBytes(local + "\\b.txt"), "bravo");
  ASSERT_TRUE(WaitUntil([&] { return LocalRows().size() == 4; }, 10000));
  EXPECT_EQ(LocalRows(), (std::vector<String>{"m-folder", "a.txt", "b.txt", "c.txt"}));
  // A folder made behind the list's back shows among the folders.
  ForceDirectories(local + "\\b-folder");
  ASSERT_TRUE(WaitUntil([&] { return LocalRows().size() == 5; }, 10000));
  EXPECT_EQ(LocalRows(), (std::vector<String>{"b-folder", "m-folder", "a.txt", "b.txt", "c.txt"}));
  PumpFor(200);
  SaveScreenshot(form->Handle());
}

// A big folder opened by a click in the local tree: the window answers
// while the local list reads and fills it (a menu opens by the keyboard),
// then the list shows every file in order, the rows in view with their
// icons; going back to the folder above shows its one row again.
TEST_F(MainPanes, ABigFolderOpenedInTheTreeKeepsTheWindowAnswering) {
  const int files = 1500;
  String big = local + "\\big";
  ForceDirectories(big);
  std::vector<String> names;
  for (int i = 0; i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "file_%04d.txt", i);
    names.push_back(name);
    WriteFileBytes(big + "\\" + names.back(), "");
  }
  OpenMain();
  ASSERT_TRUE(WaitUntil([&] { return LocalRows() == std::vector<String>{"big"}; }, 10000));
  TPTShellTree* tree = form->LocTree;
  TTreeNode* above = tree->Selected();
  ASSERT_NE(above, nullptr);
  above->Expand(false);
  TTreeNode* node = nullptr;
  for (int i = 0; i < above->Count(); ++i)
    if (above->Item(i)->Text() == "big") node = above->Item(i);
  ASSERT_NE(node, nullptr);
  TRect r = node->DisplayRect(true);
  ASSERT_TRUE(Click(tree->Handle(), POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
  auto* sub = dynamic_cast<TdxBarSubItem*>(form->FindComponent("SubConnections"));
  ASSERT_NE(sub, nullptr);
  auto menuShown = [&] {
    auto* menu = dynamic_cast<TdxBarSubMenuControl*>(sub->ItemLinks()->BarControl());
    return menu && menu->HandleAllocated() && IsWindowVisible(menu->Handle());
  };
  ASSERT_TRUE(KeyChord({VK_MENU, 'C'}));
  ASSERT_TRUE(WaitUntil(menuShown, 10000));
  SaveScreenshot(form->Handle(), "menu");
  ASSERT_TRUE(KeyChord({VK_ESCAPE}));
  ASSERT_TRUE(KeyChord({VK_ESCAPE}));
  ASSERT_TRUE(WaitUntil([&] { return ActiveBarControl() == nullptr; }, 5000));
  TPTShellList* list = form->LocList;
  ASSERT_TRUE(WaitUntil([&] { return list->Items()->Count() == files && !list->Reading(); }, 30000));
  EXPECT_EQ(LocalRows(), names);
  EXPECT_TRUE(SameText(form->LocalFolder(), big));
  // The first row's icon is drawn: its place holds more than the list's
  // background.
  PumpFor(100);
  TRect icon = list->Items()->Item(0)->DisplayRect(drIcon);
  ASSERT_GT(icon.Width(), 0);
  TDibSurface shot = CaptureClient(list->Handle());
  EXPECT_LT(CountColor(shot, icon, ColorToRGB(list->Color())), icon.Width() * icon.Height() * 3 / 4);
  SaveScreenshot(form->Handle());
  // Back to the folder above.
  r = above->DisplayRect(true);
  ASSERT_TRUE(Click(tree->Handle(), POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
  ASSERT_TRUE(WaitUntil([&] { return LocalRows() == std::vector<String>{"big"}; }, 10000));
}

namespace {

// A local folder of files whose reads and sorts wait while the test holds
// them (the shell's desktop bound to it for the scope).
struct TGatedLocal {
  TGatedLocal(const String& path, int files) {
    ForceDirectories(path);
    for (int i = 0; i < files; ++i) WriteFileBytes(path + "\\file_" + IntToStr(1000 + i) + ".txt", "");
    EXPECT_EQ(ShellGetIdListFromPath(path, pidl), S_OK);
    gated.reset(new TGatedFolder(pidl.get(), true));
    desktop.Bound[BytesOf(pidl.get())] = gated.get();
    SetShellDesktopFolder(&desktop);
  }
  ~TGatedLocal() { SetShellDesktopFolder(nullptr); }
  TPidl pidl;
  // The folder's reads go on before the desktop goes.
  TDesktopWrapper desktop;
  std::unique_ptr<TGatedFolder> gated;
};

}  // namespace

// Alt+C pressed right after a click on a column caption of the local list,
// while the list sorts its folder: the keys wait for the sort, then open
// the menu (the column's header keeps the mouse until the sort is over, and
// the bars take no shortcut while a window holds it).
TEST_F(MainPanes, AltCRightAfterAColumnClickOpensTheMenu) {
  TGatedLocal big(local + "\\big", 40);
  // The list holds the folder: it goes before it, whatever way the test ends.
  TFinally first([&] { form.reset(); });
  OpenMain();
  form->SelectLocalFolder(local + "\\big");
  TPTShellList* list = form->LocList;
  ASSERT_TRUE(WaitUntil([&] { return LocalRows().size() == 40 && !list->Reading(); }, 10000));
  auto* sub = dynamic_cast<TdxBarSubItem*>(form->FindComponent("SubConnections"));
  ASSERT_NE(sub, nullptr);
  auto menuShown = [&] {
    auto* menu = dynamic_cast<TdxBarSubMenuControl*>(sub->ItemLinks()->BarControl());
    return menu && menu->HandleAllocated() && IsWindowVisible(menu->Handle());
  };
  big.gated->HoldCompares();
  HWND header = list->GetHeaderHandle();
  RECT r{};
  SendMessageA(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ASSERT_TRUE(Gesture(header, {{TGestureStep::Move, at},
                               {TGestureStep::ButtonDown, at},
                               {TGestureStep::ButtonUp, at},
                               // The sort runs and waits.
                               {TGestureStep::Until, {}, 0, mbLeft, [&] { return big.gated->ComparesHeld > 0; }},
                               {TGestureStep::KeyDown, {}, VK_MENU},
                               {TGestureStep::KeyDown, {}, 'C'},
                               {TGestureStep::KeyUp, {}, 'C'},
                               {TGestureStep::KeyUp, {}, VK_MENU},
                               {TGestureStep::Until, {}, 0, mbLeft, [&] {
                                  big.gated->LetCompares();
                                  return true;
                                }}}));
  EXPECT_TRUE(WaitUntil([&] { return menuShown() && !dxBarMenuAnimating(); }, 5000));
  EXPECT_EQ(list->SortColumn(), -1);
  EXPECT_EQ(LocalRows().front(), "file_1039.txt");
  SaveScreenshot(form->Handle(), "menu");
  ASSERT_TRUE(KeyChord({VK_ESCAPE}));
  ASSERT_TRUE(KeyChord({VK_ESCAPE}));
  ASSERT_TRUE(WaitUntil([&] { return ActiveBarControl() == nullptr; }, 5000));
}

// Keys typed into a message box while the local list reads its folder (a
// refresh begun inside the box's loop, as a download's end asks it) wait
// for the read and then reach the box: Ctrl+F4 and Ctrl+Tab neither close
// nor switch the connection windows behind it, and Enter answers it.
TEST_F(MainPanes, KeysForAMessageBoxWaitForAReadAndReachTheBox) {
  TGatedLocal folder(local, 3);
  TFinally first([&] {
    CloseChildren();
    form.reset();
  });
  OpenMain();
  // The application's main form, as in the program: its frame takes the
  // windows' keys (Ctrl+F4, Ctrl+Tab).
  TScopedMainForm mainForm(form.get());
  TPTShellList* list = form->LocList;
  ASSERT_TRUE(WaitUntil([&] { return LocalRows().size() == 3 && !list->Reading(); }, 10000));
  TFtpScript script;
  TFormMdi* one = Connected("One", script);
  ASSERT_NE(one, nullptr);
  TFormMdi* two = Connected("Two", script);
  ASSERT_NE(two, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return form->ActiveMDIChild() == two; }));
  int reads = folder.gated->Enumerations;
  HWND helper = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != WM_APP) {
      m.Result = DefWindowProcA(nullptr, m.Msg, m.WParam, m.LParam);
      return;
    }
    form->RefreshLocalFiles();
  });
  {
    TScopedRealDialogs real;
    TModalDriver modal;
    modal.Window("Keys", "#32770")
        .Do("a refresh of the local list begins", [&](HWND) {
          folder.gated->Close();
          PostMessageA(helper, WM_APP, 0, 0);
          return true;
        })
        .Do("the read waits", [&](HWND) { return folder.gated->Enumerations > reads; })
        .Chord({VK_CONTROL, VK_F4})
        .Chord({VK_CONTROL, VK_TAB})
        // A tick of the driver comes after the input the loop takes.
        .Do("the keys are taken or wait", [](HWND) { return true; })
        .Do("the read goes on", [&](HWND) {
          folder.gated->Go();
          return true;
        })
        .Chord({VK_RETURN});
    form->InfoBox("A box to type into", "Keys");
    EXPECT_TRUE(modal.Done());
  }
  DeallocateHWnd(helper);
  ASSERT_TRUE(WaitUntil([&] { return !list->Reading(); }));
  EXPECT_EQ(form->MDIChildCount(), 2);
  EXPECT_EQ(form->ActiveMDIChild(), two);
  PumpFor(200);
  SaveScreenshot(form->Handle());
}

// The folders a batch download makes show in the local tree as they are
// made and at its end, without the tree's own watch of the drives.
TEST_F(MainPanes, ABatchDownloadShowsItsNewFoldersInTheTree) {
  OpenMain();
  TPTShellTree* tree = form->LocTree;
  TFtpScriptServer* server = nullptr;
  TFormMdi* child = ConnectedForABatch(&server);
  ASSERT_NE(child, nullptr);
  TTreeNode* node = tree->Selected();
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(SameText(form->LocalFolder(), local));
  auto children = [&] {
    std::vector<String> names;
    for (TTreeNode* c = node->GetFirstChild(); c; c = c->GetNextSibling()) names.push_back(c->Text());
    return names;
  };
  // The local folder open in the tree: empty.
  node->Expand(false);
  ASSERT_TRUE(children().empty());
  // The walk stops at its first file, in docs.
  server->Hold({TFtpHold::Reply, "RETR", 1});
  dialogs.Dialogs.Answers = {IDYES};
  child->BatchDownload();
  ASSERT_TRUE(WaitUntil([&] { return server->Waiting(); }));
  EXPECT_TRUE(WaitUntil([&] { return children() == std::vector<String>{"docs"}; }));
  EXPECT_TRUE(WaitUntil([&] { return LocalRows() == std::vector<String>{"docs"}; }));
  server->Release();
  ASSERT_TRUE(WaitIdle(child));
  ASSERT_TRUE(DirectoryExists(local + "\\docs\\in") && DirectoryExists(local + "\\empty"));
  EXPECT_TRUE(WaitUntil([&] { return children() == std::vector<String>{"docs", "empty"}; }));
  EXPECT_EQ(tree->Selected(), node);
  PumpFor(200);
  SaveScreenshot(form->Handle());
}

// The target folder opened in the local tree by a click on its button
// stays open through a batch download (the menu's), and shows the folder
// the batch made in it while the first file is still on its way; empty
// before (its button went when it was opened) or not.
TEST_F(MainPanes, ABatchDownloadKeepsTheTargetFolderOpenInTheTree) {
  const struct {
    const char* name;
    std::vector<String> before, held, after;  // the target's folders
  } rows[] = {
      {"target-empty", {}, {"docs"}, {"docs", "empty"}},
      {"target-with-folder", {"old"}, {"docs", "old"}, {"docs", "empty", "old"}},
  };
  for (const auto& r : rows) {
    ASSERT_TRUE(ForceDirectories(local + "\\" + r.name));
    for (const String& f : r.before) ASSERT_TRUE(ForceDirectories(local + "\\" + r.name + "\\" + f));
  }
  OpenMain();
  TScopedMainForm main(form.get());
  TPTShellTree* tree = form->LocTree;
  TFtpScriptServer* server = nullptr;
  TFormMdi* child = ConnectedForABatch(&server);
  ASSERT_NE(child, nullptr);
  constexpr int kBatchMenu = 4, kBatchDownloadItem = 1;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    String target = local + "\\" + r.name;
    form->SelectLocalFolder(target);
    TTreeNode* node = tree->Selected();
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(SameText(form->LocalFolder(), target));
    auto children = [&] {
      std::vector<String> names;
      for (TTreeNode* c = node->GetFirstChild(); c; c = c->GetNextSibling()) names.push_back(c->Text());
      return names;
    };
    // A click on the node's button; the empty folder's button goes.
    TRect label = node->DisplayRect(true);
    int y = (label.top + label.bottom) / 2, from = -1, to = -1;
    for (int x = 0; x < label.left; ++x)
      if (tree->GetHitTestInfoAt(x, y).Contains(htOnButton)) {
        if (from < 0) from = x;
        to = x;
      }
    ASSERT_GE(from, 0);
    ASSERT_TRUE(Click(tree->Handle(), POINT{(from + to) / 2, y}));
    ASSERT_TRUE(WaitUntil([&] { return r.before.empty() ? !node->HasChildren() : node->Expanded(); }));
    ASSERT_EQ(children(), r.before);
    // A row of the remote folders selected, then Batch > Batch Download...
    TListItem* up = child->RemoteDirs->Items()->Item(0);
    ASSERT_EQ(up->Caption(), "..");
    TRect row = up->DisplayRect(drLabel);
    ASSERT_TRUE(Click(child->RemoteDirs->Handle(), POINT{row.left + 10, (row.top + row.bottom) / 2}));
    ASSERT_TRUE(WaitUntil([&] { return form->ActionBatchDownload->Enabled(); }));
    server->Hold({TFtpHold::Reply, "RETR", 1});
    dialogs.Dialogs.Answers = {IDYES};
    ASSERT_TRUE(MenuCommand(kBatchMenu, kBatchDownloadItem));
    // The walk stops at its first file, in docs: the target is open and
    // shows docs.
    ASSERT_TRUE(WaitUntil([&] { return server->Waiting(); }));
    EXPECT_TRUE(WaitUntil([&] {
      TTreeNode* docs = node->GetFirstChild();
      return children() == r.held && node->Expanded() && !docs->DisplayRect(true).Empty();
    })) << "expanded " << node->Expanded() << ", " << children().size() << " folder(s)";
    EXPECT_EQ(tree->Selected(), node);
    PumpFor(200);
    SaveScreenshot(form->Handle(), r.name);
    server->Release();
    ASSERT_TRUE(WaitIdle(child));
    EXPECT_TRUE(WaitUntil([&] { return children() == r.after; }));
    EXPECT_TRUE(node->Expanded());
    EXPECT_EQ(tree->Selected(), node);
  }
}

TEST_F(MainPanes, StoredSizesTheWindowCannotShowTakeTheDefaults) {
  for (const char* name : {"LocalDirSize", "LocalListSize", "RemoteDirSize", "Column1Size", "Column2Size",
                           "Column3Size", "Column4Size"})
    TReg::WriteInteger(SettingsSection, name, 2147483647);
  WriteFileBytes(local + "\\a.txt", "a");
  OpenMain();
  TFtpScript script;
  script.Listing = UnixLine("b.txt", 5) + UnixLine("sub", 0, true);
  TFormMdi* child = Connected("Sizes", script);
  ASSERT_NE(child, nullptr);
  PumpFor(300);
  SaveScreenshot(form->Handle(), "opened");
  EXPECT_EQ(form->PTree->Width(), 160);
  EXPECT_EQ(form->PMain->Height(), 120);
  EXPECT_EQ(child->PRemTree->Width(), 160);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(child->RemoteFiles->Columns()->Items(i)->Width(), i == 0 ? 180 : 80) << i;
  // Every pane on the screen, wider than its splitter's minimum.
  EXPECT_GE(form->PList->Width(), form->SplitE->MinSize());
  EXPECT_GE(child->PRemList->Width(), child->SplitRem->MinSize());
  RECT work{};
  GetClientRect(form->ClientHandle(), &work);
  EXPECT_GE(work.bottom, form->SplitMain->MinSize());
  for (TWinControl* c : std::initializer_list<TWinControl*>{form->LocTree, form->LocList, child->RemoteDirs,
                                                            child->RemoteFiles})
    EXPECT_TRUE(IsWindowVisible(c->Handle())) << c->Name();

  // The splitter between the tree and the list drags like any other.
  RECT split = form->SplitE->BoundsRect();
  POINT from{split.left + 1, split.top + 40};
  ASSERT_TRUE(Drag(form->PMain->Handle(), from, POINT{from.x + 500, from.y}));
  EXPECT_TRUE(WaitUntil([&] { return form->PTree->Width() == 660; }, 3000)) << form->PTree->Width();
  PumpFor(200);
  SaveScreenshot(form->Handle(), "dragged");
  // A window too narrow for the dragged size shows the default; widened
  // again, the dragged size comes back.
  form->SetWidth(620);
  EXPECT_EQ(form->PTree->Width(), 160) << form->PMain->Width();
  EXPECT_GE(form->PList->Width(), form->SplitE->MinSize());
  form->SetWidth(1000);
  EXPECT_EQ(form->PTree->Width(), 660);

  // The server-to-server window likewise.
  TReg::WriteInteger(SettingsSection, "StoSSize", 2147483647);
  TOwned<TFormStoS> stos(new TFormStoS(Application, profiles));
  stos->Show();
  ASSERT_TRUE(WaitVisible(stos->Handle()));
  EXPECT_EQ(stos->Panel2->Width(), 331);
  EXPECT_GE(stos->Panel3->Width(), stos->Splitter1->MinSize());
  PumpFor(200);
  SaveScreenshot(stos->Handle(), "stos");
}

TEST(FitPaneSize, ValuesOutsideTheRoomTakeTheDefault) {
  struct Row {
    const char* name;
    int value, room, fitted;
  } rows[] = {{"LocalDirSize", 250, 600, 250},        {"LocalDirSize", 600, 600, 600},
              {"LocalDirSize", 601, 600, 160},        {"LocalDirSize", 2147483647, 600, 160},
              {"LocalDirSize", 0, 600, 160},          {"LocalDirSize", -5, 600, 160},
              {"LocalDirSize", 2147483647, 100, 100}, {"LocalDirSize", 50, 0, 1},
              {"StoSSize", 5000, 700, 331},           {"Column1Size", -1, 900, 180}};
  for (const Row& r : rows)
    EXPECT_EQ(TReg::FitPaneSize(r.name, r.value, r.room), r.fitted) << r.name << " " << r.value << " in " << r.room;
}

TEST_F(MainPanes, AFileSelectedByTypingEnablesTheUpload) {
  for (const char* f : {"alpha.txt", "beta.txt", "gamma.txt"}) WriteFileBytes(local + "\\" + f, f);
  OpenMain();
  TFtpScript script;
  TFormMdi* child = Connected("Keys", script);
  ASSERT_NE(child, nullptr);
  TPTShellList* list = form->LocList;
  ASSERT_TRUE(WaitUntil([&] { return LocalRows().size() == 3; }, 10000));
  list->ClearSelection();
  form->UpdateActionStates();
  ASSERT_FALSE(form->ActionUploadFile->Enabled());
  // The list takes the focus without a click on a row.
  list->SetFocus();
  ASSERT_TRUE(WaitUntil([&] { return GetFocus() == list->Handle(); }));
  ASSERT_TRUE(TypeText("ga"));
  ASSERT_TRUE(WaitUntil([&] { return list->SelCount() == 1; }));
  EXPECT_EQ(list->GetSelectedItem()->GetDisplayName(), "gamma.txt");
  EXPECT_TRUE(WaitUntil([&] { return form->ActionUploadFile->Enabled(); }));
  EXPECT_TRUE(form->ActionResumeUp->Enabled());
  // Shift+Up takes a second file in: Resume Upload (one file) greys.
  ASSERT_TRUE(KeyChord({VK_SHIFT, VK_UP}));
  EXPECT_TRUE(WaitUntil([&] { return list->SelCount() == 2 && !form->ActionResumeUp->Enabled(); }));
  EXPECT_TRUE(form->ActionUploadFile->Enabled());
  PumpFor(200);
  SaveScreenshot(form->Handle());
}

TEST_F(MainPanes, TheStatusBarShowsOnlyTheActiveWindowsText) {
  OpenMain();
  TFtpScript home, other;
  other.Replies["PWD"] = {"257 \"/other\" is the current directory\r\n"};
  TFormMdi* a = Connected("Home", home);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Panel(2), "Directory: /home");
  TFormMdi* b = Connected("Other", other);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Panel(2), "Directory: /other");
  // The first tab, clicked: its window's own text.
  RECT tab{};
  SendMessageA(form->TabCon->Handle(), TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&tab));
  ASSERT_TRUE(Click(form->TabCon->Handle(), POINT{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2}));
  ASSERT_TRUE(WaitUntil([&] { return form->ActiveMDIChild() == a; }));
  EXPECT_EQ(Panel(2), "Directory: /home");
  PumpFor(200);
  SaveScreenshot(form->Handle(), "first");
  // The last window closed: no connection text is left.
  form->CloseAllChildren();
  ASSERT_TRUE(WaitUntil([&] { return form->MDIChildCount() == 0; }));
  EXPECT_EQ(Panel(1), "");
  EXPECT_EQ(Panel(2), "");
  EXPECT_EQ(Panel(0), " Quellmark \xAE");
  PumpFor(200);
  SaveScreenshot(form->Handle(), "closed");
}

// The commands follow the selection however it is made: after each way of
// selecting, the file commands of the remote file list, the directory
// commands of the remote directory list and the upload of the local list
// are enabled, in the menus' actions and on the toolbars, exactly when
// their rows are selected.
TEST_F(MainPanes, TheCommandsFollowTheRemoteFileList) {
  OpenMain();
  TFtpScript script;
  script.Listing = UnixLine("ex-a.txt", 5) + UnixLine("fa.txt", 5) + UnixLine("zz.txt", 5);
  TFormMdi* child = Connected("Files", script);
  ASSERT_NE(child, nullptr);
  FollowSelection(child->RemoteFiles,
                  {{form->ActionDownloadFile, false, true},
                   {form->ActionDeleteRemote, false, true},
                   {form->ActionRenameRemoteFile, true, false}},
                  WaysOfSelecting({"ex-a.txt", "fa.txt", "zz.txt"}, true));
  SaveScreenshot(form->Handle());
}

TEST_F(MainPanes, TheCommandsFollowTheRemoteDirectoryList) {
  OpenMain();
  TFtpScript script;
  script.Listing = UnixLine("exdir", 0, true) + UnixLine("fdir", 0, true) + UnixLine("zdir", 0, true);
  TFormMdi* child = Connected("Dirs", script);
  ASSERT_NE(child, nullptr);
  FollowSelection(child->RemoteDirs, {{form->ActionRenameDir, false, false},
                   {form->ActionRemoveDir, false, true},
                   {form->ActionBatchDownload, false, true}},
                  WaysOfSelecting({"exdir", "fdir", "zdir"}, false));
  SaveScreenshot(form->Handle());
}

TEST_F(MainPanes, TheCommandsFollowTheLocalList) {
  for (const char* f : {"ex-l.txt", "fl.txt", "zl.txt"}) WriteFileBytes(local + "\\" + f, f);
  OpenMain();
  TFtpScript script;
  TFormMdi* child = Connected("Local", script);
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return LocalRows().size() == 3; }, 10000));
  FollowSelection(form->LocList, {{form->ActionUploadFile, false, true}, {form->ActionResumeUp, true, false}},
                  WaysOfSelecting({"ex-l.txt", "fl.txt", "zl.txt"}, true));
  SaveScreenshot(form->Handle());
}

// The "Replace File" question of a download onto files that exist, shown
// by the real dialogs over the main window, takes its buttons' underlined
// letters as a person presses them, plain and with Alt, as Enter: Yes
// replaces the first file (the second is kept with "n"), No keeps it, Yes
// to all replaces both without asking again.
TEST_F(MainPanes, TheReplaceQuestionTakesItsButtonsLetters) {
  OpenMain();
  TScopedMainForm mainForm(form.get());
  TFtpScript script;
  script.Files = {{"a.txt", "new a"}, {"b.txt", "new b"}};
  script.Listing = UnixLine("a.txt", 5) + UnixLine("b.txt", 5);
  TFormMdi* child = Connected("Replace", script);
  ASSERT_NE(child, nullptr);
  struct {
    const char* keys;
    std::vector<WORD> chord;
    const char *a, *b;
    size_t questions;
  } rows[] = {
      {"y", {'Y'}, "new a", "old b", 2},       {"Alt+Y", {VK_MENU, 'Y'}, "new a", "old b", 2},
      {"n", {'N'}, "old a", "old b", 2},       {"Alt+N", {VK_MENU, 'N'}, "old a", "old b", 2},
      {"a", {'A'}, "new a", "new b", 1},       {"Alt+A", {VK_MENU, 'A'}, "new a", "new b", 1},
      {"Enter", {VK_RETURN}, "new a", "old b", 2},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.keys);
    WriteFileBytes(local + "\\a.txt", "old a");
    WriteFileBytes(local + "\\b.txt", "old b");
    SelectFiles(child, {"a.txt", "b.txt"});
    ASSERT_TRUE(WaitUntil([&] { return form->ActionDownloadFile->Enabled(); }));
    TScopedRealDialogs real;
    TModalDriver modal;
    modal.Window("Replace File").Chord(r.chord).Gone();
    if (r.questions == 2) modal.Window("Replace File").Chord({'N'}).Gone();
    ASSERT_TRUE(ClickButton(form->ActionDownloadFile));
    EXPECT_TRUE(modal.Finish());
    ASSERT_TRUE(WaitIdle(child));
    EXPECT_EQ(ReadFileBytes(local + "\\a.txt"), r.a);
    EXPECT_EQ(ReadFileBytes(local + "\\b.txt"), r.b);
    ASSERT_EQ(modal.Seen().size(), r.questions);
    EXPECT_EQ(modal.Seen()[0].Text(), "The file a.txt already exists in " + local + ". Do you want to replace it?");
    EXPECT_EQ(modal.Seen()[0].Buttons, (std::vector<String>{"&Yes", "Yes to &all", "&No", "Cancel"}));
  }
  PumpFor(200);
  SaveScreenshot(form->Handle());
}

// The View menu of the real main window, by mouse and by keys, with a
// connection window holding a folder: both remote lists take the view, the
// rows stand apart (each view but the details), the rows of the list and
// small icon views are as wide as the widest name, which is not the first,
// and the row clicked stays selected. The folder listed again in the view,
// with a name wider still, is laid out as well.
TEST_F(MainPanes, TheViewMenuShowsTheRemoteListsInEachView) {
  auto listing = [](const String& wide) {
    String text;
    for (int i = 0; i < 5; ++i) text += UnixLine("folder_" + IntToStr(i), 0, true);
    for (int i = 0; i < 300; ++i) text += UnixLine("file_" + IntToStr(1000 + i).substr(1) + ".txt", 100 + i);
    return text + UnixLine(wide, 7);
  };
  const String wide = "file_150_whose_name_is_wider_than_the_others.txt";
  const String wider = "file_160_whose_name_is_wider_still_than_the_one_before_it.txt";
  TFtpScript script;
  script.Listing = listing(wide);
  OpenMain();
  TScopedMainForm main(form.get());
  TFtpScriptServer* server = nullptr;
  TFormMdi* child = Connected("Views", script, &server);
  ASSERT_NE(child, nullptr);
  TPTListView* files = child->RemoteFiles;
  TPTListView* dirs = child->RemoteDirs;
  auto* view = dynamic_cast<TdxBarSubItem*>(form->FindComponent("SubView"));
  ASSERT_NE(view, nullptr);
  // An item of the View menu chosen with the mouse: the menu bar's View,
  // then the item.
  auto byMouse = [&](int item) -> ::testing::AssertionResult {
    TdxBar* bar = form->Bar1->MainMenuBar();
    TdxBarItemLink* link = nullptr;
    for (int i = 0; i < bar->ItemLinks()->Count(); ++i)
      if (bar->ItemLinks()->Items(i)->Item() == view) link = bar->ItemLinks()->Items(i);
    if (!link || !link->Control()) return ::testing::AssertionFailure() << "no View on the menu bar";
    TCustomdxBarControl* menuBar = link->Control()->Parent();
    TRect r = menuBar->GetItemRect(link->Control());
    if (auto c = Click(menuBar->Handle(), POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}); !c) return c;
    TdxBarItemLink* entry = view->ItemLinks()->Items(item);
    if (!WaitUntil([&] {
          TCustomdxBarControl* menu = view->ItemLinks()->BarControl();
          return menu && menu->HandleAllocated() && IsWindowVisible(menu->Handle()) && entry->Control() &&
                 !dxBarMenuAnimating();
        }, 3000))
      return ::testing::AssertionFailure() << "the View menu did not open";
    // The menu never comes to the front: the click goes where it is.
    TCustomdxBarControl* menu = entry->Control()->Parent();
    TRect e = menu->GetItemRect(entry->Control());
    if (auto c = MoveTo(ClientPoint(menu->Handle(), (e.left + e.right) / 2, (e.top + e.bottom) / 2)); !c) return c;
    if (auto c = MouseDown(); !c) return c;
    return MouseUp();
  };
  auto row = [&](const String& name) -> TListItem* {
    for (int i = 0; i < files->Items()->Count(); ++i)
      if (files->Items()->Item(i)->Caption() == name) return files->Items()->Item(i);
    return nullptr;
  };
  // The rows stand apart, and the widest name fits its row.
  auto laidOut = [&](TViewStyle style, const String& widest) {
    HWND h = files->Handle();
    std::set<std::pair<int, int>> places;
    for (int i = 0; i < 40; ++i) {
      TRect r = files->Items()->Item(i)->DisplayRect(drBounds);
      places.insert({r.left, r.top});
    }
    EXPECT_EQ(places.size(), 40u);
    TListItem* it = row(widest);
    ASSERT_NE(it, nullptr);
    EXPECT_GT(it->Index(), 0);
    if (style == vsList || style == vsSmallIcon)
      EXPECT_GE(it->DisplayRect(drLabel).Width(),
                SendMessageA(h, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(widest.c_str())));
    // Painted to the bottom.
    TDibSurface s = CaptureClient(h);
    COLORREF back = ColorToRGB(files->Color());
    int drawn = 0;
    for (int y = s.Height() * 3 / 4; y < s.Height(); ++y)
      for (int x = 0; x < s.Width(); ++x) drawn += s.Pixel(x, y) != back;
    EXPECT_GT(drawn, 50);
  };
  static const DWORD bits[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
  const struct {
    const char* way;
    int item;  // of the View menu
    TViewStyle style;
    TAction* TFormMain::*action;
    bool mouse;
  } steps[] = {{"Large Icon View by mouse", 0, vsIcon, &TFormMain::ActionLgIconView, true},
               {"Small Icon View by keys", 1, vsSmallIcon, &TFormMain::ActionSmIconView, false},
               {"List View by mouse", 2, vsList, &TFormMain::ActionListView, true},
               {"Details View by keys", 3, vsReport, &TFormMain::ActionDetailView, false},
               {"Small Icon View by mouse", 1, vsSmallIcon, &TFormMain::ActionSmIconView, true},
               {"List View by keys", 2, vsList, &TFormMain::ActionListView, false}};
  int n = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.way);
    // A row clicked in the details, or in the view the last step left.
    server->SetListing(listing(wide));
    form->ActionRefreshRemote->Execute();
    ASSERT_TRUE(WaitIdle(child));
    TListItem* clicked = files->Items()->Item(7);
    TRect r = clicked->DisplayRect(drLabel);
    ASSERT_TRUE(Click(files->Handle(), POINT{r.left + 3, (r.top + r.bottom) / 2}));
    ASSERT_TRUE(WaitUntil([&] { return SelectedRows(files) == std::vector<String>{clicked->Caption()}; }));
    ASSERT_TRUE(step.mouse ? byMouse(step.item) : MenuCommand(1, step.item));
    auto shown = [&] {
      for (TPTListView* l : {files, dirs})
        if (l->ViewStyle() != step.style ||
            (static_cast<DWORD>(GetWindowLongPtrA(l->Handle(), GWL_STYLE)) & LVS_TYPEMASK) != bits[step.style] ||
            GetUpdateRect(l->Handle(), nullptr, FALSE))
          return false;
      return (form.get()->*step.action)->Checked() && ActiveBarControl() == nullptr;
    };
    ASSERT_TRUE(WaitUntil(shown, 5000));
    EXPECT_EQ(form->LocList->ViewStyle(), step.style);
    EXPECT_EQ(SelectedRows(files), std::vector<String>{clicked->Caption()});
    laidOut(step.style, wide);
    SaveScreenshot(form->Handle(), Format("%d-%s", ++n, step.way));
    // Listed again in the view, with a wider name.
    server->SetListing(listing(wider));
    form->ActionRefreshRemote->Execute();
    ASSERT_TRUE(WaitIdle(child));
    ASSERT_TRUE(WaitUntil([&] { return !GetUpdateRect(files->Handle(), nullptr, FALSE); }));
    laidOut(step.style, wider);
  }
  SaveScreenshot(form->Handle(), "listed again");
}

// Every row of a connection window's file list selected with Shift+End,
// then one chosen by an arrow key, a click and a typed letter: the list
// and the actions follow at once, a rename offered only for one file.
TEST_F(MainPanes, EveryRemoteFileSelectedThenOneChosenByKeyClickOrLetter) {
  TFtpScript script;
  for (int i = 0; i < 300; ++i) script.Listing += UnixLine("file_" + IntToStr(1000 + i).substr(1) + ".txt", 100 + i);
  script.Listing += UnixLine("zebra.txt", 5);
  OpenMain();
  TScopedMainForm main(form.get());
  TFormMdi* child = Connected("Selections", script);
  ASSERT_NE(child, nullptr);
  TPTListView* files = child->RemoteFiles;
  HWND h = files->Handle();
  const int rows = files->Items()->Count();
  ASSERT_EQ(rows, 301);
  auto rowAt = [&](int i) {
    TRect r = files->Items()->Item(i)->DisplayRect(drLabel);
    return POINT{r.left + 3, (r.top + r.bottom) / 2};
  };
  auto actionsFor = [&](int selected) {
    return WaitUntil([&] {
      return files->SelCount() == selected && !child->SelectionChangePending() &&
             form->ActionDownloadFile->Enabled() && form->ActionRenameRemoteFile->Enabled() == (selected == 1);
    });
  };
  auto selectAll = [&] {
    ASSERT_TRUE(FocusWindow(h));
    ASSERT_TRUE(KeyChord({VK_HOME}));
    ASSERT_TRUE(KeyChord({VK_SHIFT, VK_END}));
    ASSERT_TRUE(actionsFor(rows));
  };
  // The list stands at its end after Shift+End: the click goes to a row
  // shown there.
  const int clicked = rows - 4;
  const struct {
    const char* way;
    std::function<::testing::AssertionResult()> act;
    String chosen;
  } steps[] = {
      {"Up", [&] { return KeyChord({VK_UP}); }, "file_299.txt"},
      {"a click", [&] { return Click(h, rowAt(clicked)); }, files->Items()->Item(clicked)->Caption()},
      {"a letter", [&] { return TypeText("f"); }, "file_000.txt"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.way);
    selectAll();
    SaveScreenshot(form->Handle(), Format("every row, then %s", step.way));
    ASSERT_TRUE(step.act());
    ASSERT_TRUE(actionsFor(1));
    EXPECT_EQ(SelectedRows(files), std::vector<String>{step.chosen});
    EXPECT_EQ(files->ItemFocused() ? files->ItemFocused()->Caption() : String(), step.chosen);
    ASSERT_TRUE(WaitUntil([&] { return !GetUpdateRect(h, nullptr, FALSE); }));
    SaveScreenshot(form->Handle(), Format("one row chosen by %s", step.way));
  }
}

// The local list's rows, each label measured as the window measures it and
// set beside the place the window gives it: none is cut (views but the
// details and large icons, whose labels wrap).
namespace {
// The local list's selected rows by their names, as the list walks them.
std::vector<String> SelectedNames(TPTShellList* list) {
  std::vector<String> names;
  for (TListItem* it = list->GetNextItem(nullptr, sdAll, {isSelected}); it;
       it = list->GetNextItem(it, sdAll, {isSelected}))
    names.push_back(list->ItemData(it) ? list->ItemData(it)->GetDisplayName() : String("(no data)"));
  return names;
}
std::vector<String> CutLabels(TPTShellList* list) {
  std::vector<String> cut;
  HWND h = list->Handle();
  for (int i = 0; i < list->Items()->Count(); ++i) {
    String name = list->GetShListData(i)->GetDisplayName();
    RECT label{};
    label.left = LVIR_LABEL;
    SendMessageA(h, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&label));
    if (label.right - label.left < SendMessageA(h, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(name.c_str())))
      cut.push_back(name);
  }
  return cut;
}
}  // namespace

// The View menu of the real main window shows the local list in each view
// over a folder whose first rows have short names and later ones long
// names: in the list and small icon views every row is as wide as its
// name, the rows stand apart and are drawn; a click selects a row and the
// arrow keys move the focus and the selection as the view places the rows.
TEST_F(MainPanes, TheViewMenuShowsTheLocalListInEachView) {
  WriteFileBytes(local + "\\a.txt", "a");
  for (int i = 0; i < 120; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "\\b%03d.txt", i);
    WriteFileBytes(local + name, "b");
  }
  const String longest = "w_a_file_name_far_longer_than_any_other_in_this_folder.txt";
  WriteFileBytes(local + "\\" + longest, "w");
  WriteFileBytes(local + "\\v_a_rather_long_name_but_shorter.txt", "v");
  OpenMain();
  TScopedMainForm main(form.get());
  TPTShellList* list = form->LocList;
  HWND h = list->Handle();
  const int rows = 123;
  ASSERT_TRUE(WaitUntil([&] { return list->Items()->Count() == rows && !list->Reading(); }, 30000));
  ASSERT_EQ(list->GetShListData(0)->GetDisplayName(), "a.txt");
  ASSERT_EQ(list->GetShListData(rows - 1)->GetDisplayName(), longest);
  static const DWORD bits[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
  const struct {
    const char* way;
    int item;  // of the View menu
    TViewStyle style;
    TAction* TFormMain::*action;
  } steps[] = {{"List View", 2, vsList, &TFormMain::ActionListView},
               {"Small Icon View", 1, vsSmallIcon, &TFormMain::ActionSmIconView},
               {"Large Icon View", 0, vsIcon, &TFormMain::ActionLgIconView},
               {"Details View", 3, vsReport, &TFormMain::ActionDetailView},
               {"List View again", 2, vsList, &TFormMain::ActionListView}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.way);
    ASSERT_TRUE(MenuCommand(1, step.item));
    ASSERT_TRUE(WaitUntil([&] {
      return list->ViewStyle() == step.style &&
             (static_cast<DWORD>(GetWindowLongPtrA(h, GWL_STYLE)) & LVS_TYPEMASK) == bits[step.style] &&
             (form.get()->*step.action)->Checked() && ActiveBarControl() == nullptr &&
             !GetUpdateRect(h, nullptr, FALSE);
    }, 5000));
    // The rows stand apart.
    std::set<std::pair<int, int>> places;
    for (int i = 0; i < rows; ++i) {
      TRect r = list->Items()->Item(i)->DisplayRect(drBounds);
      places.insert({r.left, r.top});
    }
    EXPECT_EQ(places.size(), static_cast<size_t>(rows));
    SaveScreenshot(form->Handle(), step.way);
    if (step.style == vsList || step.style == vsSmallIcon) EXPECT_EQ(CutLabels(list), std::vector<String>());
    if (step.style == vsReport) continue;
    // A click on the second row selects it alone; the arrow keys go to the
    // rows the view puts beside it. (A click on the row focused and
    // selected already would open its caption editor.)
    list->ClearSelection();
    TListItem* second = list->Items()->Item(1);
    ASSERT_TRUE(second->MakeVisible(false));
    TRect label = second->DisplayRect(drLabel);
    ASSERT_TRUE(Click(h, POINT{label.left + 3, (label.top + label.bottom) / 2}));
    String secondName = list->GetShListData(1)->GetDisplayName();
    ASSERT_TRUE(WaitUntil([&] { return SelectedNames(list) == std::vector<String>{secondName}; }));
    EXPECT_EQ(list->ItemFocused(), second);
    std::set<WORD> moved;
    for (WORD key : {VK_DOWN, VK_UP, VK_RIGHT, VK_LEFT}) {
      SCOPED_TRACE(key);
      TListItem* from = list->ItemFocused();
      ASSERT_NE(from, nullptr);
      static const std::map<WORD, TSearchDirection> toward = {
          {VK_DOWN, sdBelow}, {VK_RIGHT, sdRight}, {VK_UP, sdAbove}, {VK_LEFT, sdLeft}};
      TListItem* next = list->GetNextItem(from, toward.at(key), {});
      if (!next) continue;
      ASSERT_NE(next, from);
      ASSERT_TRUE(KeyChord({key}));
      ASSERT_TRUE(WaitUntil([&] { return list->ItemFocused() == next; }));
      EXPECT_EQ(SelectedNames(list), std::vector<String>{list->ItemData(next)->GetDisplayName()});
      moved.insert(key);
    }
    EXPECT_TRUE(moved.count(VK_DOWN) && moved.count(VK_UP));
    EXPECT_TRUE(moved.count(VK_RIGHT) || moved.count(VK_LEFT));
    // The long names at the end, shown.
    ASSERT_TRUE(list->Items()->Item(rows - 1)->MakeVisible(false));
    ASSERT_TRUE(WaitUntil([&] { return !GetUpdateRect(h, nullptr, FALSE); }));
    SaveScreenshot(form->Handle(), String(step.way) + ", the end");
  }
}

// Every file of the local list selected with Ctrl+A, then a letter typed,
// a small one or a capital (Shift held, which the window took for a range
// from the row that had the focus): only the file found stays selected, as
// the window and the list's own walk see it and the upload takes it, and
// only its row is drawn selected.
TEST_F(MainPanes, CtrlAThenALetterLeavesOnlyTheLocalFileFound) {
  for (int i = 0; i < 300; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "\\file_%03d.txt", i);
    WriteFileBytes(local + name, "f");
  }
  WriteFileBytes(local + "\\zebra.txt", "z");
  OpenMain();
  TScopedMainForm main(form.get());
  TFtpScriptServer* server = nullptr;
  TFormMdi* child = Connected("Letter", TFtpScript(), &server);
  ASSERT_NE(child, nullptr);
  TPTShellList* list = form->LocList;
  HWND h = list->Handle();
  const int rows = 301;
  ASSERT_TRUE(WaitUntil([&] { return list->Items()->Count() == rows && !list->Reading(); }, 30000));
  const struct {
    const char* typed;
    int found;
  } cases[] = {{"F", 3}, {"z", rows - 1}};
  uint64_t lastTyped = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const String name = list->GetShListData(c.found)->GetDisplayName();
    ASSERT_TRUE(list->Items()->Item(2)->MakeVisible(false));
    TRect r = list->Items()->Item(2)->DisplayRect(drLabel);
    ASSERT_TRUE(Click(h, POINT{r.left + 3, (r.top + r.bottom) / 2}));
    ASSERT_TRUE(WaitUntil([&] { return list->SelCount() == 1 && form->ActionResumeUp->Enabled(); }));
    ASSERT_TRUE(KeyChord({VK_CONTROL, 'A'}));
    ASSERT_TRUE(WaitUntil([&] {
      return list->SelCount() == rows && form->ActionUploadFile->Enabled() && !form->ActionResumeUp->Enabled();
    }));
    SaveScreenshot(form->Handle(), String(c.typed) + ", every file");
    // A pause that ends the list's type-ahead search of the last letter.
    if (lastTyped) WaitUntil([&] { return GetTickCount64() > lastTyped + 700; }, 2000);
    ASSERT_TRUE(TypeText(c.typed));
    lastTyped = GetTickCount64();
    TListItem* found = list->Items()->Item(c.found);
    ASSERT_TRUE(WaitUntil([&] { return list->ItemFocused() == found; }));
    // The window's selection, the list's walk and what a file command takes
    // (Resume Upload: one file selected).
    std::vector<int> windowSelected;
    for (int i = -1; (i = static_cast<int>(SendMessageA(h, LVM_GETNEXTITEM, i, LVNI_SELECTED))) >= 0;)
      windowSelected.push_back(i);
    EXPECT_EQ(windowSelected, std::vector<int>{c.found});
    EXPECT_EQ(SelectedNames(list), std::vector<String>{name});
    EXPECT_EQ(list->ShellSelCount(), 1);
    std::vector<String> taken;
    for (const auto& e : form->LocalSelection()) taken.push_back(e.DisplayName);
    EXPECT_EQ(taken, std::vector<String>{name});
    EXPECT_TRUE(WaitUntil([&] { return form->ActionResumeUp->Enabled(); }));
    // Only the found row is drawn selected.
    ASSERT_TRUE(WaitUntil([&] { return !GetUpdateRect(h, nullptr, FALSE); }));
    TDibSurface shot = CaptureClient(h);
    COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    int top = static_cast<int>(SendMessageA(h, LVM_GETTOPINDEX, 0, 0));
    int page = static_cast<int>(SendMessageA(h, LVM_GETCOUNTPERPAGE, 0, 0));
    ASSERT_LE(top, c.found);
    for (int i = std::max(top - 1, 0); i < std::min(top + page + 1, rows); ++i) {
      int drawn = CountColor(shot, list->Items()->Item(i)->DisplayRect(drLabel), highlight);
      if (i == c.found)
        EXPECT_GT(drawn, 0) << "row " << i;
      else
        EXPECT_EQ(drawn, 0) << "row " << i;
    }
    SaveScreenshot(form->Handle(), String(c.typed) + ", one file");
    // The upload sends that file alone.
    size_t before = server->Stored().size();
    ASSERT_TRUE(ClickButton(form->ActionUploadFile));
    ASSERT_TRUE(WaitUntil([&] { return server->Stored().size() > before; }));
    ASSERT_TRUE(WaitIdle(child));
    EXPECT_EQ(server->Stored().size(), before + 1);
    EXPECT_EQ(server->Stored().count(name), 1u);
  }
}
