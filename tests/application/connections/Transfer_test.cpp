// The transfer run without a window, for each of its six kinds against a
// recording port: the requests of a full run, the errors on the way, the
// local files that are missing or there already, the resume with nothing
// to resume, and the Cancel before, while and after the data moves.
#include "application/connections/Transfer.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "Recordingport.h"
#include "support/Testutil.h"

namespace {

enum class TKind { Upload, Download, ResumeUpload, ResumeDownload, RawStor, RawRetr };

class TransferRun : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = MakeTempFolder("transferrun");
    // Two files to upload, one to resume up (10 bytes), the part of one to
    // resume down (4 bytes).
    WriteFileBytes(folder + "\\a.txt", "alpha");
    WriteFileBytes(folder + "\\b.txt", "bravo");
    WriteFileBytes(folder + "\\up.bin", "0123456789");
    WriteFileBytes(folder + "\\part.bin", "0123");
    port.Folder = folder;
  }

  // A port as new, in the folder.
  void Fresh() {
    port = TRecordingPort();
    port.Folder = folder;
  }

  // Starts a run of the kind as the window's entry points do.
  std::shared_ptr<TTransferRun> Start(TKind kind) {
    switch (kind) {
      case TKind::Upload:
        return TTransferRun::UploadFiles(&port, {folder + "\\a.txt", folder + "\\b.txt"});
      case TKind::Download:
        if (port.SelectedRows.empty()) port.SelectedRows = {{"d1.txt", 5}, {"d2.txt", -1}};
        return TTransferRun::DownloadSelected(&port);
      case TKind::ResumeUpload:
        return TTransferRun::ResumeUpload(&port, folder + "\\up.bin");
      case TKind::ResumeDownload:
        if (port.SelectedRows.empty()) port.SelectedRows = {{"part.bin", 10}};
        return TTransferRun::ResumeDownload(&port);
      case TKind::RawStor:
        return TTransferRun::SendSTOR(&port, "a.txt");
      case TKind::RawRetr:
        return TTransferRun::SendRETR(&port, "pub/x.bin");
    }
    return nullptr;
  }

  // Ends each request the run sends, in order: with the error errors gives
  // its request (0: done); before calls back first.
  void Play(TTransferRun* run, const std::map<TFtpRequest, WORD>& errors = {},
            const std::function<void(TFtpRequest)>& before = {}) {
    for (size_t i = 0; run && i < port.Sent.size() && i < 40; ++i) {
      TFtpRequest request = port.Sent[i];
      if (before) before(request);
      auto e = errors.find(request);
      WORD error = e == errors.end() ? 0 : e->second;
      port.Error = error ? IntToStr(error) + " refused" : String();
      run->RequestDone(request, error);
    }
  }

  String folder;
  TRecordingPort port;
};

}  // namespace

TEST_F(TransferRun, EachKindRunsItsRequestsInOrder) {
  String f = folder + "\\";
  struct {
    const char* What;
    TKind Kind;
    std::vector<String> Log;
  } rows[] = {
      // Each file up, then the directory as the server holds it now.
      {"upload", TKind::Upload,
       {"run", "TYPE", "panel: up a.txt at 0", "STOR a.txt -> " + f + "a.txt", "panel: up b.txt at 0",
        "STOR b.txt -> " + f + "b.txt", "PWD", "listing step PWD"}},
      {"download", TKind::Download,
       {"run", "TYPE", "replace? " + f + "d1.txt", "SIZE d1.txt", "panel: down d1.txt at 0",
        "RETR d1.txt -> " + f + "d1.txt", "local files changed", "replace? " + f + "d2.txt", "SIZE d2.txt",
        "panel: down d2.txt at 0", "RETR d2.txt -> " + f + "d2.txt", "local files changed", "end"}},
      // The server holds 4 of the 10 bytes.
      {"resume upload", TKind::ResumeUpload,
       {"run", "TYPE", "SIZE up.bin", "offset 4", "panel: up up.bin at 4", "REST STOR up.bin -> " + f + "up.bin",
        "PWD", "listing step PWD"}},
      // The local copy holds 4 of the 10 bytes.
      {"resume download", TKind::ResumeDownload,
       {"run", "TYPE", "SIZE part.bin", "offset 4", "panel: down part.bin at 4",
        "REST RETR part.bin -> " + f + "part.bin", "local files changed", "end"}},
      {"raw STOR", TKind::RawStor,
       {"run", "TYPE", "panel: up a.txt at 0", "STOR a.txt -> " + f + "a.txt", "PWD", "listing step PWD"}},
      // The remote path's last part names the local file; asked before TYPE.
      {"raw RETR", TKind::RawRetr,
       {"run", "replace? " + f + "x.bin", "TYPE", "SIZE pub/x.bin", "panel: down pub/x.bin at 0",
        "RETR pub/x.bin -> " + f + "x.bin", "local files changed", "end"}},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.What);
    Fresh();
    port.SizeReply = r.Kind == TKind::ResumeUpload ? 4 : 10;
    std::shared_ptr<TTransferRun> run = Start(r.Kind);
    ASSERT_NE(run, nullptr);
    Play(run.get());
    EXPECT_EQ(port.Log, r.Log);
    EXPECT_FALSE(port.Moving);
    EXPECT_TRUE(run->UploadList.empty());
    EXPECT_TRUE(run->DownloadList.empty());
    EXPECT_EQ(run->ResumeOffset, 0);
    // A resume that ran is spent.
    EXPECT_TRUE(run->ResumeFile.empty());
    EXPECT_FALSE(run->RawStorPending);
  }
}

TEST_F(TransferRun, ErrorsAndRefusalsOnTheWay) {
  String f = folder + "\\";
  struct {
    const char* What;
    TKind Kind;
    std::map<TFtpRequest, WORD> Errors;
    bool Connected;
    std::vector<String> Log;
    int64_t Size;  // the panel's size at the end
    bool SizeKnown;
  } rows[] = {
      // A server without SIZE: the listing's size, or none.
      {"SIZE refused", TKind::Download, {{ftpSizeAsync, 550}}, true,
       {"run", "TYPE", "replace? " + f + "d1.txt", "SIZE d1.txt", "panel: down d1.txt at 0",
        "RETR d1.txt -> " + f + "d1.txt", "local files changed", "replace? " + f + "d2.txt", "SIZE d2.txt",
        "panel: down d2.txt at 0", "RETR d2.txt -> " + f + "d2.txt", "local files changed", "end"},
       0, false},
      {"SIZE refused, raw", TKind::RawRetr, {{ftpSizeAsync, 550}}, true,
       {"run", "replace? " + f + "x.bin", "TYPE", "SIZE pub/x.bin", "panel: down pub/x.bin at 0",
        "RETR pub/x.bin -> " + f + "x.bin", "local files changed", "end"},
       0, false},
      // The listing's 10 bytes against the local 4.
      {"SIZE refused, resume", TKind::ResumeDownload, {{ftpSizeAsync, 550}}, true,
       {"run", "TYPE", "SIZE part.bin", "offset 4", "panel: down part.bin at 4",
        "REST RETR part.bin -> " + f + "part.bin", "local files changed", "end"},
       10, true},
      {"SIZE refused, connection lost", TKind::Download, {{ftpSizeAsync, 421}}, false,
       {"run", "TYPE", "replace? " + f + "d1.txt", "SIZE d1.txt", "failed: 421 refused"}, 0, false},
      // The first file refused: the second never goes.
      {"RETR 550", TKind::Download, {{ftpGetAsync, 550}}, true,
       {"run", "TYPE", "replace? " + f + "d1.txt", "SIZE d1.txt", "panel: down d1.txt at 0",
        "RETR d1.txt -> " + f + "d1.txt", "local files changed", "failed: 550 refused"},
       10, true},
      {"STOR 550", TKind::Upload, {{ftpPutAsync, 550}}, true,
       {"run", "TYPE", "panel: up a.txt at 0", "STOR a.txt -> " + f + "a.txt", "failed: 550 refused"}, 5, true},
      {"raw STOR 550", TKind::RawStor, {{ftpPutAsync, 550}}, true,
       {"run", "TYPE", "panel: up a.txt at 0", "STOR a.txt -> " + f + "a.txt", "failed: 550 refused"}, 5, true},
      {"TYPE refused", TKind::ResumeUpload, {{ftpTypeSetAsync, 504}}, true, {"run", "TYPE", "failed: 504 refused"},
       0, false},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.What);
    Fresh();
    port.Connected = r.Connected;
    port.SizeReply = 10;
    std::shared_ptr<TTransferRun> run = Start(r.Kind);
    ASSERT_NE(run, nullptr);
    Play(run.get(), r.Errors);
    EXPECT_EQ(port.Log, r.Log);
    EXPECT_EQ(port.Size, r.Size);
    EXPECT_EQ(port.SizeKnown, r.SizeKnown);
    EXPECT_TRUE(run->UploadList.empty());
    EXPECT_TRUE(run->DownloadList.empty());
    EXPECT_EQ(run->ResumeOffset, 0);
    EXPECT_FALSE(run->RawStorPending);
  }
}

TEST_F(TransferRun, MissingFilesAndTheStartersChecks) {
  String f = folder + "\\";
  // A file that is gone is told and left out; the others go.
  std::shared_ptr<TTransferRun> run = TTransferRun::UploadFiles(&port, {f + "gone.txt", f + "a.txt", folder});
  ASSERT_NE(run, nullptr);
  Play(run.get());
  EXPECT_EQ(port.Log, (std::vector<String>{"log: Error: File not found, not uploaded: " + f + "gone.txt",
                                           "log: Error: Not a file, not uploaded: " + folder, "run", "TYPE",
                                           "panel: up a.txt at 0", "STOR a.txt -> " + f + "a.txt", "PWD",
                                           "listing step PWD"}));

  // Gone between the start and its turn: only the listing is left, and
  // Cancel is the window's abort then.
  Fresh();
  WriteFileBytes(f + "late.txt", "late");
  run = TTransferRun::UploadFiles(&port, {f + "late.txt"});
  ASSERT_NE(run, nullptr);
  DeleteFileA((f + "late.txt").c_str());
  Play(run.get());
  EXPECT_EQ(port.Log, (std::vector<String>{"run", "TYPE", "log: Error: File not found, not uploaded: " + f + "late.txt",
                                           "PWD", "listing step PWD"}));
  EXPECT_FALSE(run->Cancel());

  // What stops a transfer before it runs: the port's log of each.
  struct {
    const char* What;
    std::function<std::shared_ptr<TTransferRun>()> Start;
    std::vector<String> Log;
    bool Made;  // a run was made (and not started)
  } rows[] = {
      {"no files", [&] { return TTransferRun::UploadFiles(&port, {}); }, {}, true},
      {"no command may start", [&] {
         port.CanStart = false;
         return TTransferRun::UploadFiles(&port, {f + "a.txt"});
       }, {}, false},
      {"no local folder", [&] {
         port.Folder = "";
         return TTransferRun::DownloadSelected(&port);
       }, {"info: Download"}, false},
      {"nothing selected", [&] { return TTransferRun::DownloadSelected(&port); }, {}, true},
      {"resume of two files", [&] {
         port.SelectedRows = {{"a", 1}, {"b", 2}};
         return TTransferRun::ResumeDownload(&port);
       }, {"error: Resume Download Error"}, false},
      {"resume in ASCII", [&] {
         port.Ascii = true;
         return TTransferRun::ResumeUpload(&port, f + "up.bin");
       }, {"error: Resume Error"}, false},
      {"resume of a missing file", [&] { return TTransferRun::ResumeUpload(&port, f + "gone.bin"); },
       {"log: Error: File not found, not uploaded: " + f + "gone.bin"}, false},
      {"raw STOR without a folder", [&] {
         port.Folder = "";
         return TTransferRun::SendSTOR(&port, "a.txt");
       }, {"info: Transfer"}, false},
      {"raw STOR outside the folder", [&] { return TTransferRun::SendSTOR(&port, "..\\a.txt"); },
       {"log: Error: Not uploaded: \"..\\a.txt\": the name holds a character that a local file name cannot hold"},
       false},
      {"raw RETR of a folder", [&] { return TTransferRun::SendRETR(&port, "pub/"); },
       {"log: Error: Not downloaded: \"pub/\": the name is empty"}, false},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.What);
    Fresh();
    std::shared_ptr<TTransferRun> made = r.Start();
    EXPECT_EQ(made != nullptr, r.Made);
    EXPECT_EQ(port.Log, r.Log);
    EXPECT_TRUE(port.Sent.empty());
  }
}

TEST_F(TransferRun, NothingToResumeKeepsTheFileArmed) {
  struct {
    const char* What;
    TKind Kind;
    int64_t SizeReply;
    std::vector<String> Log;
  } rows[] = {
      {"the server has it all", TKind::ResumeUpload, 10,
       {"run", "TYPE", "SIZE up.bin",
        "log: Nothing to resume: the server holds 10 bytes of up.bin, the local file 10 bytes", "end"}},
      {"the local copy is whole", TKind::ResumeDownload, 4,
       {"run", "TYPE", "SIZE part.bin",
        "log: Nothing to resume: the local file holds 4 bytes of part.bin, the server 4 bytes", "end"}},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.What);
    Fresh();
    port.SizeReply = r.SizeReply;
    std::shared_ptr<TTransferRun> run = Start(r.Kind);
    ASSERT_NE(run, nullptr);
    Play(run.get());
    EXPECT_EQ(port.Log, r.Log);
    EXPECT_FALSE(run->ResumeFile.empty());
    EXPECT_EQ(run->ResumeOffset, 0);
  }
}

TEST_F(TransferRun, TheReplaceAnswersDecideWhichFilesCome) {
  String f = folder + "\\";
  struct {
    const char* What;
    TKind Kind;
    std::deque<TReplaceAnswer> Answers;
    std::vector<String> Log;
  } rows[] = {
      {"no, then yes", TKind::Download, {raSkip, raReplace},
       {"run", "TYPE", "replace? " + f + "d1.txt", "replace? " + f + "d2.txt", "SIZE d2.txt",
        "panel: down d2.txt at 0", "RETR d2.txt -> " + f + "d2.txt", "local files changed", "end"}},
      // Cancel stops the download: the files after it are not asked for.
      {"cancel", TKind::Download, {raCancel}, {"run", "TYPE", "replace? " + f + "d1.txt", "end"}},
      {"no to every file", TKind::Download, {raSkip, raSkip},
       {"run", "TYPE", "replace? " + f + "d1.txt", "replace? " + f + "d2.txt", "end"}},
      // A raw RETR asks before its TYPE: no request goes.
      {"raw RETR, no", TKind::RawRetr, {raSkip}, {"run", "replace? " + f + "x.bin", "end"}},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.What);
    Fresh();
    port.ReplaceAnswers = r.Answers;
    std::shared_ptr<TTransferRun> run = Start(r.Kind);
    ASSERT_NE(run, nullptr);
    Play(run.get());
    EXPECT_EQ(port.Log, r.Log);
    EXPECT_TRUE(run->DownloadList.empty());
  }
}

TEST_F(TransferRun, CancelBeforeWhileAndAfterTheDataMoves) {
  const String f = folder + "\\";
  enum TMoment { mBeforeData, mWhileMoving, mAfterData };
  struct {
    const char* What;
    TKind Kind;
    TMoment Moment;
    std::vector<String> Log;
  } rows[] = {
      // Before any data: the queue goes, the panel says so; an upload reads
      // the directory again.
      {"upload before", TKind::Upload, mBeforeData,
       {"run", "TYPE", "panel: Transfer Cancelled", "panel: Transfer Cancelled", "PWD", "listing step PWD"}},
      {"download before", TKind::Download, mBeforeData,
       {"run", "TYPE", "panel: Transfer Cancelled", "panel: Transfer Cancelled", "local files changed", "end"}},
      // A resume has no queue: its TYPE's end is the cancel's.
      {"resume upload before", TKind::ResumeUpload, mBeforeData,
       {"run", "TYPE", "panel: Transfer Cancelled", "PWD", "listing step PWD"}},
      {"resume download before", TKind::ResumeDownload, mBeforeData,
       {"run", "TYPE", "panel: Transfer Cancelled", "local files changed", "end"}},
      // A raw transfer's file is prepared: it stops at its first block.
      {"raw STOR before", TKind::RawStor, mBeforeData,
       {"run", "TYPE", "panel: Transfer Cancelled", "panel: Transfer Cancelled", "PWD", "listing step PWD"}},
      {"raw RETR before", TKind::RawRetr, mBeforeData,
       {"run", "replace? " + f + "x.bin", "TYPE", "panel: Transfer Cancelled", "panel: Transfer Cancelled",
        "local files changed", "end"}},
      // While the first file moves: it stops at its next block (the client
      // ends it with an error), the second never starts.
      {"upload while", TKind::Upload, mWhileMoving,
       {"run", "TYPE", "panel: up a.txt at 0", "STOR a.txt -> " + f + "a.txt", "panel: Transfer Cancelled",
        "panel: Transfer Cancelled", "PWD", "listing step PWD"}},
      {"download while", TKind::Download, mWhileMoving,
       {"run", "TYPE", "replace? " + f + "d1.txt", "SIZE d1.txt", "panel: down d1.txt at 0",
        "RETR d1.txt -> " + f + "d1.txt", "panel: Transfer Cancelled", "panel: Transfer Cancelled",
        "local files changed", "end"}},
      {"resume download while", TKind::ResumeDownload, mWhileMoving,
       {"run", "TYPE", "SIZE part.bin", "offset 4", "panel: down part.bin at 4",
        "REST RETR part.bin -> " + f + "part.bin", "panel: Transfer Cancelled", "panel: Transfer Cancelled",
        "local files changed", "end"}},
      // After the last file: only the listing is left, nothing to stop.
      {"upload after", TKind::Upload, mAfterData,
       {"run", "TYPE", "panel: up a.txt at 0", "STOR a.txt -> " + f + "a.txt", "panel: up b.txt at 0",
        "STOR b.txt -> " + f + "b.txt", "PWD", "listing step PWD"}},
      {"raw STOR after", TKind::RawStor, mAfterData,
       {"run", "TYPE", "panel: up a.txt at 0", "STOR a.txt -> " + f + "a.txt", "PWD", "listing step PWD"}},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.What);
    Fresh();
    port.SizeReply = 10;
    std::shared_ptr<TTransferRun> run = Start(r.Kind);
    ASSERT_NE(run, nullptr);
    bool cancelled = false;
    std::map<TFtpRequest, WORD> errors;
    auto moves = [](TFtpRequest q) {
      return q == ftpPutAsync || q == ftpGetAsync || q == ftpRestGetAsync || q == ftpRestPutAsync;
    };
    Play(run.get(), errors, [&](TFtpRequest request) {
      bool now = r.Moment == mBeforeData   ? request == ftpTypeSetAsync
                 : r.Moment == mWhileMoving ? moves(request)
                                            : request == ftpPwdAsync;
      if (cancelled || !now) return;
      cancelled = true;
      EXPECT_TRUE(run->Cancel());
      EXPECT_EQ(port.CancelNextBlock, port.Moving);
      // The client's end of a file stopped at its block: an error.
      if (port.CancelNextBlock && moves(request)) {
        port.Error = "426 Transfer cancelled by application";
        errors[request] = 426;
      }
    });
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(port.Log, r.Log);
    EXPECT_FALSE(port.Moving);
    EXPECT_FALSE(port.CancelNextBlock);
    EXPECT_TRUE(run->UploadList.empty());
    EXPECT_TRUE(run->DownloadList.empty());
    EXPECT_EQ(run->ResumeOffset, 0);
    EXPECT_FALSE(run->RawStorPending);
  }
}

// The second press closes the connections: the client reports the request
// that ran with its 426 on a closed connection. The run ends there, at rest
// as after the user's abort, and sends nothing more.
TEST_F(TransferRun, ASecondCancelBeforeTheNextBlockAbortsTheRequest) {
  struct {
    TKind Kind;
    TFtpRequest Moving;
    std::vector<String> End;
  } rows[] = {
      {TKind::Upload, ftpPutAsync, {"aborted", "panel: Transfer Cancelled"}},
      {TKind::RawStor, ftpPutAsync, {"aborted", "panel: Transfer Cancelled"}},
      {TKind::ResumeUpload, ftpRestPutAsync, {"aborted", "panel: Transfer Cancelled"}},
      {TKind::Download, ftpGetAsync, {"local files changed", "aborted", "panel: Transfer Cancelled"}},
      {TKind::RawRetr, ftpGetAsync, {"local files changed", "aborted", "panel: Transfer Cancelled"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.Kind));
    Fresh();
    port.SizeReply = 4;
    std::shared_ptr<TTransferRun> run = Start(r.Kind);
    ASSERT_NE(run, nullptr);
    for (size_t i = 0; i < port.Sent.size() && port.Sent[i] != r.Moving; ++i) run->RequestDone(port.Sent[i], 0);
    ASSERT_EQ(port.Sent.back(), r.Moving);
    ASSERT_TRUE(run->Cancel());
    ASSERT_TRUE(port.CancelNextBlock);
    ASSERT_TRUE(run->Cancel());
    EXPECT_EQ(port.Log.back(), "abort request");
    size_t sent = port.Sent.size(), logged = port.Log.size();
    port.Connected = false;
    port.Error = "426 Operation aborted.";
    port.ReplyCode = 150;
    run->RequestDone(r.Moving, 426);
    EXPECT_EQ(port.Sent.size(), sent);
    EXPECT_EQ(std::vector<String>(port.Log.begin() + static_cast<ptrdiff_t>(logged), port.Log.end()), r.End);
    EXPECT_FALSE(port.CancelNextBlock);
    EXPECT_FALSE(port.Moving);
    EXPECT_EQ(run->ResumeOffset, 0);
  }
}
