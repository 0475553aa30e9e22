#include "Directorycommand.h"

void TDirectoryCommand::Start() { port_->SendRequest(request_, argument_, to_); }

void TDirectoryCommand::GeneralRequestDone(TFtpRequest request, WORD error) {
  if (error != 0) {
    port_->RequestFailed(port_->ClientError());
    return;
  }
  switch (request) {
    case ftpCwdAsync:
    case ftpConnectAsync:
    case ftpRmdAsync:
    case ftpDeleAsync:
    case ftpRenAsync:
    case ftpCDupAsync:
      port_->SendRequest(ftpPwdAsync);
      break;
    case ftpMkdAsync:
      // Into the folder just made.
      port_->SendRequest(ftpCwdAsync, argument_);
      break;
    case ftpDirAsync:
      port_->ListingStep(request);
      if (showListing_) port_->ShowListing(false);
      break;
    default:
      port_->ListingStep(request);
      break;
  }
}
