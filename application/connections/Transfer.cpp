#include "Transfer.h"

#include <algorithm>
#include <utility>

#include "Connectiontexts.h"

namespace {

// Byte offsets of converted text do not match on both sides: a resume runs
// only in binary mode.
bool RefuseAsciiResume(TConnectionPort* port) {
  if (!port->AsciiMode()) return false;
  port->ErrorBox("Resume works in Binary mode only.", "Resume Error");
  return true;
}

// The local folder chosen, "" after telling there is none.
String TransferFolder(TConnectionPort* port, const String& text, const String& caption) {
  String folder = port->LocalFolder();
  if (!folder.empty() && DirectoryExists(folder)) return folder;
  port->InfoBox(text, caption);
  return String();
}

const char* const kDownloadFolderText = "Please select a folder on a local drive to download into.";
const char* const kRawFolderText = "Please select a folder on a local drive to transfer with.";

// The last part of a remote path.
String LastPart(const String& path) {
  size_t slash = path.rfind('/');
  return slash == String::npos ? path : path.substr(slash + 1);
}

}  // namespace

// ---------------------------------------------------------------- starters

std::shared_ptr<TTransferRun> TTransferRun::UploadFiles(TConnectionPort* port, const std::vector<String>& paths) {
  if (!port->CanStartCommand()) return nullptr;
  auto run = std::make_shared<TTransferRun>(port, tkUpload);
  // Files that are gone (or no files) are told now and left out.
  for (const String& path : paths) {
    String why = NotUploadable(path);
    if (why.empty())
      run->UploadList.push_back(path);
    else
      port->AddLog("Error: " + why + ", not uploaded: " + path);
  }
  if (!run->UploadList.empty()) port->RunOperation(run);
  return run;
}

std::shared_ptr<TTransferRun> TTransferRun::DownloadSelected(TConnectionPort* port) {
  String folder = TransferFolder(port, kDownloadFolderText, "Download");
  if (folder.empty() || !port->CanStartCommand()) return nullptr;
  auto run = std::make_shared<TTransferRun>(port, tkDownload);
  for (const TConnectionPort::TSelectedFile& row : port->SelectedFiles())
    run->DownloadList.push_back({row.Name, row.Size});
  if (run->DownloadList.empty()) return run;
  run->downloadFolder_ = folder;
  run->severalDownloads_ = run->DownloadList.size() > 1;
  port->RunOperation(run);
  return run;
}

std::shared_ptr<TTransferRun> TTransferRun::ResumeUpload(TConnectionPort* port, const String& localPath) {
  if (!port->CanStartCommand() || localPath.empty() || RefuseAsciiResume(port)) return nullptr;
  String why = NotUploadable(localPath);
  if (!why.empty()) {
    port->AddLog("Error: " + why + ", not uploaded: " + localPath);
    return nullptr;
  }
  auto run = std::make_shared<TTransferRun>(port, tkResumeUpload);
  run->ResumeFile = localPath;
  port->RunOperation(run);
  return run;
}

std::shared_ptr<TTransferRun> TTransferRun::ResumeDownload(TConnectionPort* port) {
  if (!port->CanStartCommand()) return nullptr;
  std::vector<TConnectionPort::TSelectedFile> rows = port->SelectedFiles();
  if (rows.size() != 1) {
    port->ErrorBox("You must select a single file to resume the download of.", "Resume Download Error");
    return nullptr;
  }
  if (RefuseAsciiResume(port)) return nullptr;
  String folder = TransferFolder(port, kDownloadFolderText, "Download");
  if (folder.empty()) return nullptr;
  auto run = std::make_shared<TTransferRun>(port, tkResumeDownload);
  run->ResumeFile = rows[0].Name;
  run->listingSize_ = rows[0].Size;
  run->downloadFolder_ = folder;
  port->RunOperation(run);
  return run;
}

std::shared_ptr<TTransferRun> TTransferRun::SendSTOR(TConnectionPort* port, const String& name) {
  if (name.empty()) return nullptr;
  String folder = TransferFolder(port, kRawFolderText, "Transfer");
  if (folder.empty()) return nullptr;
  String path, reason;
  if (!LocalPathIn(folder, name, path, reason)) {
    port->AddLog("Error: Not uploaded: \"" + name + "\": " + reason);
    return nullptr;
  }
  String why = NotUploadable(path);
  if (!why.empty()) {
    port->AddLog("Error: " + why + ", not uploaded: " + path);
    return nullptr;
  }
  if (!port->CanStartCommand()) return nullptr;
  auto run = std::make_shared<TTransferRun>(port, tkRawStor);
  run->rawName_ = name;
  run->UploadList.push_back(path);
  port->RunOperation(run);
  return run;
}

std::shared_ptr<TTransferRun> TTransferRun::SendRETR(TConnectionPort* port, const String& name) {
  if (name.empty()) return nullptr;
  String folder = TransferFolder(port, kRawFolderText, "Transfer");
  if (folder.empty()) return nullptr;
  // The remote path's last part names the local file.
  String path, reason;
  if (!LocalPathIn(folder, LastPart(name), path, reason)) {
    port->AddLog("Error: Not downloaded: \"" + name + "\": " + reason);
    return nullptr;
  }
  if (!port->CanStartCommand()) return nullptr;
  auto run = std::make_shared<TTransferRun>(port, tkRawRetr);
  // No listing tells its size.
  run->DownloadList.push_back({name, -1});
  run->downloadFolder_ = folder;
  port->RunOperation(run);
  return run;
}

// ---------------------------------------------------------------- the run

void TTransferRun::Start() {
  cancelled_ = false;
  // A raw transfer's one file is the panel's before its TYPE (a local file
  // of that name is replaced only when the user says so).
  if (kind_ == tkRawStor) {
    if (!PrepareNextUpload()) {
      port_->EndOperation();
      return;
    }
    RawStorPending = true;
  } else if (kind_ == tkRawRetr) {
    if (!PrepareNextDownload()) {
      port_->EndOperation();
      return;
    }
    port_->ResetTransferPanel();
  }
  port_->SendRequest(ftpTypeSetAsync);
}

void TTransferRun::RequestDone(TFtpRequest request, WORD error) {
  switch (kind_) {
    case tkUpload:
      UploadRequestDone(request, error);
      break;
    case tkDownload:
      DownloadRequestDone(request, error);
      break;
    case tkResumeUpload:
      ResumeUploadRequestDone(request, error);
      break;
    case tkResumeDownload:
      ResumeDownloadRequestDone(request, error);
      break;
    case tkRawStor:
    case tkRawRetr:
      RawCommandRequestDone(request, error);
      break;
  }
}

bool TTransferRun::Cancel() {
  if (!ownsCancel_) return false;
  CancelTransfer();
  return true;
}

bool TTransferRun::TransferStep(TFtpRequest request) {
  switch (request) {
    case ftpTypeSetAsync:
    case ftpSizeAsync:
    case ftpGetAsync:
    case ftpPutAsync:
    case ftpRestGetAsync:
    case ftpRestPutAsync:
      return true;
    default:
      return false;
  }
}

void TTransferRun::DropState() {
  UploadList.clear();
  DownloadList.clear();
  ResumeOffset = 0;
  RawStorPending = false;
}

void TTransferRun::Fail(bool localFilesChanged) {
  DropState();
  if (localFilesChanged) port_->LocalFilesChanged();
  port_->RequestFailed(port_->ClientError());
}

void TTransferRun::OtherStep(TFtpRequest request) {
  if (request == ftpConnectAsync) {
    port_->SendRequest(ftpPwdAsync);
  } else if (request == ftpRqAbort) {
    DropState();
    // An abort may stop a download's file halfway.
    if (!Upload()) port_->LocalFilesChanged();
    port_->RequestAborted();
  } else {
    port_->ListingStep(request);
  }
}

void TTransferRun::SetFile(const String& remote, const String& local) {
  remote_ = remote;
  local_ = local;
}

void TTransferRun::ShowStart(int64_t offset) {
  port_->ShowTransferStart(Upload(), remote_, local_, offset, String());
}

// ---------------------------------------------------------------- uploads

bool TTransferRun::PrepareNextUpload() {
  port_->ResetTransferPanel();
  while (!UploadList.empty()) {
    String path = UploadList.front();
    UploadList.pop_front();
    String why = NotUploadable(path);
    if (!why.empty()) {
      port_->AddLog("Error: " + why + ", not uploaded: " + path);
      continue;
    }
    int64_t size = std::max<int64_t>(FileSizeOf(path), 0);
    port_->SetTransferring(true);
    // An empty file keeps the previous size: its panel waits for bytes.
    port_->SetTransferSize(size != 0 ? size : -1, true);
    SetFile(kind_ == tkRawStor ? rawName_ : ExtractFileName(path), path);
    return true;
  }
  port_->StopTransferTimer();
  return false;
}

void TTransferRun::PrepareResumeUpload() {
  port_->SetTransferring(true);
  size_ = std::max<int64_t>(FileSizeOf(ResumeFile), 0);
  sizeKnown_ = true;
  port_->SetTransferSize(size_, true);
  SetFile(ExtractFileName(ResumeFile), ResumeFile);
}

void TTransferRun::UploadRequestDone(TFtpRequest request, WORD error) {
  if (error != 0) {
    if (cancelled_ && TransferStep(request))
      EndCancelledTransfer(true);
    else
      Fail();
    return;
  }
  switch (request) {
    case ftpTypeSetAsync:
      if (cancelled_) {
        EndCancelledTransfer(true);
        break;
      }
      if (!std::exchange(RawStorPending, false) && !PrepareNextUpload()) {
        // Every file went missing on the way: only the listing is left,
        // and Cancel aborts it.
        ownsCancel_ = false;
        port_->SetTransferring(false);
        port_->SendRequest(ftpPwdAsync);
        break;
      }
      ShowStart(0);
      port_->SendRequest(ftpPutAsync, remote_, local_);
      break;
    case ftpPutAsync:
    case ftpRestPutAsync: {
      if (!FileIsIn(true))
        break;
      bool more = PrepareNextUpload();
      port_->StopTransferTimer();
      if (more) {
        ShowStart(0);
        port_->SendRequest(ftpPutAsync, remote_, local_);
      } else {
        // The directory as the server holds it now.
        port_->SendRequest(ftpPwdAsync);
      }
      break;
    }
    default:
      OtherStep(request);
      break;
  }
}

void TTransferRun::ResumeUploadRequestDone(TFtpRequest request, WORD error) {
  if (error != 0 || (request != ftpTypeSetAsync && request != ftpSizeAsync)) {
    UploadRequestDone(request, error);
    return;
  }
  if (cancelled_) {
    EndCancelledTransfer(true);
    return;
  }
  if (request == ftpTypeSetAsync) {
    PrepareResumeUpload();
    port_->SendRequest(ftpSizeAsync, remote_);
    return;
  }
  ResumeOffset = port_->ClientSizeReply();
  if (ResumeOffset >= size_) {
    // The server's copy is not smaller: nothing is sent, and the file
    // stays armed for another try.
    port_->AddLog("Nothing to resume: the server holds " + IntToStr(ResumeOffset) + " bytes of " + remote_ +
                  ", the local file " + IntToStr(size_) + " bytes");
    ResumeOffset = 0;
    port_->ResetTransferPanel();
    port_->EndOperation();
    return;
  }
  port_->SetRestartOffset(ResumeOffset);
  ShowStart(ResumeOffset);
  port_->SendRequest(ftpRestPutAsync, remote_, local_);
}

// ---------------------------------------------------------------- downloads

bool TTransferRun::PrepareNextDownload() {
  while (!DownloadList.empty()) {
    TQueuedDownload next = DownloadList.front();
    DownloadList.pop_front();
    listingSize_ = next.ListedSize;
    String path, reason;
    if (!LocalPathIn(downloadFolder_, kind_ == tkRawRetr ? LastPart(next.Name) : next.Name, path, reason)) {
      port_->AddLog("Error: Not downloaded: \"" + next.Name + "\": " + reason);
      continue;
    }
    TReplaceAnswer answer = port_->AskReplaceLocal(path, severalDownloads_);
    if (answer == raSkip) continue;
    if (answer == raCancel) {
      DownloadList.clear();
      continue;
    }
    port_->SetTransferring(true);
    size_ = 0;
    sizeKnown_ = false;
    port_->SetTransferSize(0, false);
    SetFile(next.Name, path);
    return true;
  }
  port_->StopTransferTimer();
  return false;
}

bool TTransferRun::PrepareResumeDownload() {
  String path, reason;
  if (!LocalPathIn(downloadFolder_, ResumeFile, path, reason)) {
    port_->AddLog("Error: Not downloaded: \"" + ResumeFile + "\": " + reason);
    return false;
  }
  port_->SetTransferring(true);
  ResumeOffset = FileExists(path) ? std::max<int64_t>(FileSizeOf(path), 0) : 0;
  size_ = 0;
  sizeKnown_ = false;
  port_->SetTransferSize(0, false);
  SetFile(ResumeFile, path);
  return true;
}

bool TTransferRun::TakeDownloadSize(WORD error) {
  if (cancelled_) {
    EndCancelledTransfer(false);
    return false;
  }
  if (error == 0) {
    size_ = port_->ClientSizeReply();
    sizeKnown_ = true;
  } else {
    size_ = std::max<int64_t>(listingSize_, 0);
    sizeKnown_ = listingSize_ >= 0;
  }
  port_->SetTransferSize(size_, sizeKnown_);
  return true;
}

void TTransferRun::StartDownload() {
  ShowStart(0);
  port_->SendRequest(ftpGetAsync, remote_, local_);
}

void TTransferRun::Sized(WORD error) {
  if (!TakeDownloadSize(error)) return;
  if (Resume())
    ResumeDownloadSized();
  else
    StartDownload();
}

bool TTransferRun::FileIsIn(bool upload) {
  port_->SetTransferring(false);
  if (cancelled_) {
    EndCancelledTransfer(upload);
    return false;
  }
  if (Resume()) {
    ResumeOffset = 0;
    ResumeFile.clear();
  }
  return true;
}

void TTransferRun::ResumeDownloadSized() {
  if (sizeKnown_ && size_ <= ResumeOffset) {
    port_->AddLog("Nothing to resume: the local file holds " + IntToStr(ResumeOffset) + " bytes of " + ResumeFile +
                  ", the server " + IntToStr(size_) + " bytes");
    ResumeOffset = 0;
    port_->ResetTransferPanel();
    port_->EndOperation();
    return;
  }
  // Nothing local yet: a plain download.
  if (ResumeOffset == 0) {
    StartDownload();
    return;
  }
  port_->SetRestartOffset(ResumeOffset);
  ShowStart(ResumeOffset);
  port_->SendRequest(ftpRestGetAsync, remote_, local_);
}

void TTransferRun::DownloadRequestDone(TFtpRequest request, WORD error) {
  if (error != 0) {
    if (cancelled_ && TransferStep(request))
      EndCancelledTransfer(false);
    else if (request == ftpSizeAsync && port_->ClientConnected())
      // Some servers refuse SIZE (in ASCII mode): the listing's size, or none.
      Sized(error);
    else
      // A file that fails keeps the bytes that came: the local lists show it so.
      Fail(request == ftpGetAsync || request == ftpRestGetAsync);
    return;
  }
  switch (request) {
    case ftpTypeSetAsync:
      if (cancelled_) {
        EndCancelledTransfer(false);
        break;
      }
      // A raw RETR's file is prepared already.
      if (kind_ == tkDownload && !PrepareNextDownload()) {
        port_->ResetTransferPanel();
        port_->EndOperation();
        break;
      }
      port_->SendRequest(ftpSizeAsync, remote_);
      break;
    case ftpSizeAsync:
      Sized(error);
      break;
    case ftpGetAsync:
    case ftpRestGetAsync: {
      port_->LocalFilesChanged();
      if (!FileIsIn(false))
        break;
      // The next file's start sets every text of the panel: cleared
      // between files, five labels would change twice a file.
      bool more = PrepareNextDownload();
      port_->StopTransferTimer();
      if (more) {
        port_->SendRequest(ftpSizeAsync, remote_);
      } else {
        port_->ResetTransferPanel();
        port_->EndOperation();
      }
      break;
    }
    default:
      OtherStep(request);
      break;
  }
}

void TTransferRun::ResumeDownloadRequestDone(TFtpRequest request, WORD error) {
  if (error != 0 || request != ftpTypeSetAsync) {
    DownloadRequestDone(request, error);
    return;
  }
  if (cancelled_) {
    EndCancelledTransfer(false);
    return;
  }
  if (!PrepareResumeDownload()) {
    port_->EndOperation();
    return;
  }
  port_->SendRequest(ftpSizeAsync, remote_);
}

void TTransferRun::RawCommandRequestDone(TFtpRequest request, WORD error) {
  if (kind_ == tkRawStor)
    UploadRequestDone(request, error);
  else
    DownloadRequestDone(request, error);
}

// ---------------------------------------------------------------- cancel

void TTransferRun::CancelTransfer() {
  if (port_->CancelAtNextBlock()) {
    // Pressed again before any data moved to take the first: the
    // connections close.
    port_->AbortRequest();
    return;
  }
  // Nothing more of this run starts, whenever the cancel takes effect.
  cancelled_ = true;
  bool queued = !UploadList.empty() || !DownloadList.empty();
  UploadList.clear();
  DownloadList.clear();
  // Once the last file is in, only the listing is left: nothing to stop.
  bool moving = port_->FileTransferring();
  if (!moving && !queued) return;
  // A transfer stops at its next block; the steps before one see cancelled_.
  port_->SetCancelAtNextBlock(moving);
  port_->ShowTransferCancelled(true);
  // The window stays busy until the transfer has stopped and the run
  // ended: nothing else may take the connection meanwhile.
}

void TTransferRun::EndCancelledTransfer(bool upload) {
  port_->SetTransferring(false);
  port_->StopTransferTimer();
  DropState();
  port_->SetCancelAtNextBlock(false);
  if (!port_->ClientConnected()) {
    // The connection closed under the cancel (a second press closes it):
    // nothing more goes over it, and the run ends as the user's abort.
    if (!upload) port_->LocalFilesChanged();
    port_->RequestAborted();
    port_->ShowTransferCancelled(false);
    return;
  }
  port_->ShowTransferCancelled(false);
  if (upload) {
    // The server may hold part of the file now: its listing is read again.
    // Cancel stays this run's until the listing is in.
    port_->SendRequest(ftpPwdAsync);
    return;
  }
  port_->LocalFilesChanged();
  port_->EndOperation();
}
