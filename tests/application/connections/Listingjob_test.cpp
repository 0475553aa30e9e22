// The listing job without a window: the tap writes the listing file and
// feeds the parse thread block by block, the rows come out in name order,
// and a stopped job never reports.
#include "application/connections/Listingjob.h"

#include <atomic>

#include <gtest/gtest.h>

#include "support/Testutil.h"

namespace {

const char* const kListing =
    "drwxr-xr-x 2 u g 4096 Jan 01 2020 docs\r\n"
    "-rw-r--r-- 1 u g 5 Jan 01 2020 zeta.txt\r\n"
    "-rw-r--r-- 1 u g 7 Jan 01 2020 Alpha.txt\r\n";

std::vector<String> Names(const std::vector<TDirRow>& rows) {
  std::vector<String> names;
  for (const TDirRow& r : rows) names.push_back(r.Name);
  return names;
}

}  // namespace

TEST(ListingJob, TheTapFeedsTheParseAndWritesTheFile) {
  String folder = MakeTempFolder("listingjob");
  // Fed block by block, a line split between blocks; or read from the file.
  for (bool fed : {true, false}) {
    SCOPED_TRACE(fed ? "fed" : "from the file");
    String file = folder + (fed ? "\\fed.lst" : "\\read.lst");
    if (!fed) WriteFileBytes(file, kListing);
    std::atomic<int> reports{0};
    TListingJob job(dpUnix, fed ? String() : file, nullptr, [&] { ++reports; });
    if (fed) {
      TListingTap tap;
      tap.Start(file, job.Feed);
      std::string text = kListing;
      size_t half = text.size() / 2 + 3;
      EXPECT_EQ(tap.Write(text.data(), half), static_cast<int64_t>(half));
      EXPECT_EQ(tap.Write(text.data() + half, text.size() - half), static_cast<int64_t>(text.size() - half));
      tap.End();
      EXPECT_EQ(ReadFileBytes(file), kListing);
    }
    job.Join();
    EXPECT_EQ(reports.load(), 1);
    // The parser gives the ".." row first.
    EXPECT_EQ(Names(job.Rows.Directories), (std::vector<String>{"..", "docs"}));
    // The file list's order: letters folded.
    EXPECT_EQ(Names(job.Rows.Files), (std::vector<String>{"Alpha.txt", "zeta.txt"}));
  }
}

TEST(ListingJob, AStoppedJobNeverReportsAndAnEmptyListingMakesItsFile) {
  String folder = MakeTempFolder("listingjobstop");
  std::atomic<int> reports{0};
  {
    TListingJob job(dpUnix, String(), nullptr, [&] { ++reports; });
    TListingTap tap;
    tap.Start(folder + "\\part.lst", job.Feed);
    tap.Write("-rw-r--r-- 1 u g 5 Jan 01 2020 a", 32);
    job.Stop();
  }
  EXPECT_EQ(reports.load(), 0);
  // No byte came: the file is made at the end, empty.
  TListingJob job(dpUnix, String(), nullptr, [&] { ++reports; });
  TListingTap tap;
  tap.Start(folder + "\\empty.lst", job.Feed);
  tap.End();
  job.Join();
  EXPECT_EQ(reports.load(), 1);
  EXPECT_TRUE(FileExists(folder + "\\empty.lst"));
  EXPECT_TRUE(job.Rows.Files.empty());
}
