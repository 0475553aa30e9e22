#include "Session.h"

int NoopSeconds(int setting) { return setting < 1 ? 120 : setting; }

TIdleTick IdleTick(bool ready, bool timeOutDisabled, bool keepAlive, int idle, int noop, int timeout) {
  if (timeOutDisabled) {
    if (ready) return idle >= NoopSeconds(noop) ? (keepAlive ? itNoop : itReset) : itNothing;
    // A request runs for minutes: the count only starts again.
    return idle >= 60 ? itReset : itNothing;
  }
  return idle >= timeout ? itTimeOut : itNothing;
}

void TSession::Connect(const String& startDir) {
  startDir_ = startDir;
  try {
    port_->SendRequest(ftpOpenAsync, String());
  } catch (ESocketException& e) {
    // The socket refuses the name before any lookup (an empty host): the
    // login fails as for a name that does not resolve.
    port_->ResetTransferPanel();
    port_->ConnectFailed(e.Message);
  }
}

void TSession::Ftp1RequestDone(TFtpRequest request, WORD error) {
  if (error != 0) {
    // Neither the system type nor the start directory is worth the login.
    if ((request == ftpSystAsync || request == ftpCwdAsync) && port_->ClientConnected()) {
      port_->AddLog("Error: " + port_->ClientError());
      Ftp1RequestDone(request, 0);
      return;
    }
    if (port_->ClientReplyCode() == 530 && port_->AskRelogin()) {
      port_->SendRequest(ftpUserAsync, String());
      return;
    }
    String message = port_->ClientError();
    // Closes both connections at once; nothing is waited for.
    port_->AbortConnection();
    port_->ResetTransferPanel();
    port_->ConnectFailed(message);
    return;
  }
  switch (request) {
    case ftpOpenAsync:
      port_->SendRequest(ftpUserAsync, String());
      break;
    case ftpUserAsync:
      port_->SendRequest(ftpPassAsync, String());
      break;
    case ftpPassAsync:
      port_->SendRequest(ftpSystAsync, String());
      break;
    case ftpSystAsync:
      if (!startDir_.empty())
        port_->SendRequest(ftpCwdAsync, startDir_);
      else
        port_->SendRequest(ftpPwdAsync, String());
      break;
    case ftpCwdAsync:
      port_->SendRequest(ftpPwdAsync, String());
      break;
    case ftpConnectAsync:
      port_->ClearRemoteLists();
      port_->SendRequest(ftpPwdAsync, String());
      break;
    case ftpPwdAsync:
      port_->ListingStep(request);
      break;
    case ftpDirAsync:
      port_->LoginListed();
      break;
    case ftpRqAbort:
      port_->ConnectionAborted();
      break;
    default:
      break;
  }
}

void TKeepAlive::Start() { port_->SendRequest(ftpQuoteAsync, "NOOP"); }

void TKeepAlive::NoopRequestDone(TFtpRequest request, WORD error) {
  if (error != 0) {
    port_->RequestFailed(port_->ClientError());
    return;
  }
  if (request == ftpRqAbort) port_->ListingStep(request);
}
