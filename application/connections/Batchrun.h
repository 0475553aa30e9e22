// The run of a batch upload, download or delete: the state of the walk
// through the tree, its counts, and the texts of its panel, its log and its
// end box. The walk itself is TBatchWalk (Batchwalk.h).
#pragma once

#include <deque>
#include <set>
#include <vector>

#include "application/connections/Parser2.h"

// Past this many levels below its start a walk stops.
constexpr int kBatchMaxDepth = 64;

// The state of a batch upload, download or delete.
struct TBatchRun {
  enum TKind { bkUpload, bkDownload, bkDelete } Kind = bkUpload;
  struct TDir {
    String Remote, Local;
    int Depth = 0;
  };
  // Directories still to visit, the next last; the one worked on.
  std::vector<TDir> Stack;
  TDir Current;
  // Remote paths visited, in visiting order.
  std::vector<String> Visited;
  std::set<String> Seen;
  // The files of Current still to do.
  std::deque<TDirRow> Files;
  // Names (upper case) already written in Current's local folder.
  std::set<String> Written;
  // Directories still to remove, the next last.
  std::vector<String> Remove;
  TDirParserKind Parser = dpUnix;
  bool Cancelled = false;
  // The walk is over: back at the start, the directories go.
  bool Removing = false;
  // The chosen entry is a link: it goes itself.
  bool LinkOnly = false;
  // The run is on its last steps.
  bool Ending = false;
  int Total = 0;    // files of an upload
  int Done = 0;     // files moved or deleted
  int Folders = 0;  // folders made or removed
  int Skipped = 0;  // files and folders left out
  String Incomplete;
  String Stopped;  // why the run stopped ("" when it did not)
  String Where;    // the directory or file it stopped at
  // Why the connection ended after the run did all its work, before the
  // listing at its start was read again ("" when it did not).
  String ClosedAfter;

  bool Walks() const { return Kind != bkUpload; }
};

// The caption of a run's end box ("Batch Upload", "Batch Download", "Batch
// Delete"), and its text: what was done, what was left out, where and why
// it stopped ("" for a run done in full that the connection saw to its end).
String BatchCaption(const TBatchRun& run);
String BatchSummary(const TBatchRun& run);
// The log line of a run done in full.
String BatchCompletedLine(const TBatchRun& run);
// The panel's count of an upload or download run ("" for a delete), after
// the target.
String BatchCountText(const TBatchRun& run);
// The log line of a run that stops (cancelled: by the user).
String BatchStopLine(const TBatchRun& run, bool cancelled);

// A remote name the walk may send: no path of its own, no control characters.
bool SendableName(const String& name);
// A path below dir as PWD joins it: "/a" below "/".
String JoinRemote(const String& dir, const String& name);
String WithoutTrailingSlash(String path);
// A Unix row that is neither a file nor a folder: a pipe, a device, a socket.
bool SpecialRow(const TDirRow& row, TDirParserKind kind);
