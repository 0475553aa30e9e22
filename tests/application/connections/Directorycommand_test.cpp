// A directory command without a window: what it sends, the listing it ends
// with, and a refusal, against a recording port.
#include "application/connections/Directorycommand.h"

#include <gtest/gtest.h>

#include "Recordingport.h"

TEST(DirectoryCommand, EachEndsWithTheListingOfWhereTheServerIs) {
  struct {
    const char* What;
    TFtpRequest Request;
    String Argument, To;
    bool ShowListing;
    std::vector<std::pair<TFtpRequest, int>> Replies;  // the request ended, its error code
    std::vector<String> Log;
  } rows[] = {
      {"CWD", ftpCwdAsync, "a b", "", false, {{ftpCwdAsync, 0}, {ftpPwdAsync, 0}, {ftpDirAsync, 0}},
       {"CWD a b", "PWD", "listing step PWD", "listing step LIST"}},
      // Into the folder made.
      {"MKD", ftpMkdAsync, "new", "", false, {{ftpMkdAsync, 0}, {ftpCwdAsync, 0}}, {"MKD new", "CWD new", "PWD"}},
      {"REN", ftpRenAsync, "old", "new", false, {{ftpRenAsync, 0}}, {"REN old -> new", "PWD"}},
      {"RMD", ftpRmdAsync, "gone", "", false, {{ftpRmdAsync, 0}}, {"RMD gone", "PWD"}},
      {"refused", ftpRmdAsync, "full", "", false, {{ftpRmdAsync, 550}}, {"RMD full", "failed: 550 refused"}},
      // The directory information: the listing's text once it is in.
      {"information", ftpPwdAsync, "", "", true, {{ftpPwdAsync, 0}, {ftpDirAsync, 0}},
       {"PWD", "listing step PWD", "listing step LIST", "listing now"}},
      // The user's abort: the PWD ends with 426 on a closed connection.
      {"aborted", ftpPwdAsync, "", "", true, {{ftpPwdAsync, 426}}, {"PWD", "failed: 426 refused"}},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.What);
    TRecordingPort port;
    TDirectoryCommand command(&port, r.Request, r.Argument, r.To, r.ShowListing);
    command.Start();
    for (auto [request, code] : r.Replies) {
      port.Error = code ? IntToStr(code) + " refused" : String();
      command.RequestDone(request, static_cast<WORD>(code));
    }
    EXPECT_EQ(port.Log, r.Log);
  }
}
