// What an operation of the connection window asks of its window, and the
// operation itself. The window holds one operation at a time, hands it the
// ends of the FTP client's requests and carries out what it asks for: an
// operation knows no window, and is tested against a port that records.
#pragma once

#include <memory>
#include <vector>

#include "classlib/Sysutils.h"
#include "application/connections/Parser2.h"
#include "protocols/Ftpcli.h"

// The answer to the replace question: a download would overwrite a local
// file.
enum TReplaceAnswer { raReplace, raSkip, raCancel };

class TConnectionOperation;

class TConnectionPort {
 public:
  virtual ~TConnectionPort() = default;

  // ---- the client
  // Starts a request of the FTP client with its argument: the remote file
  // (DELE, RMD, MKD, SIZE; REN to the name to; RETR and STOR, plain or
  // resumed, between the remote file and the local path to), the directory
  // (CWD) or the command line (a quote); TYPE takes the mode the window
  // shows; a LIST or NLST goes into the listing file. The request's end
  // comes back to the operation. On a closed connection nothing is sent
  // and the operation ends at once (see ConnectionClosed).
  virtual void SendRequest(TFtpRequest request, const String& argument = String(), const String& to = String()) = 0;
  // The offset the next resumed RETR or STOR starts at.
  virtual void SetRestartOffset(int64_t offset) = 0;
  virtual bool ClientConnected() = 0;
  // The client's error text and reply code of the request that just ended.
  virtual String ClientError() = 0;
  virtual int ClientReplyCode() = 0;
  // The size a SIZE reply gave; the directory a PWD reply named.
  virtual int64_t ClientSizeReply() = 0;
  virtual String ClientDirResult() = 0;
  // The user's abort of the request the client runs: both connections
  // close, and the request's end comes back with an error on the closed
  // connection (its failure then ends the operation as the abort).
  virtual void AbortRequest() = 0;

  // ---- log, status and the transfer panel
  virtual void AddLog(const String& text) = 0;
  virtual void SetStatus(int panel, const String& text) = 0;
  virtual void ResetTransferPanel() = 0;
  // A file's bytes move from now on (their count goes to the panel) or no
  // longer.
  virtual void SetTransferring(bool transferring) = 0;
  virtual bool FileTransferring() = 0;
  // The size of the file that moves (below 0: the size shown stays) and
  // whether it is known.
  virtual void SetTransferSize(int64_t size, bool known) = 0;
  // The panel at the start of a file: what goes where (upload: the local
  // path to the remote file, named below the current directory), the bytes
  // done (a resume's offset), and a count after the target ("" none); the
  // progress timer runs.
  virtual void ShowTransferStart(bool upload, const String& remote, const String& local, int64_t position,
                                 const String& count) = 0;
  // The progress timer stops.
  virtual void StopTransferTimer() = 0;
  // The moving transfer stops at its next block (or not).
  virtual void SetCancelAtNextBlock(bool cancel) = 0;
  virtual bool CancelAtNextBlock() = 0;
  // "Transfer Cancelled" in the panel; clear: the rest of the panel emptied
  // and its timer stopped.
  virtual void ShowTransferCancelled(bool clear) = 0;
  // One text of the panel: the file line, the target line, the size line.
  enum TPanelLine { plFile, plTarget, plSizeSpeed };
  virtual void SetPanelText(TPanelLine line, const String& text) = 0;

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
  // A local folder was made: the local folder tree is read again.
  virtual void LocalFoldersChanged() = 0;

  // ---- the remote side
  // The current remote directory, as PWD last named it.
  virtual String RemoteDir() = 0;
  // The parser of the server's listings.
  virtual TDirParserKind ParserKind() = 0;
  // PWD answered: its directory becomes the current one (the path combo,
  // the status bar), and the rows shown go.
  virtual void RememberCurrentDir() = 0;
  // LIST into the listing file (its end comes back to the operation).
  virtual void ListDirectory() = 0;
  // The LIST's end: the listing fills the lists; withRows: the operation
  // gets the parsed rows (RowsListed) as they go to the lists.
  virtual void TakeListing(bool withRows) = 0;
  // The remote lists are emptied.
  virtual void ClearListItems() = 0;

  // ---- the remote rows
  // The names of the selected rows of the file list, in the list's order.
  virtual std::vector<String> SelectedFileNames() = 0;

  // ---- the transfers
  // A selected row of the file list: its name and the size it shows (-1:
  // none).
  struct TSelectedFile {
    String Name;
    int64_t Size = -1;
  };
  // The selected rows of the file list, in the list's order.
  virtual std::vector<TSelectedFile> SelectedFiles() = 0;
  // The window's transfer mode is ASCII (else binary).
  virtual bool AsciiMode() = 0;

  // ---- starts
  // A command may start now: the client idle and connected. Otherwise the
  // user is told (or the login starts) and the command is dropped.
  virtual bool CanStartCommand() = 0;
  // The window turns busy and op becomes the current operation, started
  // (the replace question asked afresh).
  virtual void RunOperation(std::shared_ptr<TConnectionOperation> op) = 0;

  // ---- ends
  // The lists are read again (PWD, LIST, the listing), and the operation
  // ends with the listing; the window is busy until then.
  virtual void ListAgain() = 0;
  // The window's steps of a listing the operation started (PWD, LIST, the
  // listing and the end, or the abort's end); false for any other request.
  virtual bool ListingStep(TFtpRequest request) = 0;
  // The operation failed with the client's message: logged, the window at rest.
  virtual void RequestFailed(const String& message) = 0;
  // The user's abort ended the request ("Connection Aborted!"): the window
  // at rest, the idle count stopped.
  virtual void RequestAborted() = 0;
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

  // ---- the batch walk
  // The selected row of the folder list: its name (a link's without its
  // target), and whether it is the ".." row or a link.
  struct TDirRowChoice {
    String Name;
    bool Up = false, Link = false;
  };
  // False with no row selected.
  virtual bool SelectedDirRow(TDirRowChoice& row) = 0;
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
  // The rows of a listing the operation asked for (TakeListing(true)).
  virtual void RowsListed(const TDirRows& rows) {}
  // The connection timed out while the operation ran: nothing more of it
  // runs. line: what the log says of it after the time-out's own line;
  // text and caption: the box that tells how far it came ("" none).
  virtual void TimedOut(String& line, String& text, String& caption) {}
  // The operation's next request found the connection closed (nothing was
  // sent), with message as the reason: true when the operation ended itself
  // (with the window's end); false: it ends as a failed request.
  virtual bool ConnectionClosed(const String& message) { return false; }
};
