// The transfer panel's Cancel at every moment of a transfer, for single,
// raw and batch transfers up and down: the scripted server holds the moment
// until the click has landed, then goes on. Each cancel ends idle, on the
// same connection, with what the cancel left on both sides. A second press
// before any block moved, and the window's own Cancel, close the connection:
// the run ends as the user's abort. A connection that closes between two
// requests of an operation ends it; every box holds the idle count.
#include <gtest/gtest.h>

#include <functional>

#include "support/Modal.h"
#include "support/Testutil.h"

#include "Childtest.h"
#include "support/Input.h"
#include "support/Screenshot.h"
#include "support/Winwait.h"

namespace {

const std::vector<String> kRelist = {"PWD", "PASV", "LIST"};

struct TKind {
  const char* name;
  bool upload, raw, batch;
  // Which PASV comes before the first file's data connection.
  int pasv;
};

const TKind kKinds[] = {
    {"Upload", true, false, false, 1},         {"RawStor", true, true, false, 1},
    {"BatchUpload", true, false, true, 1},     {"Download", false, false, false, 1},
    {"RawRetr", false, true, false, 1},        {"BatchDownload", false, false, true, 2},
};

enum TMoment { mStart, mPasv, mOpening, mMidFile, mLastByte, mAfterReply };

}  // namespace

// The commands and log lines since a mark.
class ChildAbortTest : public ChildTest {
 protected:
  void Mark(TFormMdi* child) {
    sent_ = server_->Commands().size();
    logged_ = child->LogLines->Count();
  }
  std::vector<String> Sent() const {
    std::vector<String> c = server_->Commands();
    return std::vector<String>(c.begin() + static_cast<ptrdiff_t>(std::min(sent_, c.size())), c.end());
  }
  std::vector<String> Logged(TFormMdi* child) const {
    std::vector<String> l;
    for (int i = logged_; i < child->LogLines->Count(); ++i) l.push_back(child->LogLines->Get(i));
    return l;
  }
  int SentCount(const String& command) const {
    std::vector<String> s = Sent();
    return static_cast<int>(std::count(s.begin(), s.end(), command));
  }
  int LoggedCount(TFormMdi* child, const String& line) const {
    std::vector<String> l = Logged(child);
    return static_cast<int>(std::count(l.begin(), l.end(), line));
  }
  // Starts the transfer of the kind: the first file (up1.bin or a.bin) and
  // the second; a batch is answered yes.
  void StartTransfer(TFormMdi* child, const TKind& kind) {
    const String first = kind.upload ? "up1.bin" : "a.bin";
    if (kind.batch) host.Answers = {true};
    if (kind.raw && kind.upload) {
      child->SendSTOR(first);
    } else if (kind.raw) {
      child->SendRETR(first);
    } else if (kind.batch && kind.upload) {
      child->BatchUpload(local);
    } else if (kind.batch) {
      child->BatchDownload();
    } else if (kind.upload) {
      TStringList paths;
      paths.Add(local + "\\up1.bin");
      paths.Add(local + "\\up2.bin");
      child->UploadFiles(&paths);
    } else {
      SelectFiles(child, {"a.bin", "b.bin"});
      child->DownloadSelected();
    }
  }
  TFtpScriptServer* server_ = nullptr;
  size_t sent_ = 0;
  int logged_ = 0;
};

class ChildCancel : public ChildAbortTest, public ::testing::WithParamInterface<int> {};

TEST_P(ChildCancel, EndsIdleOnTheSameConnectionAtEveryMoment) {
  const TKind& kind = kKinds[GetParam()];
  const String big = RandomBytes(kind.upload ? 8 << 20 : 512 << 10, 7);
  TFtpScript script;
  script.Tree.Folders = {"/home"};
  if (!kind.upload) script.Tree.Files = {{"/home/a.bin", big}, {"/home/b.bin", "second"}};
  server_ = &StartServer(script);
  ScriptedProfile(server_->Port());
  TFormMdi* child = Open("Scripted");
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(WaitIdle(child));
  const String first = kind.upload ? "up1.bin" : "a.bin", second = kind.upload ? "up2.bin" : "b.bin";
  const String firstPath = local + "\\" + first, secondPath = local + "\\" + second;
  if (kind.upload) {
    WriteFileBytes(firstPath, big);
    WriteFileBytes(secondPath, "second");
  }
  auto start = [&] { StartTransfer(child, kind); };
  const String transfer = kind.upload ? "STOR" : "RETR";
  struct Row {
    const char* what;
    TMoment moment;
    TFtpHold hold;
  } rows[] = {
      {"before the transfer starts", mStart, {TFtpHold::Reply, "TYPE"}},
      {"before the data connection opens", mPasv, {TFtpHold::Reply, "PASV", kind.pasv}},
      {"while it opens", mOpening, {TFtpHold::Reply, transfer}},
      {"mid-file", mMidFile, {TFtpHold::MidFile}},
      {"as the last bytes go", mLastByte, {TFtpHold::LastByte}},
      {"after the final reply", mAfterReply, {TFtpHold::AfterReply}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    if (!kind.upload)
      for (const String& p : {firstPath, secondPath}) DeleteFileStr(p);
    ASSERT_TRUE(WaitIdle(child));
    Mark(child);
    host.Boxes.clear();
    server_->Hold(r.hold);
    start();
    // At the moment: the server waits there, or a transfer's last command
    // is done with and the window idle.
    ASSERT_TRUE(WaitUntil([&] { return server_->Waiting() || (server_->Reached() && !child->Busy()); }, 20000))
        << ::testing::PrintToString(Sent());
    // A raw transfer has nothing left to cancel after its final reply: a
    // download is over, an upload lists the directory again.
    bool over = kind.raw && r.moment == mAfterReply;
    ASSERT_TRUE(ClickButton(child->CancelB));
    const char* shown = over ? "" : kind.batch && r.moment == mStart ? "Cancelling..." : "Transfer Cancelled";
    EXPECT_EQ(child->SizeSpeed->Caption(), shown);
    // The panel's other texts go with the cancel (the percentage as well).
    if (*shown) EXPECT_EQ(child->Percent->Caption(), "");
    if (r.moment == mMidFile) SaveScreenshot(frame->Handle(), "midfile");
    server_->Release();
    ASSERT_TRUE(WaitIdle(child)) << ::testing::PrintToString(Sent());
    std::vector<String> sent = Sent();
    std::vector<String> logged = Logged(child);
    EXPECT_TRUE(child->Connected());
    EXPECT_FALSE(child->Transferring);
    EXPECT_FALSE(child->CancelRequested);
    EXPECT_FALSE(child->Timer1->Enabled());
    // A batch asks before it starts and ends with what it did; nothing else
    // is asked or told.
    const String endBox = kind.upload ? "Batch Upload" : "Batch Download";
    const std::vector<String> asked =
        kind.batch ? std::vector<String>{"Continue?", endBox} : std::vector<String>{};
    EXPECT_EQ(host.BoxCaptions(), asked);
    if (kind.batch && host.Boxes.size() == 2)
      EXPECT_NE(host.Boxes[1].Text.find("cancelled"), String::npos) << host.Boxes[1].Text;
    for (const String& l : logged) EXPECT_NE(l.rfind("Error: ", 0), 0u) << l;
    if (kind.batch) {
      EXPECT_EQ(child->SizeSpeed->Caption(), "");
      String end = kind.upload ? "Batch upload cancelled: " : "Batch download cancelled: ";
      EXPECT_EQ(std::count_if(logged.begin(), logged.end(), [&](const String& l) { return l.rfind(end, 0) == 0; }), 1)
          << ::testing::PrintToString(logged);
    } else {
      EXPECT_EQ(child->SizeSpeed->Caption(), shown);
    }
    EXPECT_EQ(child->Percent->Caption(), "");
    // The second file never starts; the first moved up to the moment.
    bool whole = r.moment >= mLastByte;
    EXPECT_EQ(SentCount(transfer + " " + second), 0) << ::testing::PrintToString(sent);
    // An upload's STOR waits for its data connection; a download's RETR goes with it.
    EXPECT_EQ(SentCount(transfer + " " + first), r.moment >= (kind.upload ? mOpening : mPasv) ? 1 : 0)
        << ::testing::PrintToString(sent);
    if (kind.upload) {
      if (r.moment >= mOpening) {
        String stored = server_->Stored()[first];
        if (whole)
          EXPECT_EQ(stored, big);
        else
          EXPECT_LT(stored.size(), big.size());
      }
      // The server may hold part of a file: its listing is read again.
      ASSERT_GE(sent.size(), kRelist.size());
      EXPECT_EQ(std::vector<String>(sent.end() - 3, sent.end()), kRelist);
    } else {
      // A part that came is kept, as a resume takes it up.
      if (whole)
        EXPECT_EQ(ReadFileBytes(firstPath), big);
      else if (r.moment >= mPasv)
        EXPECT_LT(FileSizeOf(firstPath), static_cast<int64_t>(big.size()));
      else
        EXPECT_FALSE(FileExists(firstPath));
      if (r.moment == mMidFile) EXPECT_GT(FileSizeOf(firstPath), 0);
      EXPECT_FALSE(FileExists(secondPath));
    }
    // The next command goes over the same connection.
    Mark(child);
    child->SendPWD();
    ASSERT_TRUE(WaitUntil([&] { return Sent().size() >= kRelist.size(); }));
    ASSERT_TRUE(WaitIdle(child));
    EXPECT_EQ(Sent(), kRelist);
    EXPECT_TRUE(LogLinesStarting(child, "Error: ").empty());
  }
  EXPECT_EQ(server_->Count("USER"), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChildCancel, ::testing::Range(0, static_cast<int>(std::size(kKinds))),
                         [](const ::testing::TestParamInfo<int>& i) { return std::string(kKinds[i.param].name); });

// Pressed twice while the server holds the transfer before its 150 (no block
// moved): the connections close, the run ends at rest as the user's abort,
// nothing more is sent, and no question blames the connection. The next
// login holds nothing of the run: its own Cancel aborts it.
TEST_P(ChildCancel, ASecondPressBeforeAnyBlockEndsTheRunAsTheAbort) {
  const TKind& kind = kKinds[GetParam()];
  TFtpScript script;
  script.Tree.Folders = {"/home"};
  if (!kind.upload) script.Tree.Files = {{"/home/a.bin", RandomBytes(64 << 10, 3)}, {"/home/b.bin", "second"}};
  server_ = &StartServer(script);
  ScriptedProfile(server_->Port());
  TFormMdi* child = Open("Scripted");
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(WaitIdle(child));
  if (kind.upload) {
    WriteFileBytes(local + "\\up1.bin", RandomBytes(1 << 20, 3));
    WriteFileBytes(local + "\\up2.bin", "second");
  }
  const String transfer = kind.upload ? "STOR" : "RETR", first = kind.upload ? "up1.bin" : "a.bin";
  Mark(child);
  server_->Hold({TFtpHold::Reply, transfer});
  StartTransfer(child, kind);
  ASSERT_TRUE(WaitUntil([&] { return server_->Waiting(); }, 20000)) << ::testing::PrintToString(Sent());
  ASSERT_TRUE(ClickButton(child->CancelB));
  EXPECT_EQ(child->SizeSpeed->Caption(), "Transfer Cancelled");
  ASSERT_TRUE(ClickButton(child->CancelB));
  ASSERT_TRUE(WaitUntil([&] { return !child->Busy(); }));
  SaveScreenshot(frame->Handle(), "aborted");
  server_->Release();
  std::vector<String> sent = Sent(), logged = Logged(child);
  EXPECT_FALSE(child->Connected());
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), transfer + " " + first) << ::testing::PrintToString(sent);
  const std::vector<String> asked = kind.batch ? std::vector<String>{"Continue?", kind.upload ? "Batch Upload" : "Batch Download"}
                                               : std::vector<String>{};
  EXPECT_EQ(BoxCaptions(), asked);
  EXPECT_EQ(LoggedCount(child, "Connection Aborted!"), 1) << ::testing::PrintToString(logged);
  for (const String& l : logged) EXPECT_NE(l.rfind("Error: ", 0), 0u) << l;
  EXPECT_EQ(child->SizeSpeed->Caption(), kind.batch ? "" : "Transfer Cancelled");
  EXPECT_FALSE(child->Transferring);
  EXPECT_FALSE(child->CancelRequested);
  EXPECT_FALSE(child->Timer1->Enabled());
  EXPECT_FALSE(child->TimeOut->Enabled());
  EXPECT_TRUE(child->ReconB->Enabled());

  // The next login (to a server of its own: the first may still be busy
  // with the transfer it was held in), held at its USER: Cancel aborts it.
  TFtpScript next;
  server_ = &StartServer(next);
  ScriptedProfile(server_->Port());
  Mark(child);
  host.Boxes.clear();
  server_->Hold({TFtpHold::Reply, "USER"});
  ASSERT_TRUE(ClickButton(child->ReconB));
  ASSERT_TRUE(WaitUntil([&] { return server_->Waiting(); }));
  ASSERT_TRUE(child->Busy());
  ASSERT_TRUE(ClickButton(child->CancelB));
  ASSERT_TRUE(WaitUntil([&] { return !child->Busy(); }));
  server_->Release();
  EXPECT_FALSE(child->Connected());
  EXPECT_EQ(LoggedCount(child, "Connection Aborted!"), 1) << ::testing::PrintToString(Logged(child));
  EXPECT_TRUE(LogLinesStarting(child, "Error: ").empty());
  EXPECT_EQ(BoxCaptions(), std::vector<String>{});
  EXPECT_TRUE(child->ReconB->Enabled());
}

namespace {

// The system dialogs seam that records and answers as the test's does, and
// runs WhileOpen while each message box or question is up.
class TBoxWatch : public TRecordingDialogs {
 public:
  TBoxWatch() : previous_(SetSystemDialogs(this)) {}
  ~TBoxWatch() override { SetSystemDialogs(previous_); }
  int MessageBox(HWND owner, const String& text, const String& caption, UINT flags) override {
    if (WhileOpen) WhileOpen(caption);
    return TRecordingDialogs::MessageBox(owner, text, caption, flags);
  }
  TModalResult MessageDlg(HWND owner, const String& text, const String& caption,
                          const std::vector<TDlgButton>& buttons) override {
    if (WhileOpen) WhileOpen(caption);
    return TRecordingDialogs::MessageDlg(owner, text, caption, buttons);
  }
  std::function<void(const String& caption)> WhileOpen;

 private:
  TSystemDialogs* previous_;
};

}  // namespace

class ChildAbort : public ChildAbortTest {};

// The window's own Cancel (no operation takes the press) during a command
// and during the login: the connection closes and the request ends as the
// user's abort, with no error logged and no box.
TEST_F(ChildAbort, TheWindowsCancelEndsTheRequestAsTheAbort) {
  // Each login goes to a server of its own: the last may still be answering
  // the request it was held at.
  auto fresh = [&] {
    TFtpScript script;
    script.Tree.Folders = {"/home", "/home/pub"};
    server_ = &StartServer(script);
    ScriptedProfile(server_->Port());
  };
  fresh();
  TFormMdi* child = Open("Scripted");
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(WaitIdle(child));
  struct Row {
    const char* what;
    bool login;
    TFtpHold hold;
    std::function<void()> act;
  } rows[] = {
      {"a change of directory", false, {TFtpHold::Reply, "CWD"}, [&] { child->ChangeDir("pub"); }},
      {"the login", true, {TFtpHold::Reply, "PASS"}, [&] { ASSERT_TRUE(ClickButton(child->ReconB)); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    if (r.login) fresh();
    Mark(child);
    server_->Hold(r.hold);
    r.act();
    ASSERT_TRUE(WaitUntil([&] { return server_->Waiting(); }));
    ASSERT_TRUE(child->Busy());
    ASSERT_TRUE(ClickButton(child->CancelB));
    ASSERT_TRUE(WaitUntil([&] { return !child->Busy(); }));
    server_->Release();
    EXPECT_FALSE(child->Connected());
    EXPECT_EQ(LoggedCount(child, "Connection Aborted!"), 1) << ::testing::PrintToString(Logged(child));
    EXPECT_TRUE(LogLinesStarting(child, "Error: ").empty()) << ::testing::PrintToString(Logged(child));
    EXPECT_EQ(BoxCaptions(), std::vector<String>{});
    EXPECT_TRUE(child->ReconB->Enabled());
    EXPECT_FALSE(child->TimeOut->Enabled());
  }
  // The connection comes back as it was.
  fresh();
  ASSERT_TRUE(ClickButton(child->ReconB));
  ASSERT_TRUE(WaitUntil([&] { return child->Connected(); }));
  ASSERT_TRUE(WaitIdle(child));
}

// The server closes the control connection while an operation waits between
// two of its requests (here: its replace question is open). The request it
// then starts finds the connection closed: the operation ends as failed,
// the window at rest (a batch with its own stop: its line, its box with
// the counts, the local side read again), and the next command logs in
// again.
TEST_F(ChildAbort, AConnectionClosedBetweenTwoRequestsEndsTheOperation) {
  struct Row {
    const char* what;
    bool batch;
    // The commands answered before the close: the login's six, then the
    // download's TYPE, or the walk's CWD, PWD, PASV, LIST and TYPE.
    int replies;
  } rows[] = {{"a download, after its TYPE", false, 7}, {"a batch download, after its TYPE", true, 11}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    host.Boxes.clear();
    TFtpScript script;
    script.Connections = 2;
    script.CloseAfterReplies = r.replies;
    script.Tree.Folders = {"/home"};
    script.Tree.Files = {{"/home/a.bin", "alpha"}};
    server_ = &StartServer(script);
    ScriptedProfile(server_->Port());
    TFormMdi* child = Open("Scripted");
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(WaitIdle(child));
    WriteFileBytes(local + "\\a.bin", "old");
    Mark(child);
    const int refreshes = host.LocalRefreshes, folderRefreshes = host.FolderRefreshes;
    // The question is answered Yes once the server has gone.
    TBoxWatch watch;
    bool closed = false;
    watch.WhileOpen = [&](const String&) { closed = WaitUntil([&] { return !child->Connected(); }); };
    if (r.batch) {
      host.Answers = {true};
      child->BatchDownload();
    } else {
      SelectFiles(child, {"a.bin"});
      child->DownloadSelected();
    }
    ASSERT_TRUE(WaitUntil([&] { return !watch.Questions.empty() && !child->Busy(); }, 20000));
    EXPECT_TRUE(closed);
    ASSERT_EQ(watch.Questions.size(), 1u);
    EXPECT_EQ(watch.Questions[0].Caption, "Replace File");
    EXPECT_FALSE(child->Connected());
    EXPECT_EQ(LogLinesStarting(child, "Error: "), std::vector<String>{"Error: Not connected: the connection was closed"});
    const std::vector<String> boxes =
        r.batch ? std::vector<String>{"Continue?", "Batch Download"} : std::vector<String>{};
    EXPECT_EQ(BoxCaptions(), boxes);
    if (r.batch) {
      EXPECT_EQ(host.Boxes.back().Text,
                "The batch download stopped at /home/a.bin:\nNot connected: the connection was closed\n\n"
                "0 file(s) and 0 folder(s) were downloaded.");
      EXPECT_EQ(LogLinesStarting(child, "Batch download "),
                std::vector<String>{"Batch download stopped: 0 files in 0 folders downloaded, 0 skipped"});
      EXPECT_EQ(host.LocalRefreshes, refreshes + 1);
      EXPECT_EQ(host.FolderRefreshes, folderRefreshes + 1);
    }
    child->FlushLog();
    SaveScreenshot(frame->Handle(), r.batch ? "batch" : "download");
    EXPECT_EQ(ReadFileBytes(local + "\\a.bin"), "old");
    EXPECT_FALSE(child->Transferring);
    EXPECT_FALSE(child->BatchRunning());
    // The next command logs in again (and is dropped meanwhile).
    child->RefreshRemote();
    ASSERT_TRUE(WaitUntil([&] { return child->Connected(); }));
    ASSERT_TRUE(WaitIdle(child));
    CloseChildren();
  }
}

// Every box and question of the window holds the idle count while it is
// open: ticks past the time-out under a box abort nothing. The server's 426
// on a transfer ("Timed Out!", the connection still up), a 426 at the login
// ("Connect Time out"), and a connection that closes while the new login's
// name is asked for (the background exception's "Reconnect?").
TEST_F(ChildAbort, EveryBoxHoldsTheIdleCount) {
  OpenMain();
  TScopedMainForm main(form.get());
  TBoxWatch watch;
  struct Row {
    const char* caption;
    std::function<void(TFtpScript&)> script;
    bool download, connected;
  } rows[] = {
      {"Timed Out!",
       [](TFtpScript& s) {
         s.Tree.Files = {{"/home/cut.bin", String(60000, 'c')}};
         s.RetrCutAfter = 20000;
       },
       true, true},
      {"Connect Time out", [](TFtpScript& s) { s.Replies["USER"] = {"426 Timed out\r\n"}; }, false, false},
      {"Reconnect?",
       [](TFtpScript& s) {
         s.Replies["PASS"] = {"530 Login incorrect\r\n"};
         s.CloseAfterReplies = 2;
       },
       false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.caption);
    watch.Boxes.clear();
    std::vector<String> held;
    watch.WhileOpen = [&](const String& caption) {
      auto* child = dynamic_cast<TFormMdi*>(FormMdi);
      if (!child) return;
      held.push_back(caption + (child->IdleCountHeld() ? ": held" : ": not held"));
      for (int i = 0; i <= child->Ftp1->Timeout(); ++i) child->TimeOutTimer(nullptr);
    };
    TFtpScript script;
    script.Tree.Folders = {"/home"};
    r.script(script);
    server_ = &StartServer(script);
    ScriptedProfile(server_->Port());
    std::unique_ptr<TModalDriver> modal;
    if (String(r.caption) == "Reconnect?") {
      modal = std::make_unique<TModalDriver>(20000);
      modal->Window("Username/Password")
          .Do("the connection closed",
              [&](HWND) {
                auto* child = dynamic_cast<TFormMdi*>(FormMdi);
                return child && !child->Connected();
              })
          .SetEditAfter("Password:", "secret")
          .Press("&OK");
    }
    TFormMdi* child = Open("Scripted");
    ASSERT_NE(child, nullptr);
    if (r.download) {
      ASSERT_TRUE(WaitIdle(child));
      SelectFiles(child, {"cut.bin"});
      child->DownloadSelected();
    }
    ASSERT_TRUE(WaitUntil([&] { return !watch.Boxes.empty() && !child->Busy(); }, 20000));
    if (modal) EXPECT_TRUE(modal->Finish());
    std::vector<String> captions;
    for (const auto& b : watch.Boxes) captions.push_back(b.caption);
    EXPECT_EQ(captions, std::vector<String>{r.caption});
    EXPECT_EQ(held, std::vector<String>{String(r.caption) + ": held"});
    EXPECT_EQ(child->IdleCountHeld(), false);
    EXPECT_EQ(child->Connected(), r.connected);
    EXPECT_FALSE(LogHas(child, "Connection Timed Out!"));
    EXPECT_FALSE(child->ConnectionLost);
    CloseChildren();
  }
}
