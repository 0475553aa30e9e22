// A directory command: a change of directory (CWD), a new folder (MKD,
// then into it), a rename (REN), a removal (RMD) or a refresh (PWD), each
// ending with the listing of the directory the server is then in; the
// directory information shows that listing's text afterwards.
#pragma once

#include "application/connections/Connectionport.h"

class TDirectoryCommand : public TConnectionOperation {
 public:
  // argument: the directory of a CWD, the name of MKD, RMD or REN; to: the
  // new name of a REN. showListing: the listing's text shows once it is in.
  TDirectoryCommand(TConnectionPort* port, TFtpRequest request, const String& argument = String(),
                    const String& to = String(), bool showListing = false)
      : port_(port), request_(request), argument_(argument), to_(to), showListing_(showListing) {}

  void Start() override;
  void RequestDone(TFtpRequest request, WORD error) override {
    if (showListing_)
      DirInfoRequestDone(request, error);
    else
      GeneralRequestDone(request, error);
  }

  // ---- continuations: the directory information's is the others' with
  // the listing's text shown at its end.
  void GeneralRequestDone(TFtpRequest request, WORD error);
  void DirInfoRequestDone(TFtpRequest request, WORD error) { GeneralRequestDone(request, error); }

 private:
  TConnectionPort* port_;
  TFtpRequest request_;
  String argument_, to_;
  bool showListing_;
};
