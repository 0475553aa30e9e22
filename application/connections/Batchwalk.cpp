#include "Batchwalk.h"

#include <algorithm>

#include "application/connections/Connectiontexts.h"

// ---------------------------------------------------------------- starters

void TBatchWalk::BatchUpload(TConnectionPort* port, const String& localFolder) {
  if (!port->CanStartCommand()) return;
  String folder = localFolder;
  if (folder.empty() || !DirectoryExists(folder)) {
    port->InfoBox("Please select a folder on a local drive to upload.", "Batch Upload");
    return;
  }
  if (!port->AskYesNo("This will upload all files and sub-directories of the folder:\n\n [" + folder +
                          "]\n\nAll files and sub-directories will be created on the server in\nthe current "
                          "directory. This can be a lengthy process.\nDo you want to continue?",
                      "Continue?") ||
      !port->CanStartCommand())
    return;
  port->AddLog("Initiating batch upload operation");
  auto walk = std::make_shared<TBatchWalk>(port, TBatchRun::bkUpload);
  // A drive root keeps its "\"; its contents, never the folder itself, go
  // into the current remote directory.
  String from = folder;
  if (folder.back() == '\\') {
    walk->BatchBase = folder;
    from.pop_back();
  } else {
    walk->BatchBase = folder + "\\";
  }
  walk->BatchStartDir = port->RemoteDir();
  walk->CollectLocalTree(from, 0);
  // Every folder before the folders inside it.
  walk->batchDirs_.Sort();
  walk->batchFiles_.Sort();
  walk->run_.Total = walk->batchFiles_.Count();
  port->RunOperation(walk);
}

void TBatchWalk::BatchDownload(TConnectionPort* port) {
  if (!port->CanStartCommand()) return;
  String folder = port->LocalFolder();
  if (folder.empty() || !DirectoryExists(folder)) {
    port->InfoBox("Please select a folder on a local drive to download into.", "Download");
    return;
  }
  if (!port->AskYesNo("This will download all files and sub-directories and recreate the directory structure\non "
                      "your computer. This can be a lengthy process. Do you want to continue?",
                      "Continue?") ||
      !port->CanStartCommand())
    return;
  port->AddLog("Initiating batch download operation");
  auto walk = std::make_shared<TBatchWalk>(port, TBatchRun::bkDownload);
  walk->BatchBase = walk->BatchStartDir = port->RemoteDir();
  walk->run_.Parser = port->ParserKind();
  walk->run_.Stack.push_back({walk->BatchStartDir, folder, 0});
  port->RunOperation(walk);
}

void TBatchWalk::BatchDelete(TConnectionPort* port) {
  if (!port->CanStartCommand()) return;
  TConnectionPort::TDirRowChoice row;
  if (!port->SelectedDirRow(row)) return;
  if (!port->AskYesNo("Are you sure you want to delete all files and sub-directories from the server?", "Continue?"))
    return;
  if (row.Up) {
    port->InfoBox("You can not delete the up directory symbol!", "Come on now...");
    return;
  }
  if (!port->CanStartCommand()) return;
  if (!SendableName(row.Name)) {
    port->AddLog("Error: Not deleted: \"" + row.Name + "\": the name cannot be sent");
    return;
  }
  String start = port->RemoteDir(), target = JoinRemote(start, row.Name);
  port->AddLog("Initiating batch delete operation");
  auto walk = std::make_shared<TBatchWalk>(port, TBatchRun::bkDelete);
  walk->BatchBase = target;
  walk->BatchStartDir = start;
  walk->run_.Parser = port->ParserKind();
  // A link goes itself; what it points to stays.
  walk->run_.LinkOnly = row.Link;
  if (row.Link)
    walk->hostFile_ = row.Name;
  else
    walk->run_.Stack.push_back({target, String(), 0});
  port->RunOperation(walk);
}

void TBatchWalk::Start() {
  switch (run_.Kind) {
    case TBatchRun::bkUpload:
      if (PrepareNextBatchDir())
        Send(ftpMkdAsync, hostFile_);
      else if (batchFiles_.Count() > 0)
        port_->SendRequest(ftpTypeSetAsync);
      else
        port_->EndOperation();
      break;
    case TBatchRun::bkDownload:
      NextBatchDownloadDir();
      break;
    case TBatchRun::bkDelete:
      if (run_.LinkOnly)
        Send(ftpDeleAsync, hostFile_);
      else
        NextBatchDeleteDir();
      break;
  }
}

void TBatchWalk::Send(TFtpRequest request, const String& remote, const String& local) {
  hostFile_ = remote;
  if (!local.empty()) localFile_ = local;
  port_->SendRequest(request, remote, local);
}

void TBatchWalk::RequestDone(TFtpRequest request, WORD error) {
  if (timedOut_) return;
  // The user's abort ended the request.
  if (request == ftpRqAbort && error == 0) {
    port_->RequestAborted();
    return;
  }
  if (atEnd_) {
    BatchEndRequestDone(request, error);
    return;
  }
  switch (run_.Kind) {
    case TBatchRun::bkUpload:
      BatchUploadRequestDone(request, error);
      break;
    case TBatchRun::bkDownload:
      BatchDownloadRequestDone(request, error);
      break;
    case TBatchRun::bkDelete:
      BatchDeleteRequestDone(request, error);
      break;
  }
}

// ---------------------------------------------------------------- upload

void TBatchWalk::CollectLocalTree(const String& folder, int depth) {
  if (depth > kBatchMaxDepth) {
    port_->AddLog("Skipped (deeper than " + IntToStr(kBatchMaxDepth) + " levels): " + folder);
    ++run_.Skipped;
    return;
  }
  WIN32_FIND_DATAW fd;
  std::wstring pattern = StringToWide(folder + "\\*");
  HANDLE h = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) {
    if (GetLastError() != ERROR_FILE_NOT_FOUND) {
      port_->AddLog("Skipped (the folder cannot be read): " + folder);
      ++run_.Skipped;
    }
    return;
  }
  do {
    std::wstring wide = fd.cFileName;
    if (wide == L"." || wide == L"..") continue;
    String name;
    if (!TryWideToString(wide.c_str(), -1, name)) {
      port_->AddLog("Skipped (a name the code page cannot hold) in: " + folder);
      ++run_.Skipped;
      continue;
    }
    String path = folder + "\\" + name;
    // Links and junctions: their targets may lie anywhere, or be the folder itself.
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      port_->AddLog("Skipped (a link): " + path);
      ++run_.Skipped;
      continue;
    }
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      CollectLocalTree(path, depth + 1);
      batchDirs_.Add(path);
    } else {
      batchFiles_.Add(path);
    }
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

String TBatchWalk::ToRemotePath(const String& path) const {
  String rest = path.compare(0, BatchBase.size(), BatchBase) == 0 ? path.substr(BatchBase.size()) : path;
  std::replace(rest.begin(), rest.end(), '\\', '/');
  return rest;
}

bool TBatchWalk::PrepareNextBatchDir() {
  if (batchDirs_.Count() == 0) return false;
  port_->SetTransferring(false);
  hostFile_ = ToRemotePath(batchDirs_.Get(0));
  batchDirs_.Delete(0);
  return true;
}

bool TBatchWalk::PrepareNextBatchFile() {
  port_->ResetTransferPanel();
  while (batchFiles_.Count() > 0) {
    String path = batchFiles_.Get(0);
    batchFiles_.Delete(0);
    String why = NotUploadable(path);
    if (!why.empty()) {
      port_->AddLog("Skipped (" + why + "): " + path);
      ++run_.Skipped;
      continue;
    }
    port_->SetTransferring(true);
    int64_t size = std::max<int64_t>(FileSizeOf(path), 0);
    port_->SetTransferSize(size != 0 ? size : -1, true);
    hostFile_ = ToRemotePath(path);
    localFile_ = path;
    return true;
  }
  port_->StopTransferTimer();
  return false;
}

void TBatchWalk::NextBatchUpload() {
  if (run_.Cancelled) {
    StopBatch("");
  } else if (PrepareNextBatchFile()) {
    port_->ShowTransferStart(true, hostFile_, localFile_, 0, BatchCountText(run_));
    Send(ftpPutAsync, hostFile_, localFile_);
  } else {
    FinishBatch();
  }
}

void TBatchWalk::BatchUploadRequestDone(TFtpRequest request, WORD error) {
  int code = port_->ClientReplyCode();
  bool connected = port_->ClientConnected();
  if (error != 0) {
    if (request == ftpPutAsync && fileCancelled_) run_.Incomplete = hostFile_;
    if ((request == ftpPutAsync && fileCancelled_) || CancelTakesClose()) {
      StopBatch("");
      return;
    }
    if (request == ftpMkdAsync && code == 550 && connected) {
      // The folder is there already.
    } else if (request == ftpPutAsync && (code == 550 || code == 553) && connected) {
      port_->AddLog("Skipped (refused by the server): " + localFile_);
      ++run_.Skipped;
      port_->SetTransferring(false);
      port_->StopTransferTimer();
      NextBatchUpload();
      return;
    } else {
      StopBatch(port_->ClientError());
      return;
    }
  }
  switch (request) {
    case ftpMkdAsync:
      port_->SetTransferring(false);
      ++run_.Folders;
      if (run_.Cancelled)
        StopBatch("");
      else if (PrepareNextBatchDir())
        Send(ftpMkdAsync, hostFile_);
      else
        port_->SendRequest(ftpTypeSetAsync);
      break;
    case ftpTypeSetAsync:
      NextBatchUpload();
      break;
    case ftpPutAsync:
      port_->SetTransferring(false);
      ++run_.Done;
      port_->StopTransferTimer();
      NextBatchUpload();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- the remote walk

bool TBatchWalk::EnterNextBatchDir() {
  TBatchRun& b = run_;
  if (b.Stack.empty()) return false;
  b.Current = b.Stack.back();
  b.Stack.pop_back();
  b.Files.clear();
  b.Written.clear();
  if (b.Current.Depth > kBatchMaxDepth) {
    StopBatch("The tree goes deeper than " + IntToStr(kBatchMaxDepth) + " levels below " + BatchBase + ": " +
              b.Current.Remote);
    return true;
  }
  if (b.Seen.count(b.Current.Remote) != 0) {
    StopBatch("The directory " + b.Current.Remote + " came twice in the walk");
    return true;
  }
  port_->SendRequest(ftpCwdAsync, b.Current.Remote);
  return true;
}

void TBatchWalk::NextBatchDir() {
  if (run_.Kind == TBatchRun::bkDownload)
    NextBatchDownloadDir();
  else
    NextBatchDeleteDir();
}

void TBatchWalk::NextBatchDownloadDir() {
  if (run_.Cancelled) {
    StopBatch("");
    return;
  }
  if (!EnterNextBatchDir()) FinishBatch();
}

void TBatchWalk::NextBatchDeleteDir() {
  if (run_.Cancelled) {
    StopBatch("");
    return;
  }
  if (EnterNextBatchDir()) return;
  // Out of the tree, then its directories, the last visited first.
  run_.Removing = true;
  run_.Remove = run_.Visited;
  port_->SendRequest(ftpCwdAsync, BatchStartDir);
}

bool TBatchWalk::BatchPwdMatches() {
  String reported = port_->ClientDirResult();
  if (WithoutTrailingSlash(reported) == WithoutTrailingSlash(run_.Current.Remote)) return true;
  StopBatch("After CWD " + run_.Current.Remote + " the server reports the directory " + reported +
            ": the walk stops");
  return false;
}

bool TBatchWalk::EnteredBatchDir() {
  if (!BatchPwdMatches()) return false;
  port_->RememberCurrentDir();
  run_.Seen.insert(run_.Current.Remote);
  run_.Visited.push_back(run_.Current.Remote);
  return true;
}

void TBatchWalk::CollectRemoteFiles(const TDirRows& rows) {
  TBatchRun& b = run_;
  bool download = b.Kind == TBatchRun::bkDownload;
  b.Files.clear();
  // The local path of a name in the current folder; false (logged once)
  // when it has none or a name written already differs from it only in
  // case. A folder without one is left out with everything in it.
  auto localPath = [&](const String& name, const String& remote, String& path, bool folder) {
    String reason;
    if (!LocalPathIn(b.Current.Local, name, path, reason)) {
      port_->AddLog("Error: Not downloaded: \"" + remote + "\"" + (folder ? " with everything in it" : "") + ": " +
                    reason);
      ++b.Skipped;
      return false;
    }
    if (!b.Written.insert(AnsiUpperCase(name)).second) {
      port_->AddLog("Skipped (its name differs only in case from one written already): " + remote);
      ++b.Skipped;
      return false;
    }
    return true;
  };
  auto skip = [&](const String& why, const String& remote) {
    port_->AddLog("Skipped (" + why + "): " + remote);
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
  // The first listed is the first entered.
  for (auto it = below.rbegin(); it != below.rend(); ++it) b.Stack.push_back(*it);
  if (download) {
    if (b.Files.empty())
      NextBatchDownloadDir();
    else
      port_->SendRequest(ftpTypeSetAsync);
  } else if (b.Cancelled) {
    // No file goes once the user cancelled.
    StopBatch("");
  } else if (PrepareNextBatchDelete()) {
    Send(ftpDeleAsync, hostFile_);
  } else {
    NextBatchDeleteDir();
  }
}

// ---------------------------------------------------------------- download

bool TBatchWalk::PrepareNextBatchDownload() {
  TBatchRun& b = run_;
  while (!b.Files.empty()) {
    TDirRow row = b.Files.front();
    b.Files.pop_front();
    String name = row.Name, path, reason;
    if (!LocalPathIn(b.Current.Local, name, path, reason)) continue;
    if (DirectoryExists(path)) {
      port_->AddLog("Skipped (a local folder has its name): " + path);
      ++b.Skipped;
      continue;
    }
    if (FileExists(path)) {
      TReplaceAnswer answer = port_->AskReplaceLocal(path, true);
      // The connection went while the question was open.
      if (b.Ending) return false;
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
    port_->SetTransferring(true);
    port_->SetTransferSize(0, false);
    hostFile_ = name;
    localFile_ = path;
    return true;
  }
  port_->StopTransferTimer();
  return false;
}

void TBatchWalk::NextBatchDownload() {
  if (run_.Cancelled) {
    StopBatch("");
  } else if (PrepareNextBatchDownload()) {
    Send(ftpSizeAsync, hostFile_);
  } else if (!run_.Ending) {
    port_->ResetTransferPanel();
    NextBatchDownloadDir();
  }
}

bool TBatchWalk::TakeDownloadSize(WORD error) {
  if (run_.Cancelled) {
    StopBatch("");
    return false;
  }
  // A refused SIZE: the listing's size, when it gave one.
  if (error == 0)
    port_->SetTransferSize(port_->ClientSizeReply(), true);
  else
    port_->SetTransferSize(std::max<int64_t>(listingSize_, 0), listingSize_ >= 0);
  return true;
}

void TBatchWalk::StartDownload() {
  port_->ShowTransferStart(false, hostFile_, localFile_, 0, BatchCountText(run_));
  Send(ftpGetAsync, hostFile_, localFile_);
}

void TBatchWalk::BatchDownloadRequestDone(TFtpRequest request, WORD error) {
  TBatchRun& b = run_;
  // The local file could not be opened (the client sent no RETR): a name
  // the local disk cannot hold is left out like the names refused before.
  bool notOpened = false;
  if (error != 0) {
    bool connected = port_->ClientConnected();
    notOpened = request == ftpGetAsync && port_->ClientError().rfind("Unable to open local file", 0) == 0;
    if (request == ftpGetAsync && !notOpened && FileExists(localFile_)) b.Incomplete = localFile_;
    if ((fileCancelled_ && (request == ftpGetAsync || request == ftpSizeAsync || request == ftpTypeSetAsync)) ||
        CancelTakesClose()) {
      StopBatch("");
      return;
    }
    // A server that refuses SIZE.
    if (request == ftpSizeAsync && connected) {
      if (TakeDownloadSize(error)) StartDownload();
      return;
    }
    if (!notOpened || !connected) {
      StopBatch(port_->ClientError());
      return;
    }
    port_->AddLog("Error: Not downloaded: \"" + JoinRemote(b.Current.Remote, hostFile_) +
                  "\": the local file cannot be written");
    ++b.Skipped;
  }
  switch (request) {
    case ftpCwdAsync:
      port_->SendRequest(ftpPwdAsync);
      break;
    case ftpPwdAsync:
      if (!EnteredBatchDir()) break;
      if (b.Current.Depth > 0) {
        bool made = CreateDirectoryA(b.Current.Local.c_str(), nullptr);
        if (!made && !DirectoryExists(b.Current.Local)) {
          port_->AddLog("Skipped with everything in it (the local folder cannot be made): " + b.Current.Local);
          ++b.Skipped;
          port_->ClearListItems();
          NextBatchDownloadDir();
          break;
        }
        // The new folder shows in the local tree.
        if (made) port_->LocalFoldersChanged();
      }
      port_->ListDirectory();
      break;
    case ftpDirAsync:
      // A folder counts once its listing is in: one whose listing failed
      // holds nothing downloaded.
      if (b.Current.Depth > 0) ++b.Folders;
      port_->TakeListing(true);
      break;
    case ftpTypeSetAsync:
    case ftpGetAsync:
      // The panel and its timer go on to the next file of the folder.
      if (request == ftpGetAsync) {
        port_->SetTransferring(false);
        if (!notOpened) ++b.Done;
      }
      NextBatchDownload();
      break;
    case ftpSizeAsync:
      if (TakeDownloadSize(error)) StartDownload();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- delete

void TBatchWalk::ShowDeleting(const String& path) {
  port_->SetPanelText(TConnectionPort::plFile, "Deleting: " + path);
  port_->SetPanelText(TConnectionPort::plTarget, "Files removed: " + IntToStr(run_.Done));
}

bool TBatchWalk::PrepareNextBatchDelete() {
  TBatchRun& b = run_;
  if (b.Files.empty()) return false;
  port_->SetTransferring(false);
  hostFile_ = b.Files.front().Name;
  b.Files.pop_front();
  ShowDeleting(JoinRemote(b.Current.Remote, hostFile_));
  return true;
}

bool TBatchWalk::PrepareNextRemoveDir() {
  TBatchRun& b = run_;
  String base = BatchBase + "/";
  while (!b.Remove.empty()) {
    String path = b.Remove.back();
    b.Remove.pop_back();
    // Only the tree chosen, whatever the walk met.
    if (path != BatchBase && path.compare(0, base.size(), base) != 0) continue;
    port_->SetTransferring(false);
    hostFile_ = path;
    ShowDeleting(path);
    return true;
  }
  return false;
}

void TBatchWalk::BatchDeleteRequestDone(TFtpRequest request, WORD error) {
  TBatchRun& b = run_;
  if (error != 0) {
    StopBatch(CancelTakesClose() ? String() : port_->ClientError());
    return;
  }
  // The removals: the next directory, or the end.
  auto nextRemoval = [&] {
    if (PrepareNextRemoveDir()) {
      Send(ftpRmdAsync, hostFile_);
    } else {
      port_->AddLog(BatchCompletedLine(b));
      FinishBatch();
    }
  };
  switch (request) {
    case ftpCwdAsync:
      if (!b.Removing)
        port_->SendRequest(ftpPwdAsync);
      else
        nextRemoval();
      break;
    case ftpPwdAsync:
      if (EnteredBatchDir()) port_->ListDirectory();
      break;
    case ftpDirAsync:
      port_->TakeListing(true);
      break;
    case ftpDeleAsync:
      port_->SetTransferring(false);
      ++b.Done;
      if (b.LinkOnly) {
        port_->AddLog(BatchCompletedLine(b));
        FinishBatch();
      } else if (b.Cancelled) {
        StopBatch("");
      } else if (PrepareNextBatchDelete()) {
        Send(ftpDeleAsync, hostFile_);
      } else {
        NextBatchDeleteDir();
      }
      break;
    case ftpRmdAsync:
      port_->SetTransferring(false);
      ++b.Folders;
      if (b.Cancelled)
        StopBatch("");
      else
        nextRemoval();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- cancel and the end

bool TBatchWalk::CancelTakesClose() { return run_.Cancelled && !port_->ClientConnected(); }

bool TBatchWalk::BatchCancelClick() {
  // Only the listing is left once the run ends.
  if (run_.Ending) return true;
  // The run stops once the command now running is answered.
  run_.Cancelled = true;
  if (!port_->FileTransferring()) {
    port_->SetPanelText(TConnectionPort::plSizeSpeed, "Cancelling...");
    return true;
  }
  if (port_->CancelAtNextBlock()) {
    // Pressed again before any data moved to take the first: the
    // connections close.
    port_->AbortRequest();
    return true;
  }
  // The file stops at its next block; the steps before one see the cancel.
  fileCancelled_ = true;
  port_->SetCancelAtNextBlock(true);
  port_->ShowTransferCancelled(true);
  return true;
}

void TBatchWalk::NoteBatchStop(const String& error) {
  TBatchRun& b = run_;
  b.Stopped = error.empty() ? String("cancelled") : error;
  if (!b.Walks()) return;
  if (b.Removing)
    b.Where = hostFile_;
  else if (port_->FileTransferring())
    b.Where = JoinRemote(b.Current.Remote, hostFile_);
  else
    b.Where = b.Current.Remote;
  // The walk's own errors name the place already.
  if (!error.empty() && error.find(b.Where) != String::npos) b.Where.clear();
}

void TBatchWalk::TimedOut(String& line, String& text, String& caption) {
  TBatchRun& b = run_;
  if (timedOut_) return;
  const String why = "The connection timed out.";
  if (DidAllItsWork()) {
    b.ClosedAfter = why;
    line = CompletedLine();
  } else if (atEnd_) {
    // Its stop line went before its last steps.
  } else if (b.Ending) {
    return;
  } else {
    b.Ending = true;
    NoteBatchStop(why);
    line = BatchStopLine(b, false);
  }
  // Nothing more of the run goes; its box says how far it came.
  timedOut_ = true;
  caption = BatchCaption(b);
  text = BatchSummary(b);
}

void TBatchWalk::ShowEndBox() {
  if (String summary = BatchSummary(run_); !summary.empty()) port_->InfoBox(summary, BatchCaption(run_));
}

namespace {

// Why the connection is closed, by the client.
String ClosedMessage(TConnectionPort* port) {
  String message = port->ClientError();
  return message.empty() ? String("Disconnected") : message;
}

}  // namespace

void TBatchWalk::StopBatch(const String& error) {
  TBatchRun& b = run_;
  if (b.Ending) return;
  b.Ending = true;
  NoteBatchStop(error);
  if (!port_->ClientConnected()) {
    // The window's end tells the client's error; the walk's own go besides.
    String message = ClosedMessage(port_);
    if (!error.empty() && error != message) port_->AddLog("Error: " + error);
    EndClosedRun(message);
    return;
  }
  if (!error.empty()) port_->AddLog("Error: " + error);
  port_->AddLog(BatchStopLine(b, error.empty()));
  if (!b.Incomplete.empty()) port_->AddLog("Incomplete file: " + b.Incomplete);
  b.Ending = false;
  FinishBatch();
}

bool TBatchWalk::ConnectionClosed(const String& message) {
  TBatchRun& b = run_;
  if (timedOut_) return true;
  if (!atEnd_) {
    if (b.Ending) return false;
    b.Ending = true;
    // After Cancel the run stops as cancelled.
    NoteBatchStop(b.Cancelled ? String() : message);
  }
  EndClosedRun(message);
  return true;
}

void TBatchWalk::EndClosedRun(const String& message) {
  TBatchRun& b = run_;
  b.Ending = true;
  bool cancelled = b.Stopped == "cancelled";
  // A run that did all its work is done: the connection ended after it.
  if (DidAllItsWork()) {
    b.ClosedAfter = message;
    if (String line = CompletedLine(); !line.empty()) port_->AddLog(line);
  }
  // The window's line comes once, before what a stopped run did.
  if (cancelled)
    port_->RequestAborted();
  else
    port_->RequestFailed(message);
  if (!atEnd_) {
    port_->AddLog(BatchStopLine(b, cancelled));
    if (!b.Incomplete.empty()) port_->AddLog("Incomplete file: " + b.Incomplete);
  }
  if (b.Kind == TBatchRun::bkDownload) port_->LocalFoldersChanged();
  port_->LocalFilesChanged();
  ShowEndBox();
}

String TBatchWalk::CompletedLine() const {
  return run_.Kind == TBatchRun::bkDelete ? String() : BatchCompletedLine(run_);
}

void TBatchWalk::FinishBatch() {
  TBatchRun& b = run_;
  b.Ending = true;
  atEnd_ = true;
  port_->SetTransferring(false);
  // A cancel that no transfer took must not stop the listing.
  port_->SetCancelAtNextBlock(false);
  port_->StopTransferTimer();
  // An upload never left the start; a delete is back there for its removals.
  if (b.Kind == TBatchRun::bkUpload || b.Removing || b.LinkOnly)
    port_->SendRequest(ftpPwdAsync);
  else
    port_->SendRequest(ftpCwdAsync, BatchStartDir);
}

void TBatchWalk::BatchEndRequestDone(TFtpRequest request, WORD error) {
  if (error != 0) {
    if (!port_->ClientConnected()) {
      EndClosedRun(ClosedMessage(port_));
      return;
    }
    // Only the way back failed: what the run did stands.
    if (String line = DidAllItsWork() ? CompletedLine() : String(); !line.empty()) port_->AddLog(line);
    port_->RequestFailed(port_->ClientError());
    ShowEndBox();
    return;
  }
  switch (request) {
    case ftpCwdAsync:
      port_->SendRequest(ftpPwdAsync);
      break;
    case ftpPwdAsync:
      port_->RememberCurrentDir();
      port_->ListDirectory();
      break;
    case ftpDirAsync: {
      port_->TakeListing(false);
      if (String line = DidAllItsWork() ? CompletedLine() : String(); !line.empty()) port_->AddLog(line);
      port_->EndOperation();
      port_->ResetTransferPanel();
      if (run_.Kind == TBatchRun::bkDownload) {
        port_->LocalFoldersChanged();
        port_->LocalFilesChanged();
      }
      // A run that stopped or left something out says so; a full one ends quietly.
      ShowEndBox();
      break;
    }
    default:
      break;
  }
}
