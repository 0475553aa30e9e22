// The listing job: the parse of a directory listing on a thread of its own,
// so that a folder of many entries never stops the window from answering.
// The listing tap is the stream the FTP client writes a LIST into: it
// writes the listing file and hands each block to the parse thread, which
// makes the rows, and the items of both lists, while the rest arrives.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "application/connections/Parser2.h"
#include "classlib/Classes.h"

// The bytes of a listing on their way from the data connection to the
// parse thread.
struct TListingFeed {
  // A waiting parse thread is woken for this much at least (each wake costs
  // the writer a round trip to the system under Wine).
  static constexpr size_t kWakeBytes = 64 * 1024;
  std::mutex Lock;
  std::condition_variable Wake;
  std::string Pending;
  bool Waiting = false;
  // Every byte is in; the parse is no longer wanted.
  bool Ended = false;
  bool Stopped = false;
};

// A parse, of the listing as it arrives (the tap feeds it) or of the
// listing file: the rows, and the items of both lists made from them, the
// file rows in the order the file list shows them.
class TListingJob {
 public:
  // file: the listing file to read ("": the bytes of Feed). made: the
  // items' maker (nullptr: rows only). parsed runs on the parse thread once
  // the rows are complete, unless the job was stopped.
  TListingJob(TDirParserKind kind, const String& file, std::unique_ptr<TDirItemsMaker> made,
              std::function<void()> parsed);
  ~TListingJob() { Stop(); }
  TListingJob(const TListingJob&) = delete;
  TListingJob& operator=(const TListingJob&) = delete;
  // The parse is not wanted any more: the thread ends at once.
  void Stop();
  // Waits for the end of the parse thread (after parsed).
  void Join();

  std::shared_ptr<TListingFeed> Feed = std::make_shared<TListingFeed>();
  TDirRows Rows;
  std::unique_ptr<TDirItemsMaker> Made;
  // The request's handler asked for the rows (a failed LIST's are never
  // shown); the parse is over.
  bool Wanted = false;
  bool Parsed = false;

 private:
  void Run(TDirParserKind kind, const String& file, const std::function<void()>& parsed);
  std::thread thread_;
};

// What the component writes a listing into: the listing file, and the
// parse thread. The file is made anew by the first block, or at the end
// when none came.
class TListingTap : public TStream {
 public:
  void Start(const String& file, std::shared_ptr<TListingFeed> feed);
  // Closes the file; the parse thread has every byte.
  void End();
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  ~TListingTap() override { End(); }

 private:
  // A file that cannot be made fails the write, which the component reports.
  bool Open();
  String file_;
  std::shared_ptr<TListingFeed> feed_;
  std::unique_ptr<TFileStream> stream_;
  int64_t position_ = 0;
  bool failed_ = false;
};
