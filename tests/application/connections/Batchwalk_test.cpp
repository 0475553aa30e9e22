// The batch walks without a window: the upload of a local tree, the
// download and delete of a remote tree given as listed rows, played against
// the recording port by a small server that answers each request; the
// order of the requests, the stops, the refusals a walk goes past, the
// cancel at each kind of step, a closed connection, the idle time-out and
// the end box of a run that stopped.
#include "application/connections/Batchwalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "Recordingport.h"
#include "support/Testutil.h"

namespace {

TDirRow Row(TDirEntryKind kind, const String& name, const String& size = String(), const String& perms = String()) {
  TDirRow r;
  r.Kind = kind;
  r.Name = r.Caption = name;
  r.Size = size;
  r.Permissions = perms;
  return r;
}

// A listing: folders ("/" after the name: a link), then files.
TDirRows Rows(const std::vector<String>& dirs, const std::vector<String>& files) {
  TDirRows rows;
  rows.Directories.push_back(Row(dekUp, ".."));
  for (const String& d : dirs)
    rows.Directories.push_back(d.back() == '/' ? Row(dekLink, d.substr(0, d.size() - 1)) : Row(dekDirectory, d));
  for (const String& f : files) rows.Files.push_back(Row(dekFile, f, "3", "-rw-r--r--"));
  return rows;
}

// A refusal of the request whose log line starts with Line.
struct TRefusal {
  String Line;
  int Code;
  String Text;
  bool Connected = true;
};

// Answers the walk's requests, one after another, until it sends no more.
// The remote tree: the rows of each directory listed. CWD goes where asked
// unless Pwd names another answer for the directory.
struct TServer {
  TRecordingPort& Port;
  std::function<TDirRows(const String&)> Tree;
  std::vector<TRefusal> Refusals;
  std::map<String, String> Pwd;
  // Cancel is pressed (once, twice) before the request whose line starts so.
  String CancelAt;
  int Presses = 1;
  // The Nth request whose line starts so (counted among every line that
  // starts so: "CWD /home" counts "CWD /home/t") finds the connection closed:
  // nothing is sent, and the walk is told.
  String ClosedAt;
  int ClosedNth = 1;
  // The idle time-out comes while the Nth request whose line starts so
  // runs: what the walk tells of it, then the abort's end of the request,
  // which must change nothing.
  String TimedOutAt;
  int TimedOutNth = 1;
  String TimedOutLine, TimedOutText, TimedOutCaption;
  // The temp folder, shown as "L" in the log.
  String Local;

  String Normal(String line) const {
    if (!Local.empty())
      for (size_t at; (at = line.find(Local)) != String::npos;) line.replace(at, Local.size(), "L");
    return line;
  }

  void Play() {
    auto op = Port.Running;
    ASSERT_NE(op, nullptr);
    size_t answered = 0;
    String cwd;
    for (int steps = 0; answered < Port.Sent.size() && steps < 500; ++steps) {
      TFtpRequest request = Port.Sent[answered++];
      // The request's own line: the last one of its kind.
      String text = TRecordingPort::RequestText(request), line;
      for (auto it = Port.Log.rbegin(); it != Port.Log.rend(); ++it)
        if (it->rfind(text, 0) == 0) {
          line = Normal(*it);
          break;
        }
      if (request == ftpCwdAsync) cwd = line.substr(4);
      if (!TimedOutAt.empty() && line.rfind(TimedOutAt, 0) == 0 && --TimedOutNth == 0) {
        op->TimedOut(TimedOutLine, TimedOutText, TimedOutCaption);
        Port.Connected = false;
        Port.Error = "426 Operation aborted.";
        op->RequestDone(request, 426);
        return;
      }
      if (!ClosedAt.empty() && line.rfind(ClosedAt, 0) == 0 && --ClosedNth == 0) {
        Port.Connected = false;
        EXPECT_TRUE(op->ConnectionClosed("Not connected: the connection was closed"));
        continue;
      }
      if (!CancelAt.empty() && line.rfind(CancelAt, 0) == 0) {
        for (int i = 0; i < Presses; ++i) EXPECT_TRUE(op->Cancel());
        CancelAt.clear();
        // The connections close: the client reports the request with its
        // 426 on a closed connection.
        if (Port.Log.back() == "abort request") {
          Port.Connected = false;
          Port.Error = "426 Operation aborted.";
          op->RequestDone(request, 426);
          continue;
        }
      }
      WORD error = 0;
      Port.Error.clear();
      Port.ReplyCode = 250;
      for (const TRefusal& r : Refusals)
        if (line.rfind(r.Line, 0) == 0) {
          error = static_cast<WORD>(r.Code);
          Port.ReplyCode = r.Code;
          Port.Error = r.Text;
          Port.Connected = r.Connected;
        }
      // A file told to stop at its next block ends aborted.
      if ((request == ftpGetAsync || request == ftpPutAsync) && Port.CancelNextBlock) {
        error = 426;
        Port.ReplyCode = 426;
        Port.Error = "426 Transfer aborted";
        Port.CancelNextBlock = false;
      }
      if (request == ftpPwdAsync) Port.DirResult = Pwd.count(cwd) ? Pwd[cwd] : cwd;
      if (request == ftpSizeAsync) Port.SizeReply = 3;
      op->RequestDone(request, error);
      if (request == ftpDirAsync && error == 0 && Port.Log.back() == "listing with rows") op->RowsListed(Tree(Port.Dir));
    }
  }

  // The log without the log lines and the current directory, normalised.
  std::vector<String> Steps() const {
    std::vector<String> steps;
    for (const String& l : Port.Log)
      if (l.rfind("log: ", 0) != 0 && l.rfind("current dir", 0) != 0 && l.rfind("panel: ", 0) != 0)
        steps.push_back(Normal(l));
    return steps;
  }
  bool Logged(const String& text) const {
    for (const String& l : Port.Log)
      if (Normal(l) == "log: " + text) return true;
    return false;
  }
};

std::function<TDirRows(const String&)> TreeOf(std::map<String, TDirRows> tree) {
  return [tree](const String& dir) {
    auto it = tree.find(dir);
    return it == tree.end() ? Rows({}, {}) : it->second;
  };
}

std::vector<String> Concat(std::vector<String> a, const std::vector<String>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<String> kEnd = {"PWD", "LIST", "listing", "end"};

}  // namespace

TEST(BatchWalk, TheDownloadWalksTheTreeAndEndsWhereItStarted) {
  // /home: the folder t, the files a and a pipe; /home/t: b; /home/t/v: a
  // link to a folder, never entered.
  TDirRows home = Rows({"t"}, {"a"});
  home.Files.push_back(Row(dekFile, "p", "0", "prw-r--r--"));
  auto tree = TreeOf({{"/home", home}, {"/home/t", Rows({"v"}, {"b"})}, {"/home/t/v", Rows({"w/"}, {})}});
  // Each folder made locally is shown in the local tree at once.
  const std::vector<String> walk = {"CWD /home",         "PWD",  "LIST",  "listing with rows", "TYPE",
                                    "SIZE a",            "RETR a -> L\\a", "CWD /home/t", "PWD",
                                    "local folders changed", "LIST", "listing with rows", "TYPE",
                                    "SIZE b",            "RETR b -> L\\t\\b", "CWD /home/t/v", "PWD",
                                    "local folders changed", "LIST", "listing with rows"};
  const std::vector<String> end = Concat(kEnd, {"local folders changed", "local files changed", "info: Batch Download"});
  struct {
    const char* What;
    std::vector<TRefusal> Refusals;
    std::map<String, String> Pwd;
    std::vector<String> Steps;
    String Box;  // "" none
    String LogLine;
    String Existing = String();  // a local folder there before the run
  } rows[] = {
      // The pipe and the link are left out, and the box says so.
      {"the whole tree", {}, {},
       Concat(Concat(walk, {"CWD /home"}), end),
       "2 file(s) and 2 folder(s) were downloaded.\n2 file(s) or folder(s) were not downloaded. The log names each "
       "of them.",
       "Completed batch download operation"},
      // A folder there already is kept: the tree has it.
      {"local folder there", {}, {},
       Concat(Concat(std::vector<String>(walk.begin(), walk.begin() + 9), std::vector<String>(walk.begin() + 10, walk.end())),
              Concat({"CWD /home"}, end)),
       "2 file(s) and 2 folder(s) were downloaded.\n2 file(s) or folder(s) were not downloaded. The log names each "
       "of them.",
       "Completed batch download operation", "t"},
      // The listing's size stands for a SIZE the server refuses.
      {"SIZE refused", {{"SIZE a", 550, "550 No SIZE"}}, {},
       Concat(Concat(walk, {"CWD /home"}), end),
       "2 file(s) and 2 folder(s) were downloaded.\n2 file(s) or folder(s) were not downloaded. The log names each "
       "of them.",
       "Completed batch download operation"},
      // The disk cannot hold the name: left out, the walk goes on.
      {"local file not writable", {{"RETR a", 1, "Unable to open local file L\\a"}}, {},
       Concat(Concat(walk, {"CWD /home"}), end),
       "1 file(s) and 2 folder(s) were downloaded.\n3 file(s) or folder(s) were not downloaded. The log names each "
       "of them.",
       "Error: Not downloaded: \"/home/a\": the local file cannot be written"},
      // A server that answers PWD with another directory stops the walk.
      {"PWD mismatch", {}, {{"/home/t", "/elsewhere"}},
       Concat({"CWD /home", "PWD", "LIST", "listing with rows", "TYPE", "SIZE a", "RETR a -> L\\a", "CWD /home/t",
               "PWD", "CWD /home"},
              end),
       "The batch download stopped:\nAfter CWD /home/t the server reports the directory /elsewhere: the walk "
       "stops\n\n1 file(s) and 0 folder(s) were downloaded.\n1 file(s) or folder(s) were not downloaded. The log "
       "names each of them.",
       "Batch download stopped: 1 files in 0 folders downloaded, 1 skipped"},
      // A lost connection ends the run at once, with its box.
      {"connection lost", {{"RETR b", 421, "421 Closing", false}}, {},
       Concat(std::vector<String>(walk.begin(), walk.begin() + 15),
              {"failed: 421 Closing", "local folders changed", "local files changed", "info: Batch Download"}),
       "The batch download stopped at /home/t/b:\n421 Closing\n\n1 file(s) and 1 folder(s) were downloaded.\n1 "
       "file(s) or folder(s) were not downloaded. The log names each of them.",
       "Batch download stopped: 1 files in 1 folders downloaded, 1 skipped"},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.What);
    TRecordingPort port;
    port.Dir = "/home";
    port.Folder = MakeTempFolder("walkdown");
    if (!r.Existing.empty()) ForceDirectories(port.Folder + "\\" + r.Existing);
    TServer server{port, tree, r.Refusals, r.Pwd};
    server.Local = port.Folder;
    TBatchWalk::BatchDownload(&port);
    server.Play();
    std::vector<String> steps = server.Steps();
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(std::vector<String>(steps.begin(), steps.begin() + 2), (std::vector<String>{"ask: Continue?", "run"}));
    EXPECT_EQ(std::vector<String>(steps.begin() + 2, steps.end()), r.Steps);
    EXPECT_EQ(server.Normal(port.InfoText), r.Box);
    EXPECT_TRUE(server.Logged(r.LogLine)) << r.LogLine;
    // The folders entered are made on the local side.
    EXPECT_EQ(DirectoryExists(port.Folder + "\\t"), r.Pwd.empty());
  }
}

TEST(BatchWalk, TheDeleteWalksTheTreeThenRemovesItsDirectories) {
  // /home/t: u, x, y; /home/t/u: a link l and z; a folder listed twice.
  std::map<String, TDirRows> plain = {{"/home/t", Rows({"u"}, {"x", "y"})}, {"/home/t/u", Rows({"l/"}, {"z"})}};
  std::map<String, TDirRows> twice = {{"/home/t", Rows({"u", "u"}, {"x"})}};
  // Each level holds the next: deeper than a walk goes.
  auto deep = [](const String&) { return Rows({"d"}, {}); };
  const std::vector<String> removals = {"CWD /home", "RMD /home/t/u", "RMD /home/t"};
  struct {
    const char* What;
    std::function<TDirRows(const String&)> Tree;
    String CancelAt;
    std::vector<String> Steps;
    String Box;
    String LogLine;
  } rows[] = {
      {"in full", TreeOf(plain), "",
       Concat({"CWD /home/t", "PWD", "LIST", "listing with rows", "DELE x", "DELE y", "CWD /home/t/u", "PWD", "LIST",
               "listing with rows", "DELE l", "DELE z"},
              Concat(removals, kEnd)),
       "", "Completed batch delete operation"},
      {"a folder seen twice", TreeOf(twice), "",
       Concat({"CWD /home/t", "PWD", "LIST", "listing with rows", "DELE x", "CWD /home/t/u", "PWD", "LIST",
               "listing with rows"},
              Concat({"CWD /home"}, Concat(kEnd, {"info: Batch Delete"}))),
       "The batch delete stopped:\nThe directory /home/t/u came twice in the walk\n\n1 file(s) were deleted and 0 "
       "folder(s) removed.",
       "Error: The directory /home/t/u came twice in the walk"},
      // Cancel while a file goes: that one is deleted, nothing after it.
      {"cancel at a file", TreeOf(plain), "DELE x",
       Concat({"CWD /home/t", "PWD", "LIST", "listing with rows", "DELE x", "CWD /home"},
              Concat(kEnd, {"info: Batch Delete"})),
       "The batch delete was cancelled.\n\n1 file(s) were deleted and 0 folder(s) removed.",
       "Batch delete cancelled: 1 files deleted, 0 directories removed"},
      {"cancel at a listing", TreeOf(plain), "LIST",
       Concat({"CWD /home/t", "PWD", "LIST", "listing with rows", "CWD /home"},
              Concat(kEnd, {"info: Batch Delete"})),
       "The batch delete was cancelled.\n\n0 file(s) were deleted and 0 folder(s) removed.",
       "Batch delete cancelled: 0 files deleted, 0 directories removed"},
      // The removals already back at the start: the end lists it.
      {"cancel at the removals", TreeOf(plain), "RMD /home/t/u",
       Concat({"CWD /home/t", "PWD", "LIST", "listing with rows", "DELE x", "DELE y", "CWD /home/t/u", "PWD", "LIST",
               "listing with rows", "DELE l", "DELE z", "CWD /home", "RMD /home/t/u"},
              Concat(kEnd, {"info: Batch Delete"})),
       "The batch delete was cancelled.\n\n4 file(s) were deleted and 1 folder(s) removed.",
       "Batch delete cancelled: 4 files deleted, 1 directories removed"},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.What);
    TRecordingPort port;
    port.Dir = "/home";
    port.HasDirRow = true;
    port.DirRow = {"t", false, false};
    TServer server{port, r.Tree};
    server.CancelAt = r.CancelAt;
    TBatchWalk::BatchDelete(&port);
    server.Play();
    std::vector<String> steps = server.Steps();
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(std::vector<String>(steps.begin() + 2, steps.end()), r.Steps);
    EXPECT_EQ(port.InfoText, r.Box);
    EXPECT_TRUE(server.Logged(r.LogLine)) << r.LogLine;
  }
  {
    SCOPED_TRACE("deeper than the walk goes");
    TRecordingPort port;
    port.Dir = "/home";
    port.HasDirRow = true;
    port.DirRow = {"t", false, false};
    TServer server{port, deep};
    TBatchWalk::BatchDelete(&port);
    server.Play();
    // Each level entered once, none past the limit, nothing removed.
    int cwds = 0;
    for (const String& s : server.Steps()) cwds += s.rfind("CWD /home/t", 0) == 0;
    EXPECT_EQ(cwds, kBatchMaxDepth + 1);
    EXPECT_EQ(port.Log.back(), "info: Batch Delete");
    EXPECT_EQ(port.InfoText.rfind("The batch delete stopped:\nThe tree goes deeper than 64 levels below /home/t: ", 0),
              0u)
        << port.InfoText;
  }
}

TEST(BatchWalk, TheDeleteAsksFirstAndTakesALinkItself) {
  struct {
    const char* What;
    bool HasRow;
    TConnectionPort::TDirRowChoice Row;
    bool Yes;
    std::vector<String> Log;
  } rows[] = {
      {"no row", false, {}, true, {}},
      {"declined", true, {"t", false, false}, false, {"ask: Continue?"}},
      {"the up row", true, {"..", true, false}, true, {"ask: Continue?", "info: Come on now..."}},
      {"a name that cannot be sent", true, {"a/b", false, false}, true,
       {"ask: Continue?", "log: Error: Not deleted: \"a/b\": the name cannot be sent"}},
      {"a link", true, {"l", false, true}, true,
       {"ask: Continue?", "log: Initiating batch delete operation", "run", "DELE l", "log: Completed batch delete operation",
        "PWD", "LIST", "listing", "end"}},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.What);
    TRecordingPort port;
    port.Dir = "/home";
    port.HasDirRow = r.HasRow;
    port.DirRow = r.Row;
    port.Yes = r.Yes;
    TBatchWalk::BatchDelete(&port);
    if (port.Running) TServer{port, TreeOf({})}.Play();
    std::vector<String> log;
    for (const String& l : port.Log)
      if (l.rfind("current dir", 0) != 0) log.push_back(l);
    EXPECT_EQ(log, r.Log);
  }
}

TEST(BatchWalk, TheUploadMakesTheFoldersThenSendsTheFiles) {
  String root = MakeTempFolder("walkup");
  ForceDirectories(root + "\\d\\e");
  WriteFileBytes(root + "\\a.txt", "aaa");
  WriteFileBytes(root + "\\d\\b.txt", "b");
  WriteFileBytes(root + "\\d\\e\\c.txt", "");
  const std::vector<String> start = {"MKD d", "MKD d/e", "TYPE"};
  struct {
    const char* What;
    std::vector<TRefusal> Refusals;
    String CancelAt;
    int Presses;
    std::vector<String> Steps;
    String Box;
    String LogLine;
  } rows[] = {
      {"in full", {}, "", 1,
       Concat(start, Concat({"STOR a.txt -> L\\a.txt", "STOR d/b.txt -> L\\d\\b.txt", "STOR d/e/c.txt -> L\\d\\e\\c.txt"},
                            kEnd)),
       "", "Completed batch upload operation"},
      // A folder that is there already is no error.
      {"MKD 550", {{"MKD d/e", 550, "550 Exists"}}, "", 1,
       Concat(start, Concat({"STOR a.txt -> L\\a.txt", "STOR d/b.txt -> L\\d\\b.txt", "STOR d/e/c.txt -> L\\d\\e\\c.txt"},
                            kEnd)),
       "", "Completed batch upload operation"},
      {"STOR 550 and 553 skipped", {{"STOR a.txt", 550, "550 No"}, {"STOR d/e", 553, "553 Bad name"}}, "", 1,
       Concat(start, Concat({"STOR a.txt -> L\\a.txt", "STOR d/b.txt -> L\\d\\b.txt", "STOR d/e/c.txt -> L\\d\\e\\c.txt"},
                            Concat(kEnd, {"info: Batch Upload"}))),
       "1 file(s) were uploaded.\n2 file(s) or folder(s) were not uploaded. The log names each of them.",
       "Completed batch upload operation (2 files skipped)"},
      // Only the listing at its end failed: the run is done all the same.
      {"the listing refused after the work", {{"LIST", 550, "550 No listing"}}, "", 1,
       Concat(start, {"STOR a.txt -> L\\a.txt", "STOR d/b.txt -> L\\d\\b.txt", "STOR d/e/c.txt -> L\\d\\e\\c.txt", "PWD",
                      "LIST", "failed: 550 No listing"}),
       "", "Completed batch upload operation"},
      {"MKD refused otherwise", {{"MKD d", 553, "553 Not allowed"}}, "", 1,
       Concat({"MKD d"}, Concat(kEnd, {"info: Batch Upload"})),
       "The batch upload stopped:\n553 Not allowed\n\n0 file(s) were uploaded.",
       "Batch upload stopped: 0 of 3 files uploaded, 0 skipped"},
      {"cancel at a MKD", {}, "MKD d", 1, Concat({"MKD d"}, Concat(kEnd, {"info: Batch Upload"})),
       "The batch upload was cancelled.\n\n0 file(s) were uploaded.",
       "Batch upload cancelled: 0 of 3 files uploaded, 0 skipped"},
      // The file moving stops at its next block; the server may hold part of it.
      {"cancel at a file", {}, "STOR d/b.txt", 1,
       Concat(start, Concat({"STOR a.txt -> L\\a.txt", "STOR d/b.txt -> L\\d\\b.txt"},
                            Concat(kEnd, {"info: Batch Upload"}))),
       "The batch upload was cancelled.\n\n1 file(s) were uploaded.\nThe file d/b.txt is incomplete.",
       "Incomplete file: d/b.txt"},
      // A second press before any byte moved closes the connections: the run
      // stops there as the user's abort and tells how far it came.
      {"cancel twice at a file", {}, "STOR a.txt", 2,
       Concat(start, {"STOR a.txt -> L\\a.txt", "abort request", "aborted",
                      "local files changed", "info: Batch Upload"}),
       "The batch upload was cancelled.\n\n0 file(s) were uploaded.\nThe file a.txt is incomplete.",
       "Batch upload cancelled: 0 of 3 files uploaded, 0 skipped"},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.What);
    TRecordingPort port;
    port.Dir = "/home";
    TServer server{port, TreeOf({}), r.Refusals};
    server.Local = root;
    server.CancelAt = r.CancelAt;
    server.Presses = r.Presses;
    TBatchWalk::BatchUpload(&port, root);
    server.Play();
    std::vector<String> steps = server.Steps();
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(std::vector<String>(steps.begin() + 2, steps.end()), r.Steps);
    EXPECT_EQ(port.InfoText, r.Box);
    EXPECT_TRUE(server.Logged(r.LogLine)) << r.LogLine;
  }
  // The panel counts the file on its way.
  TRecordingPort port;
  port.Dir = "/home";
  TBatchWalk::BatchUpload(&port, root);
  TServer{port, TreeOf({})}.Play();
  EXPECT_NE(std::find(port.Log.begin(), port.Log.end(), "panel: up d/e/c.txt at 0    (file 3 of 3)"), port.Log.end());
}

TEST(BatchWalk, CancelAtTheDownloadsFileOrListingEndsItWithItsBox) {
  auto tree = TreeOf({{"/home", Rows({"t"}, {"a"})}, {"/home/t", Rows({}, {"b"})}});
  struct {
    const char* What;
    String CancelAt;
    std::vector<String> Steps;
    String Box;
  } rows[] = {
      {"at a file", "RETR a",
       {"CWD /home", "PWD", "LIST", "listing with rows", "TYPE", "SIZE a", "RETR a -> L\\a", "CWD /home", "PWD", "LIST",
        "listing", "end", "local folders changed", "local files changed", "info: Batch Download"},
       "The batch download was cancelled.\n\n0 file(s) and 0 folder(s) were downloaded."},
      {"at its SIZE", "SIZE a",
       {"CWD /home", "PWD", "LIST", "listing with rows", "TYPE", "SIZE a", "CWD /home", "PWD", "LIST", "listing",
        "end", "local folders changed", "local files changed", "info: Batch Download"},
       "The batch download was cancelled.\n\n0 file(s) and 0 folder(s) were downloaded."},
      // The TYPE before the files is answered first.
      {"at a listing", "LIST",
       {"CWD /home", "PWD", "LIST", "listing with rows", "TYPE", "CWD /home", "PWD", "LIST", "listing", "end",
        "local folders changed", "local files changed", "info: Batch Download"},
       "The batch download was cancelled.\n\n0 file(s) and 0 folder(s) were downloaded."},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.What);
    TRecordingPort port;
    port.Dir = "/home";
    port.Folder = MakeTempFolder("walkcancel");
    TServer server{port, tree};
    server.Local = port.Folder;
    server.CancelAt = r.CancelAt;
    TBatchWalk::BatchDownload(&port);
    server.Play();
    std::vector<String> steps = server.Steps();
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(std::vector<String>(steps.begin() + 2, steps.end()), r.Steps);
    EXPECT_EQ(port.InfoText, r.Box);
  }
}

// The connection closes under the run: it ends with its stop whatever it
// was doing, a cancelled run as the user's abort (as a cancelled transfer
// does), every other as failed; the stop line once, the local side read
// again, the box.
TEST(BatchWalk, AClosedConnectionEndsTheRunWithItsStop) {
  auto tree = TreeOf({{"/home", Rows({"t"}, {"a"})}, {"/home/t", Rows({}, {"b"})}});
  const std::vector<String> local = {"local folders changed", "local files changed", "info: Batch Download"};
  struct {
    const char* What;
    String CancelAt, ClosedAt;
    int ClosedNth;
    bool RetrClosed;  // RETR a ends on a closed connection
    std::vector<String> Steps;
    const char* EndLine;  // the run's own line: its stop or its completion
    String Box;
  } rows[] = {
      {"found closed before a file", "", "SIZE b", 1, false,
       Concat({"CWD /home", "PWD", "LIST", "listing with rows", "TYPE", "SIZE a", "RETR a -> L\\a", "CWD /home/t",
               "PWD", "local folders changed", "LIST", "listing with rows", "TYPE", "SIZE b",
               "failed: Not connected: the connection was closed"},
              local),
       "Batch download stopped: 1 files in 1 folders downloaded, 0 skipped",
       "The batch download stopped at /home/t/b:\nNot connected: the connection was closed\n\n"
       "1 file(s) and 1 folder(s) were downloaded."},
      {"a cancelled file's end on a closed connection", "RETR a", "", 0, true,
       Concat({"CWD /home", "PWD", "LIST", "listing with rows", "TYPE", "SIZE a", "RETR a -> L\\a", "aborted"}, local),
       "Batch download cancelled: 0 files in 0 folders downloaded, 0 skipped",
       "The batch download was cancelled.\n\n0 file(s) and 0 folder(s) were downloaded."},
      {"a cancelled run found closed on its way back", "LIST", "CWD /home", 2, false,
       Concat({"CWD /home", "PWD", "LIST", "listing with rows", "TYPE", "CWD /home", "aborted"}, local),
       "Batch download cancelled: 0 files in 0 folders downloaded, 0 skipped",
       "The batch download was cancelled.\n\n0 file(s) and 0 folder(s) were downloaded."},
      // Every file came: the run is done, and the box says the listing was not read again.
      {"a run done in full found closed on its way back", "", "CWD /home", 3, false,
       Concat({"CWD /home", "PWD", "LIST", "listing with rows", "TYPE", "SIZE a", "RETR a -> L\\a", "CWD /home/t",
               "PWD", "local folders changed", "LIST", "listing with rows", "TYPE", "SIZE b", "RETR b -> L\\t\\b",
               "CWD /home", "failed: Not connected: the connection was closed"},
              local),
       "Completed batch download operation",
       "The batch download was completed, but the connection ended before the folder was listed again:\nNot "
       "connected: the connection was closed\n\n2 file(s) and 1 folder(s) were downloaded."},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.What);
    TRecordingPort port;
    port.Dir = "/home";
    port.Folder = MakeTempFolder("walkclosed");
    TServer server{port, tree};
    server.Local = port.Folder;
    server.CancelAt = r.CancelAt;
    server.ClosedAt = r.ClosedAt;
    server.ClosedNth = r.ClosedNth;
    if (r.RetrClosed) server.Refusals = {{"RETR a", 500, "500 Control connection closed.", false}};
    TBatchWalk::BatchDownload(&port);
    server.Play();
    std::vector<String> steps = server.Steps();
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(std::vector<String>(steps.begin() + 2, steps.end()), r.Steps);
    std::vector<String> ends;
    for (const String& l : port.Log)
      if (l.rfind("log: Batch ", 0) == 0 || l.rfind("log: Completed ", 0) == 0) ends.push_back(l.substr(5));
    EXPECT_EQ(ends, std::vector<String>{r.EndLine});
    EXPECT_EQ(port.InfoText, r.Box);
  }
}

// Cancel while the run waits for a command that moves no file (nothing
// for the cancel to stop), and the connection closes before its answer:
// the run stops as cancelled, the user's abort, whatever the kind.
TEST(BatchWalk, ACancelledCommandThatEndsOnAClosedConnectionEndsAsTheAbort) {
  String root = MakeTempFolder("walkcancelclosed");
  ForceDirectories(root + "\\d");
  WriteFileBytes(root + "\\d\\b.txt", "b");
  auto tree = TreeOf({{"/home", Rows({"t"}, {"a"})}, {"/home/t", Rows({}, {"b"})}});
  struct {
    const char* What;
    TBatchRun::TKind Kind;
    String At;
    std::vector<String> Steps;
    const char* StopLine;
    String Box;
  } rows[] = {
      {"upload at a MKD", TBatchRun::bkUpload, "MKD d", {"MKD d", "aborted", "local files changed", "info: Batch Upload"},
       "Batch upload cancelled: 0 of 1 files uploaded, 0 skipped",
       "The batch upload was cancelled.\n\n0 file(s) were uploaded."},
      {"download at a CWD", TBatchRun::bkDownload, "CWD /home/t",
       {"CWD /home", "PWD", "LIST", "listing with rows", "TYPE", "SIZE a", "RETR a -> L\\a", "CWD /home/t", "aborted",
        "local folders changed", "local files changed", "info: Batch Download"},
       "Batch download cancelled: 1 files in 0 folders downloaded, 0 skipped",
       "The batch download was cancelled.\n\n1 file(s) and 0 folder(s) were downloaded."},
      {"delete at a DELE", TBatchRun::bkDelete, "DELE b",
       {"CWD /home/t", "PWD", "LIST", "listing with rows", "DELE b", "aborted", "local files changed",
        "info: Batch Delete"},
       "Batch delete cancelled: 0 files deleted, 0 directories removed",
       "The batch delete was cancelled.\n\n0 file(s) were deleted and 0 folder(s) removed."},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.What);
    TRecordingPort port;
    port.Dir = "/home";
    port.Folder = MakeTempFolder("walkcancelclosed");
    port.HasDirRow = true;
    port.DirRow = {"t", false, false};
    TServer server{port, tree, {{r.At, 421, "421 Service not available, closing control connection.", false}}};
    server.Local = r.Kind == TBatchRun::bkUpload ? root : port.Folder;
    server.CancelAt = r.At;
    if (r.Kind == TBatchRun::bkUpload)
      TBatchWalk::BatchUpload(&port, root);
    else if (r.Kind == TBatchRun::bkDownload)
      TBatchWalk::BatchDownload(&port);
    else
      TBatchWalk::BatchDelete(&port);
    server.Play();
    std::vector<String> steps = server.Steps();
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(std::vector<String>(steps.begin() + 2, steps.end()), r.Steps);
    std::vector<String> lines;
    for (const String& l : port.Log)
      if (l.rfind("log: Batch ", 0) == 0 || l.rfind("log: Error", 0) == 0) lines.push_back(l.substr(5));
    EXPECT_EQ(lines, std::vector<String>{r.StopLine});
    EXPECT_EQ(port.InfoText, r.Box);
  }
}

// The idle time-out ends the run wherever it is: the line the window logs
// after its own, and the box. A run still walking logs its stop line; one
// that did all its work and was on its way back is completed; one that
// stopped before logged its stop already. Nothing of the run goes after.
TEST(BatchWalk, ATimeOutTellsHowFarTheRunCame) {
  String root = MakeTempFolder("walktimeout");
  WriteFileBytes(root + "\\a.txt", "a");
  auto tree = TreeOf({{"/home", Rows({"t"}, {"a"})}, {"/home/t", Rows({"u"}, {"b"})}});
  const String done = "was completed, but the connection ended before the folder was listed again:\nThe connection "
                      "timed out.\n\n";
  struct {
    const char* What;
    TBatchRun::TKind Kind;
    String At;
    int Nth;
    std::map<String, String> Pwd;
    const char* Line;
    const char* Caption;
    String Box;
  } rows[] = {
      {"a delete entering its tree", TBatchRun::bkDelete, "CWD /home/t", 1, {},
       "Batch delete stopped: 0 files deleted, 0 directories removed", "Batch Delete",
       "The batch delete stopped at /home/t:\nThe connection timed out.\n\n0 file(s) were deleted and 0 folder(s) "
       "removed."},
      {"a download at a file", TBatchRun::bkDownload, "RETR b", 1, {},
       "Batch download stopped: 1 files in 1 folders downloaded, 0 skipped", "Batch Download",
       "The batch download stopped at /home/t/b:\nThe connection timed out.\n\n1 file(s) and 1 folder(s) were "
       "downloaded."},
      // A folder whose listing never came holds nothing downloaded.
      {"a download listing a folder", TBatchRun::bkDownload, "LIST", 3, {},
       "Batch download stopped: 2 files in 1 folders downloaded, 0 skipped", "Batch Download",
       "The batch download stopped at /home/t/u:\nThe connection timed out.\n\n2 file(s) and 1 folder(s) were "
       "downloaded."},
      {"a download done, on its way back", TBatchRun::bkDownload, "CWD /home", 4, {},
       "Completed batch download operation", "Batch Download",
       "The batch download " + done + "2 file(s) and 2 folder(s) were downloaded."},
      {"an upload done, at its listing", TBatchRun::bkUpload, "LIST", 1, {}, "Completed batch upload operation",
       "Batch Upload", "The batch upload " + done + "1 file(s) were uploaded."},
      // Its completed line went with its last removal.
      {"a delete done, at its listing", TBatchRun::bkDelete, "LIST", 3, {}, "", "Batch Delete",
       "The batch delete " + done + "1 file(s) were deleted and 2 folder(s) removed."},
      {"a stopped download on its way back", TBatchRun::bkDownload, "CWD /home", 3, {{"/home/t", "/elsewhere"}}, "",
       "Batch Download",
       "The batch download stopped:\nAfter CWD /home/t the server reports the directory /elsewhere: the walk "
       "stops\n\n1 file(s) and 0 folder(s) were downloaded."},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.What);
    TRecordingPort port;
    port.Dir = "/home";
    port.Folder = MakeTempFolder("walktimeout");
    port.HasDirRow = true;
    port.DirRow = {"t", false, false};
    TServer server{port, tree, {}, r.Pwd};
    server.TimedOutAt = r.At;
    server.TimedOutNth = r.Nth;
    if (r.Kind == TBatchRun::bkUpload)
      TBatchWalk::BatchUpload(&port, root);
    else if (r.Kind == TBatchRun::bkDownload)
      TBatchWalk::BatchDownload(&port);
    else
      TBatchWalk::BatchDelete(&port);
    server.Play();
    EXPECT_EQ(server.TimedOutLine, r.Line);
    EXPECT_EQ(server.TimedOutCaption, r.Caption);
    EXPECT_EQ(server.TimedOutText, r.Box);
    // The window ends it: nothing more went, nothing was shown.
    EXPECT_EQ(server.Normal(port.Log.back()).rfind(r.At, 0), 0u) << port.Log.back();
    EXPECT_EQ(port.InfoText, "");
    // Only once; a Cancel then leaves it alone.
    String line, again, caption;
    port.Running->TimedOut(line, again, caption);
    EXPECT_EQ(line + again, "");
    EXPECT_TRUE(port.Running->Cancel());
    EXPECT_EQ(port.Panel[TConnectionPort::plSizeSpeed], "");
  }
}
