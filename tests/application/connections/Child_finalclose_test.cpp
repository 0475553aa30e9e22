// A server that answers a transfer with its 226 and closes the control
// connection at once (a session limit, a shutdown), in the main window with
// a connection window: a download given from the Files menu is whole on
// disk and ends as done, the close told before its end; the second file of
// two is not run; a data connection that never ends fails the download
// after the time limit, which no idle time-out comes before; Cancel ends
// that wait at once and keeps the bytes for a resume; the login's listing
// shows every row; a batch whose first file meets it keeps that file whole
// and stops as a run that found the connection closed.
#include <gtest/gtest.h>

#include <algorithm>

#include "Childtest.h"
#include "support/Input.h"
#include "support/Modal.h"
#include "support/Peers.h"
#include "support/Screenshot.h"
#include "support/Winwait.h"

namespace {

String Sha256Of(const String& bytes) {
  TSha256Sum sha;
  sha.Update(bytes.data(), bytes.size());
  return sha.Hex();
}

// The client point on a row's label.
POINT LabelPoint(TCustomListView* list, const String& caption) {
  for (int i = 0; i < list->Items()->Count(); ++i)
    if (list->Items()->Item(i)->Caption() == caption) {
      TRect r = list->Items()->Item(i)->DisplayRect(drLabel);
      return POINT{r.left + 10, (r.top + r.bottom) / 2};
    }
  return POINT{-1, -1};
}

// The main window's local list shows an entry of this name.
bool LocalListShows(TFormMain* form, const String& name) {
  TPTShellList* list = form->LocList;
  for (int i = 0; i < list->Items()->Count(); ++i)
    if (TPTShListData* data = list->ItemData(list->Items()->Item(i)); data && data->GetDisplayName() == name)
      return true;
  return false;
}

// The menus of the main window: Files, its third item, Download File(s),
// and its fourth, Resume Download; the Batch menu and its Batch Download.
constexpr int kFilesMenu = 3, kDownloadItem = 2, kResumeDownloadItem = 3, kBatchMenu = 4, kBatchDownloadItem = 1;

}  // namespace

class ChildFinalClose : public ChildTest {
 protected:
  // The main window with a connection window to a scripted server, idle.
  TFormMdi* Connect(const TFtpScript& script) {
    if (!form) OpenMain();
    server_ = &StartServer(script);
    ScriptedProfile(server_->Port());
    TFormMdi* child = Open("Scripted");
    if (!child || !WaitIdle(child)) return nullptr;
    return child;
  }
  // The log's lines from the first that is line on.
  std::vector<String> LogFrom(TFormMdi* child, const String& line) const {
    std::vector<String> l;
    for (int i = child->LogLines->IndexOf(line); i >= 0 && i < child->LogLines->Count(); ++i)
      l.push_back(child->LogLines->Get(i));
    return l;
  }
  TFtpScriptServer* server_ = nullptr;
};

// The file list's row clicked and Files, Download File(s): the server sends
// the file at full speed, closes the data connection, answers 226 and
// closes the control connection. The file is whole on disk, the download
// ends as done (no error, the local list shows the file) and the log tells
// the close after the 226; the next command is not run and the window logs
// in again, as after any close. Of two files selected, the second is not
// run: the connection is closed. With the data connection held open, the
// download fails after the time limit and keeps what came; a short idle
// time-out of the site, shorter than the limit, never comes first.
TEST_F(ChildFinalClose, ADownloadTheServerAnswersAndClosesAfter) {
  struct Row {
    const char* what;
    size_t size;
    bool keepData, two;
    std::vector<String> tail;  // the log from the RETR on
  } rows[] = {
      {"whole", 8 << 20, false, false,
       {"-->  RETR big.bin", "<-- 150 Opening data connection", "<-- 226 Transfer complete", "Disconnected!"}},
      {"two files", 8 << 20, false, true,
       {"-->  RETR big.bin", "<-- 150 Opening data connection", "<-- 226 Transfer complete", "Disconnected!",
        "Error: Not connected: the connection was closed"}},
      {"held", 64 << 10, true, false,
       {"-->  RETR big.bin", "<-- 150 Opening data connection", "<-- 226 Transfer complete", "Disconnected!",
        "Error: 426 The server closed the connection; the data connection did not end"}},
  };
  OpenMain();
  TScopedMainForm main(form.get());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const String data = RandomBytes(r.size, 226);
    String into = MakeTempFolder("finalclose");
    form->SelectLocalFolder(into);
    ASSERT_TRUE(WaitUntil([&] { return SameText(form->LocalFolder(), into); }));
    TFtpScript script;
    script.Connections = 2;
    script.Listing = UnixLine("big.bin", static_cast<int64_t>(data.size())) + UnixLine("small.bin", 5);
    script.Files["big.bin"] = data;
    script.Files["small.bin"] = "small";
    script.CloseAfterFinal = {"RETR", 1, r.keepData};
    TFormMdi* child = Connect(script);
    ASSERT_NE(child, nullptr);
    // Nothing ends the held data connection but the limit.
    if (r.keepData) child->Ftp1->SetDataEndTimeout(3000);
    ASSERT_TRUE(Click(child->RemoteFiles->Handle(), LabelPoint(child->RemoteFiles, "big.bin")));
    if (r.two) SelectFiles(child, {"big.bin", "small.bin"});
    ASSERT_TRUE(WaitUntil([&] { return form->ActionDownloadFile->Enabled(); }));
    ASSERT_TRUE(MenuCommand(kFilesMenu, kDownloadItem));
    ASSERT_TRUE(WaitUntil([&] { return server_->Count("RETR") == 1; }));
    if (r.keepData) {
      // The wait for the data connection's end: the site's idle time-out,
      // shortest there is, set now (the login and the download's steps
      // would meet it before), runs meanwhile.
      ASSERT_TRUE(WaitUntil([&] { return child->Busy() && !child->Connected(); }, 10000));
      child->Ftp1->SetTimeout(1);
    }
    ASSERT_TRUE(WaitUntil([&] { return !child->Busy() && !child->Connected(); }, 30000));
    ASSERT_TRUE(WaitUntil([&] { return LocalListShows(form.get(), "big.bin"); }));
    child->FlushLog();
    SaveScreenshot(form->Handle(), r.what);
    EXPECT_EQ(LogFrom(child, "-->  RETR big.bin"), r.tail);
    EXPECT_FALSE(LogHas(child, "Connection Timed Out!"));
    EXPECT_EQ(FileSha256(into + "\\big.bin"), Sha256Of(data));
    EXPECT_FALSE(FileExists(into + "\\small.bin"));
    EXPECT_FALSE(child->Transferring);
    EXPECT_EQ(child->TransferFile->Caption(), "");
    EXPECT_TRUE(child->ReconB->Enabled());
    EXPECT_TRUE(BoxCaptions().empty()) << ::testing::PrintToString(BoxCaptions());
    // A closed connection, not a lost one: the next command says it was not
    // run and logs in again, without asking.
    child->RefreshRemote();
    ASSERT_TRUE(WaitUntil([&] { return child->Connected(); }));
    ASSERT_TRUE(WaitIdle(child));
    EXPECT_EQ(BoxCaptions(), std::vector<String>{"Command Not Run"});
    dialogs.Dialogs.Boxes.clear();
    CloseChildren();
  }
}

// A server that sends half of a file, answers 226, closes the control
// connection and holds the data connection open, with no time limit: the
// window waits, busy. Cancel, pressed as a person does, ends the wait at
// once as the user's abort: the window is idle (Reconnect and the path
// combo take input, the status line is empty), the half stays on disk, and
// after Reconnect, Files, Resume Download fetches the rest.
TEST_F(ChildFinalClose, CancelEndsTheWaitForTheDataConnection) {
  const String data = RandomBytes(256 << 10, 41);
  const size_t half = data.size() / 2;
  OpenMain();
  TScopedMainForm main(form.get());
  String into = MakeTempFolder("finalclose-cancel");
  form->SelectLocalFolder(into);
  ASSERT_TRUE(WaitUntil([&] { return SameText(form->LocalFolder(), into); }));
  TFtpScript script;
  script.Connections = 2;
  script.Listing = UnixLine("half.bin", static_cast<int64_t>(data.size()));
  script.Files["half.bin"] = data;
  script.CloseAfterFinal = {"RETR", 1, true, static_cast<int>(half)};
  TFormMdi* child = Connect(script);
  ASSERT_NE(child, nullptr);
  child->Ftp1->SetDataEndTimeout(600000);
  ASSERT_TRUE(Click(child->RemoteFiles->Handle(), LabelPoint(child->RemoteFiles, "half.bin")));
  ASSERT_TRUE(WaitUntil([&] { return form->ActionDownloadFile->Enabled(); }));
  ASSERT_TRUE(MenuCommand(kFilesMenu, kDownloadItem));
  // The half is in, the 226 came and the control connection is closed.
  ASSERT_TRUE(WaitUntil([&] { return !child->Connected() && child->Ftp1->ByteCount() == static_cast<int64_t>(half); },
                        10000));
  EXPECT_TRUE(child->Busy());
  EXPECT_FALSE(child->DirCombo->Enabled());
  ASSERT_TRUE(WaitUntil([&] { return child->SizeSpeed->Caption().find(" bytes of ") != String::npos; }));
  child->FlushLog();
  SaveScreenshot(form->Handle(), "waiting");
  ASSERT_TRUE(ClickButton(child->CancelB));
  ASSERT_TRUE(WaitUntil([&] { return !child->Busy(); }));
  ASSERT_TRUE(WaitUntil([&] { return LocalListShows(form.get(), "half.bin"); }));
  child->FlushLog();
  SaveScreenshot(form->Handle(), "cancelled");
  EXPECT_TRUE(child->DirCombo->Enabled());
  EXPECT_TRUE(child->ReconB->Enabled());
  EXPECT_EQ(form->Stat1->Panels()->Items(1)->Text(), "");
  EXPECT_EQ(child->SizeSpeed->Caption(), "Transfer Cancelled");
  EXPECT_FALSE(child->Transferring);
  EXPECT_EQ(LogFrom(child, "<-- 226 Transfer complete"),
            (std::vector<String>{"<-- 226 Transfer complete", "Command/Connection Aborted!", "Connection Aborted!"}));
  EXPECT_TRUE(LogLinesStarting(child, "Error: ").empty());
  EXPECT_TRUE(BoxCaptions().empty()) << ::testing::PrintToString(BoxCaptions());
  EXPECT_TRUE(ReadFileBytes(into + "\\half.bin") == data.substr(0, half));

  ASSERT_TRUE(ClickButton(child->ReconB));
  ASSERT_TRUE(WaitUntil([&] { return child->Connected(); }));
  ASSERT_TRUE(WaitIdle(child));
  ASSERT_TRUE(Click(child->RemoteFiles->Handle(), LabelPoint(child->RemoteFiles, "half.bin")));
  ASSERT_TRUE(WaitUntil([&] { return form->ActionResumeDown->Enabled(); }));
  ASSERT_TRUE(MenuCommand(kFilesMenu, kResumeDownloadItem));
  ASSERT_TRUE(WaitUntil([&] { return server_->Count("RETR") == 2; }));
  ASSERT_TRUE(WaitIdle(child));
  std::vector<String> sent = server_->Commands();
  EXPECT_NE(std::find(sent.begin(), sent.end(), "REST " + IntToStr(static_cast<int64_t>(half))), sent.end())
      << ::testing::PrintToString(sent);
  EXPECT_EQ(FileSha256(into + "\\half.bin"), Sha256Of(data));
  EXPECT_TRUE(BoxCaptions().empty()) << ::testing::PrintToString(BoxCaptions());
}

// The login's LIST of 60,000 rows answered 226 and the control connection
// closed at once: every row shows, the log tells the close after the 226,
// with no error.
TEST_F(ChildFinalClose, ALoginListingTheServerClosesAfterShowsEveryRow) {
  const int kRows = 60000;
  TFtpScript script;
  for (int i = 0; i < kRows; ++i) script.Listing += UnixLine("file" + IntToStr(i) + ".txt", i);
  script.CloseAfterFinal = {"LIST", 1};
  OpenMain();
  TScopedMainForm main(form.get());
  server_ = &StartServer(script);
  ScriptedProfile(server_->Port());
  TFormMdi* child = Open("Scripted");
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return !child->Busy() && !child->ListingPending() && !child->Connected(); }, 30000));
  child->FlushLog();
  SaveScreenshot(form->Handle(), "listed");
  EXPECT_EQ(child->RemoteFiles->Items()->Count(), kRows);
  EXPECT_EQ(LogFrom(child, "-->  LIST"),
            (std::vector<String>{"-->  LIST", "<-- 150 Here comes the directory listing", "<-- 226 Directory send OK",
                                 "Disconnected!"}));
  EXPECT_TRUE(LogLinesStarting(child, "Error: ").empty());
  EXPECT_TRUE(BoxCaptions().empty()) << ::testing::PrintToString(BoxCaptions());
}

// A batch download whose first file is answered 226 with the control
// connection closed at once: that file is whole on disk and counts as
// done; the run then finds the connection closed and stops with its stop
// line and box, as at any close between two files.
TEST_F(ChildFinalClose, ABatchWhoseFirstFileMeetsItKeepsThatFileWhole) {
  const String big = RandomBytes(8 << 20, 64);
  TFtpScript script;
  script.Tree.Folders = {"/home", "/home/t"};
  script.Tree.Files = {{"/home/t/f1", big}, {"/home/t/f2", "2"}};
  script.CloseAfterFinal = {"RETR", 1};
  OpenMain();
  TScopedMainForm main(form.get());
  String into = MakeTempFolder("finalclose-batch");
  form->SelectLocalFolder(into);
  ASSERT_TRUE(WaitUntil([&] { return SameText(form->LocalFolder(), into); }));
  TFormMdi* child = Connect(script);
  ASSERT_NE(child, nullptr);
  child->ChangeDir("t");
  ASSERT_TRUE(WaitIdle(child));
  const size_t mark = server_->Commands().size();
  ASSERT_TRUE(Click(child->RemoteDirs->Handle(), LabelPoint(child->RemoteDirs, "..")));
  {
    TScopedRealDialogs real;
    TModalDriver modal(30000);
    modal.Window("Continue?").Press("&Yes");
    modal.Window("Batch Download")
        .Do("shot",
            [&](HWND w) {
              SaveScreenshot(w, "box");
              SaveScreenshot(form->Handle(), "stopped");
              return true;
            })
        .Press("OK");
    ASSERT_TRUE(MenuCommand(kBatchMenu, kBatchDownloadItem));
    ASSERT_TRUE(modal.Finish(60000));
    ASSERT_EQ(modal.Seen().size(), 2u);
    EXPECT_EQ(modal.Seen()[1].Text(),
              "The batch download stopped at /home/t/f2:\nNot connected: the connection was closed\n\n"
              "1 file(s) and 0 folder(s) were downloaded.");
  }
  ASSERT_TRUE(WaitUntil([&] { return !child->Busy() && !child->BatchRunning(); }));
  child->FlushLog();
  std::vector<String> sent = server_->Commands();
  EXPECT_EQ(std::vector<String>(sent.begin() + static_cast<ptrdiff_t>(mark), sent.end()),
            (std::vector<String>{"CWD /home/t", "PWD", "PASV", "LIST", "TYPE I", "SIZE f1", "PASV", "RETR f1"}));
  EXPECT_EQ(FileSha256(into + "\\f1"), Sha256Of(big));
  EXPECT_FALSE(FileExists(into + "\\f2"));
  EXPECT_EQ(LogFrom(child, "<-- 226 Transfer complete"),
            (std::vector<String>{"<-- 226 Transfer complete", "Disconnected!",
                                 "Error: Not connected: the connection was closed",
                                 "Batch download stopped: 1 files in 0 folders downloaded, 0 skipped"}));
  EXPECT_FALSE(child->Connected());
  EXPECT_FALSE(child->Transferring);
}
