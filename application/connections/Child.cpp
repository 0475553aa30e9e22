#include "Child.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <optional>
#include <set>
#include <utility>

#include "Batchwalk.h"
#include "Commandqueue.h"
#include "Directorycommand.h"
#include "Dirinfo.h"
#include "Listingjob.h"
#include "Rawcommand.h"
#include "Session.h"
#include "Transfer.h"
#include "Replacequestion.h"
#include "Userpass.h"
#include "classlib/Dialogs.h"
#include "application/frame/Profiles.h"
#include "application/frame/Regdataunit.h"

namespace {

// The log and the status texts reach the screen at most this often while
// they keep coming: the lines that came meanwhile go to the memo in one
// append, the last status text of each panel to the host in one call. The
// timer that waits out the rest of the interval.
constexpr uint64_t kDisplayInterval = 100;
constexpr UINT_PTR kDisplayTimer = 0x4E44;
// The timer that waits out the rest of LocalNoticeInterval.
constexpr UINT_PTR kLocalNoticeTimer = 0x4E45;

const char* const kTimedOutText =
    "The connection timed out while waiting for data from the server.\nPlease try again or contact your server "
    "administrator.";

TPanel* MakePanel(TComponent* owner, TWinControl* parent, const char* name, TAlign align) {
  TPanel* p = MakeControl<TPanel>(owner, parent, name);
  p->SetAlign(align);
  p->SetCaption("");
  p->SetBevelOuter(bvNone);
  return p;
}

TPTListView* MakeList(TComponent* owner, TWinControl* parent, const char* name,
                      std::initializer_list<std::pair<const char*, int>> columns) {
  TPTListView* l = MakeControl<TPTListView>(owner, parent, name);
  l->SetAlign(alClient);
  l->SetViewStyle(vsReport);
  l->SetReadOnly(true);
  l->SetDragMode(dmAutomatic);
  // Many thousand entries fill and clear at once.
  l->SetVirtualWindow(true);
  for (auto [caption, width] : columns) {
    TListColumn* c = l->Columns()->Add();
    c->SetCaption(caption);
    c->SetWidth(width);
  }
  return l;
}

}  // namespace

// ---------------------------------------------------------------- window

TConnectionWindow* TFormMdi::Create(TComponent* owner, TConnectionHost* host) { return new TFormMdi(owner, host); }

TFormMdi::TFormMdi(TComponent* owner, TConnectionHost* host) : TForm(owner), host_(host) {
  // One per connection: the second is "FormMdi_1", and so on.
  String name = "FormMdi";
  for (int n = 1; owner && owner->FindComponent(name); ++n) name = "FormMdi_" + IntToStr(n);
  SetName(name);
  SetFormStyle(fsMDIChild);
  SetBounds(0, 0, 640, 420);
  // It opens maximised, as its activation makes it.
  SetWindowState(wsMaximized);
  // Shown on the frame's menu bar while the window is maximised.
  if (HICON icon = LoadIconA(GetModuleHandleA(nullptr), "NEMBRACONNECTION")) SetIcon(icon);
  OnShow = {this, &TFormMdi::FormShow};
  OnActivate = {this, &TFormMdi::FormActivate};
  OnCloseQuery = {this, &TFormMdi::FormCloseQuery};
  OnClose = {this, &TFormMdi::FormClose};

  Ftp1 = new TFtpClient(this);
  Ftp1->SetName("Ftp1");
  Ftp1->SetTimeout(30);
  Ftp1->SetMultiThreaded(false);
  Ftp1->SetPort("ftp");
  Ftp1->SetLocalAddr("0.0.0.0");
  Ftp1->SetDisplayFileFlag(false);
  Ftp1->SetBinary(true);
  Ftp1->SetShareMode(ftpShareDenyNone);
  Ftp1->SetOptions(TFtpOptions{ftpAcceptLF});
  Ftp1->SetConnectionType(ftpDirect);
  Ftp1->OnDisplay = {this, &TFormMdi::Ftp1Display};
  Ftp1->OnCommand = {this, &TFormMdi::Ftp1Command};
  Ftp1->OnResponse = {this, &TFormMdi::Ftp1Response};
  Ftp1->OnProgress = {this, &TFormMdi::Ftp1Progress};
  Ftp1->OnSessionConnected = {this, &TFormMdi::Ftp1SessionConnected};
  Ftp1->OnSessionClosed = {this, &TFormMdi::Ftp1SessionClosed};
  Ftp1->OnRequestDone = {this, &TFormMdi::Ftp1RequestDone};
  Ftp1->OnStateChange = {this, &TFormMdi::Ftp1StateChange};
  Ftp1->OnReadyToTransmit = {this, &TFormMdi::Ftp1ReadyToTransmit};
  Ftp1->OnBgException = {this, &TFormMdi::Ftp1BgException};

  Timer1 = new TTimer(this);
  Timer1->SetName("Timer1");
  Timer1->SetEnabled(false);
  Timer1->SetInterval(100);
  Timer1->SetOnTimer({this, &TFormMdi::Timer1Timer});
  TimeOut = new TTimer(this);
  TimeOut->SetName("TimeOut");
  TimeOut->SetEnabled(false);
  TimeOut->SetInterval(1000);
  TimeOut->SetOnTimer({this, &TFormMdi::TimeOutTimer});

  BuildForm();
  BuildMenus();
  BindDrops();
  EndLoading();

  // Construction.
  for (TWSocket* s : {Ftp1->CommandSocket(), Ftp1->TransferSocket()})
    s->SetComponentOptions(s->ComponentOptions() + wsoNoReceiveLoop);
  ListingLines.reset(new TStringList);
  DroppedFiles.reset(new TStringList);
  LogLines.reset(new TStringList);
  LogWinsockInfo();
  ServerType = 0;
  ProfilesPath = host_ ? host_->ProfileFile() : String();
  CancelRequested = UploadAfterListing = ConnectionLost = false;
  ListingFile = MakeListingFileName();
  RemoteFiles->SetHeaderSortColumn(0);
  SortColumn = 0;
  RemoteFiles->SetHeaderSortDirection(ptsdDesc);
  RemoteDirs->SetHeaderSortColumn(0);
  RemoteDirs->SetHeaderSortDirection(ptsdDesc);
}

TFormMdi::~TFormMdi() {
  closing_ = true;
  StopListing();
  DetachClient();
  if (!ListingFile.empty()) DeleteFileStr(ListingFile);
}

TLabel* TFormMdi::PanelLabel(TWinControl* parent, const char* name, int left, int top, int width) {
  TLabel* l = MakeControl<TLabel>(this, parent, name);
  l->SetAutoSize(false);
  l->SetShowAccelChar(false);
  l->SetBounds(left, top, width, 15);
  l->SetCaption("");
  return l;
}

void TFormMdi::BuildForm() {
  // The transfer panel across the top.
  PProgress = MakePanel(this, this, "PProgress", alTop);
  PProgress->SetHeight(40);
  PProgress->SetBevelOuter(bvRaised);
  Panel1 = MakePanel(this, PProgress, "Panel1", alRight);
  Panel1->SetWidth(420);
  SizeSpeed = PanelLabel(Panel1, "SizeSpeed", 0, 4, 238);
  Timer = PanelLabel(Panel1, "Timer", 0, 22, 130);
  Percent = PanelLabel(Panel1, "Percent", 132, 22, 40);
  Percent->SetAlignment(taRightJustify);
  Prog1 = MakeControl<TProgressBar>(this, Panel1, "Prog1");
  Prog1->SetBounds(176, 23, 136, 13);
  Prog1->SetMin(0);
  Prog1->SetMax(1000);
  Prog1->SetSmooth(true);
  ComboMode = MakeControl<TComboBox>(this, Panel1, "ComboMode");
  ComboMode->SetStyle(csDropDownList);
  ComboMode->SetBounds(242, 0, 70, 21);
  ComboMode->Items()->Add("Binary");
  ComboMode->Items()->Add("ASCII");
  ComboMode->SetItemIndex(0);
  CancelB = MakeControl<TSpeedButton>(this, Panel1, "CancelB");
  CancelB->SetBounds(316, 1, 100, 19);
  CancelB->SetCaption("Cancel");
  CancelB->OnClick = {this, &TFormMdi::CancelBClick};
  CloseB = MakeControl<TSpeedButton>(this, Panel1, "CloseB");
  CloseB->SetBounds(316, 20, 100, 19);
  CloseB->SetCaption("Close Connection");
  CloseB->SetShowHint(true);
  CloseB->OnClick = {this, &TFormMdi::CloseBClick};
  TransferFile = PanelLabel(PProgress, "TransferFile", 6, 4, 200);
  AsFile = PanelLabel(PProgress, "AsFile", 6, 22, 200);
  for (TLabel* l : {TransferFile, AsFile}) l->SetAnchors(TAnchors{akLeft, akTop, akRight});

  // The log along the bottom.
  PInfoMain = MakePanel(this, this, "PInfoMain", alBottom);
  PInfoMain->SetHeight(96);
  PInfoMain->Constraints()->SetMinHeight(31);
  MemoInfo = MakeControl<TMemo>(this, PInfoMain, "MemoInfo");
  MemoInfo->SetAlign(alClient);
  MemoInfo->SetReadOnly(true);
  MemoInfo->SetScrollBars(ssVertical);
  // No limit: the control's own stops near 32 K.
  MemoInfo->SetMaxLength(0);
  SplitBot = MakeControl<TSplitter>(this, this, "SplitBot");
  SplitBot->SetAlign(alBottom);
  SplitBot->SetHeight(3);
  SplitBot->SetTop(PInfoMain->Top() - 3);

  // The lists between them, under the path combo.
  PListing = MakePanel(this, this, "PListing", alClient);
  PDirCombo = MakePanel(this, PListing, "PDirCombo", alTop);
  PDirCombo->SetHeight(25);
  DirCombo = MakeControl<TComboBox>(this, PDirCombo, "DirCombo");
  DirCombo->SetStyle(csDropDown);
  DirCombo->SetBounds(2, 2, PDirCombo->Width() - 92, 21);
  DirCombo->SetAnchors(TAnchors{akLeft, akTop, akRight});
  DirCombo->OnKeyDown = {this, &TFormMdi::DirComboKeyDown};
  DirCombo->OnSelect = {this, &TFormMdi::DirComboClick};
  ReconB = MakeControl<TSpeedButton>(this, PDirCombo, "ReconB");
  ReconB->SetBounds(PDirCombo->Width() - 86, 2, 84, 21);
  ReconB->SetAnchors(TAnchors{akTop, akRight});
  ReconB->SetCaption("Reconnect");
  ReconB->OnClick = {this, &TFormMdi::ReconBClick};
  PRemTree = MakePanel(this, PListing, "PRemTree", alLeft);
  PRemTree->SetWidth(160);
  RemoteDirs = MakeList(this, PRemTree, "RemoteDirs", {{"Directories", 158}, {"Size", 80}, {"Date", 80}, {"Permissions", 80}});
  RemoteDirs->SetMultiSelect(false);
  RemoteDirs->OnClick = {this, &TFormMdi::RemoteDirsClick};
  RemoteDirs->OnCompare = {this, &TFormMdi::RemoteDirsCompare};
  RemoteDirs->OnSelectItem = {this, &TFormMdi::ListSelectItem};
  RemoteDirs->OnDblClick = {this, &TFormMdi::RemoteDirsDblClick};
  RemoteDirs->OnColumnClick = {this, &TFormMdi::RemoteDirsColumnClick};
  SplitRem = MakeControl<TSplitter>(this, PListing, "SplitRem");
  SplitRem->SetAlign(alLeft);
  SplitRem->SetLeft(PRemTree->Left() + PRemTree->Width());
  SplitRem->SetWidth(3);
  SplitRem->SetMinSize(150);
  PRemList = MakePanel(this, PListing, "PRemList", alClient);
  RemoteFiles = MakeList(this, PRemList, "RemoteFiles", {{"Name", 180}, {"Size", 80}, {"Date", 80}, {"Permissions", 80}});
  RemoteFiles->SetMultiSelect(true);
  RemoteFiles->OnClick = {this, &TFormMdi::RemoteFilesClick};
  RemoteFiles->OnCompare = {this, &TFormMdi::RemoteFilesCompare};
  RemoteFiles->OnSelectItem = {this, &TFormMdi::ListSelectItem};
  RemoteFiles->OnColumnClick = {this, &TFormMdi::RemoteFilesColumnClick};
  RemoteFiles->SetSortType(stBoth);
  if (TConnectionHost* host = host_) RemoteDirs->SetSmallImages(host->SmallImages());
  if (DirParser) {
    RemoteFiles->SetSmallImages(DirParser->ImageList1);
    RemoteFiles->SetLargeImages(DirParser->ImageList2);
  }
}

void TFormMdi::BuildMenus() {
  // nullopt: a separator. An action the host has not is left out.
  using TEntry = std::optional<THostAction>;
  auto menu = [&](const char* name, TControl* control, std::initializer_list<TEntry> entries) {
    auto* m = new TPopupMenu(this);
    m->SetName(name);
    for (const TEntry& e : host_ ? entries : std::initializer_list<TEntry>{}) {
      TBasicAction* a = e ? host_->HostAction(*e) : nullptr;
      if (e && !a) continue;
      auto* item = new TMenuItem(m);
      if (a)
        item->SetAction(a);
      else
        item->SetCaption("-");
      m->Items()->Add(item);
    }
    control->SetPopupMenu(m);
    return m;
  };
  using enum THostAction;
  PopupMenu1 = menu("PopupMenu1", RemoteDirs,
                    {UpDir, ChangeDir, std::nullopt, MkdDir, RenameDir, RemoveDir, std::nullopt, BatchDownload,
                     BatchDelete, std::nullopt, ChmodDir, RefreshRemote});
  PopupMenu2 = menu("PopupMenu2", RemoteFiles,
                    {DownloadFile, ResumeDown, std::nullopt, RenameRemoteFile, DeleteRemote, std::nullopt, Chmod,
                     DirInfo});
  PopupMenu3 = menu("PopupMenu3", MemoInfo, {SaveLog});
}

// ---------------------------------------------------------------- the main window's view

bool TFormMdi::Connected() { return Ftp1->GetConnected(); }

int TFormMdi::SelectedDirCount() { return RemoteDirs->SelCount(); }

int TFormMdi::SelectedFileCount() { return RemoteFiles->SelCount(); }

// ---------------------------------------------------------------- profile and settings

void TFormMdi::LoadProfile(const String& name) {
  ProfileIni.reset(new TMemIniFile(ProfilesPath));
  TProfile profile = LoadClientProfile(Ftp1, ProfileIni.get(), name);
  ServerType = profile.ServerType;
  StartDir = profile.StartDir;
  // The window's own: the keep-alive, the time-out while it is disabled,
  // and the block size of both sockets.
  TimeOutDisabled = TReg::ReadInteger(SettingsSection, "TimeOutDisable") != 0;
  KeepAliveOn = TReg::ReadBool(SettingsSection, "KeepAlive");
  NoopInterval = NoopSeconds(TReg::ReadInteger(SettingsSection, "Noop"));
  if (TimeOutDisabled) Ftp1->SetTimeout(NoopInterval + 2);
  int block = TReg::ReadInteger(SettingsSection, "BufSize");
  for (TWSocket* s : {Ftp1->CommandSocket(), Ftp1->TransferSocket()}) s->SetSendBlockSize(block != 0 ? block : 1514);
}

// ---------------------------------------------------------------- connecting

void TFormMdi::Connect() {
  BeginBusy();
  ResetTransferPanel();
  AddLog("Attempting connection to account: " + ProfileName);
  // A new login runs under no operation: none outlives the connection it ran on.
  ClearOperation();
  userAborted_ = false;
  timedOut_ = false;
  try {
    LoadProfile(ProfileName);
    Ftp1->OnRequestDone = {this, &TFormMdi::Ftp1RequestDone};
    Ftp1->SetLocalFileName(ListingFile);
    ReconB->SetEnabled(false);
    session_.Connect(StartDir);
  } catch (...) {
    EndBusy();
    ReconB->SetEnabled(true);
    throw;
  }
}

void TFormMdi::Ftp1RequestDone(TObject*, TFtpRequest request, WORD error) {
  if (timedOut_ && !Ftp1->GetConnected()) return;
  session_.Ftp1RequestDone(request, error);
}

void TFormMdi::LoginListed() {
  ParseListing();
  EndBusy();
}

void TFormMdi::AbortConnection() { Ftp1->AbortAsync(); }

void TFormMdi::ConnectionAborted() {
  Transferring = false;
  AddLog("Connection Aborted!");
  ResetTransferPanel();
  EndBusy();
  TimeOut->Tag = 0;
  TimeOut->SetEnabled(false);
  ReconB->SetEnabled(true);
}

void TFormMdi::ConnectFailed(const String& message) {
  if (AbortedByUser()) {
    ConnectionAborted();
    return;
  }
  EndBusy();
  ClearOperation();
  if (message.find("530") != String::npos) {
    ReconB->SetEnabled(true);
    return;
  }
  if (ServerSaid426()) {
    AddLog("Error: Connect Time out!");
    InfoBox("The socket timed out waiting for a response from the server.", "Connect Time out");
  } else {
    AddLog("Error: " + message);
  }
  ReconB->SetEnabled(true);
}

bool TFormMdi::AskRelogin() {
  // The server waits for the next USER meanwhile.
  THeldIdleCount held(this);
  TOwned<TFormUserPass> form(new TFormUserPass(Application));
  form->EditUser->SetText(Ftp1->UserName());
  form->ShowModal();
  if (form->Cancelled) return false;
  Ftp1->SetUserName(form->UserName);
  Ftp1->SetPassWord(form->Password);
  return true;
}

bool TFormMdi::CanStartCommand() {
  TConnectionHost* host = host_;
  if (Ftp1->GetConnected() || busy_) {
    if (Ftp1->GetConnected() && Ftp1->ClientState() == ftpReady && !busy_) return true;
    if (host && AskYesNo("Please wait for the current command to complete or open another connection. Would "
                         "you like to open another connection?",
                         "Nembra Busy...") &&
        host->HostAction(THostAction::New))
      host->HostAction(THostAction::New)->Execute();
    return false;
  }
  // Not connected: the command that asked is dropped and the user is told
  // why. A new login keeps the request-done event to itself.
  if (host && !host->CheckConnection()) {
    AddLog("Error: The command was not run: not connected");
    return false;
  }
  if (ConnectionLost && host && !AskYesNo("The connection was lost, would you like to reconnect?", "Reconnect?")) {
    AddLog("Error: The command was not run: the connection was lost");
    return false;
  }
  AddLog("Error: The command was not run: the connection was closed");
  // The line shows behind the box, which comes before the login: the
  // login's own questions never come up under it.
  FlushLog();
  InfoBox("The command was not run: the connection to the server was closed.\nThe window logs in again; please "
          "run the command again once it is connected.",
          "Command Not Run");
  Connect();
  return false;
}

// ---------------------------------------------------------------- busy and idle

void TFormMdi::BeginBusy() {
  busy_ = true;
  if (TConnectionHost* host = host_) host->ChildStateChanged(this);
  for (TControl* c : std::initializer_list<TControl*>{PProgress, Prog1, RemoteDirs, RemoteFiles, MemoInfo})
    c->SetCursor(crHourGlass);
  for (TControl* c : std::initializer_list<TControl*>{CancelB, CloseB, ReconB}) c->SetCursor(crAppStart);
  DirCombo->SetEnabled(false);
}

void TFormMdi::EndBusy() {
  busy_ = false;
  // Every end: a later listing uploads nothing that was dropped before.
  UploadAfterListing = false;
  if (DroppedFiles) DroppedFiles->Clear();
  if (TConnectionHost* host = host_) host->ChildStateChanged(this);
  for (TControl* c : std::initializer_list<TControl*>{PProgress, Prog1, RemoteDirs, RemoteFiles, MemoInfo, CancelB,
                                                      CloseB, ReconB})
    c->SetCursor(crDefault);
  DirCombo->SetEnabled(true);
  // The end of an operation shows at once, whatever waited.
  FlushLog();
  if (localNoticePending_) TellLocalFiles();
}

// ---------------------------------------------------------------- log and status

void TFormMdi::AddLog(const String& text) {
  LogLines->Add(text);
  pendingLog_.push_back(text);
  ScheduleFlush();
}

void TFormMdi::SetStatus(int panel, const String& text) {
  if (!host_ || panel < 0 || panel >= static_cast<int>(std::size(pendingStatus_))) return;
  pendingStatus_[panel] = text;
  ScheduleFlush();
}

void TFormMdi::ScheduleFlush() {
  if (flushPosted_) return;
  if (HandleAllocated()) {
    // The first change after a pause shows at the next turn of the message
    // loop. Later ones wait for the rest of the interval: the change that
    // finds it over posts the flush (a timer's message waits behind every
    // other), the timer serves when none follows.
    uint64_t since = GetTickCount64() - lastFlush_;
    if (since >= kDisplayInterval) {
      flushPosted_ = PostMessageA(Handle(), WM_LOG_FLUSH, 0, 0) != FALSE;
      if (flushPosted_) return;
    } else {
      if (!flushTimer_)
        flushTimer_ = SetTimer(Handle(), kDisplayTimer, static_cast<UINT>(kDisplayInterval - since), nullptr) != 0;
      if (flushTimer_) return;
    }
  }
  FlushLog();
}

void TFormMdi::FlushLog() {
  flushPosted_ = false;
  if (flushTimer_) {
    flushTimer_ = false;
    if (HandleAllocated()) KillTimer(Handle(), kDisplayTimer);
  }
  lastFlush_ = GetTickCount64();
  // A closing window's texts would land on another window's panels.
  for (size_t panel = 0; panel < std::size(pendingStatus_); ++panel)
    if (std::optional<String> text = std::exchange(pendingStatus_[panel], std::nullopt); text && !closing_ && host_)
      host_->ChildStatusText(this, static_cast<int>(panel), *text);
  if (pendingLog_.empty()) return;
  String text;
  for (const String& line : pendingLog_) {
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  pendingLog_.clear();
  MemoInfo->Lines()->Add(text);
}

void TFormMdi::LogWinsockInfo() {
  WSADATA data = WinsockInfo();
  AddLog(String("Initializing: ") + data.szDescription);
  AddLog(String("Status: ") + data.szSystemStatus);
}

void TFormMdi::Ftp1Command(TObject*, String& command) { SetStatus(1, CommandStatusText(command)); }

void TFormMdi::Ftp1Display(TObject*, String& message) {
  // A 500 alone loses nothing: the connection is lost once the server
  // closes it after that.
  if (message.rfind("< 500", 0) == 0) saw500_ = true;
  String line = CommandLogLine(message);
  if (!line.empty()) AddLog(line);
  TimeOut->Tag = 0;
}

void TFormMdi::Ftp1Response(TObject*) {
  TimeOut->Tag = 0;
  lastReply_ = Ftp1->LastResponse();
  AddLog("<-- " + lastReply_);
}

void TFormMdi::Ftp1StateChange(TObject*) {
  String address = Ftp1->CommandSocket()->DnsResult();
  switch (Ftp1->ClientState()) {
    case ftpNotConnected:
      EndListingTap();
      AddLog("Disconnected!");
      SetStatus(1, "");
      SetStatus(2, "");
      break;
    case ftpReady:
      // A LIST's data is all in: the parse thread has it.
      EndListingTap();
      SetStatus(1, "");
      break;
    case ftpDnsLookup:
      AddLog("Looking for DNS...");
      break;
    case ftpConnected:
      AddLog("Connected to: " + Ftp1->HostName() + " - IP (" + address + ") Port: " + Ftp1->Port());
      break;
    case ftpAbort:
      EndListingTap();
      AddLog("Command/Connection Aborted!");
      SetStatus(1, "");
      SetStatus(2, "");
      break;
    case ftpInternalAbort:
      AddLog("Client command aborted!");
      SetStatus(1, "");
      SetStatus(2, "");
      break;
    case ftpWaitingBanner:
      AddLog("Received response from: IP (" + address + ")");
      break;
    case ftpInternalReady:
    case ftpWaitingResponse:
      break;
  }
}

void TFormMdi::Ftp1SessionConnected(TObject*, WORD) {
  SetCaption(Ftp1->HostName());
  TConnectionHost* host = host_;
  if (host) host->ChildCaptionChanged(this);
  CloseB->SetHint("Close " + Ftp1->HostName());
  ReconB->SetEnabled(false);
  TimeOut->Tag = 0;
  TimeOut->SetEnabled(true);
  ConnectionLost = false;
  saw500_ = false;
  userAborted_ = false;
  if (host) host->ChildStateChanged(this);
}

void TFormMdi::Ftp1SessionClosed(TObject*, WORD) {
  TimeOut->Tag = 0;
  TimeOut->SetEnabled(false);
  ReconB->SetEnabled(true);
  if (saw500_) ConnectionLost = true;
  if (TConnectionHost* host = host_) host->ChildStateChanged(this);
}

void TFormMdi::Ftp1BgException(TObject*, Exception& e, bool& canClose) {
  bool downloading = busy_ && WritesLocalFiles();
  // What ran is over: no later request end or press of Cancel reaches it.
  ClearOperation();
  ResetTransferPanel();
  EndBusy();
  // A download's file stays as far as it came.
  if (downloading) LocalFilesChanged();
  if (e.Message == "FTP component not connected") {
    if (AskYesNo("The connection was lost, would you like to reconnect?", "Reconnect?")) Connect();
  } else {
    ErrorBox("There was an error with the connection. Error: " + e.Message, "Connection Error");
    canClose = true;
  }
  TimeOut->Tag = 0;
  if (TConnectionHost* host = host_) host->ChildStateChanged(this);
}

void TFormMdi::TimeOutTimer(TObject*) {
  // A question or input box of the window keeps the connection as it is;
  // a transfer that waits for its data connection's end after the server
  // closed has a limit of its own, whose end the user is told.
  if (held_ > 0 || Ftp1->DataEndPending()) return;
  ++TimeOut->Tag;
  bool ready = Ftp1->ClientState() == ftpReady && !busy_;
  switch (IdleTick(ready, TimeOutDisabled, KeepAliveOn, static_cast<int>(TimeOut->Tag), NoopInterval,
                   Ftp1->Timeout())) {
    case itNoop:
      SendKeepAlive(true);
      break;
    case itReset:
      SendKeepAlive(false);
      break;
    case itTimeOut: {
      // An operation it ends may say how far it came (a batch does).
      String line, caption, summary;
      if (std::shared_ptr<TConnectionOperation> op = operation_; op && busy_) op->TimedOut(line, summary, caption);
      bool downloading = busy_ && WritesLocalFiles();
      TimeOut->SetEnabled(false);
      timedOut_ = true;
      Ftp1->Abort();
      if (busy_) {
        ClearOperation();
        ResetTransferPanel();
        EndBusy();
      }
      if (downloading) LocalFilesChanged();
      ConnectionLost = true;
      TimeOut->Tag = 0;
      TimeOut->SetEnabled(false);
      AddLog("Connection Timed Out!");
      if (!line.empty()) AddLog(line);
      if (!summary.empty()) InfoBox(summary, caption);
      break;
    }
    case itNothing:
      break;
  }
}

void TFormMdi::SendKeepAlive(bool send) {
  if (send && KeepAliveOn) StartOperation(std::make_shared<TKeepAlive>(Port()));
  TimeOut->Tag = 0;
}

void TFormMdi::HoldIdleCount(bool hold) {
  if (hold)
    ++held_;
  else if (held_ > 0)
    --held_;
}

void TFormMdi::ReconBClick(TObject*) { Connect(); }

// ---------------------------------------------------------------- the operation pattern

bool TFormMdi::ServerSaid426() const {
  return Ftp1->ReplyCode() == 426 && !lastReply_.empty() && Ftp1->ErrorMessage() == lastReply_;
}

void TFormMdi::ClearOperation() {
  // The request ends go back to the window's own handler.
  Ftp1->OnRequestDone = {this, &TFormMdi::Ftp1RequestDone};
  Timer1->SetEnabled(false);
  CancelB->OnClick = {this, &TFormMdi::CancelBClick};
  operation_.reset();
  rowsToOperation_ = false;
  Transferring = false;
  CancelRequested = false;
}

void TFormMdi::RequestFailed(const String& message) {
  // The request failed because the user closed the connection.
  if (AbortedByUser()) {
    RequestAborted();
    return;
  }
  EndBusy();
  ClearOperation();
  ResetTransferPanel();
  // Only the server's 426 is a time-out; this side's failures (a local
  // file, a cancel) are told as they are.
  if (ServerSaid426()) {
    AddLog("Error: Timed out!");
    InfoBox(kTimedOutText, "Timed Out!");
  } else {
    AddLog("Error: " + message);
  }
}

void TFormMdi::RequestAborted() {
  AddLog("Connection Aborted!");
  ClearOperation();
  ResetTransferPanel();
  EndBusy();
  TimeOut->Tag = 0;
  TimeOut->SetEnabled(false);
}

// ---------------------------------------------------------------- messages

void TFormMdi::Dispatch(TMessage& msg) {
  switch (msg.Msg) {
    case WM_LISTING_PARSED:
      ListingParsed(msg.WParam);
      return;
    case WM_LISTING_FILL:
      ListingFilled(msg.WParam);
      return;
    case WM_LOG_FLUSH:
      FlushLog();
      return;
    case WM_TIMER:
      if (msg.WParam == kDisplayTimer) {
        FlushLog();
      } else if (msg.WParam == kLocalNoticeTimer) {
        // One that came after the notice went (at the operation's end) is old.
        if (localNoticePending_) TellLocalFiles();
      } else {
        TForm::Dispatch(msg);
      }
      return;
    case WM_SHOW_LISTING:
      if (!closing_) ShowListingWindow();
      return;
    case WM_SELECTION_CHANGED:
      selectionPosted_ = false;
      if (TConnectionHost* host = host_) host->ChildStateChanged(this);
      return;
    default:
      TForm::Dispatch(msg);
  }
}

// ---------------------------------------------------------------- cancel

void TFormMdi::CancelBClick(TObject*) {
  // The running operation takes the press first.
  std::shared_ptr<TConnectionOperation> op = operation_;
  const bool taken = op && busy_ && op->Cancel();
  // A transfer that waits for its data connection's end after the server
  // closed the control connection meets no further block nor reply that
  // would stop it: the press ends it now, as the user's abort.
  if (busy_ && Ftp1->DataEndPending()) {
    AbortRequest();
    return;
  }
  if (taken) return;
  // Only a running command is aborted: a press that comes after the end of
  // an operation leaves the connection alone.
  if (busy_ && Ftp1->GetConnected()) AbortRequest();
}

void TFormMdi::AbortRequest() {
  userAborted_ = true;
  Ftp1->AbortAsync();
}

bool TFormMdi::AbortedByUser() const { return userAborted_ && !Ftp1->GetConnected(); }

bool TFormMdi::ClosedUnderOperation() {
  // The operation outlives its own end, which drops it as the current one.
  std::shared_ptr<TConnectionOperation> op = operation_;
  if (!op || Ftp1->GetConnected()) return false;
  const String message = "Not connected: the connection was closed";
  if (!op->ConnectionClosed(message)) RequestFailed(message);
  return true;
}

void TFormMdi::CloseBClick(TObject*) { Close(); }

// ---------------------------------------------------------------- show and close

void TFormMdi::FormShow(TObject*) {
  ComboMode->SetItemIndex(0);
  // The window shows maximised in the frame's client: stored sizes wider
  // than that take the defaults, so the file list and the splitter stay.
  int room = ClientWidth();
  RECT frame{};
  if (HandleAllocated() && GetClientRect(GetParent(Handle()), &frame)) room = std::max<int>(room, frame.right);
  PRemTree->SetWidth(TReg::ReadPaneSize("RemoteDirSize", room - SplitRem->Width() - SplitRem->MinSize()));
  SplitRem->SetLeft(PRemTree->Left() + PRemTree->Width());
  int listRoom = room - PRemTree->Width() - SplitRem->Width();
  const char* names[] = {"Column1Size", "Column2Size", "Column3Size", "Column4Size"};
  for (int i = 0; i < 4; ++i) RemoteFiles->Columns()->Items(i)->SetWidth(TReg::ReadPaneSize(names[i], listRoom));
}

void TFormMdi::FormActivate(TObject*) { SetWindowState(wsMaximized); }

void TFormMdi::FormCloseQuery(TObject*, bool& canClose) {
  if (TConnectionHost* host = host_) host->ChildGoing(this);
  canClose = true;
}

void TFormMdi::DetachClient() {
  Timer1->SetEnabled(false);
  TimeOut->SetEnabled(false);
  Ftp1->OnDisplay = nullptr;
  Ftp1->OnCommand = nullptr;
  Ftp1->OnResponse = nullptr;
  Ftp1->OnProgress = nullptr;
  Ftp1->OnSessionConnected = nullptr;
  Ftp1->OnSessionClosed = nullptr;
  Ftp1->OnRequestDone = nullptr;
  Ftp1->OnStateChange = nullptr;
  Ftp1->OnReadyToTransmit = nullptr;
  Ftp1->OnBgException = nullptr;
  // Closes both connections without waiting; the listing file is free then.
  Ftp1->AbortAsync();
}

void TFormMdi::FormClose(TObject*, TCloseAction& action) {
  TReg::WriteInteger(SettingsSection, "RemoteDirSize", PRemTree->Width());
  const char* names[] = {"Column1Size", "Column2Size", "Column3Size", "Column4Size"};
  for (int i = 0; i < 4; ++i) TReg::WriteInteger(SettingsSection, names[i], RemoteFiles->Columns()->Items(i)->Width());
  bool downloading = busy_ && WritesLocalFiles();
  closing_ = true;
  StopListing();
  DetachClient();
  if (!ListingFile.empty() && FileExists(ListingFile)) DeleteFileStr(ListingFile);
  // The download's file stays as far as it came, closed by now.
  if (downloading || localNoticePending_) TellLocalFiles();
  action = caFree;
}

// ---------------------------------------------------------------- boxes

void TFormMdi::InfoBox(const String& text, const String& caption) {
  THeldIdleCount held(this);
  if (TConnectionHost* host = host_) host->InfoBox(text, caption);
}

void TFormMdi::ErrorBox(const String& text, const String& caption) {
  THeldIdleCount held(this);
  if (TConnectionHost* host = host_) host->ErrorBox(text, caption);
}

TReplaceAnswer TFormMdi::AskReplaceLocal(const String& path, bool several) {
  THeldIdleCount held(this);
  return replaceQuestion_.Ask(path, several, [this](const String& line) { AddLog(line); });
}

bool TFormMdi::AskYesNo(const String& text, const String& caption) {
  THeldIdleCount held(this);
  TConnectionHost* host = host_;
  return host && host->AskYesNo(text, caption);
}

// ---------------------------------------------------------------- directories

void TFormMdi::ChangeDir(const String& dir) { StartChangeDir(dir); }

bool TFormMdi::StartChangeDir(const String& dir) {
  // The client refuses an empty directory.
  if (dir.empty() || !CanStartCommand()) return false;
  BeginBusy();
  StartOperation(std::make_shared<TDirectoryCommand>(Port(), ftpCwdAsync, dir));
  return true;
}

void TFormMdi::MakeDir(const String& name) {
  if (name.empty() || !CanStartCommand()) return;
  BeginBusy();
  StartOperation(std::make_shared<TDirectoryCommand>(Port(), ftpMkdAsync, name));
}

void TFormMdi::RenameDir(const String& newName) {
  if (!CanStartCommand()) return;
  String old = SelectedDirName();
  if (old.empty() || newName.empty() || newName == old || RefuseFolderName(newName) || RefuseFileName(newName))
    return;
  if (Listed(newName)) {
    if (!AskYesNo("\"" + newName + "\" already exists on the server. Replace it?", "Rename Directory")) return;
    if (!CanStartCommand()) return;
  }
  BeginBusy();
  StartOperation(std::make_shared<TDirectoryCommand>(Port(), ftpRenAsync, old, newName));
}

void TFormMdi::RemoveDir(const String& name) {
  if (name.empty() || name == ".." || !CanStartCommand()) return;
  BeginBusy();
  StartOperation(std::make_shared<TDirectoryCommand>(Port(), ftpRmdAsync, name));
}

void TFormMdi::RefreshRemote() {
  if (!CanStartCommand()) return;
  BeginBusy();
  StartOperation(std::make_shared<TDirectoryCommand>(Port(), ftpPwdAsync));
}

void TFormMdi::ShowDirInfo() {
  if (!CanStartCommand()) return;
  BeginBusy();
  StartOperation(std::make_shared<TDirectoryCommand>(Port(), ftpPwdAsync, String(), String(), true));
}

void TFormMdi::ShowListingWindow() {
  TOwned<TFormDir> window(new TFormDir(Application, host_));
  window->Memo1->Lines()->LoadFromFile(ListingFile);
  window->ShowModal();
}

bool TFormMdi::ListingEndStep(TFtpRequest request) {
  switch (request) {
    case ftpPwdAsync:
      RememberCurrentDir();
      ListAsync();
      return true;
    case ftpDirAsync: {
      // The folder a drop landed on is listed: its files go there.
      bool upload = UploadAfterListing;
      TStringList files;
      files.Assign(DroppedFiles.get());
      ParseListing();
      ClearOperation();
      EndBusy();
      if (upload) UploadDroppedFiles(&files);
      return true;
    }
    case ftpRqAbort:
      RequestAborted();
      return true;
    default:
      return false;
  }
}

void TFormMdi::ListAgain() {
  if (!busy_) BeginBusy();
  StartOperation(std::make_shared<TDirectoryCommand>(Port(), ftpPwdAsync));
}

String TFormMdi::RowDir(TListItem* item) {
  if (!item) return String();
  // A link goes to its target (its name when it has none), any other row
  // to its name: a caption may hold " -> " of its own.
  const TDirItemData* data = TDirParser::ItemData(item);
  return !data ? item->Caption() : data->Kind == dekLink && !data->Target.empty() ? data->Target : data->Name;
}

void TFormMdi::RemoteDirsDblClick(TObject*) {
  TListItem* item = RemoteDirs->Selected();
  if (!item) return;
  ChangeDir(RowDir(item));
}

void TFormMdi::DirComboKeyDown(TObject*, WORD& key, TShiftState) {
  if (key != VK_RETURN) return;
  String dir = DirCombo->Text();
  if (!dir.empty()) ChangeDir(dir);
}

void TFormMdi::DirComboClick(TObject*) {
  // The edit still holds the text before the pick.
  int index = DirCombo->ItemIndex();
  if (index < 0 || index >= DirCombo->Items()->Count()) return;
  String dir = DirCombo->Items()->Get(index);
  if (!dir.empty()) ChangeDir(dir);
}

// ---------------------------------------------------------------- files

void TFormMdi::DeleteSelected() {
  if (!CanStartCommand()) return;
  std::vector<String> names = SelectedFileNames();
  // The connection may have changed while the question was open.
  if (!AskYesNo("Are you sure you want to delete the file(s) from the server?", "Delete Files?") || names.empty() ||
      !CanStartCommand())
    return;
  Transferring = false;
  BeginBusy();
  StartOperation(std::make_shared<TCommandQueue>(Port(), TCommandQueue::DeleteCommands(names)));
}

void TFormMdi::RenameSelectedFile() {
  if (!CanStartCommand()) return;
  if (RemoteFiles->SelCount() != 1) {
    ErrorBox("You must have ONE file selected to rename.", "Rename Error");
    return;
  }
  String old = RowName(RemoteFiles->Selected());
  String name;
  {
    THeldIdleCount held(this);
    name = InputBox("Rename File", "New name for the file \"" + old + "\":", old);
  }
  if (name.empty() || name == old || RefuseFolderName(name)) return;
  if (Listed(name) && !AskYesNo("\"" + name + "\" already exists on the server. Replace it?", "Rename File")) return;
  if (!CanStartCommand()) return;
  Transferring = false;
  BeginBusy();
  StartOperation(std::make_shared<TDirectoryCommand>(Port(), ftpRenAsync, old, name));
}

bool TFormMdi::RefuseFolderName(const String& name) {
  // The server cannot put anything in a folder's place.
  if (!FolderListed(name)) return false;
  ErrorBox("\"" + name + "\" is the name of a directory on the server. Please choose another name.", "Rename Error");
  return true;
}

bool TFormMdi::RefuseFileName(const String& name) {
  // A folder cannot take a file's place either.
  if (!FileListed(name)) return false;
  ErrorBox("\"" + name + "\" is the name of a file on the server. Please choose another name.", "Rename Error");
  return true;
}

// ---------------------------------------------------------------- permissions

// The quote box changes nothing on the wire: "QUOTE" is a word of other
// clients' command lines, not of the protocol, so the SITE command goes as
// it is either way.
void TFormMdi::ChmodFiles(const String& mode, bool) {
  if (!CanStartCommand()) return;
  if (RemoteFiles->SelCount() == 0) {
    InfoBox("You didn't select a file to CHMOD!", "CHMOD Error");
    return;
  }
  if (mode.empty()) return;
  Transferring = false;
  BeginBusy();
  StartOperation(std::make_shared<TCommandQueue>(Port(), TCommandQueue::ChmodCommands(mode, SelectedFileNames()),
                                                TCommandQueue::qkChmod));
}

void TFormMdi::ChmodDir(const String& mode, bool) {
  if (!CanStartCommand()) return;
  TListItem* item = SelectedDirItem();
  if (!item) {
    InfoBox("You didn't select a directory to CHMOD!", "CHMOD Error");
    return;
  }
  if (mode.empty()) return;
  Transferring = false;
  BeginBusy();
  StartOperation(
      std::make_shared<TCommandQueue>(Port(), TCommandQueue::ChmodCommands(mode, {RowName(item)}), TCommandQueue::qkChmodDir));
}

// ---------------------------------------------------------------- operations

void TFormMdi::StartOperation(std::shared_ptr<TConnectionOperation> op) {
  operation_ = op;
  if (auto queue = std::dynamic_pointer_cast<TCommandQueue>(op)) commandQueue_ = queue;
  if (auto raw = std::dynamic_pointer_cast<TRawCommand>(op)) rawCommand_ = raw;
  Ftp1->OnRequestDone = {this, &TFormMdi::OperationRequestDone};
  op->Start();
}

void TFormMdi::RunOperation(std::shared_ptr<TConnectionOperation> op) {
  if (!busy_) BeginBusy();
  // Each operation asks the replace question afresh.
  replaceQuestion_.Reset();
  StartOperation(std::move(op));
}

void TFormMdi::OperationRequestDone(TObject*, TFtpRequest request, WORD error) {
  // The operation outlives its own end (which drops it as the current one).
  if (std::shared_ptr<TConnectionOperation> op = operation_) op->RequestDone(request, error);
}

// ---------------------------------------------------------------- the batch walk

void TFormMdi::BatchUpload(const String& localFolder) { TBatchWalk::BatchUpload(Port(), localFolder); }

void TFormMdi::BatchDownload() { TBatchWalk::BatchDownload(Port()); }

void TFormMdi::BatchDelete() { TBatchWalk::BatchDelete(Port()); }

bool TFormMdi::BatchRunning() const { return dynamic_cast<TBatchWalk*>(operation_.get()) != nullptr; }

bool TFormMdi::WritesLocalFiles() const {
  if (auto* run = dynamic_cast<TTransferRun*>(operation_.get()))
    return run->Kind() == TTransferRun::tkDownload || run->Kind() == TTransferRun::tkResumeDownload ||
           run->Kind() == TTransferRun::tkRawRetr;
  auto* walk = dynamic_cast<TBatchWalk*>(operation_.get());
  return walk && walk->Run().Kind == TBatchRun::bkDownload;
}

bool TFormMdi::SelectedDirRow(TDirRowChoice& row) {
  TListItem* item = RemoteDirs->Selected();
  if (!item) return false;
  const TDirItemData* data = TDirParser::ItemData(item);
  row.Up = data ? data->Kind == dekUp : item->Caption() == "..";
  row.Link = data && data->Kind == dekLink;
  row.Name = RowName(item);
  return true;
}

void TFormMdi::SendRequest(TFtpRequest request, const String& argument, const String& to) {
  if (request != ftpOpenAsync && ClosedUnderOperation()) return;
  switch (request) {
    case ftpQuoteAsync:
      Ftp1->SetLocalFileName(argument);
      Ftp1->QuoteAsync();
      break;
    case ftpDeleAsync:
      Ftp1->SetHostFileName(argument);
      Ftp1->DeleAsync();
      break;
    case ftpMkdAsync:
      Ftp1->SetHostFileName(argument);
      Ftp1->MkdAsync();
      break;
    case ftpRmdAsync:
      Ftp1->SetHostFileName(argument);
      Ftp1->RmdAsync();
      break;
    case ftpRenAsync:
      Ftp1->SetHostFileName(argument);
      Ftp1->SetLocalFileName(to);
      Ftp1->RenAsync();
      break;
    case ftpCwdAsync:
      Ftp1->SetHostDirName(argument);
      Ftp1->CwdAsync();
      break;
    case ftpTypeSetAsync:
      StartTransferType();
      break;
    case ftpSizeAsync:
      Ftp1->SetHostFileName(argument);
      Ftp1->SizeAsync();
      break;
    case ftpGetAsync:
    case ftpPutAsync:
    case ftpRestGetAsync:
    case ftpRestPutAsync:
      Ftp1->SetHostFileName(argument);
      Ftp1->SetLocalFileName(to);
      if (request == ftpGetAsync)
        Ftp1->GetAsync();
      else if (request == ftpPutAsync)
        Ftp1->PutAsync();
      else if (request == ftpRestGetAsync)
        Ftp1->RestGetAsync();
      else
        Ftp1->RestPutAsync();
      break;
    case ftpPwdAsync:
      Ftp1->PwdAsync();
      break;
    case ftpCDupAsync:
      Ftp1->SetHostDirName(argument);
      Ftp1->CDupAsync();
      break;
    case ftpSystAsync:
      Ftp1->SystAsync();
      break;
    case ftpQuitAsync:
      Ftp1->QuitAsync();
      break;
    case ftpOpenAsync:
      Ftp1->OpenAsync();
      break;
    case ftpUserAsync:
      Ftp1->UserAsync();
      break;
    case ftpPassAsync:
      Ftp1->PassAsync();
      break;
    case ftpDirAsync:
    case ftpLsAsync:
      Ftp1->SetHostFileName("");
      Ftp1->SetLocalFileName(ListingFile);
      if (request == ftpLsAsync)
        Ftp1->LsAsync();
      else
        ListAsync();
      break;
    default:
      throw Exception("A request the operations do not send");
  }
}

TDirParserKind TFormMdi::ParserKind() { return ConnectionParserKind(ServerType); }

void TFormMdi::TakeListing(bool withRows) {
  rowsToOperation_ = withRows;
  ParseListing();
}

void TFormMdi::EndOperation() {
  ClearOperation();
  EndBusy();
}

void TFormMdi::ShowListing(bool whenFilled) {
  if (whenFilled)
    listingWindowAfterFill_ = true;
  else
    ShowListingWindow();
}

String TFormMdi::LocalFolder() { return host_ ? host_->LocalFolder() : String(); }

void TFormMdi::LocalFilesChanged() {
  if (!host_) return;
  // As the log's flush: a change that finds the interval over tells at
  // once, the timer serves when none follows, the operation's end tells
  // what waits (EndBusy).
  uint64_t since = GetTickCount64() - lastLocalNotice_;
  if (!busy_ || closing_ || !HandleAllocated() || since >= LocalNoticeInterval) {
    TellLocalFiles();
    return;
  }
  localNoticePending_ = true;
  if (!localNoticeTimer_)
    localNoticeTimer_ =
        SetTimer(Handle(), kLocalNoticeTimer, static_cast<UINT>(LocalNoticeInterval - since), nullptr) != 0;
  if (!localNoticeTimer_) TellLocalFiles();
}

void TFormMdi::TellLocalFiles() {
  localNoticePending_ = false;
  if (localNoticeTimer_) {
    localNoticeTimer_ = false;
    if (HandleAllocated()) KillTimer(Handle(), kLocalNoticeTimer);
  }
  lastLocalNotice_ = GetTickCount64();
  if (TConnectionHost* host = host_) host->LocalFilesChanged();
}

void TFormMdi::LocalFoldersChanged() {
  if (host_) host_->LocalFoldersChanged();
}

std::vector<TConnectionPort::TSelectedFile> TFormMdi::SelectedFiles() {
  std::vector<TSelectedFile> rows;
  for (TListItem* it = RemoteFiles->GetNextItem(nullptr, sdAll, {isSelected}); it;
       it = RemoteFiles->GetNextItem(it, sdAll, {isSelected}))
    rows.push_back({RowName(it), ListedSize(it->SubItems()->Count() > 0 ? it->SubItems()->Get(0) : String())});
  return rows;
}

std::vector<String> TFormMdi::SelectedFileNames() {
  std::vector<String> names;
  for (TListItem* it = RemoteFiles->GetNextItem(nullptr, sdAll, {isSelected}); it;
       it = RemoteFiles->GetNextItem(it, sdAll, {isSelected}))
    names.push_back(RowName(it));
  return names;
}

// ---------------------------------------------------------------- transfers

void TFormMdi::KeepTransfer(std::shared_ptr<TTransferRun> run) {
  if (run) transfer_ = std::move(run);
}

void TFormMdi::UploadFiles(const TStrings* paths) {
  std::vector<String> list;
  for (int i = 0; paths && i < paths->Count(); ++i) list.push_back(paths->Get(i));
  KeepTransfer(TTransferRun::UploadFiles(Port(), list));
}

void TFormMdi::DownloadSelected() { KeepTransfer(TTransferRun::DownloadSelected(Port())); }

void TFormMdi::ResumeUpload(const String& localPath) { KeepTransfer(TTransferRun::ResumeUpload(Port(), localPath)); }

void TFormMdi::ResumeDownload() { KeepTransfer(TTransferRun::ResumeDownload(Port())); }

// ---------------------------------------------------------------- raw commands

bool NeedsDataConnection(const String& line) {
  static const char* const words[] = {"RETR", "STOR", "STOU", "APPE", "LIST", "NLST",
                                      "MLSD", "PASV", "EPSV", "PORT", "EPRT", "REST"};
  String word = UpperCase(CommandWord(line));
  for (const char* w : words)
    if (word == w) return true;
  return false;
}

void TFormMdi::SendRaw(TFtpRequest request, const String& argument) {
  if (!CanStartCommand()) return;
  BeginBusy();
  StartOperation(std::make_shared<TRawCommand>(Port(), request, argument));
}

void TFormMdi::SendRawLine(const String& line) { SendRaw(ftpQuoteAsync, line); }

void TFormMdi::SendQuote(const String& line) {
  if (line.empty()) return;
  // The quote request reads one reply: a data command's transfer would be
  // read as the next command's replies.
  if (NeedsDataConnection(line)) {
    InfoBox("The command " + UpperCase(CommandWord(line)) +
                " opens a data connection or sets up the next one, which a quoted command cannot do. Please use "
                "LIST, NLST, STOR or RETR of the Commands menu instead.",
            "Send Quote Command");
    return;
  }
  SendRawLine(line);
}

void TFormMdi::SendCWD(const String& dir) {
  if (!dir.empty()) SendRaw(ftpCwdAsync, dir);
}

void TFormMdi::SendCDUP() { SendRaw(ftpCDupAsync, ".."); }

void TFormMdi::SendPWD() { SendRaw(ftpPwdAsync, String()); }

void TFormMdi::SendHELP(const String& line) {
  if (line.empty()) return;
  SendRawLine(line);
}

void TFormMdi::SendSYST() { SendRaw(ftpSystAsync, String()); }

void TFormMdi::SendSITE(const String& parameters) {
  if (parameters.empty()) return;
  SendRawLine("SITE " + parameters);
}

void TFormMdi::SendRawListing(bool names) {
  // Bare, into the listing file: never the file of the last transfer.
  SendRaw(names ? ftpLsAsync : ftpDirAsync, String());
}

void TFormMdi::SendLIST() { SendRawListing(false); }

void TFormMdi::SendNLST() { SendRawListing(true); }

void TFormMdi::SendSTOR(const String& name) { KeepTransfer(TTransferRun::SendSTOR(Port(), name)); }

void TFormMdi::SendRETR(const String& name) { KeepTransfer(TTransferRun::SendRETR(Port(), name)); }

void TFormMdi::SendSIZE(const String& name) {
  if (name.empty()) return;
  SendRawLine("SIZE " + name);
}

void TFormMdi::SendSTAT() { SendRawLine("STAT "); }

void TFormMdi::SendQUIT() { SendRaw(ftpQuitAsync, String()); }
