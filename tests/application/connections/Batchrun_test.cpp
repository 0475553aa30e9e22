// The run of a batch without a window: the texts of its end box, its log
// line and its panel count for each kind and end, and the remote names the
// walk takes.
#include "application/connections/Batchrun.h"

#include <gtest/gtest.h>

namespace {

TBatchRun MakeRun(TBatchRun::TKind kind, int done, int folders, int skipped, const String& stopped = String(),
              const String& where = String(), const String& incomplete = String()) {
  TBatchRun run;
  run.Kind = kind;
  run.Total = 5;
  run.Done = done;
  run.Folders = folders;
  run.Skipped = skipped;
  run.Stopped = stopped;
  run.Where = where;
  run.Incomplete = incomplete;
  return run;
}

TBatchRun Closed(TBatchRun run, const String& why) {
  run.ClosedAfter = why;
  return run;
}

}  // namespace

TEST(BatchRun, TheEndBoxSaysWhatWasDoneLeftOutAndWhyItStopped) {
  using enum TBatchRun::TKind;
  struct {
    const char* What;
    TBatchRun Run;
    const char* Caption;
    const char* Summary;
  } rows[] = {
      // A run done in full ends quietly.
      {"upload in full", MakeRun(bkUpload, 5, 2, 0), "Batch Upload", ""},
      {"upload with skips", MakeRun(bkUpload, 4, 2, 1), "Batch Upload",
       "4 file(s) were uploaded.\n1 file(s) or folder(s) were not uploaded. The log names each of them."},
      {"download cancelled", MakeRun(bkDownload, 3, 1, 0, "cancelled", "/a/b.bin", "C:\\x\\b.bin"), "Batch Download",
       "The batch download was cancelled.\n\n3 file(s) and 1 folder(s) were downloaded.\nThe file C:\\x\\b.bin is "
       "incomplete."},
      {"download stopped", MakeRun(bkDownload, 0, 0, 2, "550 No access", "/a"), "Batch Download",
       "The batch download stopped at /a:\n550 No access\n\n0 file(s) and 0 folder(s) were downloaded.\n2 file(s) or "
       "folder(s) were not downloaded. The log names each of them."},
      {"delete stopped, no place", MakeRun(bkDelete, 7, 3, 1, "The connection timed out."), "Batch Delete",
       "The batch delete stopped:\nThe connection timed out.\n\n7 file(s) were deleted and 3 folder(s) removed.\n1 "
       "file(s) or folder(s) were not deleted. The log names each of them."},
      // Done in full, the listing at its start not read again.
      {"upload done, the connection ended after it", Closed(MakeRun(bkUpload, 4, 2, 1), "500 Control connection closed."),
       "Batch Upload",
       "The batch upload was completed, but the connection ended before the folder was listed again:\n500 Control "
       "connection closed.\n\n4 file(s) were uploaded.\n1 file(s) or folder(s) were not uploaded. The log names each "
       "of them."},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.What);
    EXPECT_EQ(BatchCaption(r.Run), r.Caption);
    EXPECT_EQ(BatchSummary(r.Run), r.Summary);
  }
  EXPECT_EQ(BatchStopLine(MakeRun(bkUpload, 2, 0, 1), true), "Batch upload cancelled: 2 of 5 files uploaded, 1 skipped");
  EXPECT_EQ(BatchStopLine(MakeRun(bkDownload, 2, 1, 0), false),
            "Batch download stopped: 2 files in 1 folders downloaded, 0 skipped");
  EXPECT_EQ(BatchStopLine(MakeRun(bkDelete, 2, 1, 0), true), "Batch delete cancelled: 2 files deleted, 1 directories removed");
  EXPECT_EQ(BatchCompletedLine(MakeRun(bkUpload, 5, 2, 0)), "Completed batch upload operation");
  EXPECT_EQ(BatchCompletedLine(MakeRun(bkUpload, 4, 2, 1)), "Completed batch upload operation (1 files skipped)");
  EXPECT_EQ(BatchCompletedLine(MakeRun(bkDownload, 4, 2, 1)), "Completed batch download operation");
  EXPECT_EQ(BatchCompletedLine(MakeRun(bkDelete, 4, 2, 0)), "Completed batch delete operation");
  // The panel counts the file on its way.
  EXPECT_EQ(BatchCountText(MakeRun(bkUpload, 2, 0, 1)), "   (file 4 of 5)");
  EXPECT_EQ(BatchCountText(MakeRun(bkDownload, 2, 1, 0)), "   (2 files, 1 folders so far)");
  EXPECT_EQ(BatchCountText(MakeRun(bkDelete, 2, 1, 0)), "");
}

TEST(BatchRun, RemoteNamesAndPaths) {
  for (const char* name : {"a", "a b", "-x", ".hidden", "a..b"}) EXPECT_TRUE(SendableName(name)) << name;
  for (const char* name : {"", ".", "..", "a/b", "a\rb", "a\x7F"}) EXPECT_FALSE(SendableName(name)) << name;
  EXPECT_EQ(JoinRemote("/", "a"), "/a");
  EXPECT_EQ(JoinRemote("/pub", "a"), "/pub/a");
  EXPECT_EQ(WithoutTrailingSlash("/pub//"), "/pub");
  EXPECT_EQ(WithoutTrailingSlash("/"), "/");
  TDirRow pipe;
  pipe.Permissions = "prw-r--r--";
  EXPECT_TRUE(SpecialRow(pipe, dpUnix));
  EXPECT_FALSE(SpecialRow(pipe, dpDos));
  pipe.Permissions = "drwxr-xr-x";
  EXPECT_FALSE(SpecialRow(pipe, dpUnix));
}
