// The transfers of the connection window: the upload of files, the
// download of the selected files, the resume of an upload or a download,
// and the raw STOR and RETR of the Commands menu, with the transfer panel
// they fill and the Cancel they answer.
#include "Child.h"

#include <algorithm>

#include "Batchrun.h"
#include "classlib/Dialogs.h"

void TFormMdi::StartTransferType() {
  if (ComboMode->ItemIndex() != 0)
    Ftp1->TypeAsciiAsync();
  else
    Ftp1->TypeBinaryAsync();
}

void TFormMdi::UploadFiles(const TStrings* paths) {
  UploadList->Clear();
  if (paths)
    for (int i = 0; i < paths->Count(); ++i) UploadList->Add(paths->Get(i));
  UploadFiles();
}

void TFormMdi::UploadFiles() {
  if (!CanStartCommand()) return;
  // Files that are gone (or no files) are told now and skipped.
  for (int i = 0; i < UploadList->Count();) {
    String why = NotUploadable(UploadList->Get(i));
    if (!why.empty()) {
      AddLog("Error: " + why + ", not uploaded: " + UploadList->Get(i));
      UploadList->Delete(i);
    } else {
      ++i;
    }
  }
  if (UploadList->Count() == 0) return;
  cancelled_ = false;
  Ftp1->OnRequestDone = {this, &TFormMdi::UploadRequestDone};
  BeginBusy();
  CancelB->OnClick = {this, &TFormMdi::CancelTransfer};
  StartTransferType();
}

bool TFormMdi::PrepareNextUpload() {
  ResetTransferPanel();
  for (;;) {
    if (UploadList->Count() == 0) {
      Timer1->SetEnabled(false);
      return false;
    }
    String path = UploadList->Get(0);
    UploadList->Delete(0);
    String why = NotUploadable(path);
    if (!why.empty()) {
      AddLog("Error: " + why + ", not uploaded: " + path);
      continue;
    }
    int64_t size = std::max<int64_t>(FileSizeOf(path), 0);
    Transferring = true;
    // An empty file keeps the previous size: its panel waits for bytes.
    if (size != 0) TransferSize = size;
    sizeKnown_ = true;
    Ftp1->SetHostFileName(ExtractFileName(path));
    Ftp1->SetLocalFileName(path);
    CancelB->OnClick = {this, &TFormMdi::CancelTransfer};
    return true;
  }
}

void TFormMdi::UploadRequestDone(TObject*, TFtpRequest request, WORD error) {
  bool more = false;
  if (error != 0) {
    if (cancelled_ && (request == ftpPutAsync || request == ftpTypeSetAsync)) {
      EndCancelledTransfer(true);
      return;
    }
    RequestFailed(Ftp1->ErrorMessage());
    return;
  }
  switch (request) {
    case ftpTypeSetAsync:
      if (cancelled_) {
        EndCancelledTransfer(true);
        break;
      }
      if (!PrepareNextUpload()) {
        // Every file went missing on the way.
        ClearOperation();
        Ftp1->PwdAsync();
        break;
      }
      ShowUploadStart(0);
      Ftp1->PutAsync();
      break;
    case ftpPutAsync:
      Transferring = false;
      if (cancelled_) {
        EndCancelledTransfer(true);
        break;
      }
      ResetTransferPanel();
      more = PrepareNextUpload();
      Timer1->SetEnabled(false);
      Timer1->Tag = 1;
      if (more) {
        ShowUploadStart(0);
        Ftp1->PutAsync();
      } else {
        Ftp1->PwdAsync();
      }
      break;
    case ftpPwdAsync:
      RememberCurrentDir();
      ListAsync();
      break;
    case ftpDirAsync:
      ParseListing();
      ClearOperation();
      EndBusy();
      break;
    case ftpConnectAsync:
      Ftp1->PwdAsync();
      break;
    case ftpRqAbort:
      RequestAborted();
      break;
    default:
      break;
  }
}

void TFormMdi::DownloadSelected() {
  TConnectionHost* host = host_;
  String folder = host ? host->LocalFolder() : String();
  if (folder.empty() || !DirectoryExists(folder)) {
    if (host) host->InfoBox("Please select a folder on a local drive to download into.", "Download");
    return;
  }
  if (!CanStartCommand()) return;
  DownloadList->Clear();
  downloadSizes_.clear();
  for (TListItem* it = RemoteFiles->GetNextItem(nullptr, sdAll, {isSelected}); it;
       it = RemoteFiles->GetNextItem(it, sdAll, {isSelected})) {
    const TDirItemData* data = TDirParser::ItemData(it);
    DownloadList->Add(data ? data->Name : it->Caption());
    String size = it->SubItems()->Count() > 0 ? it->SubItems()->Get(0) : String();
    downloadSizes_.push_back(ListedSize(size));
  }
  if (DownloadList->Count() == 0) return;
  downloadFolder_ = folder;
  cancelled_ = false;
  replaceQuestion_.Reset();
  severalDownloads_ = DownloadList->Count() > 1;
  Ftp1->OnRequestDone = {this, &TFormMdi::DownloadRequestDone};
  BeginBusy();
  CancelB->OnClick = {this, &TFormMdi::CancelTransfer};
  StartTransferType();
}

bool TFormMdi::PrepareNextDownload() {
  for (;;) {
    if (DownloadList->Count() == 0) {
      Timer1->SetEnabled(false);
      return false;
    }
    String name = DownloadList->Get(0);
    DownloadList->Delete(0);
    listingSize_ = downloadSizes_.empty() ? -1 : downloadSizes_.front();
    if (!downloadSizes_.empty()) downloadSizes_.pop_front();
    String path, reason;
    if (!LocalPathIn(downloadFolder_, name, path, reason)) {
      AddLog("Error: Not downloaded: \"" + name + "\": " + reason);
      continue;
    }
    TReplaceAnswer answer = AskReplaceLocal(path, severalDownloads_);
    if (answer == raSkip) continue;
    if (answer == raCancel) {
      DownloadList->Clear();
      downloadSizes_.clear();
      continue;
    }
    Transferring = true;
    TransferSize = 0;
    sizeKnown_ = false;
    Ftp1->SetHostFileName(name);
    Ftp1->SetLocalFileName(path);
    CancelB->OnClick = {this, &TFormMdi::CancelTransfer};
    return true;
  }
}

void TFormMdi::DownloadRequestDone(TObject*, TFtpRequest request, WORD error) {
  bool more = false;
  if (error != 0) {
    if (cancelled_ && (request == ftpGetAsync || request == ftpSizeAsync || request == ftpTypeSetAsync)) {
      EndCancelledTransfer(false);
      return;
    }
    // Some servers refuse SIZE (in ASCII mode).
    if (request == ftpSizeAsync && Ftp1->GetConnected()) {
      if (TakeDownloadSize(error)) StartDownload();
      return;
    }
    RequestFailed(Ftp1->ErrorMessage());
    return;
  }
  TConnectionHost* host = host_;
  switch (request) {
    case ftpTypeSetAsync:
      if (cancelled_) {
        EndCancelledTransfer(false);
        break;
      }
      if (!PrepareNextDownload()) {
        ClearOperation();
        ResetTransferPanel();
        EndBusy();
        break;
      }
      Ftp1->SizeAsync();
      break;
    case ftpSizeAsync:
      if (TakeDownloadSize(error)) StartDownload();
      break;
    case ftpGetAsync:
      if (host) host->LocalFilesChanged();
      Transferring = false;
      if (cancelled_) {
        EndCancelledTransfer(false);
        break;
      }
      ResetTransferPanel();
      more = PrepareNextDownload();
      Timer1->SetEnabled(false);
      Timer1->Tag = 1;
      if (more) {
        Ftp1->SizeAsync();
      } else {
        ClearOperation();
        if (host) host->LocalFilesChanged();
        EndBusy();
      }
      break;
    case ftpDirAsync:
      ParseListing();
      if (host) host->LocalFilesChanged();
      ClearOperation();
      EndBusy();
      break;
    case ftpPwdAsync:
      RememberCurrentDir();
      ListAsync();
      break;
    case ftpConnectAsync:
      Ftp1->PwdAsync();
      break;
    case ftpRqAbort:
      RequestAborted();
      break;
    default:
      break;
  }
}

void TFormMdi::EndCancelledTransfer(bool upload) {
  Transferring = false;
  Timer1->SetEnabled(false);
  Timer1->Tag = 1;
  UploadList->Clear();
  DownloadList->Clear();
  downloadSizes_.clear();
  CancelRequested = false;
  SizeSpeed->SetCaption("Transfer Cancelled");
  if (upload) {
    // The server may hold part of the file now: its listing is read again.
    // Cancel stays this operation's until the listing is in.
    Ftp1->PwdAsync();
    return;
  }
  if (TConnectionHost* host = host_) host->LocalFilesChanged();
  CancelB->OnClick = {this, &TFormMdi::CancelBClick};
  cancelled_ = false;
  EndBusy();
}

String TFormMdi::PanelPath(const String& path) {
  TMemoryCanvas canvas;
  canvas.Font()->Assign(TransferFile->Font());
  return ShortenPath(path, TransferFile->Width() - 50, [&](const String& s) { return canvas.TextWidth(s); });
}

void TFormMdi::ShowUploadStart(int64_t position) {
  ShowTransferStart(true, Ftp1->HostFileName(), Ftp1->LocalFileName(), position, String());
}

void TFormMdi::ShowDownloadStart(int64_t position) {
  ShowTransferStart(false, Ftp1->HostFileName(), Ftp1->LocalFileName(), position, String());
}

void TFormMdi::ShowTransferStart(const String& from, const String& to, int64_t position) {
  TransferDone = 0;
  Prog1->SetPosition(sizeKnown_ && TransferSize > 0 ? static_cast<int>(position * 1000 / TransferSize) : 0);
  TransferFile->SetCaption(from);
  AsFile->SetCaption(to);
  // The file before it in a batch may have left them.
  Timer->SetCaption("");
  Percent->SetCaption("");
  Timer1->Tag = 1;
  Timer1->SetEnabled(true);
  ShowTransferProgress();
}

bool TFormMdi::TakeDownloadSize(WORD error) {
  if (cancelled_) {
    EndCancelledTransfer(false);
    return false;
  }
  if (error == 0) {
    TransferSize = Ftp1->SizeReply();
    sizeKnown_ = true;
  } else {
    TransferSize = std::max<int64_t>(listingSize_, 0);
    sizeKnown_ = listingSize_ >= 0;
  }
  return true;
}

void TFormMdi::StartDownload() {
  ShowDownloadStart(0);
  Ftp1->GetAsync();
}

void TFormMdi::ShowTransferProgress() {
  TProgressTexts t = ProgressTexts(TransferDone, TransferSize, sizeKnown_, Timer1->Tag);
  Prog1->SetPosition(t.Position);
  SizeSpeed->SetCaption(t.SizeSpeed);
  if (t.Complete) {
    for (TLabel* l : {TransferFile, AsFile, Timer, Percent}) l->SetCaption("");
    Timer1->SetEnabled(false);
    return;
  }
  if (TransferDone < 1) return;
  Timer->SetCaption(t.Timer);
  Percent->SetCaption(t.Percent);
}

void TFormMdi::Timer1Timer(TObject*) {
  ++Timer1->Tag;
  ShowTransferProgress();
}

void TFormMdi::Ftp1Progress(TObject*, int64_t count, bool& abort) {
  if (CancelRequested) {
    abort = true;
    ResumeOffset = 0;
    CancelRequested = false;
  } else {
    abort = false;
    if (Transferring) TransferDone = count;
  }
  TimeOut->Tag = 0;
}

void TFormMdi::Ftp1ReadyToTransmit(TObject*, bool& cancel) {
  if (CancelRequested) {
    cancel = true;
    ResumeOffset = 0;
    CancelRequested = false;
  } else {
    cancel = false;
  }
  TimeOut->Tag = 0;
}

void TFormMdi::CancelTransfer(TObject*) {
  if (CancelRequested) {
    // Pressed again before any data moved to take the first: the
    // connections close.
    Ftp1->AbortAsync();
    return;
  }
  // Nothing more of this operation starts, whenever the cancel takes effect.
  cancelled_ = true;
  bool queued = UploadList->Count() > 0 || DownloadList->Count() > 0;
  UploadList->Clear();
  DownloadList->Clear();
  downloadSizes_.clear();
  // Once the last file is in, only the listing is left: nothing to stop.
  if (!Transferring && !queued) return;
  // A transfer stops at its next block; the steps before one see cancelled_.
  CancelRequested = Transferring;
  Timer1->SetEnabled(false);
  Prog1->SetPosition(0);
  SizeSpeed->SetCaption("Transfer Cancelled");
  for (TLabel* l : {TransferFile, AsFile, Timer}) l->SetCaption("");
  // The window stays busy until the transfer has stopped and its chain
  // ended: nothing else may take the connection meanwhile.
}

// Byte offsets of converted text do not match on both sides: a resume runs
// only in binary mode.
bool TFormMdi::RefuseAsciiResume() {
  if (ComboMode->ItemIndex() == 0) return false;
  if (TConnectionHost* host = host_) host->ErrorBox("Resume works in Binary mode only.", "Resume Error");
  return true;
}

void TFormMdi::ResumeUpload(const String& localPath) {
  ResumeFile = localPath;
  ResumeUpload();
}

void TFormMdi::ResumeUpload() {
  if (!CanStartCommand()) return;
  if (ResumeFile.empty() || RefuseAsciiResume()) return;
  String why = NotUploadable(ResumeFile);
  if (!why.empty()) {
    AddLog("Error: " + why + ", not uploaded: " + ResumeFile);
    return;
  }
  cancelled_ = false;
  Ftp1->OnRequestDone = {this, &TFormMdi::ResumeUploadRequestDone};
  BeginBusy();
  CancelB->OnClick = {this, &TFormMdi::CancelTransfer};
  StartTransferType();
}

void TFormMdi::PrepareResumeUpload() {
  Transferring = true;
  TransferSize = std::max<int64_t>(FileSizeOf(ResumeFile), 0);
  sizeKnown_ = true;
  Ftp1->SetHostFileName(ExtractFileName(ResumeFile));
  Ftp1->SetLocalFileName(ResumeFile);
  CancelB->OnClick = {this, &TFormMdi::CancelTransfer};
}

void TFormMdi::ResumeUploadRequestDone(TObject*, TFtpRequest request, WORD error) {
  if (error != 0) {
    if (cancelled_ && (request == ftpRestPutAsync || request == ftpSizeAsync || request == ftpTypeSetAsync)) {
      EndCancelledTransfer(true);
      return;
    }
    RequestFailed(Ftp1->ErrorMessage());
    return;
  }
  switch (request) {
    case ftpTypeSetAsync:
      PrepareResumeUpload();
      Ftp1->SizeAsync();
      break;
    case ftpSizeAsync:
      if (cancelled_) {
        EndCancelledTransfer(true);
        break;
      }
      ResumeOffset = Ftp1->SizeReply();
      if (ResumeOffset >= TransferSize) {
        // The server's copy is not smaller: nothing is sent, and the file
        // stays armed for another try.
        AddLog("Nothing to resume: the server holds " + IntToStr(ResumeOffset) + " bytes of " +
               Ftp1->HostFileName() + ", the local file " + IntToStr(TransferSize) + " bytes");
        ResumeOffset = 0;
        ClearOperation();
        ResetTransferPanel();
        EndBusy();
        break;
      }
      Ftp1->SetRestartOffset(ResumeOffset);
      ShowUploadStart(ResumeOffset);
      Ftp1->RestPutAsync();
      break;
    case ftpRestPutAsync:
    case ftpPutAsync:
      Transferring = false;
      if (cancelled_) {
        EndCancelledTransfer(true);
        break;
      }
      ResumeOffset = 0;
      ResumeFile.clear();
      ResetTransferPanel();
      Ftp1->PwdAsync();
      break;
    case ftpRqAbort:
      RequestAborted();
      break;
    default:
      ListingEndStep(request);
      break;
  }
}

void TFormMdi::ResumeDownload() {
  if (!CanStartCommand()) return;
  TConnectionHost* host = host_;
  if (RemoteFiles->SelCount() != 1) {
    if (host) host->ErrorBox("You must select a single file to resume the download of.", "Resume Download Error");
    return;
  }
  if (RefuseAsciiResume()) return;
  String folder = host ? host->LocalFolder() : String();
  if (folder.empty() || !DirectoryExists(folder)) {
    if (host) host->InfoBox("Please select a folder on a local drive to download into.", "Download");
    return;
  }
  TListItem* it = RemoteFiles->Selected();
  const TDirItemData* data = TDirParser::ItemData(it);
  ResumeFile = data ? data->Name : it->Caption();
  String size = it->SubItems()->Count() > 0 ? it->SubItems()->Get(0) : String();
  listingSize_ = ListedSize(size);
  downloadFolder_ = folder;
  cancelled_ = false;
  Ftp1->OnRequestDone = {this, &TFormMdi::ResumeDownloadRequestDone};
  BeginBusy();
  CancelB->OnClick = {this, &TFormMdi::CancelTransfer};
  StartTransferType();
}

bool TFormMdi::PrepareResumeDownload() {
  String path, reason;
  if (!LocalPathIn(downloadFolder_, ResumeFile, path, reason)) {
    AddLog("Error: Not downloaded: \"" + ResumeFile + "\": " + reason);
    return false;
  }
  Transferring = true;
  ResumeOffset = FileExists(path) ? std::max<int64_t>(FileSizeOf(path), 0) : 0;
  TransferSize = 0;
  sizeKnown_ = false;
  Ftp1->SetHostFileName(ResumeFile);
  Ftp1->SetLocalFileName(path);
  CancelB->OnClick = {this, &TFormMdi::CancelTransfer};
  return true;
}

void TFormMdi::ResumeDownloadSized() {
  if (sizeKnown_ && TransferSize <= ResumeOffset) {
    AddLog("Nothing to resume: the local file holds " + IntToStr(ResumeOffset) + " bytes of " + ResumeFile +
           ", the server " + IntToStr(TransferSize) + " bytes");
    ResumeOffset = 0;
    ClearOperation();
    ResetTransferPanel();
    EndBusy();
    return;
  }
  // Nothing local yet: a plain download.
  if (ResumeOffset == 0) {
    StartDownload();
    return;
  }
  Ftp1->SetRestartOffset(ResumeOffset);
  ShowDownloadStart(ResumeOffset);
  Ftp1->RestGetAsync();
}

void TFormMdi::ResumeDownloadRequestDone(TObject*, TFtpRequest request, WORD error) {
  if (error != 0) {
    if (cancelled_ && (request == ftpRestGetAsync || request == ftpSizeAsync || request == ftpTypeSetAsync)) {
      EndCancelledTransfer(false);
      return;
    }
    // A server that refuses SIZE: the listing's size is the total.
    if (request == ftpSizeAsync && Ftp1->GetConnected()) {
      if (TakeDownloadSize(error)) ResumeDownloadSized();
      return;
    }
    RequestFailed(Ftp1->ErrorMessage());
    return;
  }
  TConnectionHost* host = host_;
  switch (request) {
    case ftpTypeSetAsync:
      if (!PrepareResumeDownload()) {
        ClearOperation();
        EndBusy();
        break;
      }
      Ftp1->SizeAsync();
      break;
    case ftpSizeAsync:
      if (TakeDownloadSize(error)) ResumeDownloadSized();
      break;
    case ftpRestGetAsync:
    case ftpGetAsync:
      Transferring = false;
      if (host) host->LocalFilesChanged();
      if (cancelled_) {
        EndCancelledTransfer(false);
        break;
      }
      ResumeOffset = 0;
      ResumeFile.clear();
      ResetTransferPanel();
      ClearOperation();
      EndBusy();
      break;
    case ftpRqAbort:
      RequestAborted();
      break;
    default:
      break;
  }
}

String TFormMdi::RawTransferFolder() {
  String folder = host_ ? host_->LocalFolder() : String();
  if (!folder.empty() && DirectoryExists(folder)) return folder;
  InfoBox("Please select a folder on a local drive to transfer with.", "Transfer");
  return String();
}

void TFormMdi::SendSTOR(const String& name) {
  if (name.empty()) return;
  String folder = RawTransferFolder();
  if (folder.empty()) return;
  String path, reason;
  if (!LocalPathIn(folder, name, path, reason)) {
    AddLog("Error: Not uploaded: \"" + name + "\": " + reason);
    return;
  }
  String why = NotUploadable(path);
  if (!why.empty()) {
    AddLog("Error: " + why + ", not uploaded: " + path);
    return;
  }
  if (!StartRawCommand()) return;
  cancelled_ = false;
  ResetTransferPanel();
  Transferring = true;
  int64_t size = FileSizeOf(path);
  if (size > 0) TransferSize = size;
  sizeKnown_ = true;
  Ftp1->SetHostFileName(name);
  Ftp1->SetLocalFileName(path);
  CancelB->OnClick = {this, &TFormMdi::CancelTransfer};
  RawStorPending = true;
  StartTransferType();
}

void TFormMdi::SendRETR(const String& name) {
  if (name.empty()) return;
  String folder = RawTransferFolder();
  if (folder.empty()) return;
  // The remote path's last part names the local file.
  String base = name.substr(name.rfind('/') == String::npos ? 0 : name.rfind('/') + 1);
  String path, reason;
  if (!LocalPathIn(folder, base, path, reason)) {
    AddLog("Error: Not downloaded: \"" + name + "\": " + reason);
    return;
  }
  // A local file of that name is replaced only when the user says so; the
  // connection may have changed while the question was open.
  if (!CanStartCommand()) return;
  replaceQuestion_.Reset();
  if (AskReplaceLocal(path, false) != raReplace || !StartRawCommand()) return;
  cancelled_ = false;
  ResetTransferPanel();
  Transferring = true;
  TransferSize = 0;
  sizeKnown_ = false;
  // No listing tells its size.
  listingSize_ = -1;
  Ftp1->SetHostFileName(name);
  Ftp1->SetLocalFileName(path);
  CancelB->OnClick = {this, &TFormMdi::CancelTransfer};
  RawStorPending = false;
  StartTransferType();
}

void TFormMdi::RawCommandRequestDone(TObject*, TFtpRequest request, WORD error) {
  bool transfer = request == ftpTypeSetAsync || request == ftpSizeAsync || request == ftpGetAsync ||
                  request == ftpPutAsync;
  if (error != 0) {
    if (cancelled_ && transfer) {
      bool upload = RawStorPending || request == ftpPutAsync;
      RawStorPending = false;
      EndCancelledTransfer(upload);
      return;
    }
    // A server without SIZE: the file comes without a known size.
    if (request == ftpSizeAsync && Ftp1->GetConnected()) {
      if (TakeDownloadSize(error)) StartDownload();
      return;
    }
    RawStorPending = false;
    RequestFailed(Ftp1->ErrorMessage());
    return;
  }
  TConnectionHost* host = host_;
  switch (request) {
    case ftpPwdAsync:
    case ftpDirAsync:
      // An upload's listing.
      ListingEndStep(request);
      break;
    case ftpTypeSetAsync:
      if (cancelled_) {
        bool upload = RawStorPending;
        RawStorPending = false;
        EndCancelledTransfer(upload);
      } else if (RawStorPending) {
        RawStorPending = false;
        ShowUploadStart(0);
        Ftp1->PutAsync();
      } else {
        Ftp1->SizeAsync();
      }
      break;
    case ftpSizeAsync:
      if (TakeDownloadSize(error)) StartDownload();
      break;
    case ftpGetAsync:
      if (host) host->LocalFilesChanged();
      Transferring = false;
      if (cancelled_) {
        EndCancelledTransfer(false);
        break;
      }
      ResetTransferPanel();
      Timer1->SetEnabled(false);
      Timer1->Tag = 1;
      ClearOperation();
      EndBusy();
      break;
    case ftpPutAsync:
      Transferring = false;
      if (cancelled_) {
        EndCancelledTransfer(true);
        break;
      }
      ResetTransferPanel();
      Timer1->SetEnabled(false);
      Timer1->Tag = 1;
      Ftp1->PwdAsync();
      break;
    case ftpRqAbort:
      RawStorPending = false;
      RequestAborted();
      break;
    default:
      ClearOperation();
      EndBusy();
      break;
  }
}
