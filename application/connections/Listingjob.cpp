#include "Listingjob.h"

#include <algorithm>

#include "application/connections/Connectiontexts.h"
#include "classlib/Wndclass.h"

namespace {

// The whole of a file, shared with a writer; false when it cannot be read.
bool ReadWholeFile(const String& path, std::string& out) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  out.clear();
  char buf[65536];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(h, buf, sizeof buf, &got, nullptr) != FALSE) && got > 0) out.append(buf, got);
  CloseHandle(h);
  return ok;
}

}  // namespace

// ---------------------------------------------------------------- the job

TListingJob::TListingJob(TDirParserKind kind, const String& file, std::unique_ptr<TDirItemsMaker> made,
                         std::function<void()> parsed)
    : Made(std::move(made)) {
  thread_ = std::thread([this, kind, file, parsed = std::move(parsed)] { Run(kind, file, parsed); });
}

void TListingJob::Stop() {
  {
    std::lock_guard lock(Feed->Lock);
    Feed->Stopped = true;
  }
  Feed->Wake.notify_one();
  Join();
}

void TListingJob::Join() {
  if (thread_.joinable()) thread_.join();
}

void TListingJob::Run(TDirParserKind kind, const String& file, const std::function<void()>& parsed) {
  TListingParser parser(kind);
  TListingFeed& feed = *Feed;
  if (!file.empty()) {
    std::string text;
    if (ReadWholeFile(file, text)) parser.Feed(text.data(), text.size());
  } else {
    // The rows and their items are made while the rest arrives.
    std::string block;
    for (bool ended = false; !ended;) {
      {
        std::unique_lock lock(feed.Lock);
        feed.Waiting = true;
        feed.Wake.wait(lock, [&] {
          return feed.Stopped || feed.Ended || feed.Pending.size() >= TListingFeed::kWakeBytes;
        });
        feed.Waiting = false;
        if (feed.Stopped) return;
        block.swap(feed.Pending);
        feed.Pending.clear();
        ended = feed.Ended;
      }
      parser.Feed(block.data(), block.size());
      if (!ended && Made) Made->Make(parser.Rows());
    }
  }
  parser.Finish();
  TDirRows& rows = parser.Rows();
  if (Made) Made->Make(rows);
  // Servers mostly list in name order already: a check is cheaper than a
  // sort. (A file's caption is its name.)
  auto byName = [](const TDirRow& a, const TDirRow& b) { return CompareRemoteNames(a.Name, b.Name) < 0; };
  if (!std::is_sorted(rows.Files.begin(), rows.Files.end(), byName)) {
    std::vector<size_t> order(rows.Files.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return byName(rows.Files[a], rows.Files[b]); });
    std::vector<TDirRow> sorted;
    sorted.reserve(order.size());
    for (size_t i : order) sorted.push_back(std::move(rows.Files[i]));
    rows.Files = std::move(sorted);
    if (Made) Made->ReorderFiles(order);
  }
  Rows = std::move(rows);
  {
    std::lock_guard lock(feed.Lock);
    if (feed.Stopped) return;
  }
  parsed();
}

// ---------------------------------------------------------------- the tap

void TListingTap::Start(const String& file, std::shared_ptr<TListingFeed> feed) {
  End();
  file_ = file;
  feed_ = std::move(feed);
  position_ = 0;
  failed_ = false;
}

void TListingTap::End() {
  if (feed_) {
    if (!failed_ && !stream_) Open();
    stream_.reset();
    {
      std::lock_guard lock(feed_->Lock);
      feed_->Ended = true;
    }
    feed_->Wake.notify_one();
    feed_.reset();
  }
  stream_.reset();
}

int64_t TListingTap::Write(const void* buffer, int64_t count) {
  if (!feed_ || failed_ || (!stream_ && !Open())) return -1;
  int64_t put = stream_->Write(buffer, count);
  if (put != count) {
    failed_ = true;
    return put;
  }
  position_ += count;
  bool wake = false;
  {
    std::lock_guard lock(feed_->Lock);
    if (!feed_->Stopped) feed_->Pending.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
    wake = feed_->Waiting && feed_->Pending.size() >= TListingFeed::kWakeBytes;
  }
  if (wake) feed_->Wake.notify_one();
  return count;
}

int64_t TListingTap::Seek(int64_t offset, TSeekOrigin origin) {
  if ((offset == 0 && origin != soBeginning) || (offset == position_ && origin == soBeginning)) return position_;
  throw EStreamError("A listing is written from its start to its end");
}

bool TListingTap::Open() {
  try {
    stream_.reset(new TFileStream(file_, fmCreate | fmShareDenyNone));
  } catch (Exception&) {
    LogException(nullptr);
    failed_ = true;
  }
  return !failed_;
}
