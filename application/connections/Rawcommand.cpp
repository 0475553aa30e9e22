#include "Rawcommand.h"

#include <utility>

void TRawCommand::Start() {
  ShowListingAfter = request_ == ftpDirAsync || request_ == ftpLsAsync;
  port_->SendRequest(request_, argument_);
}

void TRawCommand::RequestDone(TFtpRequest request, WORD error) {
  if (error != 0) {
    // Any 2xx reply to CDUP is done: servers answer 200 as well as 250.
    int code = port_->ClientReplyCode();
    if (request == ftpCDupAsync && code >= 200 && code < 300) {
      port_->SendRequest(ftpPwdAsync, String());
      return;
    }
    ShowListingAfter = false;
    port_->RequestFailed(port_->ClientError());
    return;
  }
  bool show = std::exchange(ShowListingAfter, false);
  switch (request) {
    case ftpCwdAsync:
    case ftpCDupAsync:
      port_->SendRequest(ftpPwdAsync, String());
      break;
    case ftpPwdAsync:
      port_->ListingStep(request);
      break;
    case ftpDirAsync:
      // The window opens once the lists are full.
      port_->ListingStep(request);
      if (show) port_->ShowListing(true);
      break;
    case ftpLsAsync:
      // The names shown raw; the lists keep what they show.
      port_->EndOperation();
      if (show) port_->ShowListing(false);
      break;
    case ftpRqAbort:
      port_->ListingStep(request);
      break;
    default:
      // QUOTE, SYST, QUIT: the reply is in the log.
      port_->EndOperation();
      break;
  }
}
