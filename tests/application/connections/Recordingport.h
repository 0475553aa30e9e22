// A port of the connection window's operations that records what they ask
// for, one line each ("DELE a.txt", "QUOTE SITE CHMOD 640 a.txt",
// "list again", "failed: 550 Busy", "log: ..."), and answers their questions
// from its fields.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "application/connections/Connectionport.h"

class TRecordingPort : public TConnectionPort {
 public:
  static String RequestText(TFtpRequest request) {
    switch (request) {
      case ftpQuoteAsync: return "QUOTE";
      case ftpDeleAsync: return "DELE";
      case ftpMkdAsync: return "MKD";
      case ftpRmdAsync: return "RMD";
      case ftpCwdAsync: return "CWD";
      case ftpPwdAsync: return "PWD";
      case ftpDirAsync: return "LIST";
      case ftpLsAsync: return "NLST";
      case ftpCDupAsync: return "CDUP";
      case ftpSystAsync: return "SYST";
      case ftpQuitAsync: return "QUIT";
      case ftpOpenAsync: return "OPEN";
      case ftpUserAsync: return "USER";
      case ftpPassAsync: return "PASS";
      case ftpConnectAsync: return "CONNECT";
      case ftpRenAsync: return "REN";
      case ftpRqAbort: return "ABORT";
      case ftpTypeSetAsync: return "TYPE";
      case ftpSizeAsync: return "SIZE";
      case ftpGetAsync: return "RETR";
      case ftpPutAsync: return "STOR";
      case ftpRestGetAsync: return "REST RETR";
      case ftpRestPutAsync: return "REST STOR";
      default: return "request " + IntToStr(static_cast<int>(request));
    }
  }
  void SendRequest(TFtpRequest request, const String& argument, const String& to) override {
    Log.push_back(RequestText(request) + (argument.empty() ? String() : " " + argument) +
                  (to.empty() ? String() : " -> " + to));
    Sent.push_back(request);
  }
  void SetRestartOffset(int64_t offset) override { Log.push_back("offset " + IntToStr(offset)); }
  bool ClientConnected() override { return Connected; }
  int64_t ClientSizeReply() override { return SizeReply; }
  String ClientDirResult() override { return DirResult; }
  void AbortRequest() override { Log.push_back("abort request"); }
  void SetTransferring(bool transferring) override { Moving = transferring; }
  bool FileTransferring() override { return Moving; }
  void SetTransferSize(int64_t size, bool known) override {
    if (size >= 0) Size = size;
    SizeKnown = known;
  }
  void ShowTransferStart(bool upload, const String& remote, const String& local, int64_t position,
                         const String& count) override {
    Log.push_back(String(upload ? "panel: up " : "panel: down ") + remote + " at " + IntToStr(position) +
                  (count.empty() ? String() : " " + count));
  }
  void StopTransferTimer() override {}
  void SetCancelAtNextBlock(bool cancel) override { CancelNextBlock = cancel; }
  bool CancelAtNextBlock() override { return CancelNextBlock; }
  void ShowTransferCancelled(bool clear) override { Log.push_back("panel: Transfer Cancelled"); }
  void SetPanelText(TPanelLine line, const String& text) override { Panel[line] = text; }
  String RemoteDir() override { return Dir; }
  TDirParserKind ParserKind() override { return dpUnix; }
  void RememberCurrentDir() override {
    Dir = DirResult;
    Log.push_back("current dir " + Dir);
  }
  void ListDirectory() override {
    Log.push_back("LIST");
    Sent.push_back(ftpDirAsync);
  }
  void TakeListing(bool withRows) override { Log.push_back(withRows ? "listing with rows" : "listing"); }
  void ClearListItems() override { Log.push_back("clear items"); }
  void RequestAborted() override { Log.push_back("aborted"); }
  std::vector<TSelectedFile> SelectedFiles() override { return SelectedRows; }
  bool AsciiMode() override { return Ascii; }
  bool CanStartCommand() override { return CanStart; }
  // The operation runs at once (RunOperation), as the window starts it.
  void RunOperation(std::shared_ptr<TConnectionOperation> op) override {
    Log.push_back("run");
    Running = op;
    op->Start();
  }
  String ClientError() override { return Error; }
  int ClientReplyCode() override { return ReplyCode; }
  void AddLog(const String& text) override { Log.push_back("log: " + text); }
  void SetStatus(int panel, const String& text) override {}
  void ResetTransferPanel() override {}
  void InfoBox(const String& text, const String& caption) override {
    Log.push_back("info: " + caption);
    InfoText = text;
  }
  void ErrorBox(const String& text, const String& caption) override { Log.push_back("error: " + caption); }
  bool AskYesNo(const String& text, const String& caption) override {
    Log.push_back("ask: " + caption);
    return Yes;
  }
  TReplaceAnswer AskReplaceLocal(const String& path, bool several) override {
    Log.push_back("replace? " + path);
    if (ReplaceAnswers.empty()) return Replace;
    TReplaceAnswer answer = ReplaceAnswers.front();
    ReplaceAnswers.pop_front();
    return answer;
  }
  String LocalFolder() override { return Folder; }
  void LocalFilesChanged() override { Log.push_back("local files changed"); }
  void LocalFoldersChanged() override { Log.push_back("local folders changed"); }
  std::vector<String> SelectedFileNames() override { return Selected; }
  void ListAgain() override { Log.push_back("list again"); }
  bool ListingStep(TFtpRequest request) override {
    Log.push_back("listing step " + RequestText(request));
    return true;
  }
  void RequestFailed(const String& message) override { Log.push_back("failed: " + message); }
  void EndOperation() override { Log.push_back("end"); }
  bool AskRelogin() override {
    Log.push_back("relogin?");
    return Relogin;
  }
  void AbortConnection() override { Log.push_back("abort connection"); }
  void ClearRemoteLists() override { Log.push_back("clear lists"); }
  void ConnectFailed(const String& message) override { Log.push_back("connect failed: " + message); }
  void LoginListed() override { Log.push_back("login listed"); }
  void ConnectionAborted() override { Log.push_back("connection aborted"); }
  void ShowListing(bool whenFilled) override { Log.push_back(whenFilled ? "listing when filled" : "listing now"); }
  bool SelectedDirRow(TDirRowChoice& row) override {
    row = DirRow;
    return HasDirRow;
  }

  std::vector<String> Log;
  // The requests sent, in order.
  std::vector<TFtpRequest> Sent;
  bool Connected = true;
  String Error;
  int ReplyCode = 0;
  bool Yes = true;
  bool Relogin = false;
  TReplaceAnswer Replace = raReplace;
  // The answers to the replace question, front first; then Replace.
  std::deque<TReplaceAnswer> ReplaceAnswers;
  String Folder;
  std::vector<String> Selected;
  int64_t SizeReply = 0;
  String DirResult, Dir;
  bool Moving = false, SizeKnown = false, CancelNextBlock = false;
  int64_t Size = 0;
  String Panel[3];
  bool CanStart = true;
  std::vector<TSelectedFile> SelectedRows;
  bool Ascii = false;
  std::shared_ptr<TConnectionOperation> Running;
  // The text of the last info box.
  String InfoText;
  // The selected row of the folder list.
  bool HasDirRow = false;
  TDirRowChoice DirRow;
};
