// What an operation of the connection window asks of its window, and the
// operation itself. The window holds one operation at a time, hands it the
// ends of the FTP client's requests and carries out what it asks for: an
// operation knows no window, and is tested against a port that records.
#pragma once

#include <vector>

#include "classlib/Sysutils.h"
#include "protocols/Ftpcli.h"

// The answer to the replace question: a download would overwrite a local
// file.
enum TReplaceAnswer { raReplace, raSkip, raCancel };

class TConnectionPort {
 public:
  virtual ~TConnectionPort() = default;

  // ---- the client
  // Starts a request of the FTP client with its argument: the remote file
  // (DELE, RMD, MKD; REN to the name to), the directory (CWD) or the command
  // line (a quote); a
  // LIST or NLST goes into the listing file. The request's end comes back to
  // the operation.
  virtual void SendRequest(TFtpRequest request, const String& argument = String(), const String& to = String()) = 0;
  virtual bool ClientConnected() = 0;
  // The client's error text and reply code of the request that just ended.
  virtual String ClientError() = 0;
  virtual int ClientReplyCode() = 0;

  // ---- log, status and the transfer panel
  virtual void AddLog(const String& text) = 0;
  virtual void SetStatus(int panel, const String& text) = 0;
  virtual void ResetTransferPanel() = 0;

  // ---- boxes; the idle count stands still while one is open
  virtual void InfoBox(const String& text, const String& caption) = 0;
  virtual void ErrorBox(const String& text, const String& caption) = 0;
  virtual bool AskYesNo(const String& text, const String& caption) = 0;
  // Before a download writes the local file at path (see TReplaceQuestion).
  virtual TReplaceAnswer AskReplaceLocal(const String& path, bool several) = 0;

  // ---- the local side
  // The local folder chosen ("" with none).
  virtual String LocalFolder() = 0;
  // The local files may have changed: the local lists are read again.
  virtual void LocalFilesChanged() = 0;

  // ---- the remote rows
  // The names of the selected rows of the file list, in the list's order.
  virtual std::vector<String> SelectedFileNames() = 0;

  // ---- ends
  // The lists are read again (PWD, LIST, the listing), and the operation
  // ends with the listing; the window is busy until then.
  virtual void ListAgain() = 0;
  // The window's steps of a listing the operation started (PWD, LIST, the
  // listing and the end, or the abort's end); false for any other request.
  virtual bool ListingStep(TFtpRequest request) = 0;
  // The operation failed with the client's message: logged, the window at rest.
  virtual void RequestFailed(const String& message) = 0;
  // The operation is over: the window at rest.
  virtual void EndOperation() = 0;
  // ---- the session
  // The server refused the user: asks for a new user name and password
  // (the client takes them); false when the user cancelled.
  virtual bool AskRelogin() = 0;
  // Closes both connections at once, waiting for nothing.
  virtual void AbortConnection() = 0;
  virtual void ClearRemoteLists() = 0;
  // The login failed with the client's message.
  virtual void ConnectFailed(const String& message) = 0;
  // The login's listing is in: the lists fill, the window is at rest.
  virtual void LoginListed() = 0;
  // The connection was aborted while no operation held it.
  virtual void ConnectionAborted() = 0;
  // The listing file in the directory information window: once the lists
  // are full (whenFilled), or now.
  virtual void ShowListing(bool whenFilled) = 0;
};

// One operation of the connection window, from its start to its end.
class TConnectionOperation {
 public:
  virtual ~TConnectionOperation() = default;
  // Sends the operation's first request (the window is busy already).
  virtual void Start() = 0;
  // A request of the operation ended (error 0: done).
  virtual void RequestDone(TFtpRequest request, WORD error) = 0;
  // The user pressed Cancel: true when the operation took the press, false
  // when the window's own abort follows.
  virtual bool Cancel() { return false; }
};
