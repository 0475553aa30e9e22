// The transfers of the connection window as one operation: the upload of
// files, the download of the selected files, the resume of an upload or a
// download, and the raw STOR and RETR of the Commands menu. An upload (one
// file or a queue) goes TYPE, then STOR of each file, then the listing of
// the directory; a download goes TYPE, then SIZE and RETR of each file. A
// raw STOR or RETR is such a transfer of one file prepared before its TYPE;
// a resume is one file from an offset (the size of the other side's copy).
// Cancel stops the queue at once and the moving file at its next block.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "application/connections/Connectionport.h"

class TTransferRun : public TConnectionOperation {
 public:
  enum TKind { tkUpload, tkDownload, tkResumeUpload, tkResumeDownload, tkRawStor, tkRawRetr };
  // A file of a download's queue: its remote name and the size its row
  // showed (-1: none).
  struct TQueuedDownload {
    String Name;
    int64_t ListedSize = -1;
  };

  TTransferRun(TConnectionPort* port, TKind kind) : port_(port), kind_(kind) {}

  // ---- starters: the checks and the questions before a transfer, then
  // the run through the port. Each returns the run it made (nullptr when
  // none was: nothing may start, or the user was told why not).
  // The files of paths into the current remote directory; files that are
  // gone or folders are logged and left out.
  static std::shared_ptr<TTransferRun> UploadFiles(TConnectionPort* port, const std::vector<String>& paths);
  // The selected files into the local folder.
  static std::shared_ptr<TTransferRun> DownloadSelected(TConnectionPort* port);
  // The rest of the local file at localPath, after the bytes the server holds.
  static std::shared_ptr<TTransferRun> ResumeUpload(TConnectionPort* port, const String& localPath);
  // The rest of the one selected file, after the bytes of the local copy.
  static std::shared_ptr<TTransferRun> ResumeDownload(TConnectionPort* port);
  // The raw STOR of name from the local folder, and the raw RETR of the
  // remote path name into it (under its last part).
  static std::shared_ptr<TTransferRun> SendSTOR(TConnectionPort* port, const String& name);
  static std::shared_ptr<TTransferRun> SendRETR(TConnectionPort* port, const String& name);

  void Start() override;
  // Goes to the continuation of the run's kind.
  void RequestDone(TFtpRequest request, WORD error) override;
  bool Cancel() override;
  TKind Kind() const { return kind_; }

  // ---- continuations
  void UploadRequestDone(TFtpRequest request, WORD error);
  void DownloadRequestDone(TFtpRequest request, WORD error);
  void ResumeUploadRequestDone(TFtpRequest request, WORD error);
  void ResumeDownloadRequestDone(TFtpRequest request, WORD error);
  // A raw STOR goes on as an upload, a raw RETR as a download.
  void RawCommandRequestDone(TFtpRequest request, WORD error);

  // ---- steps
  // The next file of the queue, the panel set for it; false when none is left.
  bool PrepareNextUpload();
  bool PrepareNextDownload();
  void PrepareResumeUpload();
  // False when the remote name gives no local path (logged).
  bool PrepareResumeDownload();
  // The remote size is known (or not): resumes, or tells there is nothing
  // to resume.
  void ResumeDownloadSized();
  // The SIZE of the file answered (error 0) or refused: the total is the
  // reply's, or the listing's size (none: unknown). False when a cancel
  // came meanwhile and ended the run.
  bool TakeDownloadSize(WORD error);
  // The RETR of the file prepared, the panel showing it.
  void StartDownload();
  // Ends a cancelled run: nothing more starts; an upload still reads the
  // directory again (the server may hold part of a file). On a closed
  // connection the run ends as the user's abort.
  void EndCancelledTransfer(bool upload);
  // The press of Cancel: the queue goes, the moving file stops at its next
  // block; a second press before any data moved closes the connections.
  void CancelTransfer();

  // ---- the run's state
  // The local paths still to upload; the files still to download.
  std::deque<String> UploadList;
  std::deque<TQueuedDownload> DownloadList;
  // A resume's file (the local path of an upload, the remote name of a
  // download): cleared once the resume is done, kept when there was
  // nothing to resume. Its offset, while the resume runs.
  String ResumeFile;
  int64_t ResumeOffset = 0;
  // A raw STOR's file is prepared: after the TYPE its STOR follows.
  bool RawStorPending = false;

 private:
  bool Upload() const { return kind_ == tkUpload || kind_ == tkResumeUpload || kind_ == tkRawStor; }
  bool Resume() const { return kind_ == tkResumeUpload || kind_ == tkResumeDownload; }
  // The request moves or prepares the file (an error of it after a cancel
  // is the cancel's end).
  static bool TransferStep(TFtpRequest request);
  // The queues and the resume's offset go at every end but the full one.
  void DropState();
  // A request failed: the window tells (after the local lists are read
  // again, when a download's file changed).
  void Fail(bool localFilesChanged = false);
  // The steps after the files (the listing) and the abort's end.
  void OtherStep(TFtpRequest request);
  // The file prepared: the remote name and the local path.
  void SetFile(const String& remote, const String& local);
  // The panel at the start of the file, the bytes at offset done.
  void ShowStart(int64_t offset);
  // The SIZE of a download ended (error 0: answered): its RETR follows.
  void Sized(WORD error);
  // A file's STOR or RETR ended: a cancelled run ends (false), else a
  // resume is done.
  bool FileIsIn(bool upload);

  TConnectionPort* port_;
  TKind kind_;
  // The user cancelled: no further file starts.
  bool cancelled_ = false;
  // Cancel is the run's (false: the window's own abort follows).
  bool ownsCancel_ = true;
  // The download's folder; the queue had several files at its start.
  String downloadFolder_;
  bool severalDownloads_ = false;
  // The listing's size of the file now prepared (-1: none).
  int64_t listingSize_ = -1;
  // The size of the file prepared, and whether it is known.
  int64_t size_ = 0;
  bool sizeKnown_ = false;
  String remote_, local_;
  // A raw STOR's remote name.
  String rawName_;
};
