// The session: the login chain (connect, USER, PASS, SYST, the profile's
// start directory, PWD and the first listing), a new user name and password
// when the server refuses them (530), and the idle count's keep-alive and
// time-out. The window hands it every request end no operation holds.
#pragma once

#include "application/connections/Connectionport.h"

// What a tick of the idle timer does, with the idle count after the tick:
// the client ready (idle) or running a request, the settings TimeOutDisable,
// KeepAlive and Noop (below 1: 120), and the client's time-out in seconds.
enum TIdleTick { itNothing, itNoop, itReset, itTimeOut };
TIdleTick IdleTick(bool ready, bool timeOutDisabled, bool keepAlive, int idle, int noop, int timeout);
// The keep-alive interval of the setting Noop: below 1 counts as 120.
int NoopSeconds(int setting);

class TSession {
 public:
  explicit TSession(TConnectionPort* port) : port_(port) {}
  // Connects; the chain then goes into startDir ("": the server's own).
  void Connect(const String& startDir);
  // The steps of the login chain, and the ends no operation holds: an
  // abort, a connect.
  void Ftp1RequestDone(TFtpRequest request, WORD error);

 private:
  TConnectionPort* port_;
  String startDir_;
};

// The keep-alive: a NOOP while the connection is idle. A refusal or an
// abort ends like any operation's.
class TKeepAlive : public TConnectionOperation {
 public:
  explicit TKeepAlive(TConnectionPort* port) : port_(port) {}
  void Start() override;
  void RequestDone(TFtpRequest request, WORD error) override { NoopRequestDone(request, error); }
  void NoopRequestDone(TFtpRequest request, WORD error);

 private:
  TConnectionPort* port_;
};
