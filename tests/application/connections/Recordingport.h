// A port of the connection window's operations that records what they ask
// for, one line each ("DELE a.txt", "QUOTE SITE CHMOD 640 a.txt",
// "list again", "failed: 550 Busy", "log: ..."), and answers their questions
// from its fields.
#pragma once

#include <deque>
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
      default: return "request " + IntToStr(static_cast<int>(request));
    }
  }
  void SendRequest(TFtpRequest request, const String& argument, const String& to) override {
    Log.push_back(RequestText(request) + (argument.empty() ? String() : " " + argument) +
                  (to.empty() ? String() : " -> " + to));
    Sent.push_back(request);
  }
  bool ClientConnected() override { return Connected; }
  String ClientError() override { return Error; }
  int ClientReplyCode() override { return ReplyCode; }
  void AddLog(const String& text) override { Log.push_back("log: " + text); }
  void SetStatus(int panel, const String& text) override {}
  void ResetTransferPanel() override {}
  void InfoBox(const String& text, const String& caption) override { Log.push_back("info: " + caption); }
  void ErrorBox(const String& text, const String& caption) override { Log.push_back("error: " + caption); }
  bool AskYesNo(const String& text, const String& caption) override {
    Log.push_back("ask: " + caption);
    return Yes;
  }
  TReplaceAnswer AskReplaceLocal(const String& path, bool several) override {
    Log.push_back("replace? " + path);
    return Replace;
  }
  String LocalFolder() override { return Folder; }
  void LocalFilesChanged() override { Log.push_back("local files changed"); }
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

  std::vector<String> Log;
  // The requests sent, in order.
  std::vector<TFtpRequest> Sent;
  bool Connected = true;
  String Error;
  int ReplyCode = 0;
  bool Yes = true;
  bool Relogin = false;
  TReplaceAnswer Replace = raReplace;
  String Folder;
  std::vector<String> Selected;
};
