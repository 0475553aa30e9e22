// The batch walks of the connection window: the upload of a local tree, and
// the download and delete of a remote one, on one run state (TBatchRun).
// The walk goes by absolute paths that PWD must confirm, and every run ends
// back in the directory it started in, with its listing and, when it
// stopped or left something out, its end box.
#include "Child.h"

#include <algorithm>

#include "Batchrun.h"

void TFormMdi::BatchUpload(const String& localFolder) {
  if (!CanStartCommand()) return;
  String folder = localFolder;
  if (folder.empty() || !DirectoryExists(folder)) {
    InfoBox("Please select a folder on a local drive to upload.", "Batch Upload");
    return;
  }
  if (!AskYesNo("This will upload all files and sub-directories of the folder:\n\n [" + folder +
                    "]\n\nAll files and sub-directories will be created on the server in\nthe current directory. "
                    "This can be a lengthy process.\nDo you want to continue?",
                "Continue?") ||
      !CanStartCommand())
    return;
  AddLog("Initiating batch upload operation");
  BatchDirs->Clear();
  BatchFiles->Clear();
  batch_ = std::make_unique<TBatchRun>();
  batch_->Kind = TBatchRun::bkUpload;
  // A drive root keeps its "\"; its contents, never the folder itself, go
  // into the current remote directory.
  String from = folder;
  if (folder.back() == '\\') {
    BatchBase = folder;
    from.pop_back();
  } else {
    BatchBase = folder + "\\";
  }
  BatchStartDir = CurrentDir;
  CollectLocalTree(from, 0);
  // Every folder before the folders inside it.
  BatchDirs->Sort();
  BatchFiles->Sort();
  batch_->Total = BatchFiles->Count();
  cancelled_ = false;
  BeginBusy();
  CancelB->OnClick = {this, &TFormMdi::BatchCancelClick};
  Ftp1->OnRequestDone = {this, &TFormMdi::BatchUploadRequestDone};
  if (BatchDirs->Count() > 0) {
    PrepareNextBatchDir();
    Ftp1->MkdAsync();
  } else if (BatchFiles->Count() > 0) {
    StartTransferType();
  } else {
    ClearOperation();
    EndBusy();
  }
}

void TFormMdi::CollectLocalTree(const String& folder, int depth) {
  TBatchRun& b = *batch_;
  if (depth > kBatchMaxDepth) {
    AddLog("Skipped (deeper than " + IntToStr(kBatchMaxDepth) + " levels): " + folder);
    ++b.Skipped;
    return;
  }
  WIN32_FIND_DATAW fd;
  std::wstring pattern = StringToWide(folder + "\\*");
  HANDLE h = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) {
    if (GetLastError() != ERROR_FILE_NOT_FOUND) {
      AddLog("Skipped (the folder cannot be read): " + folder);
      ++b.Skipped;
    }
    return;
  }
  do {
    std::wstring wide = fd.cFileName;
    if (wide == L"." || wide == L"..") continue;
    String name;
    if (!TryWideToString(wide.c_str(), -1, name)) {
      AddLog("Skipped (a name the code page cannot hold) in: " + folder);
      ++b.Skipped;
      continue;
    }
    String path = folder + "\\" + name;
    // Links and junctions: their targets may lie anywhere, or be the folder itself.
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      AddLog("Skipped (a link): " + path);
      ++b.Skipped;
      continue;
    }
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      CollectLocalTree(path, depth + 1);
      BatchDirs->Add(path);
    } else {
      BatchFiles->Add(path);
    }
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

String TFormMdi::ToRemotePath(const String& path) const {
  String rest = path.compare(0, BatchBase.size(), BatchBase) == 0 ? path.substr(BatchBase.size()) : path;
  std::replace(rest.begin(), rest.end(), '\\', '/');
  return rest;
}

bool TFormMdi::PrepareNextBatchDir() {
  if (BatchDirs->Count() == 0) return false;
  Transferring = false;
  Ftp1->SetHostFileName(ToRemotePath(BatchDirs->Get(0)));
  BatchDirs->Delete(0);
  return true;
}

bool TFormMdi::PrepareNextBatchFile() {
  TBatchRun& b = *batch_;
  ResetTransferPanel();
  CancelB->OnClick = {this, &TFormMdi::BatchCancelClick};
  while (BatchFiles->Count() > 0) {
    String path = BatchFiles->Get(0);
    BatchFiles->Delete(0);
    String why = NotUploadable(path);
    if (!why.empty()) {
      AddLog("Skipped (" + why + "): " + path);
      ++b.Skipped;
      continue;
    }
    Transferring = true;
    int64_t size = std::max<int64_t>(FileSizeOf(path), 0);
    if (size != 0) TransferSize = size;
    sizeKnown_ = true;
    Ftp1->SetHostFileName(ToRemotePath(path));
    Ftp1->SetLocalFileName(path);
    return true;
  }
  Timer1->SetEnabled(false);
  return false;
}

void TFormMdi::BatchUploadRequestDone(TObject*, TFtpRequest request, WORD error) {
  if (!batch_) return;
  TBatchRun& b = *batch_;
  int code = Ftp1->ReplyCode();
  bool connected = Ftp1->GetConnected();
  if (error != 0) {
    if (request == ftpPutAsync && cancelled_) {
      b.Incomplete = Ftp1->HostFileName();
      StopBatch("");
      return;
    }
    if (request == ftpMkdAsync && code == 550 && connected) {
      // The folder is there already.
    } else if (request == ftpPutAsync && (code == 550 || code == 553) && connected) {
      AddLog("Skipped (refused by the server): " + Ftp1->LocalFileName());
      ++b.Skipped;
      Transferring = false;
      Timer1->SetEnabled(false);
      if (b.Cancelled) {
        StopBatch("");
      } else if (PrepareNextBatchFile()) {
        ShowUploadStart(0);
        Ftp1->PutAsync();
      } else {
        FinishBatch();
      }
      return;
    } else {
      StopBatch(Ftp1->ErrorMessage());
      return;
    }
  }
  switch (request) {
    case ftpMkdAsync:
      Transferring = false;
      ++b.Folders;
      if (b.Cancelled) {
        StopBatch("");
        break;
      }
      if (PrepareNextBatchDir())
        Ftp1->MkdAsync();
      else
        StartTransferType();
      break;
    case ftpTypeSetAsync:
      if (b.Cancelled) {
        StopBatch("");
      } else if (PrepareNextBatchFile()) {
        ShowUploadStart(0);
        Ftp1->PutAsync();
      } else {
        FinishBatch();
      }
      break;
    case ftpPutAsync:
      Transferring = false;
      ++b.Done;
      Timer1->SetEnabled(false);
      Timer1->Tag = 1;
      if (cancelled_ || b.Cancelled) {
        StopBatch("");
      } else if (PrepareNextBatchFile()) {
        ShowUploadStart(0);
        Ftp1->PutAsync();
      } else {
        FinishBatch();
      }
      break;
    case ftpRqAbort:
      RequestAborted();
      break;
    default:
      break;
  }
}

void TFormMdi::BatchDownload() {
  if (!CanStartCommand()) return;
  TConnectionHost* host = host_;
  String folder = host ? host->LocalFolder() : String();
  if (folder.empty() || !DirectoryExists(folder)) {
    InfoBox("Please select a folder on a local drive to download into.", "Download");
    return;
  }
  if (!AskYesNo("This will download all files and sub-directories and recreate the directory structure\non your "
                "computer. This can be a lengthy process. Do you want to continue?",
                "Continue?") ||
      !CanStartCommand())
    return;
  AddLog("Initiating batch download operation");
  BatchDirs->Clear();
  BatchFiles->Clear();
  BatchBase = BatchStartDir = CurrentDir;
  batch_ = std::make_unique<TBatchRun>();
  batch_->Kind = TBatchRun::bkDownload;
  batch_->Parser = ConnectionParserKind(ServerType);
  batch_->Stack.push_back({CurrentDir, folder, 0});
  replaceQuestion_.Reset();
  cancelled_ = false;
  BeginBusy();
  CancelB->OnClick = {this, &TFormMdi::BatchCancelClick};
  Ftp1->OnRequestDone = {this, &TFormMdi::BatchDownloadRequestDone};
  NextBatchDownloadDir();
}

bool TFormMdi::EnterNextBatchDir() {
  TBatchRun& b = *batch_;
  if (b.Stack.empty()) return false;
  b.Current = b.Stack.back();
  b.Stack.pop_back();
  b.Files.clear();
  b.Written.clear();
  BatchFiles->Clear();
  if (b.Current.Depth > kBatchMaxDepth) {
    StopBatch("The tree goes deeper than " + IntToStr(kBatchMaxDepth) + " levels below " + BatchBase + ": " +
              b.Current.Remote);
    return true;
  }
  if (b.Seen.count(b.Current.Remote) != 0) {
    StopBatch("The directory " + b.Current.Remote + " came twice in the walk");
    return true;
  }
  Ftp1->SetHostDirName(b.Current.Remote);
  Ftp1->CwdAsync();
  return true;
}

void TFormMdi::NextBatchDownloadDir() {
  TBatchRun& b = *batch_;
  if (b.Cancelled) {
    StopBatch("");
    return;
  }
  CancelB->OnClick = {this, &TFormMdi::BatchCancelClick};
  if (!EnterNextBatchDir()) FinishBatch();
}

bool TFormMdi::BatchPwdMatches() {
  TBatchRun& b = *batch_;
  String reported = Ftp1->DirResult();
  if (WithoutTrailingSlash(reported) == WithoutTrailingSlash(b.Current.Remote)) return true;
  StopBatch("After CWD " + b.Current.Remote + " the server reports the directory " + reported +
            ": the walk stops");
  return false;
}

void TFormMdi::CollectRemoteFiles(const TDirRows& rows) {
  TBatchRun& b = *batch_;
  bool download = b.Kind == TBatchRun::bkDownload;
  b.Files.clear();
  BatchFiles->Clear();
  // The local path of a name in the current folder; false (logged once)
  // when it has none or a name written already differs from it only in
  // case. A folder without one is left out with everything in it.
  auto localPath = [&](const String& name, const String& remote, String& path, bool folder) {
    String reason;
    if (!LocalPathIn(b.Current.Local, name, path, reason)) {
      AddLog("Error: Not downloaded: \"" + remote + "\"" + (folder ? " with everything in it" : "") + ": " + reason);
      ++b.Skipped;
      return false;
    }
    if (!b.Written.insert(AnsiUpperCase(name)).second) {
      AddLog("Skipped (its name differs only in case from one written already): " + remote);
      ++b.Skipped;
      return false;
    }
    return true;
  };
  auto skip = [&](const String& why, const String& remote) {
    AddLog("Skipped (" + why + "): " + remote);
    ++b.Skipped;
  };
  std::vector<TBatchRun::TDir> below;
  for (const TDirRow& r : rows.Directories) {
    if (r.Kind == dekUp) continue;
    String name = r.Name, remote = JoinRemote(b.Current.Remote, name);
    if (!SendableName(name)) {
      skip("a name that cannot be sent", remote);
      continue;
    }
    if (r.Kind == dekLink) {
      // Never entered: a delete takes the link itself away.
      if (download)
        skip("a link", remote);
      else
        b.Files.push_back(r);
      continue;
    }
    String path;
    if (download && !localPath(name, remote, path, true)) continue;
    below.push_back({remote, path, b.Current.Depth + 1});
  }
  for (const TDirRow& r : rows.Files) {
    String name = r.Name, remote = JoinRemote(b.Current.Remote, name);
    if (!SendableName(name)) {
      skip("a name that cannot be sent", remote);
      continue;
    }
    if (download) {
      if (SpecialRow(r, b.Parser)) {
        skip("not a plain file", remote);
        continue;
      }
      String path;
      if (!localPath(name, remote, path, false)) continue;
    }
    b.Files.push_back(r);
  }
  for (const TDirRow& r : b.Files) BatchFiles->Add(r.Name);
  // The first listed is the first entered.
  for (auto it = below.rbegin(); it != below.rend(); ++it) b.Stack.push_back(*it);
  if (download) {
    if (b.Files.empty())
      NextBatchDownloadDir();
    else
      StartTransferType();
  } else if (PrepareNextBatchDelete()) {
    Ftp1->DeleAsync();
  } else {
    NextBatchDeleteDir();
  }
}

bool TFormMdi::PrepareNextBatchDownload() {
  TBatchRun& b = *batch_;
  CancelB->OnClick = {this, &TFormMdi::BatchCancelClick};
  while (!b.Files.empty()) {
    TDirRow row = b.Files.front();
    b.Files.pop_front();
    if (BatchFiles->Count() > 0) BatchFiles->Delete(0);
    String name = row.Name, path, reason;
    if (!LocalPathIn(b.Current.Local, name, path, reason)) continue;
    if (DirectoryExists(path)) {
      AddLog("Skipped (a local folder has its name): " + path);
      ++b.Skipped;
      continue;
    }
    if (FileExists(path)) {
      TReplaceAnswer answer = AskReplaceLocal(path, true);
      if (!batch_) return false;
      if (answer == raCancel) {
        StopBatch("");
        return false;
      }
      if (answer == raSkip) {
        ++b.Skipped;
        continue;
      }
    }
    listingSize_ = ListedSize(row.Size);
    Transferring = true;
    TransferSize = 0;
    sizeKnown_ = false;
    Ftp1->SetHostFileName(name);
    Ftp1->SetLocalFileName(path);
    return true;
  }
  Timer1->SetEnabled(false);
  return false;
}

void TFormMdi::BatchDownloadRequestDone(TObject*, TFtpRequest request, WORD error) {
  if (!batch_) return;
  TBatchRun& b = *batch_;
  // The local file could not be opened (the client sent no RETR): a name
  // the local disk cannot hold is left out like the names refused before.
  bool notOpened = false;
  if (error != 0) {
    notOpened = request == ftpGetAsync && Ftp1->ErrorMessage().rfind("Unable to open local file", 0) == 0;
    if (request == ftpGetAsync && !notOpened && FileExists(Ftp1->LocalFileName())) b.Incomplete = Ftp1->LocalFileName();
    if (cancelled_ && (request == ftpGetAsync || request == ftpSizeAsync || request == ftpTypeSetAsync)) {
      StopBatch("");
      return;
    }
    // A server that refuses SIZE.
    if (request == ftpSizeAsync && Ftp1->GetConnected()) {
      if (TakeDownloadSize(error)) StartDownload();
      return;
    }
    if (!notOpened || !Ftp1->GetConnected()) {
      StopBatch(Ftp1->ErrorMessage());
      return;
    }
    AddLog("Error: Not downloaded: \"" + JoinRemote(b.Current.Remote, Ftp1->HostFileName()) +
           "\": the local file cannot be written");
    ++b.Skipped;
  }
  switch (request) {
    case ftpCwdAsync:
      Ftp1->PwdAsync();
      break;
    case ftpPwdAsync: {
      if (!BatchPwdMatches()) break;
      RememberCurrentDir();
      b.Seen.insert(b.Current.Remote);
      b.Visited.push_back(b.Current.Remote);
      BatchDirs->Add(b.Current.Remote);
      if (b.Current.Depth > 0 && !CreateDirectoryA(b.Current.Local.c_str(), nullptr) &&
          !DirectoryExists(b.Current.Local)) {
        AddLog("Skipped with everything in it (the local folder cannot be made): " + b.Current.Local);
        ++b.Skipped;
        ClearListItems();
        NextBatchDownloadDir();
        break;
      }
      if (b.Current.Depth > 0) ++b.Folders;
      ListAsync();
      break;
    }
    case ftpDirAsync:
      b.WaitingRows = true;
      ParseListing();
      break;
    case ftpTypeSetAsync:
    case ftpGetAsync:
      // The panel and its timer go on to the next file of the folder.
      if (request == ftpGetAsync) {
        Transferring = false;
        if (!notOpened) ++b.Done;
      }
      if (cancelled_ || b.Cancelled) {
        StopBatch("");
      } else if (PrepareNextBatchDownload()) {
        Ftp1->SizeAsync();
      } else if (batch_ && !batch_->Ending) {
        ResetTransferPanel();
        NextBatchDownloadDir();
      }
      break;
    case ftpSizeAsync:
      if (TakeDownloadSize(error)) StartDownload();
      break;
    case ftpRqAbort:
      RequestAborted();
      break;
    default:
      break;
  }
}

void TFormMdi::BatchDelete() {
  if (!CanStartCommand()) return;
  TListItem* item = RemoteDirs->Selected();
  if (!item) return;
  const TDirItemData* data = TDirParser::ItemData(item);
  bool up = data ? data->Kind == dekUp : item->Caption() == "..";
  bool link = data && data->Kind == dekLink;
  String name = RowName(item);
  if (!AskYesNo("Are you sure you want to delete all files and sub-directories from the server?", "Continue?")) return;
  if (up) {
    InfoBox("You can not delete the up directory symbol!", "Come on now...");
    return;
  }
  if (!CanStartCommand()) return;
  if (!SendableName(name)) {
    AddLog("Error: Not deleted: \"" + name + "\": the name cannot be sent");
    return;
  }
  String target = JoinRemote(CurrentDir, name);
  AddLog("Initiating batch delete operation");
  BatchDirs->Clear();
  BatchFiles->Clear();
  BatchBase = target;
  BatchStartDir = CurrentDir;
  batch_ = std::make_unique<TBatchRun>();
  batch_->Kind = TBatchRun::bkDelete;
  batch_->Parser = ConnectionParserKind(ServerType);
  cancelled_ = false;
  BeginBusy();
  CancelB->OnClick = {this, &TFormMdi::BatchCancelClick};
  Ftp1->OnRequestDone = {this, &TFormMdi::BatchDeleteRequestDone};
  if (link) {
    // A link goes itself; what it points to stays.
    batch_->LinkOnly = true;
    Ftp1->SetHostFileName(name);
    Ftp1->DeleAsync();
    return;
  }
  batch_->Stack.push_back({target, String(), 0});
  NextBatchDeleteDir();
}

bool TFormMdi::PrepareNextBatchDelete() {
  TBatchRun& b = *batch_;
  CancelB->OnClick = {this, &TFormMdi::BatchCancelClick};
  if (b.Files.empty()) return false;
  Transferring = false;
  String name = b.Files.front().Name;
  b.Files.pop_front();
  if (BatchFiles->Count() > 0) BatchFiles->Delete(0);
  Ftp1->SetHostFileName(name);
  TransferFile->SetCaption("Deleting: " + JoinRemote(b.Current.Remote, name));
  ShowDeleteCount();
  return true;
}

bool TFormMdi::PrepareNextRemoveDir() {
  TBatchRun& b = *batch_;
  String base = BatchBase + "/";
  while (!b.Remove.empty()) {
    String path = b.Remove.back();
    b.Remove.pop_back();
    // Only the tree chosen, whatever the walk met.
    if (path != BatchBase && path.compare(0, base.size(), base) != 0) continue;
    Transferring = false;
    Ftp1->SetHostFileName(path);
    TransferFile->SetCaption("Deleting: " + path);
    ShowDeleteCount();
    return true;
  }
  return false;
}

void TFormMdi::NextBatchDeleteDir() {
  TBatchRun& b = *batch_;
  if (b.Cancelled) {
    StopBatch("");
    return;
  }
  if (EnterNextBatchDir()) return;
  // Out of the tree, then its directories, the last visited first.
  b.Removing = true;
  b.Remove = b.Visited;
  Ftp1->SetHostDirName(BatchStartDir);
  Ftp1->CwdAsync();
}

void TFormMdi::BatchDeleteRequestDone(TObject*, TFtpRequest request, WORD error) {
  if (!batch_) return;
  TBatchRun& b = *batch_;
  if (error != 0) {
    StopBatch(Ftp1->ErrorMessage());
    return;
  }
  switch (request) {
    case ftpCwdAsync:
      if (!b.Removing) {
        Ftp1->PwdAsync();
      } else if (PrepareNextRemoveDir()) {
        Ftp1->RmdAsync();
      } else {
        AddLog("Completed batch delete operation");
        FinishBatch();
      }
      break;
    case ftpPwdAsync:
      if (!BatchPwdMatches()) break;
      RememberCurrentDir();
      b.Seen.insert(b.Current.Remote);
      b.Visited.push_back(b.Current.Remote);
      BatchDirs->Add(b.Current.Remote);
      ListAsync();
      break;
    case ftpDirAsync:
      b.WaitingRows = true;
      ParseListing();
      break;
    case ftpDeleAsync:
      Transferring = false;
      ++b.Done;
      if (b.LinkOnly) {
        AddLog("Completed batch delete operation");
        FinishBatch();
      } else if (b.Cancelled) {
        StopBatch("");
      } else if (PrepareNextBatchDelete()) {
        Ftp1->DeleAsync();
      } else {
        NextBatchDeleteDir();
      }
      break;
    case ftpRmdAsync:
      Transferring = false;
      ++b.Folders;
      if (b.Cancelled) {
        StopBatch("");
      } else if (PrepareNextRemoveDir()) {
        Ftp1->RmdAsync();
      } else {
        AddLog("Completed batch delete operation");
        FinishBatch();
      }
      break;
    case ftpRqAbort:
      RequestAborted();
      break;
    default:
      break;
  }
}

String TFormMdi::BatchCount() const { return batch_ ? BatchCountText(*batch_) : String(); }

void TFormMdi::ShowDeleteCount() {
  if (batch_) AsFile->SetCaption("Files removed: " + IntToStr(batch_->Done));
}

void TFormMdi::BatchCancelClick(TObject* sender) {
  if (!batch_) {
    CancelBClick(sender);
    return;
  }
  // Only the listing is left once the batch ends.
  if (batch_->Ending) return;
  // The batch stops once the command now running is answered.
  batch_->Cancelled = true;
  if (Transferring) {
    CancelTransfer(sender);
    return;
  }
  SizeSpeed->SetCaption("Cancelling...");
}

void TFormMdi::NoteBatchStop(const String& error) {
  TBatchRun& b = *batch_;
  b.Stopped = error.empty() ? String("cancelled") : error;
  if (!b.Walks()) return;
  if (b.Removing)
    b.Where = Ftp1->HostFileName();
  else if (Transferring)
    b.Where = JoinRemote(b.Current.Remote, Ftp1->HostFileName());
  else
    b.Where = b.Current.Remote;
  // The walk's own errors name the place already.
  if (!error.empty() && error.find(b.Where) != String::npos) b.Where.clear();
}

void TFormMdi::StopBatch(const String& error) {
  TBatchRun& b = *batch_;
  if (b.Ending) return;
  b.Ending = true;
  NoteBatchStop(error);
  if (!error.empty()) AddLog("Error: " + error);
  AddLog(BatchStopLine(b, error.empty()));
  if (!b.Incomplete.empty()) AddLog("Incomplete file: " + b.Incomplete);
  if (!Ftp1->GetConnected()) {
    String message = Ftp1->ErrorMessage();
    String caption = BatchCaption(b), summary = BatchSummary(b);
    RequestFailed(message.empty() ? String("Disconnected") : message);
    if (TConnectionHost* host = host_) host->LocalFilesChanged();
    InfoBox(summary, caption);
    return;
  }
  b.Ending = false;
  FinishBatch();
}

void TFormMdi::FinishBatch() {
  TBatchRun& b = *batch_;
  b.Ending = true;
  Transferring = false;
  // A cancel that no transfer took must not stop the listing.
  CancelRequested = false;
  Timer1->SetEnabled(false);
  Ftp1->OnRequestDone = {this, &TFormMdi::BatchEndRequestDone};
  // An upload never left the start; a delete is back there for its removals.
  if (b.Kind == TBatchRun::bkUpload || b.Removing || b.LinkOnly) {
    Ftp1->PwdAsync();
    return;
  }
  Ftp1->SetHostDirName(BatchStartDir);
  Ftp1->CwdAsync();
}

void TFormMdi::BatchEndRequestDone(TObject*, TFtpRequest request, WORD error) {
  if (error != 0) {
    String caption = batch_ ? BatchCaption(*batch_) : String();
    String summary = batch_ ? BatchSummary(*batch_) : String();
    RequestFailed(Ftp1->ErrorMessage());
    if (!summary.empty()) InfoBox(summary, caption);
    return;
  }
  switch (request) {
    case ftpCwdAsync:
      Ftp1->PwdAsync();
      break;
    case ftpPwdAsync:
      RememberCurrentDir();
      ListAsync();
      break;
    case ftpDirAsync: {
      ParseListing();
      std::unique_ptr<TBatchRun> run = std::move(batch_);
      TConnectionHost* host = host_;
      bool done = run && run->Stopped.empty();
      if (done && run->Kind == TBatchRun::bkUpload)
        AddLog("Completed batch upload operation" +
               (run->Skipped > 0 ? " (" + IntToStr(run->Skipped) + " files skipped)" : String()));
      if (done && run->Kind == TBatchRun::bkDownload) AddLog("Completed batch download operation");
      ClearOperation();
      ResetTransferPanel();
      EndBusy();
      if (run && run->Kind == TBatchRun::bkDownload && host) host->LocalFilesChanged();
      // A run that stopped or left something out says so; a full one ends quietly.
      if (String summary = run ? BatchSummary(*run) : String(); !summary.empty()) InfoBox(summary, BatchCaption(*run));
      break;
    }
    case ftpRqAbort:
      RequestAborted();
      break;
    default:
      break;
  }
}
