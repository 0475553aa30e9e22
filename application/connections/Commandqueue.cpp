#include "Commandqueue.h"

std::deque<TQueuedCommand> TCommandQueue::DeleteCommands(const std::vector<String>& names) {
  std::deque<TQueuedCommand> commands;
  for (const String& name : names) commands.push_back({ftpDeleAsync, name});
  return commands;
}

std::deque<TQueuedCommand> TCommandQueue::ChmodCommands(const String& mode, const std::vector<String>& names) {
  std::deque<TQueuedCommand> commands;
  for (const String& name : names) commands.push_back({ftpQuoteAsync, "SITE CHMOD " + mode + " " + name});
  return commands;
}

void TCommandQueue::Start() {
  done_ = 0;
  if (!SendNextCommand()) port_->ListAgain();
}

bool TCommandQueue::PrepareNextDelete() {
  if (DeleteList.empty()) return false;
  TQueuedCommand next = std::move(DeleteList.front());
  DeleteList.pop_front();
  sent_ = next.Request;
  port_->SendRequest(next.Request, next.Argument);
  return true;
}

bool TCommandQueue::ListAgainAfterFailure() {
  if (done_ == 0 || !port_->ClientConnected()) return false;
  // Part of the queue is done: the lists show what the server now holds;
  // the commands after the refused one stay unsent.
  DeleteList.clear();
  port_->RequestFailed(port_->ClientError());
  port_->ListAgain();
  return true;
}

void TCommandQueue::RequestDone(TFtpRequest request, WORD error) {
  switch (kind_) {
    case qkDelete:
      DeleteRequestDone(request, error);
      break;
    case qkChmod:
      ChmodRequestDone(request, error);
      break;
    case qkChmodDir:
      ChmodDirRequestDone(request, error);
      break;
  }
}

void TCommandQueue::DeleteRequestDone(TFtpRequest request, WORD error) {
  bool command = sent_ != ftpNone && request == sent_;
  if (error != 0) {
    if (command && ListAgainAfterFailure()) return;
    DeleteList.clear();
    port_->RequestFailed(port_->ClientError());
    return;
  }
  if (command) {
    ++done_;
    sent_ = ftpNone;
    if (!SendNextCommand()) port_->ListAgain();
    return;
  }
  port_->ListingStep(request);
}
