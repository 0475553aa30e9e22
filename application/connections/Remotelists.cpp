// The connection window's remote lists: the listing they show (parsed on
// a thread of its own, filled in slices between messages), their clicks and
// order, the rows chosen in them, and the drops they take from the main
// window's local pane.
#include "Child.h"

#include "Transfer.h"

// ---------------------------------------------------------------- the listing

void TFormMdi::RememberCurrentDir() {
  CurrentDir = Ftp1->DirResult();
  SetStatus(2, "Directory: " + CurrentDir);
  Ftp1->SetHostDirName(CurrentDir);
  // A bare LIST: the path as an argument lists the wrong thing for names
  // with blanks, a leading "-" or glob characters.
  Ftp1->SetHostFileName("");
  Ftp1->SetLocalFileName(ListingFile);
  if (DirCombo->Items()->IndexOf(CurrentDir) < 0) DirCombo->Items()->Add(CurrentDir);
  DirCombo->SetText(CurrentDir);
  // The rows go once the LIST is sent (ListAsync): the server works on it
  // meanwhile.
  StopListing();
}

String TFormMdi::MakeListingFileName() { return MakeListingFileIn(ExtractFilePath(Application->ExeName())); }

bool TFormMdi::ListingPending() const { return (job_ && job_->Wanted) || filling_; }

void TFormMdi::StopListing() {
  ++listingGeneration_;
  listingWindowAfterFill_ = false;
  if (filling_) {
    filling_ = false;
    RemoteFiles->SetSortType(stBoth);
  }
  EndListingTap();
  job_.reset();
}

void TFormMdi::ClearListItems() {
  for (TPTListView* l : {RemoteDirs, RemoteFiles}) {
    l->Items()->Clear();
    TDirParser::FreeItemData(l);
  }
}

void TFormMdi::ClearRemoteLists() {
  StopListing();
  ClearListItems();
}

void TFormMdi::ListAsync() {
  if (ClosedUnderOperation()) return;
  if (ListingFile.empty()) {
    // Fails as the component fails without a file.
    ClearRemoteLists();
    Ftp1->DirAsync();
    return;
  }
  StartListingJob(true);
  if (!listingTap_) listingTap_ = std::make_unique<TListingTap>();
  listingTap_->Start(ListingFile, job_->Feed);
  Ftp1->SetLocalStream(listingTap_.get());
  Ftp1->DirAsync();
  ClearListItems();
}

void TFormMdi::EndListingTap() {
  if (!listingTap_) return;
  listingTap_->End();
  if (Ftp1->LocalStream() == listingTap_.get()) Ftp1->SetLocalFileName(ListingFile);
}

void TFormMdi::StartListingJob(bool fed) {
  StopListing();
  WPARAM generation = listingGeneration_;
  HWND wnd = Handle();
  job_ = std::make_unique<TListingJob>(ConnectionParserKind(ServerType), fed ? String() : ListingFile,
                                       std::make_unique<TDirItemsMaker>(RemoteDirs, RemoteFiles),
                                       [wnd, generation] { PostMessageA(wnd, WM_LISTING_PARSED, generation, 0); });
}

void TFormMdi::ParseListing() {
  RemoteFiles->SetHeaderSortColumn(0);
  SortColumn = 0;
  RemoteFiles->SetHeaderSortDirection(ptsdDesc);
  RemoteDirs->SetHeaderSortDirection(ptsdDesc);
  ListingLines->Clear();
  // A listing the tap fed goes on; any other is read from the file.
  bool fed = job_ && !job_->Wanted;
  if (fed) {
    EndListingTap();
    ClearListItems();
  } else {
    ClearRemoteLists();
    StartListingJob(false);
  }
  job_->Wanted = true;
  if (job_->Parsed) PostMessageA(Handle(), WM_LISTING_PARSED, listingGeneration_, 0);
}

void TFormMdi::ListingParsed(WPARAM generation) {
  if (generation != listingGeneration_ || !job_) return;
  job_->Join();
  job_->Parsed = true;
  // Parsed before the LIST's handler took it (or the LIST failed).
  if (!job_->Wanted) return;
  std::unique_ptr<TListingJob> job = std::move(job_);
  // An operation that asked for them takes the rows as parsed (their
  // captions went to the items), whatever the lists do with them.
  std::shared_ptr<TConnectionOperation> taker = std::exchange(rowsToOperation_, false) && busy_ ? operation_ : nullptr;
  // The rows come in the list's order: it need not keep itself ordered
  // while they are added.
  RemoteFiles->SetSortType(stNone);
  filling_ = true;
  job->Made->AddTo(DirParser);
  PostMessageA(Handle(), WM_LISTING_FILL, generation, 0);
  if (taker && taker == operation_) taker->RowsListed(job->Rows);
}

// The last step, a message of its own: the file list keeps itself ordered
// again (a check of the order).
void TFormMdi::ListingFilled(WPARAM generation) {
  if (generation != listingGeneration_ || !filling_) return;
  filling_ = false;
  RemoteFiles->SetSortType(stBoth);
  if (TConnectionHost* host = host_) host->ChildStateChanged(this);
  if (listingWindowAfterFill_) {
    listingWindowAfterFill_ = false;
    PostMessageA(Handle(), WM_SHOW_LISTING, 0, 0);
  }
}

// ---------------------------------------------------------------- clicks and order

void TFormMdi::RemoteDirsClick(TObject*) {
  if (TConnectionHost* host = host_) host->ChildStateChanged(this);
}

void TFormMdi::RemoteFilesClick(TObject*) {
  if (TConnectionHost* host = host_) host->ChildStateChanged(this);
}

void TFormMdi::ListSelectItem(TObject*, TListItem*, bool) {
  // A selection made with the keys counts as a click; a range of many
  // items refreshes the actions once.
  if (selectionPosted_ || !HandleAllocated()) return;
  selectionPosted_ = true;
  PostMessageA(Handle(), WM_SELECTION_CHANGED, 0, 0);
}

void TFormMdi::RemoteFilesCompare(TObject*, TListItem* item1, TListItem* item2, LPARAM, int& compare) {
  int c;
  if (SortColumn == 0) {
    c = CompareRemoteNames(item1->Caption(), item2->Caption());
  } else {
    auto size = [](TListItem* it) {
      return it->SubItems()->Count() > 0 ? StrToInt64Def(it->SubItems()->Get(0), 0) : 0;
    };
    int64_t a = size(item1), b = size(item2);
    c = a == b ? 0 : a > b ? 1 : -1;
  }
  compare = RemoteFiles->HeaderSortDirection() == ptsdDesc ? c : -c;
}

void TFormMdi::RemoteDirsCompare(TObject*, TListItem* item1, TListItem* item2, LPARAM, int& compare) {
  int c = CompareRemoteNames(item1->Caption(), item2->Caption());
  compare = RemoteDirs->HeaderSortDirection() == ptsdDesc ? c : -c;
}

void TFormMdi::RemoteFilesColumnClick(TObject*, TListColumn* column) {
  int index = column ? column->Index() : -1;
  if (index != 0 && index != 1) return;
  if (index == SortColumn) {
    RemoteFiles->SetHeaderSortDirection(RemoteFiles->HeaderSortDirection() == ptsdDesc ? ptsdAsc : ptsdDesc);
  } else {
    SortColumn = index;
    RemoteFiles->SetHeaderSortColumn(index);
    RemoteFiles->SetHeaderSortDirection(ptsdDesc);
  }
  RemoteFiles->AlphaSort();
}

void TFormMdi::RemoteDirsColumnClick(TObject*, TListColumn*) {
  RemoteDirs->SetHeaderSortDirection(RemoteDirs->HeaderSortDirection() == ptsdDesc ? ptsdAsc : ptsdDesc);
  RemoteDirs->AlphaSort();
}

void TFormMdi::SetViewStyle(TViewStyle style) {
  RemoteFiles->SetViewStyle(style);
  RemoteDirs->SetViewStyle(style);
}

// ---------------------------------------------------------------- rows

String TFormMdi::RowName(TListItem* item) {
  if (!item) return String();
  const TDirItemData* data = TDirParser::ItemData(item);
  return data ? data->Name : item->Caption();
}

TListItem* TFormMdi::SelectedDirItem() const {
  TListItem* item = RemoteDirs->Selected();
  if (!item) return nullptr;
  const TDirItemData* data = TDirParser::ItemData(item);
  // The ".." row is no folder to rename, remove or change the mode of.
  if (data ? data->Kind == dekUp : item->Caption() == "..") return nullptr;
  return item;
}

String TFormMdi::SelectedDirName() { return RowName(SelectedDirItem()); }

namespace {

String PermissionsOf(TListItem* item) {
  return item && item->SubItems()->Count() > 2 ? item->SubItems()->Get(2) : String();
}

}  // namespace

String TFormMdi::SelectedDirPermissions() { return PermissionsOf(SelectedDirItem()); }

String TFormMdi::SelectedFilePermissions() { return PermissionsOf(RemoteFiles->Selected()); }

bool TFormMdi::Listed(const String& name) const {
  for (TPTListView* list : {RemoteDirs, RemoteFiles})
    for (int i = 0; i < list->Items()->Count(); ++i) {
      TListItem* item = list->Items()->Item(i);
      const TDirItemData* data = TDirParser::ItemData(item);
      if (data && data->Kind == dekUp) continue;
      if (RowName(item) == name) return true;
    }
  return false;
}

bool TFormMdi::FolderListed(const String& name) const {
  for (int i = 0; i < RemoteDirs->Items()->Count(); ++i) {
    TListItem* item = RemoteDirs->Items()->Item(i);
    const TDirItemData* data = TDirParser::ItemData(item);
    // A link is a name of its own: a rename onto it replaces the link.
    if (data ? data->Kind != dekDirectory : item->Caption() == "..") continue;
    if (RowName(item) == name) return true;
  }
  return false;
}

bool TFormMdi::FileListed(const String& name) const {
  for (int i = 0; i < RemoteFiles->Items()->Count(); ++i)
    if (RowName(RemoteFiles->Items()->Item(i)) == name) return true;
  return false;
}

// ---------------------------------------------------------------- drops

void TFormMdi::BindDrops() {
  RemoteFiles->OnDragOver = {this, &TFormMdi::RemoteFilesDragOver};
  RemoteFiles->OnDragDrop = {this, &TFormMdi::RemoteFilesDragDrop};
  RemoteDirs->OnDragOver = {this, &TFormMdi::RemoteDirsDragOver};
  RemoteDirs->OnDragDrop = {this, &TFormMdi::RemoteDirsDragDrop};
}

TRemoteList TFormMdi::RemoteListOf(TObject* object) {
  if (!object) return TRemoteList::None;
  if (object == RemoteFiles) return TRemoteList::Files;
  if (object == RemoteDirs) return TRemoteList::Dirs;
  return TRemoteList::None;
}

void TFormMdi::RemoteFilesDragOver(TObject*, TObject* source, int, int, TDragState, bool& accept) {
  TLocalDrag drag = host_ ? host_->LocalDrag(source) : TLocalDrag();
  // A tree node outside the file system is no folder to upload.
  accept = drag.Kind == TLocalDrag::Files || (drag.Kind == TLocalDrag::Folder && !drag.FolderPath.empty());
}

void TFormMdi::RemoteFilesDragDrop(TObject*, TObject* source, int, int) {
  TLocalDrag drag = host_ ? host_->LocalDrag(source) : TLocalDrag();
  if (drag.Kind == TLocalDrag::Files) {
    TStringList files;
    for (const String& p : drag.Paths) files.Add(p);
    UploadDroppedFiles(&files);
  } else if (drag.Kind == TLocalDrag::Folder) {
    BatchUploadDropped(drag.FolderPath);
  }
}

void TFormMdi::UploadDroppedFiles(const TStrings* files) { UploadFiles(files); }

void TFormMdi::BatchUploadDropped(const String& folder) {
  if (!folder.empty()) BatchUpload(folder);
}

void TFormMdi::MarkDropRow(TListItem* row) {
  for (TListItem* it = RemoteDirs->GetNextItem(nullptr, sdAll, {isDropHilited}); it;
       it = RemoteDirs->GetNextItem(it, sdAll, {isDropHilited}))
    if (it != row) it->SetDropTarget(false);
  // The rows' paint stages only while a drag is over the list.
  if (row)
    RemoteDirs->OnPTCustomDrawEx = {this, &TFormMdi::RemoteDirsDrawDropRow};
  else
    RemoteDirs->OnPTCustomDrawEx = nullptr;
  if (row && !row->DropTarget()) row->SetDropTarget(true);
}

void TFormMdi::RemoteDirsDrawDropRow(TObject*, TPTCustomDraw* cd, TListItem* item) {
  if (!item || !item->DropTarget()) return;
  cd->Brush()->SetColor(clHighlight);
  cd->Font()->SetColor(clHighlightText);
}

void TFormMdi::RemoteDirsDragOver(TObject*, TObject* source, int x, int y, TDragState state, bool& accept) {
  TListItem* row = state == dsDragLeave ? nullptr : RemoteDirs->GetItemAt(x, y);
  accept = row && host_ && host_->LocalDrag(source).Kind == TLocalDrag::Files;
  MarkDropRow(accept ? row : nullptr);
}

void TFormMdi::RemoteDirsDragDrop(TObject*, TObject* source, int x, int y) {
  MarkDropRow(nullptr);
  TListItem* row = RemoteDirs->GetItemAt(x, y);
  if (!row || !host_) return;
  TLocalDrag drag = host_->LocalDrag(source);
  if (drag.Kind != TLocalDrag::Files) return;
  String dir = RowDir(row);
  if (!StartChangeDir(dir)) return;
  // Set once the CWD is on its way; every end clears both.
  DroppedFiles->Clear();
  for (const String& p : drag.Paths) DroppedFiles->Add(p);
  UploadAfterListing = true;
}
