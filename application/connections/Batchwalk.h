// The batch walk: the upload of a local tree, and the download and delete of
// a remote one, as one operation on one run state (TBatchRun). The walk of a
// download or delete goes by absolute paths that PWD must confirm; every run
// ends back in the directory it started in, with its listing and, when it
// stopped or left something out, its end box.
#pragma once

#include "application/connections/Batchrun.h"
#include "application/connections/Connectionport.h"
#include "classlib/Classes.h"

class TBatchWalk : public TConnectionOperation {
 public:
  TBatchWalk(TConnectionPort* port, TBatchRun::TKind kind) : port_(port) { run_.Kind = kind; }

  // The starters: each asks first, checks what it needs and runs the walk
  // through the port. The upload puts the contents of localFolder into the
  // current remote directory; the download takes the current remote
  // directory into the local folder; the delete removes the selected row of
  // the folder list with everything in it (a link goes itself).
  static void BatchUpload(TConnectionPort* port, const String& localFolder);
  static void BatchDownload(TConnectionPort* port);
  static void BatchDelete(TConnectionPort* port);

  void Start() override;
  void RequestDone(TFtpRequest request, WORD error) override;
  bool Cancel() override { return BatchCancelClick(); }
  void RowsListed(const TDirRows& rows) override { CollectRemoteFiles(rows); }
  void TimedOut(String& line, String& text, String& caption) override;
  // The run stops there with its own stop (see EndClosedRun).
  bool ConnectionClosed(const String& message) override;

  const TBatchRun& Run() const { return run_; }
  // The upload's local folders and files still to do, sorted.
  const TStringList& BatchDirs() const { return batchDirs_; }
  const TStringList& BatchFiles() const { return batchFiles_; }

  // ---- the steps
  void BatchUploadRequestDone(TFtpRequest request, WORD error);
  void BatchDownloadRequestDone(TFtpRequest request, WORD error);
  void BatchDeleteRequestDone(TFtpRequest request, WORD error);
  // The last steps of every walk: back to the start, its listing, the end line.
  void BatchEndRequestDone(TFtpRequest request, WORD error);
  // The walk's Cancel: it stops once the command now running is answered
  // (a file moving stops at its next block).
  bool BatchCancelClick();
  // The local files and folders of folder, in BatchFiles and BatchDirs.
  void CollectLocalTree(const String& folder, int depth);
  // The remote path of a local entry below the upload's base.
  String ToRemotePath(const String& path) const;
  // MKD of the next folder of an upload; false when none is left.
  bool PrepareNextBatchDir();
  // The next file of an upload; false when none is left.
  bool PrepareNextBatchFile();
  // CWD to the next directory of the walk; false when none is left.
  bool EnterNextBatchDir();
  // The next directory of the walk: CWD to it, or the end.
  void NextBatchDownloadDir();
  void NextBatchDeleteDir();
  // The rows of the directory just listed go to the walk.
  void CollectRemoteFiles(const TDirRows& rows);
  // False when no file is left (or the run stops).
  bool PrepareNextBatchDownload();
  bool PrepareNextBatchDelete();
  bool PrepareNextRemoveDir();
  // After a CWD of the walk: PWD must name the directory asked for.
  bool BatchPwdMatches();
  // A request failed after Cancel on a closed connection: the run stops as
  // cancelled, as a transfer does (some servers end the session when a
  // transfer is abandoned).
  bool CancelTakesClose();
  // Why and where the run stopped (a cancel: ""), for its end box.
  void NoteBatchStop(const String& error);
  // Ends the run: a stop (error text, or a cancel with ""), or done.
  void StopBatch(const String& error);
  void FinishBatch();
  // The connection is closed: nothing more of the run goes. It ends with
  // the window's end (a cancelled run's as the user's abort, as a cancelled
  // transfer's; else as failed with message), its stop line (logged
  // already on its last steps), the local side read again, and its box. A
  // run that did all its work before it ends as completed, its completed
  // line before the window's line of the closed connection.
  void EndClosedRun(const String& message);

 private:
  // Sends the request on the remote file or folder named (kept for the
  // place a stop names).
  void Send(TFtpRequest request, const String& remote, const String& local = String());
  // The walk's PWD answered: false when it named another directory (the
  // run stops); the directory then counts as visited.
  bool EnteredBatchDir();
  // The next directory of the walk, by kind.
  void NextBatchDir();
  // The next file of an upload or download goes, or the walk goes on.
  void NextBatchUpload();
  void NextBatchDownload();
  // The size of the file to download is known (SIZE answered, error 0) or
  // not: its RETR; false when a cancel came meanwhile and ended the run.
  bool TakeDownloadSize(WORD error);
  void StartDownload();
  // The panel's delete lines.
  void ShowDeleting(const String& path);
  // The run's end box ("" for a run done in full).
  void ShowEndBox();
  // The run did all its work (it is on its last steps and stopped nowhere).
  bool DidAllItsWork() const { return atEnd_ && run_.Stopped.empty(); }
  // The completed line still to log of a run done in full ("" for a
  // delete, which logs its own with its last removal).
  String CompletedLine() const;

  TConnectionPort* port_;
  TBatchRun run_;
  TStringList batchDirs_, batchFiles_;
  // An upload's local folder with its "\"; the tree a delete removes; the
  // remote directory the run started in.
  String BatchBase, BatchStartDir;
  // The remote file or folder of the last request, and the local file.
  String hostFile_, localFile_;
  // The listing's size of the file downloaded (-1: none).
  int64_t listingSize_ = -1;
  // The user cancelled a file while it moved.
  bool fileCancelled_ = false;
  // The run is on its last steps (BatchEndRequestDone).
  bool atEnd_ = false;
  // The time-out ended the run: the window ends it, nothing of it runs.
  bool timedOut_ = false;
};
