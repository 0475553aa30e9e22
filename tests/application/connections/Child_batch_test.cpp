// The connection window's batch upload, download and delete of folder
// trees against a scripted server that keeps a tree: the transcripts, the
// walk by absolute paths that PWD must confirm (links, pipes, odd names,
// wrong PWD answers, deep trees), local names, replies 550 and 553, the
// replace question, a cancel in the middle (also against a server that ends
// the session when a transfer is abandoned, or goes before it answers), a
// connection found closed between two requests, and one that goes on the
// run's way back after all its work.
#include <gtest/gtest.h>

#include "Childtest.h"
#include "application/frame/Regdataunit.h"
#include "support/Input.h"
#include "support/Modal.h"
#include "support/Peers.h"
#include "support/Screenshot.h"
#include "support/Winwait.h"

namespace {

const std::vector<String> kRelist = {"PWD", "PASV", "LIST"};

std::vector<String> Concat(std::vector<String> a, const std::vector<String>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The steps of a directory the walk enters: CWD, PWD, LIST.
std::vector<String> Enter(const String& path) { return {"CWD " + path, "PWD", "PASV", "LIST"}; }

std::vector<String> Fetch(const String& name) { return {"SIZE " + name, "PASV", "RETR " + name}; }

// Every file and folder (with a trailing "\") below root, relative, sorted.
std::vector<String> LocalTree(const String& root) {
  std::vector<String> found;
  std::function<void(const String&, const String&)> walk = [&](const String& d, const String& rel) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((d + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
      String n = fd.cFileName;
      if (n == "." || n == "..") continue;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        found.push_back(rel + n + "\\");
        walk(d + "\\" + n, rel + n + "\\");
      } else {
        found.push_back(rel + n);
      }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  };
  walk(root, "");
  std::sort(found.begin(), found.end());
  return found;
}

// The host's path of a local path, by Wine's own export ("" without it).
String UnixPathOf(const String& path) {
  using TUnixName = char*(CDECL*)(LPCWSTR);
  auto unixName = reinterpret_cast<TUnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_unix_file_name")));
  if (!unixName) return String();
  char* p = unixName(StringToWide(path).c_str());
  String result = p ? p : "";
  if (p) HeapFree(GetProcessHeap(), 0, p);
  return result;
}

String Row(const char* mode, const String& name) {
  return String(mode) + "    1 ftp      ftp      0 Jan 12  2020 " + name + "\r\n";
}

}  // namespace

class ChildBatch : public ChildTest {
 protected:
  TFormMdi* Connect(const TFtpScript& script) {
    server_ = &StartServer(script);
    ScriptedProfile(server_->Port());
    TFormMdi* child = Open("Scripted");
    if (!child || !WaitIdle(child)) return nullptr;
    mark_ = server_->Commands().size();
    return child;
  }
  std::vector<String> Sent() const {
    std::vector<String> c = server_->Commands();
    return std::vector<String>(c.begin() + static_cast<ptrdiff_t>(std::min(mark_, c.size())), c.end());
  }
  bool SelectDir(TFormMdi* child, const String& caption) {
    TListItems* items = child->RemoteDirs->Items();
    for (int i = 0; i < items->Count(); ++i)
      if (items->Item(i)->Caption() == caption) {
        items->Item(i)->SetSelected(true);
        return true;
      }
    return false;
  }
  // A click on the row of the folder list with this caption.
  ::testing::AssertionResult ClickDir(TFormMdi* child, const String& caption) {
    TListItems* items = child->RemoteDirs->Items();
    for (int i = 0; i < items->Count(); ++i)
      if (items->Item(i)->Caption() == caption) {
        TRect r = items->Item(i)->DisplayRect(drLabel);
        return Click(child->RemoteDirs->Handle(), POINT{r.left + 10, (r.top + r.bottom) / 2});
      }
    return ::testing::AssertionFailure() << "no row " << caption;
  }
  TFtpScriptServer* server_ = nullptr;
  size_t mark_ = 0;
};

namespace {

// The menus of the main window: the Batch menu and its items.
constexpr int kBatchMenu = 4, kBatchDownloadItem = 1, kBatchDeleteItem = 2;

// A modal step that shoots the window it acts on.
std::function<bool(HWND)> Shot(const String& suffix) {
  return [suffix](HWND w) {
    SaveScreenshot(w, suffix);
    return true;
  };
}

// Holds back the client's report of a request's end (the message it posts
// to itself) that comes once the server has taken `commands` commands,
// until the client has seen the server close the connection: the operation
// then goes on as when the close comes between two of its requests.
class THeldRequestEnd {
 public:
  THeldRequestEnd(TFormMdi* child, const TFtpScriptServer& server, size_t commands)
      : child_(child), server_(server), commands_(commands) {
    current_ = this;
    hook_ = SetWindowsHookExA(WH_GETMESSAGE, &Hook, nullptr, GetCurrentThreadId());
  }
  ~THeldRequestEnd() {
    if (hook_) UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }
  THeldRequestEnd(const THeldRequestEnd&) = delete;
  THeldRequestEnd& operator=(const THeldRequestEnd&) = delete;
  bool Hooked() const { return hook_ != nullptr; }
  // Once the report is held and the connection closed, it goes on.
  ::testing::AssertionResult PassOnceClosed() {
    if (!WaitUntil([&] { return held_ && !child_->Connected(); }, 20000))
      return ::testing::AssertionFailure() << (held_ ? "the connection stayed" : "no request end was held");
    PostMessageA(msg_.hwnd, msg_.message, msg_.wParam, msg_.lParam);
    return ::testing::AssertionSuccess();
  }

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM removed, LPARAM lParam) {
    auto* m = reinterpret_cast<MSG*>(lParam);
    THeldRequestEnd* self = current_;
    if (code == HC_ACTION && removed == PM_REMOVE && self && !self->held_ && m->message == WM_FTP_REQUEST_DONE &&
        m->hwnd == self->child_->Ftp1->Handle() && self->server_.Commands().size() >= self->commands_) {
      self->msg_ = *m;
      self->held_ = true;
      m->message = WM_NULL;
    }
    return CallNextHookEx(nullptr, code, removed, lParam);
  }
  static inline THeldRequestEnd* current_ = nullptr;
  TFormMdi* child_;
  const TFtpScriptServer& server_;
  size_t commands_;
  HHOOK hook_ = nullptr;
  bool held_ = false;
  MSG msg_{};
};

}  // namespace

// ---------------------------------------------------------------- upload

TEST_F(ChildBatch, UploadTranscripts) {
  struct Case {
    const char* name;
    std::vector<String> dirs;                 // below the folder
    std::map<String, String> files;           // below the folder, with their bytes
    std::map<String, std::vector<String>> replies;
    std::set<String> remoteFolders;           // already on the server
    std::vector<String> sent;
    const char* last;                         // the last log line of the run
    std::map<String, String> stored;          // the server's files afterwards
    std::vector<String> boxes;
  } cases[] = {
      {"nested", {"a", "a\\b"}, {{"a\\b\\f.txt", "f"}}, {}, {},
       Concat({"MKD a", "MKD a/b", "TYPE I", "PASV", "STOR a/b/f.txt"}, kRelist), "Completed batch upload operation",
       {{"/home/a/b/f.txt", "f"}}, {}},
      {"folders without files", {"a", "a\\b", "c"}, {}, {}, {},
       Concat({"MKD a", "MKD a/b", "MKD c", "TYPE I"}, kRelist), "Completed batch upload operation", {}, {}},
      {"an empty folder", {}, {}, {}, {}, {}, "Initiating batch upload operation", {}, {}},
      {"a folder that is there already", {"a"}, {{"a\\f.txt", "ff"}}, {}, {"/home/a"},
       Concat({"MKD a", "TYPE I", "PASV", "STOR a/f.txt"}, kRelist), "Completed batch upload operation",
       {{"/home/a/f.txt", "ff"}}, {}},
      {"a refused file is counted", {}, {{"g.txt", "g"}, {"h.txt", "h"}}, {{"STOR", {"553 Could not create file.\r\n"}}},
       {}, Concat({"TYPE I", "PASV", "STOR g.txt", "PASV", "STOR h.txt"}, kRelist),
       "Completed batch upload operation (1 files skipped)", {{"/home/h.txt", "h"}}, {"Batch Upload"}},
      {"a refused type ends it", {}, {{"g.txt", "g"}}, {{"TYPE", {"504 Not that type.\r\n"}}}, {},
       Concat({"TYPE I"}, kRelist), "Batch upload stopped: 0 of 1 files uploaded, 0 skipped", {}, {"Batch Upload"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    String root = local + "\\up" + IntToStr(++n);
    ForceDirectories(root);
    for (const String& d : c.dirs) ForceDirectories(root + "\\" + d);
    for (const auto& [f, bytes] : c.files) WriteFileBytes(root + "\\" + f, bytes);
    TFtpScript script;
    script.Tree.Folders = c.remoteFolders;
    script.Tree.Folders.insert("/home");
    script.Replies = c.replies;
    TFormMdi* child = Connect(script);
    ASSERT_NE(child, nullptr);
    host.Answers = {true};
    host.Boxes.clear();
    child->BatchUpload(root);
    ASSERT_TRUE(WaitIdle(child));
    PumpFor(100);
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_EQ(host.Boxes.size(), c.boxes.size() + 1);
    std::vector<String> captions = host.BoxCaptions();
    EXPECT_EQ(std::vector<String>(captions.begin() + 1, captions.end()), c.boxes);
    EXPECT_TRUE(LogHas(child, "Initiating batch upload operation"));
    EXPECT_TRUE(LogHas(child, c.last));
    if (StartsText("Completed", c.last)) {
      EXPECT_TRUE(LogLinesStarting(child, "Error").empty());
    }
    std::map<String, String> files = server_->Tree().Files;
    EXPECT_EQ(files, c.stored);
    EXPECT_FALSE(child->Busy());
    EXPECT_FALSE(child->BatchRunning());
    EXPECT_TRUE(child->Connected());
    CloseChildren();
  }
}

TEST_F(ChildBatch, UploadTakesAnArchiveFolderAndSkipsLinks) {
  String root = MakeTempFolder("batch-up");
  ForceDirectories(root + "\\arch");
  WriteFileBytes(root + "\\arch\\x.txt", "x");
  // Wine may keep no such attribute on a folder: the folder is taken either way.
  SetFileAttributesA((root + "\\arch").c_str(), FILE_ATTRIBUTE_ARCHIVE);
  if ((GetFileAttributesA((root + "\\arch").c_str()) & FILE_ATTRIBUTE_ARCHIVE) == 0)
    std::cout << "the folder keeps no archive attribute here\n";
  // A link to the folder itself (followed, it would never end), made on the
  // host: Wine makes none of its own. (A link to a file shows under Wine as
  // the file it names.)
  String unixRoot = UnixPathOf(root);
  ASSERT_FALSE(unixRoot.empty());
  THostRun ln = RunHostCommand("ln -sfn " + ShellQuote(unixRoot) + " " + ShellQuote(unixRoot + "/loop"));
  ASSERT_EQ(ln.Status, 0) << ln.Out;
  // Gone after the test: a clean-up walking into it would never end either.
  TFinally unlink([&] { RunHostCommand("rm -f " + ShellQuote(unixRoot + "/loop")); });
  TFtpScript script;
  script.Tree.Folders = {"/home"};
  TFormMdi* child = Connect(script);
  ASSERT_NE(child, nullptr);
  host.Answers = {true};
  child->BatchUpload(root);
  ASSERT_TRUE(WaitIdle(child));
  EXPECT_EQ(Sent(), Concat({"MKD arch", "TYPE I", "PASV", "STOR arch/x.txt"}, kRelist));
  EXPECT_EQ(LogLinesStarting(child, "Skipped (a link): "), std::vector<String>{"Skipped (a link): " + root + "\\loop"});
  EXPECT_TRUE(LogHas(child, "Completed batch upload operation (1 files skipped)"));
  EXPECT_EQ(server_->Tree().Files, (std::map<String, String>{{"/home/arch/x.txt", "x"}}));
  EXPECT_EQ(host.BoxCaptions(), (std::vector<String>{"Continue?", "Batch Upload"}));
}

// ---------------------------------------------------------------- download

TEST_F(ChildBatch, DownloadWalksByAbsolutePathsAndEndsAtTheStart) {
  TFtpScript script;
  script.Tree.Folders = {"/home", "/home/docs", "/home/docs/in", "/home/empty"};
  script.Tree.Files = {{"/home/top.txt", "top"}, {"/home/docs/d.txt", "dd"}, {"/home/docs/in/i.txt", "iii"}};
  // A refused SIZE: the file comes all the same.
  script.Replies["SIZE"] = {"550 Could not get file size.\r\n"};
  TFormMdi* child = Connect(script);
  ASSERT_NE(child, nullptr);
  host.Answers = {true};
  // A header click while it runs changes nothing of the walk.
  child->BatchDownload();
  child->RemoteDirsColumnClick(child->RemoteDirs, nullptr);
  ASSERT_TRUE(WaitIdle(child));
  std::vector<String> want;
  for (const auto& part : {Enter("/home"), {"TYPE I"}, Fetch("top.txt"), Enter("/home/docs"), {"TYPE I"},
                           Fetch("d.txt"), Enter("/home/docs/in"), {"TYPE I"}, Fetch("i.txt"),
                           Enter("/home/empty"), Enter("/home")})
    want = Concat(want, part);
  EXPECT_EQ(Sent(), want);
  EXPECT_EQ(LocalTree(local),
            (std::vector<String>{"docs\\", "docs\\d.txt", "docs\\in\\", "docs\\in\\i.txt", "empty\\", "top.txt"}));
  EXPECT_EQ(ReadFileBytes(local + "\\docs\\d.txt"), "dd");
  EXPECT_EQ(ReadFileBytes(local + "\\docs\\in\\i.txt"), "iii");
  EXPECT_EQ(ReadFileBytes(local + "\\top.txt"), "top");
  EXPECT_EQ(child->CurrentDir, "/home");
  EXPECT_EQ(child->LogLines->Get(child->LogLines->Count() - 1), "Completed batch download operation");
  EXPECT_TRUE(LogLinesStarting(child, "Error").empty());
  EXPECT_EQ(host.Boxes.size(), 1u);  // the question
}

TEST_F(ChildBatch, DownloadLeavesOutLinksPipesHostileNamesAndCaseTwins) {
  TFtpScript script;
  script.Tree.Folders = {"/home", "/home/Docs", "/home/docs"};
  script.Tree.Files = {{"/home/ok.txt", "ok"},         {"/home/A.txt", "A"},        {"/home/a.txt", "a"},
                       {"/home/Docs/in.txt", "in"},     {"/home/docs/in2.txt", "in2"}, {"/home/..\\evil.txt", "e"},
                       {"/home/C:\\evil.txt", "e"},     {"/home/CON", "e"},          {"/home/a:b", "e"},
                       {"/home/x.", "e"}};
  script.Tree.Rows["/home"] = {{"loop", Row("lrwxrwxrwx", "loop -> .")},
                               {"fifo", Row("prw-r--r--", "fifo")},
                               {"a/b", Row("drwxr-xr-x", "a/b")},
                               {".", Row("drwxr-xr-x", ".")},
                               {"..", Row("drwxr-xr-x", "..")}};
  TFormMdi* child = Connect(script);
  ASSERT_NE(child, nullptr);
  String target = local + "\\in";
  ForceDirectories(target);
  host.Folder = target;
  host.Answers = {true};
  child->BatchDownload();
  ASSERT_TRUE(WaitIdle(child));
  std::vector<String> sent = Sent();
  EXPECT_LT(sent.size(), 40u);
  for (const String& c : sent) {
    EXPECT_TRUE(c.find("loop") == String::npos && c.find("fifo") == String::npos && c.find("evil") == String::npos &&
                c != "CWD /home/docs")
        << c;
  }
  EXPECT_EQ(LocalTree(local), (std::vector<String>{"in\\", "in\\A.txt", "in\\Docs\\", "in\\Docs\\in.txt", "in\\ok.txt"}));
  EXPECT_EQ(ReadFileBytes(target + "\\A.txt"), "A");
  EXPECT_FALSE(FileExists("C:\\evil.txt"));
  EXPECT_EQ(LogLinesStarting(child, "Error: Not downloaded: ").size(), 5u);
  EXPECT_EQ(LogLinesStarting(child, "Skipped (").size(), 5u);  // link, pipe, "a/b", two case twins
  EXPECT_EQ(child->LogLines->Get(child->LogLines->Count() - 1), "Completed batch download operation");
}

// Names the local disk cannot hold are left out one by one, each with one
// log line: a 300-character file name, a folder of such a name with its
// tree, and a name of 150 two-byte characters (past the host disk's 255
// bytes, found when the file is made). The rest of the tree comes, and the
// run ends with a box that says what came and what did not.
TEST_F(ChildBatch, NamesTheLocalDiskCannotHoldAreLeftOutAndTheEndBoxSaysSo) {
  const String longFile(300, 'f'), longFolder(300, 'd'), wideFile(150, '\xE9');
  TFtpScript script;
  script.Tree.Folders = {"/home", "/home/a", "/home/b", "/home/" + longFolder};
  script.Tree.Files = {{"/home/top.txt", "top"},       {"/home/a/ok1.txt", "1"}, {"/home/a/" + longFile, "x"},
                       {"/home/a/" + wideFile, "w"},    {"/home/b/ok2.txt", "2"}, {"/home/" + longFolder + "/in.txt", "i"}};
  OpenMain();
  TScopedMainForm main(form.get());
  TFormMdi* child = Connect(script);
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(ClickDir(child, ".."));
  {
    TScopedRealDialogs real;
    TModalDriver modal;
    modal.Window("Continue?").Press("&Yes");
    modal.Window("Batch Download").Do("shot", Shot("box")).Press("OK");
    ASSERT_TRUE(MenuCommand(kBatchMenu, kBatchDownloadItem));
    ASSERT_TRUE(modal.Finish(30000));
    ASSERT_EQ(modal.Seen().size(), 2u);
    EXPECT_EQ(modal.Seen()[1].Text(),
              "3 file(s) and 2 folder(s) were downloaded.\n"
              "3 file(s) or folder(s) were not downloaded. The log names each of them.");
  }
  ASSERT_TRUE(WaitIdle(child));
  EXPECT_EQ(LocalTree(local), (std::vector<String>{"a\\", "a\\ok1.txt", "b\\", "b\\ok2.txt", "top.txt"}));
  EXPECT_EQ(server_->Count("RETR"), 3);
  for (const String& c : Sent()) EXPECT_TRUE(c.find(longFolder) == String::npos && c.find(longFile) == String::npos) << c;
  // One line for each name left out.
  EXPECT_EQ(LogLinesStarting(child, "Error: "),
            (std::vector<String>{
                "Error: Not downloaded: \"/home/" + longFolder + "\" with everything in it: the local path is too long",
                "Error: Not downloaded: \"/home/a/" + longFile + "\": the local path is too long",
                "Error: Not downloaded: \"/home/a/" + wideFile + "\": the local file cannot be written"}));
  EXPECT_EQ(child->LogLines->Get(child->LogLines->Count() - 1), "Completed batch download operation");
  EXPECT_EQ(child->CurrentDir, "/home");
  EXPECT_TRUE(child->Connected());
}

// A run that stops on the server's refusal or a lost connection ends with
// a box that says where and why, and what was done up to there.
TEST_F(ChildBatch, AStoppedRunSaysWhatItDidAndWhereItStopped) {
  struct Case {
    const char* name;
    bool remove;
    std::map<String, std::vector<String>> replies;
    int closeAfter;
    int retrDelayMs;  // with the setting TimeOut 2 (s)
    String caption, text;  // the box's text, or its start when it ends in "..."
    std::vector<String> errors;  // the log's error lines, each once
    const char* stopLine;  // once, after the window's own end
    const char* shot;
  } cases[] = {
      {"a refused DELE", true, {{"DELE", {"", "550 Permission denied.\r\n"}}}, 0, 0, "Batch Delete",
       "The batch delete stopped at /home/t:\n550 Permission denied.\n\n"
       "1 file(s) were deleted and 0 folder(s) removed.",
       {"Error: 550 Permission denied."}, "Batch delete stopped: 1 files deleted, 0 directories removed", "delete"},
      {"a refused RETR", false, {{"RETR", {"", "550 Failed to open file.\r\n"}}}, 0, 0, "Batch Download",
       "The batch download stopped at /home/t/f2:\n550 Failed to open file.\n\n"
       "1 file(s) and 0 folder(s) were downloaded.",
       {"Error: 550 Failed to open file."}, "Batch download stopped: 1 files in 0 folders downloaded, 0 skipped",
       "download"},
      // The LISTs of the login, of t, of the run in t, then in t/sub: that
      // folder is not counted, nothing in it came.
      {"a refused listing in a folder", false, {{"LIST", {"", "", "", "550 Permission denied.\r\n"}}}, 0, 0,
       "Batch Download",
       "The batch download stopped at /home/t/sub:\n550 Permission denied.\n\n"
       "2 file(s) and 0 folder(s) were downloaded.",
       {"Error: 550 Permission denied."}, "Batch download stopped: 2 files in 0 folders downloaded, 0 skipped",
       "listing"},
      // Login (6), into t (4), CWD, PWD, PASV, LIST, TYPE, SIZE, PASV: the server goes at RETR.
      {"the connection lost", false, {}, 17, 0, "Batch Download", "The batch download stopped at /home/t/f1:\n...",
       {"Error: 500 Control connection closed."}, "Batch download stopped: 0 files in 0 folders downloaded, 0 skipped",
       "lost"},
      // The idle timer ends a RETR that stalls.
      {"the time-out", false, {}, 0, 6000, "Batch Download",
       "The batch download stopped at /home/t/f1:\nThe connection timed out.\n\n"
       "0 file(s) and 0 folder(s) were downloaded.",
       {}, "Batch download stopped: 0 files in 0 folders downloaded, 0 skipped", "timed-out"},
  };
  OpenMain();
  TScopedMainForm main(form.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFtpScript script;
    script.Tree.Folders = {"/home", "/home/t", "/home/t/sub"};
    script.Tree.Files = {{"/home/t/f1", "1"}, {"/home/t/f2", "2"}, {"/home/t/sub/f3", "3"}};
    script.Replies = c.replies;
    script.CloseAfter = c.closeAfter;
    if (c.retrDelayMs) script.DelayMs["RETR"] = c.retrDelayMs;
    TReg::WriteInteger(SettingsSection, "TimeOut", 0);
    // Each run downloads into a folder of its own.
    String into = MakeTempFolder("stopped");
    form->SelectLocalFolder(into);
    ASSERT_TRUE(WaitUntil([&] { return SameText(form->LocalFolder(), into); }));
    TFormMdi* child = Connect(script);
    ASSERT_NE(child, nullptr);
    if (!c.remove) {
      child->ChangeDir("t");
      ASSERT_TRUE(WaitIdle(child));
    }
    ASSERT_TRUE(ClickDir(child, c.remove ? "t" : ".."));
    {
      TScopedRealDialogs real;
      TModalDriver modal;
      // The short time-out holds from the batch's start: the window's
      // question holds the idle count, so the steps before it (however
      // slow the machine) never time the connection out.
      modal.Window("Continue?")
          .Do("the time-out",
              [&](HWND) {
                if (c.retrDelayMs) child->Ftp1->SetTimeout(2);
                return true;
              })
          .Press("&Yes");
      modal.Window(c.caption)
          .Do("shot", Shot(c.shot))
          .Press("OK");
      ASSERT_TRUE(MenuCommand(kBatchMenu, c.remove ? kBatchDeleteItem : kBatchDownloadItem));
      ASSERT_TRUE(modal.Finish(30000));
      ASSERT_EQ(modal.Seen().size(), 2u);
      String text = modal.Seen()[1].Text();
      if (EndsText("...", c.text))
        EXPECT_EQ(text.substr(0, c.text.size() - 3), c.text.substr(0, c.text.size() - 3));
      else
        EXPECT_EQ(text, c.text);
    }
    ASSERT_TRUE(WaitUntil([&] { return !child->Busy() && !child->BatchRunning(); }));
    bool lost = c.closeAfter != 0 || c.retrDelayMs != 0;
    EXPECT_EQ(child->Connected(), !lost);
    EXPECT_EQ(LogHas(child, "Connection Timed Out!"), c.retrDelayMs != 0);
    EXPECT_EQ(LogLinesStarting(child, "Error: "), c.errors);
    EXPECT_EQ(LogLinesStarting(child, "Batch "), std::vector<String>{c.stopLine});
    // The run's line follows the window's own end: the time-out's, the error.
    String windowEnd = c.retrDelayMs ? String("Connection Timed Out!") : c.errors.back();
    EXPECT_GT(child->LogLines->IndexOf(c.stopLine), child->LogLines->IndexOf(windowEnd));
    if (!lost) {
      ASSERT_TRUE(WaitIdle(child));
      // Back where it started, with its listing.
      EXPECT_EQ(child->CurrentDir, c.remove ? "/home" : "/home/t");
    }
    EXPECT_EQ(server_->Tree().Files.size(), c.remove ? 2u : 3u);
    CloseChildren();
  }
}

// The server closes the connection once it has answered a request of the
// run (one that moves no file: a transfer's end waits for its data
// connection too), and the client sees the close before the request's end
// (held until then): the run's next request finds the connection closed.
// Whichever the kind, the run ends with its own stop, started and answered
// by hand from the main window's Batch menu: the error once, the stop line,
// and the box that says where it stopped and what it did.
TEST_F(ChildBatch, ARunThatFindsTheConnectionClosedEndsWithItsStop) {
  const String closed = "Not connected: the connection was closed";
  struct Case {
    const char* name;
    int item;  // of the Batch menu
    // The commands after the run's start, the last the request whose end
    // is held; the server closes once it has answered it.
    std::vector<String> sent;
    const char* caption;
    String text;
    const char* stopLine;
  } cases[] = {
      {"upload", 0, {"MKD a"}, "Batch Upload", "The batch upload stopped:\n" + closed + "\n\n0 file(s) were uploaded.",
       "Batch upload stopped: 0 of 1 files uploaded, 0 skipped"},
      {"download", kBatchDownloadItem,
       Concat(Enter("/home/t"), {"TYPE I", "SIZE f1", "PASV", "RETR f1", "SIZE f2"}), "Batch Download",
       "The batch download stopped at /home/t/f2:\n" + closed + "\n\n1 file(s) and 0 folder(s) were downloaded.",
       "Batch download stopped: 1 files in 0 folders downloaded, 0 skipped"},
      {"delete", kBatchDeleteItem, Concat(Enter("/home/t"), {"DELE f1"}), "Batch Delete",
       "The batch delete stopped at /home/t:\n" + closed + "\n\n1 file(s) were deleted and 0 folder(s) removed.",
       "Batch delete stopped: 1 files deleted, 0 directories removed"},
  };
  OpenMain();
  TScopedMainForm main(form.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    String into = MakeTempFolder("closed");
    if (c.item == 0) {
      ForceDirectories(into + "\\a");
      ForceDirectories(into + "\\b");
      WriteFileBytes(into + "\\f1", "1");
    }
    form->SelectLocalFolder(into);
    ASSERT_TRUE(WaitUntil([&] { return SameText(form->LocalFolder(), into); }));
    bool download = c.item == kBatchDownloadItem;
    TFtpScript script;
    script.Tree.Folders = {"/home", "/home/t", "/home/t/sub"};
    script.Tree.Files = {{"/home/t/f1", "1"}, {"/home/t/f2", "2"}, {"/home/t/sub/f3", "3"}};
    // The login's six commands, the download's four into t, then the run's.
    script.CloseAfterReplies = 6 + (download ? 4 : 0) + static_cast<int>(c.sent.size());
    TFormMdi* child = Connect(script);
    ASSERT_NE(child, nullptr);
    if (download) {
      child->ChangeDir("t");
      ASSERT_TRUE(WaitIdle(child));
      mark_ = server_->Commands().size();
    }
    if (c.item != 0) ASSERT_TRUE(ClickDir(child, download ? ".." : "t"));
    THeldRequestEnd held(child, *server_, mark_ + c.sent.size());
    ASSERT_TRUE(held.Hooked());
    {
      TScopedRealDialogs real;
      TModalDriver modal(20000);
      modal.Window("Continue?").Press("&Yes");
      modal.Window(c.caption).Do("shot", Shot(c.name)).Press("OK");
      ASSERT_TRUE(MenuCommand(kBatchMenu, c.item));
      ASSERT_TRUE(held.PassOnceClosed());
      // Every kind is tried, whatever one of them shows.
      EXPECT_TRUE(modal.Finish(30000));
      EXPECT_EQ(modal.Seen().size(), 2u);
      if (modal.Seen().size() == 2) EXPECT_EQ(modal.Seen()[1].Text(), c.text);
    }
    ASSERT_TRUE(WaitUntil([&] { return !child->Busy() && !child->BatchRunning(); }));
    // The last lines reach the log's memo at its next flush.
    child->FlushLog();
    SaveScreenshot(form->Handle(), c.name);
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_FALSE(child->Connected());
    EXPECT_FALSE(child->Transferring);
    EXPECT_EQ(LogLinesStarting(child, "Error: "), std::vector<String>{"Error: " + closed});
    EXPECT_EQ(LogLinesStarting(child, "Batch "), std::vector<String>{c.stopLine});
    if (download) EXPECT_EQ(LocalTree(into), std::vector<String>{"f1"});
    CloseChildren();
  }
}

// Every file and folder of the run is done when the server goes, on the
// run's way back to where it started (the CWD, PWD or LIST after its
// work), or just before it (the request after the last removal finds the
// connection closed). The run ends as completed: its completed line (a
// delete's went with its last removal), then the window's line of the
// closed connection, no stop line, and the box that says the run was
// completed but the folder was not listed again; what it did is on disk
// and on the server.
TEST_F(ChildBatch, ARunThatDidAllItsWorkEndsAsCompletedWhenTheConnectionGoesOnItsWayBack) {
  const String found = "Not connected: the connection was closed", lost = "500 Control connection closed.";
  const std::vector<String> download = Concat(Concat(Enter("/home/t"), {"TYPE I"}), Concat(Fetch("f1"), Enter("/home/t/sub")));
  const std::vector<String> upload = {"MKD a", "TYPE I", "PASV", "STOR a/f1"};
  const std::vector<String> remove =
      Concat(Concat(Enter("/home/t"), {"DELE f1"}), Concat(Enter("/home/t/sub"), {"CWD /home", "RMD /home/t/sub", "RMD /home/t"}));
  struct Case {
    const char* name;
    int item;  // of the Batch menu
    // The run's commands up to where the server goes: it closes on the
    // last one's arrival, or (held) once it has answered the last one.
    std::vector<String> sent;
    bool held;
    const char* completed;
    String reason, done;
  } cases[] = {
      {"download-cwd", kBatchDownloadItem, Concat(download, {"CWD /home/t"}), false,
       "Completed batch download operation", lost, "1 file(s) and 1 folder(s) were downloaded."},
      {"download-pwd", kBatchDownloadItem, Concat(download, {"CWD /home/t", "PWD"}), false,
       "Completed batch download operation", lost, "1 file(s) and 1 folder(s) were downloaded."},
      {"download-list", kBatchDownloadItem, Concat(download, Enter("/home/t")), false,
       "Completed batch download operation", lost, "1 file(s) and 1 folder(s) were downloaded."},
      {"upload-pwd", 0, Concat(upload, {"PWD"}), false, "Completed batch upload operation", lost,
       "1 file(s) were uploaded."},
      {"upload-list", 0, Concat(upload, kRelist), false, "Completed batch upload operation", lost,
       "1 file(s) were uploaded."},
      {"delete-found-closed", kBatchDeleteItem, remove, true, "Completed batch delete operation", found,
       "1 file(s) were deleted and 2 folder(s) removed."},
      {"delete-list", kBatchDeleteItem, Concat(remove, kRelist), false, "Completed batch delete operation", lost,
       "1 file(s) were deleted and 2 folder(s) removed."},
  };
  OpenMain();
  TScopedMainForm main(form.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    String into = MakeTempFolder("wayback");
    if (c.item == 0) {
      ForceDirectories(into + "\\a");
      WriteFileBytes(into + "\\a\\f1", "up");
    }
    form->SelectLocalFolder(into);
    ASSERT_TRUE(WaitUntil([&] { return SameText(form->LocalFolder(), into); }));
    bool fromT = c.item == kBatchDownloadItem;
    TFtpScript script;
    script.Tree.Folders = {"/home", "/home/t", "/home/t/sub"};
    script.Tree.Files = {{"/home/t/f1", "one"}};
    // The login's six commands, the download's four into t, then the run's.
    int before = 6 + (fromT ? 4 : 0) + static_cast<int>(c.sent.size());
    if (c.held)
      script.CloseAfterReplies = before;
    else
      script.CloseAfter = before - 1;
    TFormMdi* child = Connect(script);
    ASSERT_NE(child, nullptr);
    if (fromT) {
      child->ChangeDir("t");
      ASSERT_TRUE(WaitIdle(child));
      mark_ = server_->Commands().size();
    }
    if (c.item != 0) {
      ASSERT_TRUE(ClickDir(child, fromT ? ".." : "t"));
    }
    std::unique_ptr<THeldRequestEnd> held;
    if (c.held) {
      held = std::make_unique<THeldRequestEnd>(child, *server_, mark_ + c.sent.size());
      ASSERT_TRUE(held->Hooked());
    }
    const String kind = c.item == 0 ? "upload" : fromT ? "download" : "delete";
    {
      TScopedRealDialogs real;
      TModalDriver modal(20000);
      modal.Window("Continue?").Press("&Yes");
      modal.Window("Batch " + UpperCase(kind.substr(0, 1)) + kind.substr(1)).Do("shot", Shot(c.name)).Press("OK");
      ASSERT_TRUE(MenuCommand(kBatchMenu, c.item));
      if (held) {
        ASSERT_TRUE(held->PassOnceClosed());
      }
      // Every case is tried, whatever one of them shows.
      EXPECT_TRUE(modal.Finish(30000));
      EXPECT_EQ(modal.Seen().size(), 2u);
      if (modal.Seen().size() == 2) {
        EXPECT_EQ(modal.Seen()[1].Text(), "The batch " + kind +
                                              " was completed, but the connection ended before the folder was listed "
                                              "again:\n" + c.reason + "\n\n" + c.done);
      }
    }
    held.reset();
    ASSERT_TRUE(WaitUntil([&] { return !child->Busy() && !child->BatchRunning(); }));
    // The last lines reach the log's memo at its next flush.
    child->FlushLog();
    SaveScreenshot(form->Handle(), c.name);
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_FALSE(child->Connected());
    EXPECT_FALSE(child->Transferring);
    EXPECT_TRUE(LogLinesStarting(child, "Batch ").empty());
    EXPECT_EQ(LogLinesStarting(child, "Completed "), std::vector<String>{c.completed});
    EXPECT_EQ(LogLinesStarting(child, "Error: "), std::vector<String>{"Error: " + c.reason});
    EXPECT_LT(child->LogLines->IndexOf(c.completed), child->LogLines->IndexOf("Error: " + c.reason));
    auto tree = server_->Tree();
    if (c.item == 0) {
      EXPECT_EQ(tree.Files["/home/a/f1"], "up");
    } else if (fromT) {
      EXPECT_EQ(LocalTree(into), (std::vector<String>{"f1", "sub\\"}));
      EXPECT_EQ(ReadFileBytes(into + "\\f1"), "one");
    } else {
      EXPECT_EQ(tree.Folders, (std::set<String>{"/", "/home"}));
      EXPECT_TRUE(tree.Files.empty());
    }
    CloseChildren();
  }
}

// Cancel while the run waits for the answer to a command that moves no
// file (there is nothing for the press to stop), and the server goes
// before it answers: the run stops as the user asked, as the user's abort
// ("Connection Aborted!", no error), with its stop line and box, whatever
// the kind.
TEST_F(ChildBatch, ACancelledRunWhoseCommandFindsTheServerGoneEndsAsTheAbort) {
  struct Case {
    const char* name;
    int item;
    TFtpHold hold;
    const char* panel;  // the file line while Cancel is pressed (null: not looked at)
    const char* last;   // the command held, the last one sent
    const char* stopLine;
    const char* text;
  } cases[] = {
      {"upload-mkd", 0, {TFtpHold::Reply, "MKD"}, nullptr, "MKD a", "Batch upload cancelled: 0 of 1 files uploaded, 0 skipped",
       "The batch upload was cancelled.\n\n0 file(s) were uploaded."},
      // Into t/sub after t's file.
      {"download-cwd", kBatchDownloadItem, {TFtpHold::Reply, "CWD", 2}, nullptr, "CWD /home/t/sub",
       "Batch download cancelled: 1 files in 0 folders downloaded, 0 skipped",
       "The batch download was cancelled.\n\n1 file(s) and 0 folder(s) were downloaded."},
      {"delete-dele", kBatchDeleteItem, {TFtpHold::Reply, "DELE"}, "Deleting: /home/t/f1", "DELE f1",
       "Batch delete cancelled: 0 files deleted, 0 directories removed",
       "The batch delete was cancelled.\n\n0 file(s) were deleted and 0 folder(s) removed."},
  };
  OpenMain();
  TScopedMainForm main(form.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    String into = MakeTempFolder("cancelgone");
    if (c.item == 0) {
      ForceDirectories(into + "\\a");
      WriteFileBytes(into + "\\a\\f1", "up");
    }
    form->SelectLocalFolder(into);
    ASSERT_TRUE(WaitUntil([&] { return SameText(form->LocalFolder(), into); }));
    bool fromT = c.item == kBatchDownloadItem;
    TFtpScript script;
    script.Tree.Folders = {"/home", "/home/t", "/home/t/sub"};
    script.Tree.Files = {{"/home/t/f1", "one"}, {"/home/t/sub/f2", "two"}};
    TFormMdi* child = Connect(script);
    ASSERT_NE(child, nullptr);
    if (fromT) {
      child->ChangeDir("t");
      ASSERT_TRUE(WaitIdle(child));
    }
    if (c.item != 0) {
      ASSERT_TRUE(ClickDir(child, fromT ? ".." : "t"));
    }
    const int logged = child->LogLines->Count();
    server_->Hold(c.hold);
    TScopedRealDialogs real;
    {
      TModalDriver ask;
      ask.Window("Continue?").Press("&Yes");
      ASSERT_TRUE(MenuCommand(kBatchMenu, c.item));
      ASSERT_TRUE(ask.Finish());
    }
    ASSERT_TRUE(WaitUntil([&] { return server_->Waiting(); }, 20000));
    if (c.panel) {
      EXPECT_EQ(child->TransferFile->Caption(), c.panel);
    }
    ASSERT_TRUE(ClickButton(child->CancelB));
    EXPECT_EQ(child->SizeSpeed->Caption(), "Cancelling...");
    SaveScreenshot(form->Handle(), String(c.name) + "-pressed");
    const char* caption = c.item == 0 ? "Batch Upload" : fromT ? "Batch Download" : "Batch Delete";
    {
      TModalDriver end(20000);
      end.Window(caption).Do("shot", Shot(c.name)).Press("OK");
      // The server goes without an answer.
      server_->CloseConnection();
      server_->Release();
      EXPECT_TRUE(end.Finish(30000));
      EXPECT_EQ(end.Seen().size(), 1u);
      if (end.Seen().size() == 1) {
        EXPECT_EQ(end.Seen()[0].Text(), c.text);
      }
    }
    ASSERT_TRUE(WaitUntil([&] { return !child->Busy() && !child->BatchRunning(); }, 20000));
    child->FlushLog();
    SaveScreenshot(form->Handle(), c.name);
    std::vector<String> lines;
    for (int i = logged; i < child->LogLines->Count(); ++i) lines.push_back(child->LogLines->Get(i));
    auto count = [&](const String& prefix) {
      return std::count_if(lines.begin(), lines.end(), [&](const String& l) { return l.rfind(prefix, 0) == 0; });
    };
    EXPECT_FALSE(child->Connected());
    EXPECT_EQ(count("Error: "), 0) << ::testing::PrintToString(lines);
    EXPECT_EQ(count("Connection Aborted!"), 1) << ::testing::PrintToString(lines);
    EXPECT_EQ(LogLinesStarting(child, "Batch "), std::vector<String>{c.stopLine});
    EXPECT_FALSE(child->Transferring);
    EXPECT_EQ(child->SizeSpeed->Caption(), "");
    // Nothing was sent after the command held (the server may have
    // carried out that one before it went).
    if (c.item != kBatchDeleteItem) {
      EXPECT_EQ(server_->Tree().Files.size(), 2u);
    }
    EXPECT_EQ(server_->Commands().back(), c.last);
    if (fromT) {
      EXPECT_EQ(LocalTree(into), std::vector<String>{"f1"});
    }
    CloseChildren();
  }
}

// A server that ends the session when the client abandons a data
// connection: Cancel during a file makes the client close it, and the
// server closes the control connection (at once, or after its 426). A
// batch download's Cancel then ends as a plain download's does, as the
// user's abort: "Connection Aborted!", no error; the batch with its stop
// line and box. One press or two (the second after the first stopped the
// file), during a file or during a listing (which the cancel lets end).
TEST_F(ChildBatch, ACancelEndsAsTheAbortWhenTheServerEndsTheSession) {
  using TAbandon = TFtpScript::TAbandon;
  struct Row {
    const char* name;
    bool batch;
    int presses;
    bool listing;
    TAbandon server;
  } rows[] = {
      {"download-1", false, 1, false, TFtpScript::abClose},
      {"download-2", false, 2, false, TFtpScript::abClose},
      {"batch-file-1", true, 1, false, TFtpScript::abClose},
      {"batch-file-2", true, 2, false, TFtpScript::abClose},
      {"batch-file-1-after-426", true, 1, false, TFtpScript::abReplyThenClose},
      {"batch-file-2-after-426", true, 2, false, TFtpScript::abReplyThenClose},
      {"batch-listing-1", true, 1, true, TFtpScript::abClose},
      {"batch-listing-2", true, 2, true, TFtpScript::abClose},
  };
  const String big(1 << 20, 'b');
  OpenMain();
  TScopedMainForm main(form.get());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    String into = MakeTempFolder("abandon");
    form->SelectLocalFolder(into);
    ASSERT_TRUE(WaitUntil([&] { return SameText(form->LocalFolder(), into); }));
    TFtpScript script;
    script.Tree.Folders = {"/home", "/home/sub"};
    script.Tree.Files = {{"/home/big.bin", big}, {"/home/sub/s.txt", "s"}};
    script.PaceBytes = 4000;
    script.PaceMs = 20;
    script.OnAbandon = r.server;
    TFormMdi* child = Connect(script);
    ASSERT_NE(child, nullptr);
    const int logged = child->LogLines->Count();
    // The walk's first listing waits for the presses; a file, for the
    // server to see it abandoned.
    server_->Hold(r.listing ? TFtpHold{TFtpHold::Reply, "LIST"} : TFtpHold{TFtpHold::Abandoned});
    TScopedRealDialogs real;
    if (r.batch) {
      ASSERT_TRUE(ClickDir(child, ".."));
      TModalDriver ask;
      ask.Window("Continue?").Press("&Yes");
      ASSERT_TRUE(MenuCommand(kBatchMenu, kBatchDownloadItem));
      ASSERT_TRUE(ask.Finish());
    } else {
      TRect row = child->RemoteFiles->Items()->Item(0)->DisplayRect(drLabel);
      ASSERT_TRUE(Click(child->RemoteFiles->Handle(), POINT{row.left + 10, (row.top + row.bottom) / 2}));
      ASSERT_TRUE(WaitUntil([&] { return form->ActionDownloadFile->Enabled(); }));
      // Files, its third item: Download File(s).
      ASSERT_TRUE(MenuCommand(3, 2));
    }
    if (r.listing)
      ASSERT_TRUE(WaitUntil([&] { return server_->Waiting(); }, 20000));
    else
      ASSERT_TRUE(WaitUntil([&] { return child->TransferDone > 8000; }, 20000));
    ASSERT_TRUE(ClickButton(child->CancelB));
    // The file stops at its next block: the server sees it go.
    if (!r.listing) ASSERT_TRUE(WaitUntil([&] { return server_->Waiting(); }, 20000));
    if (r.presses == 2) ASSERT_TRUE(ClickButton(child->CancelB));
    SaveScreenshot(form->Handle(), String(r.name) + "-pressed");
    {
      std::unique_ptr<TModalDriver> end;
      if (r.batch) {
        end = std::make_unique<TModalDriver>(20000);
        end->Window("Batch Download").Do("shot", Shot(r.name)).Press("OK");
      }
      server_->Release();
      if (end) {
        ASSERT_TRUE(end->Finish(30000));
        ASSERT_EQ(end->Seen().size(), 1u);
        String text = end->Seen()[0].Text();
        EXPECT_EQ(text.rfind("The batch download was cancelled.\n\n0 file(s) and 0 folder(s) were downloaded.", 0), 0u)
            << text;
      }
    }
    ASSERT_TRUE(WaitUntil([&] { return !child->Busy() && !child->BatchRunning(); }, 20000));
    // The last lines reach the log's memo at its next flush.
    child->FlushLog();
    SaveScreenshot(form->Handle(), r.name);
    std::vector<String> lines;
    for (int i = logged; i < child->LogLines->Count(); ++i) lines.push_back(child->LogLines->Get(i));
    auto count = [&](const String& prefix) {
      return std::count_if(lines.begin(), lines.end(), [&](const String& l) { return l.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(count("Error: "), 0) << ::testing::PrintToString(lines);
    // A listing ends as it would: the server has nothing to end.
    EXPECT_EQ(child->Connected(), r.listing);
    EXPECT_EQ(count("Connection Aborted!"), r.listing ? 0 : 1) << ::testing::PrintToString(lines);
    EXPECT_EQ(count("Batch download cancelled: 0 files in 0 folders downloaded"), r.batch ? 1 : 0)
        << ::testing::PrintToString(lines);
    EXPECT_EQ(child->SizeSpeed->Caption(), r.batch ? "" : "Transfer Cancelled");
    EXPECT_FALSE(child->Transferring);
    EXPECT_FALSE(child->CancelRequested);
    EXPECT_FALSE(child->Timer1->Enabled());
    EXPECT_EQ(server_->Count("RETR"), r.listing ? 0 : 1);
    if (r.listing) {
      // Back where it started, with its listing.
      std::vector<String> sent = Sent();
      ASSERT_GE(sent.size(), 4u);
      EXPECT_EQ(std::vector<String>(sent.end() - 4, sent.end()), Enter("/home"));
    } else {
      EXPECT_LT(FileSizeOf(into + "\\big.bin"), static_cast<int64_t>(big.size()));
    }
    CloseChildren();
  }
}

// Answers of the server that would send the old walk round for ever or out
// of the tree: both a download and a delete stop within a few commands,
// writing and deleting nothing outside.
TEST_F(ChildBatch, WrongPwdAnswersAndDeepTreesStopTheWalk) {
  struct Case {
    const char* name;
    std::function<String(const String&)> pwd;
    int levels;  // of /home/t/d/d/...
    const char* error;
  } cases[] = {
      {"PWD answers the parent", [](const String& d) { return d == "/home/t/d" ? String("/home/t") : d; }, 1,
       "Error: After CWD /home/t/d the server reports the directory /home/t: the walk stops"},
      {"PWD always answers /", [](const String& d) { return d == "/home" || d == "/home/t" ? d : String("/"); }, 1,
       "Error: After CWD /home/t/d the server reports the directory /: the walk stops"},
      {"a resolved path", [](const String& d) { return d == "/home/t/d" ? String("/srv/real/d") : d; }, 2,
       "Error: After CWD /home/t/d the server reports the directory /srv/real/d: the walk stops"},
      {"70 levels", nullptr, 70, nullptr},
  };
  for (const Case& c : cases) {
    for (bool remove : {false, true}) {
      SCOPED_TRACE(String(c.name) + (remove ? " (delete)" : " (download)"));
      TFtpScript script;
      script.Tree.Folders = {"/home", "/home/t"};
      String d = "/home/t";
      for (int i = 0; i < c.levels; ++i) {
        d += "/d";
        script.Tree.Folders.insert(d);
        script.Tree.Files[d + "/f.txt"] = "f";
      }
      script.Tree.Files["/home/sentinel.txt"] = "keep";
      script.Tree.Files["/home/t/top.txt"] = "top";
      script.PwdOf = c.pwd;
      TFormMdi* child = Connect(script);
      ASSERT_NE(child, nullptr);
      String target = MakeTempFolder(remove ? "del" : "down");
      ForceDirectories(target);
      host.Folder = target;
      host.Answers = {true};
      if (remove) {
        ASSERT_TRUE(SelectDir(child, "t"));
        child->BatchDelete();
      } else {
        child->ChangeDir("t");
        ASSERT_TRUE(WaitIdle(child));
        mark_ = server_->Commands().size();
        child->BatchDownload();
      }
      ASSERT_TRUE(WaitIdle(child, 60000));
      std::vector<String> sent = Sent();
      EXPECT_LT(sent.size(), static_cast<size_t>(8 * 67)) << sent.size();
      EXPECT_TRUE(child->Connected());
      EXPECT_FALSE(child->BatchRunning());
      String error = c.error ? String(c.error)
                             : "Error: The tree goes deeper than 64 levels below /home/t: " + d.substr(0, 7 + 2 * 65);
      EXPECT_EQ(LogLinesStarting(child, "Error: "), std::vector<String>{error}) << child->LogLines->Text();
      // The end box says why the walk stopped.
      ASSERT_FALSE(host.Boxes.empty());
      EXPECT_EQ(host.Boxes.back().Caption, remove ? "Batch Delete" : "Batch Download");
      EXPECT_TRUE(StartsText("The batch " + String(remove ? "delete" : "download") + " stopped:\n" + error.substr(7) +
                                 "\n\n",
                             host.Boxes.back().Text))
          << host.Boxes.back().Text;
      auto tree = server_->Tree();
      EXPECT_EQ(tree.Files["/home/sentinel.txt"], "keep");
      // Nothing went but below the target.
      EXPECT_EQ(server_->Count("RMD"), 0);
      for (const String& cmd : sent) {
        if (cmd.rfind("DELE ", 0) == 0 && c.levels != 70) EXPECT_EQ(cmd, "DELE top.txt");
      }
      // Back where it started, with its listing.
      EXPECT_EQ(std::vector<String>(sent.end() - 4, sent.end()), Enter(remove ? "/home" : "/home/t"));
      if (!remove) {
        std::vector<String> written = LocalTree(target);
        for (const String& w : written) EXPECT_TRUE(w == "top.txt" || w.rfind("d\\", 0) == 0) << w;
      }
      CloseChildren();
    }
  }
}

// ---------------------------------------------------------------- delete

TEST_F(ChildBatch, DeleteRemovesTheTreeLastVisitedFirst) {
  TFtpScript script;
  script.Tree.Folders = {"/home", "/home/t", "/home/t/a", "/home/t/a/x", "/home/t/b", "/home/keep"};
  script.Tree.Files = {{"/home/t/f1", "1"}, {"/home/t/a/x/f2", "2"}, {"/home/keep.txt", "k"}};
  script.Tree.Rows["/home/t/b"] = {{"lnk", Row("lrwxrwxrwx", "lnk -> /home/keep")},
                                   {"pipe", Row("prw-r--r--", "pipe")}};
  TFormMdi* child = Connect(script);
  ASSERT_NE(child, nullptr);
  host.Answers = {true};
  ASSERT_TRUE(SelectDir(child, "t"));
  child->BatchDelete();
  ASSERT_TRUE(WaitIdle(child));
  std::vector<String> want;
  for (const auto& part : {Enter("/home/t"), {"DELE f1"}, Enter("/home/t/a"), Enter("/home/t/a/x"), {"DELE f2"},
                           Enter("/home/t/b"), {"DELE lnk", "DELE pipe", "CWD /home"},
                           {"RMD /home/t/b", "RMD /home/t/a/x", "RMD /home/t/a", "RMD /home/t"}, kRelist})
    want = Concat(want, part);
  EXPECT_EQ(Sent(), want);
  auto tree = server_->Tree();
  EXPECT_EQ(tree.Folders, (std::set<String>{"/", "/home", "/home/keep"}));
  EXPECT_EQ(tree.Files, (std::map<String, String>{{"/home/keep.txt", "k"}}));
  EXPECT_EQ(LogLinesStarting(child, "Completed batch delete operation").size(), 1u);
  EXPECT_EQ(host.BoxCaptions(), std::vector<String>{"Continue?"});
}

TEST_F(ChildBatch, DeleteOfTheUpRowOrALink) {
  TFtpScript script;
  script.Tree.Folders = {"/home", "/home/target"};
  script.Tree.Files = {{"/home/target/x", "x"}};
  script.Tree.Rows["/home"] = {{"lnk", Row("lrwxrwxrwx", "lnk -> target")}};
  TFormMdi* child = Connect(script);
  ASSERT_NE(child, nullptr);
  // "..": a box, nothing sent.
  host.Answers = {true};
  ASSERT_TRUE(SelectDir(child, ".."));
  child->BatchDelete();
  PumpFor(200);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(host.BoxCaptions(), (std::vector<String>{"Continue?", "Come on now..."}));
  EXPECT_EQ(host.Boxes[1].Text, "You can not delete the up directory symbol!");
  // A link goes itself; its target stays.
  host.Answers = {true};
  ASSERT_TRUE(SelectDir(child, "lnk -> target"));
  child->BatchDelete();
  ASSERT_TRUE(WaitIdle(child));
  EXPECT_EQ(Sent(), Concat({"DELE lnk"}, kRelist));
  EXPECT_EQ(server_->Tree().Files.count("/home/target/x"), 1u);
  EXPECT_TRUE(server_->Tree().Rows["/home"].empty());
}

// ---------------------------------------------------------------- busy, cancel and the replace question

TEST_F(ChildBatch, ABusyWindowStartsNoBatch) {
  TFtpScript script;
  script.Tree.Folders = {"/home", "/home/t"};
  script.HoldList = true;
  TFtpScriptServer& server = StartServer(script);
  ScriptedProfile(server.Port());
  TFormMdi* child = Open("Scripted");
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return server.Count("LIST") == 1; }, 10000));
  size_t sent = server.Commands().size();
  host.Answers = {false, false, false};
  child->BatchDownload();
  child->BatchDelete();
  child->BatchUpload(local);
  EXPECT_EQ(host.BoxCaptions(), (std::vector<String>{"Nembra Busy...", "Nembra Busy...", "Nembra Busy..."}));
  PumpFor(300);
  EXPECT_EQ(server.Commands().size(), sent);
  EXPECT_FALSE(child->BatchRunning());
}

// ---------------------------------------------------------------- cancel and the replace question

TEST_F(ChildBatch, CancelStopsAfterTheCurrentCommand) {
  for (bool remove : {false, true}) {
    SCOPED_TRACE(remove ? "delete" : "download");
    TFtpScript script;
    script.Tree.Folders = {"/home", "/home/t", "/home/t/sub"};
    for (int i = 0; i < 20; ++i) script.Tree.Files["/home/t/f" + IntToStr(10 + i)] = String(40000, 'x');
    script.Tree.Files["/home/t/sub/s"] = "s";
    script.PaceBytes = 2000;
    script.PaceMs = 50;
    TFormMdi* child = Connect(script);
    ASSERT_NE(child, nullptr);
    String target = local + (remove ? "\\del" : "\\down");
    ForceDirectories(target);
    host.Folder = target;
    host.Answers = {true};
    host.Boxes.clear();
    if (remove) {
      ASSERT_TRUE(SelectDir(child, "t"));
      // The first DELE's reply waits until the click has landed.
      server_->Hold({TFtpHold::Reply, "DELE"});
      child->BatchDelete();
      ASSERT_TRUE(WaitUntil([&] { return server_->Waiting(); }, 10000));
      SaveScreenshot(frame->Handle(), "delete");
    } else {
      child->ChangeDir("t");
      ASSERT_TRUE(WaitIdle(child));
      mark_ = server_->Commands().size();
      // The first file stops in its middle until the click has landed.
      server_->Hold({TFtpHold::MidFile});
      child->BatchDownload();
      ASSERT_TRUE(WaitUntil([&] { return child->TransferDone > 4000; }, 10000));
      EXPECT_EQ(child->TransferFile->Caption(), "Downloading: /home/t/f10");
      EXPECT_TRUE(EndsText("(0 files, 0 folders so far)", child->AsFile->Caption())) << child->AsFile->Caption();
      SaveScreenshot(frame->Handle(), "download");
    }
    ASSERT_TRUE(ClickButton(child->CancelB));
    server_->Release();
    ASSERT_TRUE(WaitIdle(child));
    std::vector<String> sent = Sent();
    EXPECT_EQ(server_->Count(remove ? "DELE" : "RETR"), 1);
    EXPECT_EQ(server_->Count("RMD"), 0);
    EXPECT_EQ(std::vector<String>(sent.end() - 4, sent.end()), Enter(remove ? "/home" : "/home/t"));
    EXPECT_TRUE(child->Connected());
    EXPECT_FALSE(child->BatchRunning());
    EXPECT_EQ(LogLinesStarting(child, remove ? "Batch delete cancelled: 1 files deleted" : "Batch download cancelled: 0 files")
                  .size(),
              1u);
    if (!remove) {
      EXPECT_EQ(LogLinesStarting(child, "Incomplete file: ").size(), 1u);
      EXPECT_EQ(LocalTree(target), std::vector<String>{"f10"});
    }
    // The end box tells what the cancelled run did, and the file it left half done.
    EXPECT_EQ(host.BoxCaptions(), (std::vector<String>{"Continue?", remove ? "Batch Delete" : "Batch Download"}));
    EXPECT_EQ(host.Boxes.back().Text,
              remove ? String("The batch delete was cancelled.\n\n1 file(s) were deleted and 0 folder(s) removed.")
                     : "The batch download was cancelled.\n\n0 file(s) and 0 folder(s) were downloaded.\nThe file " +
                           target + "\\f10 is incomplete.");
    EXPECT_EQ(server_->Tree().Files.size(), remove ? 20u : 21u);
    CloseChildren();
  }
}

TEST_F(ChildBatch, DownloadAsksBeforeReplacingALocalFile) {
  // a, b and c are there already (c in a folder below); d is new.
  struct Row {
    const char* what;
    std::vector<const char*> presses;  // the question's buttons, in turn
    std::map<String, String> after;    // the local files
    int retrs;
    const char* log;
  } rows[] = {
      {"yes to all", {"Yes to &all"}, {{"a.txt", "new"}, {"b.txt", "new"}, {"in\\c.txt", "new"}, {"in\\d.txt", "new"}},
       4, "Completed batch download operation"},
      {"no, yes, cancel", {"&No", "&Yes", "Cancel"}, {{"a.txt", "old"}, {"b.txt", "new"}, {"in\\c.txt", "old"}}, 1,
       "Batch download cancelled: 1 files in 1 folders downloaded, 1 skipped"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    TFtpScript script;
    script.Tree.Folders = {"/home", "/home/in"};
    for (const char* n : {"a.txt", "b.txt", "in/c.txt", "in/d.txt"}) script.Tree.Files[String("/home/") + n] = "new";
    TFormMdi* child = Connect(script);
    ASSERT_NE(child, nullptr);
    String into = MakeTempFolder("replace");
    ForceDirectories(into + "\\in");
    for (const char* n : {"a.txt", "b.txt", "in\\c.txt"}) WriteFileBytes(into + "\\" + n, "old");
    host.Folder = into;
    host.Answers = {true};
    {
      TScopedRealDialogs real;
      TModalDriver modal;
      bool first = true;
      for (const char* press : r.presses) {
        modal.Window("Replace File");
        if (first)
          modal.Do("shot", [](HWND w) {
            SaveScreenshot(w, "question");
            return true;
          });
        first = false;
        modal.Press(press);
      }
      child->BatchDownload();
      EXPECT_TRUE(modal.Finish());
      ASSERT_TRUE(WaitIdle(child));
      ASSERT_FALSE(modal.Seen().empty());
      EXPECT_EQ(modal.Seen()[0].Text(), "The file a.txt already exists in " + into + ". Do you want to replace it?");
      EXPECT_EQ(modal.Seen()[0].Buttons, (std::vector<String>{"&Yes", "Yes to &all", "&No", "Cancel"}));
    }
    std::map<String, String> after;
    for (const String& f : LocalTree(into))
      if (f.back() != '\\') after[f] = ReadFileBytes(into + "\\" + f);
    EXPECT_EQ(after, r.after);
    EXPECT_EQ(server_->Count("RETR"), r.retrs);
    EXPECT_TRUE(LogHas(child, r.log)) << child->LogLines->Text();
    EXPECT_TRUE(child->Connected());
    CloseChildren();
  }
}
