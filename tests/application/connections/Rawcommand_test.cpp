// A raw command without a window: what it sends, how each reply ends it,
// and when its listing window opens, against a recording port.
#include "application/connections/Rawcommand.h"

#include <gtest/gtest.h>

#include "Recordingport.h"

TEST(RawCommand, EachCommandEndsAsItsReplySays) {
  // A reply: the request it ends, its error (0: done) and reply code.
  struct TReply {
    TFtpRequest Request;
    WORD Error;
    int Code;
  };
  struct {
    const char* What;
    TFtpRequest Request;
    String Argument;
    std::vector<TReply> Replies;
    std::vector<String> Log;
  } rows[] = {
      {"quote", ftpQuoteAsync, "SITE HELP", {{ftpQuoteAsync, 0, 214}}, {"QUOTE SITE HELP", "end"}},
      {"SYST", ftpSystAsync, "", {{ftpSystAsync, 0, 215}}, {"SYST", "end"}},
      {"quote refused", ftpQuoteAsync, "FOO", {{ftpQuoteAsync, 500, 500}}, {"QUOTE FOO", "failed: 500 refused"}},
      // A change of directory ends with the listing of the new one.
      {"CWD", ftpCwdAsync, "pub", {{ftpCwdAsync, 0, 250}, {ftpPwdAsync, 0, 257}, {ftpDirAsync, 0, 226}},
       {"CWD pub", "PWD", "listing step PWD", "listing step LIST"}},
      // The client takes only 250 for CDUP; servers answer 200 as well.
      {"CDUP 200", ftpCDupAsync, "..", {{ftpCDupAsync, 200, 200}}, {"CDUP ..", "PWD"}},
      {"CDUP 550", ftpCDupAsync, "..", {{ftpCDupAsync, 550, 550}}, {"CDUP ..", "failed: 550 refused"}},
      // LIST fills the lists, then its window opens; NLST's opens at once.
      {"LIST", ftpDirAsync, "", {{ftpDirAsync, 0, 226}}, {"LIST", "listing step LIST", "listing when filled"}},
      {"NLST", ftpLsAsync, "", {{ftpLsAsync, 0, 226}}, {"NLST", "end", "listing now"}},
      {"NLST refused", ftpLsAsync, "", {{ftpLsAsync, 550, 550}}, {"NLST", "failed: 550 refused"}},
      // The user's abort: the LIST ends with 426 on a closed connection.
      {"aborted", ftpDirAsync, "", {{ftpDirAsync, 426, 426}}, {"LIST", "failed: 426 refused"}},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.What);
    TRecordingPort port;
    TRawCommand raw(&port, r.Request, r.Argument);
    raw.Start();
    EXPECT_EQ(raw.ShowListingAfter, r.Request == ftpDirAsync || r.Request == ftpLsAsync);
    for (const TReply& reply : r.Replies) {
      port.ReplyCode = reply.Code;
      port.Error = reply.Error ? IntToStr(reply.Code) + " refused" : String();
      raw.RequestDone(reply.Request, reply.Error);
    }
    EXPECT_EQ(port.Log, r.Log);
    EXPECT_FALSE(raw.ShowListingAfter);
  }
}
