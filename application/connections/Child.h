// The connection window: one child of the main window's work area per
// connection to an FTP server. It owns the FTP client Ftp1, loads the
// profile and the settings into it, keeps the log of the control
// connection, shows the remote directory and file lists, and runs the
// operations the main window routes to it, one at a time: the session (the
// login chain, keep-alive, time-out), the command queue, raw and directory
// commands, the transfers and the batch walks, each in a file of its own.
// They ask the window through TConnectionPort, which it implements; it
// holds the current one (from its start to EndOperation, RequestFailed or
// RequestAborted) and hands it Ftp1's request ends (OperationRequestDone).
// The window's own parts beside the form: the transfer panel
// (Transferpanel.cpp) and the remote lists (Remotelists.cpp).
//
// Listings are parsed away from the window's thread (TListingJob) and the
// lists filled in slices between messages, so that a folder of many entries
// never stops the program from answering.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "application/connections/Connectionport.h"
#include "application/connections/Connectiontexts.h"
#include "application/connections/Listingjob.h"
#include "application/connections/Parser2.h"
#include "application/connections/Replacequestion.h"
#include "application/connections/Session.h"
#include "application/connections/Transfer.h"
#include "application/frame/Connectionhost.h"
#include "classlib/Buttons.h"
#include "classlib/Comctrls.h"
#include "classlib/Extctrls.h"
#include "classlib/Inifiles.h"
#include "classlib/Menus.h"
#include "classlib/Stdctrls.h"
#include "protocols/Ftpcli.h"
#include "shellctl/Upttreelist.h"

// The command line names a command that opens a data connection or sets
// up the next one (RETR, STOR, STOU, APPE, LIST, NLST, MLSD, PASV, EPSV,
// PORT, EPRT, REST; the first word, in any case): no typed line may send it.
bool NeedsDataConnection(const String& line);

class TCommandQueue;
class TRawCommand;

// ---------------------------------------------------------------- window

class TFormMdi : public TForm, public TConnectionWindow, private TConnectionPort {
 public:
  // host: what the window asks of the window that holds it (nullptr: none;
  // then there is no profile file and the popup menus stay empty).
  TFormMdi(TComponent* owner, TConnectionHost* host);
  ~TFormMdi() override;
  // The main window's factory of connection windows.
  static TConnectionWindow* Create(TComponent* owner, TConnectionHost* host);
  TConnectionHost* Host() const { return host_; }

  TFtpClient* Ftp1;
  TTimer* Timer1;   // progress, 100 ms; Tag: tenths since the file started
  TTimer* TimeOut;  // idle time-out and keep-alive, 1 s; Tag: idle seconds
  TPanel* PProgress;
  TLabel* TransferFile;
  TLabel* AsFile;
  TPanel* Panel1;
  TLabel* SizeSpeed;
  TLabel* Timer;
  TLabel* Percent;
  TProgressBar* Prog1;
  TComboBox* ComboMode;
  TSpeedButton* CancelB;
  TSpeedButton* CloseB;
  TPanel* PInfoMain;
  TMemo* MemoInfo;
  TSplitter* SplitBot;
  TPanel* PListing;
  TPanel* PDirCombo;
  TComboBox* DirCombo;
  TSpeedButton* ReconB;
  TPanel* PRemTree;
  TPTListView* RemoteDirs;
  TSplitter* SplitRem;
  TPanel* PRemList;
  TPTListView* RemoteFiles;
  TPopupMenu* PopupMenu1;  // directory list
  TPopupMenu* PopupMenu2;  // file list
  TPopupMenu* PopupMenu3;  // log

  // The section of accounts.dat this window connects with.
  String ProfileName;
  // The profile file: the host's.
  String ProfilesPath;
  TOwned<TMemIniFile> ProfileIni;
  String StartDir;
  int ServerType = 0;
  String ListingFile;
  TOwned<TStringList> ListingLines;
  String CurrentDir;
  TOwned<TStringList> LogLines;
  int64_t TransferSize = 0;
  int64_t TransferDone = 0;
  bool Transferring = false;
  bool CancelRequested = false;
  int SortColumn = 0;
  int NoopInterval = 0;
  bool TimeOutDisabled = false;
  bool KeepAliveOn = false;
  bool ConnectionLost = false;
  bool UploadAfterListing = false;
  // While an operation runs, the host hears that the local files changed
  // at most once in this many milliseconds (the first time at once), and
  // at its end at once: a download of many files would have the local
  // folder read again after each.
  uint64_t LocalNoticeInterval = 1000;

  // ---- the main window's view of it
  TCustomForm* Window() override { return this; }
  bool Connected() override;
  int SelectedDirCount() override;
  int SelectedFileCount() override;
  void SetProfileName(const String& name) override { ProfileName = name; }
  void Connect() override;
  // The transfers (TTransferRun) start through the port.
  void DownloadSelected() override;
  void UploadFiles(const TStrings* paths) override;
  String CurrentDirectory() override { return CurrentDir; }
  String SelectedDirName() override;
  String SelectedDirPermissions() override;
  String SelectedFilePermissions() override;
  void ChangeDir(const String& dir) override;
  void MakeDir(const String& name) override;
  void RenameDir(const String& newName) override;
  void RemoveDir(const String& name) override;
  void DeleteSelected() override;
  void RenameSelectedFile() override;
  void RefreshRemote() override;
  void ShowDirInfo() override;
  void ResumeUpload(const String& localPath) override;
  void ResumeDownload() override;
  // The transfer run made last (it stays after its end, until the next):
  // its queues and its resume.
  TTransferRun* Transfer() const { return transfer_.get(); }
  // The batch walks (TBatchWalk): each asks first, and ends back in the
  // directory it started in, with its listing.
  void BatchUpload(const String& localFolder) override;
  void BatchDownload() override;
  void BatchDelete() override;
  // A batch runs (from its start to the end of its last listing).
  bool BatchRunning() const;
  void ChmodFiles(const String& mode, bool asQuote) override;
  void ChmodDir(const String& mode, bool asQuote) override;
  void SetViewStyle(TViewStyle style) override;
  const TStrings* LogLineList() override { return LogLines.get(); }
  // The command queue run last (it stays after its end, until the next):
  // the commands the server took, and those left unsent.
  const TCommandQueue* CommandQueue() const { return commandQueue_.get(); }
  // ---- raw commands
  void SendQuote(const String& line) override;
  void SendCWD(const String& dir) override;
  void SendCDUP() override;
  void SendPWD() override;
  void SendHELP(const String& line) override;
  void SendSYST() override;
  void SendSITE(const String& parameters) override;
  void SendLIST() override;
  void SendNLST() override;
  void SendSTOR(const String& name) override;
  void SendRETR(const String& name) override;
  void SendSIZE(const String& name) override;
  void SendSTAT() override;
  void SendQUIT() override;
  // The raw command run last (it stays after its end, until the next).
  const TRawCommand* RawCommand() const { return rawCommand_.get(); }
  void HoldIdleCount(bool hold) override;
  // A question or input box for the window is open.
  bool IdleCountHeld() const { return held_ > 0; }

  // ---- operations
  void LoadProfile(const String& name);
  bool CanStartCommand() override;
  void BeginBusy();
  void EndBusy();
  // An operation or the login runs (from BeginBusy to EndBusy).
  bool Busy() const { return busy_; }
  // Appends to LogLines at once, to MemoInfo when the window next handles
  // its messages (at most every 100 ms while lines keep coming, and at
  // every EndBusy).
  void AddLog(const String& text) override;
  // The waiting log lines to the memo, the waiting status texts to the host.
  void FlushLog();
  // Panel 0..2 of the host's status bar; the text reaches the host as the
  // log reaches the memo.
  void SetStatus(int panel, const String& text) override;
  void ResetTransferPanel() override;
  void ClearRemoteLists() override;
  String MakeListingFileName();
  // Starts the listing of ListingFile into both lists; the lists fill
  // between messages (ListingPending until they are full).
  void ParseListing();
  bool ListingPending() const;
  // A change of the lists' selection is yet to reach the actions.
  bool SelectionChangePending() const { return selectionPosted_; }
  // Shows ListingFile's text in the directory information window, modally.
  void ShowListingWindow();
  void RememberCurrentDir() override;
  void RequestFailed(const String& message) override;
  void RequestAborted() override;
  void ConnectFailed(const String& message) override;
  bool AskRelogin() override;
  void LogWinsockInfo();
  // Sends NOOP (when send is set and the keep-alive is on); the idle count
  // starts again in every case.
  void SendKeepAlive(bool send);
  void ShowTransferProgress();
  // The size of the current file is known (SIZE, the file itself, or the
  // listing's row).
  bool TransferSizeKnown() const { return sizeKnown_; }

  // ---- continuations and handlers
  void Ftp1RequestDone(TObject* sender, TFtpRequest request, WORD error);
  // The current operation's request ends.
  void OperationRequestDone(TObject* sender, TFtpRequest request, WORD error);
  void Ftp1Display(TObject* sender, String& message);
  void Ftp1Command(TObject* sender, String& command);
  void Ftp1Response(TObject* sender);
  void Ftp1Progress(TObject* sender, int64_t count, bool& abort);
  void Ftp1SessionConnected(TObject* sender, WORD error);
  void Ftp1SessionClosed(TObject* sender, WORD error);
  void Ftp1StateChange(TObject* sender);
  void Ftp1ReadyToTransmit(TObject* sender, bool& cancel);
  void Ftp1BgException(TObject* sender, Exception& e, bool& canClose);
  void Timer1Timer(TObject* sender);
  void TimeOutTimer(TObject* sender);
  void CancelBClick(TObject* sender);
  void CloseBClick(TObject* sender);
  void ReconBClick(TObject* sender);
  void RemoteDirsClick(TObject* sender);
  void RemoteFilesClick(TObject* sender);
  void ListSelectItem(TObject* sender, TListItem* item, bool selected);
  void RemoteDirsDblClick(TObject* sender);
  void DirComboKeyDown(TObject* sender, WORD& key, TShiftState shift);
  void DirComboClick(TObject* sender);
  void RemoteFilesColumnClick(TObject* sender, TListColumn* column);
  void RemoteDirsColumnClick(TObject* sender, TListColumn* column);
  void RemoteFilesCompare(TObject* sender, TListItem* item1, TListItem* item2, LPARAM data, int& compare);
  void RemoteDirsCompare(TObject* sender, TListItem* item1, TListItem* item2, LPARAM data, int& compare);
  void FormShow(TObject* sender);
  void FormActivate(TObject* sender);
  void FormCloseQuery(TObject* sender, bool& canClose);
  void FormClose(TObject* sender, TCloseAction& action);

  // ---- drops from the main window's local pane
  TRemoteList RemoteListOf(TObject* object) override;
  // The files of a drop on a folder row, copied at the drop: uploaded once
  // that folder is listed (UploadAfterListing).
  TOwned<TStringList> DroppedFiles;
  // As UploadFiles. Nothing changes when no command can start.
  void UploadDroppedFiles(const TStrings* files);
  // BatchUpload of the folder dragged from the local tree.
  void BatchUploadDropped(const String& folder);
  void RemoteFilesDragOver(TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept);
  void RemoteFilesDragDrop(TObject* sender, TObject* source, int x, int y);
  // Only the row under the pointer takes a drop, marked as the drop target.
  void RemoteDirsDragOver(TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept);
  void RemoteDirsDragDrop(TObject* sender, TObject* source, int x, int y);

 protected:
  void Dispatch(TMessage& msg) override;

 private:
  // The window's own messages: a parse ended; the next slice of the lists.
  static constexpr UINT WM_LISTING_PARSED = WM_USER + 20;
  static constexpr UINT WM_LISTING_FILL = WM_USER + 21;
  // The selection of a list changed: the actions follow once.
  static constexpr UINT WM_SELECTION_CHANGED = WM_USER + 22;
  // Log lines and status texts wait to reach the memo and the host.
  static constexpr UINT WM_LOG_FLUSH = WM_USER + 23;
  // The lists of a raw LIST are full: its listing window opens.
  static constexpr UINT WM_SHOW_LISTING = WM_USER + 24;

  void BuildForm();
  void BuildMenus();
  TLabel* PanelLabel(TWinControl* parent, const char* name, int left, int top, int width);
  // The window's part of every end: the panel, the cancel button and the
  // queues go back to rest.
  void ClearOperation();
  // A local failure (the component's own 426 texts) is told apart from a
  // server's reply by the last reply line received.
  bool ServerSaid426() const;
  // LIST into ListingFile; the parse thread reads the listing as it arrives.
  void ListAsync();
  // The parse of a listing on a thread of its own: fed by the listing tap,
  // or reading ListingFile.
  void StartListingJob(bool fed);
  // Closes ListingFile and lets the component go of the tap; the parse
  // thread then has every byte.
  void EndListingTap();
  // Stops the parse of a listing and the fill behind it.
  void StopListing();
  void ClearListItems() override;
  void ListingParsed(WPARAM generation);
  void ListingFilled(WPARAM generation);
  // The shortened local path for the panel.
  String PanelPath(const String& path);
  // The panel at the start of a file: what goes where, and the bytes done
  // (a resume's offset).
  void ShowTransferStart(const String& from, const String& to, int64_t position);
  // The same for an upload (the local path to the remote file) and for a
  // download, with a count after the target.
  void ShowUploadStart(const String& remote, const String& local, int64_t position, const String& count);
  void ShowDownloadStart(const String& remote, const String& local, int64_t position, const String& count);
  void StartTransferType();
  // The window's boxes: the idle count stands still while one is open.
  void InfoBox(const String& text, const String& caption) override;
  void ErrorBox(const String& text, const String& caption) override;
  bool AskYesNo(const String& text, const String& caption) override;
  // Before a download writes the local file at path: the replace question
  // (reset as each operation starts), the idle count held while it is open.
  TReplaceAnswer AskReplaceLocal(const String& path, bool several) override;
  // ---- the rest of the port of the operations
  void SendRequest(TFtpRequest request, const String& argument, const String& to) override;
  bool ClientConnected() override { return Ftp1->GetConnected(); }
  String ClientError() override { return Ftp1->ErrorMessage(); }
  int ClientReplyCode() override { return Ftp1->ReplyCode(); }
  void EndOperation() override;
  void ShowListing(bool whenFilled) override;
  void AbortConnection() override;
  void LoginListed() override;
  void ConnectionAborted() override;
  String LocalFolder() override;
  void LocalFilesChanged() override;
  void LocalFoldersChanged() override;
  std::vector<String> SelectedFileNames() override;
  void ListAgain() override;
  bool ListingStep(TFtpRequest request) override { return ListingEndStep(request); }
  void SetRestartOffset(int64_t offset) override { Ftp1->SetRestartOffset(offset); }
  int64_t ClientSizeReply() override { return Ftp1->SizeReply(); }
  String ClientDirResult() override { return Ftp1->DirResult(); }
  // The user's abort: both connections close, the running request ends.
  void AbortRequest() override;
  // The connection is closed after the user's abort: the end of the request
  // that ran is the abort's.
  bool AbortedByUser() const;
  // An operation's next request finds the connection closed (the server
  // went away between two of its requests): nothing is sent, and the
  // operation ends, its own way or as failed. False while connected or with
  // no operation.
  bool ClosedUnderOperation();
  void SetTransferring(bool transferring) override { Transferring = transferring; }
  bool FileTransferring() override { return Transferring; }
  void SetTransferSize(int64_t size, bool known) override;
  void ShowTransferStart(bool upload, const String& remote, const String& local, int64_t position,
                         const String& count) override;
  void StopTransferTimer() override;
  void SetCancelAtNextBlock(bool cancel) override { CancelRequested = cancel; }
  bool CancelAtNextBlock() override { return CancelRequested; }
  void ShowTransferCancelled(bool clear) override;
  void SetPanelText(TPanelLine line, const String& text) override;
  String RemoteDir() override { return CurrentDir; }
  TDirParserKind ParserKind() override;
  void ListDirectory() override { ListAsync(); }
  void TakeListing(bool withRows) override;
  void RunOperation(std::shared_ptr<TConnectionOperation> op) override;
  // ---- the batch walk
  bool SelectedDirRow(TDirRowChoice& row) override;
  // ---- the transfers' part of the port
  std::vector<TSelectedFile> SelectedFiles() override;
  bool AsciiMode() override { return ComboMode->ItemIndex() != 0; }
  // A transfer made by a starter becomes the one kept (nullptr: none made).
  void KeepTransfer(std::shared_ptr<TTransferRun> run);
  TConnectionPort* Port() { return this; }
  // Makes op the current operation and starts it (the window is busy).
  void StartOperation(std::shared_ptr<TConnectionOperation> op);
  // The selected row of the folder list, nullptr with none or the ".." row.
  TListItem* SelectedDirItem() const;
  // The name of a row (a link's without " -> target").
  static String RowName(TListItem* item);
  // A row of either list has this name.
  bool Listed(const String& name) const;
  // A folder of the directory list (not a link) has this name.
  bool FolderListed(const String& name) const;
  // A row of the file list has this name.
  bool FileListed(const String& name) const;
  // Tells that a folder has the name a rename would give: nothing is sent.
  bool RefuseFolderName(const String& name);
  // The same for a file's name that a folder's rename would give.
  bool RefuseFileName(const String& name);
  // The operation running downloads into the local folder.
  bool WritesLocalFiles() const;
  // The steps the directory operations end with (PWD, LIST, the listing,
  // or the abort's end); false for any other request.
  bool ListingEndStep(TFtpRequest request);
  void DetachClient();
  // A flush of the log and status texts, posted or timed.
  void ScheduleFlush();
  // The host told that the local files changed, now.
  void TellLocalFiles();
  // ---- raw commands
  // Starts a raw command of the request (see TRawCommand).
  void SendRaw(TFtpRequest request, const String& argument);
  // Sends a command line through the quote request.
  void SendRawLine(const String& line);
  void SendRawListing(bool names);

  // The directory a row of the folder list changes into, as its double
  // click does: a link's target (its name when it has none).
  static String RowDir(TListItem* item);
  // ChangeDir; true when the CWD was sent.
  bool StartChangeDir(const String& dir);
  void BindDrops();
  // Marks row (nullptr: none) as the folder list's drop target; while one
  // is marked the list paints it in the selection colours.
  void MarkDropRow(TListItem* row);
  void RemoteDirsDrawDropRow(TObject* sender, TPTCustomDraw* cd, TListItem* item);

  TConnectionHost* host_;
  // The login chain, and every request end no operation holds.
  TSession session_{this};
  bool busy_ = false;
  // Boxes for the window now open.
  int held_ = 0;
  // The operation running (from its start to its end).
  std::shared_ptr<TConnectionOperation> operation_;
  // A 500 reply came: a close by the server now means the connection was lost.
  bool saw500_ = false;
  // The user aborted the running request (until the next connect).
  bool userAborted_ = false;
  // The idle time-out closed the connection: the end of the request it
  // aborted, reported later, is no news (until the next connect).
  bool timedOut_ = false;
  bool sizeKnown_ = false;
  // The bytes the file held when its transfer began (a resume's offset).
  int64_t transferFrom_ = 0;
  // The last reply line received, to tell the server's 426 from ours.
  String lastReply_;
  TReplaceQuestion replaceQuestion_;
  std::shared_ptr<TTransferRun> transfer_;
  std::shared_ptr<TCommandQueue> commandQueue_;
  std::shared_ptr<TRawCommand> rawCommand_;
  bool closing_ = false;
  bool selectionPosted_ = false;
  std::vector<String> pendingLog_;
  std::optional<String> pendingStatus_[3];
  // A flush is posted; its timer runs; the tick count of the last flush.
  bool flushPosted_ = false;
  bool flushTimer_ = false;
  uint64_t lastFlush_ = 0;
  // The host is yet to hear that the local files changed; the timer that
  // waits out the interval runs; the tick count when it last heard.
  bool localNoticePending_ = false;
  bool localNoticeTimer_ = false;
  uint64_t lastLocalNotice_ = 0;

  std::unique_ptr<TListingJob> job_;
  std::unique_ptr<TListingTap> listingTap_;
  // The lists hold a listing's rows; their last step is still to come.
  bool filling_ = false;
  WPARAM listingGeneration_ = 0;
  // The raw LIST's listing window shows once the lists are full.
  bool listingWindowAfterFill_ = false;
  // The current operation takes the rows of the listing now parsed.
  bool rowsToOperation_ = false;
};
