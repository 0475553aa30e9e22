// The connection window's transfer panel: what goes where, the progress
// bar and its texts, the progress timer and the client's progress events,
// the panel's part of the transfers' port.
#include "Child.h"

#include <algorithm>

void TFormMdi::ResetTransferPanel() {
  Prog1->SetPosition(0);
  for (TLabel* l : {SizeSpeed, TransferFile, AsFile, Timer, Percent}) l->SetCaption("");
}

String TFormMdi::PanelPath(const String& path) {
  TMemoryCanvas canvas;
  canvas.Font()->Assign(TransferFile->Font());
  return ShortenPath(path, TransferFile->Width() - 50, [&](const String& s) { return canvas.TextWidth(s); });
}

void TFormMdi::ShowTransferStart(bool upload, const String& remote, const String& local, int64_t position,
                                 const String& count) {
  if (upload)
    ShowUploadStart(remote, local, position, count);
  else
    ShowDownloadStart(remote, local, position, count);
}

void TFormMdi::ShowUploadStart(const String& remote, const String& local, int64_t position, const String& count) {
  ShowTransferStart("Uploading: " + PanelPath(local), "As File: " + CurrentDir + "/" + remote + count, position);
}

void TFormMdi::ShowDownloadStart(const String& remote, const String& local, int64_t position, const String& count) {
  ShowTransferStart("Downloading: " + CurrentDir + "/" + remote, "As File: " + PanelPath(local) + count, position);
}

void TFormMdi::ShowTransferStart(const String& from, const String& to, int64_t position) {
  TransferDone = 0;
  transferFrom_ = std::max<int64_t>(position, 0);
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

void TFormMdi::SetTransferSize(int64_t size, bool known) {
  if (size >= 0) TransferSize = size;
  sizeKnown_ = known;
}

void TFormMdi::StopTransferTimer() {
  Timer1->SetEnabled(false);
  Timer1->Tag = 1;
}

void TFormMdi::ShowTransferCancelled(bool clear) {
  if (clear) {
    Timer1->SetEnabled(false);
    Prog1->SetPosition(0);
    for (TLabel* l : {TransferFile, AsFile, Timer, Percent}) l->SetCaption("");
  }
  SizeSpeed->SetCaption("Transfer Cancelled");
}

void TFormMdi::SetPanelText(TPanelLine line, const String& text) {
  switch (line) {
    case plFile:
      TransferFile->SetCaption(text);
      break;
    case plTarget:
      AsFile->SetCaption(text);
      break;
    case plSizeSpeed:
      SizeSpeed->SetCaption(text);
      break;
  }
}

void TFormMdi::ShowTransferProgress() {
  TProgressTexts t = ProgressTexts(TransferDone, TransferSize, sizeKnown_, Timer1->Tag, transferFrom_);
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
    CancelRequested = false;
  } else {
    abort = false;
    if (Transferring) TransferDone = count;
  }
  TimeOut->Tag = 0;
}

void TFormMdi::Ftp1ReadyToTransmit(TObject*, bool& cancel) {
  cancel = CancelRequested;
  CancelRequested = false;
  TimeOut->Tag = 0;
}

// The TYPE of the transfers: the mode the window shows.
void TFormMdi::StartTransferType() {
  if (ComboMode->ItemIndex() != 0)
    Ftp1->TypeAsciiAsync();
  else
    Ftp1->TypeBinaryAsync();
}
