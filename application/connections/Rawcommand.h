// A raw command of the Commands menu: a quoted line (SITE, HELP, SIZE,
// STAT, any other), CWD, CDUP, PWD, SYST, QUIT, or a LIST or NLST whose
// listing then shows in the directory information window. A change of
// directory ends with its listing; the other replies are in the log.
// (The raw RETR and STOR are transfers.)
#pragma once

#include "application/connections/Connectionport.h"

class TRawCommand : public TConnectionOperation {
 public:
  // request: the client's request of the command; argument: the quoted
  // line, or the directory of a CWD.
  TRawCommand(TConnectionPort* port, TFtpRequest request, const String& argument)
      : port_(port), request_(request), argument_(argument) {}

  void Start() override;
  void RequestDone(TFtpRequest request, WORD error) override;

  // A LIST or NLST whose listing window is still to open.
  bool ShowListingAfter = false;

 private:
  TConnectionPort* port_;
  TFtpRequest request_;
  String argument_;
};
