// The session without a window: the login chain's order, what a refusal
// ends or forgives, the new login after a 530, and the idle ticks.
#include "application/connections/Session.h"

#include <gtest/gtest.h>

#include "Recordingport.h"

TEST(Session, TheLoginChainGoesStepByStep) {
  // A reply: the request it ends, its error and reply code (0: done).
  struct TReply {
    TFtpRequest Request;
    int Code;
  };
  struct {
    const char* What;
    String StartDir;
    bool Relogin;
    std::vector<TReply> Replies;
    std::vector<String> Log;
  } rows[] = {
      {"no start directory", "",
       false,
       {{ftpOpenAsync, 0}, {ftpUserAsync, 0}, {ftpPassAsync, 0}, {ftpSystAsync, 0}, {ftpPwdAsync, 0}, {ftpDirAsync, 0}},
       {"OPEN", "USER", "PASS", "SYST", "PWD", "listing step PWD", "login listed"}},
      {"start directory", "/pub",
       false,
       {{ftpOpenAsync, 0}, {ftpUserAsync, 0}, {ftpPassAsync, 0}, {ftpSystAsync, 0}, {ftpCwdAsync, 0}},
       {"OPEN", "USER", "PASS", "SYST", "CWD /pub", "PWD"}},
      // Neither SYST nor the start directory is worth the login.
      {"SYST and CWD refused", "/gone",
       false,
       {{ftpSystAsync, 500}, {ftpCwdAsync, 550}},
       {"OPEN", "log: Error: 500 refused", "CWD /gone", "log: Error: 550 refused", "PWD"}},
      {"530, a new login", "", true, {{ftpPassAsync, 530}, {ftpUserAsync, 0}}, {"OPEN", "relogin?", "USER", "PASS"}},
      {"530, cancelled", "", false, {{ftpPassAsync, 530}},
       {"OPEN", "relogin?", "abort connection", "connect failed: 530 refused"}},
      {"connect refused", "", false, {{ftpOpenAsync, 10061}},
       {"OPEN", "abort connection", "connect failed: 10061 refused"}},
      // The user's abort: the client reports the request that ran with its
      // 426 on a closed connection (the window ends it as the abort).
      {"aborted", "", false, {{ftpUserAsync, 426}}, {"OPEN", "abort connection", "connect failed: 426 refused"}},
      {"a connect", "", false, {{ftpConnectAsync, 0}}, {"OPEN", "clear lists", "PWD"}},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.What);
    TRecordingPort port;
    port.Relogin = r.Relogin;
    TSession session(&port);
    session.Connect(r.StartDir);
    for (const TReply& reply : r.Replies) {
      port.ReplyCode = reply.Code;
      port.Error = reply.Code ? IntToStr(reply.Code) + " refused" : String();
      session.Ftp1RequestDone(reply.Request, static_cast<WORD>(reply.Code));
    }
    EXPECT_EQ(port.Log, r.Log);
  }
}

TEST(Session, TheKeepAliveEndsLikeAnyOperation) {
  struct {
    TFtpRequest Request;
    int Code;
    std::vector<String> Log;
  } rows[] = {
      {ftpQuoteAsync, 0, {"QUOTE NOOP"}},
      {ftpQuoteAsync, 421, {"QUOTE NOOP", "failed: 421 refused"}},
      // The user's abort: the NOOP ends with 426 on a closed connection.
      {ftpQuoteAsync, 426, {"QUOTE NOOP", "failed: 426 refused"}},
  };
  for (auto& r : rows) {
    TRecordingPort port;
    TKeepAlive noop(&port);
    noop.Start();
    port.Error = r.Code ? IntToStr(r.Code) + " refused" : String();
    noop.RequestDone(r.Request, static_cast<WORD>(r.Code));
    EXPECT_EQ(port.Log, r.Log) << r.Code;
  }
}

TEST(Session, IdleTicks) {
  struct {
    bool Ready, Disabled, KeepAlive;
    int Idle, Noop, Timeout;
    TIdleTick Tick;
  } rows[] = {
      {true, false, false, 29, 0, 30, itNothing},
      {true, false, false, 30, 0, 30, itTimeOut},
      {false, false, true, 30, 0, 30, itTimeOut},
      // The time-out off: the keep-alive at its interval (below 1: 120).
      {true, true, true, 119, 0, 30, itNothing},
      {true, true, true, 120, 0, 30, itNoop},
      {true, true, false, 45, 45, 30, itReset},
      // A long request only starts the count again.
      {false, true, true, 60, 45, 30, itReset},
  };
  for (auto& r : rows) {
    EXPECT_EQ(IdleTick(r.Ready, r.Disabled, r.KeepAlive, r.Idle, r.Noop, r.Timeout), r.Tick)
        << r.Ready << r.Disabled << r.KeepAlive << " " << r.Idle << " " << r.Noop;
  }
  EXPECT_EQ(NoopSeconds(-5), 120);
  EXPECT_EQ(NoopSeconds(15), 15);
}
