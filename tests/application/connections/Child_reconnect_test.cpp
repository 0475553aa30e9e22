// Commands the user confirms after the server has closed the connection, in
// the main window with a connection window, given by its menus and a drag:
// nothing of the command goes out, the window says it was not run and why,
// then logs in again.
#include <gtest/gtest.h>

#include <algorithm>

#include "Childtest.h"
#include "support/Input.h"
#include "support/Modal.h"
#include "support/Screenshot.h"
#include "support/Winwait.h"

namespace {

const std::vector<String> kLogin = {"USER nembraftp", "PASS secret", "SYST", "PWD", "PASV", "LIST"};
const char* const kNotRunLine = "Error: The command was not run: the connection was closed";
const char* const kNotRunText =
    "The command was not run: the connection to the server was closed.\nThe window logs in again; please run the "
    "command again once it is connected.";

// Moves the cursor there, also with SetCursorPos: Wine puts an injected
// position back a moment later.
::testing::AssertionResult Warp(POINT screen) {
  SetCursorPos(screen.x, screen.y);
  ::testing::AssertionResult r = MoveTo(screen);
  WaitInputProcessed();
  return r;
}

TListItem* RowOf(TCustomListView* list, const String& caption) {
  for (int i = 0; i < list->Items()->Count(); ++i)
    if (list->Items()->Item(i)->Caption() == caption) return list->Items()->Item(i);
  return nullptr;
}

// The client point on a row's label.
POINT LabelPoint(TListItem* item) {
  TRect r = item->DisplayRect(drLabel);
  return POINT{r.left + 10, (r.top + r.bottom) / 2};
}

}  // namespace

class ChildReconnect : public ChildTest {
 protected:
  // A click on the row of the list with this caption.
  ::testing::AssertionResult ClickRow(TCustomListView* list, const String& caption) {
    TListItem* item = RowOf(list, caption);
    if (!item) return ::testing::AssertionFailure() << "no row " << caption;
    return Click(list->Handle(), LabelPoint(item));
  }
  // The window has seen the server close, and its log shows it.
  static bool Disconnected(TFormMdi* child) {
    return !child->Connected() && child->MemoInfo->Text().find("Disconnected!") != String::npos;
  }
  std::vector<String> Sent() const {
    std::vector<String> c = server_->Commands();
    return std::vector<String>(c.begin() + static_cast<ptrdiff_t>(std::min(mark_, c.size())), c.end());
  }
  TFtpScriptServer* server_ = nullptr;
  size_t mark_ = 0;
};

// Each command of the table is given as a person does, and the server
// closes the connection while its question, input box or editor is open
// (for the download: while its row is dragged onto the local list). The
// answer confirms it: no command of it reaches the server, the log and a
// box say it was not run and why, and the window logs in again, at the
// profile's start folder.
TEST_F(ChildReconnect, ACommandConfirmedAfterTheServerClosedIsNotRunAndSaysSo) {
  ForceDirectories(local + "\\lf");
  WriteFileBytes(local + "\\up.txt", "up");
  TFtpScript script;
  script.Tree.Folders = {"/home", "/home/d"};
  script.Tree.Files = {{"/home/a.txt", "alpha"}, {"/home/d/f.txt", "f"}};
  OpenMain();
  TScopedMainForm main(form.get());
  TFormMdi* child = nullptr;
  // Keys of the main window's menus: Directories 2, Files 3, Batch 4,
  // Utilities 5; a sub menu opens on its first item.
  auto menu = [&](int right, int down, std::vector<int> sub = {}) -> ::testing::AssertionResult {
    if (auto r = MenuCommand(right, down); !r) return r;
    for (int d : sub) {
      for (int i = 0; i < d; ++i)
        if (auto r = KeyChord({VK_DOWN}); !r) return r;
      if (auto r = KeyChord({VK_RETURN}); !r) return r;
    }
    return ::testing::AssertionSuccess();
  };
  auto file = [&] { return ClickRow(child->RemoteFiles, "a.txt"); };
  auto folder = [&] { return ClickRow(child->RemoteDirs, "d"); };
  auto typed = [](const String& text) {
    return [text](TModalDriver& m) { m.SetEditAt(0, text).Key(VK_RETURN); };
  };
  auto press = [](const String& button) { return [button](TModalDriver& m) { m.Press(button); }; };
  struct Row {
    const char* what;
    // Selects what the command works on (nullptr: nothing).
    std::function<::testing::AssertionResult()> select;
    TAction* action;  // enabled once selected
    // Gives the command (for the drag: the server closes meanwhile).
    std::function<::testing::AssertionResult()> give;
    // The window open when the server closes ("": none), and its answer.
    const char* window;
    std::function<void(TModalDriver&)> confirm;
  } rows[] = {
      {"rename", file, form->ActionRenameRemoteFile, [&] { return menu(3, 5); }, "Rename File", typed("b.txt")},
      {"delete", file, form->ActionDeleteRemote, [&] { return menu(3, 4); }, "Delete Files?", press("&Yes")},
      {"new folder", nullptr, form->ActionMkdDir, [&] { return menu(2, 2); }, "Create Directory", typed("new")},
      {"download", file, form->ActionDownloadFile,
       [&]() -> ::testing::AssertionResult {
         POINT at = LabelPoint(RowOf(child->RemoteFiles, "a.txt"));
         POINT from = ClientPoint(child->RemoteFiles->Handle(), at.x, at.y);
         POINT to = CentreOf(form->LocList->Handle());
         if (auto r = Warp(from); !r) return r;
         PumpFor(GetDoubleClickTime() + 100);
         if (auto r = MouseDown(); !r) return r;
         for (int i = 1; i <= 10; ++i)
           if (auto r = Warp(POINT{from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10}); !r)
             return r;
         if (!WaitUntil([] { return DragActive(); }, 3000)) return ::testing::AssertionFailure() << "no drag";
         server_->CloseConnection();
         if (!WaitUntil([&] { return Disconnected(child); })) return ::testing::AssertionFailure() << "connected";
         SaveScreenshot(form->Handle(), "download-drag");
         return MouseUp();
       },
       "", nullptr},
      {"upload",
       [&]() -> ::testing::AssertionResult {
         // A folder and a file: the folder's box comes first.
         TPTShellList* list = form->LocList;
         for (int i = 0; i < list->Items()->Count(); ++i) {
           TPTShListData* data = list->ItemData(list->Items()->Item(i));
           list->Items()->Item(i)->SetSelected(data && (data->GetDisplayName() == "lf" ||
                                                        data->GetDisplayName() == "up.txt"));
         }
         return list->SelCount() == 2 ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "rows";
       },
       form->ActionUploadFile, [&] { return menu(3, 0); }, "Folders Must Use Batch", press("OK")},
      {"batch download", folder, form->ActionBatchDownload, [&] { return menu(4, 1); }, "Continue?", press("&Yes")},
      {"batch upload", nullptr, form->ActionBatchUpload, [&] { return menu(4, 0); }, "Continue?", press("&Yes")},
      {"batch delete", folder, form->ActionBatchDelete, [&] { return menu(4, 2); }, "Continue?", press("&Yes")},
      {"permissions", file, form->ActionChmod, [&] { return menu(5, 10, {0}); }, "File Permissions", press("&OK")},
      {"raw command", nullptr, form->ActionSITE, [&] { return menu(5, 1, {6}); }, "Send SITE Command",
       typed("CHMOD 600 a.txt")},
  };
  // One connection for each row, and the first.
  script.Connections = static_cast<int>(std::size(rows)) + 1;
  server_ = &StartServer(script);
  ScriptedProfile(server_->Port());
  child = Open("Scripted");
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(WaitIdle(child));
  ASSERT_TRUE(WaitUntil([&] { return form->LocList->Items()->Count() == 2; }, 10000));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    if (r.select) {
      ASSERT_TRUE(r.select());
    }
    ASSERT_TRUE(WaitUntil([&] { return r.action->Enabled(); }));
    mark_ = server_->Commands().size();
    int logMark = child->LogLines->Count();
    String shot = String(r.what);
    std::replace(shot.begin(), shot.end(), ' ', '-');
    {
      TScopedRealDialogs real;
      TModalDriver modal(20000);
      bool closed = false;
      if (*r.window) {
        // The main window shows the window open and the log behind it.
        modal.Window(r.window).Do("the server closes", [&](HWND) {
          if (!closed) server_->CloseConnection();
          closed = true;
          if (!Disconnected(child)) return false;
          SaveScreenshot(form->Handle(), shot);
          return true;
        });
        r.confirm(modal);
      }
      modal.Window("Command Not Run")
          .Do("shot",
              [&](HWND) {
                SaveScreenshot(form->Handle(), shot + "-told");
                return true;
              })
          .Press("OK");
      ASSERT_TRUE(r.give());
      ASSERT_TRUE(modal.Finish(30000));
      std::vector<TModalDriver::TSeen> seen = modal.Seen();
      ASSERT_EQ(seen.size(), *r.window ? 2u : 1u);
      EXPECT_EQ(seen.back().Text(), kNotRunText);
    }
    ASSERT_TRUE(WaitUntil([&] { return child->Connected(); }));
    ASSERT_TRUE(WaitIdle(child));
    // Only the new login went out, and it lists the start folder.
    EXPECT_EQ(Sent(), kLogin);
    EXPECT_EQ(child->CurrentDir, "/home");
    std::vector<String> errors;
    for (int i = logMark; i < child->LogLines->Count(); ++i)
      if (child->LogLines->Get(i).rfind("Error: ", 0) == 0) errors.push_back(child->LogLines->Get(i));
    EXPECT_EQ(errors, std::vector<String>{kNotRunLine});
    EXPECT_EQ(server_->Tree().Files.size(), 2u);
    EXPECT_EQ(server_->Tree().Folders.size(), 3u);  // "/", "/home", "/home/d"
    EXPECT_FALSE(FileExists(local + "\\a.txt"));
  }
  EXPECT_TRUE(dialogs.Dialogs.Boxes.empty());
}
